#!/usr/bin/env bash
# The manual page: clean under mandoc -T lint and groff -ww, and documenting
# every number type of the type table (types.tsv: option, keyword, label).
#   tests/manual_test.sh MANUAL TYPES_TSV
# Exits 77 (skipped) when groff or mandoc is missing.
set -u
manual=$1
types=$2
for tool in groff mandoc; do
  command -v $tool >/dev/null || { echo "$tool is not installed"; exit 77; }
done
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$(groff -man -ww -z "$manual" 2>&1) || fail "groff failed"
[[ -z $out ]] || fail "groff -ww: $out"
out=$(mandoc -T lint -W all "$manual" 2>&1) || fail "mandoc -T lint: $out"
[[ -z $out ]] || fail "mandoc -T lint: $out"

# Each type option has its own entry, and each keyword is listed for batch files.
batch=$(sed -n '/^\.SH BATCH FILES/,/^\.SH /p' "$manual")
while IFS=$'\t' read -r option keyword _; do
  grep -qx "\.BI \\\\${option} \" number\"" "$manual" || fail "no entry for $option"
  grep -qx "\.BR\? ${keyword} *,\?" <<<"$batch" || fail "keyword $keyword missing under BATCH FILES"
done <"$types"

((failures)) && exit 1
echo "manual: all passed"
