#!/bin/bash
# Runs one fuzz target for a bounded time from its committed seeds. New inputs it finds go to
# WORK/corpus (kept from run to run), a crashing input to WORK/artifacts/; the seeds stay as
# they are. Exits non-zero when the fuzzer found a fault.
#
#   run.sh FUZZER SEEDS WORK SECONDS [DICTIONARY]
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4 dictionary=${5:-}
mkdir -p "$work/corpus" "$work/artifacts"
options=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/artifacts/")
[ -n "$dictionary" ] && options+=(-dict="$dictionary")
exec "$fuzzer" "${options[@]}" "$work/corpus" "$seeds"
