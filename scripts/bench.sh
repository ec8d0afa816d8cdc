#!/usr/bin/env bash
# Builds Velocitor in build/ and runs the benchmark suite, which ends with the
# targets judged on the figures of this run (docs/performance.md). Arguments
# go to Google Benchmark, e.g. --benchmark_filter=GetFrame.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
cmake -S . -B build
cmake --build build -j"$(nproc)" --target velocitor_bench
exec build/bench/velocitor_bench "$@"
