#!/bin/bash
# Starts and stops what the Windows tests run in: a private Xvfb screen and private Wine
# prefixes under the build folder, made once and kept for the next run.
#
#   wine-session.sh start BUILD_DIR [win32|win64]   screen up, prefixes made, wineservers kept
#   wine-session.sh stop BUILD_DIR                  wineservers and the screens stopped
#   wine-session.sh fresh BUILD_DIR win32|win64 NAME
#       makes the prefix NAME anew, set up as the others are, on a display of its own
#   wine-session.sh monitors BUILD_DIR win32|win64 above|below COMMAND...
#       runs COMMAND in the prefix prefix-2monitors, on a desktop of two monitors whose second
#       lies to the right of the first, its top above or below the first's; made when first
#       asked for. Exits 77 where the desktop cannot be made.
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

configure_prefix() { # prefix, dpi, desktop (a virtual desktop: yes or no)
  local prefix=$1 dpi=$2 desktop=${3:-yes}
  # Debian's Wine does not find its own fonts by itself; without Marlett the caption buttons
  # show letters instead of their glyphs.
  cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
  # One virtual desktop of a fixed size, so every run sees the same screen; without one, Wine's
  # windows lie on the X screen itself and its monitors are Wine's.
  if [ "$desktop" = yes ]; then
    reg "$prefix" 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default
    reg "$prefix" 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768
  fi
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

make_prefix() { # prefix, dpi, desktop
  local prefix=$1 dpi=$2 desktop=${3:-yes}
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
  configure_prefix "$prefix" "$dpi" "$desktop"
  touch "$prefix/.kelvorn-ready"
}

# Starts an X server that picks a free display itself and writes its number to descriptor 3;
# NAME.pid and NAME.log under the session's folder keep its process and its output. Prints the
# display, or fails when the server does not come up.
start_x_server() { # name, command...
  local name=$1
  shift
  exec 3>"$state/$name.raw"
  "$@" -displayfd 3 </dev/null >"$state/$name.log" 2>&1 &
  echo $! >"$state/$name.pid"
  exec 3>&-
  for _ in $(seq 1 100); do
    [ -s "$state/$name.raw" ] && break
    sleep 0.1
  done
  [ -s "$state/$name.raw" ] || return 1
  echo ":$(tr -d '\n' <"$state/$name.raw")"
}

start() {
  if [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then
    echo "Wine session already running on $(cat "$state/display")"
  else
    local screens=()
    for index in "${!prefixes[@]}"; do screens+=(-screen "$index" 1280x1024x24); done
    start_x_server xvfb Xvfb "${screens[@]}" -nolisten tcp >"$state/display"
  fi
  local display index
  display=$(cat "$state/display")
  # Each prefix keeps its wineserver and its services until stop, so the tests do not each pay
  # for a start. wine-run.sh finds each one's screen in `screens`.
  : >"$state/screens"
  for index in "${!prefixes[@]}"; do
    DISPLAY=$display.$index make_prefix "$state/${prefixes[$index]}" "${prefix_dpi[$index]}"
    echo "${prefixes[$index]} $display.$index" >>"$state/screens"
  done
  for index in "${!prefixes[@]}"; do
    DISPLAY=$display.$index WINEPREFIX=$state/${prefixes[$index]} wineboot </dev/null >/dev/null 2>&1
  done
  echo "Wine session ready on $display"
}

# The desktop of two monitors: an X server of its own with two outputs, which Wine reports as two
# monitors. Xvfb has one output, and its Xinerama screens all start at the origin; Xorg's dummy
# driver has outputs that xrandr places anywhere.
two_monitor_prefix=prefix-2monitors

start_two_monitors() {
  if [ -f "$state/xorg.pid" ] && kill -0 "$(cat "$state/xorg.pid")" 2>/dev/null; then return 0; fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "not run: the desktop of two monitors needs Xorg with its dummy driver, which starts" \
      "here only as root" >&2
    return 77
  fi
  local conf=$state/xorg-2monitors.conf
  cat >"$conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2048 1536
  EndSubSection
EndSection
CONF
  local display
  if ! display=$(start_x_server xorg Xorg -config "$conf" -noreset -nolisten tcp -novtswitch \
    -sharevts -logfile "$state/xorg-server.log"); then
    echo "Xorg did not start: see $state/xorg-server.log" >&2
    return 1
  fi
  # Both monitors are on before Wine first looks, which it does when its prefix starts.
  DISPLAY=$display xrandr --addmode DUMMY1 800x600
  place_monitors "$display" above
  DISPLAY=$display make_prefix "$state/$two_monitor_prefix" 96 no
  # Wine's services start now, away from the output of the test that asked for the desktop.
  DISPLAY=$display WINEPREFIX=$state/$two_monitor_prefix wineboot </dev/null >/dev/null 2>&1
  grep -v "^$two_monitor_prefix " "$state/screens" >"$state/screens.new" || true
  echo "$two_monitor_prefix $display" >>"$state/screens.new"
  mv "$state/screens.new" "$state/screens"
}

place_monitors() { # display, layout
  # A first monitor of 1024 x 768 and a second of 800 x 600 to its right; Windows puts the first
  # one's top left corner at 0,0, so the second starts at 1024,-200 or at 1024,300.
  case $2 in
    above) DISPLAY=$1 xrandr --output DUMMY0 --mode 1024x768 --pos 0x200 \
             --output DUMMY1 --mode 800x600 --pos 1024x0 ;;
    below) DISPLAY=$1 xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 \
             --output DUMMY1 --mode 800x600 --pos 1024x300 ;;
    *) echo "no layout $2" >&2; return 2 ;;
  esac
  # Wine asks for the outputs as the server last found them; a query that probes them again
  # brings the new layout there (without it Wine was seen to keep one monitor).
  DISPLAY=$1 xrandr --query >/dev/null
}

