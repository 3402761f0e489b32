"""Every example tender, priced in LibreOffice, answered in all three bid
formats and read back by lvtab.

  bid_formats.py LVTAB LVBID SCHEMA_CHECK TENDER...

For each tender: lvtab converts it, LibreOffice types prices and saves the
workbook as .xlsx: once with every price well-formed (base prices, and one
unit price typed over its formula with three decimals), once with a unit
price of four decimals, a text and a negative number typed into three
positions' E, and once with one position's E emptied. lvbid --batch writes .d84, .p84 and .x84 from each workbook.

- A bid lvbid writes (exit 0 or 1) is read back by lvtab: every unit price
  and total of the positions not special equals the workbook's (and so do
  the negative one's, a number every format carries); every .x84 validates.
- Exit status and messages agree: exit 2 leaves no file and says why, exit 1
  leaves the file and names the special row, exit 0 says nothing but that the
  file was written. The well-formed workbook gives exit 0 in every format
  (the .d84 may refuse numbers longer than 9 characters, saying so).

Runs with Debian's own /usr/bin/python3 (python3-uno).
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_session import LibreOffice, cell_result, position_rows  # noqa: E402
from schema_files import schema_faults  # noqa: E402

FORMATS = ("d84", "p84", "x84")
# prices typed into E of the third, fourth and fifth position: the special
# ones together in one workbook; no price at all, which no format takes, in
# a workbook of its own
SPECIAL = {
    "gemischt": (("number", 12.3456), ("text", "abc"), ("number", -5.25)),
    "leer": (("text", ""),),
}
NEGATIVE = -5.25


def run(cmd, env=None):
    p = subprocess.run(cmd, capture_output=True, env=env)
    return p.returncode, p.stdout.decode(errors="replace") + p.stderr.decode(errors="replace")


def key(number):
    # the number without points and padding blanks: each format writes the points its own way
    return number.replace(".", "").replace(" ", "")


def read_positions(sheet, rows):
    out = []
    for r in rows:
        _, e = cell_result(sheet.getCellByPosition(4, r))
        fkind, f = cell_result(sheet.getCellByPosition(5, r))
        out.append((sheet.getCellByPosition(0, r).getString(), r + 1, e, f if fkind == "number" else None))
    return out


def price(lo, book, work, name):
    """The priced workbooks of one tender: {variant: (path, positions, special row, first row)}."""
    books = {}
    for variant in ("sauber",) + tuple(SPECIAL):
        doc = lo.load(book)
        sheet = doc.Sheets.getByName("Positionsteil")
        rows = position_rows(sheet)
        if len(rows) < 5:
            raise SystemExit("zu wenige Positionen in %s" % name)
        for k, r in enumerate(rows, 1):
            sheet.getCellByPosition(6, r).setValue(round(10 + 7.35 * k, 2))  # Basispreis
        sheet.getCellByPosition(4, rows[1]).setValue(12.345)  # three decimals over the formula
        special_rows = {}
        for k, (kind, value) in enumerate(SPECIAL.get(variant, ())):
            cell = sheet.getCellByPosition(4, rows[2 + k])
            if kind == "number":
                cell.setValue(value)
            else:
                cell.setString(value)
            special_rows[rows[2 + k] + 1] = value
        doc.calculateAll()
        positions = read_positions(sheet, rows)
        path = os.path.join(work, "%s_%s.xlsx" % (name, variant))
        lo.save_xlsx(doc, path)
        doc.close(True)
        books[variant] = (path, positions, special_rows, rows[0] + 1)
    return books


def read_back(lo, path):
    doc = lo.load(path)
    sheet = doc.Sheets.getByName("Positionsteil")
    seen = {}
    for r in position_rows(sheet):
        # the unit price as the bid states it: the base price G where the
        # workbook of a bid has one (E shows it rounded to cents)
        gkind, e = cell_result(sheet.getCellByPosition(6, r))
        if gkind != "number":
            _, e = cell_result(sheet.getCellByPosition(4, r))
        _, f = cell_result(sheet.getCellByPosition(5, r))
        seen.setdefault(key(sheet.getCellByPosition(0, r).getString()), []).append((e, f))
    doc.close(True)
    return seen


def main():
    lvtab, lvbid, schema_check = sys.argv[1:4]
    tenders = sys.argv[4:]
    failures = []
    checked = 0
    env = dict(os.environ, SOURCE_DATE_EPOCH="1797249600")
    work = tempfile.mkdtemp(prefix="lv_bid_formats_")
    try:
        with LibreOffice(work, "de-DE") as lo:
            for tender in tenders:
                name = os.path.splitext(os.path.basename(tender))[0] + "_" + os.path.splitext(tender)[1][1:]
                book = os.path.join(work, name + ".xlsx")
                rc, text = run([lvtab, "--batch", "--ueberschreiben", "-o", book, tender])
                if rc != 0:
                    failures.append("%s: lvtab endete mit %d: %s" % (tender, rc, text))
                    continue
                for variant, (path, positions, special_rows, first_row) in price(lo, book, work, name).items():
                    for fmt in FORMATS:
                        where = "%s/%s/%s" % (name, variant, fmt)
                        bid = os.path.join(work, "%s_%s.%s" % (name, variant, fmt))
                        rc, text = run([lvbid, "--batch", path, "--zeile", str(first_row), "--bezeichnung", "Neubau",
                                        "--auftraggeber", "Gemeinde", "--bieter", "Bau GmbH", "--format", fmt,
                                        "-o", bid], env=env)
                        written = os.path.exists(bid)
                        if rc not in (0, 1, 2) or (rc == 2) == written:
                            failures.append("%s: Exit %d, Datei %s: %s" % (where, rc, written and "da" or "fehlt", text))
                            continue
                        # the .d84 takes no number of more than 9 characters, and says so
                        too_long = fmt == "d84" and rc == 2 and "höchstens 9" in text
                        # the summary of the bid closes every run that writes one: no message
                        report = text.split("Zusammenfassung des Angebots:")[0]
                        said = [l for l in report.splitlines() if l.strip() and "wurde erstellt" not in l]
                        if rc == 0 and said:
                            failures.append("%s: Exit 0, aber gemeldet: %s" % (where, text))
                        if rc != 0 and not said:
                            failures.append("%s: Exit %d ohne Meldung" % (where, rc))
                        # a price that is text or has more decimals than a bid carries
                        # cannot be right: no bid at all, in every format
                        if variant == "gemischt" and rc != 2:
                            failures.append("%s: Text- oder Vier-Stellen-Preis gibt Exit %d statt 2: %s" %
                                            (where, rc, text))
                        if variant == "sauber" and rc != 0 and not too_long:
                            failures.append("%s: die wohlgeformte Mappe gibt Exit %d: %s" % (where, rc, text))
                        if special_rows and rc != 0 and not too_long and \
                                not any("Zeile %d" % r in text for r in special_rows):
                            failures.append("%s: die Meldung nennt keine der Zeilen %s: %s" %
                                            (where, sorted(special_rows), text))
                        if not written:
                            continue
                        if fmt == "x84":
                            failures += ["%s: %s" % (where, f) for f in schema_faults(schema_check, bid)]
                        back = os.path.join(work, "%s_%s_%s_zurueck.xlsx" % (name, variant, fmt))
                        rc, text = run([lvtab, "--batch", "--ueberschreiben", "-o", back, bid])
                        if not os.path.exists(back):
                            failures.append("%s: lvtab liest das Angebot nicht (Exit %d): %s" % (where, rc, text))
                            continue
                        seen = read_back(lo, back)
                        for number, row, e, f in positions:
                            # the special price as the format carries it: to be judged by its messages
                            if row in special_rows and special_rows[row] != NEGATIVE:
                                continue
                            got = seen.get(key(number), [])
                            if len(got) != 1:
                                failures.append("%s: Position %s %d-mal im Angebot" % (where, number, len(got)))
                                continue
                            checked += 1
                            up, it = got[0]
                            if e is None or up is None or abs(up - round(e, 3)) > 1e-9:
                                failures.append("%s: Position %s Einzelpreis %r statt %r" % (where, number, up, e))
                            if abs((it or 0) - round(f or 0, 2)) > 1e-9:
                                failures.append("%s: Position %s Gesamtpreis %r statt %r" % (where, number, it, f))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FEHLER:\n  " + "\n  ".join(failures))
        return 1
    if checked == 0:
        print("FEHLER: keine Position verglichen")
        return 1
    print("%d Positionen in %d Ausschreibungen und 3 Formaten mit der Mappe verglichen." % (checked, len(tenders)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
