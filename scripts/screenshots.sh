#!/usr/bin/env bash
# Takes the pictures of the manual and the README from the real windows,
# under a virtual X server: docs/bilder/*.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target lv_screenshots -j2
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/docs/lv_screenshots" "$root/docs/bilder" "$root/examples/ausschreibung.d83" "$root/examples/angebot_bepreist.xlsx"
