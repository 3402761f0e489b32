#include "converter/gaeb90/finishing.hpp"

namespace lv::gaeb90 {

void finishWorkbook(ConverterLayout& L, int DefectRow) {
    const ConverterOptions& opt = L.opt;
    Dialogs& dlg = L.dlg;

    if (opt.subtotalSheet) {
        L.guard("Prozedur \"gaeblesen\", Abschnitt \"checkbox4\"\n\n", [&] {
            if (L.rows.SumRow > 2)
                L.finishTeilsummen();
            else
                L.deleteSheet(L.Teilsummen);
        });
    }

    L.guard("Nachlasszeilen\n\n", [&] { L.discountRows(); });

    L.guard("Prozedur \"gaeblesen\", Löschen von leeren Tabellen\n\n", [&] {
        if (DefectRow > 1) {
            dlg.beep();
            dlg.warning(std::string("Es wurden fehlerhafte Sätze in der Quelldatei gefunden.\rSie sind in der Tabelle "
                                    "\"Fehlerhafte Zeilen\" aufgelistet.") +
                        (L.opt.programEndsAfterRun ? "\rDas Programm wird jetzt beendet." : ""));
        } else if (opt.logFaultyLines && L.FehlerhafteZeilen) {
            L.deleteSheet(L.FehlerhafteZeilen);
            dlg.pump();
        }
    });

    L.guard("Prozedur \"gaeblesen\", 1. Seiten-Layout\n\n", [&] {
        auto fit = [&](xl::Worksheet* ws, const char* name) {
            if (!ws) return;
            L.status(std::string("Formatiere das Tabellenblatt \"") + name + "\"..");
            L.select(*ws);
            dlg.pump();
            L.fitSheet(*ws);
            dlg.pump();
        };
        if (opt.exportNotes) fit(L.Hinweistext, "Hinweistext");
        if (opt.logFaultyLines && DefectRow > 1) fit(L.FehlerhafteZeilen, "Fehlerhafte Zeilen");
        if (L.RulesExported) fit(L.Regelungen, "Regelungen");
    });

    L.finishPositionsteil("Prozedur \"gaeblesen\", 2. Seiten-Layout\n\n", "GAEB90-Modul, Layout-Formatierung\n\n",
                          false);

    L.status("Konvertierung abgeschlossen..");
}

}  // namespace lv::gaeb90
