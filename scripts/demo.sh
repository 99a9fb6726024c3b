#!/usr/bin/env bash
# The main job: builds the demo package from demo/Demo.xml with the package builder, installs it
# under Wine by running the package (accepting the proposed folder at the prompt), shows what it
# installed, then runs the UnInstall.exe it left behind and shows that everything, the folder
# included, is gone again.
# Exits non-zero when a step fails or leaves the wrong result.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="$ROOT/build/x86_64"
"$ROOT/scripts/build.sh" x86_64 >/dev/null
"$ROOT/scripts/build.sh" host >/dev/null
. "$ROOT/scripts/wine-env.sh"

# The packaged files: the demo's own files and the uninstaller just built.
STAGE="$BUILD_DIR/demo/stage"
PACKAGE="$BUILD_DIR/demo/VarnelDemoSetup.exe"
rm -rf "$BUILD_DIR/demo"
mkdir -p "$STAGE"
cp -r "$ROOT/demo/files/." "$STAGE/"
cp "$BUILD_DIR/bin/UnInstall.exe" "$STAGE/"
"$ROOT/build/host/bin/pkgbuild" build "$ROOT/demo/Demo.xml" --base-dir "$STAGE" \
  --stub "$BUILD_DIR/bin/Install.exe" --library "$BUILD_DIR/bin/Varnel.dll" --out "$PACKAGE"
echo "== Package contents"
"$ROOT/build/host/bin/pkgbuild" list "$PACKAGE"

prepare_wine_prefix
start_wineserver
trap stop_wineserver EXIT
INSTALLED="$WINEPREFIX/drive_c/Program Files/Varnel Demo"
rm -rf "$INSTALLED"
"$WINE" reg delete 'HKCU\Software\Varnel Demo' /f >/dev/null 2>&1 || true

fail() { echo "DEMO FAILED: $*" >&2; exit 1; }
registry_value() { "$WINE" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }

echo
echo "== Installing (return at the folder prompt keeps the proposed folder)"
cd "$BUILD_DIR/demo"
printf '\r\n\r\n' | "$WINE" 'Z:\demo\VarnelDemoSetup.exe' | tr -d '\r'
echo
for f in Readme.txt Docs/Guide.txt UnInstall.exe UnInstall.xml Varnel.dll; do
  [ -f "$INSTALLED/$f" ] || fail "$f was not installed"
done
cmp -s "$ROOT/demo/files/Readme.txt" "$INSTALLED/Readme.txt" || fail "Readme.txt differs from its source"
[ "$(registry_value 'HKCU\Software\Varnel Demo' InstallPath)" = 'C:\Program Files\Varnel Demo' ] ||
  fail "the InstallPath value is wrong"
[ "$(registry_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VarnelDemo' UninstallString)" = \
  '"C:\Program Files\Varnel Demo\UnInstall.exe"' ] || fail "the uninstaller is not registered"
[ ! -e "$BUILD_DIR/demo/Varnel.dll" ] || fail "the installer left its extracted files behind"
echo "== Installed: $(cd "$INSTALLED" && find . -type f | sort | tr '\n' ' ')"
echo "== Registered: $(registry_value 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VarnelDemo' DisplayName)"

echo
echo "== Uninstalling"
printf '\r\n' | "$WINE" 'C:\Program Files\Varnel Demo\UnInstall.exe' | tr -d '\r'
echo
for f in Readme.txt Docs UnInstall.xml; do
  [ ! -e "$INSTALLED/$f" ] || fail "$f is still there after the uninstall"
done
"$WINE" reg query 'HKCU\Software\Varnel Demo' >/dev/null 2>&1 && fail "the demo's registry key is still there"
"$WINE" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VarnelDemo' >/dev/null 2>&1 &&
  fail "the uninstall registration is still there"
# The uninstaller ran as a copy of itself, which removed the program, the library and the folder.
[ ! -e "$INSTALLED" ] || fail "the installation folder is still there: $(cd "$INSTALLED" && ls | tr '\n' ' ')"
echo "== The installation folder is gone"
echo "DEMO PASSED"
