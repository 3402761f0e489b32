"""The bid round trip with the real LibreOffice.

  bid_roundtrip.py example LVTAB TENDER.d83 OUT.xlsx
      converts the tender with lvtab, lets LibreOffice type unit prices into
      the input cells and save the workbook as .xlsx (the bundled priced
      example is made this way).
  bid_roundtrip.py test LVTAB LVBID TENDER.d83
      the same, then lvbid --batch writes the bid: its records must carry the
      prices and totals LibreOffice computed, two runs under SOURCE_DATE_EPOCH
      must give the same bytes, and lvtab must read the bid back with the same
      prices.

Runs with Debian's own /usr/bin/python3 (python3-uno).
"""
import os
import shutil
import subprocess
import xml.etree.ElementTree as ET
import zipfile
import sys
import tempfile
from decimal import Decimal, ROUND_HALF_UP

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_session import LibreOffice, cell_result, position_rows  # noqa: E402
from schema_files import schema_faults  # noqa: E402

# A unit price typed straight into E over its formula: more decimals than the
# cell shows (12,35), the bid must carry all three.
TYPED_OVER_FORMULA = 12.345


def run(cmd, env=None, check=True):
    p = subprocess.run(cmd, capture_output=True, env=env)
    if check and p.returncode != 0:
        raise SystemExit("%s endete mit %d:\n%s%s" % (cmd[0], p.returncode, p.stdout.decode(errors="replace"),
                                                     p.stderr.decode(errors="replace")))
    return p


def price_tender(lvtab, tender, out_xlsx, work):
    """lvtab converts, LibreOffice prices and saves. Returns the positions as
    LibreOffice computed them: [(number, unit price, total or None, alternative)]."""
    book = os.path.join(work, "ausschreibung.xlsx")
    run([lvtab, "--batch", "--ueberschreiben", "-o", book, tender])
    positions = []
    with LibreOffice(work, "de-DE") as lo:
        doc = lo.load(book)
        sheet = doc.Sheets.getByName("Positionsteil")
        k = 0
        rows = position_rows(sheet)
        for r in rows:
            k += 1
            if k == 3:
                sheet.getCellByPosition(4, r).setValue(TYPED_OVER_FORMULA)
            else:
                sheet.getCellByPosition(6, r).setValue(round(10 + 7.35 * k, 2))  # Basispreis
        doc.calculateAll()
        for r in rows:
            a = sheet.getCellByPosition(0, r).getString()
            _, e = cell_result(sheet.getCellByPosition(4, r))
            fkind, f = cell_result(sheet.getCellByPosition(5, r))
            alternative = "*** Alternativposition" in sheet.getCellByPosition(1, r).getString()
            positions.append((a, e, f if fkind == "number" else None, alternative))
        lo.save_xlsx(doc, out_xlsx)
        doc.close(True)
    if len(positions) < 5:
        raise SystemExit("zu wenige Positionen in %s" % tender)
    return positions, rows[0] + 1


def digits(value, decimals, width):
    d = Decimal(format(value, ".15g")).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)
    return str(int(d.scaleb(decimals))).zfill(width)


