# Sourced by the scripts that run Windows programs under Wine. Needs BUILD_DIR set to a build
# tree; the Wine prefix lives inside it, and its drive Z: maps that build tree only, so that
# no program under test can reach the rest of the host's files.
export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEDEBUG=-all
# The menu builder would turn the shortcuts that installs create into host menu entries. A test
# case may add load orders of its own through WINE_EXTRA_DLLOVERRIDES (its ctest ENVIRONMENT):
# Wine reads them when a process starts, from the environment it got from its host parent.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINE_EXTRA_DLLOVERRIDES:+;$WINE_EXTRA_DLLOVERRIDES}"
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

wine_prefix_ready() {
  [ -f "$WINEPREFIX/system.reg" ] && [ "$(readlink "$WINEPREFIX/dosdevices/z:")" = "$BUILD_DIR" ]
}

# Creates the prefix on first use (about ten seconds) and confines drive Z: to the build tree.
prepare_wine_prefix() {
  wine_prefix_ready && return 0
  mkdir -p "$WINEPREFIX"
  "$WINE" wineboot -i >/dev/null 2>&1 || true
  "$WINESERVER" -w
  rm -f "$WINEPREFIX/dosdevices/z:"
  ln -s "$BUILD_DIR" "$WINEPREFIX/dosdevices/z:"
  mkdir -p "$WINEPREFIX/drive_c/work"
}

# A persistent server makes each later program start in a tenth of a second. One program is
# run at once, so that the server and the prefix's services are up before tests start in parallel.
start_wineserver() {
  "$WINESERVER" -p >/dev/null 2>&1 || true  # fails only when one already runs
  "$WINE" cmd.exe /c exit >/dev/null 2>&1 || true
}
stop_wineserver() { "$WINESERVER" -k >/dev/null 2>&1 || true; }
