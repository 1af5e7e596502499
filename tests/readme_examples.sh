#!/usr/bin/env bash
# Runs every console example of the README in a copy of examples/, in order, and compares
# each command's output with the lines shown under it.
set -euo pipefail
veskan=$1
root=$2
work=$(mktemp -d)
trap 'rm -rf "$work" || true' EXIT  # a leftover never fails the test
cp -r "$root/examples/." "$work"
mkdir -p "$work/bin"
ln -s "$veskan" "$work/bin/veskan"

failures=0
check() {  # command, expected output
  local got
  got=$(cd "$work" && PATH="$work/bin:$PATH" bash -c "$1" 2>&1; echo x)
  got=${got%x}
  # An output that ends in the prompt has no line end; a command may print nothing.
  [[ -z $got || $got == *$'\n' ]] || got+=$'\n'
  if [[ $got != "$2" ]]; then
    echo "README example '$1' printed:" >&2
    printf '%s' "$got" >&2
    echo "instead of:" >&2
    printf '%s' "$2" >&2
    failures=$((failures + 1))
  fi
}

in_block=0
command=""
expected=""
count=0
while IFS= read -r line; do
  if [[ $in_block -eq 0 ]]; then
    [[ $line == '```console' ]] && in_block=1
    continue
  fi
  if [[ $line == '```' || $line == '$ '* ]]; then
    if [[ -n $command ]]; then
      check "$command" "$expected"
      count=$((count + 1))
    fi
    command=""
    expected=""
    if [[ $line == '```' ]]; then
      in_block=0
    else
      command=${line#\$ }
    fi
    continue
  fi
  expected+="$line"$'\n'
done <"$root/README.md"

[[ $count -gt 0 ]] || { echo "no README examples found" >&2; exit 1; }
[[ $failures -eq 0 ]] || exit 1
echo "README: all $count examples print what the README shows"
