#!/usr/bin/env bash
# Waits until the prefix's wineserver has written its registry to disk.
for ws in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver /usr/bin/wineserver; do
  if [ -x "$ws" ]; then exec "$ws" -w; fi
done
