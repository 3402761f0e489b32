#!/usr/bin/env bash
# Set-up, build, then the main job on the bundled examples: convert the
# tenders (GAEB 90, GAEB 2000 and GAEB DA XML) into workbooks and write the
# bids from the priced example workbooks (GAEB 90 and GAEB DA XML).
# Results go to demo-ausgabe/ in the project folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target lvtab lvbid
out="$root/demo-ausgabe"
mkdir -p "$out"

echo "== lvtab: Ausschreibung -> Arbeitsmappe"
"$build/lvtab" --batch --teilsummen --hinweistext --regelungen --ueberschreiben \
  -o "$out/ausschreibung.xlsx" "$root/examples/ausschreibung.d83"

echo "== lvtab: GAEB-2000-Ausschreibung -> Arbeitsmappe"
"$build/lvtab" --batch --teilsummen --hinweistext --ueberschreiben \
  -o "$out/ausschreibung-p83.xlsx" "$root/examples/ausschreibung.p83"
echo "== lvtab: GAEB-DA-XML-Ausschreibung und -Angebot -> Arbeitsmappen"
"$build/lvtab" --batch --teilsummen --hinweistext --ueberschreiben \
  -o "$out/ausschreibung_xml.xlsx" "$root/examples/ausschreibung.x83"
"$build/lvtab" --batch --teilsummen --ueberschreiben \
  -o "$out/angebot_xml.xlsx" "$root/examples/angebot.x84"

echo "== lvbid: bepreiste Arbeitsmappe -> Angebot"
"$build/lvbid" --batch "$root/examples/angebot_bepreist.xlsx" \
  --bezeichnung "Neubau Grundschule Lindenweg" --auftraggeber "Gemeinde Musterstadt" \
  --bieter "Bau GmbH Beispiel" --zeile 10 -o "$out/angebot.d84"

# examples/angebot_xml_bepreist.xlsx is examples/ausschreibung.x83 converted
# by lvtab and priced in LibreOffice, which only typed unit prices and saved:
#   /usr/bin/python3 tests/integration/bid_roundtrip.py example build/lvtab \
#     examples/ausschreibung.x83 examples/angebot_xml_bepreist.xlsx
# The workbook remembers the XML tender, so lvbid answers it in GAEB DA XML.
echo "== lvbid: bepreiste XML-Arbeitsmappe -> Angebot in GAEB DA XML"
"$build/lvbid" --batch "$root/examples/angebot_xml_bepreist.xlsx" \
  --bezeichnung "Kita Sonnenblume" --auftraggeber "Stadt Günzburg" \
  --bieter "Bau GmbH Beispiel" --zeile 11 -o "$out/angebot.x84"
echo "== lvtab: XML-Angebot -> Arbeitsmappe (jeder Preis wie in der bepreisten Mappe)"
"$build/lvtab" --batch --ohne-kalkulationsspalten --ueberschreiben \
  -o "$out/angebot_x84.xlsx" "$out/angebot.x84"

echo "Ergebnisse in $out:"
ls -l "$out"
