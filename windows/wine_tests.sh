#!/usr/bin/env bash
# End-to-end cases of the Windows executables, run under Wine: what is
# Windows' own (text-mode standard streams, 0x1A, replacing a file in one
# step, the interrupt, the DLLs), the rest being the Linux suites' work.
#   bash wine_tests.sh --list    the cases, one a line: function, CTest name, kind
#   bash wine_tests.sh CASE      runs one case
# The environment names the programs (VESPIK_EXE, VESPIK_FILE_EXE), the
# toolchain's OBJDUMP, the table of vespik's argument forms that the Linux
# suite reads too (ARGUMENT_FORMS), the sample text (SAMPLE_TEXT), the Wine
# to use (WINE, WINESERVER, WINEPREFIX) and a scratch directory (WORK_DIR). The
# clock of a Windows program cannot be pinned from outside, so every case has
# one right answer whatever the second: identical sayings, or nothing to
# choose.
set -uo pipefail

# The one list of cases; windows/CMakeLists.txt registers a test for each.
# Kinds: "objdump" needs the toolchain's objdump and no Wine; "setup" and
# "cleanup" make and stop the prefix that every "wine" case runs in.
cases=(
    "imports               windows_imports_only_system_dlls   objdump"
    "prefix_start          wine_prefix_start                  setup"
    "prefix_stop           wine_prefix_stop                   cleanup"
    "missing_file          wine_vespik_missing_file           wine"
    "exact_bytes           wine_vespik_exact_bytes            wine"
    "argument_forms        wine_vespik_argument_forms         wine"
    "file_round_trip       wine_vespik_file_round_trip        wine"
    "file_check            wine_vespik_file_check             wine"
    "file_entries          wine_vespik_file_entries           wine"
    "file_interrupt        wine_vespik_file_interrupt         wine"
    "write_error           wine_write_error                   wine"
    "sample_collection     wine_vespik_file_sample_collection wine"
)

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# A fresh directory of the case's own, under WORK_DIR.
new_dir() {
    local dir
    mkdir -p "$WORK_DIR" && dir=$(mktemp -d "$WORK_DIR/$case_name.XXXXXX") || exit 1
    echo "$dir"
}

# run [-i IN] [-o OUT] [-b] DIR PROGRAM ARGS...: runs PROGRAM under Wine in DIR
# (paths relative to DIR), standard input from IN (/dev/null), standard output
# to OUT ($out), standard error to $err; its exit status lands in $status. With
# -b it runs in the background and $pid is the Wine process itself, so that a
# signal sent to it reaches the program.
run() {
    local in=/dev/null to=$out background=0
    while :; do
        case $1 in
        -i) in=$2 && shift 2 ;;
        -o) to=$2 && shift 2 ;;
        -b) background=1 && shift ;;
        *) break ;;
        esac
    done
    local dir=$1
    shift
    if [ "$background" = 1 ]; then
        (cd "$dir" && exec "$WINE" "$@" <"$in" >"$to" 2>"$err") &
        pid=$!
    else
        (cd "$dir" && exec "$WINE" "$@" <"$in" >"$to" 2>"$err")
        status=$?
    fi
}

# put FILE FORMAT: FILE holds the bytes that printf makes of FORMAT.
put() {
    # shellcheck disable=SC2059 # the format is the fixture
    printf -- "$2" >"$1"
}

# The sayings file of a directory, from a printf format.
sayings_file() {
    put "$1/VESPIK.CMP" "$2"
}

show() {
    od -A d -c "$1" | head -20 >&2
}

# expect_bytes WHAT FILE FORMAT: FILE holds exactly the bytes of FORMAT.
expect_bytes() {
    put "$expected" "$3"
    cmp -s "$expected" "$2" && return 0
    fail "$1: not the bytes expected"
    echo "got:" >&2
    show "$2"
    echo "expected:" >&2
    show "$expected"
}

expect_status() {
    [ "$status" = "$2" ] || fail "$1: exit status $status, expected $2"
}

