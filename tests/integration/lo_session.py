"""A private, headless LibreOffice for one test run.

Runs with Debian's own /usr/bin/python3, which carries python3-uno. Every run
gets its own user profile in a fresh temporary folder and its own pipe name,
so tests may run side by side; soffice is ended when the run is over.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import uuid

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException


def run_program(cmd, env=None, allowed=(0,)):
    """Runs one of our programs; an exit status not allowed ends the test with its output."""
    p = subprocess.run(cmd, capture_output=True, env=env)
    if p.returncode not in allowed:
        raise SystemExit("%s endete mit %d:\n%s%s" % (os.path.basename(cmd[0]), p.returncode,
                                                     p.stdout.decode(errors="replace"),
                                                     p.stderr.decode(errors="replace")))
    return p


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def soffice_binary():
    for candidate in ("/usr/lib/libreoffice/program/soffice", shutil.which("soffice") or ""):
        if candidate and os.path.exists(candidate):
            return candidate
    raise SystemExit("soffice nicht gefunden (Paket libreoffice-calc-nogui fehlt)")


class LibreOffice:
    def __init__(self, workdir, locale=None, startup_seconds=120):
        self.workdir = workdir
        self.locale = locale
        self.startup_seconds = startup_seconds
        self.proc = None
        self.desktop = None
        self.profile = None

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="lo_profile_", dir=self.workdir)
        if self.locale:
            # the locale whose separators cells are displayed with
            os.makedirs(os.path.join(self.profile, "user"))
            with open(os.path.join(self.profile, "user", "registrymodifications.xcu"), "w", encoding="utf-8") as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                        '<oor:items xmlns:oor="http://openoffice.org/2001/registry" '
                        'xmlns:xs="http://www.w3.org/2001/XMLSchema" '
                        'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
                        '<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" '
                        'oor:op="fuse"><value>%s</value></prop></item>\n'
                        '</oor:items>\n' % self.locale)
        pipe = "lv_" + uuid.uuid4().hex
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.setdefault("HOME", self.workdir)
        self.log = open(os.path.join(self.workdir, "soffice.log"), "wb")
        self.proc = subprocess.Popen(
            [soffice_binary(), "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
             "--nolockcheck", "-env:UserInstallation=" + uno.systemPathToFileUrl(self.profile),
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
            stdout=self.log, stderr=subprocess.STDOUT, env=env, start_new_session=True)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.time() + self.startup_seconds
        while True:
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except NoConnectException:
                if self.proc.poll() is not None or time.time() > deadline:
                    self._kill()
                    raise SystemExit("LibreOffice startet nicht (siehe %s)" % self.log.name)
                time.sleep(0.5)
        self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        return self

    def load(self, path):
        doc = self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), "_blank", 0,
                                                (prop("Hidden", True),))
        if doc is None:
            raise SystemExit("LibreOffice kann %s nicht laden" % path)
        return doc

    def save_xlsx(self, doc, path):
        doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(path)),
                       (prop("FilterName", "Calc MS Excel 2007 XML"), prop("Overwrite", True)))

    def _kill(self):
        if self.proc and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(timeout=15)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.proc.wait()

    def __exit__(self, *exc):
        try:
            if self.desktop is not None:
                self.desktop.terminate()
        except Exception:
            pass  # the bridge goes down with the office
        if self.proc:
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                pass
        self._kill()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)
        return False


def used_area(sheet):
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    addr = cursor.getRangeAddress()
    return addr.EndRow, addr.EndColumn


def column_name(col0):
    s = ""
    col = col0 + 1
    while col:
        col, rem = divmod(col - 1, 26)
        s = chr(65 + rem) + s
    return s


# LibreOffice's error codes for the errors our formulas can give.
ERROR_TEXT = {532: "#DIV/0!", 503: "#NUM!", 502: "#VALUE!", 504: "#VALUE!", 519: "#VALUE!", 524: "#REF!",
              525: "#NAME?", 7: "#N/A", 32767: "#N/A"}


def cell_result(cell):
    """('number', float) | ('text', str) | ('error', '#DIV/0!') of a LibreOffice cell."""
    from com.sun.star.table.CellContentType import FORMULA, VALUE, TEXT, EMPTY
    t = cell.getType()
    if t == FORMULA:
        err = cell.getError()
        if err:
            return ("error", ERROR_TEXT.get(err, "#ERR%d" % err))
        from com.sun.star.sheet.FormulaResult import VALUE as RVALUE
        if cell.FormulaResultType2 == RVALUE:
            return ("number", cell.getValue())
        return ("text", cell.getString())
    if t == VALUE:
        return ("number", cell.getValue())
    if t == TEXT:
        return ("text", cell.getString())
    return ("empty", None)


def position_rows(sheet, last=3000):
    """Rows (0-based) of the sheet "Positionsteil" from row 8 on whose column A
    holds a number and column C a quantity."""
    rows = []
    for r in range(7, last):
        a = sheet.getCellByPosition(0, r).getString()
        kind, _ = cell_result(sheet.getCellByPosition(2, r))
        if a and kind == "number":
            rows.append(r)
    return rows


def same_number(a, b):
    return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))
