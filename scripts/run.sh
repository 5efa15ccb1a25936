#!/usr/bin/env bash
# Installs the dependencies, builds everything and starts Caliqo on the simulated colour camera.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CALIQO_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" -DCALIQO_BUILD_TESTS=OFF -DCALIQO_BUILD_BENCH=OFF

export GST_PLUGIN_PATH="$build/lib/gstreamer-1.0:$build/lib/camera_stack"
export GST_REGISTRY="$build/gst-registry.bin"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Caliqo: built into $build/bin/Caliqo."
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the program cannot show"
  echo "its window. Run this command from a graphical session."
  exit 0
fi

# On a first start the program has no settings yet: give it the simulated colour camera to open,
# as if it had been open when the program was last closed. Later starts keep what the user chose.
if [ -z "${HOME:-}" ]; then
  echo "Caliqo: HOME is not set; the program keeps its settings in \$HOME/.config." >&2
  exit 1
fi
settings="$HOME/.config/Caliqo 3.0.0.503"
if [ ! -e "$settings/configuration.json" ]; then
  mkdir -p "$settings"
  cat > "$settings/configuration.json" <<'JSON'
{
    "application-settings": {
        "devices": [
            {
                "name": "OVX-Z2000C - usb (47110001)",
                "scrollZoom": {
                    "horizontal_flip": false,
                    "rotation": 0.0,
                    "vertical_flip": false,
                    "zoom": 0.45
                }
            }
        ],
        "image_directory": ""
    }
}
JSON
fi

exec "$build/bin/Caliqo" "$@"
