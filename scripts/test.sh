#!/usr/bin/env bash
# Builds the five builds (the 32-bit product and its 64-bit edition, 64-bit
# and 32-bit Windows tests, host) and the emulated 32-bit test machine (once
# per recipe, cached outside the clone), and runs the whole suite, inside a
# virtual X display for Wine. The suite packs the release zip from the
# product builds and checks it (tests/package). Arguments go to the CTest run
# of the tests beside the machine's.
# The slow parts run side by side: the machine's image is built beside the
# builds, and the machine's run (guest32.Suite, the longest test) starts as
# soon as both the image and what the machine checks are built, beside the
# other builds and the rest of the suite. Each phase's end is logged with the
# seconds since the start.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

started=$(date +%s)
phase() {
  echo "scripts/test.sh: $1 after $(($(date +%s) - started)) s" >&2
}

scripts/install-deps.sh
phase "the packages are there"

# Background jobs have process groups of their own, ended with this script.
mkdir -p build
image_status_file=build/guest32-image.status
guest_log=build/guest32-suite.log
rm -f "$image_status_file" "$guest_log"
jobs_started=()
stop_jobs() {
  for job in "${jobs_started[@]}"; do
    kill -TERM -- "-$job" 2>/dev/null || true
  done
}
trap 'stop_jobs; exit 130' INT TERM

# The machine's image: most of its time goes to downloads and to its
# emulator, which runs niced, so the builds lose little to it. Its lines are
# marked, and its status goes to a file for the machine's run to wait on.
setsid -w bash -c 'scripts/guest32/build-image.sh 2>&1 | sed -u "s/^/[image] /"
  echo "${PIPESTATUS[0]}" >"$0"' "$image_status_file" &
image_job=$!
jobs_started+=("$image_job")

# The compiler cache (CMakeLists.txt) hashes paths relative to this clone,
# so that a fresh clone finds what the last one compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
build() { # preset [build options...]
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$(nproc)" "${@:2}"
}

# What the machine's run checks, first: both products, the 32-bit test
# build, the other edition's sample library, and the host tree, which packs
# and unpacks the release (the Windows test build is configured before it:
# the host tree includes its tests).
build_failed=""
for preset in product product64 wintest32; do
  if ! build "$preset"; then
    build_failed=$preset
    break
  fi
done
if [ -z "$build_failed" ] && ! { build wintest --target sample_rotor && cmake --preset host >/dev/null; }; then
  build_failed="wintest or host"
fi
phase "the builds the 32-bit test machine needs are done"

# The release packed and unpacked (the fixture of the machine's run and of
# the release's checks), then the machine's run once its image is there, each
# from its own test folder, so that these CTest runs read none of the other
# tests. The run's output goes to a log, shown at the end.
pack_status=0
guest_status=125
if [ -z "$build_failed" ]; then
  ctest --test-dir build/host/tests/package --output-on-failure -R '^package\.(Pack|Unpack)$' ||
    pack_status=$?
fi
if [ -z "$build_failed" ] && [ "$pack_status" -eq 0 ]; then
  setsid -w bash -c 'while [ ! -s "$0" ]; do sleep 1; done
    [ "$(cat "$0")" = 0 ] || { echo "no 32-bit test machine: its image was not built"; exit 125; }
    echo "scripts/test.sh: the 32-bit test machine'\''s run started after $(($(date +%s) - $1)) s"
    ctest --test-dir build/host/tests/guest32 --output-on-failure' \
    "$image_status_file" "$started" >"$guest_log" 2>&1 &
  guest_job=$!
  jobs_started+=("$guest_job")
fi
if [ -z "$build_failed" ]; then
  for preset in wintest host; do
    if ! build "$preset"; then
      build_failed=$preset
      break
    fi
  done
fi
phase "the builds are done"
if [ -n "$build_failed" ]; then
  echo "scripts/test.sh: the $build_failed build failed; waiting for the 32-bit test machine's image, kept for the next run" >&2
  [ -n "${guest_job:-}" ] && { kill -TERM -- "-$guest_job" 2>/dev/null || true; }
  wait "$image_job" || true
  exit 1
fi

# The Wine prefixes live in the build tree; stop their servers when done.
. cmake/wine-prefix.sh
stop_wineservers() {
  for prefix in build/wintest/wine/*/; do
    [ -d "$prefix" ] && stop_wineserver "$prefix"
  done
}
trap stop_wineservers EXIT
# Everything but the machine's run and the release's packing, which it
# started with.
suite_status=0
"${virtual_display[@]}" ctest --preset all \
  -E '^(guest32\.Suite|package\.Pack|package\.Unpack)$' -FS '^package_(zip|unpacked)$' "$@" ||
  suite_status=$?
phase "the tests beside the 32-bit test machine's run are done"

wait "$image_job" || true
image_status="$(cat "$image_status_file" 2>/dev/null || echo "none")"
if [ -n "${guest_job:-}" ]; then
  guest_status=0
  wait "$guest_job" || guest_status=$?
  phase "the 32-bit test machine's run is done"
  echo "--- The 32-bit test machine's run (guest32.Suite):"
  cat "$guest_log"
fi
if [ "$pack_status" -ne 0 ]; then
  echo "scripts/test.sh: packing or unpacking the release failed (status $pack_status), so the 32-bit test machine did not run; CTest's output is above" >&2
elif [ "$image_status" != 0 ]; then
  echo "scripts/test.sh: building the 32-bit test machine's image failed (status $image_status); its lines are marked [image] above" >&2
elif [ "$guest_status" -ne 0 ]; then
  echo "scripts/test.sh: the 32-bit test machine's run failed (status $guest_status); its output is above" >&2
fi
[ "$suite_status" -eq 0 ] && [ "$pack_status" -eq 0 ] && [ "$image_status" = 0 ] &&
  [ "$guest_status" -eq 0 ]
