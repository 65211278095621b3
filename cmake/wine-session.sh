#!/bin/bash
# Starts and stops what the Windows tests run in: a private Xvfb screen and private Wine
# prefixes under the build folder, made once and kept for the next run.
#
#   wine-session.sh start BUILD_DIR [win32|win64]   screen up, prefixes made, wineservers kept
#   wine-session.sh stop BUILD_DIR                  wineservers and the screen stopped
set -euo pipefail
action=$1
build=$2
arch=${3:-win32}
state=$(realpath -m "$build")/wine
mkdir -p "$state"

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=$arch

# The prefixes and the pixels per inch of each. Each shows its desktop on a screen of its own on
# the session's display (the first on screen 0, and so on): Wine draws a prefix's desktop as one
# window on its screen, and desktops stacked on one screen hide one another from screen captures.
prefixes=(prefix prefix-120dpi prefix-144dpi)
prefix_dpi=(96 120 144)

reg() { # prefix, then the arguments of 'wine reg add'
  local prefix=$1
  shift
  WINEPREFIX=$prefix wine reg add "$@" /f </dev/null >/dev/null 2>&1
}

configure_prefix() { # prefix, dpi
  local prefix=$1 dpi=$2
  # Debian's Wine does not find its own fonts by itself; without Marlett the caption buttons
  # show letters instead of their glyphs.
  cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
  # One virtual desktop of a fixed size, so every run sees the same screen.
  reg "$prefix" 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default
  reg "$prefix" 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768
  reg "$prefix" 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi"
  reg "$prefix" 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$dpi"
  # Chinese text in the dialogs falls back to WenQuanYi Micro Hei.
  local face
  for face in Tahoma 'Microsoft Sans Serif' 'MS Sans Serif' 'MS Shell Dlg' 'MS Shell Dlg 2'; do
    reg "$prefix" 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei'
  done
}

# The wineserver outlives this script: it must not hold on to the caller's output, or ctest
# waits for it to close.
keep_server() { # prefix
  WINEPREFIX=$1 wineserver -k 2>/dev/null || true
  WINEPREFIX=$1 wineserver -p </dev/null >/dev/null 2>&1
}

make_prefix() { # prefix, dpi
  local prefix=$1 dpi=$2
  if [ -f "$prefix/.kelvorn-ready" ]; then
    keep_server "$prefix"
    return 0
  fi
  rm -rf "$prefix"
  WINEPREFIX=$prefix wineboot -i </dev/null >/dev/null 2>&1
  if [ ! -d "$prefix/drive_c/windows/system32" ]; then
    echo "wineboot did not make the prefix $prefix" >&2
    exit 1
  fi
  keep_server "$prefix"
  configure_prefix "$prefix" "$dpi"
  touch "$prefix/.kelvorn-ready"
}

start() {
  if [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then
    echo "Wine session already running on $(cat "$state/display")"
  else
    # Xvfb picks a free display itself and writes its number to the descriptor.
    exec 3>"$state/display.raw"
    local screens=()
    for index in "${!prefixes[@]}"; do screens+=(-screen "$index" 1280x1024x24); done
    Xvfb -displayfd 3 "${screens[@]}" -nolisten tcp </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    exec 3>&-
    for _ in $(seq 1 100); do
      [ -s "$state/display.raw" ] && break
      sleep 0.1
    done
    echo ":$(tr -d '\n' <"$state/display.raw")" >"$state/display"
  fi
  local display index
  display=$(cat "$state/display")
  # Each prefix keeps its wineserver and its services until stop, so the tests do not each pay
  # for a start. wine-run.sh finds each one's screen in `screens`.
  : >"$state/screens"
  for index in "${!prefixes[@]}"; do
    DISPLAY=$display.$index make_prefix "$state/${prefixes[$index]}" "${prefix_dpi[$index]}"
    echo "${prefixes[$index]} $index" >>"$state/screens"
  done
  for index in "${!prefixes[@]}"; do
    DISPLAY=$display.$index WINEPREFIX=$state/${prefixes[$index]} wineboot </dev/null >/dev/null 2>&1
  done
  echo "Wine session ready on $display"
}

stop() {
  local name
  for name in "${prefixes[@]}"; do
    [ -d "$state/$name" ] && WINEPREFIX=$state/$name wineserver -k 2>/dev/null || true
  done
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid"
  fi
  echo "Wine session stopped"
}

case $action in
  # In a session of its own: the test runner ends the process group of the test that started
  # the session, and with it the screen and Wine's services.
  start) exec setsid --wait "$0" started-session "$build" "$arch" ;;
  started-session) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop BUILD_DIR" >&2; exit 2 ;;
esac
