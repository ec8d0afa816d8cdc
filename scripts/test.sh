#!/usr/bin/env bash
# Builds Velocitor in build/ and runs its whole test suite, after installing
# any Debian package the build needs that the machine lacks.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
.ci/run packages
cmake -S . -B build
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