# expect_run WHAT STATUS OUT [ERR]: the run ended with STATUS, its standard
# output the bytes of the format OUT and its standard error those of ERR
# (nothing when not given).
expect_run() {
    expect_status "$1" "$2"
    expect_bytes "$1, standard output" "$out" "$3"
    expect_bytes "$1, standard error" "$err" "${4:-}"
}

# expect_names WHAT DIR NAME...: DIR holds these names and no others, so
# that a file left beside an output shows.
expect_names() {
    local what=$1 dir=$2 got want
    shift 2
    got=$(LC_ALL=C ls -A "$dir")
    want=$(printf '%s\n' "$@" | LC_ALL=C sort)
    [ "$got" = "$want" ] || fail "$what: the directory holds $(echo "$got" | tr '\n' ' ')in place of $*"
}

# vespik-file's warning of 0x1A in a saying, after the place it names.
control_warning='warning: control byte 0x1A in the saying: vespik prints it as it is, and a terminal does not show it as text\r\n'

# repeat N FORMAT: FORMAT N times over.
repeat() {
    local i text=
    for ((i = 0; i < $1; i++)); do
        text+=$2
    done
    printf '%s' "$text"
}

prefix_start() {
    local attempt log probe
    for attempt in 1 2 3; do
        # A server left from a run that was cut short goes first.
        "$WINESERVER" -k 2>/dev/null && "$WINESERVER" -w
        rm -rf "$WINEPREFIX" "$WORK_DIR"
        mkdir -p "$WORK_DIR" || exit 1
        log=$WORK_DIR/wineboot.log
        "$WINE" wineboot --init >"$log" 2>&1
        "$WINESERVER" -w
        # A prefix that works runs a program of its own.
        probe=$("$WINE" cmd.exe /c echo ready 2>>"$log" </dev/null | tr -d '\r')
        if [ "$probe" = ready ]; then
            # One server for the whole run: a server of its own stays a few
            # seconds after the last program, and may be going away just as
            # the next one of a parallel case connects. Its output is not the
            # case's, whose end ctest waits for.
            "$WINESERVER" -w
            "$WINESERVER" -p </dev/null >/dev/null 2>&1 && return 0
        fi
        echo "attempt $attempt: the new Wine prefix does not run a program:" >&2
        cat "$log" >&2
    done
    fail "no working Wine prefix could be made at $WINEPREFIX"
}

prefix_stop() {
    "$WINESERVER" -k 2>/dev/null && "$WINESERVER" -w
    return 0
}

# Each program needs no DLL beyond Windows' own: the toolchain links the rest in.
imports() {
    local exe dll dlls
    for exe in "$vespik" "$tool"; do
        dlls=$("$OBJDUMP" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
        [ -n "$dlls" ] || fail "$exe: no imports found"
        for dll in $dlls; do
            case ${dll,,} in
            kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll | advapi32.dll | user32.dll | shell32.dll) ;;
            *) fail "$exe needs $dll, which Windows does not have of its own" ;;
            esac
        done
    done
}

# Nothing to open, also where VESPIK.CMP is a directory (Windows cannot open
# one as a file): the message with the platform's line end, and status 10.
missing_file() {
    local empty dir_named dir
    empty=$(new_dir)
    dir_named=$(new_dir)
    mkdir "$dir_named/VESPIK.CMP"
    for dir in "$empty" "$dir_named"; do
        run "$dir" "$vespik" 3
        expect_run "$([ "$dir" = "$empty" ] && echo "no file" || echo "a directory")" 10 \
            "I can't open file: VESPIK.CMP!\r\n"
    done
}

# Identical sayings make the output independent of the draw. The file is read
# as bytes: the head's CR, a CR inside a line and before its LF, 0x1A (an end
# of file only to a text-mode reader) and bytes above the word table all stay;
# standard output turns every LF into CR LF and nothing else.
exact_bytes() {
    local dir line big
    line='\x93 \x82 is\r in\x1a\x1a \xd8\xff\x86\r\n'
    dir=$(new_dir)
    sayings_file "$dir" "3\r\n$(repeat 3 "$line")"
    run "$dir" "$vespik" 5
    expect_run "three alike, argument 5" 0 \
        "$(repeat 2 'The theory is\r in\x1a\x1a \xd8\xffEvolution\r\r\n\r\n')"

    # Long enough that both streams cross many buffers.
    big='\x80 and \x93 \x82 of it all, a line of some length to fill the buffers, \x1a\r\n'
    sayings_file "$dir" "3000\n$(repeat 3000 "$big")"
    run "$dir" "$vespik" 4000
    expect_run "3000 alike, argument 4000" 0 \
        "$(repeat 2999 'evolution and The theory of it all, a line of some length to fill the buffers, \x1a\r\r\n\r\n')"
}

