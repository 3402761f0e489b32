#include "converter/layout.hpp"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cctype>
#include <cstring>

#include "platform/codepage.hpp"
#include "platform/regional.hpp"
#include "platform/text.hpp"

namespace lv {

// An unknown kind yields an empty view, which kindMarkerRow takes as "write nothing".
std::string_view kindMarker(std::string_view kind) {
    if (kind == "NNN") return "*** Normalposition, Typ NNN";
    if (kind == "NEN") return "*** Bedarfsposition ohne G-Preis, Typ NEN";
    if (kind == "NMN") return "*** Bedarfsposition mit G-Preis, Typ NMN";
    if (kind == "ANN") return "*** Alternativposition, Typ ANN";
    if (kind == "GNN") return "*** Grundposition, Typ GNN";
    if (kind == "NNL") return "*** Leitende Position, Typ NNL";
    return {};
}

namespace {
// Appends s and returns the new end, without a terminator or a bounds check: make() has reserved
// the room beforehand. The empty test keeps memcpy from being called with the null pointer a
// default string_view carries.
char* put(char* p, std::string_view s) {
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    return p + s.size();
}
// Twelve characters hold any 32-bit int (-2147483648 takes 11), so the conversion cannot fail and
// its error code is not looked at.
char* put(char* p, int n) { return std::to_chars(p, p + 12, n).ptr; }
}  // namespace

// The result is a view into buf_, so the next make() on the same object overwrites it: use or copy
// it first. The number is budgeted at 12 characters whatever its real length, and a text that
// might not fit gives an empty view instead of a cut-off formula.
std::string_view FormulaText::make(std::string_view prefix, int n, std::string_view suffix) {
    if (prefix.size() + suffix.size() + 12 > sizeof buf_) return {};
    char* p = put(buf_, prefix);
    p = put(p, n);
    p = put(p, suffix);
    return {buf_, static_cast<std::size_t>(p - buf_)};
}

// The same with two numbers, hence 24 reserved characters. make("=$C$", 12, "*$E$", 12, "") gives
// "=$C$12*$E$12".
std::string_view FormulaText::make(std::string_view prefix, int a, std::string_view middle, int b,
                                   std::string_view suffix) {
    if (prefix.size() + middle.size() + suffix.size() + 24 > sizeof buf_) return {};
    char* p = put(buf_, prefix);
    p = put(p, a);
    p = put(p, middle);
    p = put(p, b);
    p = put(p, suffix);
    return {buf_, static_cast<std::size_t>(p - buf_)};
}

ConverterLayout::ConverterLayout(xl::Workbook& w, Dialogs& d, const ConverterOptions& o, LayoutVariant v)
    : wb(w), dlg(d), opt(o), variant(std::move(v)) {
    // Built from the regional separators, stored in the file's own notation.
    PriceFormat = toFileNumberFormat(lv::PriceFormat(opt.regional), opt.regional);
    QuantityFormat = toFileNumberFormat(lv::QuantityFormat(opt.regional), opt.regional);
}

// Skips the switch only when both the remembered sheet and the workbook's own active sheet match,
// because the workbook can change its selection without going through here.
void ConverterLayout::select(xl::Worksheet& ws) {
    if (active_ == &ws && &wb.activeSheet() == &ws) return;
    wb.selectSheet(ws.name());
    active_ = &ws;
}

void ConverterLayout::status(const std::string& text) { dlg.setStatus(text); }

xl::Worksheet& ConverterLayout::namePositionsteil() {
    xl::Worksheet& ws = wb.sheet(1);
    ws.setName(std::string(kPositionsteil));
    ws.pageSetup().paperSize = xl::xlPaperA4;
    Positionsteil = &ws;
    return ws;
}

// Takes the sheet at index 1 as the one just added, so it relies on addSheet() inserting in front.
// Column A is set to text format before anything is written, so that entries looking like numbers
// stay as written.
xl::Worksheet& ConverterLayout::addSideSheet(std::string_view name) {
    wb.addSheet();
    xl::Worksheet& ws = wb.sheet(1);
    ws.setName(std::string(name));
    // Every sheet prints on A4, not on the application's default paper (often US Letter).
    ws.pageSetup().paperSize = xl::xlPaperA4;
    select(ws);
    ws.columns("A:A").numberFormat("@");
    return ws;
}

xl::Worksheet& ConverterLayout::addTeilsummen() {
    xl::Worksheet& ws = addSideSheet(kTeilsummen);
    Teilsummen = &ws;
    ws.columns("B:B").numberFormat(PriceFormat);
    dlg.pump();
    ws.range("A1:B1").bold();
    ws.setText(1, 1, "Bezeichnung");
    ws.setText(1, 2, "Wert");
    ws.cells(1, 1).select();
    return ws;
}

xl::Worksheet& ConverterLayout::addTeilsummenCentred() {
    xl::Worksheet& ws = addSideSheet(kTeilsummen);
    Teilsummen = &ws;
    ws.range("A1:B1").bold();
    ws.columns("C:E").horizontalAlignment(xl::HAlign::Center);
    ws.setText(1, 1, "Bezeichnung");
    ws.setText(1, 2, "Wert");
    ws.cells(1, 1).select();
    return ws;
}

void ConverterLayout::columnHeaderTexts(xl::Worksheet& ws) {
    static const char* const heads[] = {"Ordnungszahl", nullptr, "Menge", "ME", "E-Preis", "G-Preis"};
    for (int c = 1; c <= 6; ++c)
        ws.setText(kHeaderRow, c, c == 2 ? std::string_view(variant.columnBHeader) : std::string_view(heads[c - 1]));
    if (opt.calculationColumns) {
        ws.setText(kHeaderRow, 7, "Basispreis");
        ws.setText(kHeaderRow, 8, "Faktor");
        ws.columns("G:H").fillColorIndex(kGrey);
    }
}

void ConverterLayout::columnFormats(xl::Worksheet& ws) {
    ws.columns("C:C").horizontalAlignment(xl::HAlign::Right).numberFormat(QuantityFormat);
    ws.columns("E:H").horizontalAlignment(xl::HAlign::Right).columnWidth(10);
    ws.columns("F:F").columnWidth(12);
    ws.columns("E:H").numberFormat(PriceFormat);
}

void ConverterLayout::columnHeaderDecoration(xl::Worksheet& ws, const std::function<void()>& afterEachCell) {
    const int last = opt.calculationColumns ? 8 : 6;
    for (int c = 1; c <= last; ++c) {
        ws.cells(kHeaderRow, c)
            .fillColorIndex(kLightYellow)
            .borderAround(xl::LineStyle::Continuous, xl::BorderWeight::Hairline, 1)
            .bold()
            .horizontalAlignment(xl::HAlign::Center);
        if (afterEachCell) afterEachCell();
    }
}

void ConverterLayout::componentColumns(xl::Worksheet& ws) {
    if (components.empty()) return;
    const int first = kFirstComponentColumn, last = first + static_cast<int>(components.size()) - 1;
    const std::string range = xl::columnName(first) + ":" + xl::columnName(last);
    ws.columns(range).horizontalAlignment(xl::HAlign::Right).columnWidth(12).numberFormat(PriceFormat);
    for (int c = first; c <= last; ++c) {
        text(ws, kHeaderRow, c, components[static_cast<std::size_t>(c - first)]);
        ws.cells(kHeaderRow, c)
            .fillColorIndex(kLightYellow)
            .borderAround(xl::LineStyle::Continuous, xl::BorderWeight::Hairline, 1)
            .bold()
            .horizontalAlignment(xl::HAlign::Center);
    }
}

void ConverterLayout::componentPrices(xl::Worksheet& ws, int n, const std::vector<std::optional<double>>& values,
                                      bool sumFormula) {
    if (components.empty()) return;
    std::string sum;
    for (std::size_t k = 0; k < components.size(); ++k) {
        const int c = kFirstComponentColumn + static_cast<int>(k);
        ws.setNumber(n, c, k < values.size() && values[k] ? *values[k] : 0);
        markInput(ws, n, c);
        if (k > 0) sum += '+';
        sum += '$';
        sum += xl::columnName(c);
        sum += '$';
        sum += std::to_string(n);
    }
    if (!sumFormula) return;
    ws.setFormula(n, componentTarget(), opt.roundPrices ? "=ROUND(" + sum + ",2)" : "=" + sum);
}

void ConverterLayout::positionPrices(xl::Worksheet& ws, int n, PositionTotal total) {
    if (opt.calculationColumns) {
        ws.setNumber(n, 7, 0);
        ws.setNumber(n, 8, 1);
        unitPriceFormula(ws, n);
        markInput(ws, n, 7);
        markInput(ws, n, 8);
    } else {
        ws.setNumber(n, 5, 0);
        markInput(ws, n, 5);
    }
    if (total != PositionTotal::None) totalFormula(ws, n);
    countTotal(n, total);
}

void ConverterLayout::unitPriceFormula(xl::Worksheet& ws, int n) {
    ws.setFormula(n, 5,
                  opt.roundPrices ? f_.make("=ROUND($G$", n, "*$H$", n, ",2)") : f_.make("=$G$", n, "*$H$", n, ""));
}

void ConverterLayout::totalFormula(xl::Worksheet& ws, int n) {
    ws.setFormula(n, 6,
                  opt.roundPrices ? f_.make("=ROUND($C$", n, "*$E$", n, ",2)") : f_.make("=$C$", n, "*$E$", n, ""));
}

void ConverterLayout::markInput(xl::Worksheet& ws, int n, int col) {
    ws.cells(n, col)
        .fillColorIndex(kLightTurquoise)
        .borderAround(xl::LineStyle::Continuous, xl::BorderWeight::Hairline, 1);
}

// Keeps notCounted_ ascending and free of duplicates, which the binary search in subtotalFormula
// needs. Only the last entry is compared, so rows must arrive in ascending order; writing the
// latest row again first removes its old entry, so its new total kind decides.
void ConverterLayout::countTotal(int n, PositionTotal total) {
    if (!notCounted_.empty() && notCounted_.back() == n) notCounted_.pop_back();
    if (total != PositionTotal::NotCounted) return;
    notCounted_.push_back(n);
    Positionsteil->cells(n, 6).numberFormat(notCountedFormat()).fontColor(kNotCountedGrey);
}

// Derives the quantity from total and unit price: 100 in F and 3 in E give 33.333. F must hold a
// value here, not the C*E formula of positionPrices, or the two cells would refer to each other.
void ConverterLayout::bidQuantityFormula(xl::Worksheet& ws, int n) {
    ws.setFormula(n, 3, f_.make("=ROUND($F$", n, "/$E$", n, ",3)"));
}

void ConverterLayout::badRow(int row) {
    throw xl::XlsxError("Die Zeile " + std::to_string(row) + " gibt es im Tabellenblatt nicht.");
}

void ConverterLayout::longText(xl::Worksheet& ws, int row, int col, std::string_view utf8) {
    const std::string_view fit = utf8.substr(0, utf16Prefix(utf8, xl::Worksheet::kMaxTextUnits));
    if (fit.size() < utf8.size())
        dlg.warning(variant.messagePrefix + "Der Text für die Zelle " + xl::a1(row, col) + " der Tabelle \"" +
                    ws.name() +
                    "\" ist länger als die 32.767 Zeichen, die eine Zelle fasst;\n"
                    "er wird dort abgeschnitten.");
    ws.setText(row, col, fit);
}

void ConverterLayout::headerLine(int row, std::string_view label, std::string_view value) {
    xl::Worksheet& ws = *Positionsteil;
    ws.setText(row, 1, label);
    text(ws, row, 2, value);
}

void ConverterLayout::headingRow(std::string_view heading) {
    xl::Worksheet& ws = *Positionsteil;
    select(ws);
    text(ws, rows.PosRow, 2, heading);
    ws.cells(rows.PosRow, 2).fontColor(kBlue);
    dlg.pump();
    ++rows.PosRow;
}

void ConverterLayout::subDescriptionRow(std::string_view line) {
    xl::Worksheet& ws = *Positionsteil;
    text(ws, rows.PosRow, 2, line);
    ws.cells(rows.PosRow, 2).fontColor(kPurple);
    ++rows.PosRow;
}

// Writes to the given row and leaves PosRow alone, unlike headingRow and subDescriptionRow.
void ConverterLayout::kindMarkerRow(int row, std::string_view marker) {
    if (marker.empty()) return;
    xl::Worksheet& ws = *Positionsteil;
    ws.setText(row, 2, marker);
    ws.cells(row, 2).fontColor(kRed);
}

void ConverterLayout::noteRow(std::string_view line, bool bold) {
    xl::Worksheet& ws = *Hinweistext;
    select(ws);
    text(ws, rows.NoteRow, 1, line);
    if (bold) ws.cells(rows.NoteRow, 1).bold();
    ++rows.NoteRow;
}

// Walks up from the last written row past rows whose column B contains the heading word, ignoring
// ASCII case. With PosRow 20 and headings in 18 and 19, the end becomes 17. It can reach 0, which
// groupTextBlock rejects.
void ConverterLayout::findTextBlockEnd(std::string_view headingWord) {
    const xl::Worksheet& ws = *Positionsteil;
    rows.TextGroupEnd = rows.PosRow - 1;
    while (rows.TextGroupEnd >= 1) {
        const std::optional<std::string_view> text = ws.textAt(rows.TextGroupEnd, 2);
        if (!(text && containsAsciiNoCase(*text, headingWord))) break;
        --rows.TextGroupEnd;
    }
}

void ConverterLayout::groupTextBlock() {
    const int a = rows.TextGroupStart, b = rows.TextGroupEnd;
    if (b < 1) throw xl::XlsxError("Der Bereich " + std::to_string(a) + ":" + std::to_string(b) + " ist ungültig.");
    Positionsteil->rows(std::min(a, b), std::max(a, b)).group();
}

// SumRow is not advanced, so that subtotalFormula can fill column B of the same row.
void ConverterLayout::subtotalLabel(std::string_view label) {
    xl::Worksheet& ws = *Teilsummen;
    select(ws);
    text(ws, rows.SumRow, 1, label);
}

namespace {

// Whether a kind marker can serve as a SUMIF criterion that every spreadsheet
// program reads alike: printable ASCII without quotes, without the wildcards
// "?" and "~", "*" only at the start (where it matches the marker's own
// stars), no comparison operator, and not too long for a criterion.
bool markerCriterion(std::string_view m) {
    std::size_t stars = 0;
    while (stars < m.size() && m[stars] == '*') ++stars;
    const std::string_view tail = m.substr(stars);
    if (tail.empty() || m.size() > 255) return false;
    if (tail[0] == '=' || tail[0] == '<' || tail[0] == '>' || tail[0] == '#') return false;
    for (char c : tail)
        if (c < 0x20 || c > 0x7E || c == '"' || c == '?' || c == '~' || c == '*') return false;
    // a criterion that reads as a number or a truth value would compare as one
    if (std::isdigit(static_cast<unsigned char>(m[0])) || m[0] == '-' || m[0] == '+' || m[0] == '.') return false;
    return !(equalsAsciiNoCase(m, "TRUE") || equalsAsciiNoCase(m, "FALSE"));
}

// Whether the criterion could take a cell holding `text`: with its leading
// stars as wildcards (any text ending in the rest) or, where a program takes
// them literally, the same text; letters compared without case.
bool criterionTakes(std::string_view criterion, std::string_view text) {
    std::size_t stars = 0;
    while (stars < criterion.size() && criterion[stars] == '*') ++stars;
    if (stars == 0) return equalsAsciiNoCase(criterion, text);
    const std::string_view tail = criterion.substr(stars);
    return text.size() >= tail.size() && equalsAsciiNoCase(text.substr(text.size() - tail.size()), tail);
}

}  // namespace

bool ConverterLayout::subtotalFormula() {
    if (!(rows.AreaStartRow > 0 && rows.LastPosRow >= rows.AreaStartRow)) return false;
    xl::Worksheet& ws = *Teilsummen;
    select(ws);
    const int a = rows.AreaStartRow, b = rows.LastPosRow;
    const std::string_view sum = f_.make("=SUM(Positionsteil!$F$", a, ":$F$", b, ")");
    auto first = std::lower_bound(notCounted_.begin(), notCounted_.end(), a);
    const auto last = std::upper_bound(first, notCounted_.end(), b);
    if (first == last) {
        ws.setFormula(rows.SumRow, 2, sum);
        return true;
    }
    // The group's column F less the totals that no sum counts. Those are
    // found by their kind markers in column B, so the formula stays as long
    // however many there are (Excel holds 8,192 characters); a total whose
    // marker cannot tell it from a counted one is subtracted on its own.
    const xl::Worksheet& pos = *Positionsteil;
    std::vector<std::string_view> criteria;
    std::vector<int> single;
    for (auto it = first; it != last; ++it) {
        const std::string_view marker = pos.textAt(*it, 2).value_or(std::string_view());
        if (!markerCriterion(marker))
            single.push_back(*it);
        else if (std::find(criteria.begin(), criteria.end(), marker) == criteria.end())
            criteria.push_back(marker);
    }
    if (!criteria.empty()) {
        // A counted total in the group that a criterion would take as well
        // leaves that criterion out.
        std::vector<bool> clash(criteria.size(), false);
        auto nc = first;
        for (int r = a; r <= b; ++r) {
            while (nc != last && *nc < r) ++nc;
            if (nc != last && *nc == r) continue;
            const std::optional<std::string_view> text = pos.textAt(r, 2);
            if (!text) continue;
            for (std::size_t k = 0; k < criteria.size(); ++k) {
                if (clash[k] || !criterionTakes(criteria[k], *text)) continue;
                const xl::CellData total = pos.cell(r, 6);  // a text row without total adds nothing
                if (total.exists && (total.value.type != xl::ValueType::Empty || !total.formula.empty()))
                    clash[k] = true;
            }
        }
        std::vector<std::string_view> kept;
        for (std::size_t k = 0; k < criteria.size(); ++k)
            if (!clash[k]) kept.push_back(criteria[k]);
        if (kept.size() != criteria.size()) {
            for (auto it = first; it != last; ++it) {
                const std::string_view marker = pos.textAt(*it, 2).value_or(std::string_view());
                if (markerCriterion(marker) && std::find(kept.begin(), kept.end(), marker) == kept.end())
                    single.push_back(*it);
            }
            std::sort(single.begin(), single.end());
        }
        criteria.swap(kept);
    }
    sumFormula_.assign(sum);
    char digits[16];
    auto number = [&](int n) { sumFormula_.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr); };
    for (const std::string_view c : criteria) {
        sumFormula_ += "-SUMIF(Positionsteil!$B$";
        number(a);
        sumFormula_ += ":$B$";
        number(b);
        sumFormula_ += ",\"";
        sumFormula_ += c;
        sumFormula_ += "\",Positionsteil!$F$";
        number(a);
        sumFormula_ += ":$F$";
        number(b);
        sumFormula_ += ')';
    }
    for (const int r : single) {
        sumFormula_ += "-Positionsteil!$F$";
        number(r);
    }
    ws.setFormula(rows.SumRow, 2, sumFormula_);
    return true;
}

