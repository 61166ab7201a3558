#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need from Debian's
# packages. Safe to run again: apt-get skips what is already there.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  # dpkg and apt-get need root; ask for it once.
  exec sudo "$0" "$@"
fi

export DEBIAN_FRONTEND=noninteractive

packages=(
  cmake make ninja-build pkg-config git
  g++ g++-multilib libc6-dbg:i386
  googletest libbenchmark-dev:i386
  libffi-dev:i386 libpng-dev:i386 libjpeg62-turbo-dev:i386 zlib1g-dev:i386
  libavcodec-dev:i386 libswscale-dev:i386 libtiff-dev:i386
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  ffmpeg clang-format
  wine wine32:i386 python3-mpmath
  clang libclang-rt-14-dev  # the fuzz targets: libFuzzer and the sanitizers for i386 too
)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The mingw posix flavour is needed for std::thread-free but exception-safe
# C++ with -static; select it when the alternatives system offers it.
for tool in i686-w64-mingw32-gcc i686-w64-mingw32-g++; do
  if update-alternatives --list "$tool" >/dev/null 2>&1; then
    update-alternatives --set "$tool" "/usr/bin/$tool-posix" >/dev/null 2>&1 || true
  fi
done
