#!/usr/bin/env bash
# What each install component holds, built both ways: with an SDK (the
# stand-in laid out as one) and without. The plugin component installs
# after building only the plugin target, the vapoursynth component (the
# VapourSynth plugin, which needs no SDK) after building only its target; a full install of a partial build
# stops before installing anything, saying what to do; install_manifest.txt
# lists what a full install put down, so that it can be removed again; a
# build without an SDK installs everything but a plugin.
#
# usage: check-install-components.sh <source dir> <scratch dir> <stand-in include folder> <tools ON|OFF>
#          <installed tools, comma-separated, - for none>
# CXX names the compiler.
set -euo pipefail
SOURCE_DIR=$1
scratch=$2
standin=$3
tools=$4
installed_tools=$5
source "$(dirname "$0")/scratch.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
sdk=$scratch/sdk
lay_out_sdk "$sdk" "$standin"
b=$scratch/build
jobs=(--parallel "${VELOCITOR_CHECK_JOBS:-4}")

plugin_files=(lib/avisynth/libvelocitor.so)
vapoursynth_files=(lib/vapoursynth/libvelocitor_vs.so)
library_files=(lib/libvelocitor_core.so.2 lib/libvelocitor_core.so.2.0.0)
mapfile -t headers < <(public_headers include/)
development_files=(
  "${headers[@]}" lib/libvelocitor_core.so
  lib/cmake/velocitor/velocitorConfig.cmake lib/cmake/velocitor/velocitorConfigVersion.cmake
  lib/cmake/velocitor/velocitorTargets-release.cmake lib/cmake/velocitor/velocitorTargets.cmake
  lib/pkgconfig/velocitor.pc)
mapfile -t tools_files < <(tool_files "$installed_tools" bin/)

configure "$b" -DCMAKE_INSTALL_PREFIX=/opt/velocitor-test -DCMAKE_INSTALL_LIBDIR=lib \
  -DCMAKE_PREFIX_PATH="$sdk" -DVELOCITOR_BUILD_TOOLS="$tools" || { cat "$b.err"; exit 1; }

echo "== only the plugin built"
cmake --build "$b" --target velocitor_plugin "${jobs[@]}" >/dev/null
cmake --install "$b" --component plugin --prefix "$scratch/plugin-only" >/dev/null
expect_files "$scratch/plugin-only" "plugin component after building only the plugin" "${plugin_files[@]}"
if cmake --install "$b" --prefix "$scratch/partial" >"$scratch/partial.out" 2>&1; then
  fail "a full install of a build of only the plugin succeeded"
fi
expect_words "$scratch/partial.out" "cmake --install <build dir> --component plugin" "full install of a partial build"
expect_files "$scratch/partial" "full install of a partial build"

echo "== only the VapourSynth plugin built"
cmake --build "$b" --target velocitor_vs_plugin "${jobs[@]}" >/dev/null
cmake --install "$b" --component vapoursynth --prefix "$scratch/vapoursynth-only" >/dev/null
expect_files "$scratch/vapoursynth-only" "vapoursynth component after building only its plugin" \
  "${vapoursynth_files[@]}"

echo "== everything built, component by component"
cmake --build "$b" "${jobs[@]}" >/dev/null
for component in plugin vapoursynth library development tools; do
  files_var="${component}_files[@]"
  cmake --install "$b" --component "$component" --prefix "$scratch/$component" >/dev/null
  expect_files "$scratch/$component" "component $component" "${!files_var}"
done

echo "== full install, and its removal through install_manifest.txt"
cmake --install "$b" --prefix "$scratch/all" >/dev/null
all=("${plugin_files[@]}" "${vapoursynth_files[@]}" "${library_files[@]}" "${development_files[@]}"
  "${tools_files[@]}")
expect_files "$scratch/all" "full install" "${all[@]}"
manifest=$(LC_ALL=C sort "$b/install_manifest.txt")
[[ $manifest == "$(printf "$scratch/all/%s\n" "${all[@]}" | LC_ALL=C sort)" ]] ||
  fail "install_manifest.txt does not list exactly the installed files:"$'\n'"$manifest"
xargs rm -- <"$b/install_manifest.txt"
expect_files "$scratch/all" "after removing the files of install_manifest.txt"

echo "== VELOCITOR_PLUGIN_DIR"
configure "$b" -DVELOCITOR_PLUGIN_DIR="$scratch/home/.local/lib/avisynth" >/dev/null || { cat "$b.err"; exit 1; }
cmake --install "$b" --component plugin --prefix "$scratch/unused" >/dev/null
expect_files "$scratch/home" "plugin in VELOCITOR_PLUGIN_DIR" .local/lib/avisynth/libvelocitor.so
expect_files "$scratch/unused" "prefix beside an absolute VELOCITOR_PLUGIN_DIR"

echo "== VELOCITOR_VAPOURSYNTH_PLUGIN_DIR"
configure "$b" -DVELOCITOR_VAPOURSYNTH_PLUGIN_DIR="$scratch/home/vs-plugins" >/dev/null || { cat "$b.err"; exit 1; }
cmake --install "$b" --component vapoursynth --prefix "$scratch/unused-vs" >/dev/null
expect_files "$scratch/home" "VapourSynth plugin in VELOCITOR_VAPOURSYNTH_PLUGIN_DIR" \
  .local/lib/avisynth/libvelocitor.so vs-plugins/libvelocitor_vs.so
expect_files "$scratch/unused-vs" "prefix beside an absolute VELOCITOR_VAPOURSYNTH_PLUGIN_DIR"

echo "== no SDK"
if machine_has_sdk; then
  echo "skipped: this machine has an AviSynth+ SDK that every build finds"
else
  configure "$b" -UCMAKE_PREFIX_PATH -UVELOCITOR_PLUGIN_DIR -UVELOCITOR_VAPOURSYNTH_PLUGIN_DIR ||
    { cat "$b.err"; exit 1; }
  expect_in "$b.out" "plugin:     not built, not installed" "no SDK"
  cmake --build "$b" "${jobs[@]}" >/dev/null
  cmake --install "$b" --prefix "$scratch/without-sdk" >/dev/null
  expect_files "$scratch/without-sdk" "full install without an SDK" \
    "${vapoursynth_files[@]}" "${library_files[@]}" "${development_files[@]}" "${tools_files[@]}"
  cmake --install "$b" --component plugin --prefix "$scratch/without-sdk-plugin" >/dev/null
  expect_files "$scratch/without-sdk-plugin" "plugin component without an SDK"
  if cmake --build "$b" --target velocitor_plugin >"$scratch/plugin-target.out" 2>&1; then
    fail "building velocitor_plugin without an SDK succeeded"
  fi
  expect_in "$scratch/plugin-target.out" "no AviSynth+ SDK was found" "the plugin target without an SDK"
fi

finish
