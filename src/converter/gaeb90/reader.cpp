#include "converter/gaeb90/reader.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "converter/convert.hpp"
#include "converter/gaeb90/finishing.hpp"
#include "platform/codepage.hpp"
#include "platform/number_text.hpp"
#include "platform/text.hpp"

namespace lv::gaeb90 {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True for an empty field as well, so columns missing at the end of a record count as blank.
bool allBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

std::string cut(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

// A decimal number from the digits of a fixed-point field: integer part and
// decimals joined, blanks around the value removed. Throws EConvertError
// naming the field when it holds anything but digits, blanks inside the value
// included (they would shift digits between the parts).
double fixedPoint(std::string_view intPart, std::string_view decimals, bool negative, std::string_view shown) {
    std::string joined;
    joined.reserve(intPart.size() + 1 + decimals.size());
    joined.append(intPart).append(1, '.').append(decimals);
    const std::string_view value = trimBlanks(joined);
    const std::size_t dot = value.find('.');
    const std::string_view whole = value.substr(0, dot), fraction = value.substr(dot + 1);
    auto digits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(whole) || !digits(fraction))
        throw EConvertError("'" + ASCII2ANSI(shown) + "' ist kein gültiger Gleitkommawert");
    char buf[64];
    std::size_t n = 0;
    for (char c : whole)
        if (n < 40) buf[n++] = c;
    if (n == 0) buf[n++] = '0';
    buf[n++] = '.';
    for (char c : fraction)
        if (n < 60) buf[n++] = c;
    const double v = decimalNumber(std::string_view(buf, n)).value_or(0);
    return negative ? -v : v;
}

// The double nearest to n / 1000, read from its decimal text: the integer
// part plus the decimals divided by 1000 in floating point would be a
// neighbour of it (87226 + 13 / 1000.0 is not 87226.013).
double thousandths(long long n) {
    const bool negative = n < 0;
    const unsigned long long a =
        negative ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    char buf[32];
    char* p = std::to_chars(buf, buf + 24, a / 1000).ptr;
    const unsigned frac = static_cast<unsigned>(a % 1000);
    *p++ = '.';
    *p++ = static_cast<char>('0' + frac / 100);
    *p++ = static_cast<char>('0' + frac / 10 % 10);
    *p++ = static_cast<char>('0' + frac % 10);
    const double v = decimalNumber(std::string_view(buf, static_cast<std::size_t>(p - buf))).value_or(0);
    return negative ? -v : v;
}

}  // namespace

std::string formatGroupNumber(std::string_view g, int c1, int c2, int c3, int c4) {
    const std::size_t len = g.size();
    std::string r;
    auto part = [&](int from, int n) {
        return std::string(g.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(n)));
    };
    if (c1 > 0 && len == static_cast<std::size_t>(c1))
        r = std::string(g);
    else if (c2 > 0 && len == static_cast<std::size_t>(c1 + c2))
        r = part(0, c1) + "." + part(c1, c2);
    else if (c3 > 0 && len == static_cast<std::size_t>(c1 + c2 + c3))
        r = part(0, c1) + "." + part(c1, c2) + "." + part(c1 + c2, c3);
    else if (c4 > 0 && len == static_cast<std::size_t>(c1 + c2 + c3 + c4))
        r = part(0, c1) + "." + part(c1, c2) + "." + part(c1 + c2, c3) + "." + part(c1 + c2 + c3, c4);
    return cut(std::move(r), 12);
}

