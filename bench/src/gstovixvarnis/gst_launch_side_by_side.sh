#!/usr/bin/env bash
# The element beside GStreamer's bayer2rgb, each run by gst-launch-1.0 as a user would:
#   ovixsrc (1920x1080 bggr, free-running) ! ovixvarnis max-concurrency=1|0 ! BGRx ! fakesink
#   ovixsrc (the same)                     ! bayer2rgb                      ! BGRx ! fakesink
# and the source alone. Each pipeline runs twice, for a short and a long count of frames; the
# difference of the two wall times, over the difference of the counts, is the time per frame
# without start-up and negotiation. Every row is measured ROUNDS times, interleaved, and the
# best round is shown with the ratio to bayer2rgb.
#
# Usage: bench/src/gstovixvarnis/gst_launch_side_by_side.sh [build folder] [rounds] [frames]
# Check that the machine is quiet first (uptime); the load is printed with the figures.
set -euo pipefail

build=$(realpath "${1:-${CALIQO_BUILD_DIR:-build}}")
rounds=${2:-5}
frames=${3:-3000}
short=$((frames / 10))

export GST_PLUGIN_PATH="$build/lib/gstreamer-1.0:$build/lib/camera_stack"
export GST_REGISTRY="$build/gst-registry.bin"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Four different frames of a diagonal ramp, as the pipeline benchmark plays them.
python3 - "$work/frames.raw" <<'EOF'
import sys
w, h = 1920, 1080
with open(sys.argv[1], "wb") as out:
    for f in range(4):
        out.write(bytes(((x + y + 17 * f) & 0xFF) for y in range(h) for x in range(w)))
EOF

source="ovixsrc serial=47110001 sim-free-run=true sim-file=$work/frames.raw ! video/x-bayer,format=bggr,width=1920,height=1080"
declare -A middle=(
    [source]=""
    [varnis-1]="ovixvarnis max-concurrency=1 ! video/x-raw,format=BGRx !"
    [varnis-0]="ovixvarnis max-concurrency=0 ! video/x-raw,format=BGRx !"
    [bayer2rgb]="bayer2rgb ! video/x-raw,format=BGRx !"
)
rows=(source varnis-1 varnis-0 bayer2rgb)

# Wall time in seconds of one run of `count` frames.
run() {
    local count=$1 row=$2 start end
    start=$(date +%s.%N)
    # shellcheck disable=SC2086 # the pipeline description is split into gst-launch's words
    gst-launch-1.0 -q $source ! ${middle[$row]} fakesink sync=false num-buffers="$count" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l
}

declare -A best
for ((r = 0; r < rounds; ++r)); do
    for row in "${rows[@]}"; do
        long_s=$(run "$frames" "$row")
        short_s=$(run "$short" "$row")
        ms=$(echo "($long_s - $short_s) * 1000 / ($frames - $short)" | bc -l)
        if [[ -z "${best[$row]:-}" ]] || (($(echo "$ms < ${best[$row]}" | bc -l))); then
            best[$row]=$ms
        fi
    done
done

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)   (best of $rounds rounds, $frames frames each)"
for row in "${rows[@]}"; do
    printf '%-10s %7.3f ms/frame   %5.2fx bayer2rgb\n' "$row" "${best[$row]}" \
        "$(echo "${best[bayer2rgb]} / ${best[$row]}" | bc -l)"
done
