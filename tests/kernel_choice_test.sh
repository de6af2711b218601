#!/bin/sh
# kernel_choice_test.sh PROGRAM: the choice of the print pass's loops, made
# by the program itself, follows what glibc says the processor has, and
# GLIBC_TUNABLES takes instruction sets away from that. Each row: the sets
# taken away, the loops then expected, and the processor's flags (as
# /proc/cpuinfo names them) that the expectation needs; a row whose flags
# this processor lacks is left out. The portable loops are forced within
# the process, by the unit tests.
set -u
program=$1
flags=$(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null) || { echo "no x86 flags in /proc/cpuinfo"; exit 77; }

ran=0
failed=0
while read -r taken expected needs; do
    missing=""
    for flag in $needs; do
        case " ${flags#*:} " in *" $flag "*) ;; *) missing="$missing $flag" ;; esac
    done
    if [ -n "$missing" ]; then
        echo "skipped: without $taken, $expected needs$missing, which this processor lacks"
        continue
    fi
    if [ "$taken" = none ]; then
        got=$(env -u GLIBC_TUNABLES "$program")
    else
        got=$(GLIBC_TUNABLES=glibc.cpu.hwcaps=$taken "$program")
    fi
    ran=$((ran + 1))
    if [ "$got" != "$expected" ]; then
        echo "without $taken: chose '$got', expected '$expected'"
        failed=1
    fi
done <<'ROWS'
none avx512 avx512bw avx512vbmi avx512_vbmi2 bmi1 bmi2 popcnt
-AVX512BW avx2 avx2 bmi1 bmi2 popcnt
-AVX512BW,-AVX2 sse2 sse2
-BMI2 sse2 sse2
-POPCNT sse2 sse2
-BMI1,-AVX2 sse2 sse2
ROWS
[ "$ran" -gt 0 ] || exit 77
exit $failed
