#!/bin/sh
# Builds, on the host, a tree that holds Unix symbolic links, inside the Wine prefix, for the
# tests that deleting routines never reach through a link. Wine itself cannot create links, but
# it reports a host link to a folder with the reparse-point attribute. Every link points inside
# the given folder. Usage: make-links.sh <prefix>/drive_c/work/links [clean]
set -eu
dir="$1"
case "$dir" in */wineprefix/drive_c/work/links) ;; *) echo "refusing $dir" >&2; exit 2 ;; esac
rm -rf "$dir"
[ "${2:-}" = clean ] && exit 0
mkdir -p "$dir/tree/sub" "$dir/target/inner"
echo keep > "$dir/target/keep.txt"
echo keep > "$dir/target/inner/deep.txt"
echo data > "$dir/tree/file.txt"
echo data > "$dir/tree/sub/file.txt"
ln -s ../target "$dir/tree/link"
ln -s ../../target/inner "$dir/tree/sub/link"
ln -s target "$dir/toplink"
