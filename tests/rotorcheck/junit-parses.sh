#!/usr/bin/env bash
# junit-parses.sh PYTHON ROTORCHECK FIXTURES EMULATOR...
# Runs rotorcheck --json --junit on each rc_* and dep_* fixture (a hanging
# entry given 2 seconds) and a missing file, parses each JUnit report with
# Python's XML parser and checks it against the JSON report of the same run:
# one test case for loading, one per entry and, for a library that
# delay-loads DLLs, one for those, each failing exactly when the JSON reports
# it as a problem ("loads_ok", each entry's "ok", a delay-loaded finding).
set -uo pipefail
python="$1" rotorcheck="$2" fixtures="$3"
shift 3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
for library in "$fixtures"/rc_*/rotor.dll "$fixtures"/dep_*/rotor.dll "$work/absent.dll"; do
  rm -f "$work/report.xml"
  "$@" "$rotorcheck" --json --timeout 2 --junit "Z:$work/report.xml" "Z:$library" >"$work/out.json" 2>"$work/err.txt"
  status=$?
  if ! "$python" - "$work/report.xml" "$work/out.json" "$status" <<'PY'; then
import json, sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
report = json.load(open(sys.argv[2]))
status = int(sys.argv[3])
assert root.tag == "testsuites", root.tag
suites = root.findall("testsuite")
assert len(suites) == 1, len(suites)
suite = suites[0]
cases = suite.findall("testcase")
failing = [c.get("name") for c in cases if c.find("failure") is not None]
for element in (root, suite):
    assert int(element.get("tests")) == len(cases), (element.get("tests"), len(cases))
    assert int(element.get("failures")) == len(failing), (element.get("failures"), failing)
properties = {p.get("name"): p.get("value") for p in suite.find("properties")}
assert int(properties["exit_status"]) == status == report["exit_status"], properties

# The report's own verdicts, not a rule of this test's: the load case fails
# exactly when loading does, and each entry's case exactly when its row does.
expected = [] if report["loads_ok"] else ["loads"]
if report["problem"] is None:
    entries = report["entries"]
    expected += [entry["entry"] for entry in entries if not entry["ok"]]
    assert [c.get("name") for c in cases[1:1 + len(entries)]] == [e["entry"] for e in entries]
    findings = (report["dependencies"] or {}).get("findings", [])
    if any(finding["delay_loaded"] for finding in findings):
        expected += ["delay-loaded DLLs"]
assert cases[0].get("name").endswith(" loads")
names = ["loads" if n.endswith(" loads") else
         "delay-loaded DLLs" if n.endswith(" delay-loaded DLLs") else n for n in failing]
assert names == expected, (names, expected)
# and the exit status is 0 exactly when no case fails
assert (status == 0) == (not failing), (status, failing)
for case in cases:
    failure = case.find("failure")
    if failure is not None:
        assert failure.get("message") and failure.text, case.get("name")
PY
    echo "JUnit report does not match the run ($status) for $library:" >&2
    cat "$work/report.xml" "$work/out.json" "$work/err.txt" >&2
    failed=1
  fi
done
exit $failed
