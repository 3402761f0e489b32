// Must not build: the spreadsheet module lies below the converter.
#include "spreadsheet/workbook.hpp"
#include "converter/layout.hpp"