void ConverterLayout::finishTeilsummen() {
    const int k = rows.SumRow;
    xl::Worksheet& ws = *Teilsummen;
    select(ws);
    ws.setText(k + 1, 1, "Gesamt");
    ws.setFormula(k + 1, 2, f_.make("=ROUND(SUM($B$2:$B$", k - 1, "),2)"));
    gesamtRow_ = k + 1;
    for (int r = 2; r <= k + 1; ++r) ws.cells(r, 1).fontColor(kBlue);
    ws.columns("A:A").autoFit();
    ws.columns("B:B").horizontalAlignment(xl::HAlign::Right).columnWidth(15).numberFormat(PriceFormat);
    ws.range("A1:B1").horizontalAlignment(xl::HAlign::Center);
    printWithinPage(ws);
    ws.cells(2, 1).select();
}

void ConverterLayout::discountRows() {
    if (!(opt.discountRows || discount.read) || !Positionsteil) return;
    xl::Worksheet& ws = *Positionsteil;
    select(ws);
    // one empty row below the bill
    const int first = std::max(ws.lastRow(), kFirstDataRow) + 2;
    const int before = first, percent = first + 1, amount = first + 2, after = first + 3;
    ws.setText(before, 1, "Summe vor Nachlass:");
    ws.setText(percent, 1, "Nachlass in %:");
    ws.setText(amount, 1, "Nachlass als Betrag:");
    ws.setText(after, 1, "Summe nach Nachlass:");
    for (int r = before; r <= after; ++r) ws.cells(r, 1).bold();
    // A bid read back keeps the sum it states (its totals are the file's).
    if (gesamtRow_ > 0 && Teilsummen && !discount.beforeKnown)
        ws.setFormula(before, 6, f_.make("=Teilsummen!$B$", gesamtRow_, ""));
    else
        ws.setNumber(before, 6, discount.before);
    ws.setNumber(percent, 6, discount.percent);
    ws.setNumber(amount, 6, discount.amount);
    for (int r : {percent, amount}) markInput(ws, r, 6);
    // Percent or amount: the bidder fills in one of them (lvbid refuses both).
    std::string f = "=ROUND($F$" + std::to_string(before) + "-ROUND($F$" + std::to_string(before) + "*$F$" +
                    std::to_string(percent) + "/100,2)-$F$" + std::to_string(amount) + ",2)";
    ws.setFormula(after, 6, f);
    ws.cells(after, 6).bold();
}

