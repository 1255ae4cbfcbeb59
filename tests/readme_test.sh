#!/usr/bin/env bash
# The README's paragraph on batch files names every keyword of the type table
# (types.tsv: option, keyword, label) and `detect`.
#   tests/readme_test.sh README TYPES_TSV
set -u
readme=$1
types=$2
paragraph=$(awk '/^Each line holds a number, a comma and a lower-case keyword/ { on = 1 } on && /^$/ { exit } on' "$readme")
[[ -n $paragraph ]] || { echo "FAIL: no paragraph on batch keywords"; exit 1; }
failures=0
for keyword in $(cut -f2 "$types") detect; do
  grep -q "\`$keyword\`" <<<"$paragraph" || { echo "FAIL: keyword $keyword missing"; failures=$((failures + 1)); }
done
((failures)) && exit 1
echo "readme: all keywords named"
