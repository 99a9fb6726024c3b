#!/usr/bin/env bash
# A signed package from start to end, the way a publisher makes one: a test certificate made with
# openssl; Varnel.dll and UnInstall.exe signed before the build (they are installed byte for byte)
# and Install.exe signed too, as a stub taken from a signed release would be; the package built by
# the kit's own pkgbuild.exe, then signed with osslsigncode. The package must verify, install
# silently with both signed files intact, uninstall, and fail verification once one byte of a
# payload is changed. The builder must have removed the stub's old signature completely: no
# certificate directory entry, no certificate bytes left in the file, a valid header checksum.
# Usage: signed-package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
SOURCE_DIR="$1"
BUILD_DIR="$(cd "$2" && pwd)"
. "$SOURCE_DIR/scripts/wine-env.sh"

fail() { echo "FAILED: $*" >&2; exit 1; }
for tool in openssl osslsigncode python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

# Inside the build tree, which the prefix's drive Z: maps: Z:\signing is this folder.
WORK="$BUILD_DIR/signing"
WORK_WIN='Z:\signing'
TARGET_WIN='C:\work\signing\Signed App'
TARGET="$WINEPREFIX/drive_c/work/signing/Signed App"
UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VarnelSigningTest'
rm -rf "$WORK" "$(dirname "$TARGET")"
mkdir -p "$WORK/stage"
prepare_wine_prefix
"$WINE" reg delete "$UNINSTALL_KEY" /f >/dev/null 2>&1 || true

# Two signers: the publisher, and whoever signed the stub before (the kit's release, say), whose
# certificate must not survive in the package.
certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$2" \
    -keyout "$WORK/$1.key" -out "$WORK/$1.pem" 2>/dev/null
}
certificate publisher 'Varnel Signing Test'
certificate release 'Varnel Release Test'
openssl x509 -in "$WORK/release.pem" -outform DER -out "$WORK/release.der"
sign() {
  local signer="${3:-publisher}"
  osslsigncode sign -certs "$WORK/$signer.pem" -key "$WORK/$signer.key" -in "$1" -out "$2" >/dev/null
}
verifies() { osslsigncode verify -CAfile "$WORK/publisher.pem" "$1" >"$WORK/verify.txt" 2>&1; }

sign "$BUILD_DIR/bin/Install.exe" "$WORK/Install.exe" release
sign "$BUILD_DIR/bin/Varnel.dll" "$WORK/Varnel.dll"
sign "$BUILD_DIR/bin/UnInstall.exe" "$WORK/stage/UnInstall.exe"
printf 'Signed and sealed\r\n' >"$WORK/stage/Readme.txt"
cat >"$WORK/Project.xml" <<'EOF'
<qiv version="205" id="VarnelSigningTest" name="Varnel Signing Test" instpath="[Program Files]\Varnel Signing Test" instpathedit="2" uninstall="1">
<group name="Main" path="[Install Path]" filedeletion="1" dirdeletion="1">
<file>UnInstall.exe</file>
<file>Readme.txt</file>
</group>
</qiv>
EOF

# The Windows programs' output goes to files, never to ctest's pipe, which a process they start
# could keep open.
"$WINE" "$BUILD_DIR/bin/pkgbuild.exe" build "$WORK_WIN\\Project.xml" --base-dir "$WORK_WIN\\stage" \
  --stub "$WORK_WIN\\Install.exe" --library "$WORK_WIN\\Varnel.dll" --out "$WORK_WIN\\Package.exe" \
  >"$WORK/pkgbuild.txt" 2>&1 || { cat "$WORK/pkgbuild.txt"; fail "pkgbuild refused the signed stub"; }

# The built package: unsigned, nothing past its last section, the stub's certificate nowhere.
python3 - "$WORK/Package.exe" "$WORK/release.der" <<'EOF' || fail "the stub's signature was not removed cleanly"
import struct, sys
data = open(sys.argv[1], "rb").read()
certificate = open(sys.argv[2], "rb").read()
pe = struct.unpack_from("<I", data, 0x3C)[0]
sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
optional = pe + 24
pe32plus = struct.unpack_from("<H", data, optional)[0] == 0x20B
directories = optional + (112 if pe32plus else 96)
problems = []
table = struct.unpack_from("<II", data, directories + 4 * 8)
if table != (0, 0):
    problems.append("certificate directory entry %s" % (table,))
end = 0
for i in range(sections):
    size, pointer = struct.unpack_from("<II", data, optional + optional_size + 40 * i + 16)
    end = max(end, pointer + size)
if len(data) != end:
    problems.append("%d bytes past the last section" % (len(data) - end))
if data.find(certificate) >= 0:
    problems.append("the stub's certificate is still in the file")
checksum_at = optional + 64
total = 0
for i in range(0, len(data), 2):
    if i == checksum_at or i == checksum_at + 2:
        continue
    total += data[i] | (data[i + 1] << 8 if i + 1 < len(data) else 0)
    total = (total & 0xFFFF) + (total >> 16)
if (total + len(data)) & 0xFFFFFFFF != struct.unpack_from("<I", data, checksum_at)[0]:
    problems.append("header checksum wrong")
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
EOF

sign "$WORK/Package.exe" "$WORK/SignedPackage.exe"
verifies "$WORK/SignedPackage.exe" || { cat "$WORK/verify.txt"; fail "the signed package does not verify"; }

status=0
"$WINE" "$WORK_WIN\\SignedPackage.exe" /S "$TARGET_WIN" "/LOG=$WORK_WIN\\install.log" </dev/null >"$WORK/install.txt" 2>&1 ||
  status=$?
[ "$status" -eq 0 ] || { tr -d '\r' <"$WORK/install.txt"; fail "the signed package's install ended with exit code $status"; }
cmp -s "$WORK/stage/Readme.txt" "$TARGET/Readme.txt" || fail "Readme.txt was not installed"
for installed in UnInstall.exe Varnel.dll; do
  verifies "$TARGET/$installed" || { cat "$WORK/verify.txt"; fail "the installed $installed lost its signature"; }
done

status=0
"$WINE" "$TARGET_WIN\\UnInstall.exe" /S </dev/null >"$WORK/uninstall.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || { tr -d '\r' <"$WORK/uninstall.txt"; fail "the uninstall ended with exit code $status"; }
[ ! -e "$TARGET" ] || fail "the installation folder is still there after the uninstall"

# One byte of the library payload changed: the signature covers the resources, so it breaks.
python3 - "$WORK/SignedPackage.exe" "$WORK/Varnel.dll" "$WORK/Changed.exe" <<'EOF' || fail "no library payload found"
import sys
package = bytearray(open(sys.argv[1], "rb").read())
library = open(sys.argv[2], "rb").read()
at = package.find(library)
if at < 0:
    sys.exit(1)
package[at + len(library) // 2] ^= 0x01
open(sys.argv[3], "wb").write(package)
EOF
! verifies "$WORK/Changed.exe" || fail "a package with a changed payload byte still verifies"
rm -rf "$WORK" "$(dirname "$TARGET")"
echo "signed package verified, installed, uninstalled; a changed payload byte breaks the signature"
