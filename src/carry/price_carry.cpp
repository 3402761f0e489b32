#include "carry/price_carry.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <unordered_set>

#include "converter/detection.hpp"
#include "converter/layout.hpp"
#include "converter/reader.hpp"
#include "generator/numbers.hpp"
#include "generator/position_table.hpp"
#include "generator/price_check.hpp"
#include "generator/price_formulas.hpp"
#include "generator/output_formats.hpp"
#include "generator/workbook_inputs.hpp"
#include "generator/xlsx_table.hpp"
#include "platform/codepage.hpp"
#include "platform/files.hpp"
#include "platform/number_text.hpp"
#include "platform/text.hpp"
#include "spreadsheet/formula.hpp"
#include "spreadsheet/ods_reader.hpp"
#include "spreadsheet/xlsx_reader.hpp"

namespace lv::carry {

namespace {

constexpr std::string_view kSheet = "Positionsteil";

// Reads a bid through the tender readers and says nothing; the first
// error is kept for the message that the bid cannot be read.
class Quiet : public Dialogs {
public:
    void message(MessageKind kind, const std::string& text) override {
        if (kind == MessageKind::Error && firstError.empty()) firstError = text;
    }
    bool askYesNo(const std::string&) override { return false; }
    void setStatus(const std::string&) override {}
    void setProgress(long, long) override {}
    void setWaitBox(const std::string&) override {}
    void beep() override {}
    void pump() override {}
    std::string firstError;
};

// A number text as a cell shows it ("1234,5" with `decimal` ','; thousands
// separators and blanks allowed) as "[-]digits[.digits]"; "" when it is no
// number. Digits are kept as written: no conversion through a double.
std::string decimalText(std::string_view text, char decimal) {
    text = trimBlanksAndControls(text);
    std::string out;
    bool point = false, digit = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            out += c;
            digit = true;
        } else if (c == decimal && !point) {
            out += '.';
            point = true;
        } else if (c == '-' && out.empty() && i == 0) {
            out += '-';
        } else if ((c == '.' || c == ',' || c == ' ') && c != decimal && !point) {
            // a thousands separator
        } else {
            return {};
        }
    }
    return digit ? out : std::string();
}

double valueOf(const std::string& decimal) { return decimal.empty() ? 0 : decimalNumber(decimal).value_or(0); }

bool startsWithMarker(std::string_view text) { return trimBlanks(text).substr(0, 3) == "***"; }

// The cells of a workbook the carrying reads below: columns A to H, and of
// column B only a row with something in A and the row after it (where a
// position's short text stands); a long text's further lines stay out of
// the table.
CellFilter carriedCells() {
    return [numberRow = 0L](const xl::CellEvent& c) mutable {
        if (c.col == 1) {
            if (c.hasValue && !c.value.empty()) numberRow = c.row;
            return true;
        }
        if (c.col == 2) return c.row == numberRow || c.row == numberRow + 1;
        return c.col <= 8;
    };
}

// The cells of the earlier workbook by worksheet row and column (1-based).
struct TableCells {
    const PositionTable& t;
    std::string_view operator()(long row, int col) const {
        return trimBlanksAndControls(t.worksheetCell(col - 1, row));
    }
};

}  // namespace

std::string_view matchText(Match m) {
    switch (m) {
    case Match::Same: return "übernommen";
    case Match::TextChanged: return "Text geändert";
    case Match::UnitChanged: return "Einheit geändert";
    case Match::BothChanged: return "Text und Einheit geändert";
    case Match::ByShortText: return "über den Kurztext";
    case Match::Ambiguous: return "mehrdeutig, nicht übernommen";
    case Match::OldUnpriced: return "alte Position ohne Preis";
    case Match::None: return "neu, ohne Preis";
    }
    return {};
}

bool carries(Match m) {
    return m == Match::Same || m == Match::TextChanged || m == Match::UnitChanged || m == Match::BothChanged ||
           m == Match::ByShortText;
}

std::string normalised(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7F) {
            blank = !out.empty();
            continue;
        }
        // a no-break space counts as a blank
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
            ++i;
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        out += static_cast<char>(c);
        // Latin-1 capitals (U+00C0 to U+00DE, not U+00D7) in UTF-8
        if (c == 0xC3 && i + 1 < text.size()) {
            unsigned char d = static_cast<unsigned char>(text[++i]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97) d = static_cast<unsigned char>(d + 0x20);
            out += static_cast<char>(d);
        }
    }
    return out;
}

