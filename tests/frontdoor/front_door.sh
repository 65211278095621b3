#!/bin/bash
# Keeps the front door: the README's two commands on a fresh minimal Debian 12, as a newcomer
# meets them. One root is made (debootstrap --variant=minbase, from this machine's own Debian
# sources, with this machine's downloaded packages shared), then in it:
#
#   1. root brings make, as the README says: apt-get update && apt-get install -y make
#   2. a normal user's make test, the packages missing: it must print the one command that
#      installs them, and stop
#   3. root's make run and make test in a fresh clone: they install the packages and pass
#   4. the normal user's make run and make test in a fresh clone of their own: they pass, and
#      make test runs the same tests, with the same outcomes, as root's did
#
# The clones are of this repository's HEAD: what is committed, not what is changed beside it.
# Everything runs in a mount and process namespace of its own: however this ends, no mount of
# it is left, no process of it outlives it, and the root is removed.
#
# usage: front_door.sh [WORK_DIR]     (as root; WORK_DIR default: build/front-door)
#   KELVORN_DOOR_KEEP=1   leave the root and its logs in WORK_DIR, for a look afterwards
#   KELVORN_DOOR_STEPS    the steps to take in the root, in order (default: all of them,
#                         bring-make,missing,root,user); the guard's own test takes fewer
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source_tree=$(realpath "$here/../..")
if [ "${1:-}" = --inside ]; then
  inside=yes
  work=$2
else
  inside=no
  work=$(realpath -m "${1:-$source_tree/build/front-door}")
fi
root=$work/root
user=kelvorn
# A normal user's PATH, as Debian's login gives it: no sbin folder in it.
user_path=/usr/local/bin:/usr/bin:/bin:/usr/games
root_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

export KELVORN_DOOR_STARTED=${KELVORN_DOOR_STARTED:-$(date +%s)}
export KELVORN_DOOR_STEPS=${KELVORN_DOOR_STEPS:-bring-make,missing,root,user}
say() { printf '[front door %5d s] %s\n' $(($(date +%s) - KELVORN_DOOR_STARTED)) "$*"; }
fail() {
  say "FAILED: $*"
  exit 1
}

# The commands of one step, in the root, as root or as the user, with a login's bare
# environment; their output goes to the step's log and, for a look along the way, its tail.
in_root() { # log, as (root|user), command
  local log=$work/$1.log as=$2 command=$3 status=0
  local environment=(env -i TERM=dumb)
  if [ "$as" = root ]; then
    environment+=(HOME=/root USER=root LOGNAME=root PATH=$root_path)
    chroot "$root" "${environment[@]}" /bin/bash -c "$command" >"$log" 2>&1 || status=$?
  else
    local ids
    ids=$(awk -F: -v name="$user" '$1 == name { print $3 ":" $4 }' "$root/etc/passwd")
    environment+=(HOME=/home/$user USER=$user LOGNAME=$user PATH=$user_path)
    chroot --userspec="$ids" --groups="${ids#*:}" "$root" "${environment[@]}" /bin/bash -c \
      "$command" >"$log" 2>&1 || status=$?
  fi
  return $status
}

tail_of() { # log
  tail -n 25 "$work/$1.log" | sed 's/^/    /'
}

# Why each test that did not pass failed, as the test run's own end says it; nothing where the
# run stopped before its tests.
why_failed() { # log
  grep -q '^Why .* failed.*:$' "$work/$1.log" || return 1
  sed -n '/^Why .* failed.*:$/,$p' "$work/$1.log" | sed 's/^/    /'
}

# What each test of a make test run came to: "name outcome" a line, sorted.
outcomes() { # log
  sed -n -E 's/^.*[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) [ .*]*(Passed|Failed|Skipped|Not Run|Timeout|Exception)?.*$/\1 \2/p' \
    "$work/$1.log" | sort
}

