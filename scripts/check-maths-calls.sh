#!/usr/bin/env bash
# Checks that no plugin calls the C runtime's elementary functions (sin, cos,
# atan2, pow, exp, log and the like): the plugins use the framework's own
# (zelk/maths.h), so that both targets compute the same bits. Linux builds
# are read from the plugin modules' undefined symbols, Windows builds from
# the undefined symbols of every object file linked into a plugin.
# usage: scripts/check-maths-calls.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: check-maths-calls.sh BUILD_DIR}
forbidden='^_?(a?(sin|cos|tan)h?|atan2|sincos|exp|exp2|expm1|log|log2|log10|log1p|pow|cbrt|hypot)[fl]?(_finite)?$'

undefined_symbols() {
  case "$1" in
    *.so) nm -D --undefined-only "$1" | awk '{print $NF}' | sed 's/@.*//' ;;
    *.obj) i686-w64-mingw32-nm --undefined-only "$1" | awk '{print $NF}' ;;
  esac
}

files=()
if compgen -G "$build/plugins/*.so" >/dev/null; then
  files=("$build"/plugins/*.so)
else
  mapfile -t files < <(find "$build/plugins" "$build/framework" -name '*.obj' | sort)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check-maths-calls: no plugin modules or objects under $build" >&2
  exit 1
fi

status=0
for f in "${files[@]}"; do
  calls=$(undefined_symbols "$f" | grep -E "$forbidden" | sort -u | tr '\n' ' ' || true)
  if [ -n "$calls" ]; then
    echo "${f#"$build"/}: calls the C runtime's $calls" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "maths: ${#files[@]} files call none of the C runtime's elementary functions"
exit $status
