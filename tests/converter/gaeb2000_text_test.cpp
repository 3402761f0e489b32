// The GAEB 2000 line stores and text helpers: search and delete semantics,
// key values, number formatting by the mask, numbers, text clean-up and
// cutting into rows.
#include <gtest/gtest.h>

#include "converter/convert.hpp"
#include "converter/gaeb2000/line_store.hpp"
#include "converter/gaeb2000/tagged_text.hpp"
#include "platform/text.hpp"

using namespace lv::gaeb2000;

namespace {

// Appends in list order, so a line's position in the list is its index in the store and the
// expected indexes below can be counted off the literals.
LineStore store(const std::vector<std::string>& lines) {
    LineStore s;
    for (const auto& l : lines) s.append(l);
    return s;
}

std::string rep(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

}  // namespace

TEST(LineStore, SearchIsSubstringWithAsciiLettersWithoutCase) {
    LineStore s = store({"#begin[GAEB]", "  [bez]Rohbau[END]", "[Bez]Über", "#END[lvbereich]"});
    EXPECT_EQ(s.find("[Bez]"), 1);
    EXPECT_EQ(s.find("#end[LVBereich]"), 3);
    EXPECT_EQ(s.find("[DP]"), -1);
    EXPECT_EQ(s.find("über"), -1);  // letters beyond ASCII keep their case
    EXPECT_EQ(s.find("Über"), 2);
    EXPECT_EQ(s.findExact("[bez]"), 1);
    EXPECT_EQ(s.findExact("[BEZ]"), -1);
    EXPECT_EQ(LineStore().find("x"), -1);
}

TEST(LineStore, DeletedLinesAreSkippedAndIndexesKeepTheirOrder) {
    LineStore s = store({"a", "x1", "b", "x2", "c", "x3"});
    EXPECT_EQ(s.find("x"), 1);
    s.erase(1);
    EXPECT_EQ(s.find("x"), 3);  // the memo resumes after the deleted match
    EXPECT_EQ(s.size(), 5);
    // Both ends of the range are deleted: indexes 2, 3 and 4 go, which takes the size from 5 to 2.
    s.erase(2, 4);  // b, x2, c
    EXPECT_EQ(s.size(), 2);
    EXPECT_EQ(s.find("x"), 5);
    EXPECT_EQ(s.first(), 0);
    EXPECT_EQ(s.next(0), 5);
    EXPECT_EQ(s.last(), 5);
    EXPECT_EQ(s.lines(), (std::vector<std::string>{"a", "x3"}));
    s.append("x4");
    EXPECT_EQ(s.find("x"), 5);
    s.erase(5);
    EXPECT_EQ(s.find("x"), 6);  // appended lines are found after earlier ones
    // The range runs over indexes 1 to 5 that are deleted already. They must not be counted a
    // second time, or the size would miss zero.
    s.erase(0, 6);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.find("x"), -1);
    EXPECT_EQ(s.first(), -1);
    // a search that found nothing finds lines appended later
    s.append("x5");
    EXPECT_EQ(s.find("x"), 7);
}

TEST(LineStore, EditStartsSearchesAfresh) {
    LineStore s = store({"a", "b"});
    // This miss comes first so that there is a result to remember: edit() has to drop it, or the
    // search after it would still answer -1.
    EXPECT_EQ(s.find("[end]"), -1);
    s.edit(0) += "[end]";
    EXPECT_EQ(s.find("[end]"), 0);
}

TEST(LineStore, MoveToTakesLeadingControlsAwayAndDeletes) {
    LineStore a = store({"x", "  \t[OZ]01[end]", "\x01 y", "z"});
    LineStore b;
    // Both indexes are included. The blanks, the tab and the \x01 in front are gone in the target,
    // while the text behind them is unchanged.
    a.moveTo(1, 2, b);
    EXPECT_EQ(b.lines(), (std::vector<std::string>{"[OZ]01[end]", "y"}));
    EXPECT_EQ(a.lines(), (std::vector<std::string>{"x", "z"}));
}

