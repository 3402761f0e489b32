#!/usr/bin/env bash
# clang-tidy (the checks in .clang-tidy) over every source of src/ and apps/,
# and clang-format's check that the tree is formatted (.clang-format).
# Builds the compile database in build-tidy/ first; any finding fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TIDY_BUILD_DIR:-$root/build-tidy}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DLV_BUILD_BENCH=OFF >/dev/null
# the Qt windows' generated sources must exist for their files to parse
cmake --build "$build" -j"$(nproc)" --target lv_gui_autogen >/dev/null
cd "$root"
# (clang-tidy counts the warnings it passed over in other code; only findings show)
find src apps -name '*.cpp' -print0 | sort -z |
  xargs -0 -P"$(nproc)" -n8 clang-tidy -p "$build" --quiet 2>&1 |
  { grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' || true; }
find src apps tests fuzz bench -name '*.cpp' -o -name '*.hpp' | sort |
  xargs clang-format --dry-run --Werror
echo "tidy: keine Befunde"
