#pragma once
// The finishing of the converter workbook once a GAEB 90 file has been read:
// subtotal total or removal of empty side sheets, the defect announcement,
// fitted side sheets, page layout and window of "Positionsteil".
#include "converter/layout.hpp"

namespace lv::gaeb90 {

// The finishing steps at the end of `gaeblesen`; DefectRow is the next free
// row of "Fehlerhafte Zeilen". Each block reports its own failure and the
// next block still runs.
void finishWorkbook(ConverterLayout& L, int DefectRow);

}  // namespace lv::gaeb90
