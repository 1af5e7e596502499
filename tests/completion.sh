#!/usr/bin/env bash
# shellcheck disable=SC2016 # the dollar signs in single quotes are parts of file names
# The bash completion in a real interactive bash, through tmux: the script sourced, words
# typed, Tab pressed and the screen read. Verbs first, then file names; a word that begins
# with @ keeps it, a folder ends with a slash and no blank, and only names that veskan takes
# as one word are offered.
set -euo pipefail
# shellcheck source=tests/tmux_screen.sh
source "$(dirname "$0")/tmux_screen.sh"
script=$1
veskan=$2
work=$(mktemp -d)
session=veskan-complete-$$
trap end_session EXIT
cd "$work"
printf 'a.txt\n' >more.inc
printf 'x\n' >a.txt
touch beta.inc 'my docs' myfile.txt $'new\nname' new.txt '"x"y' '"abc' '"ok"' 'dol$x' "a'b" \
  'q"r' '*star'
mkdir sub
mkdir bin
ln -s "$veskan" bin/veskan

# Types text, presses Tab (twice with a third argument) and then Z, which shows where the
# completion ended; waits for the line to read expected and Z, then empties the line. No
# command runs between the cases, so bash's line editor keeps the terminal and the keys of
# the next case never meet the terminal's own echo; the line emptied holds no Z any more.
complete_as() {
  tmux send-keys -t "$session" -l -- "$1"
  tmux send-keys -t "$session" Tab
  [ $# -gt 2 ] && tmux send-keys -t "$session" Tab
  tmux send-keys -t "$session" -l Z
  wait_for "\$ $2Z" 1
  tmux send-keys -t "$session" C-e C-u
}

start_session 150 20 \
  "env -i HOME=$work PATH=$work/bin:/usr/bin:/bin TERM=xterm PS1='\$ ' bash --norc --noprofile"
wait_for '$' 1
tmux send-keys -t "$session" -l "source '$script'; cd '$work'; clear; echo sourced"
tmux send-keys -t "$session" Enter
# The next prompt is drawn once bash's line editor has the terminal again.
wait_for_screen $'sourced\n$'

complete_as 'veskan unp' 'veskan unpage '
complete_as 'veskan page @mo' 'veskan page @more.inc '
complete_as 'veskan page a.txt @be' 'veskan page a.txt @beta.inc '
complete_as 'veskan page @su' 'veskan page @sub/'
complete_as 'veskan page su' 'veskan page sub/'
# Names that veskan would split are not offered, nor the parts of one with a line feed.
complete_as 'veskan check my' 'veskan check myfile.txt '
complete_as 'veskan check ne' 'veskan check new.txt '
tmux send-keys -t "$session" -l 'veskan page @'
tmux send-keys -t "$session" Tab Tab
wait_for '@more.inc' 1
tmux send-keys -t "$session" C-u
complete_as 'veskan l' 'veskan l' again
# A name that begins with a double quote is one word for veskan only when it ends with the
# next; a word typed with backslashes completes, escaped as bash escapes a file name.
complete_as 'veskan l \"' 'veskan l \"ok\" '
complete_as 'veskan l dol\$' 'veskan l dol\$x '
complete_as "veskan l a\\'" "veskan l a\\'b "
complete_as 'veskan l q\"' 'veskan l q\"r '
complete_as 'veskan l \*' 'veskan l \*star '

# And run: the include file is packed as one, so its component is added.
tmux send-keys -t "$session" -l 'veskan page @mo'
tmux send-keys -t "$session" Tab
tmux send-keys -t "$session" -l 'out.pag'
tmux send-keys -t "$session" Enter
wait_for ' Adding a.txt -- 1 Lines' 1
# And a name completed from an escaped word reaches veskan whole.
tmux send-keys -t "$session" -l 'veskan c \"o'
tmux send-keys -t "$session" Tab Enter
wait_for ' Veskan Checksum (Hash) of "ok" is 0' 1
tmux send-keys -t "$session" -l 'veskan c dol\$'
tmux send-keys -t "$session" Tab Enter
wait_for ' Veskan Checksum (Hash) of dol$x is 0' 1
echo "completion: verbs, file names, folders and include files complete in bash"
