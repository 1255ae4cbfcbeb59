#!/usr/bin/env bash
# Runs a command against a throwaway PostgreSQL cluster that loads the
# extension from the build's stage folder (the server's extension_destdir
# setting), and removes the cluster afterwards, whatever the command did.
#   with_cluster.sh PG_BINDIR STAGE_DIR COMMAND [ARG...]
# A STAGE_DIR of "-" stages nothing: the server loads what is installed.
# The cluster lives in a new temporary folder: initdb there (as the postgres
# system user when run as root, as initdb refuses root; the user is created
# when missing), no TCP socket, only a Unix socket in that folder, trust for
# local connections. The command sees PGHOST, PGPORT, PGUSER (postgres, the
# cluster's superuser) and PGDATABASE (postgres), VERINUM_PG_LOG, the server's
# log, and PG_BINDIR first in PATH. The status is the command's.
# Where the extension cannot be loaded into the server (a build with
# sanitizers), the run is skipped with status 77 and the reason.
set -uo pipefail
bindir=$1 stage=$2
[[ $stage == - ]] || stage=$(realpath "$stage")
shift 2
if [[ -n ${VERINUM_SANITIZED:-} ]]; then
  echo "skipped: a module built with AddressSanitizer cannot be loaded into the server, whose program is not"
  exit 77
fi
for program in initdb pg_ctl postgres; do
  [[ -x $bindir/$program ]] || { echo "no $bindir/$program"; exit 1; }
done

run_as=()
if [[ $(id -u) == 0 ]]; then
  if ! id postgres >/dev/null 2>&1; then
    useradd --system --user-group --home-dir /var/lib/postgresql --no-create-home --shell /bin/bash postgres ||
      { echo "could not create the postgres user"; exit 1; }
  fi
  run_as=(runuser -u postgres --)
fi

# Under /tmp whatever TMPDIR says: a Unix socket's path must stay short.
scratch=$(mktemp -d /tmp/verinum-pg.XXXXXX)
chmod 755 "$scratch"
[[ ${#run_as[@]} == 0 ]] || chown postgres: "$scratch"
data=$scratch/data
log=$scratch/server.log
started=0
stop() {
  if ((started)); then
    "${run_as[@]}" "$bindir/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 ||
      echo "could not stop the server in $data"
  fi
  rm -rf "$scratch"
}
child=""
# A signal ends the command, then the cluster (the command runs in the
# background, as bash runs no trap while it waits for a command in the foreground).
on_signal() {
  [[ -z $child ]] || kill -TERM "$child" 2>/dev/null
  exit "$1"
}
trap stop EXIT
trap 'on_signal 130' INT
trap 'on_signal 143' TERM

# The server reads the stage as its own user: a stage it cannot reach (a build
# in a private home folder) is copied into the scratch folder.
if [[ $stage != - ]] && ((${#run_as[@]})) && ! "${run_as[@]}" test -r "$(find "$stage" -name verinum.control -print -quit)"; then
  cp -R "$stage" "$scratch/stage" && chown -R postgres: "$scratch/stage"
  stage=$scratch/stage
fi

"${run_as[@]}" "$bindir/initdb" -D "$data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$scratch/initdb.log" 2>&1 ||
  { cat "$scratch/initdb.log"; exit 1; }
# The port only names the socket file in the private folder; any will do.
port=$((20000 + RANDOM % 20000))
quoted() { printf "'%s'" "${1//\'/\'\'}"; }
{
  echo "listen_addresses = ''"
  echo "unix_socket_directories = $(quoted "$scratch")"
  echo "port = $port"
  [[ $stage == - ]] || echo "extension_destdir = $(quoted "$stage")"
  echo "fsync = off"
  echo "max_worker_processes = 8"
  echo "max_parallel_workers = 8"
} >>"$data/postgresql.conf"
started=1
"${run_as[@]}" "$bindir/pg_ctl" -D "$data" -l "$log" -w -t 60 start >/dev/null ||
  { cat "$log"; exit 1; }

export PGHOST=$scratch PGPORT=$port PGUSER=postgres PGDATABASE=postgres VERINUM_PG_LOG=$log
export PATH=$bindir:$PATH  # this server's psql and pgbench first
"$@" <&0 &
child=$!
wait "$child"
status=$?
child=""
if ((status != 0)) && [[ -s $log ]]; then
  echo "-- server log (last lines)"
  tail -n 30 "$log"
fi
exit "$status"