std::string formatPositionNumber(std::string_view p, int c1, int c2, int c3, int c4, int cP, int cI) {
    auto part = [&](int from, int n) -> std::string_view {
        if (from < 0 || static_cast<std::size_t>(from) >= p.size() || n <= 0) return {};
        return p.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(n));
    };
    std::string r;
    auto append = [&](std::initializer_list<std::string_view> pieces) {
        for (auto s : pieces) r += s;
        if (r.size() > 15) r.resize(15);
    };
    const std::string_view l1 = part(0, c1), l2 = part(c1, c2), l3 = part(c1 + c2, c3), l4 = part(c1 + c2 + c3, c4),
                           pp = part(c1 + c2 + c3 + c4, cP);
    if (c1 > 0) append({l1, "."});
    if (c1 > 0 && c2 == 0 && c3 == 0 && cP > 0) append({pp});
    if (c2 > 0 && c3 == 0) append({l2, ".", pp});
    if (c2 > 0 && c3 > 0 && c4 == 0) append({l2, ".", l3, ".", pp});
    if (c2 > 0 && c3 > 0 && c4 > 0) append({l2, ".", l3, ".", l4, ".", pp});
    if (c1 == 0 && c2 == 0 && c3 == 0 && c4 == 0) {
        r = std::string(part(0, cP));
        if (r.size() > 15) r.resize(15);
    }
    if (cI > 0) {
        const std::size_t at = static_cast<std::size_t>(c1 + c2 + c3 + c4 + cP + cI);  // 1-based
        if (at >= 1 && at <= p.size() && p[at - 1] != ' ') append({".", part(c1 + c2 + c3 + c4 + cP, cI)});
    }
    return r;
}

// The width holds after the replacement as well, so each quote can push a character off the end:
// at width 5, "abc" in double quotes becomes ''abc and its closing quote is lost. Characters from
// `examined` on stay as they are.
std::string cleanText(std::string_view raw, std::size_t width, std::size_t examined) {
    std::string s(raw.substr(0, width));
    for (std::size_t i = 0; i < examined && i < s.size(); ++i) {
        if (s[i] == '"') {
            s.replace(i, 1, "''");
            if (s.size() > width) s.resize(width);
        } else if (s[i] == '\t') {
            s[i] = ' ';
        }
    }
    return s;
}

// cleanText, without a copy when the text holds neither quote nor tab.
std::string_view Gaeb90Reader::cleaned(std::string_view raw, std::size_t width, std::size_t examined) {
    const std::string_view v = raw.substr(0, width);
    const std::string_view e = v.substr(0, examined);
    if (e.empty() || (!std::memchr(e.data(), '"', e.size()) && !std::memchr(e.data(), '\t', e.size()))) return v;
    // The returned view points into textBuf_ and is valid until the next text that needs cleaning.
    textBuf_ = cleanText(raw, width, examined);
    return textBuf_;
}

Gaeb90Reader::Gaeb90Reader(ConverterLayout& layout, std::string_view normalised, std::function<void()> restartClock)
    : rows(layout.rows),
      L(layout),
      dlg(layout.dlg),
      opt(layout.opt),
      data_(normalised),
      restartClock_(std::move(restartClock)) {}

// The line is a view into the input. A last record without a line end is still delivered, and an
// empty line counts as a record.
bool Gaeb90Reader::nextLine(std::string_view& line) {
    if (pos_ >= data_.size()) return false;
    std::size_t e = data_.find('\n', pos_);
    if (e == std::string_view::npos) e = data_.size();
    line = data_.substr(pos_, e - pos_);
    pos_ = e + 1;
    ++recordsRead;
    return true;
}

// LineCount is estimated from the file size, so recordsRead can end below or above it.
void Gaeb90Reader::progress() { dlg.setProgress(recordsRead, LineCount); }

template <class Change> void Gaeb90Reader::remember(Change&& change) {
    TenderFacts facts = L.wb.tenderFacts();
    change(facts);
    L.wb.setTenderFacts(std::move(facts));
}

// ASCII bytes are the same in code page 850, so such text is passed through without a copy. The
// result points either to raw or to the decoded text and has to be used at once: before the next
// call, and within the same expression when raw is a temporary string.
std::string_view Gaeb90Reader::oem(std::string_view raw) {
    return isAscii(raw) ? raw : decodeInto(raw, CodePage::CP850, scratch_);
}

void Gaeb90Reader::put(xl::Worksheet& ws, int row, int col, std::string_view raw) { L.text(ws, row, col, oem(raw)); }

std::string Gaeb90Reader::defectText(std::string_view recordType) const {
    return "Satzart <" + ASCII2ANSI(recordType) + "> nicht im gültigen Bereich." + "\r" +
           "Das Programm wird abgebrochen.";
}

