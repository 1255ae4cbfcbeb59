# Sourced: a scratch Wine prefix for running verinum.exe, booted once with
# its first-start time bounded, and a wine server kept up for the runs that
# follow (wine_stop ends it). Needs Debian's wine64.
export WINEDEBUG=-all WINEARCH=win64
# Wine turns the arguments into Unicode by the locale's character set.
export LC_ALL=C.UTF-8
# No .NET or HTML engine: nothing here needs them, and their installers
# would otherwise be offered on first start.
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=${WINEPREFIX:-$(mktemp -d "${TMPDIR:-/tmp}/verinum-wine-XXXXXX")}
WINE=${WINE:-$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)}
export WINE

wine_start() {
  if ! timeout "${VERINUM_WINE_BOOT_SECONDS:-300}" "$WINE" wineboot -i >/dev/null 2>&1; then
    echo "wine: the prefix $WINEPREFIX did not start within ${VERINUM_WINE_BOOT_SECONDS:-300} s" >&2
    return 1
  fi
  wineserver -p
}

wine_stop() { wineserver -k 2>/dev/null || true; }