void OldPrices::set(std::vector<OldPosition> positions, bool calc, bool bid) {
    positions_ = std::move(positions);
    calc_ = calc;
    bid_ = bid;
    index();
}

void OldPrices::index() {
    byNumber_.clear();
    byNumber_.reserve(positions_.size());
    for (std::size_t i = 0; i < positions_.size(); ++i) byNumber_.emplace(positions_[i].number, i);
}

std::size_t OldPrices::byNumber(std::string_view number) const {
    const auto it = byNumber_.find(number);
    return it == byNumber_.end() ? std::string::npos : it->second;
}

bool OldPrices::readTable(const std::string& path, const WorkbookInput* input, const RegionalSettings& rs, Dialogs& dlg,
                          const std::string& cannot, PositionTable& table, char& decimal) {
    try {
        if (input && input->text) {
            input->stream(table, path, rs, std::string(kSheet), nullptr, nullptr, nullptr);
            std::string why;
            const std::optional<char> d = gen::csvDecimal(table, rs.decimal, why);
            if (!d) {
                dlg.error(cannot + why);
                return false;
            }
            decimal = *d;
        } else if (bid_) {
            Quiet quiet;
            Detection d = detect(path, quiet);
            if (!d.opened || d.PhaseRefused || d.InputKind == InputKind::None) {
                dlg.error(cannot + (quiet.firstError.empty() ? "Sie ist kein lesbares Angebot." : quiet.firstError));
                return false;
            }
            const InputKind kind = d.InputKind;
            std::unique_ptr<ConverterReader> reader =
                makeReader(kind, ReaderInput{path, std::move(d.bytes), {}}, quiet);
            xl::Workbook wb;
            ConverterOptions opt;
            opt.regional = rs;
            const ReaderEnd end = reader ? reader->read(wb, quiet, opt) : ReaderEnd::NothingWritten;
            if (end != ReaderEnd::Finished) {
                dlg.error(cannot +
                          (quiet.firstError.empty() ? "Das Angebot kann nicht gelesen werden." : quiet.firstError));
                return false;
            }
            xl::evaluateFormulas(wb);
            const xl::Worksheet* ws = wb.findSheet(kSheet);
            if (!ws) {
                dlg.error(cannot + "Das Angebot enthält keine Positionen.");
                return false;
            }
            loadFromWorksheet(table, *ws, rs);
        } else {
            gen::PriceCells priceCells;
            bool streamed = false;
            try {
                input->stream(table, path, rs, std::string(kSheet), nullptr, &priceCells, carriedCells());
                streamed = true;
            } catch (const std::exception&) {}
            if (streamed) {
                // The totals (column F) are computed for the formulas that
                // add them up, but kept out of the table: nothing here reads
                // them. (A kind whose stream keeps no formulas gives none.)
                gen::recomputePrices(priceCells, [&](long row, int col, double v) {
                    if (col != 6) table.setWorksheetCell(col - 1, row, gen::plainNumber(v, rs.decimal));
                });
            } else {
                xl::Workbook wb = input->readFull(path);
                xl::Worksheet* ws = wb.findSheet(kSheet);
                if (!ws) {
                    dlg.error(cannot + "Die Mappe hat kein Tabellenblatt \"Positionsteil\".");
                    return false;
                }
                gen::recomputePrices(*ws);
                loadFromWorksheet(table, *ws, rs);
            }
        }
    } catch (const std::exception& e) {
        dlg.error(failureText(cannot + "\n", e));
        return false;
    }
    return true;
}

