#!/bin/bash
# Measures Kelvorn against a bare Win32 program with one fixed window and one button, built with
# the same toolchain and flags, and prints both side by side with the ratio.
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
build=$root/build/win32
runs=${BENCH_RUNS:-11}
kelvorn=$root/dist/Kelvorn.exe
bare=$build/program/bench/Bare.exe
styled=$build/program/bench/BareStyled.exe
mkdir -p "$root/build/bench"

windows_path() { echo "Z:$1"; }

"$root/cmake/wine-session.sh" start "$build" >/dev/null
trap '"$root/cmake/wine-session.sh" stop "$build" >/dev/null' EXIT
"$build/wine-run.sh" "$build/bench/startup_bench.exe" "$runs" "$(windows_path "$bare")" \
  "$(windows_path "$styled")" "$(windows_path "$kelvorn")" | tr -d '\r' >"$root/build/bench/startup.tsv"
read -r _ bare_start bare_peak < <(sed -n 1p "$root/build/bench/startup.tsv")
read -r _ styled_start styled_peak < <(sed -n 2p "$root/build/bench/startup.tsv")
read -r _ kelvorn_start kelvorn_peak < <(sed -n 3p "$root/build/bench/startup.tsv")

# One check's own code, natively, counted by callgrind; the operating system's call is left out.
g++ -std=c++17 -Os -fno-exceptions -fno-rtti -I"$root" "$root/bench/check_cost.cpp" \
  "$root/check/inquiry_block.cpp" "$root/check/disk_text.cpp" -o "$root/build/bench/check_cost"
allocations_line=$("$root/build/bench/check_cost" | grep 'heap allocations') || true
valgrind --tool=callgrind --callgrind-out-file="$root/build/bench/callgrind.out" \
  --toggle-collect=KelvornOneCheck "$root/build/bench/check_cost" >/dev/null 2>&1
instructions=$(awk '/^summary:/ {print $2}' "$root/build/bench/callgrind.out")

bare_size=$(stat -c %s "$bare")
styled_size=$(stat -c %s "$styled")
kelvorn_size=$(stat -c %s "$kelvorn")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

row() { # measure, bare, styled, kelvorn
  printf '%-38s %10s %10s %10s %9s %9s\n' "$1" "$2" "$3" "$4" "$(ratio "$4" "$2")" "$(ratio "$4" "$3")"
}
echo "Kelvorn against a bare one-window program ($runs start-ups each, medians, under Wine)"
printf '%-38s %10s %10s %10s %9s %9s\n' "" "bare" "bare+style" "Kelvorn" "/bare" "/styled"
row "executable size (bytes)" "$bare_size" "$styled_size" "$kelvorn_size"
row "process start to window shown (ms)" "$bare_start" "$styled_start" "$kelvorn_start"
row "peak working set (KB)" "$bare_peak" "$styled_peak" "$kelvorn_peak"
printf '%-38s %10s %10s %10s\n' "instructions of one check's own code" "-" "-" "$instructions"
echo "$allocations_line"

met() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= 1.1 * b ? "met" : "MISSED") }'; }
echo "targets against the bare program: size <= 128 KB: $([ "$kelvorn_size" -le 131072 ] && echo met || echo MISSED);" \
  "start <= 1.1x: $(met "$kelvorn_start" "$bare_start"); memory <= 1.1x: $(met "$kelvorn_peak" "$bare_peak");" \
  "no heap allocation in a check: $(case "$allocations_line" in *": 0") echo met ;; *) echo MISSED ;; esac)"
echo "against bare+style (the same manifest): start <= 1.1x: $(met "$kelvorn_start" "$styled_start");" \
  "memory <= 1.1x: $(met "$kelvorn_peak" "$styled_peak")"
