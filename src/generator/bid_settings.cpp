#include "generator/bid_settings.hpp"

#include "platform/codepage.hpp"

namespace lv {

const char* const kP84Notice =
    "Da die Länge der Positionnummer 9 Stellen überschreitet,\n\nwird eine P84-Datei im GAEB2000-Format erstellt.";

int pos_toolong(std::string_view posnr) {
    int n = 0;
    std::size_t i = 0;
    while (i < posnr.size() && n < 100) {
        unsigned char c = static_cast<unsigned char>(posnr[i]);
        // The lead byte gives the length of the UTF-8 character, so "1.ä" counts as 2. A stray
        // continuation byte counts as one character.
        std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (posnr[i] != '.') ++n;
        i += len;
    }
    return n;
}

// No digit is required: a text of blanks or dots alone also qualifies.
bool qualifiesAsPosition(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!(c == ' ' || c == '.' || c == '_' || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string Number2ABC(int column, Dialogs& dialogs) {
    // Column 3 gives 'A' + 2, which is "C".
    if (column >= 1 && column <= 26) return std::string(1, static_cast<char>('A' + column - 1));
    if (column != 0) {
        dialogs.beep();
        dialogs.error("Spalte nicht im gültigen Bereich");
    }
    return std::string();
}

bool entry_check(const BidSettings& s, Dialogs& dialogs) {
    if (!s.TenderName.empty() && !s.ClientName.empty() && !s.BidderName.empty() && !s.Currency.empty()) return true;
    std::string text = "          Es fehlen folgende Angaben:          \n\n";
    if (s.TenderName.empty()) text += "          - Bezeichnung der Ausschreibung\n";
    if (s.ClientName.empty()) text += "          - Name des Auftraggebers\n";
    if (s.BidderName.empty()) text += "          - Name des Auftragnehmers\n";
    if (s.Currency.empty()) text += "          - Kurzbezeichnung der Währung\n";
    dialogs.warning(text);
    return false;
}

}  // namespace lv
