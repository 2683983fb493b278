#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tests read the exports back with independent Python readers, and send a
# folder through vdirsyncer into a Radicale server on the loopback address.
scripts/deps.sh python3 python3-icalendar python3-dateutil python3-vobject tzdata vdirsyncer radicale
scripts/build.sh
build="${BUILD_DIR:-build}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
