#include "spreadsheet/ods_reader.hpp"

#include <memory>

#include "spreadsheet/detail/workbook_sink.hpp"
#include "spreadsheet/ods_sheet.hpp"
#include "spreadsheet/tender_properties.hpp"
#include "spreadsheet/xlsx_package.hpp"

namespace lv::xl {

namespace {

Workbook readImpl(const std::string& path, const ReadOptions& opt) {
    Package pkg(path, opt.maxUncompressedBytes, kOdsPackage, opt.maxCells, opt.maxSharedStrings);
    checkOdsPackage(pkg);
    Workbook wb;
    int sheets = 0;
    std::unique_ptr<SheetSink> sink;
    readOdsSheets(pkg, [&](const std::string& name) -> SheetSink* {
        Worksheet* ws = nullptr;
        try {
            if (sheets == 0) {
                ws = &wb.sheet(1);
                ws->setName(name);
            } else {
                ws = &wb.appendSheet(name);
            }
        } catch (const XlsxError&) {
            return nullptr;  // a name no workbook can hold, or one it holds already
        }
        ++sheets;
        sink = workbookValueSink(path, wb, *ws);
        return sink.get();
    });
    if (sheets == 0) failXlsx(path, "enthält keine Tabellenblätter.");
    wb.setTenderFacts(tenderFactsFrom(readOdsUserProperties(pkg)));
    return wb;
}

}  // namespace

Workbook readOds(const std::string& path, const ReadOptions& opt) { return readNamingTheFile(readImpl, path, opt); }

}  // namespace lv::xl
