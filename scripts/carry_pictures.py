"""The manual's pictures of a workbook with carried prices: the sheet
"Preisübernahme" and the "Positionsteil" with the positions left without a
price, as LibreOffice prints them (docs/bilder/lvtab-preisuebernahme.png,
docs/bilder/lvtab-ohne-preis.png).

  /usr/bin/python3 scripts/carry_pictures.py [BUILD]

Uses the tender and revision of tests/integration/carry_prices.py, LibreOffice
(python3-uno) and pdftoppm (poppler-utils).
"""
import os
import shutil
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "integration"))
import carry_prices as cp  # noqa: E402
from lo_session import LibreOffice, prop  # noqa: E402
import uno  # noqa: E402

# sheet, picture, crop (x, y, width, height) at 110 dpi
PICTURES = (("Preisübernahme", "lvtab-preisuebernahme", (70, 100, 1140, 320)),
            ("Positionsteil", "lvtab-ohne-preis", (40, 128, 1205, 262)))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
    lvtab = os.path.join(build, "lvtab")
    work = tempfile.mkdtemp(prefix="lv_carry_pictures_")
    try:
        p = lambda name: os.path.join(work, name)  # noqa: E731
        with open(p("alt.p83"), "wb") as f:
            f.write(cp.tender(cp.OLD))
        with open(p("neu.p83"), "wb") as f:
            f.write(cp.tender(cp.NEW))
        subprocess.run([lvtab, "--batch", "-o", p("alt.xlsx"), p("alt.p83")], check=True, capture_output=True)
        with LibreOffice(work, "de-DE") as lo:
            cp.type_prices(lo, p("alt.xlsx"), p("angebot_2025.xlsx"), cp.OLD_PRICES)
            subprocess.run([lvtab, "--preise-aus", p("angebot_2025.xlsx"), "-o", p("neu.xlsx"), p("neu.p83")],
                           capture_output=True)
            doc = lo.load(p("neu.xlsx"))
            for name, picture, (x, y, w, h) in PICTURES:
                sheet = doc.Sheets.getByName(name)
                cursor = sheet.createCursor()
                cursor.gotoEndOfUsedArea(False)
                end = cursor.getRangeAddress()
                used = sheet.getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow)
                data = uno.Any("[]com.sun.star.beans.PropertyValue", (prop("Selection", used),))
                doc.storeToURL(uno.systemPathToFileUrl(p(picture + ".pdf")),
                               (prop("FilterName", "calc_pdf_Export"), prop("FilterData", data)))
                subprocess.run(["pdftoppm", "-r", "110", "-png", "-f", "1", "-l", "1", "-x", str(x), "-y", str(y),
                                "-W", str(w), "-H", str(h), "-singlefile", p(picture + ".pdf"),
                                os.path.join(root, "docs", "bilder", picture)], check=True)
            doc.close(True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