// ---------------------------------------------------------------- sa0

ReaderEnd Gaeb90Reader::sa0() {
    phase.clear();
    RuleRow = 1;
    RulesAsked = false;
    L.RulesExported = false;
    c1 = c2 = c3 = c4 = cP = cI = 0;
    mask.clear();

    if (!L.guard("", [&] { L.namePositionsteil(); })) return ReaderEnd::NothingWritten;
    if (!L.guard("", [&] {
            if (opt.subtotalSheet) L.addTeilsummen();
            if (opt.exportNotes) L.Hinweistext = &L.addSideSheet(kHinweistext);
            if (opt.logFaultyLines) L.FehlerhafteZeilen = &L.addSideSheet(kFehlerhafteZeilen);
        }))
        return ReaderEnd::NothingWritten;

    std::string_view line;
    bool found = false;
    while (nextLine(line)) {
        progress();
        const std::string_view type = line.substr(0, std::min<std::size_t>(2, line.size()));
        if (type == "00") {
            found = true;
            break;
        }
        if (type == "T0" && !RulesAsked) {
            RulesAsked = true;
            if (dlg.askYesNo("Sätze mit s.g. vertraglichen Regelungen gefunden.\rSollen sie mit exportiert werden?")) {
                L.RulesExported = true;
                if (!L.guard("", [&] { L.Regelungen = &L.addSideSheet(kRegelungen); }))
                    return ReaderEnd::NothingWritten;
            }
            if (restartClock_) restartClock_();
        } else if (type == "T1" && L.RulesExported) {
            regeltexte(line);
        }
    }
    if (!found) {
        dlg.error("Kann den Eröffnungssatz \"00\" nicht finden.\nProgrammabbruch.");
        return ReaderEnd::NothingWritten;
    }

    phase = std::string(columns(line, 11, 12));
    mask = std::string(columns(line, 63, 71));
    remember([&](TenderFacts& f) {
        // The breakdown stays with the mask row of the sheet: only the
        // position numbers tell whether a level holds letters.
        f.format = "GAEB90";
        f.phase = phase;
    });
    for (char ch : mask) {
        switch (ch) {
        case '1': ++c1; break;
        case '2': ++c2; break;
        case '3': ++c3; break;
        case '4': ++c4; break;
        case 'P': ++cP; break;
        case 'I': ++cI; break;
        default: break;
        }
    }
    if (phase != "81" && phase != "82" && phase != "83" && phase != "84") {
        dlg.error("Die Austauschphase wird nicht unterstützt.\rSatzart: " + ASCII2ANSI(line.substr(0, 2)) +
                  ", Austauschphase: " + ASCII2ANSI(phase));
        return ReaderEnd::NothingWritten;
    }
    L.guard("Prozedur sa0, NumberFormat\n\n", [&] {
        xl::Worksheet& ws = *L.Positionsteil;
        L.select(ws);
        ws.columns("A:B").numberFormat("@");
        ws.columns("A:A").bold();
        dlg.pump();
    });
    return gaeblesen();
}

void Gaeb90Reader::regeltexte(std::string_view line) {
    if (!RulesAsked) return;
    // 72 columns are kept, but quotes and tabs are replaced only within the first 70.
    std::string text = cleanText(columns(line, 3, 74), 72, 70);
    L.guard("", [&] {
        L.select(*L.Regelungen);
        put(*L.Regelungen, RuleRow, 1, text);
    });
    // The row advances even after a failed write, so one failure leaves a gap and the following
    // lines keep their places.
    ++RuleRow;
}

// ---------------------------------------------------------------- loop

