# shellcheck shell=bash disable=SC2154 # session and work come from the sourcing script
# A tmux session for the terminal scripts that source this file; they set session to its
# name and work to their folder first. Each session has a tmux server of its own, so that
# ending it ends nothing of anyone else's, and no configuration file, so that the terminal
# type, keys and rows are tmux's own whoever runs the test.
tmux() { command tmux -L "$session" -f /dev/null "$@"; }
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

# Waits until the screen shows exactly text (trailing blank rows aside); up to 30 s.
wait_for_screen() {  # text
  for _ in $(seq 300); do
    [ "$(screen)" = "$1" ] && return 0
    sleep 0.1
  done
  echo "never saw the screen as:" >&2
  echo "$1" >&2
  echo "the screen was:" >&2
  screen >&2
  exit 1
}

# Waits until the newest child of the pane's shell sleeps in ppoll: the line editor has the
# terminal and waits for a key, and follows a signal of the terminal from there. Waits up
# to 30 s.
wait_for_poll() {
  local child call ppoll_call
  # The number as /proc/PID/syscall shows it: the host's, under an emulator too.
  ppoll_call=$(printf '#include <sys/syscall.h>\nSYS_ppoll\n' | c++ -E -P -)
  for _ in $(seq 300); do
    child=$(pgrep -n -P "$pane_pid") &&
      read -r call _ <"/proc/$child/syscall" 2>/dev/null && [ "$call" = "$ppoll_call" ] &&
      return 0
    sleep 0.1
  done
  echo "the program never waited in ppoll (system call $ppoll_call; last seen: ${call:-none})" >&2
  screen >&2
  exit 1
}

# Waits for a prompt to be on the screen so many times, and then until the line editor
# waits for a key. The editor shows its prompt just before it takes the terminal over;
# keys sent before that would be echoed and held by the terminal itself.
wait_for_editor() {  # prompt, how many times it must be on the screen
  wait_for "$1" "$2"
  wait_for_poll
}

# Starts the session running command, and notes the processes to wait for at the end.
start_session() {  # width, height, command
  tmux new-session -d -s "$session" -x "$1" -y "$2" "$3"
  server_pid=$(tmux display-message -p -t "$session" '#{pid}')
  pane_pid=$(tmux display-message -p -t "$session" '#{pane_pid}')
  socket=$(tmux display-message -p -t "$session" '#{socket_path}')
}

# The processes still running (zombies do nothing) of the pane's terminal session and the
# server.
still_running() {
  {
    [ -n "${pane_pid:-}" ] && ps -o pid= -o stat= -s "$pane_pid"
    [ -n "${server_pid:-}" ] && ps -o pid= -o stat= -p "$server_pid"
  } 2>/dev/null | awk '$2 !~ /^Z/ { print $1 }'
}

# Ends the server and waits until it and every process of the pane's terminal session are
# gone, since a shell that is hung up still writes its history into the work folder; only
# then is the folder removed. The test's verdict is already set: nothing here changes it.
end_session() {  # the trap on EXIT
  local status=$? left
  set +e
  tmux kill-server 2>/dev/null
  for wait in 300 50; do
    for _ in $(seq "$wait"); do
      left=$(still_running)
      [ -z "$left" ] && break 2
      sleep 0.1
    done
    # shellcheck disable=SC2086 # one process id a word
    kill -KILL $left 2>/dev/null
  done
  rm -rf "$work" ${socket:+"$socket"}
  exit "$status"
}
