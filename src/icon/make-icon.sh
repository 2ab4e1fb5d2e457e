#!/usr/bin/env bash
# Renders the main icon's sizes from their drawings and packs them into
# src/TessarinTest.ico: 16, 24, 32 and 48 px as 32-bit images, 256 px kept as
# PNG. The small sizes have drawings of their own, so they stay sharp.
# Needs rsvg-convert (librsvg2-bin), icotool (icoutils) and zopflipng (zopfli).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$here/../TessarinTest.ico}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() { # size drawing
  rsvg-convert --width "$1" --height "$1" --format png --output "$work/$1.png" "$here/$2"
}
render 16 TessarinTest-16.svg
render 24 TessarinTest-24.svg
render 32 TessarinTest.svg
render 48 TessarinTest.svg
render 256 TessarinTest.svg
# The large image is most of the icon's bytes: recompressed, without loss.
zopflipng -y --iterations=15 "$work/256.png" "$work/256-small.png" >/dev/null
mv "$work/256-small.png" "$work/256.png"

icotool --create --bit-depth=32 --output="$out" \
  "$work/16.png" "$work/24.png" "$work/32.png" "$work/48.png" --raw="$work/256.png"
icotool --list "$out"