# How many sayings the arguments ask for, read 16 bits wide although long is
# 32 bits here, from the table that the Linux suite reads: of ten alike
# sayings, the number printed.
argument_forms() {
    local dir line count rest arg what read=0
    local args=() quoted='^ "(([^"\\]|\\[t\\])*)"(.*)$'
    dir=$(new_dir)
    sayings_file "$dir" "10\n$(repeat 10 'same\n')"
    while IFS= read -r line; do
        [[ -z $line || $line == '#'* ]] && continue
        [[ $line =~ ^([0-9]+)(.*)$ ]] || {
            fail "argument forms: cannot read the case '$line'"
            continue
        }
        count=${BASH_REMATCH[1]}
        rest=${BASH_REMATCH[2]}
        args=()
        while [[ $rest =~ $quoted ]]; do
            rest=${BASH_REMATCH[3]}
            args+=("$(printf '%b' "${BASH_REMATCH[1]}")")
        done
        [ -z "$rest" ] || {
            fail "argument forms: cannot read the case '$line'"
            continue
        }
        what="arguments:"
        for arg in "${args[@]}"; do
            what+=" '$arg'"
        done
        run "$dir" "$vespik" "${args[@]}"
        expect_run "$what" 0 "$(repeat "$count" 'same\r\n\r\n')"
        read=$((read + 1))
    done <"$ARGUMENT_FORMS"
    [ "$read" -gt 0 ] || fail "no argument forms read from $ARGUMENT_FORMS"
}

# vespik-file reads bytes (CR LF text packs as LF text does, 0x1A and a lone
# CR stay) and writes the sayings file as bytes, its text with CR LF; -o
# replaces a file in one step, and a refusal leaves it as it was, with
# nothing beside it. Every line here has exactly one shortest packing: table
# words stand whole, spaces and the rest are literal.
file_round_trip() {
    local dir
    local text='The theory of evolution\r\nis the \x1a science.\r\n1\r2 (God)\r\n'
    local packed='3\n\x93 \x82 \x85 \x80\n\x88 \x81 \x1a \xaa.\n1\r2 (\xa8)\n'
    dir=$(new_dir)
    put "$dir/text" "$text"
    run "$dir" "$tool" pack text
    expect_run "pack to standard output" 0 "$packed" "text:2:8: $control_warning"
    run -i text "$dir" "$tool" pack
    expect_run "pack from standard input" 0 "$packed" "<stdin>:2:8: $control_warning"
    echo "an older file" >"$dir/OUT.CMP"
    run "$dir" "$tool" pack -o OUT.CMP text
    expect_run "pack -o OUT.CMP" 0 '' "text:2:8: $control_warning"
    expect_bytes "pack -o OUT.CMP, replacing a file" "$dir/OUT.CMP" "$packed"

    run "$dir" "$tool" unpack OUT.CMP
    expect_run "unpack to standard output" 0 "$text"
    run -i OUT.CMP "$dir" "$tool" unpack
    expect_run "unpack from standard input" 0 "$text"
    echo "an older file" >"$dir/back.txt"
    run "$dir" "$tool" unpack OUT.CMP -o back.txt
    expect_run "unpack -o back.txt" 0 ''
    expect_bytes "unpack -o back.txt, replacing a file" "$dir/back.txt" "$text"

    put "$dir/bad.txt" 'The theory\r\nof \x80 evolution\r\n'
    run "$dir" "$tool" pack bad.txt -o OUT.CMP
    expect_run "refused text" 1 '' "bad.txt:2:4: error: byte 0x80 is not 7-bit text, nor part of a UTF-8 character\r\nbad.txt: hint: a sayings file holds 7-bit text only, since bytes of 0x80 and up stand for words; the text is not UTF-8: if it is Latin-1, try LC_ALL=C.UTF-8 iconv -f LATIN1 -t ASCII//TRANSLIT\r\n"
    expect_bytes "refused text, OUT.CMP as it was" "$dir/OUT.CMP" "$packed"
    put "$dir/bad.cmp" 'no count\r\n'
    run "$dir" "$tool" unpack bad.cmp -o back.txt
    expect_run "refused sayings file" 1 '' 'vespik-file: bad.cmp: no count at its head: it looks like a text: make a sayings file of it with vespik-file pack\r\n'
    expect_bytes "refused sayings file, back.txt as it was" "$dir/back.txt" "$text"
    expect_names "after the runs" "$dir" OUT.CMP back.txt bad.cmp bad.txt text
}

