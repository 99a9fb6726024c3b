#!/bin/sh
# Builds, on the host, an installed product whose folders an attacker has replaced by Unix
# symbolic links, inside the Wine prefix, for the test that an uninstall deletes nothing through
# a link. Wine reports a host link to a folder with the reparse-point attribute. Every link
# points inside the given folder, at files the uninstall must leave alone. Host links to files
# are left out: Wine 8 reports them as plain files and deletes what they point to, so no routine
# can tell them apart there (Windows marks them and deletes the link itself).
# Usage: make-product-links.sh <prefix>/drive_c/work/product-links [clean]
set -eu
dir="$1"
case "$dir" in */wineprefix/drive_c/work/product-links) ;; *) echo "refusing $dir" >&2; exit 2 ;; esac
rm -rf "$dir"
[ "${2:-}" = clean ] && exit 0
mkdir -p "$dir/product/App" "$dir/victim/help" "$dir/victim/docs/Inner" "$dir/victim/data"
for f in help/keep.txt help/manual.txt docs/Inner/keep.txt docs/Inner/manual.txt data/keep.txt; do
  echo keep > "$dir/victim/$f"
done
echo app > "$dir/product/App/app.txt"
ln -s ../victim/help "$dir/product/Help"
ln -s ../victim/docs "$dir/product/Docs"
ln -s ../../victim/data "$dir/product/App/data"
