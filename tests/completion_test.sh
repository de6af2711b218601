#!/usr/bin/env bash
# The bash completions of vespik and vespik-file, loaded by bash-completion's
# own loader as an interactive bash loads them at the first TAB, completing
# words in a directory of a few files.
# Status 77 (skipped) where bash-completion is not installed.
# Usage: completion_test.sh DIR (the directory that holds completions/)
set -u
loader=/usr/share/bash-completion/bash_completion
[ -f "$loader" ] || { echo "bash-completion is not installed"; exit 77; }
# The loader looks in DIR/completions first; nowhere else that could hold
# another copy of them.
BASH_COMPLETION_USER_DIR=$(realpath "$1")
export BASH_COMPLETION_USER_DIR XDG_DATA_DIRS=/nonexistent
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir dir
touch a.CMP b.cmp c.txt -- -x.txt

# shellcheck disable=SC1090 # the file under test
. "$loader" || exit 1

# Options of the completion, as readline would take them, are no concern here.
# shellcheck disable=SC2317 # called by the completion
compopt() { :; }

# What completing the last word of the line gives, sorted, one line: the
# command's completion function, then the rest of its completion rule through
# compgen, as readline runs them.
complete_line() {
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    local command=${COMP_WORDS[0]} rule function='' i
    local -a options
    rule=$(complete -p "$command" 2>/dev/null) || {
        echo "(no completion loaded for $command)"
        return
    }
    eval "options=(${rule#complete })"
    unset 'options[-1]'
    for ((i = 0; i < ${#options[@]}; i++)); do
        if [[ ${options[i]} == -F ]]; then
            function=${options[i + 1]}
            unset 'options[i]' 'options[i+1]'
            break
        fi
    done
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    [[ $function ]] && "$function" "$command" "$cur" "$prev"
    ((${#options[@]})) && mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen "${options[@]}" -- "$cur")
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

for command in vespik vespik-file; do
    __load_completion "$command" || { echo "bash-completion finds no completion of $command"; exit 1; }
done

failed=0
while IFS='|' read -r line expected; do
    got=$(complete_line "$line")
    if [[ $got != "$expected" ]]; then
        printf "'%s' completes to '%s', not '%s'\n" "$line" "$got" "$expected"
        failed=1
    fi
done <<'END'
vespik-file |check pack unpack
vespik-file un|unpack
vespik-file -|--help --version -h
vespik-file pack -|-- --delimiter= --help --version -d -h -o
vespik-file check -|-- --help --version -h
vespik-file pack -d |%
vespik-file unpack --delimiter=|%
vespik-file pack |-x.txt a.CMP b.cmp c.txt dir
vespik-file check |a.CMP b.cmp dir
vespik-file unpack -d % a|a.CMP
vespik-file unpack a.CMP -o |-x.txt a.CMP b.cmp c.txt dir
vespik-file pack -o c|c.txt
vespik-file pack -- -|-x.txt
vespik-file pack --delimiter -- -|-- --delimiter= --help --version -d -h -o
vespik-file unpack -o -- -|-- --delimiter= --help --version -d -h -o
vespik-file check -o |
vespik-file squash |
vespik |
vespik a|
vespik 3 |
END
exit $failed
