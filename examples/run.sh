#!/usr/bin/env bash
# The main job on the bundled examples: page them (some named directly, some through an
# include file), list the paged file, unpage it into a fresh folder, show the files came back.
set -euo pipefail
veskan=$(realpath "${1:?usage: run.sh path/to/veskan}")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$here"

echo "\$ veskan page fox.txt @more.inc $work/examples.pag"
"$veskan" page fox.txt @more.inc "$work/examples.pag"
echo "\$ veskan list examples.pag"
"$veskan" list "$work/examples.pag"
echo "\$ veskan include examples.pag examples.inc"
"$veskan" include "$work/examples.pag" "$work/examples.inc"
# unpage creates no folders: the include file names the components, so their folders are
# made first, as the README shows.
echo "\$ mkdir -p out && cd out && tr -d '\\r' <../examples.inc | grep -v '^-' | xargs -rd '\\n' dirname | xargs -rd '\\n' mkdir -p"
mkdir -p "$work/out" && cd "$work/out"
tr -d '\r' <../examples.inc | grep -v '^-' | xargs -rd '\n' dirname | xargs -rd '\n' mkdir -p
echo "\$ veskan unpage ../examples.pag   (in a fresh folder)"
"$veskan" unpage ../examples.pag
for f in fox.txt hello.c notes/readme.txt; do
  if diff <(tr -d '\r' <"$f") "$here/$f" >/dev/null; then
    echo "came back unchanged: $f"
  else
    echo "DIFFERS: $f" >&2
    exit 1
  fi
done
echo "\$ veskan check fox.txt"
"$veskan" check fox.txt
