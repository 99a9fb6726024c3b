#!/usr/bin/env bash
# Checks the export table of a Varnel.dll: exactly the five names, undecorated, with the
# ordinals 1 to 5 in the fixed order. Usage: check-exports.sh OBJDUMP DLL
# Exits 77 (skipped) when the DLL has not been built.
set -euo pipefail
objdump="$1"; dll="$2"
[ -f "$dll" ] || { echo "not built: $dll"; exit 77; }

# The name pointer table lists "[index] name", where the index counts from the ordinal base.
base=$("$objdump" -p "$dll" | sed -n 's/^Export Address Table -- Ordinal Base \([0-9]*\).*/\1/p')
table=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n -E 's/^\s*\[\s*([0-9]+)\]\s+(\S+).*/\1 \2/p' |
        while read -r index name; do echo "$((index + base)) $name"; done | sort -n)
expected=$'1 SetQueryProc\n2 SetMsgProc\n3 ErrorStr\n4 UnInstall\n5 Install'
if [ "$table" != "$expected" ]; then
  echo "export table of $dll:"; echo "$table"
  echo "expected:"; echo "$expected"
  exit 1
fi
echo "exports of $dll are right"