# check reads a sayings file as bytes, its lines ending in CR LF as an editor
# of Windows writes them and 0x1A in one, from a file and from standard
# input, and reports with CR LF.
file_check() {
    local dir name
    local cr='note: CR byte in the line: vespik prints it as it is, as part of the saying\r\n'
    dir=$(new_dir)
    put "$dir/crlf.cmp" '3\r\nThe theory\r\nof \x80\r\nis \x1a here\r\n'
    for name in crlf.cmp '<stdin>'; do
        if [ "$name" = crlf.cmp ]; then
            run "$dir" "$tool" check crlf.cmp
        else
            run -i crlf.cmp "$dir" "$tool" check
        fi
        expect_run "check $name" 0 "$name:2:11: $cr$name:3:5: $cr$name:4:4: $control_warning$name:4:10: $cr$name: 3 sayings, 32 bytes, 8 bytes saved by word codes; sayings of 10 to 13 bytes; 0 problems, 3 notes, 1 warning\r\n"
    done
}

# pack -d % reads CR LF entries as bytes (the delimiter line with its CR, 0x1A
# in an entry, warned of at its column in the text); unpack -d % writes them
# with CR LF, and pack -d % of that gives back the same file.
file_entries() {
    local dir
    local text='Doubt is a good teacher,\r\nbut a poor \x1a master.\r\n\t-- An old saying\r\n%%\r\n\r\n%%\r\nThe evidence decides, if we let it.\r\n%%\r\n'
    local packed='2\nDoubt \x88 a \xc7 teac\xccr, but a po\xd5 \x1a m\xb8ter. -- An old say\xbag\n\x93 \x8b decides, \xce \xc9 let \xbf.\n'
    local entries='Doubt is a good teacher, but a poor \x1a master. -- An old saying\r\n%%\r\nThe evidence decides, if we let it.\r\n%%\r\n'
    dir=$(new_dir)
    put "$dir/text" "$text"
    run "$dir" "$tool" pack -d % text
    expect_run "pack -d %" 0 "$packed" "text:2:12: ${control_warning}text: note: 1 entry was joined from several lines into one, and 1 had white space made single blanks: a saying is one line (see ENTRIES SEPARATED BY %% in vespik-file(1))\r\n"
    put "$dir/OUT.CMP" "$packed"
    run "$dir" "$tool" unpack -d % OUT.CMP -o back.txt
    expect_run "unpack -d % -o back.txt" 0 ''
    expect_bytes "unpack -d % -o back.txt" "$dir/back.txt" "$entries"
    run "$dir" "$tool" pack -d % back.txt
    expect_run "pack -d % of what unpack -d % wrote" 0 "$packed" "back.txt:1:37: $control_warning"
    expect_names "after the runs" "$dir" OUT.CMP back.txt text
}

