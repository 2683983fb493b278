#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the organiser and kelm-config, linked statically (KELM_STATIC), and
# the manual pages (not the tests; scripts/test.sh builds those), and starts
# the organiser in its own data folder, my-kelm/ (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
scripts/deps.sh
echo "Configuring the build in $build/"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" -DKELM_STATIC=ON ${CMAKE_ARGS:-}
echo "Building kelm (with its helpers kelm-commands, kelm-ical and kelm-sync), kelm-config and the manual pages with $(nproc) jobs"
cmake --build "$build" -j"$(nproc)" --target kelm kelm-config man
kelm="$(cd "$build" && pwd)/kelm"
data="${1:-my-kelm}"
mkdir -p "$data"
echo "Starting kelm in $data/"
cd "$data"
exec "$kelm" -D .
