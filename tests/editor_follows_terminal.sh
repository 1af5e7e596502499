#!/usr/bin/env bash
# The line editor in an interactive bash with job control, through tmux: Ctrl-Z at the
# prompt and fg draw the line again and edit it in the editor's modes; Ctrl-C on a line that
# fills two rows puts the fresh prompt on a row of its own.
set -euo pipefail
# shellcheck source=tests/tmux_screen.sh
source "$(dirname "$0")/tmux_screen.sh"
veskan=$1
work=$(mktemp -d)
session=veskan-follows-$$
trap end_session EXIT
cd "$work"

start_session 40 30 \
  "env -i HOME=$work PATH=/usr/bin:/bin TERM=xterm PS1='\$ ' bash --norc --noprofile -i"
wait_for '$' 1
tmux send-keys -t "$session" -l "cd '$work'; '$veskan'"
tmux send-keys -t "$session" Enter
wait_for_editor 'VESKAN>' 1

# Ctrl-Z, then fg: the line comes back, and Ctrl-B moves the cursor there at once.
tmux send-keys -t "$session" -l 'l abc'
wait_for_editor 'VESKAN> l abc' 1
tmux send-keys -t "$session" C-z
wait_for 'Stopped' 1
tmux send-keys -t "$session" -l 'fg'
tmux send-keys -t "$session" Enter
wait_for 'VESKAN> l abc' 2
tmux send-keys -t "$session" C-b
tmux send-keys -t "$session" -l 'X'
wait_for 'VESKAN> l abXc' 1
tmux send-keys -t "$session" Enter
wait_for ' LIST: File abXc not Found' 1

# Ctrl-C with the cursor on the first of two rows: the dropped line keeps both.
wait_for_editor 'VESKAN>' 3
tmux send-keys -t "$session" -l "list $(printf 'a%.0s' $(seq 50))"
wait_for 'aaaaaaaaaaaaaaaaaaaaaaa' 2
tmux send-keys -t "$session" C-a
# Ctrl-C only once the editor has moved the cursor: the terminal sends the signal at once.
for _ in $(seq 300); do
  [ "$(tmux display-message -p -t "$session" '#{cursor_x}')" = 8 ] && break
  sleep 0.1
done
tmux send-keys -t "$session" C-c
wait_for 'VESKAN>' 4
last=$(screen | grep -v '^$' | tail -1)
if [ "$last" != 'VESKAN>' ] || screen | grep -q '^VESKAN> a'; then
  echo "the fresh prompt shares a row with the dropped line; the screen was:" >&2
  screen >&2
  exit 1
fi
tmux send-keys -t "$session" -l 'x'
tmux send-keys -t "$session" Enter
wait_for '$' 3
echo "line editing follows the terminal: Ctrl-Z and fg, Ctrl-C on a long line"
