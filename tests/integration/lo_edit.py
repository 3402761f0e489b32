"""A bidder prices our workbook in LibreOffice: numbers typed into cells, the
workbook saved as .xlsx by LibreOffice. Our reader must then see the typed
values, LibreOffice's recalculated formula results and the texts LibreOffice
displays.

Usage: /usr/bin/python3 lo_edit.py XLSX_TOOL de-DE|en-US
"""
import os
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_session import LibreOffice, cell_result, same_number, used_area, column_name  # noqa: E402

# Base price, factor, quantity, and a unit price typed over a formula.
TYPED = {"G8": 20.25, "H10": 2.0, "C12": 4.5, "E14": 55.55}


def half_way_display(value, shown, decimal_sep):
    """Whether the value, taken to 15 significant digits as Excel displays it,
    lies exactly half-way at the shown number of decimals. There Excel (and
    we) round the decimal value away from zero, while LibreOffice rounds the
    binary value, which may lie just below: -1861.365 shows as -1861.37 in
    Excel and as -1861.36 in LibreOffice."""
    decimals = len(shown.rsplit(decimal_sep, 1)[1]) if decimal_sep in shown else 0
    d = abs(Decimal(format(value, ".15g"))) * (Decimal(10) ** decimals)
    return d - d.to_integral_value(rounding="ROUND_FLOOR") == Decimal("0.5")


def read_dump(tool, path):
    out = subprocess.run([tool, "dump", path], check=True, capture_output=True, text=True).stdout
    cells = {}
    for line in out.splitlines():
        sheet, ref, kind, value, formula, de, en = line.split("\t")
        cells[(sheet, ref)] = {"kind": kind, "value": value, "formula": formula, "de": de, "en": en}
    return cells


def main():
    tool, locale = sys.argv[1], sys.argv[2]
    lang = locale[:2]
    work = tempfile.mkdtemp(prefix="lv_lo_edit_")
    try:
        book = os.path.join(work, "mappe.xlsx")
        priced = os.path.join(work, "bepreist.xlsx")
        subprocess.run([tool, "write", book], check=True)
        expected = {}
        with LibreOffice(work, locale) as lo:
            doc = lo.load(book)
            pos = doc.Sheets.getByName("Positionsteil")
            for ref, value in TYPED.items():
                pos.getCellRangeByName(ref).setValue(value)
            doc.calculateAll()
            for i in range(doc.Sheets.Count):
                sheet = doc.Sheets.getByIndex(i)
                end_row, end_col = used_area(sheet)
                for r in range(end_row + 1):
                    for c in range(end_col + 1):
                        cell = sheet.getCellByPosition(c, r)
                        kind, value = cell_result(cell)
                        if kind == "empty":
                            continue
                        expected[(sheet.Name, column_name(c) + str(r + 1))] = (
                            kind, value, cell.getFormula().startswith("="), cell.getString())
            lo.save_xlsx(doc, priced)
            doc.close(True)

        got = read_dump(tool, priced)
        failures = []
        for ref, value in TYPED.items():
            cell = got.get(("Positionsteil", ref))
            if not cell or cell["kind"] != "number" or float(cell["value"]) != value or cell["formula"]:
                failures.append("getippter Wert %s=%r nicht gelesen: %r" % (ref, value, cell))
        # F8 = ROUND(C8*E8, 2) with E8 = ROUND(G8*H8, 2) = 20.25: 12.5 * 20.25 = 253.125 -> 253.13
        f8 = got.get(("Positionsteil", "F8"))
        if not f8 or not same_number(float(f8["value"]), 253.13):
            failures.append("F8 nicht neu berechnet: %r" % (f8,))

        # LibreOffice displays under the chosen locale; our texts for it must match.
        probe = expected[("Positionsteil", "G8")][3]
        if probe != {"de": "20,25", "en": "20.25"}[lang]:
            failures.append("LibreOffice zeigt G8 als %r: Gebietsschema %s nicht wirksam" % (probe, locale))
        numbers = 0
        for key, (kind, value, is_formula, shown) in sorted(expected.items()):
            cell = got.get(key)
            where = "%s!%s" % key
            if cell is None:
                failures.append(where + " fehlt")
                continue
            if cell["kind"] != kind:
                failures.append("%s: Art %s statt %s" % (where, cell["kind"], kind))
                continue
            if kind == "number":
                numbers += 1
                if not same_number(float(cell["value"]), value):
                    failures.append("%s: %s statt %r" % (where, cell["value"], value))
            elif cell["value"] != value:
                failures.append("%s: %r statt %r" % (where, cell["value"], value))
            if bool(cell["formula"]) != is_formula:
                failures.append("%s: Formel %r, LibreOffice %s" % (where, cell["formula"], is_formula))
            if cell[lang] != shown and kind == "number" and half_way_display(value, shown, "," if lang == "de" else "."):
                print("%s: %r bei uns wie in Excel, LibreOffice rundet den Binärwert zu %r" % (where, cell[lang], shown))
            elif cell[lang] != shown:
                failures.append("%s: Anzeige %r, LibreOffice zeigt %r" % (where, cell[lang], shown))
        extra = set(got) - set(expected)
        if extra:
            failures.append("unerwartete Zellen: %s" % sorted(extra))
        if numbers < 20:
            failures.append("nur %d Zahlen verglichen" % numbers)
        if failures:
            print("FEHLER:\n  " + "\n  ".join(failures))
            return 1
        print("%d Zellen gelesen wie LibreOffice sie gespeichert hat und anzeigt." % len(expected))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
