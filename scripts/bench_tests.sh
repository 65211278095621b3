#!/bin/bash
# Measures `make test` the way the README's figures are taken: a fresh clone of this commit, on
# two processors with two jobs. First a clean `taskset -c 0,1 make build JOBS=2`, the yardstick;
# then, after `make clean`, one `taskset -c 0,1 make test JOBS=2`, as a contributor runs it (the
# Wine templates are made while the build runs). Prints the wall time of the clean build, of make
# test's build and tests and of both, make test's time as a multiple of the clean build's (the
# suite's budget is three), the pass count, the slowest tests and the size of the build folder,
# then removes the clone; a failed run's clone is kept, for its logs. The packages must be
# installed already (`make packages`).
#
#   BENCH_CORES  the processors to run on (default 0,1), as taskset takes them
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/build/bench-tests
cores=${BENCH_CORES:-0,1}
jobs=$(($(tr ',' '\n' <<<"$cores" | wc -l)))

rm -rf "$work"
mkdir -p "$work"
git clone -q "$root" "$work/clone"
cd "$work/clone"
echo "make test in a fresh clone of $(git rev-parse --short HEAD), on processors $cores," \
  "JOBS=$jobs"

started=$(date +%s)
if ! taskset -c "$cores" make build JOBS="$jobs" >"$work/build.log" 2>&1; then
  echo "make build FAILED: see $work/build.log; the clone is kept in $work/clone"
  exit 1
fi
clean_build=$(($(date +%s) - started))
echo "a clean make build: $clean_build s"
make clean >/dev/null

started=$(date +%s)
built=""
status=0
# The tests begin where the run says so; until then it builds.
while IFS= read -r line; do
  if [ -z "$built" ] && [[ $line == "Running the tests of"* ]]; then
    built=$(date +%s)
  fi
  printf '%s\n' "$line"
done < <(taskset -c "$cores" make test JOBS="$jobs" 2>&1; echo "make test exit status $?") \
  >"$work/test.log"
tested=$(date +%s)
status=$(sed -n 's/^make test exit status \([0-9]*\)$/\1/p' "$work/test.log" | tail -n 1)
built=${built:-$tested}

total=$((tested - started))
echo "make test: build $((built - started)) s, tests $((tested - built)) s, in all $total s"
echo "make test / a clean make build: $((total * 100 / clean_build / 100)).$(printf '%02d' \
  $((total * 100 / clean_build % 100))) (the budget: 3.00)"
grep -E '^[0-9]+% tests passed' "$work/test.log" || echo "no test ran"
sed -n '/^The slowest tests/,$p' "$work/test.log" | grep -v '^make' || true
echo "build folder after make test: $(du -sh build | cut -f1)"
cd "$root"
if [ "${status:-1}" -ne 0 ]; then
  echo "the tests FAILED (exit status ${status:-unknown}): see $work/test.log; the clone is kept" \
    "in $work/clone"
  exit 1
fi
# The clone's session is stopped by its tests; its prefixes go with it.
rm -rf "$work/clone"
