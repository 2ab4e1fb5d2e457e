#!/usr/bin/env bash
# Runs a Windows program under Wine with a prefix kept in the build tree.
#   --prefix-root DIR  folder holding the prefixes; the build passes
#                      <build tree>/wine (default: build/wintest/wine)
#   --wine32           run it with 32-bit Wine (default: 64-bit Wine)
#   --retry-lost-runs  a run whose outcome Wine lost is made once more (the
#                      build's emulator, so every test, passes it): a program
#                      that ends at once with an error and no output at all,
#                      or one that Wine's server ended with SIGKILL
#   WINE_PREFIX_NAME   which prefix (default: "default"); one per set of settings
#   WINE_LOGPIXELS     screen resolution the prefix reports (default 96)
#   WINE_DECIMAL       decimal separator of the user locale (default ".")
#   TT_WINE_PREFIX_ROOT  overrides --prefix-root (the 32-bit test machine
#                      keeps its prefixes on its own disk)
#   TT_WINE_TEMPLATE   a ready prefix to copy instead of making a new one
#                      (the 32-bit test machine has one baked in)
#   TT_WINE_FIRST_DISPLAY  with CTest's CTEST_RESOURCE_GROUP_0_DISPLAY (a test
#                      given display number N of several): the program runs
#                      on X display TT_WINE_FIRST_DISPLAY + N, in prefixes of
#                      that display's own (the 32-bit test machine's window
#                      tests, side by side: tests/guest32/run-suite.sh)
# The prefix is made once, under a lock, as wine-prefix.sh says.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/wine-prefix.sh"
root="$here/../build/wintest/wine"
wine=$wine64
retry_lost_runs=no
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix-root) root="$2"; shift 2 ;;
    --wine32) wine=$wine32; shift ;;
    --retry-lost-runs) retry_lost_runs=yes; shift ;;
    *) break ;;
  esac
done
root="${TT_WINE_PREFIX_ROOT:-$root}"
# A prefix's server keeps its virtual desktop on the display it started on.
if [ -n "${TT_WINE_FIRST_DISPLAY:-}" ] && [ -n "${CTEST_RESOURCE_GROUP_0_DISPLAY:-}" ]; then
  display_number="${CTEST_RESOURCE_GROUP_0_DISPLAY#id:}"
  display_number="${display_number%%,*}"
  export DISPLAY=":$((TT_WINE_FIRST_DISPLAY + display_number))"
  root="$root-display$display_number"
fi
name="${WINE_PREFIX_NAME:-default}"
mkdir -p "$root"

export WINEPREFIX="$root/$name"
use_wine_environment

if [ -z "${DISPLAY:-}" ]; then
  echo "wine-run.sh: no DISPLAY; run the tests inside xvfb-run" >&2
  exit 1
fi

(
  flock 9
  if [ ! -f "$WINEPREFIX/.tt-ready" ]; then
    if [ -n "${TT_WINE_TEMPLATE:-}" ]; then
      # The prefix's 1.3 GB of files are shared as hard links; the registry,
      # the one part each prefix changes, is copied, so that no change made
      # in one prefix can reach the template or the other prefixes.
      rm -rf "$WINEPREFIX"
      cp -al "$TT_WINE_TEMPLATE" "$WINEPREFIX"
      for registry in "$TT_WINE_TEMPLATE"/*.reg; do
        cp --remove-destination "$registry" "$WINEPREFIX/"
      done
      rm -f "$WINEPREFIX/.tt-ready"
    else
      boot_wine_prefix "$wine"
    fi
    configure_wine_prefix "$wine" "${WINE_LOGPIXELS:-}" "${WINE_DECIMAL:-}"
    touch "$WINEPREFIX/.tt-ready"
  fi
) 9>"$root/.$name.lock"

# The prefix's server is started here, detached from our output and kept for
# 30 s between programs (the system's wrapper would end it with the last
# program). Programs then never start one themselves: one started by a
# program under test, and the desktop process it starts, would keep that
# program's output open, and programs starting side by side would race.
"$wineserver" -p30 </dev/null >/dev/null 2>&1 || true # 2: one is running

# Output goes through files, and only the program itself is waited for:
# Wine's helper processes inherit its output handles and outlive it, and a
# reader waiting for the end of a pipe (CTest) would wait for them too.
out="$(mktemp -p "$root")"
err="$(mktemp -p "$root")"
trap 'rm -f "$out" "$err"' EXIT
run() {
  status=0
  "$wine" "$@" >"$out" 2>"$err" || status=$?
}
run "$@"
# Two outcomes say nothing of the program itself, and it runs once more; the
# log says so, and a program that fails like that every time still fails.
# - Rarely, under load, a test program ends at its start with an error status
#   and not a byte of output (seen once in a full suite run), most likely
#   before reaching its own code.
# - In the loaded 32-bit test machine, a test program was seen ended with
#   SIGKILL (status 137) after its last line of output, its tests all passed:
#   Wine's server ends with SIGKILL a process still there one second after
#   its last thread ended, so the status Windows would give is lost (the
#   machine's memory was far from full: its run prints the least left). CTest
#   ending a test at its time limit ends this script too, so is not taken
#   for such a run.
lost_run() {
  if [ "$status" -eq 137 ]; then
    echo "was ended with SIGKILL"
  elif [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
    echo "ended at once with status $status and no output"
  fi
}
first="$(lost_run)"
if [ "$retry_lost_runs" = yes ] && [ -n "$first" ]; then
  run "$@"
  echo "wine-run.sh: the first run of $1 $first; it was run again" >>"$err"
fi
cat "$out"
cat "$err" >&2
exit "$status"
