#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Each shell runs its completion script for kelm and must offer the same
# commands, options and values: a table of command lines and what one of the
# offered words must be (and one that must not).
# Usage: completions.sh SOURCE_DIR KELM_PROGRAM
set -uo pipefail
source_dir=$1
kelm_dir=$(dirname "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/share PATH=$kelm_dir:$PATH
mkdir -p "$work/data" && printf 'x\0\0\0\0' > "$work/data/work.NP" && printf 'x\0\0\0\0' > "$work/data/Ideas.NP"
failed=0

offers_bash() {
    bash --norc -c '
        source /usr/share/bash-completion/bash_completion
        source "$1/completions/kelm.bash"
        COMP_LINE=$2 COMP_POINT=${#2}
        read -ra COMP_WORDS <<< "$2"
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _kelm kelm "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$source_dir" "$1"
}
offers_zsh() { timeout 30 zsh -f "$source_dir/tests/completions/complete.zsh" "$source_dir/completions" "$1"; }
offers_fish() { fish --no-config -c "source '$source_dir/completions/kelm.fish'; complete -C '$1'" | cut -f1; }

# line | a word offered | a word not offered
cases=(
    "kelm |search|--due"
    "kelm re|remind|search"
    "kelm -D $work/data |next|--help-me"
    "kelm remind --|--daemon|--pad"
    "kelm add --every |quarter|weekly"
    "kelm add --|--obligation|--cards"
    "kelm add tom|tomorrow|today"
    "kelm config --dates |dmy|mdyx"
    "kelm config --notepad |lightcyan|purple"
    "kelm export --kind |obligations|ask"
    "kelm config --kind |appointment|appointments"
    "kelm search --|--notes|--every"
    "kelm -D $work/data note --pad |Ideas|NOTES"
    "kelm -D $work/data note --pad w|work|Ideas"
    "kelm -D$work/data note --pad |Ideas|NOTES"
    "kelm --data=$work/data note --pad |Ideas|NOTES"
    "kelm sy|sync|search"
    "kelm sync --|--force|--due"
    "kelm help |export|--force"
    "kelm config --sync-conflicts |keep-both|ask"
)
for shell in bash zsh fish; do
    for c in "${cases[@]}"; do
        IFS='|' read -r line want unwanted <<< "$c"
        got=$("offers_$shell" "$line")
        if ! grep -qxF -- "$want" <<< "$got"; then
            echo "$shell: '$line' does not offer '$want'; it offers: $(tr '\n' ' ' <<< "$got")"
            failed=1
        fi
        if grep -qxF -- "$unwanted" <<< "$got"; then
            echo "$shell: '$line' offers '$unwanted'"
            failed=1
        fi
    done
done
[ $failed -eq 0 ] && echo "completion: every case passed in bash, zsh and fish"
exit $failed
