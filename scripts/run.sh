#!/usr/bin/env bash
# Builds the program and opens its window.
#   On Windows (MSYS, MinGW, Cygwin shells): builds the 32-bit product in
#   build/product and starts build/product/bin/TessarinTest.exe, with the
#   sample rotor.dll beside it.
#   Elsewhere: also builds the 64-bit Windows build (build/wintest) and runs
#   that program under 64-bit Wine (32-bit Windows code cannot run here),
#   from build/run/app with the 64-bit sample rotor.dll beside it, in a Wine
#   prefix under build/run/wine. Without a DISPLAY it runs inside Xvfb: once
#   the window is shown and idle it saves a screenshot, prints its path and
#   closes the program.
# Options:
#   --screenshot FILE   where the screenshot goes (default build/run/screenshot.png);
#                       also taken with a DISPLAY when given
#   --dpi N             screen resolution of the Wine prefix (default 96; a
#                       prefix per resolution)
# TT_RUN_PRODUCT_BUILD, TT_RUN_WINTEST_BUILD and TT_RUN_DIR move the three
# folders elsewhere.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

screenshot=""
dpi=96
built=no # set when the script runs itself again inside Xvfb
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) screenshot="$2"; shift 2 ;;
    --dpi) dpi="$2"; shift 2 ;;
    --built) built=yes; shift ;;
    *) echo "usage: scripts/run.sh [--screenshot FILE] [--dpi N]" >&2; exit 1 ;;
  esac
done

product_build="${TT_RUN_PRODUCT_BUILD:-build/product}"
wintest_build="${TT_RUN_WINTEST_BUILD:-build/wintest}"
run_dir="${TT_RUN_DIR:-build/run}"
jobs="$(nproc)"

app="$run_dir/app"
if [ "$built" = no ]; then
  scripts/install-deps.sh

  cmake --preset product -B "$product_build" >/dev/null
  cmake --build "$product_build" -j "$jobs"

  case "$(uname -s)" in
    MINGW* | MSYS* | CYGWIN*)
      exec "$product_build/bin/TessarinTest.exe" ;;
  esac

  cmake --preset wintest -B "$wintest_build" -DTT_PRODUCT_DIR="$PWD/$product_build" >/dev/null
  cmake --build "$wintest_build" -j "$jobs" --target TessarinTest sample_rotor window_probe

  mkdir -p "$app"
  cp "$wintest_build/bin/TessarinTest.exe" "$wintest_build/sample/rotor.dll" \
     "$wintest_build/bin/window_probe.exe" "$app/"

  if [ -z "${DISPLAY:-}" ]; then
    args=(--built --dpi "$dpi")
    [ -n "$screenshot" ] && args+=(--screenshot "$screenshot")
    exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" bash "$0" "${args[@]}"
  fi
fi

export WINE_PREFIX_NAME="dpi$dpi" WINE_LOGPIXELS="$dpi"
wine=("$PWD/cmake/wine-run.sh" --prefix-root "$PWD/$run_dir/wine")

if [ "$built" = no ] && [ -z "$screenshot" ]; then
  cd "$app"
  exec "${wine[@]}" TessarinTest.exe
fi

screenshot="${screenshot:-$run_dir/screenshot.png}"
mkdir -p "$(dirname "$screenshot")"
screenshot="$(cd "$(dirname "$screenshot")" && pwd)/$(basename "$screenshot")"

# Starts the program, waits for its window, takes the screenshot, closes it.
show_and_capture() {
  (cd "$app" && "${wine[@]}" TessarinTest.exe) &
  local program=$!
  local status=0
  (cd "$app" && "${wine[@]}" window_probe.exe wait Form6 120) || status=$?
  if [ "$status" -eq 0 ]; then
    sleep 0.5 # let the virtual desktop finish drawing the frame
    import -window root "$screenshot"
    (cd "$app" && "${wine[@]}" window_probe.exe close Form6 20) || status=$?
  fi
  # The program ends with its window; should it not, stop it.
  for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  WINEPREFIX="$PWD/$run_dir/wine/$WINE_PREFIX_NAME" /usr/lib/wine/wineserver -k 2>/dev/null || true
  return "$status"
}

show_and_capture
echo "Screenshot: $screenshot"
