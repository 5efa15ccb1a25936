#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CALIQO_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
# Folders follow the layers: no include from a folder above, none into another folder's internals.
python3 "$root/scripts/check_includes.py" "$root"
# No debug information: a fifth less compile time, a tenth of the disk.
bash "$root/scripts/build.sh" -DCALIQO_BUILD_TESTS=ON -DCALIQO_BUILD_BENCH=ON -DCALIQO_DEBUG_INFO=OFF
# Tests that need a display start their own Xvfb; nothing here may depend on the caller's.
env -u DISPLAY -u WAYLAND_DISPLAY \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)"
