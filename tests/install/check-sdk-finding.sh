#!/usr/bin/env bash
# Where the build takes the plugin's avisynth.h from, and what the configure
# summary (standard output) and its one warning (standard error) say: an
# explicit folder, pkg-config, a CMAKE_PREFIX_PATH entry, none at all, and
# the folders it refuses. Configure runs only.
#
# usage: check-sdk-finding.sh <source dir> <scratch dir> <stand-in include folder>
# CXX names the compiler.
set -euo pipefail
SOURCE_DIR=$1
scratch=$2
standin=$3
source "$(dirname "$0")/scratch.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
with_pc=$scratch/sdk-with-pc
header_only=$scratch/sdk-header-only
lay_out_sdk "$with_pc" "$standin" pc
lay_out_sdk "$header_only" "$standin"
mkdir -p "$scratch/empty"
prefix=/opt/velocitor-test

no_warning() {
  ! grep -q "CMake Warning" "$1.err" || fail "$2: unexpected warning:"$'\n'"$(cat "$1.err")"
}

echo "== VELOCITOR_AVISYNTH_INCLUDE_DIR"
b=$scratch/explicit
configure "$b" -DCMAKE_INSTALL_PREFIX=$prefix -DVELOCITOR_AVISYNTH_INCLUDE_DIR="$header_only/include/avisynth" ||
  fail "explicit folder: configure failed: $(cat "$b.err")"
expect_in "$b.out" "avisynth.h: $header_only/include/avisynth/avisynth.h (from VELOCITOR_AVISYNTH_INCLUDE_DIR)" "explicit folder"
expect_in "$b.out" "plugin:     libvelocitor.so, installs to $prefix/lib/avisynth (component plugin)" "explicit folder"
no_warning "$b" "explicit folder"

echo "== pkg-config avisynth"
b=$scratch/pkg-config
SCRATCH_PKG_CONFIG_PATH=$with_pc/lib/pkgconfig configure "$b" -DCMAKE_INSTALL_PREFIX=$prefix ||
  fail "pkg-config: configure failed: $(cat "$b.err")"
expect_in "$b.out" "avisynth.h: $with_pc/include/avisynth/avisynth.h (from pkg-config avisynth 3.7.5)" "pkg-config"
# A host under another prefix than the build's: the summary says where it autoloads from.
expect_in "$b.out" "autoloads from $with_pc/lib/avisynth" "pkg-config"
no_warning "$b" "pkg-config"

echo "== CMAKE_PREFIX_PATH"
b=$scratch/prefix-path
configure "$b" -DCMAKE_INSTALL_PREFIX=$prefix -DCMAKE_PREFIX_PATH="$header_only" ||
  fail "CMAKE_PREFIX_PATH: configure failed: $(cat "$b.err")"
expect_in "$b.out" "avisynth.h: $header_only/include/avisynth/avisynth.h (from avisynth/avisynth.h under $header_only/include)" "CMAKE_PREFIX_PATH"
no_warning "$b" "CMAKE_PREFIX_PATH"

echo "== the install prefix is searched too"
b=$scratch/install-prefix
configure "$b" -DCMAKE_INSTALL_PREFIX="$header_only" || fail "install prefix: configure failed: $(cat "$b.err")"
expect_in "$b.out" "avisynth.h: $header_only/include/avisynth/avisynth.h" "install prefix"
expect_in "$b.out" "installs to $header_only/lib/avisynth" "install prefix"

echo "== VELOCITOR_PLUGIN_DIR"
b=$scratch/plugin-dir-absolute
configure "$b" -DCMAKE_INSTALL_PREFIX=$prefix -DCMAKE_PREFIX_PATH="$header_only" \
  -DVELOCITOR_PLUGIN_DIR="$scratch/home/.local/lib/avisynth" || fail "absolute plugin folder: configure failed"
expect_in "$b.out" "installs to $scratch/home/.local/lib/avisynth (component plugin)" "absolute plugin folder"
b=$scratch/plugin-dir-relative
configure "$b" -DCMAKE_INSTALL_PREFIX=$prefix -DCMAKE_PREFIX_PATH="$header_only" \
  -DVELOCITOR_PLUGIN_DIR=share/avisynth-plugins || fail "relative plugin folder: configure failed"
expect_in "$b.out" "installs to $prefix/share/avisynth-plugins (component plugin)" "relative plugin folder"

echo "== folders that are refused"
b=$scratch/no-header
if configure "$b" -DVELOCITOR_AVISYNTH_INCLUDE_DIR="$scratch/empty"; then
  fail "a folder without avisynth.h was accepted"
fi
expect_in "$b.err" "holds no avisynth.h" "folder without avisynth.h"
b=$scratch/stand-in
if configure "$b" -DVELOCITOR_AVISYNTH_INCLUDE_DIR="$standin"; then
  fail "the stand-in's folder was accepted as an SDK"
fi
expect_in "$b.err" "names the project's stand-in header" "the stand-in's folder"

echo "== no SDK"
if machine_has_sdk; then
  echo "skipped: this machine has an AviSynth+ SDK that every build finds"
else
  b=$scratch/none
  configure "$b" -DCMAKE_INSTALL_PREFIX=$prefix || fail "no SDK: configure failed: $(cat "$b.err")"
  expect_in "$b.out" "avisynth.h: none found (no AviSynth+ SDK)" "no SDK"
  expect_in "$b.out" "plugin:     not built, not installed" "no SDK"
  warnings=$(grep -c "CMake Warning" "$b.err" || true)
  ((warnings == 1)) || fail "no SDK: $warnings warnings instead of one:"$'\n'"$(cat "$b.err")"
  for text in "will not install it" "-DVELOCITOR_AVISYNTH_INCLUDE_DIR=<host prefix>/include/avisynth" \
              "PKG_CONFIG_PATH=<host prefix>/lib/pkgconfig"; do
    expect_words "$b.err" "$text" "no SDK warning"
  done
fi

finish
