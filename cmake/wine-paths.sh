# Where Wine lies on this machine (Debian's packages), sourced by every script
# that runs Windows programs here, so there is one place to change:
#   wine64, wine32  the 64- and 32-bit loaders
#   wineserver      the server (the 64-bit one where both are installed)
#   stop_wineserver PREFIX  ends the server of a prefix and its programs
wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine
wineserver=/usr/lib/wine/wineserver64
for candidate in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver /usr/bin/wineserver; do
  if [ -x "$candidate" ]; then
    wineserver=$candidate
    break
  fi
done
stop_wineserver() {
  WINEPREFIX="$1" "$wineserver" -k 2>/dev/null || true
}
