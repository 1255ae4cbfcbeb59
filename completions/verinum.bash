# bash completion for verinum
_verinum() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    -i | -o)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    -imei | -issn | -routing | -isbn10 | -isbn13 | -upc | -ean | -uspsmo | -bankcrd | -createNumMod10)
      COMPREPLY=()  # a number or a pattern
      return
      ;;
  esac
  local options="-imei -issn -routing -isbn10 -isbn13 -upc -ean -uspsmo -bankcrd -createNumMod10 -i -o -version -help"
  COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _verinum verinum
