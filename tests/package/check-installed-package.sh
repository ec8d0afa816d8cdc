#!/usr/bin/env bash
# Installs the built project into a scratch prefix, then builds and runs an
# outside program against it twice: through find_package(velocitor) and
# through pkg-config. Compiler and flags come from the environment (CXX,
# CXXFLAGS, LDFLAGS) so that a sanitizer build checks a sanitized consumer.
#
# usage: check-installed-package.sh <project build dir> <consumer source dir>
set -euo pipefail

build_dir=$1
consumer_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

echo "== install to $prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

echo "== find_package(velocitor)"
cmake -S "$consumer_dir" -B "$scratch/cmake-consumer" \
  -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$CXX" \
  -DCMAKE_CXX_FLAGS="${CXXFLAGS:-}" \
  -DCMAKE_EXE_LINKER_FLAGS="${LDFLAGS:-}" >/dev/null
cmake --build "$scratch/cmake-consumer" >/dev/null
"$scratch/cmake-consumer/velocitor_consumer"

echo "== pkg-config velocitor"
pc_dir=$(dirname "$(find "$prefix" -name velocitor.pc -print -quit)")
export PKG_CONFIG_PATH=$pc_dir
libdir=$(pkg-config --variable=libdir velocitor)
# shellcheck disable=SC2046,SC2086  # flags are word lists by design
"$CXX" -std=c++17 ${CXXFLAGS:-} "$consumer_dir/main.cpp" -o "$scratch/pkg-config-consumer" \
  $(pkg-config --cflags --libs velocitor) -Wl,-rpath,"$libdir" ${LDFLAGS:-}
"$scratch/pkg-config-consumer"
