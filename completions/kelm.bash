# SPDX-License-Identifier: MIT
# bash completion for kelm: commands, their options and the values they take.

_kelm_notepads() {
    local data="$1"
    kelm ${data:+-D "$data"} note --list 2>/dev/null
}

_kelm() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
    fi

    local commands="agenda export import sync config remind add note card search next query help"
    local colours="black blue green cyan red magenta brown lightgray darkgray lightblue lightgreen lightcyan lightred lightmagenta yellow white"
    local command="" data="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -D | --data) data=${words[i + 1]}; ((i++)) ;;
            --data=*) data=${words[i]#--data=} ;;
            -D?*) data=${words[i]#-D} ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=${words[i]}; fi ;;
        esac
    done

    case $prev in
        -D | --data | --vdir | --sync-vdir) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        --ics | --vcf | --csv | --output | --from | --show) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --sync-conflicts) COMPREPLY=($(compgen -W "keep-both local remote" -- "$cur")); return ;;
        --dates) COMPREPLY=($(compgen -W "mdy dmy ymd" -- "$cur")); return ;;
        --every) COMPREPLY=($(compgen -W "day week month quarter year" -- "$cur")); return ;;
        --pad) COMPREPLY=($(compgen -W "$(_kelm_notepads "$data")" -- "$cur")); return ;;
        --status) COMPREPLY=($(compgen -W "active completed both" -- "$cur")); return ;;
        --business) [[ $command == export ]] && { COMPREPLY=($(compgen -W "business personal both" -- "$cur")); return; } ;;
        --tax) COMPREPLY=($(compgen -W "non-taxable taxable both" -- "$cur")); return ;;
        --kind)
            if [[ $command == export ]]; then
                COMPREPLY=($(compgen -W "appointments obligations both" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "ask appointment obligation" -- "$cur"))
            fi
            return ;;
        --columns) COMPREPLY=($(compgen -W "40 80" -- "$cur")); return ;;
        --dimming | --numlock | --day-marks) COMPREPLY=($(compgen -W "on off" -- "$cur")); return ;;
        --amount) [[ $command == config ]] && COMPREPLY=($(compgen -W "ask skip" -- "$cur")); return ;;
        --colour) COMPREPLY=($(compgen -W "auto never" -- "$cur")); return ;;
        --current | --frame | --highlight | --appointments | --notepad | --rolodisk | --calculator | --module[1-4])
            COMPREPLY=($(compgen -W "$colours" -- "$cur")); return ;;
        --days | --date | --report | --from | --to | --format | --print | --alarm-command | --lead-times | --untimed-hour | --sync-command)
            return ;;
    esac

    local options
    case $command in
        "") options="-D --data --help --version"
            [[ $cur != -* ]] && { COMPREPLY=($(compgen -W "$commands" -- "$cur")); return; } ;;
        agenda) options="--days --date --help" ;;
        export) options="--ics --vcf --csv --vdir --new-vdir --cards --report --kind --status --business --tax --from --to --help" ;;
        import) options="--dry-run --help"
            [[ $cur != -* ]] && { COMPREPLY=($(compgen -f -- "$cur")); return; } ;;
        config) options="--output --from --show --columns --current --frame --highlight --appointments --module1
                 --notepad --module2 --rolodisk --module3 --calculator --module4 --dimming --numlock --kind --amount
                 --print --alarm-command --dates --day-marks --colour --lead-times --untimed-hour --sync-vdir
                 --sync-command --sync-conflicts --help" ;;
        sync) options="--vdir --new-vdir --dry-run --force --help" ;;
        remind) options="--due --daemon --help" ;;
        add) options="--obligation --appointment --amount --business --taxable --every --dry-run --help"
            [[ $cur != -* ]] && { COMPREPLY=($(compgen -W "today tomorrow monday tuesday wednesday thursday friday saturday sunday" -- "$cur")); return; } ;;
        note) options="--pad --list --dry-run --help" ;;
        card) options="--dry-run --help" ;;
        search) options="--book --notes --cards --help" ;;
        next) options="--format --help" ;;
        query) options="--help" ;;
        help) COMPREPLY=($(compgen -W "$commands" -- "$cur")); return ;;
        *) return ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}

complete -F _kelm kelm
