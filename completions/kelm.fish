# SPDX-License-Identifier: MIT
# fish completion for kelm: commands, their options and the values they take.

set -l commands agenda export import sync config remind add note card search next query help
set -l colours black blue green cyan red magenta brown lightgray darkgray lightblue lightgreen lightcyan lightred lightmagenta yellow white

function __kelm_notepads
    set -l tokens (commandline -opc)
    set -l data
    for i in (seq (count $tokens))
        if contains -- $tokens[$i] -D --data; and test $i -lt (count $tokens)
            set data -D $tokens[(math $i + 1)]
        else if string match -q -- '--data=?*' $tokens[$i]
            set data -D (string replace -- --data= '' $tokens[$i])
        else if string match -q -- '-D?*' $tokens[$i]
            set data -D (string sub -s 3 -- $tokens[$i])
        end
    end
    kelm $data note --list 2>/dev/null
end

complete -c kelm -f
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -s D -l data -r -a "(__fish_complete_directories)" -d "the data folder"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -l version -d "print the version"
complete -c kelm -s h -l help -d "print help"

complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a agenda -d "the day lists of today and the following days"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a export -d "the book or the cards in another program's format"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a import -d "items or cards from .ics, .vcf or .csv"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a sync -d "keep the book and the cards in step with a vdir"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a config -d "write or describe the settings"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a remind -d "the alarm's warnings while the organiser is closed"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a add -d "add an item to the book"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a note -d "append a line to a notepad"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a card -d "add a card"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a search -d "find a term everywhere"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a next -d "the next timed item of today"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a query -d "e-mail addresses for a mail client"
complete -c kelm -n "not __fish_seen_subcommand_from $commands" -a help -d "the help of kelm or of a command"

complete -c kelm -n "__fish_seen_subcommand_from agenda" -l days -x -d "how many days"
complete -c kelm -n "__fish_seen_subcommand_from agenda" -l date -x -d "the first day"

complete -c kelm -n "__fish_seen_subcommand_from export" -l ics -r -F -d "the book as iCalendar"
complete -c kelm -n "__fish_seen_subcommand_from export" -l vcf -r -F -d "the cards as vCard"
complete -c kelm -n "__fish_seen_subcommand_from export" -l csv -r -F -d "CSV of the cards or a report"
complete -c kelm -n "__fish_seen_subcommand_from export" -l vdir -r -a "(__fish_complete_directories)" -d "a folder for sync tools"
complete -c kelm -n "__fish_seen_subcommand_from export" -l new-vdir -d "with --vdir: the vdir from now on"
complete -c kelm -n "__fish_seen_subcommand_from export" -l cards -d "with --csv: the cards"
complete -c kelm -n "__fish_seen_subcommand_from export" -l report -x -d "with --csv: a month's report, MM/YY"
complete -c kelm -n "__fish_seen_subcommand_from export" -l kind -x -a "appointments obligations both"
complete -c kelm -n "__fish_seen_subcommand_from export" -l status -x -a "active completed both"
complete -c kelm -n "__fish_seen_subcommand_from export" -l business -x -a "business personal both"
complete -c kelm -n "__fish_seen_subcommand_from export" -l tax -x -a "non-taxable taxable both"
complete -c kelm -n "__fish_seen_subcommand_from export" -l from -x -d "report: the first day"
complete -c kelm -n "__fish_seen_subcommand_from export" -l to -x -d "report: the last day"

complete -c kelm -n "__fish_seen_subcommand_from import" -F
complete -c kelm -n "__fish_seen_subcommand_from import" -l dry-run -d "report only, write nothing"

complete -c kelm -n "__fish_seen_subcommand_from config" -l output -r -F
complete -c kelm -n "__fish_seen_subcommand_from config" -l from -r -F
complete -c kelm -n "__fish_seen_subcommand_from config" -l show -F -d "describe the settings"
complete -c kelm -n "__fish_seen_subcommand_from config" -l columns -x -a "40 80"
for option in current frame highlight appointments module1 notepad module2 rolodisk module3 calculator module4
    complete -c kelm -n "__fish_seen_subcommand_from config" -l $option -x -a "$colours"