void OldPrices::collect(const PositionTable& table, char decimal) {
    // The position rows follow the column headers; a file without them
    // (a CSV of the rows alone) is read from its first row.
    const TableCells cell{table};
    const long last = table.lastWorksheetRow();
    long first = 1;
    calc_ = false;
    for (long r = 1; r <= last && r <= 50; ++r)
        if (cell(r, 1) == "Ordnungszahl") {
            first = r + 1;
            calc_ = cell(r, 7) == "Basispreis" && cell(r, 8) == "Faktor";
            break;
        }
    for (long r = first; r <= last; ++r) {
        const std::string_view number = cell(r, 1);
        if (number.empty()) continue;
        const std::string price = decimalText(cell(r, 5), decimal);
        const std::string quantity = decimalText(cell(r, 3), decimal);
        // a position row holds a number as its unit price (or none) and a quantity or a price
        if (price.empty() && (!cell(r, 5).empty() || quantity.empty())) continue;
        OldPosition p;
        p.number = std::string(number);
        std::string_view text = cell(r, 2);
        if ((text.empty() || startsWithMarker(text)) && r + 1 <= last && cell(r + 1, 1).empty()) text = cell(r + 1, 2);
        if (startsWithMarker(text)) text = {};
        p.text = std::string(text);
        p.unit = std::string(cell(r, 4));
        p.quantity = quantity;
        p.price = price;
        if (calc_) {
            p.base = decimalText(cell(r, 7), decimal);
            p.factor = decimalText(cell(r, 8), decimal);
        }
        // the first row of a number counts
        if (!byNumber_.try_emplace(p.number, positions_.size()).second) continue;
        positions_.push_back(std::move(p));
    }
}

bool OldPrices::load(const std::string& path, const RegionalSettings& rs, Dialogs& dlg) {
    path_ = path;
    positions_.clear();
    byNumber_.clear();
    const std::string cannot = "Die Preise können nicht aus der Datei " + path + " übernommen werden.\n";
    if (!fileExists(path)) {
        dlg.error(cannot + "Die Datei wurde nicht gefunden.");
        return false;
    }
    if (!isRegularFile(path)) {
        dlg.error(cannot + "Sie ist keine gewöhnliche Datei.");
        return false;
    }
    bid_ = formatForFileName(path) != nullptr;
    const WorkbookInput* input = bid_ ? nullptr : workbookInputNamed(path);
    if (!bid_ && !input) {
        dlg.error(cannot + "Preise werden aus einer bepreisten Mappe (" + workbookEndings(".", ", ") +
                  ") oder einem Angebot (" + extensionList(".", ", ") + ") übernommen.");
        return false;
    }
    PositionTable table;
    char decimal = rs.decimal;
    if (!readTable(path, input, rs, dlg, cannot, table, decimal)) return false;
    collect(table, decimal);
    if (std::none_of(positions_.begin(), positions_.end(),
                     [](const OldPosition& p) { return valueOf(p.price) != 0; })) {
        dlg.error(cannot + "Sie enthält keine Position mit Ordnungszahl und Einheitspreis.");
        return false;
    }
    return true;
}

