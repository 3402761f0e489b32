"""lvtab converts the bundled examples (GAEB 90 and GAEB DA XML); LibreOffice opens each workbook,
recalculates every formula itself, and each result must equal the one lvtab
stored in the file.

Usage: /usr/bin/python3 converter_recalc.py LVTAB EXAMPLES_DIR

The tender is converted with subtotals, notes and contract rules, so that the
"Teilsummen" sheet holds SUM formulas over "Positionsteil!" ranges; the bid
(phase 84) holds the quantity as the quotient of total and unit price in C.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_session import LibreOffice  # noqa: E402
from lo_recalc import compare, stored_results  # noqa: E402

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
    ("angebot.x84", ["--teilsummen"],
     [("Mengen als Quotient in C",
       lambda s: sum(1 for (sheet, ref), (f, kind, v) in s.items()
                     if sheet == "Positionsteil" and re.match(r"C\d+$", ref) and "/" in f
                     and kind == "number" and v != 0) >= 5)]),
]


def convert(lvtab, source, options, out):
    p = subprocess.run([lvtab, "--batch", "--ueberschreiben", "-o", out] + options + [source],
                       capture_output=True)
    if p.returncode != 0 or not os.path.exists(out):
        raise SystemExit("lvtab endete mit %d für %s:\n%s%s" % (p.returncode, source,
                                                                p.stdout.decode(errors="replace"),
                                                                p.stderr.decode(errors="replace")))


def main():
    lvtab, examples = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="lv_lo_converter_")
    try:
        books = []
        failures = []
        for name, options, checks in CASES:
            book = os.path.join(work, name.replace(".", "_") + ".xlsx")  # one workbook per example
            convert(lvtab, os.path.join(examples, name), options, book)
            stored = stored_results(book)
            for what, check in checks:
                if not check(stored):
                    failures.append("%s: %s fehlen" % (name, what))
            books.append((name, book, stored))
        with LibreOffice(work) as lo:
            for name, book, stored in books:
                seen = compare(lo, book, stored, failures)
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