# The whole sample packs to the same bytes from LF and CR LF text, and
# unpacks to the text with CR LF.
sample_collection() {
    local text=$SAMPLE_TEXT dir
    dir=$(new_dir)
    cp "$text" "$dir/lf.txt"
    sed 's/$/\r/' "$text" >"$dir/crlf.txt"
    run "$dir" "$tool" pack lf.txt -o lf.cmp
    expect_status "pack of the LF sample" 0
    run "$dir" "$tool" pack crlf.txt -o crlf.cmp
    expect_status "pack of the CR LF sample" 0
    cmp "$dir/lf.cmp" "$dir/crlf.cmp" >&2 || fail "LF and CR LF text pack differently"
    run "$dir" "$tool" unpack lf.cmp
    expect_status "unpack of the sample" 0
    cmp "$dir/crlf.txt" "$out" >&2 || fail "the sample does not unpack to its text with CR LF"
}

# An interrupt while -o OUT is being written removes the new file, although it
# is still open (Windows refuses to delete an open file unless it allows it),
# and leaves OUT as it was.
file_interrupt() {
    local dir i
    dir=$(new_dir)
    echo "the old text" >"$dir/OUT.txt"
    mkfifo "$dir/fifo"
    run -b -i fifo "$dir" "$tool" unpack -o OUT.txt
    exec 7>"$dir/fifo"
    printf '2\nabc\n' >&7
    # It waits for more input with the new file open; then comes the interrupt.
    for ((i = 0; i < 200; i++)); do
        compgen -G "$dir/OUT.txt.*" >/dev/null && break
        sleep 0.1
    done
    compgen -G "$dir/OUT.txt.*" >/dev/null || fail "no new file was begun beside OUT.txt"
    sleep 0.5
    kill -INT "$pid"
    for ((i = 0; i < 100; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && { fail "the interrupt did not end it"; kill -KILL "$pid"; }
    wait "$pid"
    status=$?
    exec 7>&-
    # Status 3 is how the C runtime of Windows ends a program on a signal.
    expect_run "the interrupted unpack" 3 ''
    expect_bytes "OUT.txt after the interrupt" "$dir/OUT.txt" 'the old text\n'
    expect_names "after the interrupt" "$dir" OUT.txt fifo
}

# A full disk behind standard output: one line with the cause on standard
# error, status 1, for a short output and for one that spans many buffers.
write_error() {
    local dir
    dir=$(new_dir)
    sayings_file "$dir" "3\n$(repeat 3 'The theory\n')"
    run -o /dev/full "$dir" "$vespik" 2
    expect_bytes "vespik, short" "$err" 'vespik: standard output: No space left on device\r\n'
    expect_status "vespik, short" 1
    sayings_file "$dir" "3000\n$(repeat 3000 '\x80 and \x93 \x82 of it all, a line of some length\n')"
    run -o /dev/full "$dir" "$vespik" 2999
    expect_bytes "vespik, long" "$err" 'vespik: standard output: No space left on device\r\n'
    expect_status "vespik, long" 1
    printf 'The theory\nof evolution\n' >"$dir/text"
    run -o /dev/full "$dir" "$tool" pack text
    expect_bytes "pack" "$err" 'vespik-file: standard output: No space left on device\r\n'
    expect_status "pack" 1
    run -o /dev/full "$dir" "$tool" unpack VESPIK.CMP
    expect_bytes "unpack" "$err" 'vespik-file: standard output: No space left on device\r\n'
    expect_status "unpack" 1
}

case_name=${1:-}
if [ "$case_name" = --list ]; then
    printf '%s\n' "${cases[@]}" | tr -s ' '
    exit 0
fi
kind=
for entry in "${cases[@]}"; do
    read -r name _ this_kind <<<"$entry"
    [ "$name" = "$case_name" ] && kind=$this_kind
done
if [ -z "$kind" ]; then
    echo "usage: wine_tests.sh --list | CASE; unknown case: '$case_name'" >&2
    exit 2
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/wine-case.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
out=$scratch/out
err=$scratch/err
expected=$scratch/expected
status=0
pid=
vespik=
tool=
case $kind in
wine | objdump)
    vespik=${VESPIK_EXE:?the environment must name the programs}
    tool=${VESPIK_FILE_EXE:?the environment must name the programs}
    ;;
esac

"$case_name"
if [ "$failures" -ne 0 ]; then
    echo "$case_name: $failures failed" >&2
    exit 1
fi
echo "$case_name: passed"
