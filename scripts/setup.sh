#!/usr/bin/env bash
# Installs what building and testing need: the Debian packages of both builds, and the pieces
# that run the 32-bit build on a 64-bit machine that cannot execute 32-bit code itself: Debian's
# 32-bit Wine, qemu's user-mode emulator from backports, and a binfmt_misc handler that hands
# every 32-bit Linux program to the emulator. Run as root on a fresh Debian machine; running it
# again when everything is present does nothing and prints nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ zlib1g-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64 libz-mingw-w64-dev
  wine wine64 googletest xvfb xauth xdotool imagemagick
  clang-14 libclang-rt-14-dev python3
  # The signed-package test makes its certificate and signs with these.
  osslsigncode openssl
)
# Without the preloader Wine's 32-bit start spins for minutes under the emulator and fails.
i386_packages=(wine32:i386 wine32-preloader:i386)
# qemu 7 (the release's own) crashes Wine's background processes now and then; 8 and later
# do not, and are linked statically, which the handler's F flag relies on.
QEMU_PACKAGE=qemu-user
QEMU_MIN_VERSION=1:8
QEMU_I386=/usr/bin/qemu-i386
BINFMT=/proc/sys/fs/binfmt_misc
# i386 ELF executables and shared objects (e_type 2 or 3, e_machine 3), as qemu registers them.
I386_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

. /etc/os-release
BACKPORTS="$VERSION_CODENAME-backports"
export DEBIAN_FRONTEND=noninteractive

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

qemu_recent_enough() {
  local version
  version=$(dpkg-query -W -f='${Version}' "$QEMU_PACKAGE" 2>/dev/null) || return 1
  installed "$QEMU_PACKAGE" && dpkg --compare-versions "$version" ge "$QEMU_MIN_VERSION"
}

backports_enabled() { grep -rqsw -- "$BACKPORTS" /etc/apt/sources.list /etc/apt/sources.list.d/; }

# Backports come from the same mirror as the release: the suite is added to the machine's own
# Debian entry (deb822 or one-line form) rather than naming a mirror here.
enable_backports() {
  local deb822=/etc/apt/sources.list.d/debian.sources legacy=/etc/apt/sources.list
  if [ -f "$deb822" ] && grep -qE "^Suites:.*[[:space:]]$VERSION_CODENAME([[:space:]]|$)" "$deb822"; then
    sed -i -E "/^Suites:/ s/([[:space:]])$VERSION_CODENAME([[:space:]]|$)/\1$VERSION_CODENAME $BACKPORTS\2/" "$deb822"
  elif [ -f "$legacy" ] && grep -qE "^deb[[:space:]].*[[:space:]]$VERSION_CODENAME[[:space:]]" "$legacy"; then
    grep -E "^deb[[:space:]].*[[:space:]]$VERSION_CODENAME[[:space:]]" "$legacy" | head -n 1 |
      sed -E "s/[[:space:]]$VERSION_CODENAME[[:space:]]/ $BACKPORTS /" >>"$legacy"
  else
    echo "No Debian source entry for $VERSION_CODENAME found to add $BACKPORTS to" >&2
    exit 1
  fi
}

install_packages() {
  local missing=() p
  for p in "${packages[@]}" "${i386_packages[@]}"; do installed "$p" || missing+=("$p"); done
  qemu_recent_enough || missing+=("$QEMU_PACKAGE/$BACKPORTS")
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  backports_enabled || enable_backports
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
}

# The F flag opens the emulator now, so the handler keeps working inside Wine's own namespaces.
register_i386_handler() {
  grep -qs " $BINFMT binfmt_misc " /proc/mounts || mount -t binfmt_misc binfmt_misc "$BINFMT"
  local entry="$BINFMT/qemu-i386"
  if [ -f "$entry" ]; then
    grep -qx enabled "$entry" && grep -qx "interpreter $QEMU_I386" "$entry" &&
      grep -qE '^flags: .*F' "$entry" && return 0
    echo -1 >"$entry"
  fi
  echo "Registering $QEMU_I386 for 32-bit programs"
  printf ':qemu-i386:M::%s:%s:%s:F' "$I386_MAGIC" "$I386_MASK" "$QEMU_I386" >"$BINFMT/register"
}

install_packages
register_i386_handler
