"""A tender that asks for unit-price components and leaves entries to the
bidder, priced in the real LibreOffice.

  bid_parts.py LVTAB LVBID X84_CHECK TENDER.x83

lvtab converts the tender; in LibreOffice the formulas of the component
columns compute to the results lvtab stored; the bidder types components
into columns I on, a factor, and entries into "Bieterangaben"; the workbook
is saved as .xlsx and as .ods; lvbid --batch answers each in GAEB DA XML;
x84_check validates the bid against the published schema, and every item
carries the components (times its factor) and every entry at its
complement.

Runs with Debian's own /usr/bin/python3 (python3-uno).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_session import LibreOffice, run_program as run, cell_result, position_rows, prop, same_number  # noqa: E402

NS = "{http://www.gaeb.de/GAEB_DA_XML/DA84/3.3}"
# Components typed per position, in turn, and the factor of every second one.
COMPONENTS = [(20.5, 60.25, 0.0, 4.125), (3.2, 1.8, 0.0, 0.0), (7.0, 5.5, 1.25, 0.0)]
ENTRIES = ["Muster & Söhne", "LED <4711>", "Gira"]


def main():
    lvtab, lvbid, checker, tender = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="lv_bid_parts_")
    failures = []
    try:
        book = os.path.join(work, "ausschreibung.xlsx")
        run([lvtab, "--batch", "--ueberschreiben", "-o", book, tender])
        expected = {}  # number -> (UP, [UPComp…] as the file writes them)
        with LibreOffice(work, "de-DE") as lo:
            doc = lo.load(book)
            sheet = doc.Sheets.getByName("Positionsteil")
            labels = [sheet.getCellByPosition(8 + k, 6).getString() for k in range(4)]
            if labels != ["Lohn", "Stoffe", "Geräte", "Sonstiges"]:
                failures.append("Spalten I bis L heißen %s" % labels)
            rows = position_rows(sheet)
            # the stored results are LibreOffice's own
            for r in rows:
                for col in (4, 6):
                    kind, v = cell_result(sheet.getCellByPosition(col, r))
                    if kind != "number" or not same_number(v, 0.0):
                        failures.append("Zeile %d, Spalte %d: %s %r statt 0" % (r + 1, col + 1, kind, v))
            for k, r in enumerate(rows):
                comps = COMPONENTS[k % len(COMPONENTS)]
                factor = 1.1 if k % 2 else 1.0
                for j, v in enumerate(comps):
                    sheet.getCellByPosition(8 + j, r).setValue(v)
                sheet.getCellByPosition(7, r).setValue(factor)
                base = round(sum(comps) + 1e-9, 2)
                up = round(base * factor + 1e-9, 2)
                expected[sheet.getCellByPosition(0, r).getString()] = (
                    "%.3f" % up, ["%.3f" % (round(v * factor + 1e-9, 3)) for v in comps])
            if len(expected) != 3:
                failures.append("%d Positionen statt 3 auf dem Blatt" % len(expected))
            doc.calculateAll()
            for r in rows:
                number = sheet.getCellByPosition(0, r).getString()
                kind, e = cell_result(sheet.getCellByPosition(4, r))
                if kind != "number" or "%.3f" % e != expected[number][0]:
                    failures.append("LibreOffice rechnet für %s den Einheitspreis %r statt %s"
                                    % (number, e, expected[number][0]))
            entries = doc.Sheets.getByName("Bieterangaben")
            wanted = {}
            for i in range(3):
                entries.getCellByPosition(2, i + 1).setString(ENTRIES[i])
                wanted[(entries.getCellByPosition(0, i + 1).getString(),
                        entries.getCellByPosition(3, i + 1).getString())] = ENTRIES[i]
            lo.save_xlsx(doc, os.path.join(work, "bepreist.xlsx"))
            doc.storeToURL("file://" + os.path.join(work, "bepreist.ods"),
                           (prop("FilterName", "calc8"), prop("Overwrite", True)))
            doc.close(True)

        env = dict(os.environ, SOURCE_DATE_EPOCH="1797249600")
        for book in ("bepreist.xlsx", "bepreist.ods"):
            bid = os.path.join(work, book + ".x84")
            run([lvbid, "--batch", os.path.join(work, book), "--format", "x84", "-o", bid, "--bezeichnung",
                 "Feuerwache", "--auftraggeber", "Stadt", "--bieter", "Elektro GmbH"], env=env)
            check = subprocess.run([checker, tender, bid], capture_output=True, text=True)
            if check.returncode != 0:
                failures += ["%s: x84_check: %s" % (book, l) for l in check.stderr.splitlines()]
            root = ET.parse(bid).getroot()
            numbers = {}
            for line in check.stdout.splitlines():
                number, item_id = line.split("\t")[:2]
                numbers[item_id] = number
            got_entries = {}
            for item in root.iter(NS + "Item"):
                number = numbers.get(item.get("ID"))
                up = item.findtext(NS + "UP")
                comps = [item.findtext(NS + "UPComp%d" % k) for k in range(1, 5)]
                if (up, comps) != expected.get(number):
                    failures.append("%s: Position %s hat UP %s, Anteile %s statt %s" % (book, number, up, comps,
                                                                                     expected.get(number)))
                for c in item.iter(NS + "TextComplement"):
                    if c.get("Kind") == "Bidder":
                        got_entries[(number, c.get("MarkLbl"))] = "".join(c.itertext()).strip()
            if len(wanted) != 3 or got_entries != wanted:
                failures.append("%s: Bieterangaben %s statt %s" % (book, got_entries, wanted))
    except SystemExit as e:
        if e.code not in (None, 1):
            failures.append(str(e.code))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FEHLER:\n  " + "\n  ".join(failures))
        return 1
    print("Preisanteile und Bieterangaben über LibreOffice (.xlsx und .ods) im X84-Angebot geprüft.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
