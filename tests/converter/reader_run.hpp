#pragma once
// One reader run on an in-memory file, for the tests of every reader: the
// options, the recorded dialogs, the layout and the reader that wrote the
// workbook, how the reader ended, and short accessors for cells. Each
// reader's fixture says in a ReaderStart<Reader> how its reader is made and
// started; `using Conv = ReaderRun<TheReader>;` is then its fixture.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "converter/detection.hpp"
#include "converter/layout.hpp"
#include "spreadsheet/workbook.hpp"
#include "ui/dialogs.hpp"
#include "workbook_look.hpp"

namespace lvtest {

// Specialised per reader: `path` (the file name the reader is given by
// default), `variant()` (the layout the program gives it), `make(run, bytes,
// path)` and `start(reader)`.
template <class Reader> struct ReaderStart;

template <class Reader> struct ReaderRun : WorkbookLook {
    using Start = ReaderStart<Reader>;

    lv::ConverterOptions opt;
    lv::RecordingDialogs dlg;
    lv::Detection det;  // the file as detected; holds the bytes for readers that read a view of them
    std::unique_ptr<lv::ConverterLayout> layout;
    std::unique_ptr<Reader> reader;
    lv::ReaderEnd end = lv::ReaderEnd::NothingWritten;

    explicit ReaderRun(lv::ConverterOptions o = {}) : opt(std::move(o)) {}

    ReaderRun& go(std::string bytes, std::string path = Start::path) {
        layout = std::make_unique<lv::ConverterLayout>(wb, dlg, opt, Start::variant());
        reader = Start::make(*this, std::move(bytes), std::move(path));
        end = Start::start(*reader);
        return *this;
    }

    const lv::xl::Style& style(int r, int c, const char* sheet = "Positionsteil") {
        static const lv::xl::Style none;
        auto cd = ws(sheet).cell(r, c);
        return cd.style ? *cd.style : none;
    }
    // The font colour of a cell (-1 automatic).
    std::int64_t font(int r, int c, const char* sheet = "Positionsteil") { return style(r, c, sheet).fontColor; }
    // Column c from row `from` to the last row, as texts ("" for other cells).
    std::vector<std::string> column(int c, int from = 8, const char* sheet = "Positionsteil") {
        std::vector<std::string> l;
        for (int r = from; r <= ws(sheet).lastRow(); ++r) l.push_back(text(r, c, sheet));
        return l;
    }
    // Rows from `from` on as "A|B" for a quick look at the order of things.
    std::vector<std::string> rowsAB(int from = 8) {
        std::vector<std::string> l;
        for (int r = from; r <= ws().lastRow(); ++r) l.push_back(text(r, 1) + "|" + text(r, 2));
        return l;
    }
};

}  // namespace lvtest
