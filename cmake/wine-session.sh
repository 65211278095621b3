#!/bin/bash
# Starts and stops what the Windows tests run in: private X screens and private Wine prefixes
# under the build folder. One prefix, the template, is made by wineboot and set up once; every
# prefix a test runs in is a clone of it, made when first asked for and kept for later runs.
# A clone shares the template's program files (system32, syswow64, winsxs: what Wine writes
# only when it updates a prefix, which it then does for each clone alike) by hard links and has
# copies of the rest, so that it costs a few megabytes and no wineboot of its own.
#
#   wine-session.sh start BUILD_DIR win32|win64
#       the template made (once); the default prefix up
#   wine-session.sh stop BUILD_DIR
#       every wineserver and screen of the session stopped
#   wine-session.sh up BUILD_DIR win32|win64 NAME
#       the prefix NAME up: cloned when missing, its screen, wineserver and services running.
#       A name ending in -120dpi or -144dpi gets that many pixels per inch, others 96.
#   wine-session.sh fresh BUILD_DIR win32|win64 NAME
#       the prefix NAME made anew from the template, and up
#   wine-session.sh prepare BUILD_DIR win32|win64
#       the template made in the background, for a session to come; returns at once
#   wine-session.sh clone BUILD_DIR win32|win64 FOLDER
#       a clone of the template at FOLDER, for a run outside the session (no screen, no server)
#   wine-session.sh copy BUILD_DIR win32|win64 FOLDER
#       a copy of the template at FOLDER that shares nothing with it
#   wine-session.sh screen BUILD_DIR win32|win64 NAME
#       a screen of the session's of that name, started when missing; prints its display
#   wine-session.sh monitors BUILD_DIR win32|win64 above|below COMMAND...
#       runs COMMAND in the prefix prefix-2monitors, on a desktop of two monitors whose second
#       lies to the right of the first, its top above or below the first's; made when first
#       asked for. Exits 77 where the desktop cannot be made.
set -eEuo pipefail
# A step that fails says where and what, not only the status the caller sees (77, a desktop
# that cannot be made, has said why already).
trap 'status=$?; [ $status -eq 77 ] || echo "wine-session.sh ${action:-}: line $LINENO: $BASH_COMMAND ended with status $status" >&2' ERR
action=$1
build=$2
arch=${3:-win32}
state=$(realpath -m "$build")/wine
template=$state/template
mkdir -p "$state"

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=$arch
export LANG=${LANG:-C.UTF-8}

# What a clone shares with the template rather than copies.
shared_trees=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)

# Wine's own programs by their full paths: by its name alone Wine's loader starts a program
# through start.exe, one process start more, which under load Wine now and then fails.
reg_exe='C:\windows\system32\reg.exe'

reg() { # prefix, then the arguments of 'wine reg add'
  local prefix=$1
  shift
  WINEPREFIX=$prefix wine "$reg_exe" add "$@" /f </dev/null >/dev/null 2>&1
}

stop_server() { # prefix
  WINEPREFIX=$1 wineserver -k 2>/dev/null || true
  WINEPREFIX=$1 wineserver -w 2>/dev/null || true
}

# The wineserver outlives this script: it must not hold on to the caller's output, or ctest
# waits for it to close. The old one is waited for: `wineserver -p` exits with status 2 while
# another server still holds the prefix.
keep_server() { # prefix
  stop_server "$1"
  WINEPREFIX=$1 wineserver -p </dev/null >/dev/null 2>&1
}

set_dpi() { # prefix, pixels per inch
  reg "$1" 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2"
  reg "$1" 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$2"
}

# The prefix every clone starts from; remade when Wine is no longer the one that made it, or
# when the recipe below has changed (its number goes up with each change).
template_recipe=4
make_template() {
  local made_by
  made_by="$(wine --version 2>/dev/null || echo unknown), recipe $template_recipe"
  if [ -f "$template/.kelvorn-ready" ] && [ "$(cat "$template/.kelvorn-ready")" = "$made_by" ]; then
    return 0
  fi
  # The clones of an older template go with it.
  stop
  local old
  for old in "$state"/prefix*; do [ -d "$old" ] && rm -rf "$old"; done
  rm -rf "$template"
  WINEPREFIX=$template wineboot -i </dev/null >/dev/null 2>&1 || true
  if [ ! -d "$template/drive_c/windows/system32" ]; then
    echo "wineboot did not make the prefix $template" >&2
    exit 1
  fi
  # Windows' own fonts, so that no font of the Linux machine stands in for them.
  "$(dirname "$0")/wine-fonts.sh" "$template"
  # One virtual desktop of a fixed size, so every run sees the same screen; without one, Wine's
  # windows lie on the X screen itself and its monitors are Wine's.
  reg "$template" 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default
  reg "$template" 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768
  set_dpi "$template" 96
  # Wine's HID bus driver polls for devices for as long as its prefix is up, about 2% of a core
  # each, with a dozen prefixes up at once and on the guest's emulated processor. No test uses a
  # HID device: keyboard and mouse input reaches Wine through X.
  reg "$template" 'HKCU\Software\Wine\DllOverrides' /v winebus.sys /t REG_SZ /d ''
  # Chinese text in the dialogs falls back to WenQuanYi Micro Hei.
  local face
  for face in Tahoma 'Microsoft Sans Serif' 'MS Sans Serif' 'MS Shell Dlg' 'MS Shell Dlg 2'; do
    reg "$template" 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei'
  done
  # Written out whole, and nothing left running in it: the clones copy it as it lies.
  stop_server "$template"
  echo "$made_by" >"$template/.kelvorn-ready"
}

