#!/usr/bin/env bash
# Checks that a plug-in library exports exactly the one undecorated name CreateIntfObject, as
# the engine looks it up by that name in both builds. Usage: check-exports.sh OBJDUMP DLL
# Exits 77 (skipped) when the DLL has not been built.
set -euo pipefail
objdump="$1"; dll="$2"
[ -f "$dll" ] || { echo "not built: $dll"; exit 77; }
names=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n -E 's/^\s*\[\s*[0-9]+\]\s+(\S+).*/\1/p')
if [ "$names" != "CreateIntfObject" ]; then
  echo "exports of $dll:"; echo "$names"; echo "expected: CreateIntfObject"
  exit 1
fi
echo "exports of $dll are right"
