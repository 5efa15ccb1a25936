#!/usr/bin/env bash
# Installs the dependencies, builds everything and starts Caliqo on a simulated camera.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CALIQO_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" -DCALIQO_BUILD_TESTS=OFF -DCALIQO_BUILD_BENCH=OFF

export GST_PLUGIN_PATH="$build/lib/gstreamer-1.0:$build/lib/camera_stack"
export GST_REGISTRY="$build/gst-registry.bin"

# The program "Caliqo" is built, but its main window is not part of it yet: it shows its start
# screen and ends. Until the window arrives, show the simulated colour camera through the plug-in's
# element "ovixvarnis" in a GStreamer video window.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Caliqo: built into $build."
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so no live picture can be shown."
  echo "Run this command from a graphical session, or try the pipeline without a window:"
  echo "  GST_PLUGIN_PATH=$GST_PLUGIN_PATH gst-launch-1.0 ovixsrc ! ovixvarnis ! video/x-raw,format=BGRx ! fakesink num-buffers=300"
  exit 0
fi
echo "Caliqo: the application window is not part of this build yet; showing the simulated camera"
echo "through the \"ovixvarnis\" element instead (close the window or press Ctrl+C to stop)."
sink=autovideosink
if [ -n "${DISPLAY:-}" ] && gst-inspect-1.0 ximagesink >/dev/null 2>&1; then
  sink=ximagesink  # autovideosink may try a console (KMS) sink first
fi
exec gst-launch-1.0 ovixsrc ! ovixvarnis ! video/x-raw,format=BGRx ! videoconvert ! "$sink"
