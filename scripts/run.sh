#!/usr/bin/env bash
# Installs the dependencies, builds everything and starts Caliqo on a simulated camera.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CALIQO_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" -DCALIQO_BUILD_TESTS=OFF -DCALIQO_BUILD_BENCH=OFF

export GST_PLUGIN_PATH="$build/lib/gstreamer-1.0:$build/lib/camera_stack"
export GST_REGISTRY="$build/gst-registry.bin"

if [ -x "$build/bin/Caliqo" ]; then
  exec "$build/bin/Caliqo" "$@"
fi
echo "Caliqo: built into $build."
echo "The application window is not part of this build yet; once it is, this command starts"
echo "$build/bin/Caliqo, which opens the simulated camera of the camera-stack stand-in."