def check_bid(data, positions):
    failures = []
    lines = data.split(b"\r\n")
    if lines[-1] != b"":
        failures.append("letzte Zeile ohne CR LF")
    lines = lines[:-1]
    for i, l in enumerate(lines):
        if len(l) != 80:
            failures.append("Satz %d hat %d Zeichen" % (i + 1, len(l)))
        if int(l[74:80]) != i + 1:
            failures.append("Satz %d trägt die Nummer %s" % (i + 1, l[74:80]))
        if b"***" in l or b"LV-Gruppe" in l:
            failures.append("Vermerk im Satz %d: %r" % (i + 1, l))
    r23 = [l for l in lines if l[:2] == b"23"]
    if len(r23) != len(positions):
        failures.append("%d Sätze 23 für %d Positionen" % (len(r23), len(positions)))
    net = Decimal(0)
    for l, (number, e, f, alternative) in zip(r23, positions):
        want = ("23" + number.replace(".", "").ljust(9)[:9] + " " + digits(e, 3, 11) + " " +
                digits(f or 0, 2, 12)).encode()
        if l[:36] != want:
            failures.append("Satz 23 %r statt %r" % (l[:36], want))
        if not alternative:  # priced instead of another position: in no bid sum
            net += Decimal(format(f or 0, ".15g"))
    if any(abs(e - TYPED_OVER_FORMULA) < 1e-9 for _, e, _, _ in positions) and \
            not any(l[12:23] == b"00000012345" for l in r23):
        failures.append("Einzelpreis 12,345 nicht mit allen Stellen übergeben")
    last = lines[-1]
    gross = (net * Decimal("1.19")).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)
    # The bill's sum (net), the VAT rate, the bid sum (gross), the number of positions.
    want99 = ("99" + digits(float(net), 2, 12) + " " * 7 + "1900" + digits(float(gross), 2, 12)).encode()
    if last[:37] != want99:
        failures.append("Satz 99 %r statt %r" % (last[:37], want99))
    if last[69:74] != str(len(r23)).zfill(5).encode():
        failures.append("Satz 99 nennt %r Positionen statt %d" % (last[69:74], len(r23)))
    return failures


def check_x84(path, positions):
    ns = "{http://www.gaeb.de/GAEB_DA_XML/DA84/3.3}"
    failures = []
    root = ET.parse(path).getroot()
    if root.tag != ns + "GAEB":
        return ["X84: Wurzel %s" % root.tag]
    found = {}

    def walk(body, prefix):
        for c in body:
            if c.tag == ns + "BoQCtgy":
                sub = c.find(ns + "BoQBody")
                if sub is not None:
                    walk(sub, prefix + c.get("RNoPart") + ".")
            elif c.tag == ns + "Itemlist":
                for item in c.findall(ns + "Item"):
                    number = prefix + item.get("RNoPart")
                    if item.get("RNoIndex"):
                        number += "." + item.get("RNoIndex")
                    found.setdefault(number, []).append(item)

    walk(root.find("%sAward/%sBoQ/%sBoQBody" % (ns, ns, ns)), "")
    for number, e, f, _ in positions:
        items = found.get(number.replace(" ", ""), [])
        if len(items) != 1:
            failures.append("X84: Position %s %d-mal" % (number, len(items)))
            continue
        up = items[0].find(ns + "UP")
        it = items[0].find(ns + "IT")
        if up is None or abs(float(up.text) - round(e, 3)) > 1e-9:
            failures.append("X84: Position %s Einzelpreis %r statt %r" % (number, up is not None and up.text, e))
        if f is not None and (it is None or abs(float(it.text) - round(f, 2)) > 1e-9):
            failures.append("X84: Position %s Gesamtpreis %r statt %r" % (number, it is not None and it.text, f))
    if sum(len(v) for v in found.values()) != len(positions):
        failures.append("X84: %d Positionen statt %d" % (sum(len(v) for v in found.values()), len(positions)))
    return failures