// Takes the pointer by reference so that the caller's member becomes null along with the sheet.
// The name is copied first because it is still needed once the pointer is cleared. active_ is
// reset so that the next select() really switches.
void ConverterLayout::deleteSheet(xl::Worksheet*& ws) {
    if (!ws) return;
    std::string name = ws->name();
    if (active_ == ws) active_ = nullptr;
    ws = nullptr;
    wb.deleteSheet(name);
    active_ = nullptr;
}

void ConverterLayout::fitSheet(xl::Worksheet& ws) {
    select(ws);
    ws.usedRangeRange().autoFit();
    printWithinPage(ws);
    ws.cells(1, 1).select();
}

double ConverterLayout::printableWidth(const xl::PageSetup& ps) {
    // A4; paper left to the printer may be Letter too: the narrower of both
    double paper = 595.28;
    if (ps.orientation == xl::xlLandscape) paper = ps.paperSize == xl::xlPaperA4 ? 841.89 : 792.0;
    return paper - ps.leftMargin - ps.rightMargin;
}

double ConverterLayout::printedColumnWidth(const xl::PageSetup& ps, double chars) {
    constexpr double kStandardWidth = 8.43;  // a column without its own width
    const double scale = (ps.fitToWidth > 0 || ps.zoom <= 0 ? 100 : ps.zoom) / 100.0;
    return (7 * (chars > 0 ? chars : kStandardWidth) + 5) * 0.75 * scale;
}

