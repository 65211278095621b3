#!/bin/bash
# A clone of the Wine session's template is never updated, not even by a Wine whose clock runs a
# day ahead (the second build's, under faketime), which takes any prefix for an old one: an
# update rewrites Wine's files in the trees a clone shares with the template and with every
# other clone, in place, under the programs starting there. A program runs in a fresh clone
# under such a clock; no file of the shared trees may change, and the program must have run.
#
# usage: clone_kept_test.sh BUILD_DIR ARCH LOADER     (a 64-bit build: the only one faketime's
#        clock reaches)
set -euo pipefail
build=$(realpath "$1") arch=$2 loader=$3
session=$(dirname "$(realpath "$0")")/../../cmake/wine-session.sh
template=$build/wine/template
work=$(mktemp -d "$build/clone-kept-XXXXXX")
prefix=$work/prefix
finish() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

"$session" clone "$build" "$arch" "$prefix"
shared() {
  (cd "$template/drive_c/windows" && find system32 syswow64 winsxs -type f -printf '%T@ %p\n' |
    sort)
}
shared >"$work/before"
# cmd.exe by its full path: by its name alone Wine's loader would start it through start.exe, one
# process start more, which under load Wine now and then fails.
status=0
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  faketime -f +1d "$loader" 'C:\windows\system32\cmd.exe' /c echo ran </dev/null \
  >"$work/said" 2>"$work/errors" || status=$?
said=$(tr -d '\r' <"$work/said")
# Every process of the clone, wineboot and what it started among them, has ended.
WINEPREFIX=$prefix wineserver -w || true
shared >"$work/after"
if [ "$said" != ran ]; then
  echo "FAULT: the program did not run in the clone: it ended with status $status, printing" \
    "'$said'; Wine said: $(tail -n 5 "$work/errors" | tr -d '\r' || true)"
  exit 1
fi
if ! changed=$(diff "$work/before" "$work/after"); then
  echo "FAULT: a run in a clone rewrote $(grep -c '^>' <<<"$changed") of the files it shares" \
    "with the template, among them:"
  grep '^>' <<<"$changed" | head -5
  exit 1
fi
echo "a run in a clone under a clock a day ahead left the $(wc -l <"$work/after") shared files as they were"
