#include "generator/bid_entries.hpp"

#include <algorithm>
#include <exception>
#include <string_view>

#include "generator/xlsx_table.hpp"
#include "platform/text.hpp"
#include "spreadsheet/ods_reader.hpp"
#include "spreadsheet/xlsx_package.hpp"
#include "spreadsheet/xlsx_reader.hpp"

namespace lv::gen {

namespace {

std::string trimmed(std::string_view s) { return std::string(trimBlanksAndControls(s)); }

}  // namespace

std::vector<BidderEntry> bidderEntriesOf(const PositionTable& sheet) {
    std::vector<BidderEntry> out;
    const long last = sheet.lastWorksheetRow();
    for (long row = 2; row <= last; ++row) {
        std::string position = trimmed(sheet.worksheetCell(0, row));
        if (position.empty()) continue;
        BidderEntry e;
        e.worksheetRow = row;
        e.position = std::move(position);
        e.caption = trimmed(sheet.worksheetCell(1, row));
        e.entry = trimmed(sheet.worksheetCell(2, row));
        e.markLbl = trimmed(sheet.worksheetCell(3, row));
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<BidderEntry> bidderEntriesOf(const xl::Workbook& wb, const RegionalSettings& rs) {
    const xl::Worksheet* ws = wb.findSheet(kBidderSheet);
    if (!ws) return {};
    PositionTable t;
    loadFromWorksheet(t, *ws, rs);
    return bidderEntriesOf(t);
}

std::vector<BidderEntry> readBidderEntries(const std::string& path, const RegionalSettings& rs, bool ods) {
    PositionTable t;
    try {
        // Most workbooks have no such sheet: the list of sheets tells.
        if (!ods) {
            xl::Package pkg(path, xl::kMaxUncompressedBytes);
            const xl::WorkbookParts parts = xl::readWorkbookParts(pkg);
            if (std::none_of(parts.sheets.begin(), parts.sheets.end(),
                             [](const xl::SheetEntry& s) { return equalsAsciiNoCase(s.name, kBidderSheet); }))
                return {};
        }
        if (ods)
            loadFromOds(t, path, rs, kBidderSheet);
        else
            loadFromXlsx(t, path, rs, kBidderSheet);
        return bidderEntriesOf(t);
    } catch (const std::exception& e) {
        if (std::string_view(e.what()) == "no sheet") return {};
        // a sheet the stream cannot take: the full reader knows it
    }
    try {
        const xl::Workbook wb = ods ? xl::readOds(path) : xl::readXlsx(path);
        return bidderEntriesOf(wb, rs);
    } catch (const std::exception&) {
        return {};
    }
}

std::string emptyEntriesText(const std::vector<BidderEntry>& entries) {
    constexpr std::size_t kListed = 10;
    std::vector<const BidderEntry*> empty;
    for (const BidderEntry& e : entries)
        if (e.entry.empty()) empty.push_back(&e);
    if (empty.empty()) return {};
    std::string text = "Im Tabellenblatt \"" + std::string(kBidderSheet) + "\" " +
                       (empty.size() == 1 ? "fehlt 1 Angabe" : "fehlen " + std::to_string(empty.size()) + " Angaben") +
                       " des Bieters (Spalte C): ";
    for (std::size_t i = 0; i < empty.size() && i < kListed; ++i) {
        if (i > 0) text += ", ";
        text += "Position " + empty[i]->position + " (Zeile " + std::to_string(empty[i]->worksheetRow) + ")";
    }
    if (empty.size() > kListed) text += " und " + std::to_string(empty.size() - kListed) + " weitere";
    return text + ".\nDas Angebot ist ohne sie unvollständig.";
}

std::string notCarriedText(OutputKind kind, bool entries, bool components) {
    if (kind == OutputKind::X84 || (!entries && !components)) return {};
    std::string what;
    if (entries) what = "die Angaben des Bieters (Tabellenblatt \"" + std::string(kBidderSheet) + "\")";
    if (components) what += std::string(entries ? " und " : "") + "die Preisanteile (Spalten ab I)";
    return "Das Format " + std::string(outputFormat(kind).title) + " hat keinen Platz für " + what +
           ": sie sind nicht im Angebot, nur die Einheitspreise.\nEin Angebot mit ihnen entsteht im Format "
           "GAEB DA XML (.x84).";
}

int componentCount(const PositionTable& table, int firstRow, const TenderFacts& facts) {
    if (facts.known()) return std::min(static_cast<int>(facts.upComponents.size()), kMaxComponents);
    for (int r = 0; r < firstRow && r < table.rowCount(); ++r) {
        if (trimBlanksAndControls(table.cell(0, r)) != "Ordnungszahl") continue;
        int n = 0;
        while (n < kMaxComponents && !trimBlanksAndControls(table.cell(kFirstComponentCell + n, r)).empty()) ++n;
        return n;
    }
    return 0;
}

}  // namespace lv::gen
