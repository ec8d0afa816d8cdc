#!/usr/bin/env bash
# The Debian packages: made with `cpack -G DEB` from a build configured for
# another prefix (/usr/local) that found the hosts' headers, one package per
# install component, each under the name a Debian user looks for, holding
# only its own files where a /usr system expects them (the plugins where
# hosts installed under /usr autoload, /usr/lib/<multiarch>/avisynth and
# /usr/lib/<multiarch>/vapoursynth) and its copyright file, with the
# dependencies found by dpkg-shlibdeps and, between the packages, the exact
# version: apt accepts the set, and refuses the development files without
# the library. Unpacked with dpkg into a scratch root: no file is in two
# packages, no test build of a plugin is in any, only velocitor-retime links
# Rubber Band (and its package's copyright says it is GPL), the tools run,
# and an outside program builds against the library and development
# packages alone through find_package, and pkg-config finds their files. A
# build without an AviSynth+ SDK makes every package but the AviSynth+
# plugin's, and says why.
#
# usage: check-debian-package.sh <source dir> <scratch dir> <stand-in include folder> <tools ON|OFF>
#          <installed tools, comma-separated, - for none> <consumer source dir>
#          <install components of the build, comma-separated>
# CXX names the compiler.
set -euo pipefail
SOURCE_DIR=$1
scratch=$2
standin=$3
tools=$4
installed_tools=$5
consumer=$6
components=$7
source "$(dirname "$0")/scratch.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
sdk=$scratch/sdk
lay_out_sdk "$sdk" "$standin"
b=$scratch/build
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$multiarch
version=1.0.0
soversion=2  # the library's soname number (VELOCITOR_CORE_SOVERSION)
library=libvelocitor-core$soversion

# package_of <component>: the package a component becomes, and what it holds
# besides its copyright file (in files_of_<component>).
declare -A package_of=(
  [plugin]=avisynth-plugin-velocitor [vapoursynth]=vapoursynth-plugin-velocitor [library]=$library
  [development]=libvelocitor-core-dev [tools]=velocitor-tools)
files_of_plugin=("$libdir/avisynth/libvelocitor.so")
files_of_vapoursynth=("$libdir/vapoursynth/libvelocitor_vs.so")
files_of_library=("$libdir/libvelocitor_core.so.$soversion.0.0" "$libdir/libvelocitor_core.so.$soversion")
mapfile -t files_of_development < <(public_headers usr/include/)
files_of_development+=(
  "$libdir/libvelocitor_core.so"
  "$libdir/cmake/velocitor/velocitorConfig.cmake" "$libdir/cmake/velocitor/velocitorConfigVersion.cmake"
  "$libdir/cmake/velocitor/velocitorTargets.cmake" "$libdir/cmake/velocitor/velocitorTargets-release.cmake"
  "$libdir/pkgconfig/velocitor.pc")
mapfile -t files_of_tools < <(tool_files "$installed_tools" usr/bin/)

# With the VapourSynth plugin, a VapourSynth4.h that only this configure
# run's pkg-config finds (the stand-in laid out as an installed core's), so
# that the tree cpack builds, which does not see that PKG_CONFIG_PATH, can
# only have it from the build.
vs_sdk=
if [[ ,$components, == *,vapoursynth,* ]]; then
  vs_sdk=$scratch/vs-sdk
  mkdir -p "$vs_sdk/include/vapoursynth" "$vs_sdk/lib/pkgconfig"
  cp "$standin/vapoursynth/VapourSynth4.h" "$vs_sdk/include/vapoursynth/"
  cat >"$vs_sdk/lib/pkgconfig/vapoursynth.pc" <<PC
prefix=$vs_sdk
includedir=\${prefix}/include

Name: vapoursynth
Description: the project's stand-in VapourSynth4.h laid out as a core's
Version: 73
Cflags: -I\${includedir}/vapoursynth
PC
fi
# Plugin folders of the user's own, which the packages must not follow.
SCRATCH_PKG_CONFIG_PATH=${vs_sdk:+$vs_sdk/lib/pkgconfig} configure "$b" -DCMAKE_INSTALL_PREFIX=/usr/local -DCMAKE_PREFIX_PATH="$sdk" -DVELOCITOR_BUILD_TOOLS="$tools" \
  -DVELOCITOR_PLUGIN_DIR="$scratch/home/.local/lib/avisynth" \
  -DVELOCITOR_VAPOURSYNTH_PLUGIN_DIR="$scratch/home/.local/lib/vapoursynth" ||
  { cat "$b.err"; exit 1; }
echo "== cpack -G DEB"
(cd "$b" && CMAKE_BUILD_PARALLEL_LEVEL=${VELOCITOR_CHECK_JOBS:-4} cpack -G DEB >"$scratch/cpack.out" 2>&1) ||
  { cat "$scratch/cpack.out"; exit 1; }

if [[ -n $vs_sdk ]]; then
  expect_in "$b/debian-package/CMakeCache.txt" "VELOCITOR_VAPOURSYNTH_HEADER_DIR:INTERNAL=$vs_sdk/include/vapoursynth" \
    "the VapourSynth4.h of the packages' tree"
