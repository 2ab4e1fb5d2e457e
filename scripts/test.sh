#!/usr/bin/env bash
# Builds the five builds (the 32-bit product and its 64-bit edition, 64-bit
# and 32-bit Windows tests, host) and the emulated 32-bit test machine (once
# per recipe, cached outside the clone), and runs the whole suite in one CTest
# run, inside a virtual X display for Wine; the 32-bit tests run inside the
# test machine. The suite packs the release zip from the product builds and
# checks it (tests/package).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-deps.sh
scripts/guest32/build-image.sh

for preset in product product64 wintest wintest32 host; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
done

# The Wine prefixes live in the build tree; stop their servers when done.
. cmake/wine-prefix.sh
stop_wineservers() {
  for prefix in build/wintest/wine/*/; do
    [ -d "$prefix" ] && stop_wineserver "$prefix"
  done
}
trap stop_wineservers EXIT
"${virtual_display[@]}" ctest --preset all "$@"
