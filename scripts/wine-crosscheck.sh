#!/usr/bin/env bash
# Runs the cross-check on both targets and compares the transcripts: the
# Linux build on the host stand-in, the Windows build (its plugin DLLs and
# its own test host, crosscheck.exe) under wine. Every registration record
# and every result byte must be the same.
#
# usage: scripts/wine-crosscheck.sh [LINUX_BUILD [MINGW_BUILD]]
#        (defaults build/linux-i686 and build/mingw-i686)
#        scripts/wine-crosscheck.sh --linux-only LINUX_BUILD
#        (the Linux half alone: no call may leave anything behind)
#
# wine runs headless with a private prefix under the Windows build folder
# (made on first use) and one wine process for the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."

linux_only=false
if [ "${1:-}" = "--linux-only" ]; then
  linux_only=true
  shift
fi
linux_build=$(realpath "${1:-build/linux-i686}")
mingw_build=$(realpath -m "${2:-build/mingw-i686}")

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$linux_build/bin/crosscheck" "$linux_build/plugins" "$out/linux.txt"
if grep -n -E 'audit|left locked|locks left|the source changed' "$out/linux.txt" >&2; then
  echo "wine-crosscheck: the Linux calls left something behind (above)" >&2
  exit 1
fi
$linux_only && exit 0

if ! command -v wine >/dev/null; then
  echo "wine-crosscheck: wine is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
exe="$mingw_build/bin/crosscheck.exe"
if [ ! -f "$exe" ]; then
  echo "wine-crosscheck: no $exe; build the mingw-i686 preset first" >&2
  exit 1
fi

export WINEPREFIX="$mingw_build/wineprefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
mkdir -p "$WINEPREFIX"
# Forward slashes after the drive letter are paths Windows accepts.
wine "$exe" "Z:$mingw_build/plugins" "Z:$out/windows.txt" </dev/null
wineserver -w  # no wine process outlives the check

if ! cmp -s "$out/linux.txt" "$out/windows.txt"; then
  diff "$out/linux.txt" "$out/windows.txt" | head -60 >&2
  echo "wine-crosscheck: the Windows transcript differs from the Linux one (first differences above)" >&2
  exit 1
fi
echo "wine-crosscheck: $(grep -c '^== plugin' "$out/linux.txt") registrations and" \
  "$(grep -c '^-- call' "$out/linux.txt") effect calls identical on Linux and Windows"
