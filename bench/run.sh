#!/usr/bin/env bash
# Builds the organiser (Release) and measures it beside calcurse and abook in a
# pseudo-terminal, its import beside khal's, and its sync beside vdirsyncer;
# prints the tables. Options are passed on to bench.py (for example --quick,
# --starts 31, --keys 30, --no-growth).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh calcurse abook strace valgrind khal vdirsyncer
build="${BUILD_DIR:-build-bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j4 --target kelm >/dev/null
python3 bench/bench.py --kelm "$build/kelm" "$@"
# The sync's no-change run beside vdirsyncer's over the same large vdir.
runs=7
for a in "$@"; do [ "$a" = --quick ] && runs=3; done
exec python3 bench/sync_bench.py --kelm "$build/kelm" --runs "$runs"
