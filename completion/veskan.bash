# bash completion for veskan: the verb first (long and short names), then the file names
# that veskan takes as one word; a word that begins with @ completes the name of an include
# file and keeps its @. A word typed with backslashes matches the names that bash makes of
# it, and the names come back escaped as bash escapes a file name.
_veskan() {
  # The word as veskan will see it runs back to the last blank that no backslash escapes:
  # typed is that word as typed, word the same as bash hands it on, each escaping backslash
  # dropped. COMP_WORDS splits it at '@' and the other characters of COMP_WORDBREAKS that
  # no backslash escapes; bash replaces only the part after the last of them ('@' and '$'
  # themselves staying in that part), so each reply leaves out the first keep characters
  # of word. count is the number of words before it.
  local line=${COMP_LINE:0:COMP_POINT} typed='' word='' c
  local -i count=0 keep=0 i escaped=0
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if ((escaped)); then
      escaped=0
    elif [[ $c == [[:blank:]] ]]; then
      [[ -n $typed ]] && count+=1
      typed='' word='' keep=0
      continue
    elif [[ $c == \\ ]]; then
      escaped=1 typed+=$c
      continue
    elif [[ $COMP_WORDBREAKS == *"$c"* ]]; then
      keep=$((${#word} + 1))
      [[ $c == [@\$] ]] && keep=${#word}
    fi
    typed+=$c word+=$c
  done

  local IFS=$'\n' name rest lead ending
  COMPREPLY=()
  compopt -o nospace 2>/dev/null
  if [[ $count -le 1 ]]; then
    for name in $(compgen -W $'help\nh\nexit\nx\ncheck\nc\ninclude\ni\nlist\nl\npage\np\nunpage\nu' -- "$word"); do
      COMPREPLY+=("${name:keep} ")
    done
    return
  fi
  # The names that begin with the word, each whole (compgen gives them one a line, so a
  # name holding a line feed would come in pieces), hidden ones when the word asks for them.
  local at='' path=$word tilde='' home='' restore
  [[ $word == @* ]] && at=@ path=${word#@}
  # bash expands a leading ~ or ~user of a word (not one after an @, nor one quoted) for
  # veskan.
  if [[ -z $at && $typed == '~'*/* && ${typed%%/*} =~ ^~[[:alnum:]._-]*$ ]]; then
    tilde=${path%%/*}
    eval "home=$tilde"
    path=$home${path#"$tilde"}
  fi
  restore=$(shopt -p nullglob failglob dotglob nocaseglob)
  shopt -s nullglob
  shopt -u failglob dotglob nocaseglob
  local -a names=("$path"*)
  eval "$restore"
  # veskan splits its arguments at every character of code 1 to 32 (0 cannot be in a
  # name), so a name holding one cannot be given as one word and is not offered.
  local separators=$'\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017\020'
  separators+=$'\021\022\023\024\025\026\027\030\031\032\033\034\035\036\037\040'
  # A word that begins with a double quote runs, for veskan, to the next double quote: a
  # name that begins with one is one word only when that is its last character.
  local one_quoted='^"[^"]*"$'
  for name in "${names[@]}"; do
    # A folder goes on with a slash and no blank, a file is done.
    ending=' '
    [[ -d $name ]] && ending=/
    [[ -n $tilde ]] && name=$tilde${name#"$home"}
    [[ $name == *["$separators"]* ]] && continue
    [[ $at$name == '"'* && ! $at$name =~ $one_quoted ]] && continue
    # Quoted for bash, but for the @ and the ~ that it is to expand.
    rest=$at$name
    rest=${rest:keep}
    lead=$at$tilde
    lead=${lead:keep}
    rest=${rest#"$lead"}
    [[ -n $rest ]] && printf -v rest %q "$rest"
    COMPREPLY+=("$lead$rest$ending")
  done
}
complete -F _veskan veskan
