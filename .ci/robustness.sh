#!/usr/bin/env bash
# Robustness checks: clang-tidy and cppcheck over the code, the test suite
# once under valgrind memcheck, and every fuzz target for a bounded time.
# Any finding fails the run. FUZZ_SECONDS sets the time of each target.
set -euo pipefail
cd "$(dirname "$0")/.."

.ci/install.sh test robustness
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== robustness: build for the analysers and valgrind"
rm -rf build-robust
# -O1 beside what CXXFLAGS holds (-Werror in CI).
CXXFLAGS="${CXXFLAGS:-} -O1" cmake -S . -B build-robust -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build-robust -j "$jobs"
echo "== robustness: build the fuzz targets (clang, libFuzzer and sanitizers)"
rm -rf build-fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVESPIK_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build build-fuzz -j "$jobs"

echo "== robustness: clang-tidy"
# The product, its tools, the fuzz targets and the test helpers that run with
# the product; the test bodies are mostly test-framework macros.
sources=()
for d in src vespik-file fuzz tests; do
  if [ -d "$d" ]; then sources+=("$d"); fi
done
# A Windows-only source needs the Windows headers, which these analysers lack;
# the MinGW build checks it with -Werror.
mapfile -t checked < <(find "${sources[@]}" -name '*.cpp' ! -name '*_test.cpp' ! -name '*_windows.cpp' | sort)
tidy() {
  xargs -P "$jobs" -n 1 clang-tidy -p "$1" --quiet 2>&1 |
    { grep -v '^[0-9]* warnings\( and [0-9]* errors\)\? generated\.$' || true; }
}
# It reads the g++ build's commands: the tuning flags that only g++ knows go.
sed -i -E 's/ -m(move|store)-max=[0-9]+//g' build-robust/compile_commands.json
printf '%s\n' "${checked[@]}" | grep -v '^fuzz/' | tidy build-robust
printf '%s\n' "${checked[@]}" | grep '^fuzz/' | tidy build-fuzz

echo "== robustness: cppcheck"
# Not taken: readdir_r, which it would have instead of readdir, is deprecated
# in glibc.
cppcheck --quiet --enable=warning,portability,performance --std=c++20 --language=c++ \
  --library=posix --suppress=readdirCalled \
  --error-exitcode=1 --inline-suppr -I src -I vespik-file -I tests/support/oracles -I tests/support/streams \
  -I tests/support/data -I tests/support/runner "${checked[@]}"

echo "== robustness: the tests under valgrind memcheck (the big-file tests left out)"
valgrind_failed=0
suites=()
for t in build-robust/tests/*_tests; do
  if [ "$(basename "$t")" != big_file_tests ]; then suites+=("$(basename "$t")"); fi
done
pids=()
for t in "${suites[@]}"; do
  # No debugger pipes: a child that a test runs as another user could not
  # take over the ones made for it as root.
  valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --trace-children=yes --vgdb=no --log-fd=9 \
    "build-robust/tests/$t" --gtest_brief=1 >"$scratch/$t.out" 2>&1 9>"$scratch/valgrind-$t.log" &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    valgrind_failed=1
    grep -a -E '^\[  FAILED|Failure$' "$scratch/${suites[$i]}.out" | cut -c1-300 || true
  fi
done
# An error in a child shows in its status only where a test looks at it, so
# the log must be empty too. (It is one descriptor that every child inherits:
# a log file opened per child could take the place of a closed standard output.)
for log in "$scratch"/valgrind-*.log; do
  if [ -s "$log" ]; then
    echo "-- $log"
    head -c 20000 "$log"
    valgrind_failed=1
  fi
done
[ "$valgrind_failed" = 0 ] || { echo "valgrind found errors"; exit 1; }

echo "== robustness: fuzz targets, ${fuzz_seconds} s each"
fuzz_failed=0
pids=()
targets=()
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  mkdir -p "$scratch/corpus-$name" "$scratch/artifacts-$name"
  build-fuzz/fuzz/"${name}_fuzz" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$scratch/artifacts-$name/" \
    "$scratch/corpus-$name" "$corpus" >"$scratch/fuzz-$name.log" 2>&1 &
  pids+=($!)
  targets+=("$name")
done
for i in "${!pids[@]}"; do
  name=${targets[$i]}
  if wait "${pids[$i]}"; then
    grep -E '^stat::number_of_executed_units' "$scratch/fuzz-$name.log" | sed "s/^/$name: /"
  else
    fuzz_failed=1
    echo "-- fuzz target $name found a fault:"
    tail -n 60 "$scratch/fuzz-$name.log"
    for a in "$scratch/artifacts-$name"/*; do
      [ -e "$a" ] && { echo "input $(basename "$a") (base64):"; base64 -w0 "$a"; echo; }
    done
  fi
done
[ "$fuzz_failed" = 0 ] || exit 1
echo "== robustness: all clean"
