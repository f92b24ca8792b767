#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless: the
# tests as built, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (a tree of their own), and a short run of each fuzz target over its seed corpus
# (clang and libFuzzer, a third tree).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
build=${QX_BUILD_DIR:-$root/build}
jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

bash "$root/scripts/check-format.sh"

bash "$root/scripts/build.sh"
(cd "$build" && ctest --output-on-failure -j"$jobs")

# -O1 with line tables only: enough for the sanitizers' reports, and it keeps the whole
# command under nine minutes on two cores from a fresh clone.
QX_BUILD_DIR=$build-asan bash "$root/scripts/build.sh" -DQX_SANITIZE=ON -DQX_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
(cd "$build-asan" && ctest --output-on-failure -j"$jobs")

CC=clang CXX=clang++ cmake -S "$root" -B "$build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQX_SANITIZE=ON -DQX_FUZZ=ON -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build-fuzz" -j"$jobs" --target qx_fuzz_targets
(cd "$build-fuzz" && ctest --output-on-failure -j"$jobs")
