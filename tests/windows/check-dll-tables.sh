#!/usr/bin/env bash
# A Windows DLL as it must ship: 64-bit, importing only DLLs that every
# Windows x64 installation has (no MinGW runtime DLL, nothing of the host,
# whose functions are looked up at run time), and exporting exactly the
# given names, undecorated.
#
# usage: check-dll-tables.sh <objdump> <dll> <exported name>...
set -euo pipefail

objdump=$1
dll=$2
shift 2
expected_exports=("$@")

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tables=$("$objdump" -p "$dll")

grep -q 'file format pei-x86-64' <<<"$tables" || fail "$dll is not a 64-bit Windows DLL"

# Windows' own DLLs, present on every installation. msvcrt.dll is the C
# runtime MinGW-w64 builds against by default.
is_system_dll() {
  case ${1,,} in
    kernel32.dll | msvcrt.dll | ntdll.dll | user32.dll | advapi32.dll | ucrtbase.dll | api-ms-win-*.dll) return 0 ;;
    *) return 1 ;;
  esac
}

# objdump -p: "\tDLL Name: KERNEL32.dll", one line per imported DLL.
mapfile -t imports < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$tables")
((${#imports[@]} > 0)) || fail "no import table read from $dll"
for name in "${imports[@]}"; do
  is_system_dll "$name" || fail "imports $name, which is not a Windows system DLL"
done

# The names after "[Ordinal/Name Pointer] Table": "\t[   0] name".
mapfile -t exports < <(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' <<<"$tables")
for name in "${expected_exports[@]}"; do
  printf '%s\n' "${exports[@]}" | grep -qxF "$name" || fail "does not export $name"
done
for name in "${exports[@]}"; do
  printf '%s\n' "${expected_exports[@]}" | grep -qxF "$name" || fail "exports $name beyond the expected names"
done

if ((failures > 0)); then
  printf 'imports: %s\nexports: %s\n' "${imports[*]}" "${exports[*]}"
  exit 1
fi
echo "$dll imports only system DLLs (${imports[*]}) and exports exactly: ${expected_exports[*]}"
