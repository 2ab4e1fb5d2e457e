#!/usr/bin/env bash
# json-parses.sh PYTHON ROTORCHECK FIXTURES EMULATOR...
# Runs rotorcheck --json on each rc_* fixture (the hanging entries of
# rc_unruly given 2 seconds each), a missing file and a corrupt one, and
# checks that every output is one JSON object with an exit status matching
# the process's own.
set -uo pipefail
python="$1" rotorcheck="$2" fixtures="$3"
shift 3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf 'MZ not really' >"$work/rotor.dll"
failed=0
for library in "$fixtures"/rc_*/rotor.dll "$work/rotor.dll" "$work/absent.dll"; do
  "$@" "$rotorcheck" --json --timeout 2 "Z:$library" >"$work/out.json" 2>"$work/err.txt"
  status=$?
  if ! "$python" -c 'import json,sys
report = json.load(open(sys.argv[1]))
sys.exit(0 if report["exit_status"] == int(sys.argv[2]) else 1)' "$work/out.json" "$status"; then
    echo "bad JSON or exit status ($status) for $library:" >&2
    cat "$work/out.json" "$work/err.txt" >&2
    failed=1
  fi
done
exit $failed
