#!/usr/bin/env bash
# Builds the 32-bit suite's package with the package builder from the i686 Install.exe and
# Varnel.dll, as a user makes a real package. The staged sources stay beside it, so that the
# tests can compare what was installed with them byte for byte.
# Usage: build-package.sh BUILD_DIR PKGBUILD PROJECT
set -euo pipefail
BUILD_DIR="$1"; PKGBUILD="$2"; PROJECT="$3"
OUT="$BUILD_DIR/package32"
STAGE="$OUT/stage"
[ -x "$PKGBUILD" ] || { echo "no package builder at $PKGBUILD (scripts/build.sh host)" >&2; exit 1; }
rm -rf "$OUT"
mkdir -p "$STAGE/Data"
cp "$BUILD_DIR/bin/UnInstall.exe" "$BUILD_DIR/bin/Halvern.dll" "$BUILD_DIR/bin/ComServer32.dll" "$STAGE/"
printf 'Installed by the 32-bit package\r\n' >"$STAGE/Readme.txt"
# A member that inflates through many buffers.
cp "$BUILD_DIR/bin/Palomet.dll" "$STAGE/Data/Payload.bin"
"$PKGBUILD" build "$PROJECT" --base-dir "$STAGE" --stub "$BUILD_DIR/bin/Install.exe" \
  --library "$BUILD_DIR/bin/Varnel.dll" --out "$OUT/VarnelI686Setup.exe" >/dev/null
# The same package with its blob in the data file beside it.
"$PKGBUILD" build "$PROJECT" --base-dir "$STAGE" --stub "$BUILD_DIR/bin/Install.exe" \
  --library "$BUILD_DIR/bin/Varnel.dll" --out "$OUT/VarnelI686DataSetup.exe" --data-file >/dev/null
