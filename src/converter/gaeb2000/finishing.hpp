#pragma once
// The finishing of the converter workbook once a GAEB 2000 file has been
// read: the notes sheet fitted or removed when empty, the subtotal total or
// the removal of an empty "Teilsummen", page layout and window of
// "Positionsteil" (zoom 65, column B 150 wide).
#include "converter/layout.hpp"

namespace lv::gaeb2000 {

// Each block reports its own failure and the next block still runs.
void finishWorkbook(ConverterLayout& L);

}  // namespace lv::gaeb2000
