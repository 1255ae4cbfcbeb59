#!/usr/bin/env bash
# Installs a release build into a scratch prefix and checks what lands there,
# builds a small project against the installed CMake package, and builds the
# .deb package, unpacks it and runs the binary inside it.
#   tests/install_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$(dirname "$0")/..")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "-- cmake --install"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for f in bin/verinum share/man/man1/verinum.1 share/bash-completion/completions/verinum \
         include/verinum/verinum.h lib/cmake/Verinum/VerinumConfig.cmake; do
  [[ -f $scratch/prefix/$f ]] || { echo "missing $f"; exit 1; }
done
out=$("$scratch/prefix/bin/verinum" -isbn13 9780070635463)
[[ $out == $'\n\n'"9780070635463 (ISBN-13) -  VALID" ]] || { echo "installed binary said: $out"; exit 1; }

echo "-- manual page"
groff -man -ww -z "$source_dir/doc/verinum.1"
if command -v mandoc >/dev/null; then mandoc -T lint "$source_dir/doc/verinum.1"; fi

echo "-- consumer project"
cmake -S "$source_dir/tests/consumer" -B "$scratch/consumer" -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/consumer" >/dev/null
"$scratch/consumer/consumer"

echo "-- Debian package"
(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb=$(ls "$scratch"/deb/verinum_*.deb)
dpkg-deb -x "$deb" "$scratch/unpacked"
for f in usr/bin/verinum usr/share/man/man1/verinum.1 usr/share/bash-completion/completions/verinum \
         usr/share/doc/verinum/copyright; do
  [[ -f $scratch/unpacked/$f ]] || { echo "missing $f in $deb"; exit 1; }
done
"$scratch/unpacked/usr/bin/verinum" -version >/dev/null || [[ $? == 2 ]]
out=$("$scratch/unpacked/usr/bin/verinum" -bankcrd 4111111111111111)
[[ $out == $'\n\n'"4111111111111111 (BANK CARD) -  VALID" ]] || { echo "packaged binary said: $out"; exit 1; }
echo "install: all passed ($(basename "$deb"))"
