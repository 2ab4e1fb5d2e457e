#!/bin/bash
# Run once inside the test machine while its image is built: makes the ready
# Wine prefix /root/.wine (64-bit with its 32-bit part) by the recipe every
# test prefix is made by (cmake/wine-prefix.sh, which build-image.sh copies
# into the run at its place in the source tree), with the default settings.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../../cmake/wine-prefix.sh"
if [ -z "${DISPLAY:-}" ]; then
  exec "${virtual_display[@]}" bash "$0" "$@"
fi
use_wine_environment
export WINEPREFIX=/root/.wine
rm -rf "$WINEPREFIX"
boot_wine_prefix "$wine64"
configure_wine_prefix "$wine64"
touch "$WINEPREFIX/.tt-ready"
if [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
  echo "make-prefix.sh: the prefix has no 32-bit half (syswow64)" >&2
  exit 1
fi
