#!/usr/bin/env bash
# Checks that every folder of the source tree includes only itself and the
# folders below it, and that nothing but the terminal includes curses. The
# modules' data (model) stands beside the console, not on it: it never
# includes the console, so that programs without a screen can use it.
# Prints each include that breaks the rule and exits 1 when there is one.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"

declare -A may_include=(
    [platform]="platform"
    [calendar]="calendar platform"
    [storage]="storage platform"
    [settings]="settings calendar platform"
    [console]="console storage calendar platform"
    [model]="model storage calendar platform"
    [interchange]="interchange model storage calendar platform"
    [screens]="screens model console storage calendar platform"
    [cli]="cli interchange settings model console storage calendar platform tools"
    [shell]="shell settings cli screens interchange model console storage calendar platform"
)

status=0
while IFS= read -r -d '' file; do
    rel="${file#"$src"/}"
    folder="${rel%%/*}"
    if [ -z "${may_include[$folder]+set}" ]; then
        echo "$rel: the folder '$folder' is not a layer"
        status=1
        continue
    fi
    while IFS=: read -r line target; do
        included="${target%%/*}"
        if [[ " ${may_include[$folder]} " != *" $included "* ]]; then
            echo "$rel:$line: $folder may not include \"$target\""
            status=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
    case "$rel" in
    platform/terminal.cpp | platform/terminal.h | platform/terminal_caps.cpp) ;;
    *)
        if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(n?curses|term|ncursesw/)' "$file"; then
            echo "$rel: includes curses, which only the terminal may"
            status=1
        fi
        ;;
    esac
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)

[ "$status" -eq 0 ] && echo "layers: every include goes down"
exit "$status"
