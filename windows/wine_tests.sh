#!/usr/bin/env bash
# End-to-end cases of the Windows executables, run under Wine:
#   bash wine_tests.sh --list    the cases, one a line: function, CTest name, kind
#   bash wine_tests.sh CASE      runs one case
# The environment names the programs (VESPIK_EXE, VESPIK_FILE_EXE), the
# toolchain's OBJDUMP, the sample text (SAMPLE_TEXT), optionally a vespik-file
# built for this machine (HOST_FILE_TOOL), the Wine to use (WINE, WINESERVER,
# WINEPREFIX) and a scratch directory (WORK_DIR). The clock of a Windows
# program cannot be pinned from outside, so every case either has one right
# answer whatever the second (identical sayings, or nothing to choose) or is
# checked against the whole set of answers the choice allows.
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
    "choice_among_sayings  wine_vespik_choice_among_sayings   wine"
    "file_round_trip       wine_vespik_file_round_trip        wine"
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

# expect_bytes WHAT FILE FORMAT...: FILE holds the bytes of one of the formats.
expect_bytes() {
    local what=$1 file=$2 format
    shift 2
    for format in "$@"; do
        put "$expected" "$format"
        cmp -s "$expected" "$file" && return 0
    done
    fail "$what: the bytes are none of the $# expected"
    echo "got:" >&2
    show "$file"
    echo "expected (the first of them):" >&2
    put "$expected" "$1"
    show "$expected"
}

# expect_out WHAT FORMAT...: standard output is the bytes of one of the formats.
expect_out() {
    local what=$1
    shift
    expect_bytes "$what" "$out" "$@"
}

# expect_err WHAT FORMAT: standard error is exactly the bytes of FORMAT.
expect_err() {
    expect_bytes "$1" "$err" "$2"
}

expect_status() {
    [ "$status" = "$2" ] || fail "$1: exit status $status, expected $2"
}

expect_no_err() {
    [ -s "$err" ] && fail "$1: standard error is not empty: $(head -c 300 "$err")"
}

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
        [ "$probe" = ready ] && return 0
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

# Nothing to open, also when VESPIK.CMP is a directory (Windows cannot open one
# as a file): the message with the platform's line end, and status 10.
missing_file() {
    local empty dir_named dir args what
    empty=$(new_dir)
    dir_named=$(new_dir)
    mkdir "$dir_named/VESPIK.CMP"
    for dir in "$empty" "$dir_named"; do
        for args in "" 3; do
            what="$([ "$dir" = "$empty" ] && echo "no file" || echo "a directory"), ${args:-no} argument"
            # shellcheck disable=SC2086 # no argument at all when empty
            run "$dir" "$vespik" $args
            expect_out "$what" "I can't open file: VESPIK.CMP!\r\n"
            expect_no_err "$what"
            expect_status "$what" 10
        done
    done
}

# Identical sayings make the output independent of the draw. The file is read
# as bytes: the head's CR, a CR inside a line and before its LF, 0x1A (an end
# of file only to a text-mode reader) and bytes above the word table all stay;
# standard output turns every LF into CR LF and nothing else.
exact_bytes() {
    local dir line printed big
    line='\x93 \x82 is\r in\x1a\x1a \xd8\xff\x86\r\n'
    printed='The theory is\r in\x1a\x1a \xd8\xffEvolution\r\r\n\r\n'
    dir=$(new_dir)

    sayings_file "$dir" "3\r\n$(repeat 3 "$line")"
    run "$dir" "$vespik" 5
    expect_out "three alike, argument 5" "$(repeat 2 "$printed")"
    expect_no_err "three alike"
    expect_status "three alike" 0

    sayings_file "$dir" "2\n$line$line"
    run "$dir" "$vespik"
    expect_out "two alike, no argument" "$printed"
    expect_status "two alike" 0

    # Long enough that both streams cross many buffers.
    big='\x80 and \x93 \x82 of it all, a line of some length to fill the buffers, \x1a\r\n'
    sayings_file "$dir" "3000\n$(repeat 3000 "$big")"
    run "$dir" "$vespik" 4000
    expect_out "3000 alike, argument 4000" \
        "$(repeat 2999 'evolution and The theory of it all, a line of some length to fill the buffers, \x1a\r\r\n\r\n')"
    expect_status "3000 alike" 0
}

