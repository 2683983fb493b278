#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the organiser (Release) and measures it beside calcurse and abook in a
# pseudo-terminal, its import beside khal's, then kelm next and kelm search
# beside calcurse -n and khal search over a large book, and its sync beside
# vdirsyncer; prints a table of each. Options are passed on to bench.py (for
# example --quick, --starts 31, --keys 30, --no-growth); --commands alone runs
# only the commands' table (commands.py, --runs N).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh calcurse abook strace valgrind khal vdirsyncer
build="${BUILD_DIR:-build-bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELM_STATIC=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j4 --target kelm >/dev/null
if [ "${1:-}" = "--commands" ]; then
  shift
  exec python3 bench/commands.py --kelm "$build/kelm" "$@"
fi
python3 bench/bench.py --kelm "$build/kelm" "$@"
runs=21
for option in "$@"; do [ "$option" = "--quick" ] && runs=5; done
python3 bench/commands.py --kelm "$build/kelm" --runs "$runs"
# The sync's no-change run beside vdirsyncer's over the same large vdir.
exec python3 bench/sync_bench.py --kelm "$build/kelm" --runs "$(( runs < 7 ? 3 : 7 ))"
