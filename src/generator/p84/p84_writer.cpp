#include "generator/p84/p84_writer.hpp"

#include "generator/numbers.hpp"
#include "generator/text.hpp"
#include "platform/codepage.hpp"
#include "platform/file_text.hpp"
#include "platform/timeutil.hpp"

namespace lv::p84 {

namespace {

using gen::kAbort;

std::string cut(std::string_view s, std::size_t n) { return utf8Left(gen::oneLine(s), n); }

// The format's own markers: a value holding one would end or open a
// section where the file has none.
constexpr std::string_view kMarkers[] = {"[end]", "#end[", "#begin["};

}  // namespace

Levels oz_schema(std::string_view position) { return gen::positionLevels(position, 7); }

std::string make_posnr(std::string_view posnr) { return utf8Left(gen::withoutPoints(posnr), 100); }

P84Writer::P84Writer(const BidSettings& settings, const RegionalSettings& rs, Dialogs& dialogs, gen::RecordSink& out)
    : BidWriter(OutputKind::P84, settings, rs, dialogs, out) {}

void P84Writer::refuseMarkers(std::string_view value, const std::string& what) {
    for (std::string_view m : kMarkers)
        if (value.find(m) != std::string_view::npos)
            errorExit(what + " enthält \"" + std::string(m) +
                      "\", eine Marke der P84-Datei; die Datei wird nicht geschrieben." + kAbort);
}

void P84Writer::line(const std::string& utf8) {
    // A character no file may hold (a control character from a cell or a
    // header field) becomes U+FFFD, which code page 1252 writes as '?'.
    std::string filtered;
    const std::string_view text = fileText(utf8, filtered);
    if (isAscii(text))
        out_.write(text);
    else
        out_.write(encode(text, CodePage::CP1252));
    out_.write("\r\n");
}

void P84Writer::GAEBInfo(std::time_t now) {
    date_ = utf8Left(formatDateTime(now, rs_.shortDate), 10);
    std::string time = utf8Left(formatDateTime(now, rs_.longTime), 5);
    line("#begin[GAEB]");
    line("#begin[GAEBInfo]");
    line("[Version]1.2[end]");
    line("[VersMon]3[end]");
    line("[VersJahr]2002[end]");
    line("[Datum]" + date_ + "[end]");
    line("[Uhrzeit]" + time + "[end]");
    line("[ProgSystem]Bidora[end]");
    line("[ProgName]Version 2.10.12[end]");
    line("[Zeichensatz]ANSI[end]");
    line("#end[GAEBInfo]");
}

void P84Writer::PrjInfo() {
    std::string n = cut(s_.TenderName, 60);
    std::string k = utf8Left(n, 8);
    line("#begin[PrjInfo]");
    line("[Name]" + k + "[end]");
    line("[Bez]" + n + "[end]");
    line("[Wae]EURO[end]");
    line("[WaeBez]EURO[end]");
    line("#end[PrjInfo]");
}

void P84Writer::Vergabe(const std::string& firstPosition) {
    std::string m = cut(s_.TenderName, 40);
    std::string k = utf8Left(m, 8);
    std::string a = cut(s_.ClientName, 60), b = cut(s_.BidderName, 60), c = cut(s_.Currency, 6);
    line("#begin[Vergabe]");
    line("[DP]84[end]");
    line("#begin[VergabeInfo]");
    line("[Wae]" + c + "[end]");
    line("[WaeBez]" + c + "[end]");
    line("#end[VergabeInfo]");
    line("#begin[AG]");
    line("#begin[Adresse]");
    line("[Name1]" + a + "[end]");
    line("[PLZ]X[end]");
    line("#end[Adresse]");
    line("#end[AG]");
    line("#begin[AN]");
    line("#begin[Adresse]");
    line("[Name1]" + b + "[end]");
    line("[PLZ]X[end]");
    line("#end[Adresse]");
    line("#end[AN]");
    line("#begin[LV]");
    line("#begin[LVInfo]");
    line("[Name]" + k + "[end]");
    line("[Bez]" + m + "[end]");
    line("[Datum]" + date_ + "[end]");
    line("[KurzLang]1[end]");
    Levels l = oz_schema(gen::oneLine(firstPosition));
    auto glied = [&](const std::string& typ, const std::string& bez, int len) {
        line("#begin[LVGlied]");
        line("[Typ]" + typ + "[end]");
        line("[Bez]" + bez + "[end]");
        line("[Laenge]" + std::to_string(len) + "[end]");
        line("#end[LVGlied]");
    };
    // Unused levels are left out, but the numbering keeps their place: with only area[0] and
    // area[2] above 0, Ebene3 follows Ebene1.
    for (int i = 0; i < 7; ++i)
        if (l.area[i] > 0) glied("LVStufe", "Ebene" + std::to_string(i + 1), l.area[i]);
    if (l.position > 0) glied("Position", "", l.position);
    glied("Index", "", 1);
    line("[USt]" + utf8Left(std::to_string(s_.VatPercent), 4) + "[end]");
    line("[SummeBrutto][end]");
    line("#end[LVInfo]");
    line("#begin[LVBereich]");
    // The area's own number is the leading part of the first position number: with area[0] at 2,
    // "01.02.0010" gives "01".
    line("[OZ]" + utf8Left(gen::oneLine(firstPosition), static_cast<std::size_t>(l.area[0])) + "[end]");
    line("[Bez]*[end]");
}

void P84Writer::createPosition() {
    const PositionTable& t = *table_;
    const std::string D(1, rs_.decimal);
    std::string p = make_posnr(t.cell(0, RowIndex));
    refuseMarkers(p, "Die Positionsnummer in der Zeile " + rowText());

    // A markup has no record of its own: it is one unit at its amount.
    const int unitCol = gen::isMarkupRow(t, RowIndex) ? 5 : 4;
    std::string s = utf8Left(t.cell(unitCol, RowIndex), 20);
    bool negative = !s.empty() && s[0] == '-';
    s = gen::keepDigits(s, rs_.decimal);
    std::string e;
    if (!s.empty()) {
        gen::Decimal d;
        try {
            d = gen::parseDecimal(s, rs_.decimal);
        } catch (const gen::ConvertError& ex) {
            reportProblem("Fehler bei der Wandlung des Einzelpreises.\n\n" + ex.className() + " : " + ex.what());
            d = gen::Decimal{};
        }
        e = gen::fixedDigits(d, 8, 3, D);
    } else {
        e = "0" + D + "000";
        reportNoNumber("Einzelpreis", t.cell(unitCol, RowIndex));
    }

    // A lump sum without quantity is one unit: a total the sheet leaves
    // empty (or 0) is its price.
    std::string_view totalCell = t.cell(5, RowIndex);
    if (t.cell(2, RowIndex).empty() && gen::isLumpSumRow(t, RowIndex)) {
        const std::string shownTotal = gen::keepDigits(utf8Left(totalCell, 20), rs_.decimal);
        if (shownTotal.find_first_not_of(std::string("0") + rs_.decimal) == std::string::npos)
            totalCell = t.cell(4, RowIndex);
    }
    // A total has its own sign: a negative quantity at a positive unit price
    // gives a negative total.
    const std::string totalText = utf8Left(totalCell, 20);
    std::string g = gen::keepDigits(totalText, rs_.decimal);
    const bool negativeTotal = g.empty() ? negative : totalText[0] == '-';
    if (!g.empty()) {
        try {
            g = gen::fixedDigits(gen::parseDecimal(g, rs_.decimal), 10, 2, D);
        } catch (const gen::ConvertError& ex) {
            reportProblem("Fehler bei der Verarbeitung des Gesamtpreises.\n\n" + ex.className() + " : " + ex.what());
        }
    } else {
        g = "0" + D + "00";
        if (!totalCell.empty()) reportNoNumber("Gesamtpreis", totalCell);
    }
    // The fields hold at most 20 characters; a longer number would lose digits.
    if (e.size() + (negative ? 1 : 0) > 20)
        errorExit("Der Einzelpreis in der Zeile " + rowText() + " ist zu groß für die P84-Datei." + kAbort);
    if (g.size() + (negativeTotal ? 1 : 0) > 20)
        errorExit("Der Gesamtpreis in der Zeile " + rowText() + " ist zu groß für die P84-Datei." + kAbort);
    if (negative) e = "-" + e;
    if (negativeTotal) g = "-" + g;
    line("[OZ]" + p + "[end]");
    line("[EP]" + e + "[end]");
    line("[GB]" + g + "[end]");
    noteWritten(e, g);
}

void P84Writer::createKurztexte() {
    // A markup's short text says what it is.
    std::string t = utf8Left(gen::isMarkupRow(*table_, RowIndex)
                                 ? gen::markupShortText(table_->cell(4, RowIndex), table_->cell(2, RowIndex))
                                 : gen::oneLine(table_->cell(1, RowIndex)),
                             55);
    if (t.empty() || gen::isTextRowMarker(t)) return;
    refuseMarkers(t, "Der Text in der Zeile " + rowText());
    line("[Kurztext]" + t + "[end]");
}

void P84Writer::createLangtexte() {
    const PositionTable& t = *table_;
    const int rows = billRows();
    std::string text;
    while (RowIndex < rows) {
        if (!t.cell(0, RowIndex).empty() || !t.cell(2, RowIndex).empty()) break;
        std::string b(trimBlanksAndControls(gen::oneLine(t.cell(1, RowIndex))));
        if (!b.empty() && !gen::isTextRowMarker(b)) {
            refuseMarkers(b, "Der Text in der Zeile " + rowText());
            text += "\r\n" + b;
        }
        ++RowIndex;
        progress();
    }
    if (!text.empty()) line("[Langtext]" + text + "[end]");
}

void P84Writer::writeHeader(const std::string& firstPosition, std::time_t now) {
    // All four names are checked in full before the first line goes out, though the blocks write
    // shortened forms.
    refuseMarkers(s_.TenderName, "Die Bezeichnung der Ausschreibung");
    refuseMarkers(s_.ClientName, "Der Name des Auftraggebers");
    refuseMarkers(s_.BidderName, "Der Name des Auftragnehmers");
    refuseMarkers(s_.Currency, "Die Kurzbezeichnung der Währung");
    GAEBInfo(now);
    PrjInfo();
    Vergabe(firstPosition);
}

std::string P84Writer::firstPositionMissing(const std::string&) const {
    return "Erste Positionsnummer wurde im csvreader nicht gefunden.";
}

void P84Writer::noteWritten(const std::string& unitPrice, const std::string& total) {
    // a value as written: digits, one decimal separator, perhaps a sign
    auto nonZero = [](const std::string& v) { return v.find_first_of("123456789") != std::string::npos; };
    notePosition(nonZero(unitPrice));
    // An alternative position is priced instead of another: in no bid sum.
    if (gen::isAlternativeMarker(table_->cell(1, RowIndex))) return;
    long long cents = 0;
    for (char c : total)
        if (c >= '0' && c <= '9') cents = cents * 10 + (c - '0');
    netCents_ += !total.empty() && total[0] == '-' ? -cents : cents;
}

void P84Writer::writeRows() {
    netCents_ = 0;
    const PositionTable& table = *table_;
    const int rows = billRows();
    auto has = [&](int col) { return !table.cell(col, RowIndex).empty(); };
    // A markup is a position of its own, whatever its cells hold.
    auto special = [&] { return gen::isLumpSumRow(table, RowIndex) || gen::isMarkupRow(table, RowIndex); };
    while (RowIndex < rows) {
        progress();
        // A priced lump sum is a position with or without quantity and unit.
        if ((has(0) && has(2) && has(3) && has(4)) || special()) {
            const std::string n = rowText();
            line("#begin[Position]");
            if (fails([&] { createPosition(); })) errorExit("Position-Verarbeitungsfehler in der Zeile " + n + kAbort);
            if (s_.AllTexts) {
                const bool failed = fails([&] {
                    line("#begin[Beschreibung]");
                    createKurztexte();
                    ++RowIndex;
                    createLangtexte();
                    line("#end[Beschreibung]");
                    line("#end[Position]");
                });
                if (failed) errorExit("Langtext-Verarbeitungsfehler \nin der Zeile " + n + kAbort);
            } else {
                line("#end[Position]");
                ++RowIndex;
                while (RowIndex < rows && !has(0) && !has(2)) {
                    progress();
                    ++RowIndex;
                }
            }
            if (RowIndex >= rows) break;
            if ((!has(3) || !has(4)) && !special())
                errorExit("Fehlende Mengeneinheit oder E-Preis in der Zeile " + rowText() + kAbort);
            continue;
        }
        if (has(0) && has(2)) errorExit("Fehlende Mengeneinheit oder E-Preis in der Zeile " + rowText() + kAbort);
        if (!has(0) && has(2) && has(3) && has(4))
            errorExit("Fehlende Positionsnummer in der Zeile " + rowText() + kAbort);
        // Neither a position nor a fault (a number, unit and price
        // without quantity, a text, an empty row): passed over.
        ++RowIndex;
    }
    // The file carries no sums: the bid's are those of the totals written,
    // VAT rounded to the cent half away from zero.
    if (discount().given) reportDiscountDropped("P84-Datei (GAEB 2000)");
    const long long vat = netCents_ * s_.VatPercent;
    noteTotals(netCents_, (vat < 0 ? -1 : 1) * (((vat < 0 ? -vat : vat) + 50) / 100));
    line("#end[LVBereich]");
    line("#end[LV]");
    line("#end[Vergabe]");
    line("#end[GAEB]");
}

}  // namespace lv::p84