clone_template() { # folder
  local folder=$1 tree
  rm -rf "$folder"
  mkdir -p "$folder"
  # Everything but the shared trees is copied; the shared trees are linked file by file.
  (cd "$template" && find . -mindepth 1 \( -path ./drive_c/windows/system32 \
    -o -path ./drive_c/windows/syswow64 -o -path ./drive_c/windows/winsxs \) -prune -o -print0 |
    cpio -0 -pdm --quiet "$folder")
  for tree in "${shared_trees[@]}"; do
    [ -d "$template/$tree" ] && cp -al "$template/$tree" "$folder/$tree"
  done
  rm -f "$folder/.kelvorn-ready"
  # A clone is never updated: the template is made by this Wine and remade for another, and an
  # update rewrites Wine's files in the shared trees in place, under every other clone's
  # programs as they start. Wine takes a prefix for an old one whenever its clock is not the
  # file system's (the second build runs under faketime), and "disable" is its own mark for a
  # prefix kept as it is.
  echo disable >"$folder/.update-timestamp"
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

# The screen of a prefix: one display each, since Wine's mouse input reaches only the first
# screen of a display and desktops stacked on one screen hide one another from screen captures.
screen_of() { # name
  local name=$1
  if [ -f "$state/xvfb-$name.pid" ] && kill -0 "$(cat "$state/xvfb-$name.pid")" 2>/dev/null; then
    echo ":$(tr -d '\n' <"$state/xvfb-$name.raw")"
  else
    start_x_server "xvfb-$name" Xvfb -screen 0 1280x1024x24 -nolisten tcp
  fi
}

dpi_of() { # name
  case $1 in
    *-120dpi) echo 120 ;;
    *-144dpi) echo 144 ;;
    *) echo 96 ;;
  esac
}

# Brings the prefix NAME up on a screen of its own; `anew` makes it from the template again.
up() { # name, anew (yes or no)
  with_lock template step-template "$build" "$arch"
  # Each prefix is brought up by one caller at a time; others go on at once.
  with_lock "prefix-$1" step-up "$build" "$arch" "$1" "${2:-no}"
}

bring_up() { # name, anew
  local name=$1 anew=$2 prefix=$state/$1 display
  display=$(screen_of "$name")
  if [ "$anew" = yes ] || [ ! -f "$prefix/.kelvorn-ready" ]; then
    [ -d "$prefix" ] && stop_server "$prefix"
    clone_template "$prefix"
    local dpi
    dpi=$(dpi_of "$name")
    [ "$dpi" = 96 ] || DISPLAY=$display set_dpi "$prefix" "$dpi"
    touch "$prefix/.kelvorn-ready"
  fi
  if [ ! -f "$prefix/.kelvorn-started" ]; then
    # Each prefix keeps its wineserver and its services until stop, so the tests do not each
    # pay for a start; the services start now, away from the output of the test.
    keep_server "$prefix"
    DISPLAY=$display WINEPREFIX=$prefix wineboot </dev/null >/dev/null 2>&1 || true
    touch "$prefix/.kelvorn-started"
  fi
  echo "$display" >"$prefix.display"
}

# The desktop of two monitors: an X server of its own with two outputs, which Wine reports as two
# monitors. Xvfb has one output, and its Xinerama screens all start at the origin; Xorg's dummy
# driver has outputs that xrandr places anywhere.
two_monitor_prefix=prefix-2monitors

