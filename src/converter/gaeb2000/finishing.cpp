#include "converter/gaeb2000/finishing.hpp"

namespace lv::gaeb2000 {

void finishWorkbook(ConverterLayout& L) {
    const ConverterOptions& opt = L.opt;
    Dialogs& dlg = L.dlg;
    const RowCursor& rows = L.rows;
    L.guard("GAEB2000-Modul \"gaeb2k_run\", 1. Seiten-Layout\n\n", [&] {
        if (opt.exportNotes && L.Hinweistext) {
            L.finishHinweistext();
        }
        if (opt.subtotalSheet && L.Teilsummen) {
            if (rows.SumRow > 2) {
                L.finishTeilsummen();
                dlg.pump();
            } else {
                L.deleteSheet(L.Teilsummen);
                dlg.pump();
            }
        }
    });
    L.guard("Nachlasszeilen\n\n", [&] { L.discountRows(); });
    L.finishPositionsteil("GAEB2000-Modul \"gaeb2k_run\", 2. Seiten-Layout\n\n",
                          "GAEB2000-Modul, Layout-Formatierung\n\n", true);
    L.status("Konvertierung abgeschlossen..");
}

}  // namespace lv::gaeb2000
