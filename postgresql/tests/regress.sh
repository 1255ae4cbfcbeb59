#!/usr/bin/env bash
# The extension's pg_regress tests, run in a cluster of with_cluster.sh:
#   regress.sh PG_REGRESS PG_BINDIR VERINUM TYPE_TABLE OUT_DIR TEST...
# First writes the numbers of make_records.py, checked by the tool VERINUM,
# into OUT_DIR/records (VERINUM_RECORDS), then runs the tests of sql/ and
# compares them with expected/; differences land in OUT_DIR/regression.diffs
# and are printed.
set -euo pipefail
pg_regress=$1 bindir=$2 verinum=$3 type_table=$4 out=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
[[ -x $python ]] || python=python3
rm -rf "$out" && mkdir -p "$out/records"
"$type_table" >"$out/records/types.tsv"
"$python" "$here/make_records.py" "$verinum" "$out/records/types.tsv" "$out/records"
export VERINUM_RECORDS=$out/records
status=0
"$pg_regress" --inputdir="$here" --outputdir="$out" --bindir="$bindir" --host="$PGHOST" --port="$PGPORT" \
  --user="$PGUSER" --dbname=verinum_regress "$@" || status=$?
if ((status != 0)) && [[ -f $out/regression.diffs ]]; then
  head -c 20000 "$out/regression.diffs"
fi
exit "$status"
