#!/usr/bin/env bash
# Smoke test of the benchmarks: bench/run at its smallest size, once. It
# checks that the tools and the script work; the figures mean nothing here.
set -euo pipefail
cd "$(dirname "$0")/.."

.ci/install.sh build bench
data=$(mktemp -d)
trap 'rm -rf "$data" build-bench' EXIT
BENCH_DATA=$data bash bench/run 1
