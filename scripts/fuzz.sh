#!/usr/bin/env bash
# Builds one fuzz target with clang and libFuzzer (AddressSanitizer and UBSan on) and runs it.
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is a file name of fuzz/ without ".cpp" (still_image, parameter_store, device_state, ...).
# New inputs go to <build>/corpus/TARGET; an input that fails is written to fuzz/crashes/TARGET/,
# where the test command replays it from then on (see fuzz/README.md).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
target=$1
seconds=$2
shift 2
build=${CALIQO_FUZZ_BUILD_DIR:-$root/build-fuzz}

bash "$root/scripts/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCALIQO_FUZZ=ON -DCALIQO_BUILD_TESTS=OFF -DCALIQO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target "fuzz_$target"

# Targets of settings files write them as the program does, each write ended by fsync: on a
# RAM file system that costs nothing, elsewhere it slows a run down twentyfold.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

work="$build/corpus/$target"
crashes="$root/fuzz/crashes/$target"
mkdir -p "$work" "$crashes" "$root/fuzz/corpus/$target"
options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="$crashes/")
# JSON files are refused past helper::max_json_depth (512) levels: inputs must be long enough to
# nest past that, and a set length keeps the nested seeds of 200 KB from setting the length of
# every input. A -max_len given on the command line wins.
case " $* " in
  *" -max_len="*) ;;
  *) options+=(-max_len=16384) ;;
esac
if [ -f "$root/fuzz/$target.dict" ]; then
  options+=(-dict="$root/fuzz/$target.dict")
fi
# libFuzzer adds what it finds to the first folder; the seeds in the tree stay as they are.
exec "$build/fuzz/fuzz_$target" "${options[@]}" "$@" "$work" "$root/fuzz/corpus/$target"