TEST(LineStore, MovedLinesCountTheBlanksTakenFromTheirStart) {
    LineStore a = store({"  \t [OZ]01[end]", "\x01y", " \t", "z"});
    LineStore b, c;
    a.moveTo(0, 3, b);
    ASSERT_EQ(b.lines(), (std::vector<std::string>{"[OZ]01[end]", "y", "", "z"}));
    b.edit(b.first()).insert(0, "  ");  // a second move takes these too
    b.moveTo(b.first(), b.last(), c);
    std::vector<std::size_t> blanks;
    for (auto i = c.first(); i != -1; i = c.next(i)) blanks.push_back(c.leadingBlanks(i));
    EXPECT_EQ(blanks, (std::vector<std::size_t>{5, 0, 1, 0}));
    c.append("neu");
    EXPECT_EQ(c.leadingBlanks(c.last()), 0u);
}

TEST(LineStore, SearchesFindWhatReadingEveryLineFinds) {
    // Keys anywhere in a line, in any case, nested and unclosed brackets,
    // needles with and without a whole key; after moves, edits and takes.
    const std::vector<std::string> lines = {"#begin[Position]",
                                            "  [oz]01[END]",
                                            "[Kurztext]a[b]c[end]",
                                            "x [LANGTEXT]{\\rtf1 y}[end]",
                                            "[[OZ]]",
                                            "[Menge",
                                            "]ME[",
                                            "#End[position]",
                                            "[Typ]LVStufe[end]",
                                            "{\\rtf1 z}",
                                            "",
                                            "[a]x[OZ]"};
    const std::vector<std::string> needles = {
        "[OZ]", "[oz]01", "#begin[Position]", "#end[Position]", "[Langtext]", "[end]",  "[b]",   "[Menge]", "[Menge",
        "]ME[", "{\\rtf", "[Typ]LVStufe",     "[Typ]Position",  "z}",         "[[OZ]]", "x[OZ]", "[a]"};
    auto naive = [](const LineStore& s, std::string_view n, LineStore::Index from = 0) -> LineStore::Index {
        for (auto i = s.first(from); i != -1; i = s.next(i))
            if (lv::containsAsciiNoCase(s.at(i), n)) return i;
        return -1;
    };
    LineStore s = store(lines);
    for (const auto& n : needles) EXPECT_EQ(s.find(n), naive(s, n)) << n;
    LineStore moved;
    s.moveTo(2, 9, moved);
    for (const auto& n : needles) EXPECT_EQ(moved.find(n), naive(moved, n)) << n;
    for (const auto& n : needles) EXPECT_EQ(moved.findFrom(n, 3), naive(moved, n, 3)) << n;
    moved.edit(0) = "[Menge]5[end]";
    EXPECT_EQ(moved.find("[Menge]"), 0);
    EXPECT_EQ(moved.find("[b]"), -1);  // edited away
    LineStore kept;
    for (auto i = moved.first(); i != -1; i = moved.next(i)) kept.append(moved.take(i));
    for (const auto& n : needles) EXPECT_EQ(kept.find(n), naive(kept, n)) << n;
}

TEST(LineStore, ClosingCountsNestedBlocks) {
    LineStore s = store(
        {"#begin[LVBereich]", "#begin[lvbereich]", "x", "#end[LVBereich]", "#END[LVBereich]", "y", "#end[LVBereich]"});
    EXPECT_EQ(s.closing(0, "#begin[LVBereich]", "#end[LVBereich]"), 4);
    EXPECT_EQ(s.closing(1, "#begin[LVBereich]", "#end[LVBereich]"), 3);
    EXPECT_EQ(s.closing(4, "#begin[LVBereich]", "#end[LVBereich]"), 6);
    s.erase(3, 4);
    EXPECT_EQ(s.closing(0, "#begin[LVBereich]", "#end[LVBereich]"), -1);
}

TEST(LineStore, ManyDeletionsFromTheFrontStayFast) {
    // 200,000 lines consumed from the front, each after a search from the
    // first line left: quadratic work would take minutes here.
    LineStore s;
    for (int i = 0; i < 200000; ++i) s.append(i % 2 ? "#end[Position]" : "#begin[Position]");
    long blocks = 0;
    for (;;) {
        const auto b = s.find("#begin[Position]");
        const auto e = s.find("#end[Position]");
        if (b == -1 || e == -1) break;
        s.erase(b, e);
        ++blocks;
    }
    EXPECT_EQ(blocks, 100000);
    EXPECT_TRUE(s.empty());
}

