#!/usr/bin/env bash
# Installs every Debian 12 package Caliqo needs to build, run and test.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config ccache git
  # application
  qtbase5-dev libqt5opengl5-dev qttools5-dev-tools
  libglew-dev libgl-dev libfreetype-dev libx11-dev
  # fonts copied beside the program (Liberation Sans has Arial's metrics)
  fonts-liberation2 fonts-open-sans
  libspdlog-dev libfmt-dev nlohmann-json3-dev liblua5.4-dev libstb-dev libpng-dev libturbojpeg0-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libx264-dev libx265-dev
  # ffprobe and ffmpeg read recorded videos back in the tests
  ffmpeg
  # GStreamer (core, base, app, video, gst-check, tools, a video window)
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-base-apps gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-x
  # plug-in
  libboost-dev
  # fuzzing (CALIQO_FUZZ: clang with libFuzzer)
  clang libclang-rt-14-dev
  # the include-graph check of the test command, and the code formatter (scripts/format.sh)
  python3 clang-format clang-tidy
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # benchmarks only: OpenCV's Bayer conversion is timed beside the demosaic kernels
  libopencv-dev
  xvfb xauth libgl1-mesa-dri mesa-utils
  # screenshots of the running program (import)
  imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
