#!/usr/bin/env bash
# The desktop files and MIME types: every GAEB extension gets its type, and
# the file manager's default application for it is lvtab.
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/share/mime/packages" "$tmp/share/applications"
cp "$src/docs/desktop/lvtab-gaeb.xml" "$tmp/share/mime/packages/"
cp "$src/docs/desktop/lvtab.desktop" "$src/docs/desktop/lvbid.desktop" "$tmp/share/applications/"
update-mime-database "$tmp/share/mime" >/dev/null 2>&1
export XDG_DATA_HOME="$tmp/share" XDG_DATA_DIRS="$tmp/share:/usr/share"
fail=0
check() {  # extension, first line, expected type
  local f="$tmp/probe.$1"
  printf '%s\r\n' "$2" >"$f"
  local got
  got=$(xdg-mime query filetype "$f" 2>/dev/null)
  if [ "$got" != "$3" ]; then echo "FEHLER: .$1 ergibt '$got' statt '$3'"; fail=1; fi
  local app
  app=$(xdg-mime query default "$3" 2>/dev/null)
  if [ "$app" != "lvtab.desktop" ]; then echo "FEHLER: $3 öffnet '$app' statt lvtab.desktop"; fail=1; fi
}
for e in d81 d82 d83 d84 off; do check "$e" "00        83" application/x-gaeb90; done
for e in p81 p83 p84; do check "$e" "#begin[GAEB]" application/x-gaeb2000; done
for e in x80 x81 x82 x83 x84; do check "$e" '<?xml version="1.0" encoding="UTF-8"?><GAEB/>' application/x-gaeb-xml; done
grep -q '^Exec=lvtab %f$' "$src/docs/desktop/lvtab.desktop" || { echo "FEHLER: Exec von lvtab.desktop"; fail=1; }
grep -q '^Exec=lvbid %f$' "$src/docs/desktop/lvbid.desktop" || { echo "FEHLER: Exec von lvbid.desktop"; fail=1; }
# "Öffnen mit" offers lvbid for a workbook.
grep -q '^MimeType=.*application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;' "$src/docs/desktop/lvbid.desktop" ||
  { echo "FEHLER: lvbid.desktop nennt .xlsx nicht"; fail=1; }
exit $fail
