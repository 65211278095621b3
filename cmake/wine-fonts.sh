#!/bin/bash
# Puts Wine's copies of Windows' own fonts into a prefix's Fonts folder, so that a face the
# program names is that face and not whatever the Linux machine offers in its place:
#   - the TrueType files (Tahoma, Marlett for the caption buttons, ...), which Debian's Wine does
#     not find by itself;
#   - the bitmap fonts (.fon), MS Sans Serif among them. Without them Wine resolves "MS Sans
#     Serif" to Liberation Sans where that is installed (measuring 12 at -11, not 13) or along a
#     font link to a Chinese font. Both resolutions' files go in (sserife.fon for 96 dpi,
#     sseriff.fon for 120 and more): Wine picks the one for the prefix's resolution, as Windows
#     does.
# Files already there are left as they are; a prefix made before gets what it lacks.
#
#   wine-fonts.sh PREFIX
set -euo pipefail
prefix=${1:?a Wine prefix}
fonts=/usr/share/wine/fonts
target=$prefix/drive_c/windows/Fonts
if ! ls "$fonts"/sserife.fon "$fonts"/sseriff.fon >/dev/null 2>&1; then
  echo "Wine's copies of Windows' fonts are missing from $fonts (Debian's fonts-wine)" >&2
  exit 1
fi
mkdir -p "$target"
for font in "$fonts"/*.ttf "$fonts"/*.fon; do
  [ -e "$target/${font##*/}" ] || cp "$font" "$target/"
done
