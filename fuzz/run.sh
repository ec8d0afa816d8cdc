#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   fuzz/run.sh [seconds per target, default 60] [target ...]
# The build goes to $VELOCITOR_FUZZ_BUILD (default build-fuzz). Inputs the
# fuzzer finds go to a scratch corpus in the build directory, so the seed
# corpus in fuzz/corpus stays as committed; a finding is written to
# <build>/artifacts/ and makes the script fail.
set -eu

seconds=${1:-60}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELOCITOR_FUZZ_BUILD:-$root/build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELOCITOR_BUILD_FUZZ=ON -DVELOCITOR_BUILD_TESTS=OFF -DVELOCITOR_BUILD_BENCH=OFF \
  -DVELOCITOR_BUILD_TOOLS=OFF >/dev/null
[ $# -gt 0 ] || set -- fuzz_core fuzz_plugin fuzz_audio fuzz_vs_plugin
cmake --build "$build" -j "$jobs" --target "$@"

mkdir -p "$build/artifacts"
for target in "$@"; do
  scratch="$build/corpus/$target"
  mkdir -p "$scratch"
  echo "== $target: $seconds s"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "$scratch" "$root/fuzz/corpus/$target"
done
