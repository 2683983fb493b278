#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Kelm twice, in two scratch folders of different names and depths,
# as the package is built (dynamic, no tests), and compares the five programs
# byte for byte: nothing of the folders they were built in may reach them.
# REFERENCE_BUILD=DIR takes a build already made so (scripts/package-test.sh's)
# as the first of the two.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build() {
  echo "=== building in $1"
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELM_STATIC=OFF -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr ${CMAKE_ARGS:-} >/dev/null
  cmake --build "$1" -j"$(nproc)" >/dev/null
}
first="${REFERENCE_BUILD:-$scratch/one}"
[ -n "${REFERENCE_BUILD:-}" ] || build "$first"
second="$scratch/a/second/build-folder-of-another-name"
build "$second"
status=0
for program in kelm kelm-config kelm-commands kelm-ical kelm-sync; do
  if cmp "$first/$program" "$second/$program"; then
    echo "$program: identical ($(stat -c %s "$first/$program") bytes)"
  else
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "reproducible-test: the five programs are byte-identical" ||
  echo "reproducible-test: the programs differ between the two build folders" >&2
exit "$status"