def main():
    mode = sys.argv[1]
    if mode == "example":
        lvtab, tender, out = sys.argv[2:5]
        work = tempfile.mkdtemp(prefix="lv_bid_example_")
        try:
            priced = os.path.join(work, "bepreist.xlsx")
            _, first_row = price_tender(lvtab, tender, priced, work)
            shutil.copyfile(priced, out)
            print("bepreiste Mappe: %s (erste Position in Zeile %d)" % (out, first_row))
            return 0
        finally:
            shutil.rmtree(work, ignore_errors=True)

    lvtab, lvbid, tender = sys.argv[2:5]
    schema_check = sys.argv[5] if len(sys.argv) > 5 else None
    work = tempfile.mkdtemp(prefix="lv_bid_roundtrip_")
    try:
        priced = os.path.join(work, "bepreist.xlsx")
        positions, first_row = price_tender(lvtab, tender, priced, work)
        env = dict(os.environ, SOURCE_DATE_EPOCH="1797249600")
        bids = []
        for n in (1, 2):
            bid = os.path.join(work, "angebot%d.d84" % n)
            run([lvbid, "--batch", priced, "--zeile", str(first_row), "--bezeichnung", "Neubau Grundschule Lindenweg",
                     "--auftraggeber", "Gemeinde Musterstadt", "--bieter", "Bau GmbH Müller", "-o", bid], env=env)
            with open(bid, "rb") as f:
                bids.append(f.read())
        failures = check_bid(bids[0], positions)
        if bids[0] != bids[1]:
            failures.append("zwei Läufe mit SOURCE_DATE_EPOCH geben verschiedene Dateien")
        if b"Bau GmbH M\x81ller" not in bids[0]:
            failures.append("Bietername nicht in Codepage 850")
        if bids[0].split(b"\r\n")[1][50:58] != b"14.12.26":
            failures.append("Datum folgt nicht SOURCE_DATE_EPOCH")

        # LibreOffice kept what the workbook remembers of the tender.
        with zipfile.ZipFile(priced) as z:
            names = z.namelist()
            custom = z.read("docProps/custom.xml").decode("utf-8") if "docProps/custom.xml" in names else ""
        if 'name="lvtab.Format"' not in custom or "GAEB90" not in custom:
            failures.append("die Angaben zur Ausschreibung fehlen nach dem Speichern in LibreOffice")

        # The same priced workbook as GAEB DA XML: every position exactly
        # once with its prices, the file well-formed in the DA84 namespace.
        x84 = os.path.join(work, "angebot.x84")
        run([lvbid, "--batch", priced, "--zeile", str(first_row), "--bezeichnung", "Neubau Grundschule Lindenweg",
             "--auftraggeber", "Gemeinde Musterstadt", "--bieter", "Bau GmbH Müller", "--format", "x84", "-o", x84],
            env=env)
        failures += check_x84(x84, positions)
        # lvtab's workbook of the tender and the bid against the published schemas
        failures += schema_faults(schema_check, os.path.join(work, "ausschreibung.xlsx"), x84)

        # The bid read back by lvtab: the same prices and totals.
        back = os.path.join(work, "angebot.xlsx")
        run([lvtab, "--batch", "--ueberschreiben", "-o", back, os.path.join(work, "angebot1.d84")], check=False)
        if not os.path.exists(back):
            failures.append("lvtab liest das Angebot nicht")
        else:
            failures += schema_faults(schema_check, back)
            with LibreOffice(work, "de-DE") as lo:
                doc = lo.load(back)
                sheet = doc.Sheets.getByName("Positionsteil")
                seen = {}
                for r in range(7, 2000):
                    a = sheet.getCellByPosition(0, r).getString()
                    if not a:
                        continue
                    _, e = cell_result(sheet.getCellByPosition(4, r))
                    _, f = cell_result(sheet.getCellByPosition(5, r))
                    seen[a] = (e, f)
                doc.close(True)
            for number, e, f, _ in positions:
                got = seen.get(number)
                if got is None:
                    failures.append("Position %s fehlt nach dem Rücklesen" % number)
                    continue
                if abs(got[0] - round(e, 3)) > 1e-9:
                    failures.append("Position %s: Einzelpreis %r statt %r" % (number, got[0], e))
                if abs((got[1] or 0) - round(f or 0, 2)) > 1e-9:
                    failures.append("Position %s: Gesamtpreis %r statt %r" % (number, got[1], f))
        if failures:
            print("FEHLER:\n  " + "\n  ".join(failures))
            return 1
        print("Angebot mit %d Positionen geprüft, Rundreise über lvtab gleich." % len(positions))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
