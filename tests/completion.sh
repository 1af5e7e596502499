#!/usr/bin/env bash
# The bash completion: verbs first, then file names, and include files after an at-sign.
set -euo pipefail
source "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch alpha.txt beta.inc
mkdir sub

complete_words() {  # the words of a command line; the last is the one being completed
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _veskan
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}
expect() {  # expected, then the words
  local expected=$1
  shift
  local got
  got=$(complete_words "$@")
  if [[ $got != "$expected" ]]; then
    echo "completing '$*': expected '$expected', got '$got'" >&2
    exit 1
  fi
}
expect 'c check' veskan c
expect 'u unpage' veskan u
expect 'exit' veskan e
expect 'alpha.txt' veskan check al
expect 'alpha.txt beta.inc sub' veskan page ''
expect '@beta.inc' veskan page @be
expect '@sub/' veskan page @su
echo "completion: verbs, file names and include files complete"
