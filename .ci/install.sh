#!/bin/sh
# Installs the Debian packages that a part of the work needs, when they are
# missing: .ci/install.sh GROUP...  Groups: build, test, package, bench,
# robustness, windows, cross. Needs root, or sudo where it is present; with
# everything already installed it changes nothing and needs neither.
set -eu

packages=""
for group in "$@"; do
    case $group in
    build) packages="$packages cmake g++ make libxxhash-dev" ;;
    test) packages="$packages cmake g++ make libxxhash-dev libgtest-dev groff-base man-db bindfs bash-completion" ;;
    package) packages="$packages dpkg dpkg-dev lintian groff-base gzip bash-completion" ;;
    bench) packages="$packages hyperfine time valgrind libbenchmark-dev" ;;
    robustness) packages="$packages clang libclang-rt-14-dev clang-tidy cppcheck valgrind" ;;
    windows) packages="$packages g++-mingw-w64-x86-64 wine64" ;;
    cross) packages="$packages g++-i686-linux-gnu g++-s390x-linux-gnu g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user googletest" ;;
    *)
        echo "install.sh: unknown group '$group' (build, test, package, bench, robustness, windows, cross)" >&2
        exit 2
        ;;
    esac
done

missing=""
for p in $packages; do
    case " $missing " in *" $p "*) continue ;; esac
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing="$missing $p"
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" = 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "install.sh: these packages are missing, and installing them needs root or sudo:$missing" >&2
    exit 1
fi
echo "install.sh: installing$missing"
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086 # the word lists are meant to split
$as_root apt-get update -qq
# shellcheck disable=SC2086
$as_root apt-get install -y -qq --no-install-recommends $missing >/dev/null
