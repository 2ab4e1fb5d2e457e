#!/usr/bin/env bash
# Builds the release: both product builds (the 32-bit program and its 64-bit
# edition), then the zip CPack makes from their install rules:
#   build/dist/TessarinTest-<version>-windows.zip
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-deps.sh

for preset in product product64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
done

cpack --config build/product/CPackConfig.cmake -B build/dist
rm -rf build/dist/_CPack_Packages
zip=$(ls build/dist/TessarinTest-*-windows.zip)
unzip -l "$zip"
echo "$zip"
