#!/usr/bin/env bash
# Sets up the machine, builds the plugins and the zelk command, and runs the
# demo. Arguments are passed on to `zelk demo` (for example --out DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake --preset linux-i686 >/dev/null
cmake --build --preset linux-i686 -j "$(nproc)" >/dev/null
exec build/linux-i686/bin/zelk demo "$@"
