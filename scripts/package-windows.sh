#!/usr/bin/env bash
# Cross-builds Velocitor.dll (the AviSynth+ plugin) and VelocitorVS.dll (the
# VapourSynth plugin) for Windows x64 and packs them, with the README and the
# licence, into out/velocitor-<version>-win64.zip.
#
# usage: scripts/package-windows.sh [build dir]
#
# The build dir defaults to build-win64-package/, configured on first use
# without the tests (which need wine); an existing Windows build dir, such as
# the build-win64/ of .ci/run, is used as it is configured. Needs the
# MinGW-w64 compiler (.ci/run's WINDOWS_PACKAGES).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build-win64-package}
plugin_targets=(velocitor_c_plugin velocitor_vs_plugin)

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" --toolchain cmake/toolchains/mingw-w64-x86_64.cmake -DVELOCITOR_BUILD_TESTS=OFF
fi
if ! grep -qsx 'set(CMAKE_SYSTEM_NAME "Windows")' "$build"/CMakeFiles/*/CMakeSystem.cmake; then
  echo "$build is not a Windows build (configure it with cmake/toolchains/mingw-w64-x86_64.cmake)" >&2
  exit 1
fi
cmake --build "$build" -j"$(nproc)" --target "${plugin_targets[@]}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
built() {
  local dll
  dll=$(find "$build" -name "$1" -print -quit)
  [[ -n $dll ]] || { echo "no $1 built in $build" >&2; exit 1; }
  echo "$dll"
}
dll=$(built Velocitor.dll)
vs_dll=$(built VelocitorVS.dll)

name=velocitor-$version-win64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
# The shipped DLLs without their debugging information, checked as they ship.
tool() { sed -n "s/^CMAKE_$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
"$(tool OBJCOPY)" --strip-debug "$dll" "$stage/$name/Velocitor.dll"
tests/windows/check-dll-tables.sh "$(tool OBJDUMP)" "$stage/$name/Velocitor.dll" \
  avisynth_c_plugin_init2 avisynth_c_plugin_init
"$(tool OBJCOPY)" --strip-debug "$vs_dll" "$stage/$name/VelocitorVS.dll"
tests/windows/check-dll-tables.sh "$(tool OBJDUMP)" "$stage/$name/VelocitorVS.dll" VapourSynthPluginInit2
cp README.md "$stage/$name/"
for licence in LICENSE LICENSE.txt LICENSE.md COPYING; do
  [[ -f $licence ]] && cp "$licence" "$stage/$name/"
done

mkdir -p out
archive=$PWD/out/$name.zip
rm -f "$archive"
(cd "$stage" && cmake -E tar cf "$archive" --format=zip "$name")
echo "$archive"
