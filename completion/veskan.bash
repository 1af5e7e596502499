# bash completion for veskan: the verb first (long and short names), then the file names
# that veskan takes as one word; a word that begins with @ completes the name of an include
# file and keeps its @.
_veskan() {
  # The word as veskan will see it runs back to the last blank; COMP_WORDS splits it at
  # '@' and the other characters of COMP_WORDBREAKS. bash replaces only the part after the
  # last of them ('@' and '$' themselves staying in that part), so each reply leaves out
  # what comes before.
  local line=${COMP_LINE:0:COMP_POINT}
  local word=${line##*[[:blank:]]}
  local -a before
  read -ra before <<<"${line%"$word"}"
  local keep=0 i
  for ((i = ${#word} - 1; i >= 0; i--)); do
    if [[ $COMP_WORDBREAKS == *"${word:i:1}"* ]]; then
      keep=$((i + 1))
      [[ ${word:i:1} == [@\$] ]] && keep=$i
      break
    fi
  done

  local IFS=$'\n' name rest lead ending
  COMPREPLY=()
  compopt -o nospace 2>/dev/null
  if [[ ${#before[@]} -le 1 ]]; then
    for name in $(compgen -W $'help\nh\nexit\nx\ncheck\nc\ninclude\ni\nlist\nl\npage\np\nunpage\nu' -- "$word"); do
      COMPREPLY+=("${name:keep} ")
    done
    return
  fi
  # The names that begin with the word, each whole (compgen gives them one a line, so a
  # name holding a line feed would come in pieces), hidden ones when the word asks for them.
  local at='' path=$word tilde='' home='' restore
  [[ $word == @* ]] && at=@ path=${word#@}
  # bash expands a leading ~ or ~user of a word (not one after an @) for veskan.
  if [[ -z $at && $path == '~'*/* && ${path%%/*} =~ ^~[[:alnum:]._-]*$ ]]; then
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
  for name in "${names[@]}"; do
    # A folder goes on with a slash and no blank, a file is done.
    ending=' '
    [[ -d $name ]] && ending=/
    [[ -n $tilde ]] && name=$tilde${name#"$home"}
    [[ $name == *["$separators"]* ]] && continue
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
