#!/usr/bin/env bash
# The SQL benchmark of the extension: ean_bench.sql in a throwaway cluster
# that loads the extension from a build's stage folder.
#   postgresql/bench/ean_bench.sh BUILD_DIR [ROUNDS [WORKERS]]    (defaults: 9 rounds, 4 workers)
# BUILD_DIR is a configured build with the extension, e.g. build/release.
set -euo pipefail
build=$(realpath "$1")
rounds=${2:-9} workers=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)
pg_config=$(sed -n 's/^VERINUM_PG_CONFIG:FILEPATH=//p' "$build/CMakeCache.txt")
[[ -n $pg_config ]] || { echo "$build has no PostgreSQL extension (VERINUM_PG_CONFIG)"; exit 1; }
echo "$("$pg_config" --version), $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$here/../tests/with_cluster.sh" "$("$pg_config" --bindir)" "$build/postgresql/stage" \
  psql -X -q -v rounds="$rounds" -v workers="$workers" -f "$here/ean_bench.sql"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
