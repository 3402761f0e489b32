"""Prices carried into a revised tender, priced further in LibreOffice and
answered by lvbid, give the bid that typing every price by hand gives.

  carry_prices.py LVTAB LVBID

A GAEB 2000 tender and its revision (quantities changed, two positions
added, one removed, one renumbered with the same text, one text changed):
LibreOffice prices the old workbook and saves it (.xlsx and .ods); lvtab --preise-aus carries
those prices into the revision's workbook (exit 1: two positions have no
price); LibreOffice types the prices of the two added positions and saves;
lvbid answers it in every bid format. The same bids must come from the
revision's plain workbook with every price typed in LibreOffice, byte for
byte (SOURCE_DATE_EPOCH set).

Runs with Debian's own /usr/bin/python3 (python3-uno).
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_session import LibreOffice, position_rows, prop  # noqa: E402
import uno  # noqa: E402

OLD = [("01010010", "Oberboden abtragen", "100.000", "m2"),
       ("01010020", "Baugrube ausheben", "50.000", "m3"),
       ("01010030", "Fundamente betonieren", "12.000", "m3"),
       ("01010040", "Wandschalung glatt", "80.000", "m2"),
       ("01010050", "Mauerwerk 24 cm", "40.000", "m2"),
       ("01010060", "Bauzaun stellen", "1.000", "psch")]
NEW = [("01010010", "Oberboden abtragen", "120.000", "m2"),
       ("01010020", "Baugrube ausheben", "55.500", "m3"),
       ("01010045", "Wandschalung glatt", "80.000", "m2"),
       ("01010050", "Mauerwerk 30 cm", "42.000", "m2"),
       ("01010060", "Bauzaun stellen", "2.000", "psch"),
       ("01010070", "Gerüst vorhalten", "1.000", "psch"),
       ("01010080", "Baustrom bereitstellen", "1.000", "psch")]
OLD_PRICES = {"01.01.0010": 12.5, "01.01.0020": 23.45, "01.01.0030": 310.0, "01.01.0040": 41.07,
              "01.01.0050": 55.5, "01.01.0060": 1234.56}
CARRIED = {"01.01.0010": 12.5, "01.01.0020": 23.45, "01.01.0045": 41.07, "01.01.0050": 55.5,
           "01.01.0060": 1234.56}
FURTHER = {"01.01.0070": 880.0, "01.01.0080": 415.25}
# the old workbook as LibreOffice saves it, in both of its formats
OLD_BOOKS = ("alt_bepreist.xlsx", "alt_bepreist.ods")


def tender(positions):
    lines = ["#begin[GAEB]", "#begin[GAEBInfo]", "[Version]1.2[end]", "#end[GAEBInfo]", "#begin[PrjInfo]",
             "[Bez]Neubau Lager[end]", "#end[PrjInfo]", "#begin[Vergabe]", "[DP]83[end]", "#begin[AG]",
             "#begin[Adresse]", "[Name1]Stadt Musterhausen[end]", "#end[Adresse]", "#end[AG]", "#begin[LV]",
             "#begin[LVInfo]", "[Bez]Rohbau[end]"]
    for typ in ("LVStufe", "LVStufe", "Position"):
        lines += ["#begin[LVGlied]", "[Typ]%s[end]" % typ, "[Laenge]%d[end]" % (4 if typ == "Position" else 2),
                  "#end[LVGlied]"]
    lines += ["#end[LVInfo]", "#begin[LVBereich]", "[OZ]01[end]", "[Bez]Rohbau[end]", "#begin[LVBereich]",
              "[OZ]0101[end]", "[Bez]Erdarbeiten[end]"]
    for oz, text, qty, unit in positions:
        lines += ["#begin[Position]", "[OZ]%s[end]" % oz, "[Menge]%s[end]" % qty, "[ME]%s[end]" % unit,
                  "#begin[Beschreibung]", "[Kurztext]%s[end]" % text, "#end[Beschreibung]", "#end[Position]"]
    lines += ["#end[LVBereich]", "#end[LVBereich]", "#end[LV]", "#end[Vergabe]", "#end[GAEB]"]
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


def run(cmd, env=None):
    p = subprocess.run(cmd, capture_output=True, env=env)
    return p.returncode, p.stdout.decode(errors="replace") + p.stderr.decode(errors="replace")


def type_prices(lo, book, out, prices, ods=None):
    """Types the prices into the Basispreis of the positions named, in LibreOffice, and saves the workbook
    as .xlsx (and as .ods when named); returns those not found."""
    doc = lo.load(book)
    sheet = doc.Sheets.getByName("Positionsteil")
    left = dict(prices)
    for r in position_rows(sheet):
        number = sheet.getCellByPosition(0, r).getString()
        if number in left:
            sheet.getCellByPosition(6, r).setValue(left.pop(number))
    doc.calculateAll()
    lo.save_xlsx(doc, out)
    if ods:
        doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(ods)), (prop("FilterName", "calc8"),
                                                                        prop("Overwrite", True)))
    doc.close(True)
    return sorted(left)


def main():
    lvtab, lvbid = sys.argv[1:3]
    env = dict(os.environ, SOURCE_DATE_EPOCH="1797249600")
    failures = []
    work = tempfile.mkdtemp(prefix="lv_carry_prices_")
    try:
        p = lambda name: os.path.join(work, name)  # noqa: E731
        with open(p("alt.p83"), "wb") as f:
            f.write(tender(OLD))
        with open(p("neu.p83"), "wb") as f:
            f.write(tender(NEW))
        for name in ("alt", "neu"):
            rc, text = run([lvtab, "--batch", "-o", p(name + ".xlsx"), p(name + ".p83")])
            if rc != 0:
                raise SystemExit("lvtab %s.p83 endete mit %d: %s" % (name, rc, text))
        with LibreOffice(work, "de-DE") as lo:
            missing = type_prices(lo, p("alt.xlsx"), p("alt_bepreist.xlsx"), OLD_PRICES, p("alt_bepreist.ods"))
            missing += type_prices(lo, p("neu.xlsx"), p("hand.xlsx"), dict(CARRIED, **FURTHER))
            for old in OLD_BOOKS:
                rc, text = run([lvtab, "--preise-aus", p(old), "-o", p("uebernommen_%s.xlsx" % old), p("neu.p83")])
                if rc != 1 or "5 Positionen mit übernommenem Preis, 2 Positionen ohne Preis; 1 Position der " \
                              "alten Mappe nicht verwendet." not in text:
                    failures.append("lvtab --preise-aus %s: Exit %d: %s" % (old, rc, text))
                missing += type_prices(lo, p("uebernommen_%s.xlsx" % old), p("weiter_%s.xlsx" % old), FURTHER)
        if missing:
            failures.append("Positionen nicht gefunden: %s" % missing)
        for fmt in ("d84", "p84", "x84"):
            bids = []
            for book in ["hand"] + ["weiter_" + old for old in OLD_BOOKS]:
                bid = p("%s.%s" % (book, fmt))
                rc, text = run([lvbid, "--batch", p(book + ".xlsx"), "--bezeichnung", "Neubau", "--auftraggeber",
                                "Stadt", "--bieter", "Bau GmbH", "--format", fmt, "-o", bid], env=env)
                if rc != 0:
                    failures.append("lvbid %s.xlsx -> %s: Exit %d: %s" % (book, fmt, rc, text))
                bids.append(open(bid, "rb").read() if os.path.exists(bid) else None)
            for old, bid in zip(OLD_BOOKS, bids[1:]):
                if bids[0] is None or bids[0] != bid:
                    failures.append("%s: das Angebot der aus %s übernommenen Preise ist nicht das der getippten" %
                                    (fmt, old))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FEHLER:\n  " + "\n  ".join(failures))
        return 1
    print("Übernommene und getippte Preise geben in 3 Formaten dasselbe Angebot.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
