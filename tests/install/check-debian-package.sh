#!/usr/bin/env bash
# The Debian package: made with `cpack -G DEB` from a build configured for
# another prefix (/usr/local), unpacked into a scratch root, it holds the
# plugin where a host installed under /usr autoloads from
# (/usr/lib/<multiarch>/avisynth), the library, its development files and
# the tools under /usr, nothing else, and dependencies found by
# dpkg-shlibdeps. An outside program builds against the unpacked library
# through find_package and pkg-config finds its files.
#
# usage: check-debian-package.sh <source dir> <scratch dir> <stand-in include folder> <tools ON|OFF>
#          <installed tools, comma-separated, - for none> <consumer source dir>
# CXX names the compiler.
set -euo pipefail
SOURCE_DIR=$1
scratch=$2
standin=$3
tools=$4
installed_tools=$5
consumer=$6
source "$(dirname "$0")/scratch.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
sdk=$scratch/sdk
lay_out_sdk "$sdk" "$standin"
b=$scratch/build
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$multiarch

configure "$b" -DCMAKE_INSTALL_PREFIX=/usr/local -DCMAKE_PREFIX_PATH="$sdk" -DVELOCITOR_BUILD_TOOLS="$tools" ||
  { cat "$b.err"; exit 1; }
echo "== cpack -G DEB"
(cd "$b" && CMAKE_BUILD_PARALLEL_LEVEL=${VELOCITOR_CHECK_JOBS:-4} cpack -G DEB >"$scratch/cpack.out" 2>&1) ||
  { cat "$scratch/cpack.out"; exit 1; }
package=$(find "$b" -maxdepth 1 -name 'velocitor_*.deb' -print -quit)
[[ -n $package ]] || { fail "no velocitor_*.deb in $b"; finish; }

echo "== contents of $(basename "$package")"
root=$scratch/root
dpkg-deb -x "$package" "$root"
expected=(
  "$libdir/avisynth/libvelocitor.so"
  "$libdir/libvelocitor_core.so.1.0.0" "$libdir/libvelocitor_core.so.1" "$libdir/libvelocitor_core.so"
  $(public_headers usr/include/)
  "$libdir/cmake/velocitor/velocitorConfig.cmake" "$libdir/cmake/velocitor/velocitorConfigVersion.cmake"
  "$libdir/cmake/velocitor/velocitorTargets.cmake" "$libdir/cmake/velocitor/velocitorTargets-release.cmake"
  "$libdir/pkgconfig/velocitor.pc")
mapfile -t -O "${#expected[@]}" expected < <(tool_files "$installed_tools" usr/bin/)
expect_files "$root" "package contents" "${expected[@]}"

echo "== control fields"
depends=$(dpkg-deb -f "$package" Depends)
for needed in libc6 libstdc++6; do
  [[ $depends == *"$needed ("* ]] || fail "Depends lacks $needed: $depends"
done
[[ $(dpkg-deb -f "$package" Package) == velocitor ]] || fail "package name: $(dpkg-deb -f "$package" Package)"

echo "== the unpacked library serves an outside program"
cmake -S "$consumer" -B "$scratch/consumer" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_PREFIX_PATH="$root/usr" \
  >"$scratch/consumer.out" 2>&1 || { cat "$scratch/consumer.out"; fail "find_package(velocitor) from the package"; }
if [[ -f $scratch/consumer/Makefile ]]; then
  cmake --build "$scratch/consumer" >>"$scratch/consumer.out" 2>&1 || fail "building against the package"
  LD_LIBRARY_PATH=$root/$libdir "$scratch/consumer/velocitor_consumer" >/dev/null ||
    fail "the program built against the package does not run"
fi
pc_libdir=$(PKG_CONFIG_PATH=$root/$libdir/pkgconfig PKG_CONFIG_LIBDIR=/nonexistent pkg-config --variable=libdir velocitor)
[[ $(realpath "$pc_libdir") == "$(realpath "$root/$libdir")" ]] || fail "velocitor.pc's libdir is $pc_libdir"

finish
