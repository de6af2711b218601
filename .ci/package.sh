#!/usr/bin/env bash
# Builds the Debian package and holds it to lintian (no error, no warning),
# installs it with dpkg into a scratch root and runs the installed vespik on
# the installed sample. Also checks the layout of cmake --install, and that
# the installed plain text packs into the installed sample byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."

.ci/install.sh build package

echo "== install and Debian package"
build="build-package"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -rf "$build"
cmake -S . -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
expected="bin/vespik
bin/vespik-file
share/bash-completion/completions/vespik
share/bash-completion/completions/vespik-file
share/doc/vespik/changelog.gz
share/doc/vespik/copyright
share/man/man1/vespik-file.1.gz
share/man/man1/vespik.1.gz
share/vespik/VESPIK.CMP
share/vespik/sayings.txt"
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  printf 'cmake --install put these files:\n%s\n' "$installed" >&2
  exit 1
fi
# The man pages name the sample's files where the install put them: the
# installed pages under ROOT (a scratch root or empty), for the prefix PREFIX.
check_page_paths() { # ROOT PREFIX
  local page named path
  for page in "$1$2"/share/man/man1/*.1.gz; do
    named=$(zcat "$page" | grep -oE "${2//./\\.}/share/vespik/[A-Za-z.]+" | sort -u)
    if [ -z "$named" ]; then
      echo "$page names no file under $2/share/vespik" >&2
      exit 1
    fi
    for path in $named; do
      [ -f "$1$path" ] || { echo "$page names $path, which is not installed" >&2; exit 1; }
    done
  done
}
check_page_paths "" "$prefix"
"$prefix/bin/vespik-file" pack "$prefix/share/vespik/sayings.txt" -o "$scratch/repacked.CMP"
cmp "$scratch/repacked.CMP" "$prefix/share/vespik/VESPIK.CMP"

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/vespik_*.deb)
# Info tags are advice; an error or a warning fails, as does lintian failing.
if ! lintian --fail-on error,warning "$deb"; then
  echo "lintian: errors or warnings in $(basename "$deb")" >&2
  exit 1
fi

root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has no libc of its own: the package's dependencies are the host's.
if ! dpkg --root="$root" --force-depends --log=/dev/null -i "$deb" >"$scratch/dpkg.log" 2>&1; then
  cat "$scratch/dpkg.log" >&2
  exit 1
fi
dpkg --root="$root" -s vespik | grep -q '^Status: install ok installed$'
# bash-completion finds the completion of each command where it looks for one.
for rule in "-F _vespik_file vespik-file" "-W '' vespik"; do
  command=${rule##* }
  if ! XDG_DATA_DIRS="$root/usr/share" BASH_COMPLETION_USER_DIR="$scratch/none" bash -c \
    '. /usr/share/bash-completion/bash_completion && __load_completion "$1" && complete -p "$1"' \
    bash "$command" | grep -qxF "complete $rule"; then
    echo "bash-completion does not load the installed completion of $command" >&2
    exit 1
  fi
done
check_page_paths "$root" /usr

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
