#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, 20 by default) on a corpus seeded with full-size files of
# every kind and the shipped texts; the targets leave nothing in the
# temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang libclang-rt-14-dev
build="${BUILD_DIR:-build-fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build" -DKELM_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(month perpetual notepad cards tape config intro help ics vcard csv import)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}" fuzz_seeds
"$build/tests/fuzz_seeds" "$build/corpus"
mkdir -p "$build/corpus/intro" "$build/corpus/help"
cp data/INTRO.MRT "$build/corpus/intro/"
cp data/*.HLP "$build/corpus/help/"
# Calendars as other programs export them, for the iCalendar readers.
mkdir -p "$build/corpus/ics" "$build/corpus/import"
cp tests/interchange/ical/fixtures/*.ics "$build/corpus/ics/"
cp tests/interchange/ical/fixtures/*.ics "$build/corpus/import/"
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  echo "fuzzing $t"
  "$build/tests/fuzz_$t" -max_total_time="${FUZZ_SECONDS:-20}" -max_len=70000 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=0 -artifact_prefix="$build/" "$corpus" 2>&1 | tail -n 2
done
