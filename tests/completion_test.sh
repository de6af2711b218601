#!/usr/bin/env bash
# The bash completion of vespik-file, loaded with bash-completion as an
# interactive bash loads it, completing words in a directory of a few files.
# Status 77 (skipped) where bash-completion is not installed.
# Usage: completion_test.sh COMPLETION_FILE
set -u
loader=/usr/share/bash-completion/bash_completion
[ -f "$loader" ] || { echo "bash-completion is not installed"; exit 77; }
completion=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir dir
touch a.CMP b.cmp c.txt -- -x.txt

# shellcheck disable=SC1090 # the files under test
. "$loader" && . "$completion" || exit 1

# Options of the completion, as readline would take them, are no concern here.
# shellcheck disable=SC2317 # called by the completion
compopt() { :; }

# What completing the last word of the line gives, sorted, one line.
complete_line() {
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _vespik_file
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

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
END
exit $failed
