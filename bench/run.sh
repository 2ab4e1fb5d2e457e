#!/usr/bin/env bash
# Builds the benchmark programs and prints the performance table: every
# figure set against a floor measured in the same run, medians of repeated
# runs. The 64-bit programs run under Wine (inside a virtual X display when
# there is no display), the 32-bit ones in the emulated 32-bit test machine;
# the sizes are those of the stripped 32-bit product. A row has a target only
# against a floor that does the program's work (the same child windows, the
# same click in plain Win32, the runtime and resources the program takes in);
# the rows against an empty window or the bare library call show the scale,
# with "-" as target and verdict, so every "NO" is a real miss.
#   BENCH_RUNS    runs of each measurement (default 7)
#   BENCH_CLICKS  clicks per run of each command (default 10000)
# Build trees: build/bench-product (i686) and build/bench-win (x86_64, with
# its Wine prefix in build/bench-win/wine). The table is also written to
# build/bench-win/bench-table.md, the single runs to build/bench-win/bench-runs.txt.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${BENCH_RUNS:-7}"
clicks="${BENCH_CLICKS:-10000}"
. "$root/cmake/wine-prefix.sh"

if [ -z "${DISPLAY:-}" ]; then
  exec "${virtual_display[@]}" "$0" "$@"
fi

"$root/scripts/install-deps.sh"

configure() { # tree toolchain
  cmake --no-warn-unused-cli -S "$root" -B "$root/build/$1" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$2.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DTT_TESTS=OFF -DTT_BENCH=ON >/dev/null
}
echo "Building..." >&2
configure bench-product i686
cmake --build "$root/build/bench-product" -j2 \
  --target TessarinTest bare_window bare_controls runtime_floor bench_launcher >/dev/null
configure bench-win x86_64
cmake --build "$root/build/bench-win" -j2 \
  --target TessarinTest bare_window bare_controls bench_launcher bench_clicks bench_cases rotorcheck sample_rotor >/dev/null

product="$root/build/bench-product/bin"
bin="$root/build/bench-win/bin"
log="$root/build/bench-win/bench-runs.txt"
table="$root/build/bench-win/bench-table.md"
: >"$log"

trap 'stop_wineserver "$root/build/bench-win/wine/default"' EXIT

wine_run() {
  # The programs end their lines with CR LF.
  (cd "$bin" && "$root/cmake/wine-emulator.sh" "$root/build/bench-win" "$@") |
    tr -d '\r'
}

rows=()
size_row() { # measure program floor target_kib ("-": none)
  local program_kib floor_kib
  program_kib=$(( $(stat -c %s "$2") / 1024 ))
  floor_kib=$(( $(stat -c %s "$3") / 1024 ))
  rows+=("$(awk -v m="$1" -v p="$program_kib" -v f="$floor_kib" -v t="$4" 'BEGIN {
    target = t == "-" ? "-" : "<= " t " KiB"
    met = t == "-" ? "-" : p <= t + 0 ? "yes" : "NO"
    printf "ROW\t%s\t%d KiB\t%d KiB\t%.2fx\t%s\t%s", m, p, f, p / f, target, met }')")
}
size_row "Size of the stripped i686 exe, vs one empty window" \
  "$product/TessarinTest.exe" "$product/bare_window.exe" -
size_row "Size of the stripped i686 exe, vs the C++ runtime and the program's resources alone" \
  "$product/TessarinTest.exe" "$product/runtime_floor.exe" 256

# A start varies by a third from the next, under Wine as under emulation:
# each program starts three times as often as the runs ask for.
startup_runs=$((3 * runs))
echo "Start-up: $startup_runs runs..." >&2
while IFS= read -r line; do rows+=("$line"); done < <(
  wine_run ./bench_launcher.exe "$startup_runs" TessarinTest.exe bare_window.exe bare_controls.exe \
    2>>"$log" | grep '^ROW')
# The clicks before the 32-bit machine, which may first have to build its image.
echo "Clicks: $runs runs of $clicks clicks per command..." >&2
click_rows=()
while IFS= read -r line; do click_rows+=("$line"); done < <(
  wine_run ./bench_clicks.exe "$runs" "$clicks" 2>>"$log" | grep '^ROW')
echo "Case files: $runs runs of 1000 cases..." >&2
while IFS= read -r line; do click_rows+=("$line"); done < <(
  wine_run ./bench_cases.exe "$runs" 1000 2>>"$log" | grep '^ROW')
echo "Start-up of the 32-bit program in the 32-bit test machine: $startup_runs runs..." >&2
"$root/scripts/guest32/build-image.sh"
# Absolute times under emulation mean little; the ratios to the i686 floors
# started in the same boot do.
guest_startup() {
  "$root/scripts/guest32/run.sh" "$root" bash -c \
    ". '$root/cmake/wine-prefix.sh' && cd build/bench-product/bin && \"\${virtual_display[@]}\" \
       '$root/cmake/wine-emulator.sh' '$root/build/bench-product' --wine32 \
       ./bench_launcher.exe $startup_runs \
       TessarinTest.exe bare_window.exe bare_controls.exe"
}
while IFS= read -r line; do rows+=("$line"); done < <(
  guest_startup 2>>"$log" | tr -d '\r' | tee -a "$log" | grep '^ROW.Start-up' |
    sed 's/^ROW\tStart-up to window shown and idle, vs /ROW\tStart-up of the PE32 program in the emulated 32-bit machine, vs /; s/ one empty window/ one empty i686 window/; s/ plain Win32/ plain i686 Win32/')
rows+=("${click_rows[@]}")

{
  echo "| Measure | TessarinTest | Floor | Ratio | Target | Met |"
  echo "|---|---|---|---|---|---|"
  for row in "${rows[@]}"; do
    IFS=$'\t' read -r _ measure program floor ratio target met <<<"$row"
    echo "| $measure | $program | $floor | $ratio | $target | $met |"
  done
} | tee "$table"
