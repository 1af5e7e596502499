#!/usr/bin/env bash
# shellcheck disable=SC2016 # the dollar signs in single quotes are parts of file names
# The bash completion function called as bash calls it at Tab: COMP_LINE, COMP_POINT,
# COMP_WORDS and COMP_CWORD set for the line typed, the replies in COMPREPLY compared. Only
# names that veskan takes as one word are offered, each whole.
set -uo pipefail
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub 'my home'
touch a.txt beta.inc more.inc 'my docs' myfile.txt $'new\nname' new.txt "it's" .hidden \
  $'tab\there' $'bell\aname' x=y.txt réa.txt rèb.txt sub/inner.txt 'my home/notes.txt' \
  'my home/two words' '"x"y' '"abc' '"' '"ok"' 'dol$x' 'q"r' '*star'
export HOME=$work/my\ home LC_ALL=C.UTF-8
# An interactive bash has these word breaks; the function reads them.
COMP_WORDBREAKS=$' \t\n"\'@><=;|&(:'
# shellcheck source=completion/veskan.bash
source "$script"

failures=0
# Presses Tab at the end of line and compares the replies, in order, with the rest of the
# arguments.
expect() {  # line, replies...
  local line=$1
  shift
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _veskan veskan "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local IFS='|'
  if [[ "${COMPREPLY[*]}" != "$*" ]]; then
    printf 'Tab after "%s" gave "%s" instead of "%s"\n' "$line" "${COMPREPLY[*]}" "$*" >&2
    failures=$((failures + 1))
  fi
}

expect 'veskan unp' 'unpage '
expect 'veskan p' 'page ' 'p '
# A name with a blank, a line feed, a tab or another control character is not offered, nor
# any part of one: "my" and "ne" have one completion each.
expect 'veskan check my' 'myfile.txt '
expect 'veskan check ne' 'new.txt '
expect 'veskan check ta'
expect 'veskan check be' 'beta.inc '
# What bash would take apart is quoted for bash, and veskan gets it as it is.
expect 'veskan check it' "it\\'s "
expect 'veskan check r' 'rèb.txt ' 'réa.txt '
# Folders end with a slash; hidden names only when the word asks for them.
expect 'veskan check su' 'sub/'
expect 'veskan check sub/' 'sub/inner.txt '
expect 'veskan check .h' '.hidden '
expect 'veskan check ' '\"ok\" ' '\*star ' 'a.txt ' 'beta.inc ' 'dol\$x ' "it\\'s " 'more.inc ' \
  'myfile.txt ' 'new.txt ' 'q\"r ' 'rèb.txt ' 'réa.txt ' 'sub/' 'x=y.txt '
# The at-sign of an include argument stays, in the part bash replaces after the word break.
expect 'veskan page a.txt @mo' '@more.inc '
expect 'veskan page @su' '@sub/'
# After another word break bash replaces only the part after it.
expect 'veskan check x=' 'y.txt '
# A word that begins with a double quote runs, for veskan, to the next one: a name that
# begins with one is offered only when it ends there, but after an @ it is one word.
expect 'veskan check \"' '\"ok\" '
expect 'veskan check \"x'
expect 'veskan check \"a'
expect 'veskan page @\"' '@\" ' '@\"abc ' '@\"ok\" ' '@\"x\"y '
# A word typed with backslashes is matched as bash hands it on, and escaped as bash would;
# an escaped word break is no break, and bash replaces the whole word.
expect 'veskan check dol\$' 'dol\$x '
expect "veskan check it\\'" "it\\'s "
expect 'veskan check q\"' 'q\"r '
expect 'veskan check \*' '\*star '
expect 'veskan check x\=' 'x=y.txt '
expect 'veskan check \m\y\f' 'myfile.txt '
expect 'veskan check sub\/' 'sub/inner.txt '
expect 'veskan \u' 'unpage ' 'u '
# An escaped ~ is a name of its own, no home folder.
expect 'veskan check \~/no'
# A name in the home folder: the name after ~/ decides, though the home's own has a blank,
# and the ~ stays for bash to expand. After an @ it is no home folder.
# shellcheck disable=SC2088 # the reply holds the ~ unexpanded
expect 'veskan check ~/no' '~/notes.txt '
expect 'veskan check ~/t'
expect 'veskan page @~/no'

if [[ $failures -gt 0 ]]; then exit 1; fi
echo "completion function: only names veskan takes as one word, each whole"