ReaderEnd Gaeb90Reader::gaeblesen() {
    std::string_view line;
    while (nextLine(line)) {
        const std::string_view recordType = line.substr(0, std::min<std::size_t>(2, line.size()));
        Loop next = Loop::Go;
        try {
            if (recordType == "T1" && L.RulesExported) {
                regeltexte(line);
            } else if (recordType == "T0" || recordType == "T1" || recordType == "T9") {
                // not converted and not reported
            } else if (recordType.size() == 2 && isDigit(recordType[0]) && isDigit(recordType[1])) {
                // exactly two digits: " 1" or "+2" would pass for a header record
                next = dispatch((recordType[0] - '0') * 10 + (recordType[1] - '0'), line, recordType);
            } else {
                next = FalscheSatznummer(line, recordType);
            }
        } catch (const std::exception&) {
            dlg.error("Case-Fehler.\r" + defectText(recordType));
            return ReaderEnd::Stopped;
        }
        if (next == Loop::Stop) return ReaderEnd::Stopped;
        if (recordType == "99") ClosingRecordRead = true;
        if (!line.empty()) {
            lastRecordLine_ = recordsRead;
            lastRecordType_ = std::string(recordType);
        }
        dlg.pump();
        progress();
    }
    closeOpenGroup();
    if (!ClosingRecordRead) {
        // A file cut off on its way (a full disk, a broken transfer) would
        // otherwise pass for a whole bill.
        dlg.warning("Die Datei endet vorzeitig: Nach Zeile " + std::to_string(lastRecordLine_) + " (Satzart " +
                    ASCII2ANSI(lastRecordType_) +
                    ") fehlt der Schlusssatz 99.\nDie Datei ist vermutlich unvollständig; was nach dieser Zeile stand, "
                    "fehlt in der Arbeitsmappe.");
    }
    finishWorkbook(L, DefectRow);
    return ReaderEnd::Finished;
}

Gaeb90Reader::Loop Gaeb90Reader::dispatch(long type, std::string_view line, std::string_view recordType) {
    switch (type) {
    case 1: sa1(line); break;
    case 2: sa2(line); break;
    case 3: sa3(line); break;
    case 11: sa11(line); break;
    case 12: sa12(line); break;
    case 20:  // sa20
        // A notes section is text of the bill, not of the position before
        // it: its lines must not become that position's long text (and
        // so enter the bid).
        InNotes = true;
        InPosition = false;
        break;
    case 21: sa21(line); break;
    case 23: sa23(line); break;
    case 24: sa24(line); break;
    case 25: sa25(line); break;
    case 26: sa26(line); break;
    case 31: sa31(line); break;
    // sa4, sa6 … sa99: read and passed over
    case 4:
    case 6:
    case 7:
    case 8:
    case 10:
    case 27:
    case 28:
    case 32:
    case 33:
    case 34:
    case 35:
    case 41:
    case 42:
    case 45:
    case 46:
    case 47:
    case 79:
    case 99: break;
    default: return FalscheSatznummer(line, recordType);
    }
    return Loop::Go;
}

Gaeb90Reader::Loop Gaeb90Reader::FalscheSatznummer(std::string_view line, std::string_view recordType) {
    if (opt.logFaultyLines && L.FehlerhafteZeilen) {
        L.guard("", [&] { put(*L.FehlerhafteZeilen, DefectRow, 1, line); });
        ++DefectRow;
        return Loop::Go;
    }
    dlg.error("OrdForCase-Fehler.\n" + defectText(recordType));
    L.FormatNachFehler();
    return Loop::Stop;
}

// ---------------------------------------------------------------- header records

void Gaeb90Reader::sa1(std::string_view line) {
    L.guard("", [&] {
        L.select(*L.Positionsteil);
        L.headerLine(2, "LV-Bezeichnung:", oem(columns(line, 3, 42)));
        // The facts get the label without surrounding blanks, while the sheet gets the columns as
        // they are in the record.
        remember([&](TenderFacts& f) { f.billLabel = std::string(trimBlanks(oem(columns(line, 3, 42)))); });
        L.headerLine(3, "LV-Datum:", oem(columns(line, 43, 50)));
    });
}

void Gaeb90Reader::sa2(std::string_view line) {
    L.guard("Prozedur sa2\n\n", [&] {
        L.select(*L.Positionsteil);
        L.headerLine(1, "Projektname:", oem(columns(line, 3, 62)));
        remember([&](TenderFacts& f) { f.projectName = std::string(trimBlanks(oem(columns(line, 3, 62)))); });
    });
}

