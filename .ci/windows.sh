#!/usr/bin/env bash
# Cross-builds the Windows executables with MinGW-w64 and runs their
# end-to-end tests under Wine, in a build directory of their own.
set -euo pipefail
cd "$(dirname "$0")/.."

.ci/install.sh build windows
jobs=$(nproc)

echo "== Windows cross build (MinGW-w64), tested under Wine"
# Given VESPIK_HOST_FILE_TOOL, a vespik-file built for this machine (as
# .ci/run gives it), the two builds must pack the sample alike.
rm -rf build-windows
cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake \
  -DVESPIK_HOST_FILE_TOOL="${VESPIK_HOST_FILE_TOOL:-}"
cmake --build build-windows -j "$jobs"
ctest --test-dir build-windows --output-on-failure -j "$jobs"
