#!/bin/sh
# The set-up of the README's two commands, on a fresh build directory each:
# the first builds the programs and the sample and nothing else; the second,
# which asks for the tests, fails in one line where they cannot be built.
# Usage: build_setup_test.sh CMAKE SOURCE_DIR
set -eu
cmake=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The targets as the README's first command names them.
# shellcheck disable=SC2016 # the $(nproc) of the README, as it stands there
targets=$(sed -n 's/^    .*cmake --build build -j "$(nproc)" --target \([^&]*\) &&.*/\1/p' "$source/README.md")
[ -n "$targets" ] || { echo "README.md: no first command with --target" >&2; exit 1; }
"$cmake" -S "$source" -B "$scratch/first" >/dev/null
# shellcheck disable=SC2086 # one word each
"$cmake" --build "$scratch/first" -j 2 --target $targets >/dev/null
built=$(cd "$scratch/first" && find . -path ./CMakeFiles -prune -o -type f -perm -u+x -print |
    sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
if [ "$built" != "vespik vespik-file " ] || [ ! -s "$scratch/first/VESPIK.CMP" ]; then
    echo "the first command built the programs: $built" >&2
    exit 1
fi

status=0
"$cmake" -S "$source" -B "$scratch/second" -DVESPIK_REQUIRE_TESTS=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null 2>"$scratch/err" || status=$?
why=$(grep -v -e '^CMake Error at ' -e '^ *$' "$scratch/err")
if [ "$status" = 0 ] || [ "$why" != "  the tests cannot be built: no GoogleTest (Debian: libgtest-dev)" ]; then
    echo "without GoogleTest, the configure for the tests gave status $status and:" >&2
    cat "$scratch/err" >&2
    exit 1
fi
# Asked for once: the next configure of the same directory leaves the tests out.
"$cmake" -S "$source" -B "$scratch/second" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
