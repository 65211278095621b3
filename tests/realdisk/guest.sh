#!/bin/bash
# Runs inside the real-disk guest, as root, in the host's own root (read-only) with the share at
# /mnt: starts a screen, runs the driver once under Wine as the share's owner, and points drive
# 0 at each run's disk when the driver asks. What the kernel saw of each run's requests is kept
# beside the results.
#
# The share holds plan.tsv (one run a line: name, program, expectation, stack, vendor,
# product, planted DLLs), the prefix, the programs, the driver and the desktop keeper; the
# results land in it.
set -u
# Each step's line starts with the guest's seconds since boot, where its time goes.
say() { echo "[$(cut -d ' ' -f 1 /proc/uptime) s] $*"; }
export PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin
share=/mnt
plan=$share/plan.tsv
switch=/tmp/kelvorn-switch
tracing=/sys/kernel/tracing
export WINEPREFIX=$share/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
drive0=$WINEPREFIX/dosdevices/physicaldrive0
# Wine's 64-bit loader starts the 64-bit driver and keeper itself; Debian's `wine` hands them to
# start.exe first, a minute of the emulated processor's.
loader=/usr/lib/wine/wine64

# Windows' own search order for the names of the DLLs planted beside some runs' programs (the
# plan's seventh column): beside the program first, where Wine's default prefers its own. Wine
# takes overrides from the environment it starts with, not from a new process's Windows
# environment, so they hold for the whole driver; beside the other runs' programs lies no such
# DLL, and there the search ends in Wine's own as before.
planted=$(awk -F'\t' '$7 != "" {print $7}' "$plan" | tr ',' '\n' | sort -u | paste -sd, -)
[ -n "$planted" ] && WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$planted=n,b"
echo "Wine's DLL overrides: $WINEDLLOVERRIDES"

# Wine runs only as the owner of its prefix, which is whoever owns the share on the host.
owner=$(stat -c %u "$share")
group=$(stat -c %g "$share")
as_owner() {
  if [ "$owner" = 0 ]; then
    "$@"
  else
    setpriv --reuid="$owner" --regid="$group" --clear-groups -- "$@"
  fi
}
export HOME=/tmp/home
mkdir -p "$HOME" "$switch" "$share/trace"
chown "$owner:$group" "$HOME" "$switch"
chmod a+rw /dev/sd* /dev/vd* 2>/dev/null

# Each ioctl as it enters the kernel, the SG_IO requests among them, and each command that the
# SCSI layer hands to a disk's driver, with its command block. The raw event, since the
# per-call one leaves out the calls of 32-bit processes: 16 is ioctl, 54 the 32-bit ioctl.
echo 'id == 16 || id == 54' >$tracing/events/raw_syscalls/sys_enter/filter
echo 1 >$tracing/events/raw_syscalls/sys_enter/enable
echo 1 >$tracing/events/scsi/scsi_dispatch_cmd_start/enable

{
  for block in /sys/block/sd* /sys/block/vd*; do
    [ -e "$block" ] || continue
    echo "$(basename "$block")" \
      "address=$(basename "$(readlink -f "$block/device")")" \
      "vendor=$(cat "$block/device/vendor" 2>/dev/null)" \
      "model=$(cat "$block/device/model" 2>/dev/null)" \
      "serial=$(cat "$block/serial" 2>/dev/null)"
  done
} >"$share/disks.txt"

trimmed() { sed 's/ *$//' "$1" 2>/dev/null; }

# The device of a stack's disk with this identity: Linux numbers disks in an order of its own.
find_disk() { # stack vendor product
  local block
  case $1 in
    scsi | ata)
      for block in /sys/block/sd*; do
        if [ "$(trimmed "$block/device/vendor")" = "$2" ] &&
          [ "$(trimmed "$block/device/model")" = "$3" ]; then
          echo "/dev/$(basename "$block") $(basename "$(readlink -f "$block/device")")"
          return
        fi
      done
      ;;
    virtio-blk)
      for block in /sys/block/vd*; do
        if [ "$(cat "$block/serial" 2>/dev/null)" = "$3" ]; then
          echo "/dev/$(basename "$block") -"
          return
        fi
      done
      ;;
  esac
}

keep_trace() { # run name
  [ -n "$1" ] && cat $tracing/trace >"$share/trace/$1.txt"
  echo >$tracing/trace
}

