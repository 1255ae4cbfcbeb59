#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds on a scratch copy of its seed
# corpus; fails on the first finding, whose input is left in ARTIFACTS.
#   fuzz/run.sh BUILD_DIR [SECONDS] [ARTIFACTS]
set -euo pipefail
build=$(realpath "$1")
seconds=${2:-30}
artifacts=$(realpath -m "${3:-fuzz-artifacts}")
seeds=$(realpath "$(dirname "$0")/corpus")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"

for target in validators batch batch_threads cli generator formats table; do
  mkdir -p "$scratch/$target"
  echo "-- $target: ${seconds}s"
  if ! "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/$target-" -print_final_stats=1 \
      "$scratch/$target" "$seeds/$target" >"$scratch/$target.log" 2>&1; then
    tail -n 40 "$scratch/$target.log"
    echo "fuzz target $target found a fault; input in $artifacts"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$scratch/$target.log"
done
