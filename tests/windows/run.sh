#!/usr/bin/env bash
# Runs the Windows build under Wine: the end-to-end tests that need no
# terminal and no POSIX-only fixture, then the differential run against the
# Linux build.
#
#   tests/windows/run.sh LINUX_TEST_BUILD WINDOWS_BUILD
#
# LINUX_TEST_BUILD is a build of the test preset (its verinum and
# tests/verinum_tests); WINDOWS_BUILD holds verinum.exe.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux=$(cd "$1" && pwd)
exe=$(cd "$2" && pwd)/verinum.exe
[[ -x $linux/verinum && -x $linux/tests/verinum_tests && -f $exe ]] || {
  echo "usage: $0 LINUX_TEST_BUILD WINDOWS_BUILD" >&2
  exit 2
}

# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
prefix_made_here=$([[ $WINEPREFIX == */verinum-wine-* ]] && echo yes || echo no)
trap 'wine_stop; [[ $prefix_made_here == yes ]] && rm -rf "$WINEPREFIX"' EXIT
start=$SECONDS
wine_start
echo "wine prefix ready in $((SECONDS - start)) s"

# Left out, each for a reason of the platform, not of the program:
#   LongArgumentGetsItsWholeReport: a Windows command line holds at most
#     32767 characters, and the test passes 100000;
#   UnreadableInput, ReadErrorIsReported, FailedWriteTo*, FifoThatEndsEarly,
#   OutputThatIsTheInput*, ClosedStandardOutput*, ReaderThatGoesAway*:
#     their fixtures are POSIX ones (a mode-0 file read as another user,
#     /proc/self/mem, /dev/full, a FIFO, hard and symbolic links, a closed
#     descriptor, SIGPIPE) that Wine does not hand to a Windows program as
#     they are. The differential run covers the same-file refusal by path.
excluded=(
  Cli.LongArgumentGetsItsWholeReport
  Cli.FailedWriteToTheOutputFileIsReported
  Cli.FailedWriteToStandardOutputIsReportedOnStandardError
  Cli.ClosedStandardOutputIsReportedAndNoFileTakesItsPlace
  Batch.UnreadableInput
  Batch.FifoThatEndsEarly
  Batch.ReaderThatGoesAwayEndsTheRunQuietly
  Batch.ReadErrorIsReported
  Batch.OutputThatIsTheInputIsRefusedAndTheInputKept
  Batch.FailedWriteToTheOutputFileIsReportedAfterAllReports
  Generate.FailedWriteToTheOutputFileIsReported
)
filter="Cli.*:Batch.*:Generate.*-$(IFS=:; echo "${excluded[*]}")"
echo "== end-to-end tests against verinum.exe"
VERINUM_TEST_BINARY="$here/wine-verinum" VERINUM_EXE="$exe" \
  "$linux/tests/verinum_tests" --gtest_brief=1 --gtest_filter="$filter"

echo "== differential run: verinum.exe against the Linux build"
python3 "$here/differential.py" "$linux/verinum" "$exe"
