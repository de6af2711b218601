#!/usr/bin/env bash
# Installs what the man page check needs, then builds the Debian package,
# installs it with dpkg into a scratch root and runs the installed vespik on
# the installed sample. Also checks the layout of cmake --install.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" = 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    groff-base dpkg >/dev/null
fi

echo "== install and Debian package"
build=build-package
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -rf "$build"
cmake -S . -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
expected="bin/vespik
bin/vespik-file
share/man/man1/vespik-file.1
share/man/man1/vespik.1
share/vespik/VESPIK.CMP"
installed=$(cd "$scratch/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  printf 'cmake --install put these files:\n%s\n' "$installed" >&2
  exit 1
fi

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/vespik_*.deb)
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has no libc of its own: the package's dependencies are the host's.
if ! dpkg --root="$root" --force-depends --log=/dev/null -i "$deb" >"$scratch/dpkg.log" 2>&1; then
  cat "$scratch/dpkg.log" >&2
  exit 1
fi
dpkg --root="$root" -s vespik | grep -q '^Status: install ok installed$'

cd "$root/usr/share/vespik"
status=0
output=$("$root/usr/bin/vespik" 3) || status=$?
if [ "$status" != 0 ] || [ -z "$output" ]; then
  echo "the installed vespik gave status $status and output: $output" >&2
  exit 1
fi
"$root/usr/bin/vespik-file" check VESPIK.CMP
printf '%s\n' "$output"
echo "== package $(basename "$deb") installs and runs"