namespace {

struct NewPosition {
    int row;
    std::string number, text, unit;
    std::string normText, normUnit;
    double quantity;
    bool hasQuantity;
    Match match = Match::None;
    std::size_t old = std::string::npos;
    int candidates = 0;
    double carried = 0;  // the unit price the row computes from what was carried
};

bool sameText(const std::string& newNorm, const std::string& oldNorm, bool bid) {
    if (newNorm == oldNorm) return true;
    // a bid's first text line may run on into its long text
    return bid && !newNorm.empty() && oldNorm.size() > newNorm.size() &&
           oldNorm.compare(0, newNorm.size(), newNorm) == 0 && oldNorm[newNorm.size()] == ' ';
}

// An earlier position holds no unit when it comes from a bid: nothing to compare.
bool sameUnit(const std::string& newNorm, const std::string& oldNorm) { return oldNorm.empty() || newNorm == oldNorm; }

std::string_view cellTextAt(const xl::Worksheet& ws, int row, int col) {
    const std::optional<std::string_view> t = ws.textAt(row, col);
    return t ? trimBlanksAndControls(*t) : std::string_view();
}

// A text of the list, cut to what a cell holds (a CSV's cell may hold more).
void listText(xl::Worksheet& ws, int row, int col, std::string_view utf8) {
    if (utf8.empty()) return;
    if (utf8.size() > xl::Worksheet::kMaxTextUnits)
        utf8 = utf8.substr(0, utf16Prefix(utf8, xl::Worksheet::kMaxTextUnits));
    ws.setText(row, col, utf8);
}

std::string countLabel(long n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

namespace {

// The positions of the new tender: a number and an input cell, and a
// quantity of its own (a bid read as tender computes it: not priced here).
std::vector<NewPosition> newPositions(const xl::Worksheet& sheet, int inputCol, std::size_t expected) {
    std::vector<NewPosition> fresh;
    fresh.reserve(expected);  // a revised tender: about as many
    const int last = sheet.lastRow();
    for (int r = kFirstDataRow; r <= last; ++r) {
        const std::string_view number = cellTextAt(sheet, r, 1);
        if (number.empty()) continue;
        const xl::CellData input = sheet.cell(r, inputCol);
        if (!input.exists || input.value.type != xl::ValueType::Number || !input.formula.empty()) continue;
        const xl::CellData qty = sheet.cell(r, 3);
        if (!qty.formula.empty()) continue;
        NewPosition p;
        p.row = r;
        p.number = std::string(number);
        std::string_view text = cellTextAt(sheet, r, 2);
        if ((text.empty() || startsWithMarker(text)) && r < last && cellTextAt(sheet, r + 1, 1).empty())
            text = cellTextAt(sheet, r + 1, 2);
        if (startsWithMarker(text)) text = {};
        p.text = std::string(text);
        p.unit = std::string(cellTextAt(sheet, r, 4));
        p.normText = normalised(p.text);
        p.normUnit = normalised(p.unit);
        p.hasQuantity = qty.value.type == xl::ValueType::Number;
        p.quantity = qty.value.number;
        fresh.push_back(std::move(p));
    }

    return fresh;
}

// Finds each new position's earlier one, in the order of the matching rules.
void matchPositions(OldPrices& old, std::vector<NewPosition>& fresh) {
    std::vector<OldPosition>& olds = old.positions();
    std::vector<std::string> oldText(olds.size()), oldUnit(olds.size());
    for (std::size_t i = 0; i < olds.size(); ++i) {
        oldText[i] = normalised(olds[i].text);
        oldUnit[i] = normalised(olds[i].unit);
        olds[i].used = false;
    }
    // (views of the numbers in `fresh`, which no longer grows)
    std::unordered_set<std::string_view> freshNumbers;
    freshNumbers.reserve(fresh.size());
    for (const NewPosition& p : fresh) freshNumbers.insert(p.number);

    // The earlier positions whose number the new tender lacks, by short
    // text; a bid's text also by each of its first words.
    std::unordered_map<std::string, std::vector<std::size_t>> byText;
    for (std::size_t i = 0; i < olds.size(); ++i) {
        if (freshNumbers.count(olds[i].number) || oldText[i].empty()) continue;
        const std::string& t = oldText[i];
        byText[t].push_back(i);
        if (!old.fromBid()) continue;
        int words = 0;
        for (std::size_t k = 0; k < t.size() && words < 40; ++k)
            if (t[k] == ' ') {
                byText[t.substr(0, k)].push_back(i);
                ++words;
            }
    }

    for (NewPosition& p : fresh) {
        const std::size_t i = old.byNumber(p.number);
        if (i != std::string::npos) {
            const bool text = sameText(p.normText, oldText[i], old.fromBid());
            const bool unit = sameUnit(p.normUnit, oldUnit[i]);
            p.match = text && unit ? Match::Same
                      : text       ? Match::UnitChanged
                      : unit       ? Match::TextChanged
                                   : Match::BothChanged;
            p.old = i;
        } else if (!p.normText.empty()) {
            if (const auto it = byText.find(p.normText); it != byText.end()) {
                for (const std::size_t k : it->second) {
                    if (!sameUnit(p.normUnit, oldUnit[k])) continue;
                    ++p.candidates;
                    p.old = k;
                }
                if (p.candidates > 1) {
                    p.match = Match::Ambiguous;
                    p.old = std::string::npos;
                } else if (p.candidates == 1) {
                    p.match = Match::ByShortText;
                }
            }
        }
        if (p.old != std::string::npos) {
            olds[p.old].used = true;
            if (valueOf(olds[p.old].price) == 0) p.match = Match::OldUnpriced;
        }
    }
}

// The prices into the input cells, as typed.
void enterPrices(const OldPrices& old, std::vector<NewPosition>& fresh, xl::Worksheet& sheet,
                 const ConverterOptions& opt, CarryCounts& counts) {
    const bool calc = opt.calculationColumns;
    const std::vector<OldPosition>& olds = old.positions();
    // The unit price the row's formula gives from base price and factor.
    auto unitPrice = [&](double base, double factor) {
        return opt.roundPrices ? xl::excelRound(base * factor, 2) : base * factor;
    };
    for (NewPosition& p : fresh) {
        if (!carries(p.match)) {
            ++counts.unpriced;
            sheet.cells(p.row, 1).fillColorIndex(kUnpricedFill);
            continue;
        }
        ++counts.priced;
        const OldPosition& o = olds[p.old];
        const double price = valueOf(o.price);
        if (!calc) {
            sheet.setNumber(p.row, 5, price);
            p.carried = price;
            continue;
        }
        // Base price and factor where they give the same unit price here;
        // else the unit price itself as base price.
        const double base = valueOf(o.base), factor = valueOf(o.factor);
        const bool both = old.hasCalculationColumns() && !o.base.empty() && !o.factor.empty() && base != 0;
        // compared as the old cell showed its value: to 15 significant digits
        if (both && gen::plainNumber(unitPrice(base, factor), '.') == gen::plainNumber(price, '.')) {
            sheet.setNumber(p.row, 7, base);
            sheet.setNumber(p.row, 8, factor);
        } else {
            sheet.setNumber(p.row, 7, price);
        }
        // the unit price as the row's own formula computes it
        const xl::CellData h = sheet.cell(p.row, 8);
        p.carried =
            unitPrice(sheet.cell(p.row, 7).value.number, h.value.type == xl::ValueType::Number ? h.value.number : 1);
    }
    for (const OldPosition& o : olds)
        if (!o.used) ++counts.unused;
}

// The sheet that says how every position was matched.
xl::Worksheet& writeList(xl::Workbook& wb, const OldPrices& old, const std::vector<NewPosition>& fresh,
                         const ConverterOptions& opt, const CarryCounts& counts) {
    const std::vector<OldPosition>& olds = old.positions();
    const RegionalSettings& rs = opt.regional;
    const std::string priceFormat = toFileNumberFormat(lv::PriceFormat(rs), rs);
    const std::string quantityFormat = toFileNumberFormat(lv::QuantityFormat(rs), rs);
    xl::Worksheet& ws = wb.appendSheet(std::string(kPreisuebernahme));
    ws.pageSetup().paperSize = xl::xlPaperA4;
    ws.pageSetup().orientation = xl::xlLandscape;
    ws.pageSetup().fitToWidth = 1;
    ws.pageSetup().fitToHeight = 0;
    ws.columns("A:A").numberFormat("@");
    ws.columns("D:D").numberFormat("@");
    ws.columns("E:F").numberFormat(priceFormat).horizontalAlignment(xl::HAlign::Right);
    ws.columns("G:H").numberFormat(quantityFormat).horizontalAlignment(xl::HAlign::Right);
    static const char* const heads[] = {"Ordnungszahl",      "Kurztext",      "Übernahme",
                                        "alte Ordnungszahl", "alter E-Preis", "übernommener E-Preis",
                                        "alte Menge",        "neue Menge"};
    for (int c = 1; c <= 8; ++c) {
        ws.setText(1, c, heads[c - 1]);
        ws.cells(1, c)
            .bold()
            .fillColorIndex(kLightYellow)
            .borderAround(xl::LineStyle::Continuous, xl::BorderWeight::Hairline, 1);
    }
    int row = 2;
    long byKind[8] = {};
    for (const NewPosition& p : fresh) {
        ++byKind[static_cast<int>(p.match)];
        listText(ws, row, 1, p.number);
        listText(ws, row, 2, p.text);
        std::string how(matchText(p.match));
        if (p.match == Match::Ambiguous)
            how += " (" + std::to_string(p.candidates) + " Positionen mit diesem Kurztext)";
        ws.setText(row, 3, how);
        if (p.old != std::string::npos) {
            const OldPosition& o = olds[p.old];
            listText(ws, row, 4, o.number);
            if (!o.price.empty()) ws.setNumber(row, 5, valueOf(o.price));
            if (!o.quantity.empty()) ws.setNumber(row, 7, valueOf(o.quantity));
        }
        if (carries(p.match)) {
            ws.setNumber(row, 6, p.carried);
        } else {
            ws.cells(row, 1).fillColorIndex(kUnpricedFill);
        }
        if (p.hasQuantity) ws.setNumber(row, 8, p.quantity);
        ++row;
    }
    for (const OldPosition& o : olds) {
        if (o.used) continue;
        listText(ws, row, 2, o.text);
        ws.setText(row, 3, "entfallen");
        listText(ws, row, 4, o.number);
        if (!o.price.empty()) ws.setNumber(row, 5, valueOf(o.price));
        if (!o.quantity.empty()) ws.setNumber(row, 7, valueOf(o.quantity));
        ++row;
    }
    ++row;
    const Match order[] = {Match::Same,        Match::TextChanged, Match::UnitChanged, Match::BothChanged,
                           Match::ByShortText, Match::Ambiguous,   Match::OldUnpriced, Match::None};
    for (const Match m : order) {
        ws.setText(row, 2, matchText(m));
        ws.setNumber(row, 3, static_cast<double>(byKind[static_cast<int>(m)]));
        ++row;
    }
    ws.setText(row, 2, "entfallen");
    ws.setNumber(row, 3, static_cast<double>(counts.unused));
    ws.columns("A:A").columnWidth(20);
    ws.columns("B:B").columnWidth(60);
    ws.columns("C:C").columnWidth(28);
    ws.columns("D:D").columnWidth(20);
    ws.columns("E:F").columnWidth(21);
    ws.columns("G:H").columnWidth(13);
    ws.window().splitRow = 1;
    ws.window().freezePanes = true;
    return ws;
}

}  // namespace

CarryCounts carryPrices(OldPrices& old, xl::Workbook& wb, const ConverterOptions& opt) {
    CarryCounts counts;
    xl::Worksheet* pos = wb.findSheet(kPositionsteil);
    if (!pos) return counts;
    // a revised tender has about as many positions as the earlier one
    std::vector<NewPosition> fresh = newPositions(*pos, opt.calculationColumns ? 7 : 5, old.positions().size());
    matchPositions(old, fresh);
    enterPrices(old, fresh, *pos, opt, counts);
    const xl::Worksheet& ws = writeList(wb, old, fresh, opt, counts);
    counts.listCut = ws.rowsNeeded() > 0;
    return counts;
}

std::string finalText(const CarryCounts& c, const std::string& oldPath) {
    std::string t = "Preise übernommen aus " + oldPath + ":\n" + countLabel(c.priced, "Position", "Positionen") +
                    " mit übernommenem Preis, " + countLabel(c.unpriced, "Position", "Positionen") + " ohne Preis; " +
                    countLabel(c.unused, "Position", "Positionen") +
                    " der alten Mappe nicht verwendet.\n"
                    "Das Tabellenblatt \"Preisübernahme\" nennt zu jeder Position, wie ihr Preis gefunden wurde";
    if (c.unpriced > 0) t += "; die Positionen ohne Preis sind im \"Positionsteil\" rosa hinterlegt";
    return t + ".";
}

std::function<ConverterRun::StepReport(xl::Workbook&, Dialogs&)> runStep(OldPrices& old, ConverterOptions opt) {
    return [&old, opt = std::move(opt)](xl::Workbook& wb, Dialogs& dlg) {
        dlg.setStatus("Preise werden übernommen..");
        dlg.pump();
        const CarryCounts c = carryPrices(old, wb, opt);
        if (c.listCut)
            dlg.warning("Das Tabellenblatt \"" + std::string(kPreisuebernahme) +
                        "\" braucht mehr Zeilen, als ein Tabellenblatt fasst; die Liste endet vorher, die Zählzeilen "
                        "fehlen.\nDie Preise sind trotzdem vollständig übernommen.");
        ConverterRun::StepReport report;
        report.finalText = finalText(c, old.path());
        report.incomplete = c.unpriced > 0;
        return report;
    };
}

std::string priceSourceDialogFilter() {
    const std::string workbooks = workbookEndings("", ", "), bids = extensionList("", ", ");
    std::string patterns = workbookEndings("*.", ";");
    for (const OutputFormat& f : outputFormats()) (patterns += ";*.") += f.extension;
    return "Bepreiste Mappen und Angebote (" + workbooks + ", " + bids + ")|" + patterns + "|Alle Dateien (*.*)|*.*";
}

}  // namespace lv::carry
