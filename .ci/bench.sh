#!/usr/bin/env bash
# Smoke test of the benchmarks: bench/run at its smallest size, once. It
# checks that the tools and the script work; the figures mean nothing here.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" = 0 ]; then
    packages=(hyperfine time valgrind libbenchmark-dev)
    apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null ||
        { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null; }
fi
data=$(mktemp -d)
trap 'rm -rf "$data" build-bench' EXIT
BENCH_DATA=$data bash bench/run 1
