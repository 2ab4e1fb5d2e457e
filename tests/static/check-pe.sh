#!/usr/bin/env bash
# Checks of a shipped Windows file, read with objdump -p (the objdump of the
# file's architecture).
#   check-pe.sh OBJDUMP CHECK FILE [ARGS...]
# CHECK:
#   pe32-i386                  a PE32 image for i386
#   pe32plus-x86-64            a PE32+ image for x86-64
#   subsystem gui|console      runs in the Windows GUI or console subsystem
#   imports DLL NAME...        imports each NAME from DLL
#   no-import DLL              does not import DLL
#   system-imports-only        every imported DLL is one of the system's own
#   exports NAME...            exports each NAME undecorated, and nothing decorated
# Prints what is wrong and exits non-zero on a failed check.
set -euo pipefail

objdump=$1 check=$2 file=$3
shift 3

if [ ! -f "$file" ]; then
  echo "not built: $file" >&2
  exit 1
fi
dump=$("$objdump" -p "$file")

fail() {
  echo "$file: $*" >&2
  exit 1
}

lower() { tr '[:upper:]' '[:lower:]'; }

# One line per import: "<dll in lower case> <name>"; a DLL without named
# imports still gives "<dll> -".
imports() {
  awk '
    /^\tDLL Name: / { dll = tolower($3); print dll, "-"; next }
    /^\tvma:/ { next }
    dll != "" && /^\t[0-9a-f]+\t/ { print dll, $3; next }
    /^$/ { next }
    /^[^\t ]/ { dll = "" }
  ' <<<"$dump"
}

imported_dlls() { imports | cut -d' ' -f1 | sort -u; }

# Export names from the name pointer table.
exports() {
  awk '
    /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
    inside && /^\t\[ *[0-9]+\] / { sub(/^\t\[ *[0-9]+\] /, ""); print; next }
    inside { inside = 0 }
  ' <<<"$dump"
}

# DLLs every Windows system has; api-ms-win-* are its API sets.
system_dll() {
  case "$1" in
  kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | advapi32.dll | shell32.dll | \
    ole32.dll | oleaut32.dll | uxtheme.dll | msvcrt.dll | ntdll.dll | comdlg32.dll | \
    shlwapi.dll | version.dll | dwmapi.dll | imm32.dll | winmm.dll | shcore.dll | \
    ucrtbase.dll | api-ms-win-*.dll)
    return 0 ;;
  esac
  return 1
}

case "$check" in
pe32-i386)
  grep -q 'file format pei-i386' <<<"$dump" || fail "not a PE image for i386: $(grep -m1 'file format' <<<"$dump")"
  grep -Eq '^Magic[[:space:]]+010b' <<<"$dump" || fail "not PE32: $(grep -m1 '^Magic' <<<"$dump")"
  ;;
pe32plus-x86-64)
  grep -q 'file format pei-x86-64' <<<"$dump" || fail "not a PE image for x86-64: $(grep -m1 'file format' <<<"$dump")"
  grep -Eq '^Magic[[:space:]]+020b' <<<"$dump" || fail "not PE32+: $(grep -m1 '^Magic' <<<"$dump")"
  ;;
subsystem)
  case "$1" in
  gui) code=2 ;;
  console) code=3 ;;
  *) echo "unknown subsystem: $1" >&2; exit 2 ;;
  esac
  grep -Eq "^Subsystem[[:space:]]+0*$code[[:space:]]" <<<"$dump" ||
    fail "not a $1 program: $(grep -m1 '^Subsystem' <<<"$dump")"
  ;;
imports)
  dll=$(lower <<<"$1")
  shift
  list=$(imports)
  for name in "$@"; do
    grep -qxF "$dll $name" <<<"$list" || fail "does not import $name from $dll"
  done
  ;;
no-import)
  dll=$(lower <<<"$1")
  ! imported_dlls | grep -qxF "$dll" || fail "imports $dll"
  ;;
system-imports-only)
  for dll in $(imported_dlls); do
    system_dll "$dll" || fail "needs $dll, which is not part of the system"
  done
  ;;
exports)
  list=$(exports)
  for name in "$@"; do
    grep -qxF "$name" <<<"$list" || fail "does not export $name undecorated (exports: $(echo $list))"
  done
  decorated=$(grep -E '@[0-9]+$|^_' <<<"$list" || true)
  [ -z "$decorated" ] || fail "exports decorated names: $(echo $decorated)"
  ;;
*)
  echo "unknown check: $check" >&2
  exit 2
  ;;
esac
