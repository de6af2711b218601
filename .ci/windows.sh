#!/usr/bin/env bash
# Cross-builds the Windows executables with MinGW-w64 and runs their
# end-to-end tests under Wine, in a build directory of their own.
set -euo pipefail
cd "$(dirname "$0")/.."

.ci/install.sh build windows
jobs=$(nproc)

echo "== Windows cross build (MinGW-w64), tested under Wine"
# A vespik-file for this machine too, to compare what the two builds pack.
rm -rf build-windows build-windows-host
cmake -S . -B build-windows-host -DBUILD_TESTING=OFF
cmake --build build-windows-host -j "$jobs" --target vespik-file
cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake \
  -DVESPIK_HOST_FILE_TOOL="$PWD/build-windows-host/vespik-file"
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows --output-on-failure -j "$jobs"
