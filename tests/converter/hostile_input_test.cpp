// Inputs the fuzz targets found: each goes through detection and the
// reader it picks, as lvtab runs them, and ends the way stated (the
// sanitizer build of the tests checks that nothing undefined happens on
// the way).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/detection.hpp"
#include "converter/reader.hpp"
#include "spreadsheet/workbook.hpp"

namespace lv {
namespace {

struct Outcome {
    bool read = false;  // a reader was made and read the input
    ReaderEnd end = ReaderEnd::NothingWritten;
    std::vector<std::string> messages;
};

Outcome convertBytes(std::string bytes) {
    Outcome out;
    RecordingDialogs dlg;
    Detection d = detectBytes(std::move(bytes), dlg);
    if (!d.PhaseRefused) {
        if (auto reader = makeReader(d.InputKind, ReaderInput{"fund.d83", std::move(d.bytes), {}}, dlg)) {
            xl::Workbook wb;
            out.end = reader->read(wb, dlg, ConverterOptions{});
            out.read = true;
        }
    }
    out.messages = dlg.messages();
    return out;
}

struct Finding {
    const char* what;
    std::string bytes;
    ReaderEnd end;
    std::vector<std::string> messages;  // exactly these
};

TEST(HostileInput, FuzzFindingsEndAsStated) {
    const Finding findings[] = {
        // a short-text record without any text after the opening record
        {"empty text field",
         std::string("00\0\xcf\x7f\xfez\xc5[\xf8"
                     "81\n26",
                     15),
         ReaderEnd::Finished,
         // no closing record: the file is cut off
         {"Die Datei endet vorzeitig: Nach Zeile 2 (Satzart 26) fehlt der Schlusssatz 99.\nDie Datei ist "
          "vermutlich unvollständig; was nach dieser Zeile stand, fehlt in der Arbeitsmappe."}},
    };
    for (const Finding& f : findings) {
        SCOPED_TRACE(f.what);
        Outcome o = convertBytes(f.bytes);
        EXPECT_TRUE(o.read);
        EXPECT_EQ(o.end, f.end);
        EXPECT_EQ(o.messages, f.messages);
    }
}

}  // namespace
}  // namespace lv