void Gaeb90Reader::sa3(std::string_view line) {
    L.guard("Prozedur sa3, Abschnitt 1\n\n", [&] {
        L.select(*L.Positionsteil);
        L.headerLine(4, "Auftraggeber:", oem(columns(line, 3, 62)));
        remember([&](TenderFacts& f) { f.client = std::string(trimBlanks(oem(columns(line, 3, 62)))); });
        L.headerLine(5, "OZ-Maske:", oem(mask));
    });
    // The 03 record closes the header, so the column headings are laid out straight after it.
    positionPart();
}

// The records that write rows call this too, so the headings are there even when the file has no
// 03 record. The flag is set before the work, so a failed layout is reported once and not tried
// again for every record.
void Gaeb90Reader::positionPart() {
    if (PositionPartLaid) return;
    PositionPartLaid = true;
    xl::Worksheet& ws = *L.Positionsteil;
    L.guard("Prozedur sa3, Abschnitt 1\n\n", [&] {
        L.select(ws);
        // Row 7 holds the column headings, below the header lines in rows 1 to 5; records start in
        // row 8.
        rows.PosRow = 7;
        L.columnHeaderTexts(ws);
    });
    L.guard("Prozedur sa3, Abschnitt 2\n\n", [&] { L.columnFormats(ws); });
    L.guard("Prozedur sa3, Abschnitt 3\n\n", [&] {
        L.columnHeaderDecoration(ws, [this] { dlg.pump(); });
        rows.PosRow = 8;
    });
}

// ---------------------------------------------------------------- groups and positions

void Gaeb90Reader::sa11(std::string_view line) {
    positionPart();
    closeOpenGroup();
    GroupLevel = GroupEnds == 0 ? 1 : GroupLevel + 1;
    GroupNumber = std::string(trimTrailingBlanks(columns(line, 3, 11)));
    GroupLabel = formatGroupNumber(GroupNumber, c1, c2, c3, c4);
    L.select(*L.Positionsteil);
}

void Gaeb90Reader::sa12(std::string_view line) {
    positionPart();
    InPosition = false;
    InNotes = true;
    GroupName = std::string(columns(line, 3, 42));
    L.guard("Prozedur sa12\n\n", [&] {
        L.headingRow(oem("LV-Gruppe " + GroupLabel + " - " + GroupName));
        if (opt.exportNotes && L.Hinweistext) L.noteRow(oem("LV-Gruppe " + GroupLabel + " " + GroupName), true);
    });
    rows.AreaStartRow = rows.PosRow;
    PositionsInGroup = false;
}

// Groups the long text of the preceding position. Nothing happens when no text has started or no
// row has been written since its start.
void Gaeb90Reader::textGrouping() {
    if (!(rows.TextGroupStart > 0 && rows.TextGroupStart < rows.PosRow)) return;
    L.guard("Textgruppierung sa21\n\n", [&] {
        L.findTextBlockEnd("LV-Gruppe");
        L.groupTextBlock();
    });
}

void Gaeb90Reader::position(int row) {
    L.guard("Prozedur \"Position\"\n\n", [&] { L.kindMarkerRow(row, kindMarker(kind_)); });
}

void Gaeb90Reader::sa21(std::string_view line) {
    positionPart();
    InPosition = true;
    InNotes = false;
    TextStartPending = true;
    PositionsInGroup = true;
    textGrouping();

    const std::string_view number = columns(line, 3, 11);
    kind_ = std::string(columns(line, 12, 14));
    const std::string_view qtyInt = columns(line, 24, 31), qtyDec = columns(line, 32, 34);
    const std::string_view unit = columns(line, 35, 38);
    const bool full = phase == "81" || phase == "83";

    L.guard("Prozedur sa21\n\n", [&] {
        const std::string oz = formatPositionNumber(number, c1, c2, c3, c4, cP, cI);
        xl::Worksheet& ws = *L.Positionsteil;
        L.select(ws);
        const int n = rows.PosRow;
        put(ws, n, 1, oz);
        PositionRow = n;
        if (!full) return;
        // a blank quantity (trailing blanks stripped from the record) is an empty quantity
        if (!(allBlank(qtyInt) && allBlank(qtyDec))) {
            const long long whole = StrToInt(qtyInt);
            const long long decimals = StrToInt(qtyDec);
            ws.setNumber(n, 3, thousandths(whole * 1000 + decimals));
        }
        put(ws, n, 4, trimBlanks(unit));  // the field's filling blanks are no part of the unit
        L.positionPrices(ws, n, positionTotal(!trimBlanks(kind_).empty() && kind_ != "NEN", kind_ == "ANN"));
        position(n);
        kind_.clear();
        rows.LastPosRow = n;
        ++rows.PosRow;
    });
}

