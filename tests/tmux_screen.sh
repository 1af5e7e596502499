# Reading a tmux session's screen, for the terminal scripts that source this file; they set
# session to the name of their tmux session first.
screen() { tmux capture-pane -t "$session" -p; }
wait_for() {  # text, how many times it must be on the screen; waits up to 30 s
  for _ in $(seq 300); do
    [ "$(screen | grep -cF -- "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  echo "never saw '$1' $2 times; the screen was:" >&2
  screen >&2
  exit 1
}
