#!/usr/bin/env bash
# Builds the organiser (Release) and measures it beside calcurse and abook in a
# pseudo-terminal, and its import beside khal's; prints the tables. Options are passed on to bench.py
# (for example --quick, --starts 31, --keys 30, --no-growth).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh calcurse abook strace valgrind khal
build="${BUILD_DIR:-build-bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j4 --target kelm >/dev/null
exec python3 bench/bench.py --kelm "$build/kelm" "$@"
