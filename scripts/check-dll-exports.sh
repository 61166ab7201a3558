#!/usr/bin/env bash
# Checks that every plugin DLL of a Windows build exports exactly
# ZELKPluginMain. Usage: check-dll-exports.sh BUILD_DIR
set -euo pipefail
dir="${1:?usage: check-dll-exports.sh BUILD_DIR}/plugins"
objdump=i686-w64-mingw32-objdump
status=0
count=0
for dll in "$dir"/*.dll; do
  [ -e "$dll" ] || continue
  count=$((count + 1))
  # Names listed under the export name table, one per line.
  names=$("$objdump" -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && NF==0 {on=0} on {print $NF}')
  if [ "$names" != "ZELKPluginMain" ]; then
    echo "$(basename "$dll"): exports [$(echo $names)], expected only ZELKPluginMain" >&2
    status=1
  else
    echo "$(basename "$dll"): exports ZELKPluginMain only"
  fi
done
# Deliverables that must be there.
for name in movieedit; do
  if [ ! -e "$dir/$name.dll" ]; then
    echo "$name.dll is missing from $dir" >&2
    status=1
  fi
done
if [ "$count" -eq 0 ]; then
  echo "no plugin DLLs in $dir" >&2
  exit 1
fi
exit $status