make_test() { # log, as
  local log=$1 as=$2 clone status=0
  [ "$as" = root ] && clone=/root/kelvorn || clone=/home/$user/kelvorn
  say "make run, then make test, as $as in a fresh clone ($clone); output in $work/$log-*.log"
  in_root "$log-run" "$as" "cd $clone && make run" || status=$?
  if [ $status -ne 0 ] || ! grep -q "Kelvorn started; its window:" "$work/$log-run.log"; then
    tail_of "$log-run"
    fail "make run as $as ended with status $status, without Kelvorn's window"
  fi
  say "make run as $as: $(grep 'Kelvorn started' "$work/$log-run.log")"
  status=0
  in_root "$log-test" "$as" "cd $clone && KELVORN_SECOND_BUILD_SHARE=$second_builds make test" ||
    status=$?
  outcomes "$log-test" >"$work/$log-outcomes.txt"
  if [ $status -ne 0 ]; then
    why_failed "$log-test" || tail_of "$log-test"
    fail "make test as $as ended with status $status"
  fi
  if [ ! -s "$work/$log-outcomes.txt" ]; then
    tail_of "$log-test"
    fail "make test as $as passed without running a test"
  fi
  say "make test as $as passed: $(grep -m1 'tests passed' "$work/$log-test.log" || true)"
}

clone_for() { # home folder in the root, owner
  git clone --quiet --no-hardlinks "$source_tree" "$root$1/kelvorn"
  chroot "$root" chown -R "$2:$2" "$1/kelvorn"
}

# What the user's run finds of root's: the second build of these sources (second_build.py),
# made by root's run with the same packages installed, which the user's run compares its own
# first build with instead of building it again.
second_builds=/var/cache/kelvorn-second-builds

step_bring_make() {
  say "apt-get update && apt-get install -y make, as root, as the README says"
  in_root bring-make root "apt-get update && apt-get install -y make" ||
    { tail_of bring-make; fail "root could not install make"; }
  chroot "$root" useradd --create-home --shell /bin/bash "$user"
  clone_for "/home/$user" "$user"
  clone_for /root root
}

step_missing() {
  say "make test as $user, with the packages missing: it must name the one command"
  if in_root user-missing user "cd ~/kelvorn && make test"; then
    tail_of user-missing
    fail "make test as $user passed with the packages missing"
  fi
  if ! grep -q "^Install them with:" "$work/user-missing.log" ||
    ! grep -q "apt-get install -y " "$work/user-missing.log"; then
    tail_of user-missing
    fail "make test as $user with the packages missing did not print the command that installs them"
  fi
  say "make test as $user stopped, printing: $(grep -A1 '^Install them with:' "$work/user-missing.log" | tail -n 1)"
}

step_root() {
  make_test root root
  # What root's run built is not needed again; the user's run needs the room.
  rm -rf "$root/root/kelvorn/build" "$root/root/kelvorn/dist"
}

step_user() {
  make_test user "$user"
  local differ
  differ=$(diff "$work/root-outcomes.txt" "$work/user-outcomes.txt" || true)
  if [ -n "$differ" ]; then
    echo "$differ" | sed 's/^/    /'
    fail "make test as $user did not run the same tests as root (< root, > $user)"
  fi
  say "make test ran the same $(wc -l <"$work/user-outcomes.txt") tests as root and as $user," \
    "with the same outcomes"
}

# Only for the guard's own test: holds the namespace up until the guard is stopped.
step_hold() {
  say "holding the root until stopped"
  sleep infinity
}

inside() {
  # The first process of its namespace, which no signal ends unless it says so; stopped, it
  # ends, and the kernel ends every process left in the namespace.
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  # Nothing mounted here reaches the machine, and all of it goes with this namespace.
  mount --make-rprivate /
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --make-rslave "$root/sys"
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
  mount -t tmpfs -o mode=755 run "$root/run"
  mkdir -p "$root/run/lock"
  # The machine's downloaded packages: what it has installed already is not fetched again.
  mount --bind "$archives" "$root/var/cache/apt/archives"
  mkdir -p "$work/second-builds" "$root$second_builds"
  chmod 1777 "$work/second-builds"
  mount --bind "$work/second-builds" "$root$second_builds"

  local step
  for step in ${KELVORN_DOOR_STEPS//,/ }; do
    "step_${step//-/_}"
  done
}

# Where this machine's apt keeps what it downloaded.
archives=/var/cache/apt/archives
eval "$(apt-config shell archives Dir::Cache::archives/d 2>/dev/null || true)"
archives=${archives%/}

if [ "$inside" = yes ]; then
  inside
  exit 0
fi

for step in ${KELVORN_DOOR_STEPS//,/ }; do
  case $step in
    bring-make | missing | root | user | hold) ;;
    *)
      echo "front_door.sh: no step $step (the steps: bring-make, missing, root, user)" >&2
      exit 2
      ;;
  esac
