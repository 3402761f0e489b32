"""lvtab's workbooks on paper: LibreOffice prints each to PDF, and every text
of the workbook must stand whole on one page, its lines wrapped within the
page, none cut at the paper's edge or carried to a page of its own.

Usage: /usr/bin/python3 print_check.py LVTAB EXAMPLES_DIR

The GAEB 2000 example's notes hold a line of about 140 characters; a
generated GAEB DA XML tender has a notes line, a category label and a long
text line far wider than any page.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_session import soffice_binary  # noqa: E402

NS = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def words(n, start=1):
    return " ".join("Wort%03d" % i for i in range(start, start + n))


def wide_tender(path):
    """A GAEB DA XML tender whose texts are far wider than a page."""
    label = "Bereich " + words(28)
    note = "Hinweis " + words(80, 100)
    item = ('<Item ID="i1" RNoPart="1"><Qty>2</Qty><QU>m2</QU><Description><CompleteText><DetailTxt><Text>'
            '<p><span>%s</span></p></Text></DetailTxt><OutlineText><OutlTxt><TextOutlTxt><p><span>Kurztext</span>'
            '</p></TextOutlTxt></OutlTxt></OutlineText></CompleteText></Description></Item>' % ("Langtext " + words(70, 300)))
    doc = ('<?xml version="1.0" encoding="UTF-8"?>\n<GAEB xmlns="http://www.gaeb.de/GAEB_DA_XML/DA83/3.3">'
           '<PrjInfo><NamePrj>Breite Texte</NamePrj></PrjInfo><Award><DP>83</DP><BoQ ID="b"><BoQInfo>'
           '<BoQBkdn><Type>BoQLevel</Type><Length>2</Length></BoQBkdn><BoQBkdn><Type>Item</Type><Length>4</Length>'
           '</BoQBkdn></BoQInfo><BoQBody><Remark ID="r1"><Description><CompleteText><DetailTxt><Text><p><span>%s'
           '</span></p></Text></DetailTxt></CompleteText></Description></Remark>'
           '<BoQCtgy ID="c1" RNoPart="1"><LblTx><p><span>%s</span></p></LblTx><BoQBody><Itemlist>%s</Itemlist>'
           '</BoQBody></BoQCtgy></BoQBody></BoQ></Award></GAEB>') % (note, label, item)
    with open(path, "w", encoding="utf-8") as f:
        f.write(doc)


CASES = [
    ("ausschreibung.p83", ["--hinweistext", "--teilsummen"], "Uhr gestattet."),
    ("ausschreibung.x83", ["--hinweistext", "--teilsummen"], None),
    ("ausschreibung.d83", ["--hinweistext", "--teilsummen", "--regelungen"], None),
    ("gen:breit.x83", ["--hinweistext", "--teilsummen"], "Wort179"),
    ("gen:breit.x83", ["--hinweistext", "--teilsummen", "--ohne-kalkulationsspalten"], "Wort028"),
]


def workbook_texts(book):
    """Every text of the workbook's cells."""
    texts = []
    with zipfile.ZipFile(book) as z:
        for name in z.namelist():
            if name == "xl/sharedStrings.xml" or re.match(r"xl/worksheets/sheet\d+\.xml$", name):
                root = ET.fromstring(z.read(name))
                for si in root.iter(NS + "si" if name.endswith("sharedStrings.xml") else NS + "is"):
                    texts.append("".join(t.text or "" for t in si.iter(NS + "t")))
    return texts


def squeeze(s):
    return re.sub(r"\s+", " ", s).strip()


def main():
    lvtab, examples = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="lv_lo_print_")
    failures = []
    try:
        profile = os.path.join(work, "profile")
        for name, options, must in CASES:
            if name.startswith("gen:"):
                source = os.path.join(work, name[4:])
                wide_tender(source)
            else:
                source = os.path.join(examples, name)
            book = os.path.join(work, os.path.basename(source).replace(".", "_") + ".xlsx")
            p = subprocess.run([lvtab, "--batch", "--ueberschreiben", "-o", book] + options + [source],
                               capture_output=True)
            if not os.path.exists(book):
                raise SystemExit("lvtab endete mit %d für %s:\n%s" % (p.returncode, name, p.stderr.decode()))
            subprocess.run([soffice_binary(), "--headless", "--norestore", "--nolockcheck",
                            "-env:UserInstallation=file://" + profile, "--convert-to", "pdf", "--outdir", work, book],
                           capture_output=True, timeout=300, check=True)
            pdf = book[:-5] + ".pdf"
            raw = subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                                 check=True).stdout.decode("utf-8")
            pages = [squeeze(page) for page in raw.split("\f")]
            texts = [squeeze(t) for t in workbook_texts(book)]
            if must and not any(must in t for t in texts):
                failures.append("%s: der Text mit %r fehlt in der Arbeitsmappe" % (name, must))
            checked = 0
            for t in texts:
                if len(t) < 20:
                    continue  # labels and numbers: too short to be cut
                checked += 1
                if not any(t in page for page in pages):
                    failures.append("%s: nicht vollständig auf einer Seite gedruckt: %r" % (name, t[:80]))
            # a page holding nothing but the end of a line cut off elsewhere
            for i, page in enumerate(pages):
                if page and len(page) < 10:
                    failures.append("%s: Seite %d trägt nur %r" % (name, i + 1, page))
            print("%s: %d Texte auf %d Seiten geprüft" % (name, checked, len([pg for pg in pages if pg])))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FEHLER:\n  " + "\n  ".join(failures))
        return 1
    print("Jeder Text steht vollständig auf dem Papier.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
