#!/usr/bin/env bash
# Checks that built programs and libraries import only DLLs that Windows never looks for in the
# program's folder: the known DLLs of every Windows from 7 on, which the loader maps from the
# system's own copies, and the API sets, which it resolves by name. Any other import would be
# resolved before the program's first instruction, with the program's folder searched first, so
# a DLL planted beside the program would be loaded whatever the program does later.
# Usage: check-imports.sh OBJDUMP FILE...   Exits 77 (skipped) when a file has not been built.
set -euo pipefail
objdump="$1"; shift
for file in "$@"; do
  [ -f "$file" ] || { echo "not built: $file"; exit 77; }
done
known="advapi32 clbcatq comdlg32 difxapi gdi32 imagehlp imm32 kernel32 msctf msvcrt normaliz nsi ntdll
       ole32 oleaut32 psapi rpcrt4 sechost setupapi shell32 shlwapi user32 wldap32 ws2_32"
status=0
for file in "$@"; do
  for dll in $("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    case "$dll" in api-ms-win-*) continue ;; esac
    if ! grep -qw -- "${dll%.dll}" <<<"$known" || [ "${dll%.dll}.dll" != "$dll" ]; then
      echo "$(basename "$file") imports $dll, which the loader may take from the program's folder"; status=1
    fi
  done
done
[ $status -eq 0 ] && echo "imports checked: $*"
exit $status