# How many sayings an argument asks for, read 16 bits wide whatever the width
# of long: ten alike sayings show the number printed.
argument_forms() {
    local dir entry arg count
    dir=$(new_dir)
    sayings_file "$dir" "10\n$(repeat 10 'same\n')"
    # argument=sayings printed; "none" runs without an argument.
    local table=("none=1" "1=1" "3=3" "+3=3" " 3=3" "2x=2" "65537=1" "65539=3" "4294967298=2"
        "9=9" "10=9" "32767=9" "0=0" "-2=0" "abc=0" "=0" "32768=0" "65535=0" "x5=0")
    for entry in "${table[@]}"; do
        arg=${entry%=*}
        count=${entry##*=}
        if [ "$arg" = none ]; then
            run "$dir" "$vespik"
        else
            run "$dir" "$vespik" "$arg"
        fi
        expect_out "argument '$arg'" "$(repeat "$count" 'same\r\n\r\n')"
        expect_no_err "argument '$arg'"
        expect_status "argument '$arg'" 0
    done
    run "$dir" "$vespik" 3 1 junk
    expect_out "further arguments" "$(repeat 3 'same\r\n\r\n')"
    expect_status "further arguments" 0
}

# Distinct sayings: the output is one of the choices the draw allows, in file
# order, each saying once.
choice_among_sayings() {
    local dir
    local a='alpha\r\n\r\n' b='The beta\r\n\r\n' c='gamma\r\n\r\n'
    dir=$(new_dir)
    sayings_file "$dir" '3\nalpha\n\x93 beta\ngamma\n'
    run "$dir" "$vespik" 2
    expect_out "two of three" "$a$b" "$a$c" "$b$c"
    expect_status "two of three" 0
    run "$dir" "$vespik"
    expect_out "one of three" "$a" "$b" "$c"
    expect_status "one of three" 0
    sayings_file "$dir" '2\nalpha\n\x93 beta'
    run "$dir" "$vespik" 1
    expect_out "one of two, the last without LF" "$a" 'The beta'
    expect_status "one of two" 0
}

# vespik-file: pack writes bytes, the same from LF or CR LF text and to a file
# or standard output; unpack writes text with CR LF; -o replaces a file that
# is there, and a refusal leaves it as it was. Every line here has exactly one
# shortest packing: table words stand whole, spaces and the rest are literal.
file_round_trip() {
    local dir variant
    local packed='3\n\x93 \x82 \x85 \x80\n\x88 \x81 \x1a \xaa.\n1\r2 (\xa8)\n'
    local lines='The theory of evolution\r\nis the \x1a science.\r\n1\r2 (God)\r\n'
    local texts=('The theory of evolution\nis the \x1a science.\n1\r2 (God)\n'
        "$lines" 'The theory of evolution\r\nis the \x1a science.\n1\r2 (God)')
    dir=$(new_dir)
    for variant in 0 1 2; do
        put "$dir/text" "${texts[$variant]}"
        run "$dir" "$tool" pack text
        expect_out "pack text $variant to standard output" "$packed"
        # 0x1A is packed as it is, with the warning of any control byte.
        expect_err "pack text $variant" "text:2:8: warning: control byte 0x1A in the saying: vespik prints it as it is, and a terminal does not show it as text\r\n"
        expect_status "pack text $variant" 0
        echo "an older file" >"$dir/OUT.CMP"
        run "$dir" "$tool" pack -o OUT.CMP text
        expect_status "pack text $variant -o OUT.CMP" 0
        expect_bytes "pack text $variant -o OUT.CMP, replacing a file" "$dir/OUT.CMP" "$packed"
    done
    run -i text "$dir" "$tool" pack
    expect_out "pack from standard input" "$packed"
    expect_status "pack from standard input" 0

    sayings_file "$dir" "$packed"
    run "$dir" "$tool" unpack VESPIK.CMP
    expect_out "unpack to standard output" "$lines"
    expect_status "unpack to standard output" 0
    run -i VESPIK.CMP "$dir" "$tool" unpack
    expect_out "unpack from standard input" "$lines"
    expect_status "unpack from standard input" 0
    echo "an older file" >"$dir/back.txt"
    run "$dir" "$tool" unpack VESPIK.CMP -o back.txt
    expect_status "unpack -o back.txt" 0
    expect_bytes "unpack -o back.txt, replacing a file" "$dir/back.txt" "$lines"

    run "$dir" "$tool" pack back.txt -o again.cmp
    expect_status "pack of what unpack wrote" 0
    expect_bytes "pack of what unpack wrote" "$dir/again.cmp" "$packed"

    run "$dir" "$vespik" 2
    local a='The theory of evolution\r\n\r\n' b='is the \x1a science.\r\n\r\n' c='1\r2 (God)\r\n\r\n'
    expect_out "vespik 2 on the packed file" "$a$b" "$a$c" "$b$c"
    expect_status "vespik 2 on the packed file" 0

    # Refused text: the error and a hint on standard error, nothing written.
    printf 'The theory\nof \x80 evolution\n' >"$dir/bad.txt"
    cp "$dir/VESPIK.CMP" "$dir/keep"
    run "$dir" "$tool" pack bad.txt -o VESPIK.CMP
    expect_status "refused text" 1
    expect_out "refused text" ''
    [ "$(wc -l <"$err")" = 2 ] || fail "refused text: not two lines on standard error: $(cat "$err")"
    cmp -s "$dir/keep" "$dir/VESPIK.CMP" || fail "refused text: VESPIK.CMP was changed"
    # A failure after the new file was begun: it goes, the old one stays.
    printf 'no count\n' >"$dir/bad.cmp"
    cp "$dir/back.txt" "$dir/keep"
    run "$dir" "$tool" unpack bad.cmp -o back.txt
    expect_status "unpack of a file with no count" 1
    cmp -s "$dir/keep" "$dir/back.txt" || fail "failed unpack: back.txt was changed"
    local file
    for file in "$dir"/* "$dir"/.[!.]*; do
        [ -e "$file" ] || continue
        case ${file##*/} in
        text | OUT.CMP | VESPIK.CMP | back.txt | again.cmp | bad.txt | bad.cmp | keep) ;;
        *) fail "a file was left behind: ${file##*/}" ;;
        esac
    done
}

