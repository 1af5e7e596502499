#!/usr/bin/env bash
# The manual page renders without a warning.
set -euo pipefail
page=$1
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
if command -v mandoc >/dev/null; then
  warnings+=$(mandoc -Tlint "$page" 2>&1 || true)
fi
if [[ -n $warnings ]]; then
  echo "$warnings" >&2
  exit 1
fi
echo "manual page: renders without warnings"
