# bash completion for veskan: the verb first (long and short names), then file names; a
# word that begins with @ completes the name of an include file and keeps its @.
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

  local IFS=$'\n' name rest ending
  local -a candidates=()
  COMPREPLY=()
  compopt -o nospace 2>/dev/null
  if [[ ${#before[@]} -le 1 ]]; then
    for name in $(compgen -W $'help\nh\nexit\nx\ncheck\nc\ninclude\ni\nlist\nl\npage\np\nunpage\nu' -- "$word"); do
      COMPREPLY+=("${name:keep} ")
    done
    return
  fi
  if [[ $word == @* ]]; then
    for name in $(compgen -f -- "${word#@}"); do candidates+=("@$name"); done
  else
    candidates=($(compgen -f -- "$word"))
  fi
  for name in "${candidates[@]}"; do
    # A folder goes on with a slash and no blank, a file is done.
    ending=' '
    [[ -d ${name#@} ]] && ending=/
    rest=${name:keep}
    [[ -n $rest ]] && printf -v rest %q "$rest"
    COMPREPLY+=("$rest$ending")
  done
}
complete -F _veskan veskan
