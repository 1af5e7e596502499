#!/usr/bin/env bash
# Runs a command with its temporary folder on a tmpfs (/dev/shm), where file systems differ
# most from a disk's: room set aside counts against the file size limit, for one. Skipped
# (77) where /dev/shm is no tmpfs.
set -euo pipefail
if [[ $(stat -f -c %T /dev/shm 2>/dev/null) != tmpfs ]]; then
  echo "no tmpfs at /dev/shm"
  exit 77
fi
folder=$(mktemp -d /dev/shm/veskan-tmpfs-XXXXXX)
trap 'rm -rf "$folder"' EXIT
TMPDIR=$folder "$@"
