"""LibreOffice's own format with the real LibreOffice.

  ods_bid.py LVTAB LVBID TENDER...
      for each tender: lvtab converts it, LibreOffice prices the workbook and
      saves it as .xlsx, then converts that .xlsx to .ods (as
      `soffice --convert-to ods` does). lvbid --batch, left to choose the
      format itself, must write the same bid from both files, byte for byte,
      in the format of the tender (.d84 for .d83, .x84 for .x83).

Runs with Debian's own /usr/bin/python3 (python3-uno).
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bid_roundtrip import price_tender, run  # noqa: E402
from lo_session import LibreOffice, prop  # noqa: E402

import uno  # noqa: E402

ANSWER = {".d83": ".d84", ".p83": ".p84", ".x83": ".x84"}


def convert_to_ods(work, xlsx, ods):
    with LibreOffice(work, "de-DE") as lo:
        doc = lo.load(xlsx)
        doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(ods)),
                       (prop("FilterName", "calc8"), prop("Overwrite", True)))
        doc.close(True)


def bid(lvbid, workbook, env):
    """lvbid --batch without -o and --format: the bid lands beside the
    workbook under the extension of the format it chose."""
    folder = os.path.dirname(workbook)
    before = set(os.listdir(folder))
    run([lvbid, "--batch", workbook, "--bezeichnung", "Neubau Grundschule Lindenweg",
         "--auftraggeber", "Gemeinde Musterstadt", "--bieter", "Bau GmbH Müller"], env=env)
    written = sorted(set(os.listdir(folder)) - before)
    if len(written) != 1:
        raise SystemExit("lvbid schrieb %r neben %s" % (written, workbook))
    path = os.path.join(folder, written[0])
    with open(path, "rb") as f:
        return os.path.splitext(path)[1], f.read()


def main():
    lvtab, lvbid = sys.argv[1:3]
    failures = []
    env = dict(os.environ, SOURCE_DATE_EPOCH="1797249600")
    for tender in sys.argv[3:]:
        name = os.path.basename(tender)
        work = tempfile.mkdtemp(prefix="lv_ods_bid_")
        try:
            for sub in ("xlsx", "ods"):
                os.makedirs(os.path.join(work, sub))
            xlsx = os.path.join(work, "xlsx", "bepreist.xlsx")
            ods = os.path.join(work, "ods", "bepreist.ods")
            positions, _ = price_tender(lvtab, tender, xlsx, work)
            convert_to_ods(work, xlsx, ods)
            want = ANSWER[os.path.splitext(tender)[1]]
            ext_xlsx, from_xlsx = bid(lvbid, xlsx, env)
            ext_ods, from_ods = bid(lvbid, ods, env)
            if ext_xlsx != want or ext_ods != want:
                failures.append("%s: Format %s aus .xlsx, %s aus .ods statt %s" % (name, ext_xlsx, ext_ods, want))
            if from_ods != from_xlsx:
                failures.append("%s: das Angebot aus der .ods weicht von dem aus der .xlsx ab" % name)
            print("%s: %d Positionen, %s aus .xlsx und .ods %s" %
                  (name, len(positions), want, "gleich" if from_ods == from_xlsx else "VERSCHIEDEN"))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FEHLER:\n  " + "\n  ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
