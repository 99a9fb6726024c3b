#!/usr/bin/env bash
# Checks the export table of a plug-in library: the one name CreateIntfObject, undecorated
# (a 32-bit stdcall build would otherwise export CreateIntfObject@8, which the engine cannot
# find). Usage: check-plugin-exports.sh OBJDUMP DLL
# Exits 77 (skipped) when the DLL has not been built.
set -euo pipefail
objdump="$1"; dll="$2"
[ -f "$dll" ] || { echo "not built: $dll"; exit 77; }

table=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n -E 's/^\s*\[\s*[0-9]+\]\s+(\S+).*/\1/p')
if [ "$table" != "CreateIntfObject" ]; then
  echo "export table of $dll:"; echo "$table"
  echo "expected: CreateIntfObject"
  exit 1
fi
echo "exports of $dll are right"
