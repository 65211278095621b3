#!/bin/bash
# Starts Kelvorn. On Windows it simply runs. Elsewhere it runs under Wine in a private prefix;
# with no display it runs on a private Xvfb screen, saves a screenshot of its window next to the
# program, and closes it again, since nobody could use it there.
set -euo pipefail
program=$(realpath "$1")
dist=$(dirname "$program")

case "$(uname -s)" in
  MINGW* | MSYS* | CYGWIN*) exec "$program" ;;
esac

root=$(realpath -m "$(dirname "$0")/../build/run")
export WINEPREFIX=$root/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
mkdir -p "$root"
if [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
  echo "Making a Wine prefix for Kelvorn in $WINEPREFIX (once)..."
  wineboot -i >/dev/null 2>&1
fi
# Windows' own fonts, so that the window is drawn in MS Sans Serif whatever fonts this machine
# has; a prefix made before they were copied gets them now.
"$(dirname "$0")/../cmake/wine-fonts.sh" "$WINEPREFIX"

if [ -n "${DISPLAY:-}" ]; then
  wine "$program"
  exit 0
fi

Xvfb -displayfd 3 -screen 0 640x360x24 -nolisten tcp 3>"$root/display" </dev/null \
  >"$root/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 100); do
  [ -s "$root/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(tr -d '\n' <"$root/display")"

echo "No display: running Kelvorn on the private screen $DISPLAY"
# A Wine desktop of its own draws the window's frame as Windows would.
wine explorer "/desktop=Kelvorn,640x360" "$program" </dev/null >/dev/null 2>&1 &
shot=$dist/Kelvorn-window.png
for _ in $(seq 1 60); do
  sleep 0.5
  # The desktop is one colour; once the window is drawn, trimming it away leaves the window.
  if import -window root "$root/screen.png" 2>/dev/null &&
    convert "$root/screen.png" -trim +repage "$shot" 2>/dev/null &&
    [ "$(identify -format '%w' "$shot")" -lt 640 ] && [ "$(identify -format '%w' "$shot")" -gt 100 ]; then
    sleep 1 # let the caption and the button finish painting
    import -window root "$root/screen.png"
    convert "$root/screen.png" -trim +repage "$shot"
    echo "Kelvorn started; its window: $shot"
    exit 0
  fi
done
echo "Kelvorn's window did not appear" >&2
exit 1
