#!/bin/bash
# Run once inside the test machine while its image is built: makes the ready
# Wine prefix /root/.wine (64-bit with its 32-bit part) with the settings
# cmake/wine-run.sh gives every test prefix: a virtual desktop, 96 pixels per
# inch, "." as decimal separator, Wine's own fonts, no Mono or Gecko.
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export WINEPREFIX=/root/.wine
rm -rf "$WINEPREFIX"
xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" bash -c '
  set -e
  /usr/lib/wine/wine64 wineboot -i
  reg() { /usr/lib/wine/wine64 reg add "$@" /f >/dev/null; }
  reg "HKCU\\Software\\Wine\\Explorer" /v Desktop /d Default
  reg "HKCU\\Software\\Wine\\Explorer\\Desktops" /v Default /d 1600x1200
  reg "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d 96
  reg "HKCU\\Control Panel\\International" /v sDecimal /d .
  wineserver -w'
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
ln -sf /usr/share/wine/fonts/*.ttf "$fonts/"
touch "$WINEPREFIX/.tt-ready"
if [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
  echo "make-prefix.sh: the prefix has no 32-bit half (syswow64)" >&2
  exit 1
fi
