#!/bin/bash
# Runs inside the 32-bit test machine: the whole CTest run of the 32-bit test
# build given, in a virtual X display, then ends the Wine servers it started.
# One test at a time: each Wine prefix shows its own virtual desktop on the
# one display, and a test reading the screen in one prefix was seen to read
# another prefix's desktop drawn over it.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../cmake/wine-prefix.sh"
build="$1"
status=0
start=$(date +%s)
"${virtual_display[@]}" ctest --test-dir "$build" --output-on-failure -j 1 || status=$?
echo "guest32: 32-bit suite took $(($(date +%s) - start)) s"
for prefix in "${TT_WINE_PREFIX_ROOT:-/nonexistent}"/*/; do
  [ -d "$prefix" ] && stop_wineserver "$prefix"
done
exit "$status"
