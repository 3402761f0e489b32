// The pure pieces of the GAEB DA XML reader: Ordnungszahl groups, prefix
// completion, line breaking, item kinds and numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/convert.hpp"
#include "converter/gaebxml/items.hpp"
#include "converter/gaebxml/lines.hpp"
#include "converter/gaebxml/oz.hpp"
#include "platform/codepage.hpp"

using namespace lv::gaebxml;

TEST(GaebXmlOz, FormatBereichAndItem) {
    struct Case {
        std::string value;
        int len;
        std::string bereich, item;
    } cases[] = {
        {"1", 2, "01.", "01"},     {"12", 2, "12.", "12"}, {"123", 2, "123.", "123"},  // never cut
        {"3", 4, "0003.", "0003"}, {"7", 0, "", ""},       {"7", -1, "", ""},
        {"", 3, "000.", ""},       {"A", 2, "0A.", "0A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(funcFormatBereich(c.value, c.len), c.bereich) << c.value << " " << c.len;
        EXPECT_EQ(funcFormatItem(c.value, c.len), c.item) << c.value << " " << c.len;
    }
}

TEST(GaebXmlOz, CompleteOzPrefixAddsZeroGroupsForMissingLevels) {
    struct Case {
        std::string mask, indexLength, prefix, expected;
    } cases[] = {
        {"231", "1", "05.", "05."},             // one category level, already there
        {"22241", "1", "01.02.", "01.02.00."},  // items directly under a level-2 category
        {"22241", "1", "", "00.00.00."},
        {"2224", "0", "01.", "01.00.00."},  // no index level: one level more
        {"12241", "1", "1.", "1.00.00."},
        {"24", "0", "", "00."},
        {"4", "0", "", ""},  // items only
    };
    for (const Case& c : cases) {
        OzBreakdown b;
        b.OzMask = c.mask;
        b.IndexLength = c.indexLength;
        std::string built;
        EXPECT_EQ(CompleteOzPrefix(c.prefix, b, built), c.expected) << c.mask << " " << c.prefix;
        EXPECT_EQ(built, c.expected);
    }
}

TEST(GaebXmlOz, CompleteOzPrefixFailsOnAMaskPlaceThatIsNoDigitAndKeepsWhatItBuilt) {
    OzBreakdown b;
    b.OzMask = "2x41";
    b.IndexLength = "1";
    std::string built;
    // The mask minus its item and index places leaves "2" and "x". The first adds "00.", the
    // second throws, and the text built up to then stays readable in the third argument.
    EXPECT_THROW(CompleteOzPrefix("", b, built), lv::EConvertError);
    EXPECT_EQ(built, "00.");
}

namespace {
std::string repeatWords(const std::string& word, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += word;
    return s;
}
// The rows are views that own no characters, so the text they were cut from must outlive them; the
// tests keep it in a named variable.
std::string joined(const std::vector<std::string_view>& v) {
    std::string s;
    for (auto x : v) s += x;
    return s;
}
}  // namespace

TEST(GaebXmlLines, SplitAt140) {
    struct Case {
        std::string name, text;
        std::vector<std::size_t> lengths;  // characters per row
    } cases[] = {
        {"empty", "", {}},
        {"short", "Mauerwerk", {9}},
        {"exactly 140", std::string(140, 'x'), {140}},
        // 300 characters, a blank after every 7: rows end in a blank
        {"blanks every few words", repeatWords("Beton, ", 42) + "abcdef", {140, 140, 20}},
        {"blank not at 140", repeatWords("Beton C2 ", 33) + "abc", {135, 135, 30}},
        {"no blank at all", std::string(200, 'y'), {140, 60}},
        // first blank at 150: the first row is cut at 140, nothing is lost
        {"first blank after 140", std::string(149, 'z') + " " + std::string(150, 'w'), {140, 10, 140, 10}},
    };
    // A row ends after the last blank among its first 140 characters. "Beton C2 " has 9
    // characters, so that blank lies at 15 * 9 = 135, and after two such rows the remaining 30
    // characters fit and are not broken again, although they contain blanks.
    for (const Case& c : cases) {
        const auto rows = SplitAt140(c.text);
        ASSERT_EQ(rows.size(), c.lengths.size()) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(lv::utf8Length(rows[i]), c.lengths[i]) << c.name << i;
        EXPECT_EQ(joined(rows), c.text) << c.name;  // every character in exactly one row
    }
}

TEST(GaebXmlLines, CountsCharactersNotBytes) {
    // 150 umlauts are 300 bytes: 140 characters in the first row
    std::string t;
    for (int i = 0; i < 150; ++i) t += "ä";
    const auto rows = SplitAt140(t);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(lv::utf8Length(rows[0]), 140u);
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "ä";
    EXPECT_EQ(rows[1], ten);
    // a blank within the first 140 characters though beyond byte 140
    std::string u;
    for (int i = 0; i < 100; ++i) u += "ö";
    // The blank is character 101 but byte 201, as each "ö" takes two bytes. The first row
    // therefore has 101 characters, the blank included, and the 100 letters after it fill the
    // second.
    u += " " + std::string(100, 'k');
    const auto r2 = SplitAt140(u);
    ASSERT_EQ(r2.size(), 2u);
    EXPECT_EQ(lv::utf8Length(r2[0]), 101u);
    EXPECT_EQ(r2[1], std::string(100, 'k'));
}

TEST(GaebXmlItems, KindTable) {
    using O = std::optional<std::string_view>;
    struct Case {
        O provis, aln;
        bool phase84;
        std::string label;
        bool noTotal, alternative;
    } cases[] = {
        {{}, {}, false, "*** Normalposition", false, false},
        {{}, {}, true, "*** Angebotsposition", false, false},
        // ALNSerNo 0 is the base item: plain kind, with its total
        {{}, O("0"), false, "*** Normalposition", false, false},
        {{}, O("0"), true, "*** Angebotsposition", false, false},
        // an alternative shows its total; the layout keeps it out of the sums
        {{}, O("1"), false, "*** Normalposition (Alternative)", false, true},
        {{}, O("9"), true, "*** Normalposition (Alternative)", false, true},
        {O("WithTotal"), {}, false, "*** Bedarfsposition mit G-Preis", false, false},
        {O("withtotal"), O("0"), false, "*** Bedarfsposition mit G-Preis", false, false},
        {O("WithTotal"), O("2"), false, "*** Bedarfsposition mit G-Preis (Alternative)", false, true},
        {O("WithoutTotal"), {}, false, "*** Bedarfsposition ohne G-Preis", true, false},
        {O("WITHOUTTOTAL"), {}, true, "*** Bedarfsposition ohne G-Preis", true, false},
        {O("WithoutTotal"), O("3"), false, "*** Bedarfsposition ohne G-Preis", true, true},
        {O("Sonstwas"), {}, false, "", false, false},
    };
    for (const Case& c : cases) {
        const ItemKind k = itemKind(c.provis, c.aln, c.phase84);
        const std::string what = std::string(c.provis.value_or("-")) + "/" + std::string(c.aln.value_or("-"));
        EXPECT_EQ(k.TypeLabel, c.label) << what;
        EXPECT_EQ(k.NoTotal, c.noTotal) << what;
        EXPECT_EQ(k.alternative, c.alternative) << what;
    }
    // the marks beside Provis: the kind they name, or a mark after it
    ItemMarks lump;
    lump.lumpSum = true;
    EXPECT_EQ(itemKind({}, {}, true, lump).TypeLabel, "*** Pauschalposition");
    EXPECT_EQ(itemKind(O("WithoutTotal"), {}, false, lump).TypeLabel, "*** Bedarfsposition ohne G-Preis, pauschal");
    EXPECT_TRUE(itemKind(O("WithoutTotal"), {}, false, lump).NoTotal);
    ItemMarks all = lump;
    all.hourIt = all.notOffered = all.notApplicable = true;
    EXPECT_EQ(itemKind({}, O("1"), true, all).TypeLabel,
              "*** Nicht angebotene Position, Stundenlohn, pauschal (Alternative) (entfällt)");
    EXPECT_EQ(itemKind(O("Sonstwas"), {}, false, all).TypeLabel, "");
    EXPECT_EQ(markupKind(false), "*** Zuschlagsposition");
    EXPECT_EQ(markupKind(true), "*** Zuschlagsposition (entfällt)");
    for (const char* yes : {"Yes", "YES", "yes"}) EXPECT_TRUE(isYes(O(yes))) << yes;
    for (const O no : {O("No"), O(""), O{}, O("Ja")}) EXPECT_FALSE(isYes(no));
}

TEST(GaebXmlItems, Numbers) {
    struct Case {
        std::string text;
        double value;
    } good[] = {{"12.5", 12.5}, {"0", 0},    {" 3.000 ", 3},  {"-4.25", -4.25}, {"+2", 2},
                {"1e3", 1000},  {".5", 0.5}, {"45.10", 45.1}, {"\n 7\n", 7}};
    for (const Case& c : good) EXPECT_DOUBLE_EQ(xmlNumber(c.text), c.value) << c.text;
    for (std::string bad : {"", " ", "1,5", "1.000.5", "abc", "12 m", "inf", "nan", "0x10", "1e", "-", "."}) {
        try {
            xmlNumber(bad);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const lv::EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + bad + "' ist kein gültiger Gleitkommawert");
        }
    }
}

TEST(GaebXmlOz, LevelGroups) {
    struct Case {
        std::string rno, mask;
        int level;
        std::string expected;
    } cases[] = {
        {"1", "2241", 1, "01."},
        {"3", "2241", 2, "03."},
        {"12", "1241", 1, "12."},
        // a breakdown describing fewer levels than the bill has: the RNoPart as written
        {"02", "4", 2, "02."},
        {"7", "", 1, "7."},
    };
    for (const Case& c : cases) EXPECT_EQ(levelGroup(c.rno, c.mask, c.level), c.expected) << c.mask << c.level;
    EXPECT_THROW(levelGroup("1", "2x4", 2), lv::EConvertError);
}
