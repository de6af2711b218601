#!/usr/bin/env bash
# Cross-builds the Windows executables with MinGW-w64 and runs their
# end-to-end tests under Wine, in a build directory of their own.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
packages=(cmake make g++-mingw-w64-x86-64 wine64)
if [ "$(id -u)" = 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
fi
jobs=$(nproc)

echo "== Windows cross build (MinGW-w64), tested under Wine"
rm -rf build-windows
cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake -DVESPIK_WERROR=ON
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows --output-on-failure -j "$jobs"
