#include "converter/gaeb2000/finishing.hpp"

namespace lv::gaeb2000 {

void finishWorkbook(ConverterLayout& L) {
    const ConverterOptions& opt = L.opt;
    Dialogs& dlg = L.dlg;
    const RowCursor& rows = L.rows;
    L.guard("GAEB2000-Modul \"gaeb2k_run\", 1. Seiten-Layout\n\n", [&] {
        if (opt.CheckBox1 && L.Hinweistext) {
            L.status("Formatiere das Tabellenblatt \"Hinweistext\"..");
            L.select(*L.Hinweistext);
            dlg.pump();
            L.fitSheet(*L.Hinweistext);
            dlg.pump();
            if (rows.NoteRow <= 1) {
                L.deleteSheet(L.Hinweistext);
                dlg.pump();
            }
        }
        if (opt.CheckBox4 && L.Teilsummen) {
            if (rows.SumRow > 2) {
                L.finishTeilsummen();
                dlg.pump();
            } else {
                L.deleteSheet(L.Teilsummen);
                dlg.pump();
            }
        }
    });
    L.guard("GAEB2000-Modul \"gaeb2k_run\", 2. Seiten-Layout\n\n", [&] {
        L.select(*L.Positionsteil);
        dlg.pump();
        L.status("Seitenlayout-Formatierung..");
        L.guard("GAEB2000-Modul, Layout-Formatierung\n\n", [&] {
            L.status("Layout-Formatierung..");
            L.pageSetup();
            dlg.pump();
        });
        L.status("Formatiere das Tabellenblatt \"Positionsteil\"..");
        L.windowLayout();
        dlg.pump();
    });
    L.status("Konvertierung abgeschlossen..");
}

}  // namespace lv::gaeb2000