monitors() { # arch, layout, command...
  local layout=$2
  shift 2
  # Made in a session of its own, as the rest of the session is, so that it outlives this test.
  local status=0
  setsid --wait "$0" started-monitors "$build" "$arch" || status=$?
  [ $status -eq 0 ] || exit $status
  local display
  display=$(awk -v name="$two_monitor_prefix" '$1 == name {print $2}' "$state/screens")
  place_monitors "$display" "$layout"
  KELVORN_WINE_PREFIX=$two_monitor_prefix "$@"
}

fresh() { # arch, name
  local name=$2 display
  # A display of its own: Wine's mouse input reaches only the first screen of a display.
  if [ -f "$state/xvfb-$name.pid" ] && kill -0 "$(cat "$state/xvfb-$name.pid")" 2>/dev/null; then
    display=":$(tr -d '\n' <"$state/xvfb-$name.raw")"
  else
    display=$(start_x_server "xvfb-$name" Xvfb -screen 0 1280x1024x24 -nolisten tcp)
  fi
  [ -d "$state/$name" ] && WINEPREFIX=$state/$name wineserver -k 2>/dev/null || true
  rm -rf "${state:?}/$name"
  DISPLAY=$display make_prefix "$state/$name" 96
  # Wine's desktop started while the prefix was made, before its virtual desktop was set: the
  # prefix's programs start anew, and its services away from the output of the test.
  keep_server "$state/$name"
  DISPLAY=$display WINEPREFIX=$state/$name wineboot </dev/null >/dev/null 2>&1
  grep -v "^$name " "$state/screens" >"$state/screens.new" || true
  echo "$name $display" >>"$state/screens.new"
  mv "$state/screens.new" "$state/screens"
  echo "made the prefix $name anew on $display"
}

stop() {
  local name
  for name in "${prefixes[@]}" "$two_monitor_prefix" $(awk '{print $1}' "$state/screens" 2>/dev/null); do
    [ -d "$state/$name" ] && WINEPREFIX=$state/$name wineserver -k 2>/dev/null || true
  done
  local server
  for server in "$state"/xorg.pid "$state"/xvfb-*.pid; do
    [ -f "$server" ] || continue
    kill "$(cat "$server")" 2>/dev/null || true
    rm -f "$server"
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
  monitors) shift 2; monitors "$@" ;;
  started-monitors) start_two_monitors ;;
  # Its wineserver outlives the test that asked for it, as the session's do.
  fresh) exec setsid --wait "$0" made-fresh "$build" "$arch" "${4:?a prefix name}" ;;
  made-fresh) fresh "$arch" "$4" ;;
  *) echo "usage: $0 start|stop BUILD_DIR" >&2; exit 2 ;;
esac
