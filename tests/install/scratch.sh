# Shared by the install checks: a scratch AviSynth+ SDK prefix made from the
# stand-in header, configure runs that see no SDK but the one they are
# given, and file-list checks. Sourced, not run.
#
# The stand-in is laid out the way an installed SDK is: the interface
# headers (avisynth.h, avisynth_c.h) in <prefix>/include/avisynth and, with a
# .pc, <prefix>/lib/pkgconfig/avisynth.pc whose -I names that folder.

# lay_out_sdk <prefix> <stand-in include folder> [pc]
lay_out_sdk() {
  local prefix=$1 standin=$2
  mkdir -p "$prefix/include/avisynth"
  cp "$standin"/avisynth*.h "$prefix/include/avisynth/"
  if [[ ${3:-} == pc ]]; then
    mkdir -p "$prefix/lib/pkgconfig"
    cat >"$prefix/lib/pkgconfig/avisynth.pc" <<PC
prefix=$prefix
exec_prefix=\${prefix}
libdir=\${exec_prefix}/lib
includedir=\${prefix}/include

Name: AviSynth+
Description: the project's stand-in header laid out as an SDK
Version: 3.7.5
Cflags: -I\${includedir}/avisynth
Libs: -L\${libdir} -lavisynth
PC
  fi
}

# True when this machine has an AviSynth+ SDK a build would find on its own,
# in which case the checks of a build without one cannot run here.
machine_has_sdk() {
  [[ -e /usr/include/avisynth/avisynth.h || -e /usr/local/include/avisynth/avisynth.h ]] ||
    env -u PKG_CONFIG_PATH pkg-config --exists avisynth 2>/dev/null
}

# configure <build dir> <cmake argument>...: a configure run that finds only
# the SDK its arguments (or a PKG_CONFIG_PATH set by the caller) name:
# neither the caller's CMAKE_PREFIX_PATH nor its PKG_CONFIG_PATH leak in.
# Standard output and standard error go to <build dir>.out and .err.
configure() {
  local dir=$1
  shift
  env -u CMAKE_PREFIX_PATH PKG_CONFIG_PATH="${SCRATCH_PKG_CONFIG_PATH:-}" \
    cmake -S "$SOURCE_DIR" -B "$dir" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=Release \
      -DVELOCITOR_BUILD_TESTS=OFF -DVELOCITOR_BUILD_BENCH=OFF -DVELOCITOR_BUILD_FUZZ=OFF "$@" \
      >"$dir.out" 2>"$dir.err"
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect_in <file> <text> <what>: the file holds the text.
expect_in() {
  grep -qF -- "$2" "$1" || fail "$3: '$2' not in $1:"$'\n'"$(cat "$1")"
}

# expect_words <file> <text> <what>: the file holds the text, with any run
# of spaces and line breaks taken as one space (CMake wraps its messages).
expect_words() {
  local words
  words=$(tr -s ' \n' '  ' <"$1")
  [[ $words == *"$2"* ]] || fail "$3: '$2' not in $1:"$'\n'"$(cat "$1")"
}

# public_headers <prefix>: the ramp library's public headers as installed
# below <prefix> (the source's core/include, one a line).
public_headers() {
  (cd "$SOURCE_DIR/core/include" && find . -type f | sed "s|^\./|$1|" | LC_ALL=C sort)
}

# tool_files <comma list or -> <folder>: the tools' files below <folder>.
tool_files() {
  [[ $1 == - ]] || tr ',' '\n' <<<"$1" | sed "s|^|$2|"
}

# files_below <folder>: every file and link below it, relative, sorted.
files_below() {
  if [[ -d $1 ]]; then (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort); fi
}

# expect_files <folder> <what> <path>...: exactly these files are below it.
expect_files() {
  local folder=$1 what=$2
  shift 2
  local expected actual
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  actual=$(files_below "$folder")
  [[ $actual == "$expected" ]] ||
    fail "$what: files below $folder differ (< expected, > installed):"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"
}

finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
