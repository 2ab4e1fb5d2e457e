#!/usr/bin/env bash
# run-fuzzer.sh FUZZER SOURCE_DIR WORK_DIR SECONDS
# Runs the fuzzer from the seed corpus for SECONDS. New inputs and any crash
# land in WORK_DIR, never in the sources. Exits non-zero on any finding.
set -euo pipefail
fuzzer="$1" source="$2" work="$3" seconds="$4"
mkdir -p "$work/corpus" "$work/artifacts"
exec "$fuzzer" "$work/corpus" "$source/corpus" \
  -dict="$source/conversions.dict" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/artifacts/"
