#!/usr/bin/env bash
# Line editing at a terminal prompt, through tmux: a file name completed with Tab, a command
# run, recalled with the up arrow and run again, and Ctrl-D ending the session.
set -euo pipefail
# shellcheck source=tests/tmux_screen.sh
source "$(dirname "$0")/tmux_screen.sh"
veskan=$1
work=$(mktemp -d)
session=veskan-edit-$$
trap end_session EXIT
cd "$work"
printf 'abc\n' >only-file.txt


start_session 100 30 "$veskan; echo SESSION-ENDED; sleep 30"
wait_for_editor 'VESKAN>' 1
tmux send-keys -t "$session" 'check only-f' Tab
wait_for 'VESKAN> check only-file.txt' 1
tmux send-keys -t "$session" Enter
wait_for ' Veskan Checksum (Hash) of only-file.txt is 38' 1
wait_for_editor 'VESKAN>' 2
tmux send-keys -t "$session" Up
wait_for 'VESKAN> check only-file.txt' 2
tmux send-keys -t "$session" Enter
wait_for ' Veskan Checksum (Hash) of only-file.txt is 38' 2
wait_for_editor 'VESKAN>' 3
tmux send-keys -t "$session" C-d
wait_for 'SESSION-ENDED' 1
echo "line editing: completion, history and end of input work"
