#!/usr/bin/env bash
# Configures and builds the project into build/ (or $QX_BUILD_DIR). Arguments go to the
# configure step, except `--target NAME`, which builds only NAME (and what it needs)
# instead of everything; it may be given more than once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QX_BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)
configure=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ] && [ $# -ge 2 ]; then
    targets+=(--target "$2")
    shift 2
  else
    configure+=("$1")
    shift
  fi
done
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" >/dev/null
cmake --build "$build" -j"$jobs" "${targets[@]}"
