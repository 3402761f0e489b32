// The table of priced workbooks the bid step reads.
#include "generator/workbook_inputs.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lv {
namespace {

TEST(WorkbookInputs, EveryEndingLeadsBackToItsRow) {
    std::set<int> formats;
    std::set<std::string_view> endings;
    for (const WorkbookInput& in : workbookInputs()) {
        EXPECT_TRUE(formats.insert(static_cast<int>(in.format)).second) << in.name;
        EXPECT_NE(in.stream, nullptr) << in.name;
        // a text has nothing to read in full; a workbook has
        EXPECT_EQ(in.readFull == nullptr, in.text) << in.name;
        for (std::string_view e : in.extensions) {
            EXPECT_TRUE(endings.insert(e).second) << e;
            std::string upper(e);
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            EXPECT_EQ(&workbookInputFor("/tmp/mappe." + std::string(e)), &in) << e;
            EXPECT_EQ(&workbookInputFor("Angebot Bäcker." + upper), &in) << e;
        }
    }
    // any other name is taken as an Excel workbook, whose reader says what is wrong
    for (const char* other : {"mappe", "mappe.xls", "ordner.csv/mappe", "mappe.ods.bak"})
        EXPECT_EQ(workbookInputFor(other).format, WorkbookFormat::Xlsx) << other;
}

// The window has always offered exactly this.
TEST(WorkbookInputs, TheOpenDialogsFilter) {
    EXPECT_EQ(
        workbookDialogFilter(),
        "Arbeitsmappen (*.xl*, *.ods)|*.xl*;*.ods|Excel-Dateien (*.xl*)|*.xl*|OpenDocument-Tabellen (*.ods)|*.ods");
}

}  // namespace
}  // namespace lv
