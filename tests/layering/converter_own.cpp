// Builds: the converter sees its own headers and those of the modules below it.
#include "converter/layout.hpp"
#include "spreadsheet/workbook.hpp"
#include "platform/files.hpp"
