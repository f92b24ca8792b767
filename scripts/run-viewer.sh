#!/usr/bin/env bash
# Installs what is missing, builds the viewer, writes the demo map when it is not
# there yet and starts the viewer on it. Extra arguments go to the viewer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
build=${QX_BUILD_DIR:-$root/build}
demo=$build/demo
if [ -x "$build/tools/qxgen" ] && [ ! -f "$demo/data/qx.A()" ]; then
  echo "Writing the demo map into $demo"
  "$build/tools/qxgen" "$demo"
fi
if [ -f "$demo/data/qx.A()" ]; then
  exec "$build/app/qxview" --data "$demo" "$@"
fi
exec "$build/app/qxview" "$@"
