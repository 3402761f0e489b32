#!/usr/bin/python3
"""Workbooks saved by programs that do not recalculate (openpyxl) and by
Gnumeric (ssconvert) give the bid of the prices as the workbook's own
formulas compute them.

Arguments: lvtab lvbid tender.d83
"""
import decimal
import os
import re
import subprocess
import sys
import tempfile

import openpyxl

lvtab, lvbid, tender = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def bid(workbook, output):
    r = subprocess.run([lvbid, "--batch", workbook, "--bezeichnung", "Neubau", "--auftraggeber", "Stadt",
                        "--bieter", "Bau GmbH", "-o", output], capture_output=True, text=True)
    return r.returncode, r.stderr


def records23(path):
    with open(path, "rb") as f:
        lines = f.read().decode("cp850").split("\r\n")
    return [(l[11:23].strip(), l[24:36]) for l in lines if l.startswith("23")]


with tempfile.TemporaryDirectory() as d:
    os.chdir(d)
    subprocess.run([lvtab, "--batch", "-o", "lv.xlsx", tender], check=True, capture_output=True)
    wb = openpyxl.load_workbook("lv.xlsx")
    ws = wb["Positionsteil"]
    expected = []
    for r in range(1, ws.max_row + 1):
        f = ws.cell(r, 6).value
        if isinstance(f, str) and f.upper().startswith("=ROUND($C$%d*$E$%d" % (r, r)):
            ws.cell(r, 5).value = 17.31
            cents = (decimal.Decimal(str(ws.cell(r, 3).value)) * decimal.Decimal("1731")).quantize(
                decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP)
            expected.append("00000017310|%012d" % cents)
    check(len(expected) > 10, "priced rows: %d" % len(expected))
    wb.save("openpyxl.xlsx")  # formulas without results, document properties dropped

    status, err = bid("openpyxl.xlsx", "openpyxl.d84")
    check(status == 1, "openpyxl: exit %d\n%s" % (status, err))
    m = re.search(r"von (\d+) Preisformeln \(Spalten C, E, F und G\) (\d+) Ergebnisse fehlten\.", err)
    check(m is not None and m.group(1) == m.group(2) and int(m.group(1)) >= len(expected), "openpyxl: " + err)
    check("Die Mappe kennt ihre Ausschreibung nicht mehr" in err, "openpyxl: " + err)
    got = [up + "|" + it for up, it in records23("openpyxl.d84") if up != "00000000000"]
    check(got == expected, "openpyxl bid:\n%s\nexpected:\n%s" % (got, expected))

    # Gnumeric computes the formulas when it saves: nothing stale, the same bid
    subprocess.run(["ssconvert", "openpyxl.xlsx", "gnumeric.xlsx"], check=True, capture_output=True)
    status, err = bid("gnumeric.xlsx", "gnumeric.d84")
    check(status == 1 and "Neuberechnung" not in err and "kennt ihre Ausschreibung nicht mehr" in err,
          "gnumeric: exit %d\n%s" % (status, err))
    with open("openpyxl.d84", "rb") as a, open("gnumeric.d84", "rb") as b:
        check(a.read() == b.read(), "the Gnumeric bid differs from the openpyxl bid")

for f in failures:
    print("FEHLER:", f)
sys.exit(1 if failures else 0)
