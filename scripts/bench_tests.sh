#!/bin/bash
# Measures `make test` the way the README's figures are taken: a fresh clone of this commit,
# built and tested on two processors with two jobs (`taskset -c 0,1 make test JOBS=2`). Prints
# the wall time of the build and of the tests, the slowest tests and the size of the build
# folder, then removes the clone. The packages must be installed already (`make packages`).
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
taskset -c "$cores" make build build-fuzz windows-kit JOBS="$jobs" >"$work/build.log" 2>&1 ||
  { echo "the build failed: see $work/build.log"; exit 1; }
built=$(date +%s)
status=0
taskset -c "$cores" make test JOBS="$jobs" >"$work/test.log" 2>&1 || status=$?
tested=$(date +%s)

echo "build: $((built - started)) s; tests: $((tested - built)) s; make test in all:" \
  "$((tested - started)) s"
sed -n '/^The slowest tests/,$p' "$work/test.log" | grep -v '^make' || true
echo "build folder after make test: $(du -sh build | cut -f1)"
[ $status -eq 0 ] || echo "the tests FAILED (exit status $status): see $work/test.log"
cd "$root"
# The clone's session is stopped by its tests; its prefixes go with it.
rm -rf "$work/clone"
exit $status
