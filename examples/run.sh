#!/usr/bin/env bash
# The main job on the bundled examples: page them (some named directly, some through an
# include file), list the paged file, unpage it into a fresh folder, show the files came back.
# Each command is printed as it runs, with the folders and files it really uses.
set -euo pipefail
veskan=$(realpath "${1:?usage: run.sh path/to/veskan}")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "veskan is $veskan; the paged file and the copy go to $work, removed at the end"
veskan() { "$veskan" "$@"; }

echo "\$ cd $here"
cd "$here"
echo "\$ veskan page fox.txt @more.inc $work/examples.pag"
veskan page fox.txt @more.inc "$work/examples.pag"
echo "\$ cd $work"
cd "$work"
echo "\$ veskan list examples.pag"
veskan list examples.pag
echo "\$ veskan include examples.pag examples.inc"
veskan include examples.pag examples.inc
# unpage creates no folders: the include file names the components, so their folders are
# made first, as the README shows.
echo "\$ mkdir out && cd out && tr -d '\\r' <../examples.inc | grep -v '^-' | xargs -rd '\\n' dirname | xargs -rd '\\n' mkdir -p"
mkdir out && cd out
tr -d '\r' <../examples.inc | grep -v '^-' | xargs -rd '\n' dirname | xargs -rd '\n' mkdir -p
echo "\$ veskan unpage ../examples.pag"
veskan unpage ../examples.pag
# Unpaged files end their lines with CR LF; the comparison leaves that out.
for f in fox.txt hello.c notes/readme.txt; do
  echo "\$ diff --strip-trailing-cr $here/$f $f"
  diff --strip-trailing-cr "$here/$f" "$f" || { echo "DIFFERS: $f" >&2; exit 1; }
done
echo "every file came back unchanged"
echo "\$ veskan check fox.txt"
veskan check fox.txt
