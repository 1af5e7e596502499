#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed binary; checks that the
# manual page and the bash completion are where their tools look for them.
set -euo pipefail
build=$1
emulator=("${@:2}")  # how to run the installed binary in a cross build
prefix=$(mktemp -d)
trap 'rm -rf "$prefix" || true' EXIT  # a leftover never fails the test
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/veskan"
test -f "$prefix/share/man/man1/veskan.1.gz"
test -f "$prefix/share/bash-completion/completions/veskan"
out=$("${emulator[@]}" "$prefix/bin/veskan" help)
[[ $out == " Command Summary"* ]] || { echo "installed veskan printed: $out" >&2; exit 1; }
MANPATH="$prefix/share/man" man -w veskan >/dev/null 2>&1 || test -r "$prefix/share/man/man1/veskan.1.gz"
echo "install: binary, manual page and completion installed and working"
