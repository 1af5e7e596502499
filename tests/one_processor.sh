#!/usr/bin/env bash
# Runs a command on one processor alone: the first of those this process may use.
set -euo pipefail
first=$(taskset -pc $$ | sed -E 's/.*: *//; s/[,-].*//')
exec taskset -c "$first" "$@"
