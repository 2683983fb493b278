#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that every C++ file of src/, tools/ and tests/ (below the folder
# given, the source tree by default) is as clang-format writes it by the
# nearest .clang-format. Prints each difference and exits 1 when there is
# one; without clang-format it says so and exits 77, which CTest counts as
# skipped. `clang-format -i FILE` mends a file it names.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"
if ! command -v clang-format >/dev/null 2>&1; then
    echo "clang-format is not installed: the format is not checked"
    exit 77
fi
files=()
for folder in src tools tests; do
    [ -d "$folder" ] || continue
    while IFS= read -r -d '' file; do files+=("$file"); done < <(
        find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
done
if [ ${#files[@]} -eq 0 ]; then
    echo "no C++ files below $(pwd)"
    exit 1
fi
if ! clang-format --dry-run -Werror "${files[@]}"; then
    echo "format: the files named above are not as clang-format writes them (mend each with clang-format -i)"
    exit 1
fi
echo "format: ${#files[@]} files as clang-format writes them"