done

if [ "$(id -u)" -ne 0 ]; then
  echo "front_door.sh makes a Debian root (debootstrap, chroot, mounts), which needs root:" >&2
  echo "  sudo $0 $*" >&2
  exit 2
fi
"$source_tree/scripts/ensure-packages.sh" front-door

# What a run killed outright left (its namespace, and with it its mounts, went with it).
rm -rf "$work"
mkdir -p "$work"
namespace=
cleanup() {
  # unshare holds off every signal but SIGKILL while its child runs; ended so, it ends its child
  # (--kill-child), and with that first process the kernel ends the namespace.
  if [ -n "$namespace" ]; then
    kill -KILL "$namespace" 2>/dev/null || true
    wait "$namespace" 2>/dev/null || true
  fi
  # Every process of the namespace is gone before its root is: the kernel ends them once its
  # first process has ended, and they keep their root until they have.
  local waited=0 pid
  while [ $waited -lt 100 ]; do
    pid=$(for link in /proc/[0-9]*/root; do
      if [ "$(readlink "$link" 2>/dev/null)" = "$root" ]; then echo "${link//[^0-9]/}"; fi
    done | head -n 1)
    if [ -z "$pid" ]; then break; fi
    sleep 0.1
    waited=$((waited + 1))
  done
  if [ -n "$pid" ]; then say "process $pid still runs in the root"; fi
  if [ "${KELVORN_DOOR_KEEP:-}" = 1 ]; then
    say "kept: $work"
  else
    rm -rf "$root"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# This machine's own Debian sources: the mirror debootstrap takes the base from is the first
# Debian archive they name, and the root gets them all, with the settings apt reaches them by.
source_files=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
mirror=$(for file in "${source_files[@]}"; do
  [ -f "$file" ] && grep -v -E '^[[:space:]]*#' "$file"
done | grep -o -E 'https?://[^ ]+/debian/?( |$)' | head -n 1 | tr -d ' ' || true)
mirror=${mirror:-http://deb.debian.org/debian}
say "debootstrap --variant=minbase bookworm from $mirror"
if ! debootstrap --variant=minbase --cache-dir=/var/cache/apt/archives bookworm "$root" \
  "$mirror" >"$work/debootstrap.log" 2>&1; then
  tail_of debootstrap
  fail "debootstrap could not make the root"
fi
rm -f "$root"/etc/apt/sources.list "$root"/etc/apt/sources.list.d/*
for file in "${source_files[@]}" /etc/apt/apt.conf /etc/apt/apt.conf.d/* /etc/apt/trusted.gpg.d/*; do
  if [ -f "$file" ]; then cp "$file" "$root$file"; fi
done
cp /etc/resolv.conf /etc/hosts "$root/etc/" 2>/dev/null || true

# The namespace's first process is the step above; when it ends, the kernel ends every process
# left in the namespace, and its mounts go with it. unshare ends it when unshare ends
# (--kill-child), and unshare ends when this script does, even killed outright (setpriv's
# --pdeathsig). Waited for in the background, so that a signal to this script is taken at once.
status=0
setpriv --pdeathsig KILL unshare --mount --pid --ipc --fork --kill-child --mount-proc \
  "$0" --inside "$work" &
namespace=$!
wait "$namespace" || status=$?
namespace=
if [ $status -eq 0 ]; then
  say "the front door holds"
else
  say "the front door does not hold (status $status)"
fi
exit $status
