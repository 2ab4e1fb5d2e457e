#!/bin/bash
# Runs inside the 32-bit test machine: the whole CTest run of the 32-bit test
# build given (or, with CTest's arguments after it, such as -R rotorcheck,
# the tests they pick), as many tests side by side as the machine has
# processors, then ends the Wine servers they started and the displays.
# - The tests that may open windows (label "desktop") each take one of
#   several displays (CTest's resource "display", one test to a display at a
#   time), with Wine prefixes of that display's own (cmake/wine-run.sh): each
#   prefix shows its own virtual desktop, and on a shared display a test
#   reading the screen in one prefix was seen to read another prefix's
#   desktop drawn over it.
# - The others run on a display and in Wine prefixes of their own, so that
#   nothing of theirs is drawn where a window test looks.
# CTest starts the longest first once it has their times from a run before
# (kept in the build tree); programs split in shards start first anyway.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../cmake/wine-prefix.sh"
build="$1"
shift
prefixes="${TT_WINE_PREFIX_ROOT:-$build/wine}"
jobs=$(nproc)
# A window test keeps its program, Wine's server and its desktop busy: two
# processors to a display.
displays=$((jobs / 2))
[ "$displays" -ge 1 ] || displays=1
first_display=100
work="$(mktemp -d)"

# The displays and the memory watch, ended on the way out.
background_pids=()
stop_background() {
  [ "${#background_pids[@]}" -gt 0 ] && kill "${background_pids[@]}" 2>/dev/null
  wait "${background_pids[@]}" 2>/dev/null
  rm -rf "$work"
}
trap stop_background EXIT

# One after another, each until it takes connections: servers starting at
# once race to make their sockets' folder, and the loser ends.
resources=()
for ((n = 0; n < displays; n++)); do
  number=$((first_display + n))
  Xvfb ":$number" -screen 0 "${wine_desktop_size}x24" -nolisten tcp -ac >"$work/display$n.log" 2>&1 &
  background_pids+=($!)
  resources+=("{\"id\":\"$n\",\"slots\":1}")
  for ((tries = 0; tries < 300; tries++)); do
    [ -S "/tmp/.X11-unix/X$number" ] && break
    sleep 0.1
  done
  if [ ! -S "/tmp/.X11-unix/X$number" ]; then
    echo "guest32: display :$number did not start:" >&2
    cat "$work/display$n.log" >&2
    exit 1
  fi
done
(IFS=,; echo "{\"version\":{\"major\":1,\"minor\":0},\"local\":[{\"display\":[${resources[*]}]}]}") \
  >"$work/resources.json"

# The least memory left during the run, and any process the kernel ended for
# want of memory, are printed with the summary: a test program ended that way
# shows only as "Killed".
least_free_file="$work/least-free"
watch_memory() {
  local least=-1 available
  while sleep 1; do
    available=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
    if [ "$least" -lt 0 ] || [ "$available" -lt "$least" ]; then
      least=$available
      echo "$least" >"$least_free_file"
    fi
  done
}
watch_memory &
background_pids+=($!)

start=$(date +%s)
status=0
TT_WINE_PREFIX_ROOT="$prefixes" TT_WINE_FIRST_DISPLAY=$first_display \
  "${virtual_display[@]}" -n 199 \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" \
  --resource-spec-file "$work/resources.json" "$@" || status=$?
echo "guest32: 32-bit suite took $(($(date +%s) - start)) s on $jobs processors," \
  "window tests on $displays displays, status $status"
echo "guest32: memory: $(awk '/^MemTotal:/ { print int($2 / 1024) }' /proc/meminfo) MiB," \
  "at least $(cat "$least_free_file" 2>/dev/null || echo "?") MiB available throughout"
dmesg 2>/dev/null | grep -iE 'out of memory|oom-kill|killed process' >&2
for prefix in "$prefixes"/*/ "$prefixes"-display*/*/; do
  [ -d "$prefix" ] && stop_wineserver "$prefix"
done
exit "$status"
