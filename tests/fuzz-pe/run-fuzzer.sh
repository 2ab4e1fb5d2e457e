#!/usr/bin/env bash
# run-fuzzer.sh FUZZER SEED_TOOL WORK_DIR SECONDS FIXTURES_DIR PRODUCT_DLL
# Runs the fuzzer for SECONDS from a seed corpus of the fixture libraries
# (FIXTURES_DIR/*/rotor.dll of the Windows test build), the product's
# rotor.dll and the small images SEED_TOOL writes. Whatever of these is not
# built is left out. New inputs and any crash land in WORK_DIR.
set -euo pipefail
fuzzer="$1" seedtool="$2" work="$3" seconds="$4" fixtures="$5" product="$6"
rm -rf "$work/seeds"
mkdir -p "$work/corpus" "$work/artifacts" "$work/seeds"
"$seedtool" "$work/seeds"
n=0
for seed in "$fixtures"/*/rotor.dll "$product"; do
  if [ -f "$seed" ]; then
    n=$((n + 1))
    cp "$seed" "$work/seeds/seed-$n"
  fi
done
echo "run-fuzzer.sh: $n libraries and $(ls "$work/seeds" | grep -c handmade) hand-made images as seeds" >&2
exec "$fuzzer" "$work/corpus" "$work/seeds" \
  -max_len=262144 -timeout=10 -rss_limit_mb=2048 \
  -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/artifacts/"
