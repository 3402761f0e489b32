#!/usr/bin/env bash
# Takes the pictures of the manual and the README from the real windows,
# under a virtual X server: docs/bilder/*.png.
#
# The windows show the paths they work with, so the programs run as a user
# "anna" would, in /home/anna/Dokumente: a private /home (a tmpfs in a mount
# namespace of our own, so nothing on this machine changes) holds that folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target lv_screenshots -j2

# Everything the run needs lives outside /home, which the namespace hides.
tmp=$(mktemp -d /tmp/lv_screenshots.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
cp "$build/docs/lv_screenshots" "$tmp/"
cp "$root/examples/ausschreibung.d83" "$root/examples/angebot_bepreist.xlsx" "$tmp/"
mkdir "$tmp/bilder"

if ! unshare --user --map-root-user --mount true 2>/dev/null; then
    echo "screenshots.sh: dieses System erlaubt keine eigenen Namensräume (unshare --user --mount)." >&2
    exit 2
fi
xvfb-run -a -s "-screen 0 1280x1024x24" \
    unshare --user --map-root-user --mount bash -c '
        set -e
        mount -t tmpfs tmpfs /home
        mkdir -p /home/anna/Dokumente /home/anna/.config
        echo "XDG_DOCUMENTS_DIR=\"\$HOME/Dokumente\"" > /home/anna/.config/user-dirs.dirs
        export HOME=/home/anna XDG_CONFIG_HOME=/home/anna/.config
        cd /home/anna/Dokumente
        exec "$1/lv_screenshots" "$1/bilder" /home/anna/Dokumente "$1/ausschreibung.d83" "$1/angebot_bepreist.xlsx"
    ' _ "$tmp"
cp "$tmp"/bilder/*.png "$root/docs/bilder/"
