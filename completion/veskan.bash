# bash completion for veskan: the verb first (long and short names), then file names; a
# word that begins with @ completes the name of an include file.
_veskan() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local IFS=$'\n'
  if [[ $COMP_CWORD -eq 1 ]]; then
    COMPREPLY=($(compgen -W $'help\nh\nexit\nx\ncheck\nc\ninclude\ni\nlist\nl\npage\np\nunpage\nu' -- "$cur"))
    return
  fi
  if [[ $cur == @* ]]; then
    local name
    COMPREPLY=()
    for name in $(compgen -f -- "${cur#@}"); do
      [[ -d $name ]] && name+=/
      COMPREPLY+=("@$name")
    done
    compopt -o nospace 2>/dev/null
    return
  fi
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _veskan veskan
