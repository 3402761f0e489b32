"""lvtab converts the bundled examples (GAEB 90 and GAEB DA XML); LibreOffice opens each workbook,
recalculates every formula itself, and each result must equal the one lvtab
stored in the file.

Usage: /usr/bin/python3 converter_recalc.py LVTAB EXAMPLES_DIR TEST_DATA_DIR

The tender is converted with subtotals, notes and contract rules, so that the
"Teilsummen" sheet holds SUM formulas over "Positionsteil!" ranges; the bid
(phase 84) holds the quantity as the quotient of total and unit price in C.
A priced tender with an alternative position inside a group must give, as
LibreOffice computes them, subtotals and "Gesamt" without the alternative,
while the alternative shows its own total in brackets.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_session import LibreOffice, cell_result, same_number  # noqa: E402
from lo_recalc import compare, stored_results  # noqa: E402
from schema_files import schema_faults  # noqa: E402

CASES = [
    # (input, options, check of the stored formulas: (description, predicate over them))
    ("ausschreibung.d83", ["--teilsummen", "--hinweistext", "--regelungen"],
     [("Teilsummen über Positionsteil!",
       lambda s: sum(1 for (sheet, _), (f, _, _) in s.items()
                     if sheet == "Teilsummen" and f.startswith("SUM(Positionsteil!")) >= 2),
      ("Gesamt in Teilsummen",
       lambda s: any(sheet == "Teilsummen" and f.startswith("ROUND(SUM(") for (sheet, _), (f, _, _) in s.items())),
      ("Preisformeln in E und F",
       lambda s: any(sheet == "Positionsteil" and re.match(r"F\d+$", ref) and f.startswith("ROUND($C$")
                     for (sheet, ref), (f, _, _) in s.items()))]),
    ("angebot.d84", [],
     [("Mengen als Quotient in C",
       lambda s: sum(1 for (sheet, ref), (f, kind, v) in s.items()
                     if sheet == "Positionsteil" and re.match(r"C\d+$", ref) and "/" in f
                     and kind == "number" and v != 0) >= 5)]),
    ("ausschreibung.p83", ["--teilsummen", "--hinweistext"],
     [("Teilsummen über Positionsteil!",
       lambda s: sum(1 for (sheet, _), (f, _, _) in s.items()
                     if sheet == "Teilsummen" and f.startswith("SUM(Positionsteil!")) >= 2),
      ("Gesamt in Teilsummen",
       lambda s: any(sheet == "Teilsummen" and f.startswith("ROUND(SUM(") for (sheet, _), (f, _, _) in s.items()))]),
    ("ausschreibung.x83", ["--teilsummen", "--hinweistext"],
     [("Teilsummen über Positionsteil!",
       lambda s: sum(1 for (sheet, _), (f, _, _) in s.items()
                     if sheet == "Teilsummen" and f.startswith("SUM(Positionsteil!")) >= 5),
      ("Gesamt in Teilsummen",
       lambda s: any(sheet == "Teilsummen" and f.startswith("ROUND(SUM(") for (sheet, _), (f, _, _) in s.items()))]),
    # tests/data: 2 m3 x 10.50 + 1 psch x 5 + 1.5 m3 x 4 in group 01.01, the
    # alternative 3 St x 100.25 (row 14) beside them; 1.5 m3 x 7 in group 01.02
    ("data:gaeb90/alternative.d83", ["--teilsummen"],
     [("Alternative aus der Teilsumme herausgerechnet",
       lambda s: s.get(("Teilsummen", "B2"), ("",))[0] ==
       'SUM(Positionsteil!$F$10:$F$17)-SUMIF(Positionsteil!$B$10:$B$17,"*** Alternativposition, Typ ANN",'
       'Positionsteil!$F$10:$F$17)')]),
    ("data:gaebxml/klein.x83", ["--teilsummen"],
     [("Alternative aus der Teilsumme herausgerechnet",
       lambda s: "SUMIF(" in s.get(("Teilsummen", "B3"), ("",))[0])]),
    # one group of 450 positions, each followed by an alternative: the
    # subtotal stays within Excel's 8,192 characters
    ("gen:many_alternatives.d83", ["--teilsummen"],
     [("kurze Teilsummenformel",
       lambda s: 0 < len(s.get(("Teilsummen", "B2"), ("",))[0]) < 8192)]),
    # an .x84 states its quantities: C holds them as numbers, not as a quotient of F and E
    ("angebot.x84", ["--teilsummen"],
     [("keine Mengenformel in C",
       lambda s: not any(sheet == "Positionsteil" and re.match(r"C\d+$", ref) for (sheet, ref) in s)),
      ("Teilsummen über Positionsteil!",
       lambda s: sum(1 for (sheet, _), (f, _, _) in s.items()
                     if sheet == "Teilsummen" and f.startswith("SUM(Positionsteil!")) >= 2)]),
    # tests/data: a markup of 10 % on the two items before it (100 + 400), row 11:
    # C their sum, F the percentage of it
    ("data:gaebxml/zuschlag.x84", ["--teilsummen"],
     [("Zuschlag aus den Positionen davor",
       lambda s: s.get(("Positionsteil", "C11"), ("",))[0] == "SUM($F$9:$F$10)" and
       s.get(("Positionsteil", "F11"), ("",))[0] == "ROUND($C$11*$E$11/100,2)")]),
]


# What LibreOffice computes, cell by cell: a number, or a pattern of the shown text.
RECALCULATED = {
    "data:gaebxml/zuschlag.x84": {
        ("Positionsteil", "C11"): 500, ("Positionsteil", "E11"): 10, ("Positionsteil", "F11"): 50,
        ("Teilsummen", "B2"): 800,  # 100 + 400 + 50 + 250
        ("Teilsummen", "B4"): 800,  # "Gesamt"
    },
    "data:gaeb90/alternative.d83": {
        ("Positionsteil", "F10"): 21, ("Positionsteil", "F12"): 5, ("Positionsteil", "F17"): 6,
        ("Positionsteil", "F14"): 300.75,  # the alternative's own total ...
        ("Positionsteil", "F14", "shown"): r"^\(300[.,]75\)$",  # ... shown in brackets
        ("Teilsummen", "B2"): 32,  # ... but in no subtotal
        ("Teilsummen", "B3"): 10.5,
        ("Teilsummen", "B5"): 42.5,  # "Gesamt"
    },
    "data:gaebxml/klein.x83": {("Teilsummen", "B3"): 16147.2, ("Teilsummen", "B6"): 16147.2},
    "gen:many_alternatives.d83": {("Teilsummen", "B2"): 900, ("Teilsummen", "B4"): 900},
}


def many_alternatives(path, pairs=450):
    """A GAEB 90 tender: group 01.01 with `pairs` positions of total 2.00,
    each followed by an alternative of total 100.00."""
    records = ["00        83                                                  1122PPPPI90 ",
               "01LV mit vielen Alternativen              01042025                        ",
               "02Umbau Kita Sonnenschein", "03Gemeinde Musterstadt", "1101", "12Rohbau", "110101",
               "12Erdarbeiten"]
    for i in range(pairs):
        for k, (kind, price) in enumerate((("NNN", "000000002000"), ("ANN", "000000100000"))):
            oz = "0101%04d" % (2 * i + k + 1)
            records += ["21%s %s         00000001000St" % (oz, kind), "23%s %s" % (oz, price),
                        "25Position %d" % (2 * i + k + 1)]
    records += ["310101", "3101", "99"]
    with open(path, "wb") as f:
        for n, r in enumerate(records, 1):
            f.write(("%-74s%06d\r\n" % (r, n)).encode("ascii"))


def check_recalculated(lo, book, expected, failures, name):
    doc = lo.load(book)
    try:
        doc.calculateAll()
        for key, want in expected.items():
            cell = doc.Sheets.getByName(key[0]).getCellRangeByName(key[1])
            if len(key) == 3:
                if not re.match(want, cell.getString()):
                    failures.append("%s: %s!%s zeigt %r" % (name, key[0], key[1], cell.getString()))
                continue
            kind, value = cell_result(cell)
            if kind != "number" or not same_number(value, want):
                failures.append("%s: %s!%s ist %s %r statt %r" % (name, key[0], key[1], kind, value, want))
    finally:
        doc.close(True)


def convert(lvtab, source, options, out):
    p = subprocess.run([lvtab, "--batch", "--ueberschreiben", "-o", out] + options + [source],
                       capture_output=True)
    if p.returncode != 0 or not os.path.exists(out):
        raise SystemExit("lvtab endete mit %d für %s:\n%s%s" % (p.returncode, source,
                                                                p.stdout.decode(errors="replace"),
                                                                p.stderr.decode(errors="replace")))


def main():
    lvtab, examples, data = sys.argv[1], sys.argv[2], sys.argv[3]
    schema_check = sys.argv[4] if len(sys.argv) > 4 else None
    work = tempfile.mkdtemp(prefix="lv_lo_converter_")
    try:
        books = []
        failures = []
        for name, options, checks in CASES:
            if name.startswith("gen:"):
                source = os.path.join(work, name[4:])
                many_alternatives(source)
            elif name.startswith("data:"):
                source = os.path.join(data, name[5:])
            else:
                source = os.path.join(examples, name)
            book = os.path.join(work, os.path.basename(source).replace(".", "_") + ".xlsx")  # one workbook per file
            convert(lvtab, source, options, book)
            failures += schema_faults(schema_check, book)
            stored = stored_results(book)
            for what, check in checks:
                if not check(stored):
                    failures.append("%s: %s fehlen" % (name, what))
            books.append((name, book, stored))
        with LibreOffice(work) as lo:
            for name, book, stored in books:
                seen = compare(lo, book, stored, failures)
                if name in RECALCULATED:
                    check_recalculated(lo, book, RECALCULATED[name], failures, name)
                print("%s: %d Formeln von LibreOffice nachgerechnet" % (name, seen))
        if failures:
            print("FEHLER:\n  " + "\n  ".join(failures))
            return 1
        print("Alle Formelergebnisse stimmen mit LibreOffice überein.")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
