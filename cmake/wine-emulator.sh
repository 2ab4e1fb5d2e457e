#!/usr/bin/env bash
# How a build tree runs its Windows programs here: the tree's Wine emulator,
# the one command line behind CMAKE_CROSSCOMPILING_EMULATOR and every script
# that starts a tree's programs. The tree keeps its Wine prefixes in
# TREE/wine, and a run whose outcome Wine lost is made once more
# (wine-run.sh says which, and why).
#   wine-emulator.sh TREE [--wine32] PROGRAM [ARGS...]
set -euo pipefail
tree="$1"
shift
exec "$(dirname "${BASH_SOURCE[0]}")/wine-run.sh" --prefix-root "$tree/wine" --retry-lost-runs "$@"