// A line end closes a line and opens none: "a\r\nb\r\n" gives two lines, "" none and "\n" one
// empty line. CR LF counts as one end but LF CR as two, so "b\n\rc" has an empty line between b
// and c.
TEST(SplitLines, EveryKindOfLineEnd) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"", {}},
        {"\n", {""}},
        {std::string("a\0b", 3), {std::string("a\0b", 3)}},
        // lone CRs before and after the next LF, and at the very end
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\r\rb\n\rc", {"a", "", "b", "", "c"}},
        {"\r\n\r", {"", ""}},
    };
    for (const auto& c : cases) {
        LineStore s;
        splitLines(c.text, s);
        EXPECT_EQ(s.lines(), c.lines) << c.text;
    }
}

TEST(KeyValues, DeleteLineKeyAndKeyValue) {
    EXPECT_EQ(DeleteLineKey("[end]", "[Bez]Rohbau[END]"), "[Bez]Rohbau");
    EXPECT_EQ(DeleteLineKey("[end]", "a[end]b[end]"), "ab[end]");
    EXPECT_EQ(DeleteLineKey("[x]", "nothing"), "nothing");
    struct Case {
        const char* line;
        const char* key;
        // Characters kept of the line before the key is removed; 0 means no limit. With 12,
        // "[Name1]" takes 7 and leaves 5 for "Mülle". Counted in bytes, the ü would take two and
        // the value would end at "Müll".
        std::size_t width;
        const char* value;
    } cases[] = {
        {"[Bez]Rohbau[end]", "[Bez]", 0, "Rohbau"},
        {"[bez]Rohbau[END]", "[Bez]", 0, "Rohbau"},
        {"[DP] 83 [end]", "[DP]", 50, " 83 "},
        {"[OZ]0102[end]", "[OZ]", 20, "0102"},
        // cut before the key is removed: "[end]" beyond the width stays away
        {"[Name1]Müller Bau GmbH[end]", "[Name1]", 12, "Mülle"},
        {"[Bez]Über[end]", "[Bez]", 0, "Über"},
        {"x[Bez]y[end]z", "[Bez]", 0, "xyz"},
        {"[Bez]ohne Ende", "[Bez]", 0, "ohne Ende"},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyValue(c.line, c.key, c.width), c.value) << c.line;
}

TEST(MaskFormatting, AreasAndPositions) {
    struct Case {
        const char* number;
        const char* mask;
        // A full part gets its dot if the mask has another level after it: with "224", "01" gives
        // "01." and "0102" gives "01.02.". The "1" does not fill its two places and stays without
        // a dot.
        const char* area;
        // Here the dots come for missing parts too: with "224" two dots separate three parts, so
        // "01" gives "01..". An empty number or an empty mask gives an empty text.
        const char* position;
    } cases[] = {
        {"01", "224", "01.", "01.."},
        {"0102", "224", "01.02.", "01.02."},
        {"01020010", "224", "01.02.0010", "01.02.0010"},
        {"1", "224", "1", "1.."},
        {"010203001", "2223", "01.02.03.001", "01.02.03.001"},
        {"0010", "4", "0010", "0010"},
        {"", "224", "", ""},
        {"01", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatBereich(c.number, c.mask), c.area) << c.number << " " << c.mask;
        EXPECT_EQ(FormatPosition(c.number, c.mask), c.position) << c.number << " " << c.mask;
    }
    EXPECT_THROW(FormatPosition("0102", "2x4"), lv::EConvertError);
    EXPECT_THROW(FormatBereich("0102", "x24"), lv::EConvertError);
}