void ConverterLayout::printWithinPage(xl::Worksheet& ws) {
    xl::PageSetup& ps = ws.pageSetup();
    ps.fitToWidth = 1;
    ps.fitToHeight = 0;
    const int last = ws.usedRange().lastCol;
    double total = 0;
    int widest = 0;
    for (int c = 1; c <= last; ++c) {
        total += printedColumnWidth(ps, ws.columnWidth(c));
        if (!widest || ws.columnWidth(c) > ws.columnWidth(widest)) widest = c;
    }
    const double page = printableWidth(ps);
    if (!widest || total <= page) return;
    // What the others leave, less a character for fonts that run wider; but
    // no line is to take more than two: LibreOffice, opening a workbook,
    // makes a row at most about two lines high, and the scaling takes the rest.
    const double fitted = ws.columnWidth(widest);
    const double left = page - (total - printedColumnWidth(ps, fitted));
    const double chars = std::max(std::floor((left / 0.75 - 5) / 7) - 1, std::ceil(fitted / 2) + 1);
    if (chars >= fitted) return;
    const std::string col = xl::columnName(widest);
    ws.columns(col + ":" + col).columnWidth(chars).wrapText();
}

// Row 7 repeats on each printed page and is also the last frozen row in windowLayout; keep the two
// in step. The print area ends at F, so base price and factor in G:H are not printed. Margins are
// 1 cm, about 28.35 points.
void ConverterLayout::pageSetup() {
    xl::PageSetup& ps = Positionsteil->pageSetup();
    ps.zoom = variant.pageZoom;
    ps.orientation = xl::xlLandscape;
    ps.paperSize = xl::xlPaperA4;
    ps.printTitleRows = "$7:$7";
    ps.printArea = "$A:$F";
    ps.centerHorizontally = true;
    const double cm = xl::InchesToPoints(0.393700787401575);
    ps.leftMargin = ps.rightMargin = ps.topMargin = ps.bottomMargin = cm;
    ps.headerMargin = ps.footerMargin = xl::InchesToPoints(0);
}

