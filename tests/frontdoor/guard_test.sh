#!/bin/bash
# The front-door guard itself (front_door.sh): however a run of it ends, it leaves no Debian root
# (the one it makes holds a whole build, gigabytes of it), no mount and no process behind.
#
#   - a run that ends by itself, having brought make into the root and cloned the tree there;
#   - a run stopped by SIGTERM while its namespace is up, with its mounts in place;
#   - a run asked for a step there is none of, refused before it makes anything.
#
# usage: guard_test.sh [WORK_DIR]     (as root, as the guard; default: build/front-door-test)
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source_tree=$(realpath "$here/../..")
work=$(realpath -m "${1:-$source_tree/build/front-door-test}")
guard=$here/front_door.sh
faults=0
fault() {
  echo "FAULT: $*"
  faults=$((faults + 1))
}

if [ "$(id -u)" -ne 0 ]; then
  echo "guard_test.sh runs the front-door guard, which needs root: sudo $0 $*" >&2
  exit 2
fi

# What a run in FOLDER left: its root, a mount below the folder, a process in its root.
left_by() { # folder
  local link
  [ -e "$1/root" ] && echo "its root $1/root"
  awk -v folder="$1/" 'index($5, folder) == 1 { print "a mount on " $5 }' /proc/self/mountinfo
  for link in /proc/[0-9]*/root; do
    if [ "$(readlink "$link" 2>/dev/null)" = "$1/root" ]; then
      echo "process ${link//[^0-9]/} in its root"
    fi
  done
  return 0
}

expect_nothing_left() { # case, folder
  local left
  left=$(left_by "$2")
  if [ -n "$left" ]; then
    fault "$1: left behind: $(echo "$left" | paste -sd ';' -)"
  else
    echo "$1: nothing left behind"
  fi
}

rm -rf "$work"
mkdir -p "$work"

case="a run that ends by itself"
status=0
KELVORN_DOOR_STEPS=bring-make "$guard" "$work/ended" >"$work/ended.log" 2>&1 || status=$?
if [ $status -ne 0 ] || ! grep -q "the front door holds" "$work/ended.log"; then
  sed 's/^/    /' "$work/ended.log"
  fault "$case: ended with status $status, not as a passed run"
fi
expect_nothing_left "$case" "$work/ended"

case="a run stopped by SIGTERM"
KELVORN_DOOR_STEPS=hold setsid "$guard" "$work/stopped" >"$work/stopped.log" 2>&1 &
run=$!
for _ in $(seq 1 1200); do
  grep -q "holding the root until stopped" "$work/stopped.log" && break
  kill -0 $run 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "holding the root until stopped" "$work/stopped.log"; then
  sed 's/^/    /' "$work/stopped.log"
  fault "$case: the run did not come up to its holding step"
fi
[ -n "$(left_by "$work/stopped")" ] || fault "$case: the run held nothing up to be stopped"
stopped_at=$(date +%s)
kill -TERM $run
status=0
wait $run || status=$?
took=$(($(date +%s) - stopped_at))
[ $status -eq 143 ] || fault "$case: ended with status $status, not 143"
[ $took -le 30 ] || fault "$case: took $took s to end once stopped"
expect_nothing_left "$case" "$work/stopped"

case="a run asked for a step there is none of"
status=0
KELVORN_DOOR_STEPS=bring-make,no-such-step "$guard" "$work/refused" >"$work/refused.log" 2>&1 ||
  status=$?
if [ $status -ne 2 ] || ! grep -q "no step no-such-step" "$work/refused.log"; then
  sed 's/^/    /' "$work/refused.log"
  fault "$case: ended with status $status, without naming the step"
fi
[ ! -e "$work/refused" ] || fault "$case: it made $work/refused before refusing"

if [ $faults -ne 0 ]; then
  echo "the guard's own test: $faults faults (its logs are in $work)"
  exit 1
fi
rm -rf "$work"
echo "the guard's own test: every run of it ended whole"
