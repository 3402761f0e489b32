/*
 * Completes the workbook in four guarded blocks, driven by the row counters in FinishState and the
 * options in the layout. Subtotals and empty side sheets are settled first, so that fitting
 * touches only sheets that remain; "Positionsteil" comes last. A std::exception ends its own block
 * with an error dialog, and the next block starts regardless.
 */
#include "converter/finishing.hpp"

namespace lv {

void finishGaeb90Workbook(ConverterLayout& L, const FinishState& st) {
    const ConverterOptions& opt = L.opt;
    Dialogs& dlg = L.dlg;
    const int k = st.SumRow;

    if (opt.CheckBox4) {
        try {
            // Row 2 is the first free row, so k = 2 means no subtotal was written and the sheet
            // goes; k = 3 means one row exists to be totalled.
            if (k > 2) L.finishTeilsummen(k);
            else L.deleteSheet(L.Teilsummen);
        } catch (const std::exception& e) {
            dlg.error(failureText("Prozedur \"gaeblesen\", Abschnitt \"checkbox4\"\n\n", e));
        }
    }

    try {
        if (st.DefectRow > 1) {
            dlg.beep();
            dlg.warning(
                "Es wurden fehlerhafte Sätze in der Quelldatei gefunden.\rSie sind in der Tabelle \"Fehlerhafte "
                "Zeilen\" aufgelistet.\rDas Programm wird jetzt beendet.");
        } else if (opt.CheckBox2 && L.FehlerhafteZeilen) {
            // Reached only with DefectRow at 1 or less; the fitting below asks for more than 1, so
            // it never touches the deleted sheet.
            L.deleteSheet(L.FehlerhafteZeilen);
            dlg.pump();
        }
    } catch (const std::exception& e) {
        dlg.error(failureText("Prozedur \"gaeblesen\", Löschen von leeren Tabellen\n\n", e));
    }

    try {
        auto fit = [&](xl::Worksheet* ws, const char* name) {
            // A side sheet that does not exist is skipped without a message.
            if (!ws) return;
            L.status(std::string("Formatiere das Tabellenblatt \"") + name + "\"..");
            L.select(*ws);
            dlg.pump();
            L.fitSheet(*ws);
            dlg.pump();
        };
        if (opt.CheckBox1) fit(L.Hinweistext, "Hinweistext");
        if (opt.CheckBox2 && st.DefectRow > 1) fit(L.FehlerhafteZeilen, "Fehlerhafte Zeilen");
        if (L.RulesExported) fit(L.Regelungen, "Regelungen");
    } catch (const std::exception& e) {
        dlg.error(failureText("Prozedur \"gaeblesen\", 1. Seiten-Layout\n\n", e));
    }

    try {
        L.select(*L.Positionsteil);
        dlg.pump();
        // The inner try keeps a page setup failure from skipping the window layout that follows.
        try {
            L.status("Layout-Formatierung..");
            L.pageSetup();
            dlg.pump();
        } catch (const std::exception& e) {
            dlg.error(failureText("GAEB90-Modul, Layout-Formatierung\n\n", e));
        }
        L.status("Formatiere das Tabellenblatt \"Positionsteil\"..");
        L.windowLayout();
        dlg.pump();
    } catch (const std::exception& e) {
        dlg.error(failureText("Prozedur \"gaeblesen\", 2. Seiten-Layout\n\n", e));
    }

    // Set even when a block above has reported a failure.
    L.status("Konvertierung abgeschlossen..");
}

}  // namespace lv
