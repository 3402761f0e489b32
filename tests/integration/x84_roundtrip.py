"""A GAEB DA XML tender answered in its own format, through the real LibreOffice.

  x84_roundtrip.py LVTAB LVBID X84_CHECK TENDER.x83

lvtab converts the tender; LibreOffice types unit prices into the
"Positionsteil" price cells, recalculates and saves the workbook as .xlsx;
lvbid --batch, told neither --format nor -o, must answer in GAEB DA XML from
what the workbook remembers of the tender (so those facts must have survived
LibreOffice's save: a bid written as .d84 or .p84 fails the test); x84_check
parses the bid with pugixml and finds every item of the tender exactly once;
lvtab reads the bid back, and every position's unit price and total equal
the priced workbook's as LibreOffice computed them.

Runs with Debian's own /usr/bin/python3 (python3-uno).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_session import LibreOffice, cell_result, position_rows  # noqa: E402

# Unit prices typed in turn, one with three decimals: the bid must carry all.
PRICES = [12.5, 7.35, 1234.56, 0.99, 48.125, 310.0, 2.4]


def run(cmd, env=None):
    p = subprocess.run(cmd, capture_output=True, env=env)
    if p.returncode != 0:
        raise SystemExit("%s endete mit %d:\n%s%s" % (os.path.basename(cmd[0]), p.returncode,
                                                     p.stdout.decode(errors="replace"),
                                                     p.stderr.decode(errors="replace")))
    return p


def prices_of(sheet, rows, price_column=4):
    """{number: (unit price, total or None)} as LibreOffice computed them."""
    out = {}
    for r in rows:
        number = sheet.getCellByPosition(0, r).getString()
        _, e = cell_result(sheet.getCellByPosition(price_column, r))
        fkind, f = cell_result(sheet.getCellByPosition(5, r))
        if number in out:
            raise SystemExit("Positionsnummer %s zweimal auf dem Blatt" % number)
        out[number] = (e, f if fkind == "number" else None)
    return out


def same(a, b):
    return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))


def main():
    lvtab, lvbid, checker, tender = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="lv_x84_roundtrip_")
    failures = []
    try:
        book = os.path.join(work, "ausschreibung.xlsx")
        priced = os.path.join(work, "bepreist.xlsx")
        run([lvtab, "--batch", "--ueberschreiben", "-o", book, tender])
        with LibreOffice(work, "de-DE") as lo:
            doc = lo.load(book)
            sheet = doc.Sheets.getByName("Positionsteil")
            rows = position_rows(sheet)
            for k, r in enumerate(rows):
                sheet.getCellByPosition(4, r).setValue(PRICES[k % len(PRICES)])
            doc.calculateAll()
            positions = prices_of(sheet, rows)
            lo.save_xlsx(doc, priced)
            doc.close(True)
        if len(positions) < 10:
            raise SystemExit("zu wenige Positionen in %s: %d" % (tender, len(positions)))
        first_row = rows[0] + 1

        with zipfile.ZipFile(priced) as z:
            custom = z.read("docProps/custom.xml").decode("utf-8") if "docProps/custom.xml" in z.namelist() else ""
        if 'name="lvtab.Format"' not in custom or "GAEBXML" not in custom:
            failures.append("nach dem Speichern in LibreOffice fehlen die Angaben zur Ausschreibung "
                            "(docProps/custom.xml ohne lvtab.Format GAEBXML)")

        # No --format, no -o: the format is the one the workbook remembers.
        env = dict(os.environ, SOURCE_DATE_EPOCH="1797249600")
        run([lvbid, "--batch", priced, "--zeile", str(first_row), "--bezeichnung", "Kita Sonnenblume",
             "--auftraggeber", "Stadt Günzburg", "--bieter", "Bau GmbH Müller"], env=env)
        bids = sorted(n for n in os.listdir(work) if n.startswith("bepreist.") and n != "bepreist.xlsx")
        if bids != ["bepreist.x84"]:
            failures.append("lvbid schrieb %s statt bepreist.x84: das Format der Ausschreibung ging verloren" % bids)
            raise SystemExit(1)
        bid = os.path.join(work, "bepreist.x84")

        # Every item of the tender exactly once, with the priced values.
        check = subprocess.run([checker, tender, bid], capture_output=True, text=True)
        if check.returncode != 0:
            failures += ["x84_check: " + l for l in check.stderr.splitlines()] or ["x84_check endete mit %d"
                                                                                  % check.returncode]
        in_bid = {}
        for line in check.stdout.splitlines():
            number, _, up, it = line.split("\t")
            in_bid[number] = (up, it)
        for number, (e, f) in sorted(positions.items()):
            if number not in in_bid:
                failures.append("X84: Position %s fehlt" % number)
                continue
            up, it = in_bid[number]
            if not up or not same(float(up), round(e, 3)):
                failures.append("X84: Position %s Einheitspreis %r statt %r" % (number, up, e))
            if f is not None and (not it or not same(float(it), round(f, 2))):
                failures.append("X84: Position %s Gesamtbetrag %r statt %r" % (number, it, f))
        if set(in_bid) != set(positions):
            failures.append("X84: Positionen %s nicht im Blatt" % sorted(set(in_bid) - set(positions)))

        # lvtab reads the bid back: the same prices and totals.
        back = os.path.join(work, "angebot.xlsx")
        run([lvtab, "--batch", "--ueberschreiben", "-o", back, bid])
        with LibreOffice(work, "de-DE") as lo:
            doc = lo.load(back)
            doc.calculateAll()
            sheet = doc.Sheets.getByName("Positionsteil")
            # With the calculation columns the bid's unit price is the
            # "Basispreis" (G), from which E is computed rounded to cents.
            calc = sheet.getCellByPosition(6, 6).getString() == "Basispreis"
            read_back = prices_of(sheet, position_rows(sheet), 6 if calc else 4)
            doc.close(True)
        if not calc:
            failures.append("die zurückgelesene Mappe hat keine Kalkulationsspalten")
        for number, (e, f) in sorted(positions.items()):
            got = read_back.get(number)
            if got is None:
                failures.append("Position %s fehlt nach dem Rücklesen" % number)
                continue
            if got[0] is None or not same(got[0], round(e, 3)):
                failures.append("Position %s: Einheitspreis %r statt %r nach dem Rücklesen" % (number, got[0], e))
            if not same(got[1] or 0, round(f or 0, 2)):
                failures.append("Position %s: Gesamtbetrag %r statt %r nach dem Rücklesen" % (number, got[1], f))
        extra = sorted(set(read_back) - set(positions))
        if extra:
            failures.append("nach dem Rücklesen zusätzliche Positionen %s" % extra)
    except SystemExit as e:
        if e.code not in (None, 1):
            failures.append(str(e.code))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FEHLER:\n  " + "\n  ".join(failures))
        return 1
    print("X84-Angebot mit %d Positionen geprüft, Rundreise über LibreOffice und lvtab gleich." % len(positions))
    return 0


if __name__ == "__main__":
    sys.exit(main())
