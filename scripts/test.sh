#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tests read the exports back with independent Python readers, send a
# folder through vdirsyncer into a Radicale server on the loopback address
# (the import's round trip, and the sync's scenarios with a phone), make an
# ISO-8859-1 locale of their own from the locale sources (locales), check the
# sources' format with clang-format, run the completion scripts in each shell,
# and move the reminders' clock across zones.
scripts/deps.sh python3 python3-icalendar python3-dateutil python3-vobject tzdata vdirsyncer radicale locales \
  clang-format bash-completion zsh fish
scripts/build.sh
build="${BUILD_DIR:-build}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