void Gaeb90Reader::sa23(std::string_view line) {
    if (phase == "84") sa21(line);
    if (phase == "82") return;
    const std::string_view field = columns(line, 12, 23);
    const bool blank = trimBlanks(field).empty();
    if (phase == "81" || phase == "83") {
        if (blank || PositionRow <= 0) return;
        L.guard("Prozedur sa23\n\n", [&] {
            L.Positionsteil->setNumber(PositionRow, opt.calculationColumns ? 7 : 5, unitPrice(line, field));
        });
        return;
    }
    if (phase != "84") return;
    // Every bid position keeps its own row: a price or total that fails (or a
    // blank price) stays empty and the next position takes the next row.
    const int n = rows.PosRow;
    xl::Worksheet& ws = *L.Positionsteil;
    if (!blank && PositionRow > 0) {
        L.guard("Prozedur sa23\n\n", [&] {
            const double u = unitPrice(line, field);
            L.bidQuantityFormula(ws, n);
            ws.setNumber(n, 5, u);
        });
        const std::string_view total = columns(line, 25, 36);
        if (!trimBlanks(total).empty())
            L.guard("Prozedur sa23\n\n", [&] {
                ws.setNumber(
                    n, 6,
                    fixedPoint(columns(line, 25, 34), columns(line, 35, 36), columns(line, 24, 24) == "-", total));
            });
    }
    ++rows.PosRow;
}

double Gaeb90Reader::unitPrice(std::string_view line, std::string_view field) {
    // Column 12 holds either a minus sign or the first digit. "-00000012500" is read as 00000012
    // and 500 and gives -12.5; without the sign the integer part has nine digits.
    const bool negative = columns(line, 12, 12) == "-";
    return fixedPoint(negative ? columns(line, 13, 20) : columns(line, 12, 20), columns(line, 21, 23), negative, field);
}

void Gaeb90Reader::sa24(std::string_view line) {
    positionPart();
    const std::string_view number = columns(line, 3, 4);
    const std::string_view field = columns(line, 6, 16);
    const std::string_view unit = columns(line, 17, 20);
    std::string qty;
    if (!allBlank(field)) {
        if (auto v = tryStrToInt(field.substr(0, std::min<std::size_t>(8, field.size())))) {
            qty = std::to_string(*v) + "," + std::string(field.size() > 8 ? field.substr(8) : std::string_view());
        } else {
            dlg.warning("Ungültiges Umwandlungsformat bei der Unterbeschreibung.");
            qty = std::string(field);
        }
    } else {
        qty = " ";
    }
    L.guard("Prozedur sa24\n\n", [&] {
        L.select(*L.Positionsteil);
        ++rows.PosRow;  // one empty row before it
        if (qty != " ")
            L.subDescriptionRow(oem("Unterposition " + std::string(number) + ", Menge: " + qty + " " +
                                    std::string(trimBlanks(unit)) + ":"));
        else
            L.subDescriptionRow(oem("Unterbeschreibung " + std::string(number) + ":"));
    });
}

// ---------------------------------------------------------------- texts and subtotals

void Gaeb90Reader::sa25(std::string_view line) {
    positionPart();
    L.guard("Prozedur sa25\n\n", [&] {
        // cleaned and oem use different buffers, so put can decode this view without overwriting
        // it.
        const std::string_view text = cleaned(columns(line, 3, 72), 70, 70);
        xl::Worksheet& ws = *L.Positionsteil;
        L.select(ws);
        put(ws, rows.PosRow, 2, text);
        ++rows.PosRow;
    });
}

