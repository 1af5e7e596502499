#!/usr/bin/env bash
# Builds the Debian package of the build and checks it with lintian: no error and no
# warning; its Depends come from dpkg-shlibdeps, and name libedit2, which the program loads
# by name for line editing.
set -euo pipefail
build=$1
for tool in lintian dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "package: skipped, $tool is not installed (tools/install-deps installs it)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work" || true' EXIT  # a leftover never fails the test
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(echo "$work"/veskan_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *"libc6 (>="* ]] || { echo "Depends lacks the libc6 version: $depends" >&2; exit 1; }
[[ $depends == *"libedit2"* ]] || { echo "Depends lacks libedit2: $depends" >&2; exit 1; }
dpkg-deb -c "$deb" | grep -q ' ./usr/share/man/man1/veskan.1.gz$'
dpkg-deb -x "$deb" "$work/root"
if readelf -S "$work/root/usr/bin/veskan" | grep -q '\.symtab'; then
  echo "the packaged binary is not stripped" >&2
  exit 1
fi
# Info tags are shown, not failed on: they name hardening that Debian's build flags add.
status=0
report=$(lintian --display-info --fail-on error,warning "$deb" 2>&1) || status=$?
grep -v '^running with root privileges' <<<"$report" || true
[[ $status -eq 0 ]] || { echo "package: lintian reports errors or warnings" >&2; exit 1; }
echo "package: $(basename "$deb") has no lintian error or warning; Depends: $depends"