end
complete -c kelm -n "__fish_seen_subcommand_from config" -l dimming -x -a "on off"
complete -c kelm -n "__fish_seen_subcommand_from config" -l numlock -x -a "on off"
complete -c kelm -n "__fish_seen_subcommand_from config" -l kind -x -a "ask appointment obligation"
complete -c kelm -n "__fish_seen_subcommand_from config" -l amount -x -a "ask skip"
complete -c kelm -n "__fish_seen_subcommand_from config" -l print -x
complete -c kelm -n "__fish_seen_subcommand_from config" -l alarm-command -x
complete -c kelm -n "__fish_seen_subcommand_from config" -l dates -x -a "mdy dmy ymd"
complete -c kelm -n "__fish_seen_subcommand_from config" -l day-marks -x -a "on off"
complete -c kelm -n "__fish_seen_subcommand_from config" -l colour -x -a "auto never"
complete -c kelm -n "__fish_seen_subcommand_from config" -l lead-times -x
complete -c kelm -n "__fish_seen_subcommand_from config" -l untimed-hour -x
complete -c kelm -n "__fish_seen_subcommand_from config" -l sync-vdir -r -a "(__fish_complete_directories)"
complete -c kelm -n "__fish_seen_subcommand_from config" -l sync-command -x
complete -c kelm -n "__fish_seen_subcommand_from config" -l sync-conflicts -x -a "keep-both local remote"

complete -c kelm -n "__fish_seen_subcommand_from sync" -l vdir -r -a "(__fish_complete_directories)" -d "the vdir"
complete -c kelm -n "__fish_seen_subcommand_from sync" -l new-vdir -d "sync with this vdir from now on"
complete -c kelm -n "__fish_seen_subcommand_from sync" -l dry-run -d "report only, write nothing"
complete -c kelm -n "__fish_seen_subcommand_from sync" -l force -d "go on past the guards that allow it"

complete -c kelm -n "__fish_seen_subcommand_from help" -x -a "$commands"

complete -c kelm -n "__fish_seen_subcommand_from remind" -l due -d "give what is due, then end"
complete -c kelm -n "__fish_seen_subcommand_from remind" -l daemon -d "give each warning as it comes"

complete -c kelm -n "__fish_seen_subcommand_from add" -a "today tomorrow monday tuesday wednesday thursday friday saturday sunday"
complete -c kelm -n "__fish_seen_subcommand_from add" -l obligation -d "an obligation"
complete -c kelm -n "__fish_seen_subcommand_from add" -l appointment -d "an appointment"
complete -c kelm -n "__fish_seen_subcommand_from add" -l amount -x -d "the amount, as 12.50"
complete -c kelm -n "__fish_seen_subcommand_from add" -l business -d "business, not personal"
complete -c kelm -n "__fish_seen_subcommand_from add" -l taxable -d "taxable"
complete -c kelm -n "__fish_seen_subcommand_from add" -l every -x -a "day week month quarter year" -d "a perpetual item"
complete -c kelm -n "__fish_seen_subcommand_from add note card" -l dry-run -d "store nothing"

complete -c kelm -n "__fish_seen_subcommand_from note" -l pad -x -a "(__kelm_notepads)" -d "the notepad"
complete -c kelm -n "__fish_seen_subcommand_from note" -l list -d "list the notepads"

complete -c kelm -n "__fish_seen_subcommand_from search" -l book -d "in the book"
complete -c kelm -n "__fish_seen_subcommand_from search" -l notes -d "in the notepads"
complete -c kelm -n "__fish_seen_subcommand_from search" -l cards -d "in the cards"

complete -c kelm -n "__fish_seen_subcommand_from next" -l format -x -d "{time} {text} {date} {day} {minutes} {amount} {kind}"
