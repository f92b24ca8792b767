#!/usr/bin/env bash
# Installs what is missing, builds the viewer and the demo map (not the tests and
# benchmarks: the test command builds those) and starts the viewer on the demo map.
# Extra arguments go to the viewer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" --target qxview --target qxgen --target demo_data
build=${QX_BUILD_DIR:-$root/build}
demo=$build/share/qxview/demo
if [ -x "$build/tools/qxgen" ] && [ ! -f "$demo/data/qx.A()" ]; then
  echo "Writing the demo map into $demo"
  "$build/tools/qxgen" "$demo"
fi
args=()
[ -f "$demo/data/qx.A()" ] && args=(--data "$demo")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] && [ $# -eq 0 ]; then
  # Without a screen the window cannot open: draw the map into a picture instead.
  "$build/app/qxview" "${args[@]}" --size 1280x800 --render "$build/demo-map.png"
  echo "No display here: the demo map is drawn in $build/demo-map.png"
  exit 0
fi
exec "$build/app/qxview" "${args[@]}" "$@"
