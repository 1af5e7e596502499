#!/usr/bin/env bash
# Runs a page, list, include and unpage session under valgrind's memcheck; any error or
# leak fails the test.
set -euo pipefail
veskan=$1
work=$(mktemp -d)
trap 'rm -rf "$work" || true' EXIT  # a leftover never fails the test
cd "$work"
printf 'x\ny\n' >a.txt
: >b.txt
printf -- '-- set\na.txt\n@more.inc\n' >set.inc
printf 'b.txt\nmissing.txt\n' >more.inc
mkdir out
printf '%s\n' 'page @set.inc a.txt out.pag' 'list out.pag' 'include out.pag out.inc' \
  'check out.pag' 'page a.txt nodir/x.pag' 'y.pag' 'bogus' 'x' >session.txt
valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  "$veskan" <session.txt >session.out
(cd out && valgrind --quiet --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect "$veskan" unpage ../out.pag >../unpage.out)
grep -q ' Adding a.txt -- 2 Lines' session.out
grep -q ' Extracting b.txt -- 0 Lines' unpage.out
cmp a.txt <(tr -d '\r' <out/a.txt)
echo "memcheck: no errors"
