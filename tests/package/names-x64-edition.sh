#!/usr/bin/env bash
# names-x64-edition.sh DIR WINE-RUNNER...
# In the 32-bit test machine: the unpacked release's 32-bit rotorcheck, given
# the 64-bit sample library, names the 64-bit edition beside it.
set -uo pipefail
dir="$1"
shift
[ -f "$dir/rotorcheck.exe" ] || { echo "no unpacked release in $dir" >&2; exit 1; }
output="$("$@" "$dir/rotorcheck.exe" "Z:$dir/x64/rotor.dll" | tr -d '\r')"
status=$?
echo "$output"
expected='rotor.dll is 64-bit; this TessarinTest is 32-bit: use x64\TessarinTest.exe'
grep -qF "$expected" <<<"$output" || { echo "lacks: $expected" >&2; exit 1; }
[ "$status" -eq 1 ] || { echo "exit status $status, not 1" >&2; exit 1; }
