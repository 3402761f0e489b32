"""A tender with markup items, priced in the real LibreOffice, with a discount.

  markup_bid.py LVTAB LVBID TENDER.x83

lvtab --nachlass converts the tender; LibreOffice types the prices and
percentages into the price input cells (G) and 2 % into "Nachlass in %:",
recalculates and saves the workbook as .xlsx; lvbid --batch writes the .x84,
whose MarkupItems carry the sums (C), percentages and amounts (F) LibreOffice
computed, and whose bill states the sum before the discount (the workbook's
"Summe vor Nachlass:"), the percentage and the sum after it ("Summe nach
Nachlass:"); the .d84 carries each markup's amount as LibreOffice computed it.

Runs with Debian's own /usr/bin/python3 (python3-uno).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_session import LibreOffice, run_program as run, cell_result  # noqa: E402

NS = {"g": "http://www.gaeb.de/GAEB_DA_XML/DA84/3.3"}
TYPED = {"01.01.0010": 10.25, "01.01.0020": 20, "01.01.0030": 500, "01.01.0040": 10, "01.01.0050": 5.5,
         "01.02.0010": 40, "02.0010A": 300, "02.0020": 2.125}


def number(sheet, col, row):
    kind, v = cell_result(sheet.getCellByPosition(col, row))
    if kind != "number":
        raise SystemExit("Zelle %d/%d: %s %r statt einer Zahl" % (col, row + 1, kind, v))
    return v


def main():
    lvtab, lvbid, tender = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="lv_markup_bid_")
    failures = []
    try:
        book = os.path.join(work, "zuschlag.xlsx")
        priced = os.path.join(work, "bepreist.xlsx")
        run([lvtab, "--batch", "--nachlass", "--ueberschreiben", "-o", book, tender])
        markups, labels = {}, {}
        with LibreOffice(work, "de-DE") as lo:
            doc = lo.load(book)
            sheet = doc.Sheets.getByName("Positionsteil")
            rows = {}
            for r in range(7, 200):
                a = sheet.getCellByPosition(0, r).getString()
                if a:
                    rows[a] = r
            for n, v in TYPED.items():
                sheet.getCellByPosition(6, rows[n]).setValue(v)
            sheet.getCellByPosition(2, rows["01.01.0020"]).setValue(30)
            sheet.getCellByPosition(5, rows["Nachlass in %:"]).setValue(2)
            doc.calculateAll()
            for n, r in rows.items():
                if sheet.getCellByPosition(1, r).getString().startswith("*** Zuschlagsposition"):
                    markups[n] = (number(sheet, 2, r), number(sheet, 4, r), number(sheet, 5, r))
            for label in ("Summe vor Nachlass:", "Summe nach Nachlass:"):
                labels[label] = number(sheet, 5, rows[label])
            lo.save_xlsx(doc, priced)
            doc.close(True)
        if len(markups) != 3:
            failures.append("3 Zuschlagspositionen erwartet, gefunden: %s" % sorted(markups))

        env = dict(os.environ, SOURCE_DATE_EPOCH="1797249600")
        common = ["--bezeichnung", "Feuerwache", "--auftraggeber", "Stadt", "--bieter", "Bau GmbH"]
        bid = os.path.join(work, "angebot.x84")
        run([lvbid, "--batch", priced, "-o", bid] + common, env=env)
        root = ET.parse(bid).getroot()
        in_bid = {}
        for m in root.iter("{%s}MarkupItem" % NS["g"]):
            in_bid[m.get("ID")] = tuple(float(m.find("g:" + t, NS).text) for t in ("ITMarkup", "Markup", "IT"))
        ids = {"01.01.0040": "M1", "01.01.0050": "M2", "02.0020": "M3"}
        for n, (base, pct, amount) in sorted(markups.items()):
            got = in_bid.get(ids.get(n, "?"))
            if got is None:
                failures.append("X84: Zuschlagsposition %s fehlt" % n)
            elif (round(got[0], 2), round(got[1], 6), round(got[2], 2)) != (round(base, 2), round(pct, 6), round(amount, 2)):
                failures.append("X84: Zuschlagsposition %s %r statt %r" % (n, got, (base, pct, amount)))
        totals = root.find("g:Award/g:BoQ/g:BoQInfo/g:Totals", NS)
        for tag, want in (("Total", labels["Summe vor Nachlass:"]), ("DiscountPcnt", 2.0),
                          ("TotAfterDisc", labels["Summe nach Nachlass:"]), ("TotalNet", labels["Summe nach Nachlass:"])):
            got = totals.find("g:" + tag, NS)
            if got is None or abs(float(got.text) - want) > 0.001:
                failures.append("X84: %s %r statt %r" % (tag, None if got is None else got.text, want))

        # GAEB 90: each markup a record 23 at the amount LibreOffice computed
        d84 = os.path.join(work, "angebot.d84")
        run([lvbid, "--batch", priced, "-o", d84] + common, env=env, allowed=(1,))
        records = open(d84, "rb").read().decode("cp850").split("\r\n")
        for n, (_, _, amount) in sorted(markups.items()):
            key = "23" + n.replace(".", "").ljust(9)
            rec = [r for r in records if r.startswith(key)]
            want = "%012d" % round(amount * 100)
            if len(rec) != 1 or rec[0][24:36] != want:
                failures.append("D84: Zuschlagsposition %s %r statt Betrag %s" % (n, rec, want))
    except SystemExit as e:
        if e.code not in (None, 1):
            failures.append(str(e.code))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FEHLER:\n  " + "\n  ".join(failures))
        return 1
    print("Zuschläge und Nachlass aus LibreOffice in .x84 und .d84 geprüft.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
