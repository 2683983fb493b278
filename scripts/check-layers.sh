#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that every folder of the source tree includes only itself and the
# folders below it, and that nothing but the terminal includes curses. The
# modules' data (model) stands beside the console, not on it: it never
# includes the console, so that programs without a screen can use it. Two
# folders inside a layer are libraries of their own, above the rest of it:
# platform/terminal (the only user of curses) and interchange/ical (the only
# user of libical); nothing else in their layer includes them, and only the
# shell includes the terminal.
# Prints each include that breaks the rule and exits 1 when there is one.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"

declare -A may_include=(
    [platform]="platform"
    [platform/terminal]="platform/terminal platform"
    [calendar]="calendar platform"
    [storage]="storage platform"
    [settings]="settings calendar platform"
    [console]="console storage calendar platform"
    [model]="model storage calendar platform"
    [interchange]="interchange model storage calendar platform"
    [interchange/ical]="interchange/ical interchange model storage calendar platform"
    [screens]="screens model console storage calendar platform"
    [sync]="sync interchange/ical interchange settings model storage calendar platform"
    [cli]="cli interchange settings model console storage calendar platform"
    [shell]="shell settings cli screens interchange model console storage calendar platform/terminal platform"
)

# The layer of a path inside src/: its folder, or the library folder it is in.
layer_of() {
    case "$1" in
    platform/terminal/*) echo platform/terminal ;;
    interchange/ical/*) echo interchange/ical ;;
    *) echo "${1%%/*}" ;;
    esac
}

status=0
while IFS= read -r -d '' file; do
    rel="${file#"$src"/}"
    folder="$(layer_of "$rel")"
    if [ -z "${may_include[$folder]+set}" ]; then
        echo "$rel: the folder '$folder' is not a layer"
        status=1
        continue
    fi
    while IFS=: read -r line target; do
        included="$(layer_of "$target")"
        if [[ " ${may_include[$folder]} " != *" $included "* ]]; then
            echo "$rel:$line: $folder may not include \"$target\""
            status=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
    if [ "$folder" != platform/terminal ] &&
        grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(n?curses|term|ncursesw/)' "$file"; then
        echo "$rel: includes curses, which only the terminal may"
        status=1
    fi
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

[ "$status" -eq 0 ] && echo "layers: every include goes down"
exit "$status"
