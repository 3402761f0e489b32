#include "generator/workbook_inputs.hpp"

#include "generator/xlsx_table.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "spreadsheet/ods_reader.hpp"
#include "spreadsheet/xlsx_reader.hpp"

namespace lv {

namespace {

void streamXlsx(PositionTable& table, const std::string& path, const RegionalSettings& rs, const std::string& sheet,
                TenderFacts* facts, gen::PriceCells* priceCells, const CellFilter& keep) {
    loadFromXlsx(table, path, rs, sheet, xl::kMaxUncompressedBytes, facts, priceCells, keep);
}

// An OpenDocument sheet's formulas are not read back: its stored results stand.
void streamOds(PositionTable& table, const std::string& path, const RegionalSettings& rs, const std::string& sheet,
               TenderFacts* facts, gen::PriceCells*, const CellFilter&) {
    loadFromOds(table, path, rs, sheet, xl::kMaxUncompressedBytes, facts);
}

void streamCsv(PositionTable& table, const std::string& path, const RegionalSettings& rs, const std::string&,
               TenderFacts*, gen::PriceCells*, const CellFilter&) {
    loadFromCsv(table, csvFileText(readFile(path, kMaxCsvBytes)), rs.list);
}

xl::Workbook readXlsx(const std::string& path) { return xl::readXlsx(path); }
xl::Workbook readOds(const std::string& path) { return xl::readOds(path); }

constexpr std::string_view kXlsx[] = {"xlsx", "xlsm"};
constexpr std::string_view kOds[] = {"ods"};
constexpr std::string_view kCsv[] = {"csv"};

constexpr WorkbookInput kInputs[] = {
    {.format = WorkbookFormat::Xlsx,
     .name = "Excel-Dateien",
     .extensions = kXlsx,
     .dialogPattern = "*.xl*",
     .text = false,
     .stream = streamXlsx,
     .readFull = readXlsx},
    {.format = WorkbookFormat::Ods,
     .name = "OpenDocument-Tabellen",
     .extensions = kOds,
     .dialogPattern = "*.ods",
     .text = false,
     .stream = streamOds,
     .readFull = readOds},
    {.format = WorkbookFormat::Csv,
     .name = "CSV-Dateien",
     .extensions = kCsv,
     .dialogPattern = "",
     .text = true,
     .stream = streamCsv,
     .readFull = nullptr},
};

}  // namespace

std::span<const WorkbookInput> workbookInputs() { return kInputs; }

const WorkbookInput* workbookInputNamed(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = base.rfind('.');
    if (dot != std::string_view::npos)
        for (const WorkbookInput& in : kInputs)
            for (std::string_view e : in.extensions)
                if (equalsAsciiNoCase(base.substr(dot + 1), e)) return &in;
    return nullptr;
}

const WorkbookInput& workbookInputFor(std::string_view path) {
    const WorkbookInput* in = workbookInputNamed(path);
    return in ? *in : kInputs[0];
}

std::string workbookEndings(std::string_view before, std::string_view separator) {
    std::string text;
    for (const WorkbookInput& in : kInputs)
        for (std::string_view e : in.extensions) {
            if (!text.empty()) text += separator;
            (text += before) += e;
        }
    return text;
}

std::string workbookDialogFilter() {
    std::string names, patterns, each;
    for (const WorkbookInput& in : kInputs) {
        if (in.dialogPattern.empty()) continue;
        if (!names.empty()) {
            names += ", ";
            patterns += ';';
        }
        names += in.dialogPattern;
        patterns += in.dialogPattern;
        ((((each += '|') += in.name) += " (") += in.dialogPattern) += ")|";
        each += in.dialogPattern;
    }
    return "Arbeitsmappen (" + names + ")|" + patterns + each;
}

}  // namespace lv