fi

echo "== one package per component: $components"
expected_debs=()
packages=()
for component in ${components//,/ }; do
  [[ -n ${package_of[$component]:-} ]] || { fail "no package expected for the install component $component"; continue; }
  packages+=("${package_of[$component]}")
  expected_debs+=("${package_of[$component]}_${version}_$arch.deb")
done
actual_debs=$(cd "$b" && find . -maxdepth 1 -name '*.deb' | sed 's|^\./||' | LC_ALL=C sort)
[[ $actual_debs == "$(printf '%s\n' "${expected_debs[@]}" | LC_ALL=C sort)" ]] ||
  fail "packages made:"$'\n'"$actual_debs"$'\n'"expected:"$'\n'"$(printf '%s\n' "${expected_debs[@]}")"
deb_of() { echo "$b/$1_${version}_$arch.deb"; }

echo "== each package's control fields and files"
summaries=()
for component in ${components//,/ }; do
  package=${package_of[$component]:-}
  [[ -n $package && -f $(deb_of "$package") ]] || continue
  deb=$(deb_of "$package")
  [[ $(dpkg-deb -f "$deb" Package) == "$package" ]] || fail "$deb is named $(dpkg-deb -f "$deb" Package)"
  [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "$package's version: $(dpkg-deb -f "$deb" Version)"
  description=$(dpkg-deb -f "$deb" Description)
  summaries+=("${description%%$'\n'*}")
  long_lines=$(awk 'length > 80' <<<"$description")
  [[ -z $long_lines ]] || fail "$package's description has lines over 80 columns:"$'\n'"$long_lines"

  root=$scratch/each/$package
  mkdir -p "$root"
  dpkg-deb -x "$deb" "$root"
  files_var="files_of_${component}[@]"
  expect_files "$root" "package $package" "${!files_var}" "usr/share/doc/$package/copyright"
  copyright=$root/usr/share/doc/$package/copyright
  if [[ -f $copyright ]]; then
    expect_in "$copyright" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$package's copyright"
    expect_in "$copyright" "License: Expat" "$package's copyright"
    expect_in "$copyright" " Permission is hereby granted, free of charge" "$package's copyright"
  fi

  # Dependencies: what dpkg-shlibdeps finds for its programs, and the
  # library's package exactly when one of them links the shared library.
  depends=$(dpkg-deb -f "$deb" Depends)
  links_library=no
  while IFS= read -r -d '' file; do
    if readelf --dynamic "$file" 2>/dev/null | grep -q '(NEEDED).*\[libvelocitor_core\.so\.1\]'; then
      links_library=yes
    fi
  done < <(find "$root" -type f -print0)
  if [[ $component == development ]]; then
    [[ $depends == "$library (= $version)" ]] || fail "$package depends on: $depends"
  else
    for needed in libc6 libstdc++6; do
      [[ $depends == *"$needed ("* ]] || fail "$package's Depends lacks $needed: $depends"
    done
    if [[ $links_library == yes && $depends != *"$library (= $version)"* ]]; then
      fail "$package links libvelocitor_core.so.$soversion but does not depend on $library (= $version): $depends"
    elif [[ $links_library == no && $depends == *"$library"* ]]; then
      fail "$package depends on $library without linking it: $depends"
    fi
  fi
done
duplicates=$(printf '%s\n' "${summaries[@]}" | sort | uniq -d)
[[ -z $duplicates ]] || fail "packages share a summary: $duplicates"

if [[ -f $(deb_of "$library") ]]; then
  control=$scratch/library-control
  dpkg-deb -e "$(deb_of "$library")" "$control"
  [[ -f $control/shlibs && $(cat "$control/shlibs") == "libvelocitor_core $soversion $library (>= $version)" ]] ||
    fail "$library's shlibs file, which programs built against it take their dependency from: $(cat "$control/shlibs" 2>&1)"
  [[ -f $control/triggers && $(cat "$control/triggers") == "activate-noawait ldconfig" ]] ||
    fail "$library's triggers file, which refreshes the linker's cache: $(cat "$control/triggers" 2>&1)"
fi

if [[ -f $(deb_of velocitor-tools) ]]; then
  expect_in "$scratch/each/velocitor-tools/usr/share/doc/velocitor-tools/copyright" "License: BSD-3-clause" \
    "velocitor-tools' copyright (CLI11 is compiled in)"
fi

# Rubber Band (GPL-2+) is linked by velocitor-retime alone, and the tools'
# copyright says that this makes the program GPL.
while IFS= read -r -d '' file; do
  if readelf --dynamic "$file" 2>/dev/null | grep -q '(NEEDED).*\[librubberband\.so'; then
    [[ ${file#"$scratch/each/"} == velocitor-tools/usr/bin/velocitor-retime ]] ||
      fail "${file#"$scratch/each/"} links Rubber Band, which only velocitor-retime may"
    tools_copyright=$scratch/each/velocitor-tools/usr/share/doc/velocitor-tools/copyright
    expect_in "$tools_copyright" "License: GPL-2+ and BSD-3-clause" "velocitor-tools' copyright (velocitor-retime links Rubber Band)"
    expect_in "$tools_copyright" " Software Foundation; either version 2 of the License" "velocitor-tools' copyright"
  fi
done < <(find "$scratch/each" -type f -print0)

echo "== apt accepts the set, and not the development files without the library"
debs=()
for package in "${packages[@]}"; do debs+=("$(deb_of "$package")"); done
apt-get --simulate install "${debs[@]}" >"$scratch/apt-all.out" 2>&1 ||
  fail "apt refuses the packages:"$'\n'"$(cat "$scratch/apt-all.out")"
if [[ " ${packages[*]} " == *" libvelocitor-core-dev "* ]] &&
   ! dpkg-query -W -f='${db:Status-Status}' "$library" 2>/dev/null | grep -qx installed; then
  if apt-get --simulate install "$(deb_of libvelocitor-core-dev)" >"$scratch/apt-dev.out" 2>&1; then
    fail "apt installs libvelocitor-core-dev without $library"
  fi
  expect_in "$scratch/apt-dev.out" "Depends: $library (= $version)" "libvelocitor-core-dev alone"
fi

echo "== all of them unpacked by dpkg into one root"
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-not-root --unpack "${debs[@]}" >"$scratch/dpkg.out" 2>&1 ||
  fail "dpkg cannot unpack the packages side by side:"$'\n'"$(cat "$scratch/dpkg.out")"
test_builds=$(cd "$root" && find . -name '*.standin' -o -name 'libvelocitor_c.so' -o -name 'libvelocitor_c.so.*')
[[ -z $test_builds ]] || fail "test builds of a plugin are packaged: $test_builds"
for tool in ${installed_tools//,/ }; do
  [[ $tool == - ]] && continue
  [[ $(LD_LIBRARY_PATH=$root/$libdir "$root/usr/bin/$tool" --version 2>&1) == *"$version"* ]] ||
    fail "the packaged $tool does not run"
done

echo "== the library and development packages alone serve an outside program"
user_root=$scratch/library-user
mkdir -p "$user_root"
dpkg-deb -x "$(deb_of "$library")" "$user_root"
dpkg-deb -x "$(deb_of libvelocitor-core-dev)" "$user_root"
cmake -S "$consumer" -B "$scratch/consumer" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_PREFIX_PATH="$user_root/usr" \
  >"$scratch/consumer.out" 2>&1 || { cat "$scratch/consumer.out"; fail "find_package(velocitor) from the packages"; }
if [[ -f $scratch/consumer/Makefile ]]; then
  cmake --build "$scratch/consumer" >>"$scratch/consumer.out" 2>&1 || fail "building against the packages"
  LD_LIBRARY_PATH=$user_root/$libdir "$scratch/consumer/velocitor_consumer" >/dev/null ||
    fail "the program built against the packages does not run"
fi
pc_libdir=$(PKG_CONFIG_PATH=$user_root/$libdir/pkgconfig PKG_CONFIG_LIBDIR=/nonexistent pkg-config --variable=libdir velocitor)
[[ $(realpath "$pc_libdir") == "$(realpath "$user_root/$libdir")" ]] || fail "velocitor.pc's libdir is $pc_libdir"

echo "== no SDK: every package but the plugin's, and the reason"
if machine_has_sdk; then
  echo "skipped: this machine has an AviSynth+ SDK that every build finds"
else
  # Without the tools, which have nothing to do with the SDK, to keep it short.
  nb=$scratch/without-sdk
  configure "$nb" -DCMAKE_INSTALL_PREFIX=/usr/local -DVELOCITOR_BUILD_TOOLS=OFF || { cat "$nb.err"; exit 1; }
  (cd "$nb" && CMAKE_BUILD_PARALLEL_LEVEL=${VELOCITOR_CHECK_JOBS:-4} cpack -G DEB >"$scratch/cpack-without-sdk.out" 2>&1) ||
    { cat "$scratch/cpack-without-sdk.out"; exit 1; }
  expect_words "$scratch/cpack-without-sdk.out" "no AviSynth+ plugin package is made" "cpack without an SDK"
  expected_debs=()
  for component in ${components//,/ }; do
    [[ $component == plugin || $component == tools || -z ${package_of[$component]:-} ]] ||
      expected_debs+=("${package_of[$component]}_${version}_$arch.deb")
  done
  made=$(cd "$nb" && find . -maxdepth 1 -name '*.deb' | sed 's|^\./||' | LC_ALL=C sort)
  [[ $made == "$(printf '%s\n' "${expected_debs[@]}" | LC_ALL=C sort)" ]] ||
    fail "packages made without an SDK:"$'\n'"$made"$'\n'"expected:"$'\n'"$(printf '%s\n' "${expected_debs[@]}")"
  for deb in "$nb"/*.deb; do
    plugins=$(dpkg-deb -c "$deb" | grep -E 'avisynth|\.standin|libvelocitor_c\.so|libvelocitor\.so' || true)
    [[ -z $plugins ]] || fail "$(basename "$deb") holds a plugin without an SDK:"$'\n'"$plugins"
  done
fi

finish