// NoteRow still at 1 means no note was written; the sheet is then deleted and Hinweistext becomes
// null, so noteRow must not be called afterwards.
void ConverterLayout::finishHinweistext() {
    status("Formatiere das Tabellenblatt \"Hinweistext\"..");
    select(*Hinweistext);
    dlg.pump();
    fitSheet(*Hinweistext);
    dlg.pump();
    if (rows.NoteRow <= 1) {
        deleteSheet(Hinweistext);
        dlg.pump();
    }
}

void ConverterLayout::finishPositionsteil(const char* context, const char* layoutContext, bool announce) {
    guard(context, [&] {
        select(*Positionsteil);
        dlg.pump();
        if (announce) status("Seitenlayout-Formatierung..");
        guard(layoutContext, [&] {
            status("Layout-Formatierung..");
            pageSetup();
            dlg.pump();
        });
        status("Formatiere das Tabellenblatt \"Positionsteil\"..");
        windowLayout();
        dlg.pump();
    });
}

void ConverterLayout::windowLayout() {
    xl::Worksheet& ws = *Positionsteil;
    select(ws);
    ws.window().zoom = opt.calculationColumns ? 80 : 85;
    ws.columns("A:A").columnWidth(variant.widthA);
    ws.columns("B:B").columnWidth(variant.widthB);
    ws.columns("C:C").columnWidth(variant.widthC);
    ws.columns("D:D").columnWidth(variant.widthD);
    // A heading or text line longer than column B wraps within it instead of
    // running past the printed columns.
    ws.columns("B:B").wrapText();
    ws.window().splitColumn = 0;
    ws.window().splitRow = 7;
    ws.window().freezePanes = true;
}

void ConverterLayout::FormatNachFehler() {
    guard("GAEB90-Modul, FormatnachFehler\n\n", [&] {
        if (opt.exportNotes && Hinweistext) fitSheet(*Hinweistext);
        if (opt.logFaultyLines && FehlerhafteZeilen) fitSheet(*FehlerhafteZeilen);
        if (RulesExported && Regelungen) fitSheet(*Regelungen);
        if (Positionsteil) fitSheet(*Positionsteil);
        if (opt.subtotalSheet && Teilsummen) {
            xl::Worksheet& ws = *Teilsummen;
            select(ws);
            ws.usedRangeRange().autoFit();
            ws.columns("B:B").horizontalAlignment(xl::HAlign::Right).columnWidth(10).numberFormat(PriceFormat);
            printWithinPage(ws);
            ws.cells(2, 1).select();
        }
    });
}

}  // namespace lv
