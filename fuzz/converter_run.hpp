#pragma once
// A conversion as lvtab runs it, without saving: the reader fills the
// workbook in memory. The options come from the input's length, so every
// combination gets its turn.
#include <cstddef>
#include <memory>
#include <string>

#include "converter/options.hpp"
#include "converter/reader.hpp"
#include "fuzz_support.hpp"
#include "spreadsheet/workbook.hpp"

namespace lv::fuzz {

inline ConverterOptions optionsFor(std::size_t size) {
    ConverterOptions opt;
    opt.exportNotes = size & 2;
    opt.subtotalSheet = size & 4;
    opt.onlyShortTexts = size & 8;
    opt.calculationColumns = !(size & 16);
    opt.roundPrices = !(size & 32);
    opt.logFaultyLines = !(size & 64);
    return opt;
}

inline void convert(std::unique_ptr<ConverterReader> reader, Dialogs& dlg, std::size_t size) {
    if (!reader) return;
    (void)reader->progressMaximum();
    xl::Workbook wb;
    reader->read(wb, dlg, optionsFor(size));
}

}  // namespace lv::fuzz
