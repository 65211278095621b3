#!/bin/bash
# Measures Kelvorn against a bare Win32 program with one fixed window and one button, built with
# the same toolchain, flags and manifest, and prints both side by side with the ratio.
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
build=$root/build/win32
runs=${BENCH_RUNS:-21}
kelvorn=$root/dist/Kelvorn.exe
unstyled=$build/program/bench/Bare.exe
bare=$build/program/bench/BareStyled.exe
mkdir -p "$root/build/bench"

windows_path() { echo "Z:$1"; }

"$root/cmake/wine-session.sh" start "$build" >/dev/null
trap '"$root/cmake/wine-session.sh" stop "$build" >/dev/null' EXIT
"$build/wine-run.sh" "$build/bench/startup_bench.exe" "$runs" "$(windows_path "$unstyled")" \
  "$(windows_path "$bare")" "$(windows_path "$kelvorn")" | tr -d '\r' >"$root/build/bench/startup.tsv"
read -r _ unstyled_start unstyled_peak < <(sed -n 1p "$root/build/bench/startup.tsv")
read -r _ bare_start bare_peak < <(sed -n 2p "$root/build/bench/startup.tsv")
read -r _ kelvorn_start kelvorn_peak < <(sed -n 3p "$root/build/bench/startup.tsv")

# One check's own code, natively, counted by callgrind; the operating system's call is left out.
g++ -std=c++17 -Os -fno-exceptions -fno-rtti -I"$root" "$root/bench/check_cost.cpp" \
  "$root/check/inquiry_block.cpp" "$root/check/disk_text.cpp" -o "$root/build/bench/check_cost"
allocations_line=$("$root/build/bench/check_cost" | grep 'heap allocations') || true
valgrind --tool=callgrind --callgrind-out-file="$root/build/bench/callgrind.out" \
  --toggle-collect=KelvornOneCheck "$root/build/bench/check_cost" >/dev/null 2>&1
instructions=$(awk '/^summary:/ {print $2}' "$root/build/bench/callgrind.out")

unstyled_size=$(stat -c %s "$unstyled")
bare_size=$(stat -c %s "$bare")
kelvorn_size=$(stat -c %s "$kelvorn")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The yardstick is the bare program built as Kelvorn is, manifest included: Kelvorn's window must
# show the visual-styles controls, and what loading those costs is Windows', not Kelvorn's. The
# bare program without a manifest stands beside it to show that cost.
row() { # measure, unstyled, bare, kelvorn
  printf '%-38s %10s %10s %10s %9s\n' "$1" "$2" "$3" "$4" "$(ratio "$4" "$3")"
}
echo "Kelvorn against a bare one-window program ($runs start-ups each, medians, under Wine)"
echo "bare: one fixed window and one button, built with Kelvorn's toolchain, flags and manifest;"
echo "unstyled: the same without a manifest, so without the visual-styles common controls"
printf '%-38s %10s %10s %10s %9s\n' "" "unstyled" "bare" "Kelvorn" "/bare"
row "executable size (bytes)" "$unstyled_size" "$bare_size" "$kelvorn_size"
row "process start to window shown (ms)" "$unstyled_start" "$bare_start" "$kelvorn_start"
row "peak working set (KB)" "$unstyled_peak" "$bare_peak" "$kelvorn_peak"
printf '%-38s %10s %10s %10s\n' "instructions of one check's own code" "-" "-" "$instructions"
echo "$allocations_line"

met() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= 1.1 * b ? "met" : "MISSED") }'; }
echo "targets: size <= 40 KB: $([ "$kelvorn_size" -le 40960 ] && echo met || echo MISSED);" \
  "start <= 1.1x bare: $(met "$kelvorn_start" "$bare_start");" \
  "memory <= 1.1x bare: $(met "$kelvorn_peak" "$bare_peak");" \
  "no heap allocation in a check: $(case "$allocations_line" in *": 0") echo met ;; *) echo MISSED ;; esac)"
echo "the visual-styles controls alone (bare against unstyled): start $(ratio "$bare_start" "$unstyled_start")x," \
  "memory $(ratio "$bare_peak" "$unstyled_peak")x; Kelvorn against unstyled:" \
  "start $(ratio "$kelvorn_start" "$unstyled_start")x, memory $(ratio "$kelvorn_peak" "$unstyled_peak")x"

# Where each program's file goes, beside the bare program's; the 64-bit ones as well.
echo
echo "32-bit programs:"
python3 "$root/scripts/pe_sections.py" "bare=$bare" "Kelvorn=$kelvorn"
bare64=$root/build/win64/program/bench/BareStyled.exe
kelvorn64=$root/dist/win64/Kelvorn.exe
echo "64-bit programs:"
python3 "$root/scripts/pe_sections.py" "bare=$bare64" "Kelvorn=$kelvorn64"
