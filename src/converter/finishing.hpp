#pragma once
// The finishing of the converter workbook once a GAEB 90 file has been read:
// subtotal total or removal of empty side sheets, the defect announcement,
// fitted side sheets, page layout and window of "Positionsteil".
#include "converter/layout.hpp"

namespace lv {

struct FinishState {
    int SumRow = 2;     // next free row of "Teilsummen"
    int DefectRow = 1;  // next free row of "Fehlerhafte Zeilen"
};

// The finishing steps at the end of `gaeblesen`. Each block reports its own
// failure and the next block still runs.
void finishGaeb90Workbook(ConverterLayout& L, const FinishState& st);

}  // namespace lv
