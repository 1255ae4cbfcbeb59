#!/usr/bin/env bash
# Runs the Windows build under Wine: the end-to-end tests that need no
# terminal (all suites but Terminal) and no POSIX-only fixture, then the
# differential run against the Linux build.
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
trap wine_stop EXIT
start=$SECONDS
wine_start
# The first run of a program in a fresh prefix does its own set-up: done
# once here, so that the parallel runs below do not race through it.
timeout 120 "$WINE" "$exe" -version >/dev/null || true
echo "wine prefix ready in $((SECONDS - start)) s"

# Left out, each for a reason of the platform or of Wine, not of the program:
#   LongArgumentGetsItsWholeReport: a Windows command line holds at most
#     32767 characters, and the test passes an argument of 100000;
#   ReaderThatGoesAwayEndsTheRunQuietly: it expects death by SIGPIPE, which
#     Windows does not have; the differential run checks that the .exe ends
#     as the Linux build does with SIGPIPE ignored (status 2, no message);
#   UnreadableInput: it runs the program as another user, and Wine will not
#     start in a prefix that user does not own;
#   FifoThatEndsEarly: Windows has no FIFOs, and Wine opens a Unix one
#     without waiting for its writer;
#   ClosedStandardInputCannotBeOpened: Wine gives a program started with
#     descriptor 0 closed a handle of its own (reads fail), where Windows
#     gives none;
#   StandardOutputThatIsTheInputIsRefusedAndNothingWrittenThere: Wine cannot
#     say which file stands behind a handle it made from an inherited Unix
#     descriptor (GetFileInformationByHandle and GetFinalPathNameByHandleW
#     fail on it), so the refusal is not reached under Wine;
#   MissingInputNamedAsOutputLeavesNoFileBehind: its last case is a symbolic
#     link to a missing file, which the Windows build does not follow (see
#     followLinks in src/platform/files_win.cc).
excluded=(
  Cli.LongArgumentGetsItsWholeReport
  Batch.ReaderThatGoesAwayEndsTheRunQuietly
  Batch.UnreadableInput
  Batch.FifoThatEndsEarly
  Files.ClosedStandardInputCannotBeOpened
  Files.StandardOutputThatIsTheInputIsRefusedAndNothingWrittenThere
  Files.MissingInputNamedAsOutputLeavesNoFileBehind
)
# Terminal.* drives a pseudo-terminal, which a Windows program cannot have.
# The in-process unit tests run too: they are quick and do not care.
filter="-Terminal.*:$(IFS=:; echo "${excluded[*]}")"
echo "== end-to-end tests against verinum.exe"
# A test that fails is run once more on its own: now and then, about one
# full run in four on a busy machine, one run of the .exe under Wine gives
# no output at all, which no run of it alone has shown. A test that fails
# twice fails the run; one that passes the second time is named.
log=$(mktemp)
if ! VERINUM_TEST_BINARY="$here/wine-verinum" VERINUM_EXE="$exe" \
  "$linux/tests/verinum_tests" --gtest_brief=1 --gtest_filter="$filter" | tee "$log"; then
  failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_]*\.[A-Za-z0-9_]*\) (.*/\1/p' "$log" | paste -sd: -)
  rm -f "$log"
  [[ -n $failed ]] || exit 1
  echo "-- once more: $failed"
  VERINUM_TEST_BINARY="$here/wine-verinum" VERINUM_EXE="$exe" \
    "$linux/tests/verinum_tests" --gtest_brief=1 --gtest_filter="$failed"
  echo "-- passed the second time under Wine: $failed"
fi
rm -f "$log"

echo "== differential run: verinum.exe against the Linux build"
python3 "$here/differential.py" "$linux/verinum" "$exe"

echo "== keys at a Windows console (Wine's, on a pseudo-terminal)"
python3 "$here/console_test.py" "$exe"
