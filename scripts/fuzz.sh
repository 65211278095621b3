#!/bin/bash
# Runs each fuzz target for a bounded time from its committed seed corpus. New inputs it finds
# go to build/fuzz/corpus-*, crashes to build/fuzz/artifacts/; the committed seeds stay as they are.
set -euo pipefail
seconds=${1:-60}
root=$(realpath "$(dirname "$0")/..")
out=$root/build/fuzz
mkdir -p "$out/artifacts"
status=0
for target in inquiry dfm; do
  mkdir -p "$out/corpus-$target"
  options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-")
  [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  echo "== fuzzing $target for $seconds s"
  if ! "$out/fuzz/${target}_fuzz" "${options[@]}" "$out/corpus-$target" "$root/fuzz/corpus/$target"; then
    echo "== $target: the fuzzer found a fault; the input is in $out/artifacts/" >&2
    status=1
  fi
done
exit $status
