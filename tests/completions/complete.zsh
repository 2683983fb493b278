# SPDX-License-Identifier: MIT
# zsh -f complete.zsh FOLDER LINE: the matches zsh's completion offers for LINE.
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PROMPT='>' ; fpath=($1 \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z 'compadd () { local -a hits; builtin compadd -A hits "$@"; (( $#hits )) && print -r -l -- ${hits/#/<hit>} >&2; builtin compadd "$@" }'
# The markers are typed split in two, so that only the shell's output, not
# the echo of the line typed, holds them whole.
zpty -w z 'zstyle ":completion:*" list-prompt ""; zstyle ":completion:*" menu no; print "<rea""dy>"'
zpty -r z line '*<ready>*'
zpty -w -n z "$2"$'\t'
zpty -w z $'\C-u'"print '<do''ne>'"
local out
zpty -r z out '*<done>*'
print -r -- "$out" | tr -d '\r' | grep '<hit>' | sed 's/.*<hit>//' | sort -u
zpty -d z
