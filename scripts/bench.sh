#!/usr/bin/env bash
# The comparison run: every effect through the host stand-in beside the
# floors and ImageMagick's MagickCore, libvips and GEGL, interleaved on one
# pinned core (bench/compare.py). Never part of the test run.
#
#   scripts/bench.sh [compare.py options, e.g. --rounds 3 --core 2 --busy]
#
# Installs the peers' Debian packages (64-bit: the peer program is a 64-bit
# process of its own), builds the timing program and the plugins optimised as
# the shipped DLLs are (Release, build/linux-i686-release) and the peer
# program, and writes build/bench/compare.md and compare.json.
set -euo pipefail
cd "$(dirname "$0")/.."

peers=(libmagickcore-6.q16-dev libvips-dev libgegl-dev pkg-config g++)
missing=()
for p in "${peers[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

release=build/linux-i686-release
cmake -S . -B "$release" -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$release" -j6 --target speed_ours
mkdir -p build/peers build/bench
# shellcheck disable=SC2046
g++ -O2 -std=c++20 bench/speed_peers.cpp -o build/peers/speed_peers \
  $(pkg-config --cflags --libs MagickCore vips gegl-0.4)

python3 bench/compare.py --ours "$release/bin/speed_ours" --plugins "$release/plugins" \
  --peers build/peers/speed_peers --out build/bench "$@"
