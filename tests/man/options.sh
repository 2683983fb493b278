#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every option a program's --help lists is described in its manual page:
# options.sh PROGRAM PAGE.scd
set -euo pipefail
program="$1" page="$2"
options=$("$program" --help | grep -oE '^ +(-[A-Za-z],)?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+' | sort -u)
[ -n "$options" ] || { echo "no options read from $program --help"; exit 1; }
missing=0
for option in $options; do
  grep -qF -- "*$option*" "$page" || { echo "$page: $option is not described"; missing=1; }
done
exit "$missing"
