#!/usr/bin/env bash
# The main job: installs what is missing (scripts/setup.sh), builds the demo package from
# demo/Demo.xml with the package builder, installs it under Wine on a virtual display (accepting
# the proposed folder at the prompt and the licence from the keyboard, with a screenshot of the
# licence saved next to the package), shows what it installed, then runs the UnInstall.exe it
# left behind and shows that everything is gone again. Last, it installs and uninstalls the
# package once more silently with /S and /LOG=, as deployment tools do: no input, no window.
# Exits non-zero when a step fails or leaves the wrong result; the last line is DEMO PASSED.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="$ROOT/build/x86_64"
# What the build and Wine need, installed when missing (silent when everything is there), so
# that the demo runs alone on a fresh machine.
bash "$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" x86_64 >/dev/null
"$ROOT/scripts/build.sh" host >/dev/null
. "$ROOT/scripts/wine-env.sh"

DEMO_DIR="$BUILD_DIR/demo"
STAGE="$DEMO_DIR/stage"
PACKAGE="$DEMO_DIR/VarnelDemoSetup.exe"
SCREENSHOT="$DEMO_DIR/VarnelDemoLicense.png"
INSTALLED="$WINEPREFIX/drive_c/Program Files/Varnel Demo"
DEMO_KEY='HKCU\Software\Varnel Demo'
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VarnelDemo'
CLASS_KEY='HKCR\CLSID\{6E3C1D2A-51B7-4F0E-9A8C-3D2B1F4E5A60}'
PROGID_KEY='HKCR\VarnelDemo.Greeter'
EXTENSION_KEY='HKCU\Software\Classes\.varneldemo'
DOCUMENT_KEY='HKCU\Software\Classes\VarnelDemo.Document'
ENVIRONMENT_KEY='HKCU\Environment'
# The user's PATH before the install, which the uninstall must give back as it was.
USER_PATH='C:\Varnel Existing\bin;%SystemRoot%\Varnel Extra'