start_two_monitors() {
  local prefix=$state/$two_monitor_prefix
  if [ -f "$state/xorg.pid" ] && kill -0 "$(cat "$state/xorg.pid")" 2>/dev/null &&
    [ -f "$prefix.display" ]; then
    return 0
  fi
  # Xorg's own server binary, not the Xorg wrapper: where xserver-xorg-legacy is installed, the
  # wrapper lets only the console's user start a server. The dummy driver touches no console or
  # device, so the server itself starts as any user.
  local server=/usr/lib/xorg/Xorg
  if [ ! -x "$server" ]; then
    echo "not run: the desktop of two monitors needs Xorg's server ($server), which is not" \
      "installed (apt-get install xserver-xorg-core xserver-xorg-video-dummy)" >&2
    return 77
  fi
  # Wine learns of a second monitor through XRandR, which it loads if it can; without it Wine
  # reports one monitor whatever the desktop has. Debian's Wine only recommends it.
  local machine=x86_64-linux-gnu package=libxrandr2
  [ "$arch" = win32 ] && machine=i386-linux-gnu package=libxrandr2:i386
  if [ ! -e "/usr/lib/$machine/libXrandr.so.2" ]; then
    echo "not run: $arch Wine sees more than one monitor only with $package, which is not" \
      "installed (apt-get install $package)" >&2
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
  if ! display=$(start_x_server xorg "$server" -config "$conf" -noreset -nolisten tcp -novtswitch \
    -sharevts -logfile "$state/xorg-server.log"); then
    echo "Xorg did not start: see $state/xorg-server.log" >&2
    return 1
  fi
  # Both monitors are on before Wine first looks, which it does when its prefix starts.
  DISPLAY=$display xrandr --addmode DUMMY1 800x600
  place_monitors "$display" above
  if [ ! -f "$prefix/.kelvorn-ready" ]; then
    clone_template "$prefix"
    # No virtual desktop: Wine's windows lie on the X screen and its monitors are Xorg's outputs.
    WINEPREFIX=$prefix wine "$reg_exe" delete 'HKCU\Software\Wine\Explorer' /v Desktop /f \
      </dev/null >/dev/null 2>&1
    touch "$prefix/.kelvorn-ready"
  fi
  keep_server "$prefix"
  # Wine's services start now, away from the output of the test that asked for the desktop.
  DISPLAY=$display WINEPREFIX=$prefix wineboot </dev/null >/dev/null 2>&1 || true
  touch "$prefix/.kelvorn-started"
  echo "$display" >"$prefix.display"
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
  place_monitors "$(cat "$state/$two_monitor_prefix.display")" "$layout"
  KELVORN_WINE_PREFIX=$two_monitor_prefix "$@"
}

stop() {
  local prefix server
  for prefix in "$state"/prefix*/ "$template/"; do
    [ -d "$prefix" ] || continue
    WINEPREFIX=${prefix%/} wineserver -k 2>/dev/null || true
    rm -f "${prefix%/}/.kelvorn-started"
  done
  for server in "$state"/xorg.pid "$state"/xvfb*.pid; do
    [ -f "$server" ] || continue
    kill "$(cat "$server")" 2>/dev/null || true
    rm -f "$server"
  done
  rm -f "$state"/prefix*.display
}

# Runs one of this script's own steps holding the session's lock of that name, which one caller
# holds at a time. The lock is flock's alone: what the step starts to outlive it (screens,
# wineservers) does not inherit it.
with_lock() { # name, step, arguments...
  local name=$1
  shift
  flock -o "$state/.$name.lock" "$0" "$@"
}

case $action in
  # In a session of its own: the test runner ends the process group of the test that started
  # the session, and with it the screens and Wine's services.
  start) exec setsid --wait "$0" started-session "$build" "$arch" ;;
  started-session)
    up prefix
    echo "Wine session ready: template $template, prefix on $(cat "$state/prefix.display")"
    ;;
  stop)
    with_lock template step-stop "$build" "$arch"
    echo "Wine session stopped"
    ;;
  up) exec setsid --wait "$0" started-up "$build" "$arch" "${4:?a prefix name}" ;;
  started-up) up "$4" ;;
  fresh) exec setsid --wait "$0" made-fresh "$build" "$arch" "${4:?a prefix name}" ;;
  made-fresh)
    up "$4" yes
    echo "made the prefix $4 anew on $(cat "$state/$4.display")"
    ;;
  prepare)
    setsid "$0" started-prepare "$build" "$arch" </dev/null >"$state/prepare.log" 2>&1 &
    ;;
  started-prepare) with_lock template step-template "$build" "$arch" ;;
  clone)
    with_lock template step-template "$build" "$arch"
    clone_template "${4:?a folder}"
    ;;
  copy)
    with_lock template step-template "$build" "$arch"
    rm -rf "${4:?a folder}"
    cp -a "$template" "$4"
    rm -f "$4/.kelvorn-ready"
    ;;
  screen) exec setsid --wait "$0" started-screen "$build" "$arch" "${4:?a screen name}" ;;
  started-screen) with_lock "screen-$4" step-screen "$build" "$arch" "$4" ;;
  monitors) shift 2; monitors "$@" ;;
  started-monitors)
    with_lock template step-template "$build" "$arch"
    with_lock monitors step-monitors "$build" "$arch"
    ;;
  # The steps taken under a lock.
  step-template) make_template ;;
  step-up) bring_up "$4" "$5" ;;
  step-stop) stop ;;
  step-screen) screen_of "$4" ;;
  step-monitors) start_two_monitors ;;
  *) echo "usage: $0 start|stop|up|fresh|clone|copy|screen|monitors BUILD_DIR ..." >&2; exit 2 ;;
esac