void Gaeb90Reader::sa26(std::string_view line) {
    positionPart();
    L.guard("Prozedur sa26\n\n", [&] {
        const std::string_view text = cleaned(columns(line, 6, 60), 55, 55);
        // An empty line is dropped, also when the record ends before column 60.
        const bool blank55 = allBlank(text);
        if (InPosition && !blank55 && !opt.onlyShortTexts) {
            xl::Worksheet& ws = *L.Positionsteil;
            L.select(ws);
            put(ws, phase == "84" ? rows.PosRow - 1 : rows.PosRow, 2, text);
            if (TextStartPending) {
                rows.TextGroupStart = rows.PosRow;
                TextStartPending = false;
            }
            ++rows.PosRow;
        }
        if (opt.exportNotes && InNotes && !blank55 && L.Hinweistext) L.noteRow(oem(text), false);
    });
}

void Gaeb90Reader::sa31(std::string_view line) {
    const std::string_view e = trimTrailingBlanks(columns(line, 3, 11));
    InPosition = false;
    InNotes = false;
    ++GroupEnds;
    if (!(opt.subtotalSheet && L.Teilsummen && e == GroupNumber && GroupLevel > 0 && !GroupNumber.empty())) return;
    groupSubtotal();
}

void Gaeb90Reader::closeOpenGroup() {
    // Files without group-end records (31) still give every group with
    // positions its subtotal: the group ends where the next one starts or
    // where the file ends.
    if (!(opt.subtotalSheet && L.Teilsummen && GroupLevel > 0 && !GroupNumber.empty() && rows.AreaStartRow > 0 &&
          PositionsInGroup))
        return;
    groupSubtotal();
}

void Gaeb90Reader::groupSubtotal() {
    L.guard("Prozedur sa31, Tabelle \"Teilsummen\"\n\n", [&] {
        L.subtotalLabel(oem("LV-Gruppe " + GroupLabel + " - " + GroupName));
        dlg.pump();
        if (rows.AreaStartRow > 0) {
            if (L.subtotalFormula()) dlg.pump();
            rows.AreaStartRow = 0;
            rows.LastPosRow = 0;
            PositionsInGroup = false;
            GroupNumber.clear();
            GroupLevel = 0;
            GroupEnds = 0;
            ++rows.SumRow;
        }
    });
}

// ---------------------------------------------------------------- the reader interface

std::size_t normalisedFileSize(std::string_view normalised) {
    // every record: its bytes plus CR LF instead of the '\n'
    std::size_t lines = 0;
    const char* p = normalised.data();
    const char* const end = p + normalised.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
        ++lines;
        ++p;
    }
    // Ten records of 80 characters with their '\n' take 810 bytes; the ten added CRs make 820, and
    // divided by 82 this gives ten records.
    return normalised.size() + lines;
}

namespace {

// Owns the input for the whole run, since the Gaeb90Reader made in read works on a view of its
// bytes. Layout and Gaeb90Reader exist for one call only.
class Reader : public ConverterReader {
public:
    // dateigroesse: records of 80 characters and a line break.
    explicit Reader(ReaderInput&& in)
        : in_(std::move(in)), LineCount(static_cast<long>(normalisedFileSize(in_.bytes) / 82)) {}

    std::optional<long> progressMaximum() const override { return LineCount; }

    ReaderEnd read(xl::Workbook& wb, Dialogs& dlg, const ConverterOptions& opt) override {
        ConverterLayout layout(wb, dlg, opt);
        Gaeb90Reader reader(layout, in_.bytes, in_.restartClock);
        // Has to be set before sa0, which reports progress from the first record on.
        reader.LineCount = LineCount;
        return reader.sa0();
    }

private:
    // Must stay declared before LineCount, because members are initialised in this order and
    // LineCount is computed from in_.bytes.
    ReaderInput in_;
    long LineCount;
};

}  // namespace

std::unique_ptr<ConverterReader> makeReader(ReaderInput&& input) { return std::make_unique<Reader>(std::move(input)); }

}  // namespace lv::gaeb90
