#!/usr/bin/env bash
# Builds the organiser (Release) and measures it beside calcurse and abook in a
# pseudo-terminal; prints one table. Options are passed on to bench.py
# (for example --keys 50, --idle 10, --only kelm, --no-heavy).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh calcurse abook
build="${BUILD_DIR:-build-bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelm >/dev/null
exec python3 bench/bench.py --kelm "$build/kelm" "$@"
