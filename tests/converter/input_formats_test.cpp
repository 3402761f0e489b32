// The table of tender formats as detection, the open dialog, the help and
// the reader factory read it.
#include "converter/input_formats.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "converter/detection.hpp"
#include "ui/dialogs.hpp"

namespace lv {
namespace {

TEST(InputFormats, EveryRowIsUniqueOfferedAndRead) {
    std::set<int> kinds;
    std::set<std::string_view> names, extensions;
    int unmarked = 0;
    const std::string filter = openDialogFilter();
    for (const InputFormat& f : inputFormats()) {
        EXPECT_TRUE(kinds.insert(static_cast<int>(f.kind)).second) << f.name;
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        EXPECT_EQ(inputFormat(f.kind), &f) << f.name;
        EXPECT_FALSE(f.extensions.empty()) << f.name;
        for (std::string_view e : f.extensions) {
            EXPECT_TRUE(extensions.insert(e).second) << e;
            // offered by the dialog, listed by the help
            EXPECT_NE(filter.find("*." + std::string(e) + ";"), std::string::npos) << e;
        }
        EXPECT_FALSE(f.dialogLabel.empty() || f.helpLabel.empty() || f.markText.empty()) << f.name;
        EXPECT_NE(filter.find(std::string(f.dialogLabel)), std::string::npos) << f.name;
        if (!f.marks) ++unmarked;
        // a reader for every row
        RecordingDialogs dlg;
        EXPECT_NE(makeReader(f.kind, ReaderInput{"lv", "", {}}, dlg), nullptr) << f.name;
        EXPECT_TRUE(dlg.calls.empty()) << f.name;
    }
    // one format is recognised by its records, when no first line is marked
    EXPECT_EQ(unmarked, 1);
    EXPECT_EQ(inputFormat(InputKind::None), nullptr);
}

// The window has always offered exactly this.
TEST(InputFormats, TheOpenDialogsFilter) {
    EXPECT_EQ(openDialogFilter(),
              "GAEB-Dateien (d81-d84, p81, p83, p84, x80-84, off)|*.d81;*.d82;*.d83;*.d84;*.p81;*.p83;*.p84;*.x80;"
              "*.x81;*.x82;*.x83;*.x84;*.off|Alle Dateien (*.*)|*.*");
}

TEST(InputFormats, TheFirstLineChoosesTheMarkedFormat) {
    struct Case {
        std::string line;
        InputKind kind;
    } cases[] = {
        {"#begin[GAEB]", InputKind::Gaeb2000},
        {"  #BEGIN[gaeb]  ", InputKind::Gaeb2000},
        {"<?xml version=\"1.0\"?>", InputKind::GaebXml},
        {"<?XML VERSION=\"1.0\"?>", InputKind::GaebXml},
        // both marks on one line: the XML declaration wins, in either order
        {"<?xml version=\"1.0\"?>#begin[GAEB]", InputKind::GaebXml},
        {"#begin[GAEB]<?xml version=\"1.0\"?>", InputKind::GaebXml},
        {"00        83", InputKind::None},  // GAEB 90 goes by its records
        {"", InputKind::None},
    };
    for (const auto& c : cases) EXPECT_EQ(taggedKind(c.line), c.kind) << c.line;
}

}  // namespace
}  // namespace lv
