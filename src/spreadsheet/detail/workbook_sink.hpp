#pragma once
// The in-memory workbook as the sink of a sheet reader, for the readers of
// formats other than .xlsx: values (and error results) only, no formats.
#include <memory>
#include <string>

#include "spreadsheet/workbook.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_sheet.hpp"

namespace lv::xl {

// `path` names the file in messages; the sink writes into `ws` of `wb`.
std::unique_ptr<SheetSink> workbookValueSink(const std::string& path, Workbook& wb, Worksheet& ws);

// Runs a whole-workbook reader so that every fault comes out as XlsxError
// naming the file: a message without the path is taken as damage, and
// running out of memory says so.
using WorkbookReader = Workbook (*)(const std::string& path, const ReadOptions& opt);
Workbook readNamingTheFile(WorkbookReader read, const std::string& path, const ReadOptions& opt);

}  // namespace lv::xl
