#!/bin/bash
# Runs each fuzz target for a bounded time from its committed seed corpus. New inputs it finds
# go to build/fuzz/work-*/corpus, crashes to build/fuzz/work-*/artifacts/; the committed seeds
# stay as they are.
set -euo pipefail
seconds=${1:-60}
root=$(realpath "$(dirname "$0")/..")
out=$root/build/fuzz
status=0
for target in inquiry dfm; do
  dictionary=
  [ -f "$root/fuzz/$target.dict" ] && dictionary=$root/fuzz/$target.dict
  echo "== fuzzing $target for $seconds s"
  if ! "$root/fuzz/run.sh" "$out/fuzz/${target}_fuzz" "$root/fuzz/corpus/$target" \
    "$out/work-$target" "$seconds" $dictionary; then
    echo "== $target: the fuzzer found a fault; the input is in $out/work-$target/artifacts/" >&2
    status=1
  fi
done
exit $status
