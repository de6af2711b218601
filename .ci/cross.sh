#!/usr/bin/env bash
# Cross-builds both programs and the whole test suite for i386 (32-bit, run
# as native processes through the target's own loader), s390x (64-bit
# big-endian), aarch64 (64-bit ARM, with NEON) and armhf (32-bit ARM), the
# last three under qemu-user, each in a build directory of its own, and runs
# the tests there (warnings are errors under .ci/run, which exports CXXFLAGS).
# Given VESPIK_HOST_FILE_TOOL, a vespik-file built for this machine (as
# .ci/run gives it), every build must pack the sample to the bytes it packs.
set -euo pipefail
cd "$(dirname "$0")/.."

.ci/install.sh build cross
jobs=$(nproc)

for build in i386:i686-linux-gnu s390x:s390x-linux-gnu aarch64:aarch64-linux-gnu \
  armhf:arm-linux-gnueabihf; do
  name=${build%%:*}
  toolchain=cmake/${build#*:}.cmake
  echo "== cross build for $name ($toolchain), its tests run on this machine"
  rm -rf "build-$name"
  cmake -S . -B "build-$name" --toolchain "$toolchain" \
    -DVESPIK_HOST_FILE_TOOL="${VESPIK_HOST_FILE_TOOL:-}" >/dev/null
  cmake --build "build-$name" -j "$jobs" >/dev/null
  ctest --test-dir "build-$name" --output-on-failure -j "$jobs"
done
