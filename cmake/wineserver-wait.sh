#!/usr/bin/env bash
# Waits until the prefix's wineserver has written its registry to disk.
. "$(dirname "${BASH_SOURCE[0]}")/wine-paths.sh"
exec "$wineserver" -w
