#!/usr/bin/env bash
# Builds the program and the sample rotor library and says where they are.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-deps.sh
cmake --preset product >/dev/null
cmake --build --preset product -j "$(nproc)"

echo "Built: build/product/bin/TessarinTest.exe with build/product/bin/rotor.dll beside it"
