#!/usr/bin/env bash
# Brings C and C++ sources to the project's style: braces on every if/else/for/while body
# (clang-tidy's readability-braces-around-statements; clang-format 14 cannot add them), then
# .clang-format. Needs a configured build folder for the braces (compile_commands.json).
#
#   bash scripts/format.sh [folder...]
#
# Without folders it formats every source folder (with its tests and benchmarks) and tests/common/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CALIQO_BUILD_DIR:-$root/build}
cd "$root"

folders=("$@")
if [ ${#folders[@]} -eq 0 ]; then
  folders=(camera_stack helper imagedecode imagesource filter imageutil img img_filter auto_alg
           img_pipe lib src zorgx measure scripting app fuzz tests/common)
fi
paths=()
for f in "${folders[@]}"; do
  f=${f%/}
  paths+=("$f")
  [ -d "tests/$f" ] && paths+=("tests/$f")
  [ -d "bench/$f" ] && paths+=("bench/$f")
done
mapfile -t files < <(git ls-files -- "${paths[@]}" | grep -E '\.(c|cc|cpp|h|hpp)$' || true)
[ ${#files[@]} -gt 0 ] || exit 0

if [ -f "$build/compile_commands.json" ]; then
  filter="^$root/($(IFS='|'; echo "${paths[*]}"))/"
  run-clang-tidy -quiet -p "$build" -j 8 -checks='-*,readability-braces-around-statements' \
    -header-filter="$filter" -fix "$filter.*\.(c|cc|cpp)\$" > /dev/null ||
    echo "format.sh: clang-tidy reported problems (see above); formatting anyway" >&2
else
  echo "format.sh: no $build/compile_commands.json, braces not checked (configure a build first)" >&2
fi
clang-format -i "${files[@]}"