fail() { echo "DEMO FAILED: $*" >&2; exit 1; }
registry_value() {
  "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
default_value() {
  "$WINE" reg query "$1" /ve 2>/dev/null | tr -d '\r' | awk '$1 == "(Default)" { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
key_exists() { "$WINE" reg query "$1" >/dev/null 2>&1; }
expect_value() {  # key, value name, expected data as reg.exe shows it
  local actual
  actual="$(registry_value "$1" "$2")"
  [ "$actual" = "$3" ] || fail "$1\\$2 is '$actual', expected '$3'"
}

# The packaged files: the demo's own files, its program and COM server, the uninstaller and the
# two plug-ins, all just built.
rm -rf "$DEMO_DIR"
mkdir -p "$STAGE"
cp -r "$ROOT/demo/files/." "$STAGE/"
for f in UnInstall.exe Halvern.dll Palomet.dll DemoServer.dll DemoTool.exe; do
  cp "$BUILD_DIR/bin/$f" "$STAGE/"
done
"$ROOT/build/host/bin/pkgbuild" build "$ROOT/demo/Demo.xml" --base-dir "$STAGE" \
  --stub "$BUILD_DIR/bin/Install.exe" --library "$BUILD_DIR/bin/Varnel.dll" --out "$PACKAGE"
echo "== Package contents"
"$ROOT/build/host/bin/pkgbuild" list "$PACKAGE"

# A virtual display of a fixed size for the licence dialog. Wine's desktop takes the display
# of the first program that starts in the prefix, so any running server is stopped first.
XVFB_PID=
WATCH_PID=
cleanup() {
  if [ -n "$WATCH_PID" ]; then kill "$WATCH_PID" 2>/dev/null || true; fi
  stop_wineserver
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$DEMO_DIR/display" >/dev/null 2>&1 &
XVFB_PID=$!
# Up to 30 seconds: on a busy machine the server may take a while to come up.
for _ in $(seq 300); do [ -s "$DEMO_DIR/display" ] && break; sleep 0.1; done
[ -s "$DEMO_DIR/display" ] || fail "the virtual display did not start"
export DISPLAY=":$(cat "$DEMO_DIR/display")"

stop_wineserver
prepare_wine_prefix
start_wineserver
rm -rf "$INSTALLED"
for key in "$DEMO_KEY" "$UNINSTALL_KEY" "$CLASS_KEY" "$PROGID_KEY" "$EXTENSION_KEY" "$DOCUMENT_KEY"; do
  "$WINE" reg delete "$key" /f >/dev/null 2>&1 || true
done
"$WINE" reg add "$ENVIRONMENT_KEY" /v PATH /t REG_EXPAND_SZ /d "$USER_PATH" /f >/dev/null
# The Start menu's programs folder of the user Wine runs as.
ROAMING="$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -path '*/AppData/Roaming' ! -path '*/Public/*' | head -n 1)"
[ -n "$ROAMING" ] || fail "the prefix has no user profile"
PROGRAMS_MENU="$ROAMING/Microsoft/Windows/Start Menu/Programs"
SHORTCUT="$PROGRAMS_MENU/Varnel Demo/Demo Tool.lnk"
rm -rf "$PROGRAMS_MENU/Varnel Demo"
path_type() {
  "$WINE" reg query "$ENVIRONMENT_KEY" /v PATH 2>/dev/null | tr -d '\r' | awk '$1 == "PATH" { print $2 }'
}

# The licence dialog is accepted the way a user without a mouse would: its window gets the
# keyboard focus, and Alt+A presses "I accept".
accept_license() {
  local window
  window="$(timeout 60 xdotool search --sync --limit 1 --onlyvisible --name '^License$')" || return 1
  xdotool windowfocus --sync "$window"
  sleep 1  # let the window draw itself before it is photographed
  import -window root "$SCREENSHOT"
  xdotool key --clearmodifiers alt+a
}

echo
echo "== Installing (return at the folder prompt keeps the proposed folder; the licence is accepted with Alt+A)"
cd "$DEMO_DIR"
printf '\r\n\r\n' | "$WINE" 'Z:\demo\VarnelDemoSetup.exe' > install.log 2>&1 &
install_pid=$!
accept_license || { kill "$install_pid" 2>/dev/null; fail "the licence dialog did not show"; }
for _ in $(seq 600); do kill -0 "$install_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$install_pid" 2>/dev/null; then
  kill "$install_pid" 2>/dev/null || true
  tr -d '\r' < install.log
  fail "the installer did not end within a minute of the licence being accepted"
fi
install_status=0
wait "$install_pid" || install_status=$?
tr -d '\r' < install.log
echo
[ "$install_status" -eq 0 ] || fail "the installer ended with exit code $install_status"
grep -qx 'License accepted' <(tr -d '\r' < install.log) || fail "the licence was not accepted"
[ -s "$SCREENSHOT" ] || fail "no screenshot of the licence dialog"

for f in Readme.txt Docs/Guide.txt Docs/Changes.txt Tools/DemoTool.exe UnInstall.exe Halvern.dll Palomet.dll \
         DemoServer.dll Settings.ini UnInstall.xml Varnel.dll; do
  [ -f "$INSTALLED/$f" ] || fail "$f was not installed"
done
[ ! -e "$INSTALLED/License.txt" ] || fail "the licence text was kept after it was accepted"
cmp -s "$ROOT/demo/files/Readme.txt" "$INSTALLED/Readme.txt" || fail "Readme.txt differs from its source"
grep -q 'FirstRun=1' "$INSTALLED/Settings.ini" || fail "DemoTool.exe did not write its settings"
expect_value "$DEMO_KEY" InstallPath 'C:\Program Files\Varnel Demo'
expect_value "$DEMO_KEY" DataFolder '%APPDATA%\Varnel Demo'
expect_value "$DEMO_KEY" Version 0x10000
expect_value "$DEMO_KEY" Signature 5641524E
expect_value "$DEMO_KEY\\Settings" Colour blue
expect_value "$DEMO_KEY\\Settings" Width 0x230
expect_value "$DEMO_KEY\\Settings" Window 30029001
[ "$(default_value "$CLASS_KEY\\InprocServer32")" = 'C:\Program Files\Varnel Demo\DemoServer.dll' ] ||
  fail "the COM server is not registered"
uninstall_command="$(registry_value "$UNINSTALL_KEY" UninstallString)"
case "$uninstall_command" in
  'C:\Program Files\Varnel Demo\UnInstall.exe' | '"C:\Program Files\Varnel Demo\UnInstall.exe"') ;;
  *) fail "the uninstaller is not registered (UninstallString '$uninstall_command')" ;;
esac
[ -s "$SHORTCUT" ] || fail "the Start menu shortcut $SHORTCUT was not made"
expect_value "$ENVIRONMENT_KEY" PATH "$USER_PATH;C:\Program Files\Varnel Demo\Tools"
[ "$(path_type)" = REG_EXPAND_SZ ] || fail "PATH is no longer an expandable value"
[ "$(default_value "$EXTENSION_KEY")" = VarnelDemo.Document ] || fail "the file type is not associated"
[ "$(default_value "$DOCUMENT_KEY\\shell\\open\\command")" = '"C:\Program Files\Varnel Demo\Tools\DemoTool.exe" "%1"' ] ||
  fail "the open command is '$(default_value "$DOCUMENT_KEY\\shell\\open\\command")'"
[ ! -e "$DEMO_DIR/Varnel.dll" ] || fail "the installer left its extracted files behind"
echo "== Installed: $(cd "$INSTALLED" && find . -type f | sort | tr '\n' ' ')"
echo "== Registered in the list of installed programs:"
"$WINE" reg query "$UNINSTALL_KEY" | tr -d '\r' | grep -E 'REG_' || true
echo "== COM server: $(default_value "$CLASS_KEY") in $(default_value "$CLASS_KEY\\InprocServer32")"
echo "== Start menu shortcut: ${SHORTCUT#$WINEPREFIX/}"
echo "== User PATH: $(registry_value "$ENVIRONMENT_KEY" PATH)"
echo "== Opening .varneldemo files runs: $(default_value "$DOCUMENT_KEY\\shell\\open\\command")"
echo "== Licence dialog screenshot: $SCREENSHOT"

echo
echo "== Uninstalling"
uninstall_status=0
printf '\r\n' | "$WINE" 'C:\Program Files\Varnel Demo\UnInstall.exe' > uninstall.log 2>&1 || uninstall_status=$?
tr -d '\r' < uninstall.log
echo
[ "$uninstall_status" -eq 0 ] || fail "the uninstaller ended with exit code $uninstall_status"
grep -q '^Success' <(tr -d '\r' < uninstall.log) || fail "the uninstall did not succeed"

# The uninstall is finished when UnInstall.exe ends: its copy has moved the program and the
# library away and removed the folder before that.
left_in_folder() { [ -d "$INSTALLED" ] && (cd "$INSTALLED" && find . -mindepth 1 | sort | tr '\n' ' '); }
[ ! -e "$INSTALLED" ] || fail "the installation folder is still there: $(left_in_folder)"
echo "== The installation folder is gone"
# The class keys .varneldemo and VarnelDemo.Document are shared keys, which an uninstall keeps;
# the open command below them goes.
for key in "$DEMO_KEY" "$UNINSTALL_KEY" "$CLASS_KEY" "$PROGID_KEY" "$DOCUMENT_KEY\\shell\\open\\command"; do
  ! key_exists "$key" || fail "$key is still there after the uninstall"
done
[ ! -e "$SHORTCUT" ] || fail "the Start menu shortcut is still there"
[ ! -e "$PROGRAMS_MENU/Varnel Demo" ] || fail "the Start menu folder Varnel Demo is still there"
expect_value "$ENVIRONMENT_KEY" PATH "$USER_PATH"
[ "$(path_type)" = REG_EXPAND_SZ ] || fail "PATH is no longer an expandable value"
echo "== The shortcut, the PATH entry and the open command are gone; PATH is as it was"

# As a deployment tool runs it: /S and /LOG=, no input at all, the display still there. A
# licence dialog or a question would block the run, so each program must end within the bound.
echo
echo "== Silent install and uninstall with /S /LOG=, without input"
SILENT_INSTALL_LOG="$DEMO_DIR/silent-install.log"
SILENT_UNINSTALL_LOG="$DEMO_DIR/silent-uninstall.log"
# Any window that becomes visible during the silent runs is noted here.
WINDOWS_SEEN="$DEMO_DIR/windows-seen.txt"
: >"$WINDOWS_SEEN"
watch_windows() {
  while :; do
    xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r id; do
      xdotool getwindowname "$id" 2>/dev/null
    done >>"$WINDOWS_SEEN"
    sleep 0.2
  done
}
watch_windows &
WATCH_PID=$!
silent_run() {  # log file, then the program and its arguments; echoes the exit code
  local log="$1" status=0
  shift
  timeout 120 "$WINE" "$@" "/LOG=Z:\\demo\\$(basename "$log")" </dev/null >"$log.console" 2>&1 || status=$?
  echo "$status"
}
log_has() { grep -qxF "$2" <(tr -d '\r' <"$1") || fail "$(basename "$1") lacks the line '$2'"; }
install_status="$(silent_run "$SILENT_INSTALL_LOG" 'Z:\demo\VarnelDemoSetup.exe' /S)"
tr -d '\r' <"$SILENT_INSTALL_LOG"
echo
[ "$install_status" -eq 0 ] || fail "the silent install ended with exit code $install_status (124: it waited)"
log_has "$SILENT_INSTALL_LOG" 'License accepted without being shown: the install is silent'
log_has "$SILENT_INSTALL_LOG" 'Outcome: succeeded'
log_has "$SILENT_INSTALL_LOG" 'Exit code: 0'
for f in Readme.txt Tools/DemoTool.exe UnInstall.exe Varnel.dll; do
  [ -f "$INSTALLED/$f" ] || fail "the silent install did not install $f"
done
quiet_command="$(registry_value "$UNINSTALL_KEY" QuietUninstallString)"
[ "$quiet_command" = '"C:\Program Files\Varnel Demo\UnInstall.exe" /S' ] ||
  fail "QuietUninstallString is '$quiet_command'"
uninstall_status="$(silent_run "$SILENT_UNINSTALL_LOG" 'C:\Program Files\Varnel Demo\UnInstall.exe' /S)"
tr -d '\r' <"$SILENT_UNINSTALL_LOG"
echo
kill "$WATCH_PID" 2>/dev/null || true
wait "$WATCH_PID" 2>/dev/null || true
[ "$uninstall_status" -eq 0 ] || fail "the silent uninstall ended with exit code $uninstall_status (124: it waited)"
log_has "$SILENT_UNINSTALL_LOG" 'Outcome: succeeded'
log_has "$SILENT_UNINSTALL_LOG" 'Exit code: 0'
[ ! -e "$INSTALLED" ] || fail "the installation folder is still there after the silent uninstall: $(left_in_folder)"
for key in "$DEMO_KEY" "$UNINSTALL_KEY"; do
  ! key_exists "$key" || fail "$key is still there after the silent uninstall"
done
[ ! -s "$WINDOWS_SEEN" ] || fail "windows showed during the silent runs: $(sort -u "$WINDOWS_SEEN" | tr '\n' ' ')"
echo "== Silent runs: exit codes 0, logs complete, no window shown, nothing left"
echo "DEMO PASSED"
