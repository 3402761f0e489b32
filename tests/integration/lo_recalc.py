"""LibreOffice opens a workbook we wrote, recalculates every formula itself,
and each result must equal the result we stored in the file.

Usage: /usr/bin/python3 lo_recalc.py XLSX_TOOL
The stored results are taken straight from the file's XML (not through our
own reader), so a fault of the writer cannot hide behind one of the reader.
"""
import os
import posixpath
import shutil
import subprocess
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_session import LibreOffice, cell_result, same_number, used_area, column_name  # noqa: E402

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
      "p": "http://schemas.openxmlformats.org/package/2006/relationships"}


def stored_results(path):
    """{(sheet name, 'A1'): (formula, kind, value)} for every formula cell of the file."""
    out = {}
    with zipfile.ZipFile(path) as z:
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        target = {r.get("Id"): posixpath.normpath(posixpath.join("xl", r.get("Target")))
                  for r in rels.findall("p:Relationship", NS)}
        strings = []
        if "xl/sharedStrings.xml" in z.namelist():
            sst = ET.fromstring(z.read("xl/sharedStrings.xml"))
            strings = ["".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])) for si in sst.findall("m:si", NS)]
        wb = ET.fromstring(z.read("xl/workbook.xml"))
        for sheet in wb.find("m:sheets", NS):
            name = sheet.get("name")
            part = target[sheet.get("{%s}id" % NS["r"])]
            root = ET.fromstring(z.read(part.lstrip("/")))
            for c in root.iter("{%s}c" % NS["m"]):
                f = c.find("m:f", NS)
                if f is None:
                    continue
                v = c.find("m:v", NS)
                t = c.get("t", "n")
                if v is None:
                    out[(name, c.get("r"))] = (f.text, "missing", None)
                elif t == "e":
                    out[(name, c.get("r"))] = (f.text, "error", v.text)
                elif t in ("str", "s", "inlineStr"):
                    out[(name, c.get("r"))] = (f.text, "text", v.text if t != "s" else strings[int(v.text)])
                else:
                    out[(name, c.get("r"))] = (f.text, "number", float(v.text))
    return out


def compare(lo, book, stored, failures, log=None):
    """Every formula LibreOffice sees, recalculated by LibreOffice, against the
    stored result. Appends what differs to failures; returns the number seen."""
    doc = lo.load(book)
    try:
        doc.calculateAll()
        seen = 0
        sheets = doc.Sheets
        for i in range(sheets.Count):
            sheet = sheets.getByIndex(i)
            end_row, end_col = used_area(sheet)
            for r in range(end_row + 1):
                for c in range(end_col + 1):
                    cell = sheet.getCellByPosition(c, r)
                    if not cell.getFormula().startswith("="):
                        continue
                    key = (sheet.Name, column_name(c) + str(r + 1))
                    seen += 1
                    if key not in stored:
                        failures.append("%s!%s: Formel ohne gespeichertes Ergebnis" % key)
                        continue
                    kind, value = cell_result(cell)
                    formula, skind, svalue = stored[key]
                    ok = kind == skind and (same_number(value, svalue) if kind == "number" else value == svalue)
                    if log:
                        log("%s!%s =%s  LibreOffice %s %r  gespeichert %s %r  %s"
                            % (key[0], key[1], formula, kind, value, skind, svalue, "OK" if ok else "ABWEICHUNG"))
                    if not ok:
                        failures.append("%s!%s =%s: LibreOffice %s %r, gespeichert %s %r"
                                        % (key[0], key[1], formula, kind, value, skind, svalue))
        if seen != len(stored):
            failures.append("%s: LibreOffice sieht %d Formeln, die Datei hat %d"
                            % (os.path.basename(book), seen, len(stored)))
        return seen
    finally:
        doc.close(True)


def main():
    tool = sys.argv[1]
    work = tempfile.mkdtemp(prefix="lv_lo_recalc_")
    try:
        book = os.path.join(work, "mappe.xlsx")
        subprocess.run([tool, "write", book], check=True)
        stored = stored_results(book)
        if len(stored) < 10:
            print("FEHLER: nur %d Formeln in der Beispielmappe" % len(stored))
            return 1
        failures = []
        with LibreOffice(work) as lo:
            seen = compare(lo, book, stored, failures, log=print)
        if failures:
            print("FEHLER:", "; ".join(failures))
            return 1
        print("%d Formeln stimmen mit LibreOffice überein." % seen)
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
