#include "generator/d84/d84_writer.hpp"

#include <cstdio>
#include <string>

#include "generator/d84/fields.hpp"
#include "generator/text.hpp"
#include "platform/codepage.hpp"

namespace lv::d84 {

namespace {

using gen::kAbort;

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// A number for a message, with the regional decimal separator.
std::string shown(const gen::Decimal& d, int decimals, char decimal) {
    return (d.negative ? "-" : "") + gen::fixedDigits(d, 1, decimals, std::string(1, decimal));
}

}  // namespace

D84Writer::D84Writer(const BidSettings& settings, const RegionalSettings& rs, Dialogs& dialogs, gen::RecordSink& out)
    : BidWriter(OutputKind::D84, settings, rs, dialogs, out) {}

// The body must be exactly 74 bytes, because finishRecord() adds the six-digit number to reach 80.
void D84Writer::record(std::string_view body, long number) {
    rec_.assign(body);
    finishRecord(number);
}

void D84Writer::finishRecord(long number) {
    // A seventh digit would be lost in the loop below, leaving a wrong number in the record.
    if (number > 999999) {
        // Record 99 follows the last row: it names that row.
        if (table_ && RowIndex >= table_->rowCount()) RowIndex = table_->rowCount() - 1;
        errorExit("Die D84-Datei hätte mehr als 999999 Sätze (Zeile " + rowText() + ")." + kAbort);
    }
    char digits[6];
    // Filled from the right, so record 7 becomes "000007".
    for (int i = 5; i >= 0; --i, number /= 10) digits[i] = static_cast<char>('0' + number % 10);
    rec_.append(digits, 6);
    // Catches a field that came out too wide or too narrow before anything of the record reaches
    // the sink. The line end is added afterwards and does not count.
    if (rec_.size() != 80)
        errorExit("Satz " + rec_.substr(0, 2) + " in der Zeile " + rowText() + " hat nicht 80 Zeichen." + kAbort);
    rec_.append("\r\n");
    out_.write(rec_);
}

void D84Writer::create0csv(const std::string& firstPosition) {
    record("00        84L" + blanks(49) + oz_schema(firstPosition) + "90 ", 1);
}

void D84Writer::create1csv(std::time_t now) {
    // The bill's date as the tender gave it (the workbook's "LV-Datum:"),
    // then the date of the bid; GAEB 90 dates read TT.MM.JJ.
    std::string billDate = billDateField(billDateText());
    // A missing or unreadable date is empty here and becomes eight blanks, which keeps the record
    // length.
    billDate.resize(8, ' ');
    record("01" + textField("Angebot von " + s_.BidderName, 40) + billDate + dateField(now) + blanks(16), 2);
}

std::string D84Writer::billDateText() const {
    if (!table_) return {};
    // The header block stands above the positions.
    const int first = FindFirstPosition(*table_, firstPosition_);
    // The header is written before run() has checked that the first position exists, so the search
    // can fail here; the worksheet row of the last table row then bounds the scan.
    const long last = first >= 0 ? table_->worksheetRow(first) : table_->worksheetRow(table_->rowCount() - 1);
    for (long row = 1; row < last; ++row)
        if (trimBlanksAndControls(table_->worksheetCell(0, row)) == "LV-Datum:")
            return std::string(table_->worksheetCell(1, row));
    return {};
}

void D84Writer::create2csv() { record("02" + textField(s_.TenderName, 60) + blanks(12), 3); }
void D84Writer::create3csv() { record("03" + textField(s_.ClientName, 60) + blanks(12), 4); }
void D84Writer::create4csv() { record("04" + textField(s_.BidderName, 60) + blanks(12), 5); }

void D84Writer::create8csv() {
    // The currency's code, then its name.
    record("08" + textField(currencyCode(s_.Currency), 6) + textField(s_.Currency, 50) + blanks(16), 6);
}

void D84Writer::create23csv() {
    const PositionTable& t = *table_;
    std::string posnr = make_posnr(t.cell(0, RowIndex));
    // A markup has no record of its own: it is one unit at its amount, and
    // its short text says what it is.
    const bool markup = gen::isMarkupRow(t, RowIndex);
    const int unitCol = markup ? 5 : 4;
    PriceField unit = unitPriceField(t.cell(unitCol, RowIndex), rs_.decimal);
    if (!unit.failure.empty()) {
        reportProblem("Fehler bei der Verarbeitung des Einzelpreises.\n\n" + unit.failure);
        errorExit("Der Einzelpreis in der Zeile " + rowText() + " ist keine gültige Zahl." + kAbort);
    }
    if (unit.digits.size() != 11)
        errorExit("Der Einzelpreis " + shown(*unit.value, 3, rs_.decimal) + " in der Zeile " + rowText() +
                  " ist zu groß für die D84-Datei (höchstens 99999999" + rs_.decimal + "999)." + kAbort);
    // A lump sum without quantity is one unit: a total the sheet leaves
    // empty (or 0) is its price.
    std::string_view totalCell = t.cell(5, RowIndex);
    if (t.cell(2, RowIndex).empty() && gen::isLumpSumRow(t, RowIndex)) {
        const PriceField shownTotal = totalPriceField(totalCell, rs_.decimal);
        if (totalCell.empty() || (shownTotal.failure.empty() && shownTotal.read &&
                                  shownTotal.digits.find_first_not_of('0') == std::string::npos))
            totalCell = t.cell(4, RowIndex);
    }
    PriceField total = totalPriceField(totalCell, rs_.decimal);
    if (!total.failure.empty()) {
        reportProblem("Fehler bei der Verarbeitung des Gesamtpreises.\n\n" + total.failure);
        errorExit("Der Gesamtpreis in der Zeile " + rowText() + " ist keine gültige Zahl." + kAbort);
    }
    if (total.digits.size() != 12)
        errorExit("Der Gesamtpreis " + shown(*total.value, 2, rs_.decimal) + " in der Zeile " + rowText() +
                  " ist zu groß für die D84-Datei (höchstens 9999999999" + rs_.decimal + "99)." + kAbort);
    // A price cell without any number gets 0 in its field, and is reported.
    if (!unit.read) reportNoNumber("Einzelpreis", t.cell(unitCol, RowIndex));
    if (!total.read && !totalCell.empty()) reportNoNumber("Gesamtpreis", totalCell);
    // A total has its own sign: a negative quantity at a positive unit price
    // gives a negative total.
    const char totalSign = total.read ? total.sign : unit.sign;
    ++Positions;
    notePosition(unit.read && unit.digits.find_first_not_of('0') != std::string::npos);
    // The total counts with the value its field carries (rounded to cents),
    // so record 99 is the sum of the totals written, whatever decimals the
    // cell holds. An alternative position is priced instead of another: its
    // total is written with it but is in no bid sum.
    if (total.read && !gen::isAlternativeMarker(t.cell(1, RowIndex))) {
        long long cents = std::stoll(total.digits);
        netCents_ += totalSign == '-' ? -cents : cents;
        TotalNet = static_cast<double>(netCents_) / 100;
    }
    record("23" + posnr + unit.sign + unit.digits + totalSign + total.digits + blanks(38), RecordNo);
    if (s_.AllTexts) {
        // Kurztexte
        ++RecordNo;
        std::string t1 = utf8Left(
            markup ? gen::markupShortText(t.cell(4, RowIndex), t.cell(2, RowIndex)) : gen::oneLine(t.cell(1, RowIndex)),
            55);
        if (gen::isShortTextMarker(t1)) return;
        record("26   " + textField(t1, 55) + blanks(14), RecordNo);
        ++RecordNo;
    } else {
        ++RecordNo;
    }
}

// The segment may be at most 55 bytes, which the wrap in LangText26() guarantees. It is filled to
// 55 and followed by 14 blanks.
void D84Writer::textRecord(std::string_view oemSegment) {
    rec_.assign("26   ");
    rec_.append(oemSegment);
    rec_.append(55 - oemSegment.size() + 14, ' ');
    finishRecord(RecordNo);
    ++RecordNo;
    // Every 256 records the dialogs get a turn, since a single long text can produce many records
    // between two progress updates.
    if ((RecordNo & 255) == 0) dialogs_.pump();
}

void D84Writer::LangText26(std::string_view text) {
    // One byte per character from here on: the wrap works on the record's
    // own bytes.
    std::string_view rest = trimBlanksAndControls(text);
    // Declared outside the branch because rest is a view into it for the whole loop.
    std::string oem;
    if (!gen::isPlainAscii(rest)) {
        oem = gen::toOem(trimBlanksAndControls(gen::oneLine(rest)));
        rest = oem;
    }
    // Breaks at the last blank within the first 55 bytes and drops that blank. With 60 bytes and
    // the last blank at index 50, the segment comes from bytes 0 to 49 and 9 bytes remain.
    while (rest.size() > 55) {
        std::string_view head = rest.substr(0, 55);
        auto blank = head.rfind(' ');
        std::string_view segment;
        if (blank == std::string_view::npos) {
            // A word longer than the line is cut at the line width.
            segment = head;
            rest.remove_prefix(55);
        } else {
            segment = trimBlanksAndControls(head.substr(0, blank));
            rest.remove_prefix(blank + 1);
        }
        // A run of blanks can trim to nothing; it then takes no record and no number.
        if (!segment.empty()) textRecord(segment);
    }
    std::string_view segment = trimBlanksAndControls(rest);
    if (!segment.empty()) textRecord(segment);
}

void D84Writer::create26csv() {
    const PositionTable& t = *table_;
    const int rows = billRows();
    while (RowIndex < rows) {
        if (!t.cell(0, RowIndex).empty() || !t.cell(2, RowIndex).empty()) break;
        std::string_view cell = t.cell(1, RowIndex);
        std::string joined;
        if (!gen::isOneLine(cell)) cell = joined = gen::oneLine(cell);
        std::string_view text = trimBlanksAndControls(cell);
        if (!text.empty() && !gen::isTextRowMarker(text)) LangText26(text);
        ++RowIndex;
        progress();
    }
    --RowIndex;
}

void D84Writer::create99csv() {
    double v = s_.VatPercent;
    double gross = TotalNet * (v + 100) / 100;
    gen::Decimal net = gen::decimalOf(TotalNet), brutto = gen::decimalOf(gross);
    auto money = [&](const gen::Decimal& d) { return shown(d, 2, rs_.decimal); };
    if (net.negative && gen::fixedDigits(net, 1, 2, "") != "000")
        errorExit("Die Angebotssumme (netto) " + money(net) +
                  " ist negativ; die D84-Datei kann keine negative Summe aufnehmen." + kAbort);
    if (gen::fixedDigits(brutto, 1, 2, "").size() > 11)
        errorExit("Die Angebotssumme (brutto) " + money(brutto) +
                  " ist zu groß für die D84-Datei (höchstens 999999999" + rs_.decimal + "99)." + kAbort);
    // The bill's sum (net) first, the bid sum with VAT behind the rate; the
    // number of positions closes the record (left blank when it has more
    // than its five digits).
    char count[8] = "     ";
    if (Positions >= 0 && Positions <= 99999) std::snprintf(count, sizeof count, "%05ld", Positions);
    const std::string netField = amountField(TotalNet), grossField = amountField(gross);
    // the sums as the record carries them
    const long long netCents = std::stoll(netField);
    noteTotals(netCents, std::stoll(grossField) - netCents);
    record("99" + netField + blanks(7) + vatField(s_.VatPercent) + grossField + blanks(32) + count, RecordNo);
    ++RecordNo;
}

void D84Writer::writeHeader(const std::string& firstPosition, std::time_t now) {
    TotalNet = 0;
    netCents_ = 0;
    Positions = 0;
    // Must be set before create1csv(), which uses it to find where the header block ends.
    firstPosition_ = firstPosition;
    FaultKind = 0;
    create0csv(firstPosition);
    create1csv(now);
    create2csv();
    create3csv();
    create4csv();
    create8csv();
    // The header steps carry the fixed numbers 1 to 6, so the rows start at 7.
    RecordNo = 7;
}

std::string D84Writer::firstPositionMissing(const std::string& firstPosition) const {
    return "Die erste Positionsnummer " + firstPosition + " wurde im csvReader nicht gefunden.";
}

void D84Writer::refuseLongNumbers() {
    // Record 23 has 9 characters for the number: a longer one would be cut,
    // and two positions could get the same number.
    const PositionTable& table = *table_;
    int longestRow = -1, longest = 0;
    const int rows = billRows();
    for (int r = RowIndex; r < rows; ++r) {
        const std::string_view number = trimBlanksAndControls(table.cell(0, r));
        if (number.empty() || (table.cell(2, r).empty() && !gen::isLumpSumRow(table, r) && !gen::isMarkupRow(table, r)))
            continue;
        const int length = pos_toolong(gen::oneLine(number));
        if (length > longest) {
            longest = length;
            longestRow = r;
        }
    }
    if (longest <= 9) return;
    const OutputFormat* fits = formatForTender(s_.Tender.format);
    if (!fits || fits->kind == OutputKind::D84) fits = &formatForPositionLength(longest);
    RowIndex = longestRow;
    errorExit("Die Positionsnummer " + gen::oneLine(trimBlanksAndControls(table.cell(0, longestRow))) +
              " in der Zeile " + rowText() + " hat " + std::to_string(longest) +
              " Stellen; eine D84-Datei (GAEB 90) nimmt höchstens 9 auf. Bitte wählen Sie das Format " +
              std::string(fits->name) + " (." + std::string(fits->extension) + ")." + kAbort);
}

void D84Writer::writeRows() {
    const PositionTable& table = *table_;
    const int rows = billRows();
    refuseLongNumbers();
    while (RowIndex < rows) {
        progress();
        const std::string n = rowText();
        bool c0 = !table.cell(0, RowIndex).empty(), c1 = !table.cell(1, RowIndex).empty(),
             c2 = !table.cell(2, RowIndex).empty(), c3 = !table.cell(3, RowIndex).empty(),
             c4 = !table.cell(4, RowIndex).empty();
        // A priced lump sum is a position with or without quantity and unit.
        const bool lumpSum = (!c2 || !c3) && gen::isLumpSumRow(table, RowIndex);
        if (lumpSum || gen::isMarkupRow(table, RowIndex)) {
            if (fails([&] { create23csv(); })) FaultKind = 23;
            if (FaultKind == 23) errorExit("Kritischer Verarbeitungsfehler, Typ 23\nin der Zeile " + n + kAbort);
            ++RowIndex;
            continue;
        }
        if (c0 && !c2) {
            // A number without quantity is no position (a markup, or a
            // quantity the bidder has not stated): no record, and its texts
            // are not the previous position's.
            ++RowIndex;
            while (RowIndex < rows && table.cell(0, RowIndex).empty() && table.cell(2, RowIndex).empty()) {
                progress();
                ++RowIndex;
            }
            continue;
        }
        if (c0 && c2) {
            if (c3 && c4) {
                if (fails([&] { create23csv(); })) FaultKind = 23;
            } else {
                FaultKind = 23;
                errorExit("Fehlende Mengeneinheit oder E-Preis in der Zeile " + n + kAbort);
            }
        }
        if (!c0 && c2 && c3 && c4) errorExit("Fehlende Positionsnummer in der Zeile " + n + kAbort);
        if (FaultKind == 23) errorExit("Kritischer Verarbeitungsfehler, Typ 23\nin der Zeile " + n + kAbort);
        if (!c0 && !c2 && c1 && s_.AllTexts && fails([&] { create26csv(); })) FaultKind = 26;
        if (FaultKind == 26) errorExit("Kritischer Verarbeitungsfehler, Typ 26\nin der Zeile " + n + kAbort);
        ++RowIndex;
    }
    if (discount().given) reportDiscountDropped("D84-Datei (GAEB 90)");
    create99csv();
}

}  // namespace lv::d84
