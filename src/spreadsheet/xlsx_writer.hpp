#pragma once
#include <string>

#include "spreadsheet/workbook.hpp"

namespace lv::xl {

// Saves the workbook as .xlsx: every sheet, value, formula with its computed
// result, format, colour, width, outline, page setup, window and selection.
// Writes to a temporary file in the target folder and renames it into place
// when complete; with `replace` false an existing file is never replaced.
// Throws XlsxError or FileError with a German message.
void saveXlsx(Workbook& wb, const std::string& path, bool replace = true);

}  // namespace lv::xl
