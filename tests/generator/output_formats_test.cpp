// The table of output formats as the wizard, the batch program and the
// step-4 windows read it.
#include "generator/output_formats.hpp"

#include <gtest/gtest.h>

#include <set>

#include "generator/bid_writer.hpp"
#include "writer_support.hpp"

namespace lv {
namespace {

TEST(OutputFormats, TheFirstPositionNumberChoosesTheRow) {
    struct Case {
        std::string number;
        OutputKind kind;
    } cases[] = {
        {"1", OutputKind::D84},
        {"01.02.0010", OutputKind::D84},
        {"12 345_6", OutputKind::D84},           // blanks and underscores count
        {"1.2.3.4.5.6.7.8.9", OutputKind::D84},  // nine counted characters
        {"123456789", OutputKind::D84},
        {"1234567890", OutputKind::P84},  // ten
        {"01.02.03.0010", OutputKind::P84},
        {std::string(150, '1'), OutputKind::P84},  // counted up to 100
    };
    for (const auto& c : cases) {
        const OutputFormat& f = formatForPositionLength(pos_toolong(c.number));
        EXPECT_EQ(f.kind, c.kind) << c.number;
        EXPECT_EQ(&outputFormat(c.kind), &f) << c.number;
    }
}

// What holds for every row, whatever formats the table has.
TEST(OutputFormats, EveryRowIsFoundByItsNamesAndNamesItsFormatEverywhere) {
    std::set<int> kinds;
    std::set<std::string_view> names, extensions, windows, tenderFormats;
    for (const OutputFormat& f : outputFormats()) {
        const std::string ext(f.extension);
        EXPECT_TRUE(kinds.insert(static_cast<int>(f.kind)).second) << f.name;
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        EXPECT_TRUE(extensions.insert(f.extension).second) << ext;
        EXPECT_TRUE(windows.insert(f.step4Window).second) << ext;
        EXPECT_TRUE(tenderFormats.insert(f.tenderFormat).second) << ext;
        EXPECT_EQ(&outputFormat(f.kind), &f) << ext;
        // every way of naming it leads back to this row
        EXPECT_EQ(formatNamed(ext), &f) << ext;
        std::string upper = ext;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        EXPECT_EQ(formatNamed(upper), &f) << ext;
        EXPECT_EQ(formatForFileName("/tmp/Angebot." + upper), &f) << ext;
        EXPECT_EQ(formatForTender(f.tenderFormat), &f) << ext;
        // the texts name this format and no other
        EXPECT_NE(f.dialogFilter.find("|*." + ext), std::string_view::npos) << f.dialogFilter;
        EXPECT_NE(f.statusPrefix.find(std::string(f.name)), std::string_view::npos) << f.statusPrefix;
        EXPECT_EQ(f.title, std::string(f.family) + " (." + ext + ")");
        EXPECT_NE(f.makeWriter, nullptr) << ext;
        // the lists the programs print hold it
        EXPECT_NE(extensionList("NAME.", " oder ").find("NAME." + ext), std::string::npos) << ext;
    }
    EXPECT_EQ(formatNamed("d85"), nullptr);
    EXPECT_EQ(formatForFileName("angebot.xlsx"), nullptr);
    // "(erlaubt: …)" lists every row
    const FormatChoice unknown = chooseBidFormat("d85", "", "", 1);
    EXPECT_EQ(unknown.format, nullptr);
    EXPECT_EQ(unknown.error, "Unbekanntes Format \"d85\" (erlaubt: " + extensionList("", ", ") + ").");
    for (const OutputFormat& f : outputFormats())
        EXPECT_NE(unknown.error.find(std::string(f.extension)), std::string::npos) << f.extension;
}

TEST(OutputFormats, ListsJoinTheLastItemOnItsOwn) {
    EXPECT_EQ(extensionList("", " oder "), "d84, p84 oder x84");
    EXPECT_EQ(extensionList(".", " und "), ".d84, .p84 und .x84");
    EXPECT_EQ(listFormats([](const OutputFormat& f) { return std::string(f.family); }, "", "/", "/"),
              "GAEB 90/GAEB 2000/GAEB DA XML");
}

TEST(OutputFormats, EachRowsWriterWritesItsFormat) {
    struct Case {
        OutputKind kind;
        std::string firstPosition;
        std::string begins;
    } cases[] = {
        {OutputKind::D84, "01.02.0010", "00        84L"},
        {OutputKind::P84, "01.02.03.0010", "#begin[GAEB]\r\n#begin[GAEBInfo]\r\n"},
        {OutputKind::X84, "01.02.0010", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GAEB xmlns="},
    };
    std::set<std::string_view> extensions;
    for (const auto& c : cases) {
        const OutputFormat& f = outputFormat(c.kind);
        extensions.insert(f.extension);
        RecordingDialogs dialogs;
        gen::StringSink out;
        PositionTable table;
        loadFromCsv(table, testing::sheetCsv(c.firstPosition + ";Kurztext;1;m;2;2\n"), ';');
        const BidSettings settings = testing::defaultSettings();
        const RegionalSettings rs = RegionalSettings::german();
        // The dialogs and the sink are declared before the writer and so outlive it; after the run
        // they hold what it reported and wrote.
        const auto writer = f.makeWriter(settings, rs, dialogs, out);
        ASSERT_NE(writer, nullptr);
        // The number passed here is also the one in the sheet. The P84 writer, for one, stops when
        // it cannot find the first position in the table.
        writer->run(table, c.firstPosition, testing::kNoon14Dec2026);
        EXPECT_FALSE(writer->problemsReported());
        // substr ends with the data, so output shorter than the expected start fails the
        // comparison instead of throwing.
        EXPECT_EQ(out.data.substr(0, c.begins.size()), c.begins) << f.name;
        EXPECT_TRUE(dialogs.messages().empty()) << f.name;
        // Without a single status text the loop below would check nothing and pass.
        ASSERT_FALSE(dialogs.statuses().empty()) << f.name;
        // A reverse search from index 0 can match only at the very start, so this is a plain
        // prefix test.
        for (const auto& s : dialogs.statuses()) EXPECT_EQ(s.rfind(f.statusPrefix, 0), 0u) << s;
    }
    // A shared extension would collapse in the set and leave fewer entries than cases.
    EXPECT_EQ(extensions.size(), std::size(cases));
}

// The sources are asked in a fixed order: the requested name, the extension of the output file,
// the tender's format, then the length of the number. A source that names no known format is
// passed over, as angebot.txt and the tender "unbekannt" show, but an unknown requested name is an
// error. Upper and lower case are equal, and x84 as a directory name is no extension.
TEST(OutputFormats, ChoiceOfTheBidFormat) {
    struct Case {
        std::string requested, output, tender;
        int length;
        OutputKind kind;
        // True only in the cases where the length of the number had to decide, even if a tender
        // format was given but not known.
        bool byNumber;
        std::string error;
    } cases[] = {
        // The rule of the first position number.
        {"", "", "", 9, OutputKind::D84, true, ""},
        {"", "", "", 10, OutputKind::P84, true, ""},
        // The tender's own format wins over the number.
        {"", "", "GAEBXML", 9, OutputKind::X84, false, ""},
        {"", "", "GAEB2000", 5, OutputKind::P84, false, ""},
        {"", "", "GAEB90", 9, OutputKind::D84, false, ""},
        {"", "", "unbekannt", 10, OutputKind::P84, true, ""},
        // Asked for: --format, or the extension of the output file.
        {"x84", "", "GAEB90", 9, OutputKind::X84, false, ""},
        {"D84", "", "GAEBXML", 12, OutputKind::D84, false, ""},
        {"", "/tmp/a.b/angebot.x84", "", 9, OutputKind::X84, false, ""},
        {"", "angebot.P84", "GAEBXML", 9, OutputKind::P84, false, ""},
        {"", "angebot.txt", "GAEBXML", 9, OutputKind::X84, false, ""},
        {"", "/tmp/x84/angebot", "", 9, OutputKind::D84, true, ""},
        {"p84", "angebot.p84", "", 9, OutputKind::P84, false, ""},
        {"p84", "angebot.txt", "", 9, OutputKind::P84, false, ""},
        // Contradictions and unknown names.
        {"d84", "angebot.x84", "", 9, OutputKind::D84, false,
         "Das Format d84 passt nicht zur Endung der Ausgabedatei angebot.x84."},
        {"xml", "", "", 9, OutputKind::D84, false, "Unbekanntes Format \"xml\" (erlaubt: d84, p84, x84)."},
    };
    for (const auto& c : cases) {
        const FormatChoice f = chooseBidFormat(c.requested, c.output, c.tender, c.length);
        EXPECT_EQ(f.error, c.error) << c.requested << " " << c.output;
        // An error comes with a null format, so kind and byNumber of such a case are not looked
        // at, and going on would dereference the null pointer.
        if (!c.error.empty()) {
            EXPECT_EQ(f.format, nullptr);
            continue;
        }
        ASSERT_NE(f.format, nullptr) << c.requested << " " << c.output;
        EXPECT_EQ(f.format->kind, c.kind) << c.requested << " " << c.output << " " << c.tender;
        EXPECT_EQ(f.byNumber, c.byNumber) << c.requested << " " << c.output << " " << c.tender;
    }
}

}  // namespace
}  // namespace lv