switch_disks() {
  local current="" name stack vendor product found
  while :; do
    if [ -f "$switch/want" ]; then
      name=$(head -n 1 "$switch/want" | tr -d '\r')
      rm -f "$switch/want"
      keep_trace "$current"
      IFS=$'\t' read -r _ _ _ stack vendor product _ <<<"$(awk -F'\t' -v run="$name" '$1 == run' "$plan")"
      found=$(find_disk "${stack:-}" "${vendor:-}" "${product:-}")
      rm -f "$drive0"
      [ -n "$found" ] && ln -s "${found%% *}" "$drive0"
      echo -e "$name\t${stack:-?}\t${found:-none}" >>"$share/switches.tsv"
      current=$name
      echo "$name" >"$switch/ready.draft"
      chown "$owner:$group" "$switch/ready.draft"
      mv "$switch/ready.draft" "$switch/ready"
    fi
    if [ -f "$switch/done" ]; then
      keep_trace "$current"
      return
    fi
    sleep 0.1
  done
}

say "guest.sh started"
Xvfb :7 -screen 0 1280x1024x24 -nolisten tcp -ac >"$share/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=:7
for _ in $(seq 1 100); do
  [ -S /tmp/.X11-unix/X7 ] && break
  sleep 0.1
done
switch_disks &
switcher=$!
# What runs in the guest, every half minute: where a run stalls, this shows what Wine was doing.
while :; do
  { date +%T; ps -eo pid,ppid,stat,etime,time,args; echo; } >>"$share/guest-ps.log"
  sleep 30
done &
watcher=$!
# One wineserver and one desktop for every run. wineboot starts Wine's services once, on a
# desktop of its own that closes after it; then the keeper starts explorer's desktop itself and
# holds it until the end (see desktop_keeper.cpp). A desktop that came up bare is tried again
# once the last one has closed.
explorers() { ps -eo args | grep -c '^C:\\windows\\system32\\explorer\.exe'; }
say "screen up"
as_owner wineserver -p
say "wineserver up"
as_owner "$loader" wineboot >"$share/wineboot.log" 2>&1
say "wineboot done"
keeper=""
for attempt in 1 2 3 4 5; do
  for _ in $(seq 1 600); do
    [ "$(explorers)" = 0 ] && break
    sleep 0.5
  done
  as_owner "$loader" "$share/driver/desktop_keeper.exe" >"$share/keeper-$attempt.log" 2>&1 &
  keeper=$!
  # explorer gets ten minutes: the guest as a whole has its own limit.
  for _ in $(seq 1 1200); do
    grep -q '^desktop ready' "$share/keeper-$attempt.log" && break
    kill -0 $keeper 2>/dev/null || break
    sleep 0.5
  done
  say "desktop, attempt $attempt: $(head -n 1 "$share/keeper-$attempt.log")"
  grep -q '^desktop ready' "$share/keeper-$attempt.log" && break
  kill $keeper 2>/dev/null
  wait $keeper 2>/dev/null
  keeper=""
done
[ -n "$keeper" ] || say "no desktop of explorer's came up: the runs go on without one"

rm -f "$drive0"
as_owner env KELVORN_REAL_DISK_PLAN='Z:\mnt\plan.tsv' KELVORN_REAL_DISK_SWITCH='Z:\tmp\kelvorn-switch' \
  "$loader" "$share/driver/e2e_tests.exe" --gtest_color=no --gtest_filter='RealDisk.*' \
  --gtest_output='xml:Z:\mnt\results.xml' >"$share/driver.log" 2>&1
say "driver exit code $?"
touch "$switch/done"
wait $switcher

# The Windows test kit's own step on the real drive, as a maintainer runs it: run-tests.cmd from
# the unpacked kit, with drive 0 on VMware's disk; and beside it from a kit whose programs are
# broken builds, which only a drive that answers can judge (two kits at once on one desktop, as
# the kit's own cases run six: a kit presses by the program's own button and judges each box
# by what it is, not by what has the focus). The guest is slow: every wait of the kit's is twice
# as long, a press's answer time a minute.
found=$(find_disk scsi VMware "Virtual disk")
rm -f "$drive0"
[ -n "$found" ] && ln -s "${found%% *}" "$drive0"
kits=()
for folder in "$share"/kit "$share"/kit-*/; do
  kit=$(basename "$folder")
  [ -f "$share/$kit/run-tests.cmd" ] || continue
  (
    cd "$share/$kit" && as_owner env KELVORN_KIT_NO_PAUSE=1 KELVORN_KIT_WAIT_SCALE=2 \
      KELVORN_KIT_ANSWER_SECONDS=60 wine 'C:\windows\system32\cmd.exe' /c run-tests.cmd \
      real-drive >"$share/$kit.log" 2>&1
    say "$kit exit code $?"
  ) &
  kits+=($!)
done
for kit in "${kits[@]}"; do wait "$kit"; done
kill $watcher
as_owner wineserver -k
kill $xvfb
say "guest finished"