# The whole sample packs to the same bytes from LF and CR LF text (and, given
# HOST_FILE_TOOL, the build of another platform, to what that build makes),
# and unpacks to the text with CR LF.
sample_collection() {
    local text=$SAMPLE_TEXT host=${HOST_FILE_TOOL:-} dir
    dir=$(new_dir)
    cp "$text" "$dir/lf.txt"
    sed 's/$/\r/' "$text" >"$dir/crlf.txt"
    run "$dir" "$tool" pack lf.txt -o lf.cmp
    expect_status "pack of the LF sample" 0
    run "$dir" "$tool" pack crlf.txt -o crlf.cmp
    expect_status "pack of the CR LF sample" 0
    cmp "$dir/lf.cmp" "$dir/crlf.cmp" >&2 || fail "LF and CR LF text pack differently"
    if [ -n "$host" ]; then
        "$host" pack "$text" -o "$dir/host.cmp" || fail "the other build could not pack the sample"
        cmp "$dir/host.cmp" "$dir/lf.cmp" >&2 || fail "the sample packs differently on the two builds"
    fi
    run "$dir" "$tool" unpack lf.cmp
    expect_status "unpack of the sample" 0
    cmp "$dir/crlf.txt" "$out" >&2 || fail "the sample does not unpack to its text with CR LF"
    [ "$(wc -c <"$dir/lf.cmp")" -lt "$(wc -c <"$text")" ] || fail "the packed sample is not smaller"
}

# An interrupt while -o OUT is being written removes the new file, although it
# is still open (Windows refuses to delete an open file unless it allows it),
# and leaves OUT as it was.
file_interrupt() {
    local dir i file
    dir=$(new_dir)
    echo "the old text" >"$dir/OUT.txt"
    cp "$dir/OUT.txt" "$dir/keep"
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
    [ "$status" != 0 ] || fail "an interrupted unpack ended with status 0"
    cmp -s "$dir/keep" "$dir/OUT.txt" || fail "the interrupt changed OUT.txt"
    for file in "$dir"/OUT.txt.*; do
        [ -e "$file" ] && fail "the interrupt left ${file##*/} behind"
    done
}

# A full disk behind standard output: one line with the cause on standard
# error, status 1, for a short output and for one that spans many buffers.
write_error() {
    local dir
    dir=$(new_dir)
    sayings_file "$dir" "3\n$(repeat 3 'The theory\n')"
    run -o /dev/full "$dir" "$vespik" 2
    expect_err "vespik, short" 'vespik: standard output: No space left on device\r\n'
    expect_status "vespik, short" 1
    sayings_file "$dir" "3000\n$(repeat 3000 '\x80 and \x93 \x82 of it all, a line of some length\n')"
    run -o /dev/full "$dir" "$vespik" 2999
    expect_err "vespik, long" 'vespik: standard output: No space left on device\r\n'
    expect_status "vespik, long" 1
    printf 'The theory\nof evolution\n' >"$dir/text"
    run -o /dev/full "$dir" "$tool" pack text
    expect_err "pack" 'vespik-file: standard output: No space left on device\r\n'
    expect_status "pack" 1
    run -o /dev/full "$dir" "$tool" unpack VESPIK.CMP
    expect_err "unpack" 'vespik-file: standard output: No space left on device\r\n'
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