TEST(Numbers, RegionalNotation) {
    struct Case {
        const char* text;
        char decimal;
        std::optional<double> value;
    } cases[] = {
        {"12,5", ',', 12.5},
        {" 12,500 ", ',', 12.5},
        {"-3", ',', -3.0},
        {"1e3", ',', 1000.0},
        {"12.5", '.', 12.5},
        {"12.5", ',', std::nullopt},
        {"1.234,5", ',', std::nullopt},
        {"", ',', std::nullopt},
        {"abc", ',', std::nullopt},
        {",5", ',', 0.5},
        {"5,", ',', 5.0},
    };
    for (const auto& c : cases) EXPECT_EQ(localeNumber(c.text, c.decimal), c.value) << c.text;
    EXPECT_THROW(StrToFloat("", ','), lv::EConvertError);
}

TEST(LongTextCleanUp, TabsFieldsEntitiesAndPictures) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\\tab b\tc", "a bc"},
        {"TB61x Feld61y TB60 TB81 Feld80", "x y TB60 TB81 "},
        {"&#91;Nr&#93; 100 &#128;", "[Nr] 100 Euro"},
        {"\r\n\r\nText", "Text"},
        {"a{\\pict 0102{x}}b{c}", "ab{c}"},
        {"a{\\pict 0102{x} ungeschlossen", "a"},
    };
    // Three limits to watch: the number decides whether a marker goes (TB61 and Feld80 do, TB60
    // and TB81 stay), a picture ends at its own brace, past the nested {x}, and a picture left
    // open takes the rest of the text with it.
    for (const auto& c : cases) EXPECT_EQ(cleanLongText(c.in), c.out) << c.in;
}

TEST(Rows, LongTextLinesWrapAtBlanksAndDropNothing) {
    const std::string words = std::string(100, 'a') + " " + std::string(30, 'b') + " " + std::string(100, 'c');
    struct Case {
        std::string line;
        std::vector<std::string> rows;
        // The last piece is handed over apart from the full rows, so a short line gives no row.
        // For the line of words the first 140 characters reach into the c's; the last blank among
        // them is character 132 (100 + 1 + 30 + 1), so the row ends there, blank included, and the
        // c's are the rest.
        std::string rest;
    } cases[] = {
        {"kurz", {}, "kurz"},
        {"   eingerückt", {}, "eingerückt"},
        {"", {}, ""},
        {words, {std::string(100, 'a') + " " + std::string(30, 'b') + " "}, std::string(100, 'c')},
        {std::string(300, 'x'), {std::string(140, 'x'), std::string(140, 'x')}, std::string(20, 'x')},
        // blanks, but none among the first 140 characters: cut at 140
        {std::string(150, 'y') + " z", {std::string(140, 'y')}, std::string(10, 'y') + " z"},
        // 140 characters count characters, not bytes
        {std::string(70, 'a') + rep("ä", 71), {std::string(70, 'a') + rep("ä", 70)}, "ä"},
    };
    for (const auto& c : cases) {
        const Wrapped w = wrapAtBlanks(c.line, 140);
        EXPECT_EQ(std::vector<std::string>(w.rows.begin(), w.rows.end()), c.rows) << c.line;
        EXPECT_EQ(w.rest, c.rest) << c.line;
    }
    // a 10 MB line without blanks is cut in linear time
    const Wrapped big = wrapAtBlanks(std::string(10 * 1024 * 1024, 'z'), 140);
    // 10,485,760 characters make 74,898 full rows; the division rounds down because the 40 left
    // over are in big.rest.
    EXPECT_EQ(big.rows.size(), 10u * 1024 * 1024 / 140);
}

TEST(Rows, ShortTextLinesAreCutIntoWholePieces) {
    struct Case {
        std::string line;
        std::vector<std::string> rows;
    } cases[] = {
        {"", {}},
        {"  Mauerwerk", {"Mauerwerk"}},
        {std::string(300, 'k'), {std::string(140, 'k'), std::string(140, 'k'), std::string(20, 'k')}},
        {std::string(280, 'k'), {std::string(140, 'k'), std::string(140, 'k')}},
        {std::string(139, 'k') + "  m", {std::string(139, 'k') + " ", "m"}},
    };
    for (const auto& c : cases) {
        // No search for blanks here, and the last piece is a row like the others. In the last case
        // the cut at 140 falls between the two blanks: the first ends its piece, the second leads
        // the next one and is dropped there.
        const auto rows = cutIntoPieces(c.line, 140);
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.end()), c.rows) << c.line;
    }
}
