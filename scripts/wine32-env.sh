# Sourced by the scripts that run the 32-bit build under Wine: the prefix of wine-env.sh (inside
# the build tree, drive Z: mapping that tree only), made a 32-bit prefix run by Debian's 32-bit
# Wine. On a 64-bit machine without 32-bit support every 32-bit program runs under qemu's
# user-mode emulator (scripts/setup.sh registers it); the server stays native.
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
export WINEARCH=win32
WINE=/usr/lib/wine/wine
WINESERVER=/usr/lib/wine/wineserver64
KEEP_ALIVE="Z:\\bin\\KeepAlive.exe"

# A prefix that 64-bit Wine made in this tree cannot serve the 32-bit loader: it is made anew.
prepare_wine_prefix32() {
  if grep -qs '^#arch=win64' "$WINEPREFIX/system.reg"; then rm -rf "$WINEPREFIX"; fi
  prepare_wine_prefix
}

# Under emulation a program's start costs more than a second while the prefix's services run,
# and ten more when they must start first. They run as long as any program does, so a program
# that only sleeps keeps them up for the whole run; stopping the server ends it with the rest.
start_wineserver32() {
  start_wineserver
  (cd "$WINEPREFIX/drive_c" && exec "$WINE" "$KEEP_ALIVE" >/dev/null 2>&1 &)
}
