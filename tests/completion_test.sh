#!/usr/bin/env bash
# Drives the bash completion as readline would: sets the words of a command
# line, calls the completion function and compares what it offers.
set -u
source "$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" && touch numbers.txt notes.md && mkdir sub
failures=0

expect() {  # expect "WANTED REPLIES" WORD...
  local want=$1
  shift
  COMP_WORDS=(verinum "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _verinum
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  got=${got% }
  if [[ $got != "$want" ]]; then
    echo "FAIL: verinum $*: offered '$got', wanted '$want'"
    failures=$((failures + 1))
  fi
}

expect "-i -imei -isbn10 -isbn13 -issn" "-i"
expect "-createNumMod10" "-cr"
expect "-uspsmo" "-us"
expect "-o" "-o"
expect "notes.md numbers.txt" "-i" "n"
expect "numbers.txt" "-imei" "1" "-o" "nu"
expect "sub" "-o" "s"
expect "" "-isbn13" ""
expect "" "-createNumMod10" "5"

# Every type option the program knows is offered.
for option in -imei -issn -routing -isbn10 -isbn13 -upc -ean -uspsmo -bankcrd -version -help; do
  expect "$option" "$option" 
done

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "completion: all passed"
