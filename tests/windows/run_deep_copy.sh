#!/bin/bash
# Runs a copy of a Windows test program from a folder whose path is longer than MAX_PATH. Only
# Wine's own loader starts a program from there (CreateProcess refuses such a path), so the copy
# is started from the Unix side, through the build's wine-run.sh.
#
#   run_deep_copy.sh WINE_RUN PROGRAM COPY_NAME FOLDER [ARGUMENTS...]
set -euo pipefail
wine_run=$1 program=$2 name=$3 folder=$4
shift 4
rm -rf "$folder"
deep=$folder
while [ ${#deep} -lt 300 ]; do deep=$deep/$(printf 'd%.0s' {1..60}); done
mkdir -p "$deep"
cp "$program" "$deep/$name"
trap 'rm -rf "$folder"' EXIT
echo "running $name from a folder of ${#deep} characters"
"$wine_run" "$deep/$name" "$@"
