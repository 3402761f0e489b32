// Plain text from the RTF texts of GAEB 2000 files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "converter/gaeb2000/rtf.hpp"
#include "platform/codepage.hpp"

using lv::gaeb2000::removePictureGroups;
using lv::gaeb2000::RtfError;
using lv::gaeb2000::rtfToText;
using namespace std::string_literals;
using Lines = std::vector<std::string>;

namespace {

struct Case {
    std::string input;
    Lines expected;
};

void checkAll(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(rtfToText(c.input), c.expected);
    }
}

std::string repeat(std::string_view piece, std::size_t n) {
    std::string s;
    s.reserve(piece.size() * n);
    for (std::size_t k = 0; k < n; ++k) s += piece;
    return s;
}

}  // namespace

TEST(RtfPlainText, ComesBackAsItWasOneLinePerParagraph) {
    checkAll({
        {"", {}},
        {"Erste Zeile\r\nZweite Zeile", {"Erste Zeile", "Zweite Zeile"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n\r\n", {"a"}},
        {"\r\n\r\n", {}},
        {"  Einrückung bleibt  ", {"  Einrückung bleibt  "}},
        {"Text mit {\\rtf1 darin", {"Text mit {\\rtf1 darin"}},
        {"\\par {\\b kein} RTF\\tab", {"\\par {\\b kein} RTF\\tab"}},
        {"{\\RTF1 Großschreibung ist kein RTF}", {"{\\RTF1 Großschreibung ist kein RTF}"}},
        {"Tab\tbleibt", {"Tab\tbleibt"}},
    });
}

TEST(RtfToText, StartsAsRtfAfterLeadingBlanksAndLineBreaks) {
    checkAll({
        {"{\\rtf1 x}", {"x"}},
        {"   {\\rtf1 x}", {"x"}},
        {"\r\n\t {\\rtf1 x}", {"x"}},
        {"{\\rtf x}", {"x"}},
    });
}

TEST(RtfToText, ParagraphsAndLineBreaks) {
    checkAll({
        {"{\\rtf1 Hallo Welt}", {"Hallo Welt"}},
        {"{\\rtf1 a\\par b}", {"a", "b"}},
        // The mark that ends the last paragraph opens no empty line.
        {"{\\rtf1 a\\par b\\par}", {"a", "b"}},
        {"{\\rtf1 a\\par b\\par\\par\\par }", {"a", "b"}},
        {"{\\rtf1 a\\par\\par b}", {"a", "", "b"}},
        {"{\\rtf1 \\par a}", {"", "a"}},
        {"{\\rtf1 \\par}", {}},
        {"{\\rtf1 }", {}},
        {"{\\rtf1 a\\line b}", {"a", "b"}},
        {"{\\rtf1 a\\sect b\\page c\\row d}", {"a", "b", "c", "d"}},
        // Line breaks of the source are no text; a backslash before one is a paragraph mark.
        {"{\\rtf1 ab\r\ncd\ref\ngh}", {"abcdefgh"}},
        {"{\\rtf1 a\\\r\nb\\\nc}", {"a", "b", "c"}},
        // Long-text lines ending in \par are joined with a blank after each \par.
        {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Erste Zeile\\par Zweite Zeile\\par }",
         {"Erste Zeile", "Zweite Zeile"}},
    });
}

TEST(RtfToText, ControlWordsParametersAndTheDelimitingBlank) {
    checkAll({
        {"{\\rtf1\\fs24 Text\\b fett\\b0  normal}", {"Textfett normal"}},
        {"{\\rtf1\\li-360 eingerückt}", {"eingerückt"}},
        {"{\\rtf1\\fs20x}", {"x"}},  // the parameter ends at the first non-digit
        {"{\\rtf1 a\\unbekannterbefehl123 b}", {"ab"}},
        {"{\\rtf1 a\\b-x}", {"a-x"}},  // '-' without digits is text
        {"{\\rtf1 a\\tab b\\tab\\tab c}", {"a\tb\t\tc"}},
        {"{\\rtf1 a\\cell b\\cell\\row c}", {"a\tb\t", "c"}},
        {"{\\rtf1 \\emdash \\endash \\bullet \\lquote x\\rquote \\ldblquote y\\rdblquote}",
         {"\u2014\u2013\u2022\u2018x\u2019\u201Cy\u201D"}},
        {"{\\rtf1 a\\emspace b\\enspace c}", {"a b c"}},
        // Text after the document's own group is not part of it.
        {"{\\rtf1 a}b\\par c", {"a"}},
        {"{\\rtf1 {\\b fett} und {\\i kursiv}}", {"fett und kursiv"}},
    });
}

TEST(RtfToText, ControlSymbols) {
    checkAll({
        {"{\\rtf1 \\\\ \\{ \\}}", {"\\ { }"}},
        {"{\\rtf1 100\\~m}", {"100\u00A0m"}},
        {"{\\rtf1 Bau\\-stelle}", {"Baustelle"}},
        {"{\\rtf1 Nord\\_Süd}", {"Nord-Süd"}},
        {"{\\rtf1 a\\|b\\:c}", {"abc"}},
        {"{\\rtf1 a\\äb}", {"ab"}},
        {"{\\rtf1 Ende\\", {"Ende"}},
    });
}

TEST(RtfToText, HexBytesAreTheAnsiCodePage) {
    checkAll({
        {"{\\rtf1 Gr\\'f6\\'dfe \\'80}", {"Größe €"}},
        {"{\\rtf1 \\'C4\\'D6\\'DC\\'e4\\'f6\\'fc}", {"ÄÖÜäöü"}},
        {"{\\rtf1 \\'b2\\'b0\\'a7}", {"²°§"}},
        {"{\\rtf1 \\'41\\'4}", {"A"}},  // one hex digit is a byte too; control characters show nothing
        {"{\\rtf1 a\\'zz}", {"azz"}},
        {"{\\rtf1 a\\'09b}", {"a\tb"}},
        // Literal characters are program text already.
        {"{\\rtf1 Höhe}", {"Höhe"}},
    });
    // Every byte the ANSI decoder knows, through \'hh.
    for (int b = 0xA0; b <= 0xFF; ++b) {
        static const char* hex = "0123456789abcdef";
        std::string rtf = "{\\rtf1 \\'"s + hex[b >> 4] + hex[b & 15] + "}";
        char byte = static_cast<char>(b);
        EXPECT_EQ(rtfToText(rtf), Lines{lv::decode(std::string_view(&byte, 1), lv::CodePage::CP1252)}) << rtf;
    }
}

TEST(RtfToText, UnicodeAndItsFallback) {
    checkAll({
        {"{\\rtf1 Stra\\u223?e}", {"Straße"}},
        {"{\\rtf1 \\u8364\\'80 Euro}", {"€ Euro"}},  // a control symbol has no delimiting blank
        {"{\\rtf1 \\u228 ?x}", {"äx"}},              // the blank delimits the word, the fallback follows it
        {"{\\rtf1 \\u-1279?}", {"\uFB01"}},
        {"{\\rtf1 \\u-3913?}", {"\uF0B7"}},
        // The noncharacters at the top of the 16 bits are what \u-1 and \u-2
        // stand for; the writers' filter replaces them. A control character
        // shows nothing, as a \'hh one does.
        {"{\\rtf1 a\\u-1?b}", {"a\uFFFFb"}},
        {"{\\rtf1 a\\u-2?b}", {"a\uFFFEb"}},
        {"{\\rtf1 a\\u65535?b}", {"a\uFFFFb"}},
        {"{\\rtf1 a\\u-65535?b}", {"ab"}},
        {"{\\rtf1 a\\u1?b\\u31?c\\u9?d}", {"abc\td"}},
        // \ucN: the number of fallback characters, scoped per group.
        {"{\\rtf1\\uc2 \\u8364\\'80\\'80x}", {"€x"}},
        {"{\\rtf1\\uc0 \\u228 x}", {"äx"}},
        {"{\\rtf1 {\\uc2 \\u228 ab}\\u228 ab}", {"ääb"}},
        {"{\\rtf1\\uc2 {\\uc0 \\u228 ab}\\u228 abc}", {"äabäc"}},
        // A control word or symbol counts as one fallback character; a brace ends the fallback.
        {"{\\rtf1\\uc2 \\u228\\'e4\\loch x}", {"äx"}},
        {"{\\rtf1\\uc2 \\u228\\\\x}", {"ä"}},
        {"{\\rtf1\\uc3 \\u228 a{b}c}", {"äbc"}},
        {"{\\rtf1\\uc-1 \\u228 x}", {"äx"}},
        {"{\\rtf1 \\u228\\par x}", {"äx"}},
        // Surrogate pairs from two \u; lone halves become U+FFFD.
        {"{\\rtf1 \\u-10179?\\u-8704?}", {"\U0001F600"}},
        {"{\\rtf1 \\u55357?\\u56832?}", {"\U0001F600"}},
        {"{\\rtf1 \\u-10179?x}", {"\uFFFDx"}},
        {"{\\rtf1 \\u-10179?\\u-10179?\\u-8704?}", {"\uFFFD\U0001F600"}},
        {"{\\rtf1 \\u-8704?x}", {"\uFFFDx"}},
        {"{\\rtf1 \\u-10179?\\par x}", {"\uFFFD", "x"}},
        // A value beyond 16 bits is taken as the character itself.
        {"{\\rtf1 \\u128512?}", {"\U0001F600"}},
        {"{\\rtf1 \\u9999999?a}", {"\uFFFDa"}},
        {"{\\rtf1 \\u-99999?a}", {"\uFFFDa"}},
        {"{\\rtf1 \\u0?a}", {"a"}},
        {"{\\rtf1 \\u x}", {"x"}},  // no parameter: no character and no fallback
        {"{\\rtf1 \\ul unterstrichen\\ulnone}", {"unterstrichen"}},
    });
}

TEST(RtfDestinations, WellKnownNonTextDestinationsAreSkipped) {
    const char* names[] = {"fonttbl",
                           "colortbl",
                           "stylesheet",
                           "info",
                           "pict",
                           "header",
                           "headerl",
                           "footer",
                           "footerf",
                           "listtable",
                           "listoverridetable",
                           "rsidtbl",
                           "generator",
                           "xmlnstbl",
                           "themedata",
                           "datastore",
                           "latentstyles",
                           "object",
                           "objdata",
                           "fldinst",
                           "footnote",
                           "nonshppict",
                           "pn",
                           "bkmkstart",
                           "author",
                           "title",
                           "comment",
                           "annotation",
                           "xe"};
    for (const char* name : names) {
        std::string rtf = "{\\rtf1 a{\\"s + name + " geheim{\\x tiefer} \\par noch geheim}b}";
        EXPECT_EQ(rtfToText(rtf), Lines{"ab"}) << rtf;
        std::string marked = "{\\rtf1 a{\\*\\"s + name + " geheim}b}";
        EXPECT_EQ(rtfToText(marked), Lines{"ab"}) << marked;
    }
    checkAll({
        {"{\\rtf1 a{\\*\\unbekannt geheim{\\x tief}\\par}b}", {"ab"}},
        {"{\\rtf1 a{\\unbekannt sichtbar}b}", {"asichtbarb"}},
        {"{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Times;}}{\\colortbl;\\red255\\green0\\blue0;}Text}", {"Text"}},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt Verweis}}}", {"Verweis"}},
        {"{\\rtf1 {\\pntext 1.\\tab}Erster Punkt}", {"1.\tErster Punkt"}},
        // Hidden text is no visible text.
        {"{\\rtf1 a{\\v geheim}b\\v c\\v0 d\\v e\\plain f}", {"abdf"}},
        // A skipped destination ends with its group, not earlier.
        {"{\\rtf1 {\\info{\\title T}{\\author A}{\\*\\company C}}x}", {"x"}},
    });
}

TEST(RtfDestinations, BinaryDataIsSkipped) {
    checkAll({
        {"{\\rtf1 a\\bin4 }}{}b}", {"ab"}},
        {"{\\rtf1 a{\\*\\blob\\bin4 \\{\\}}b}", {"ab"}},
        {"{\\rtf1 a{\\pict\\bin6 }}}}}}}b}", {"ab"}},
        {"{\\rtf1 a\\bin0 b}", {"ab"}},
        {"{\\rtf1 a\\bin-5 b}", {"ab"}},
        {"{\\rtf1 a\\bin b}", {"ab"}},
        {"{\\rtf1 a\\bin99999999999999999999 xyz}", {"a"}},
        {"{\\rtf1 a\\bin2 \0\0b}"s, {"ab"}},
        // \bin with its data is one fallback character.
        {"{\\rtf1 \\u228\\bin2 xyb}", {"äb"}},
    });
}

TEST(RtfPictures, PictureGroupsProduceNoText) {
    checkAll({
        // A balanced picture ends with its own group: text and groups after it stay.
        {"{\\rtf1 vor{\\pict\\wmetafile8\\picw10\\pich10 0123abcd}nach\\par {\\b fett} ende}",
         {"vornach", "fett ende"}},
        {"{\\rtf1 a{\\pict{\\*\\picprop{\\sp{\\sn x}{\\sv 1}}}\\pngblip 89504e47}b}", {"ab"}},
        {"{\\rtf1 a{\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict{\\pict\\wmetafile8 00}}b}", {"ab"}},
        {"{\\rtf1 a{\\pict 0}b{\\pict 1}c}", {"abc"}},
        // An unbalanced picture takes the rest of the text.
        {"{\\rtf1 Text davor\\par {\\pict\\pngblip 89504e47 {nicht mehr}\\par kein Text", {"Text davor"}},
        {"{\\rtf1 a{\\pict 00", {"a"}},
    });
}

TEST(RtfPictures, RemovePictureGroupsFromAText) {
    struct {
        std::string input, expected;
    } cases[] = {
        {"a{\\pict 00}b{\\b c}d", "ab{\\b c}d"},
        {"{\\rtf1 a{\\pict{\\*\\picprop{\\sp x}}00}b}", "{\\rtf1 ab}"},
        {"a{\\pict 0}b{\\pict 1}c", "abc"},
        {"a{\\pict 00 {x", "a"},
        {"a{\\pict 00 {x}", "a"},
        {"{\\pict", ""},
        {"a{\\pict \\} 0}b", "ab"},
        {"a\\{\\pict b}", "a\\{\\pict b}"},
        {"kein Bild {\\b fett}", "kein Bild {\\b fett}"},
        {"", ""},
        {"Ende\\", "Ende\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(removePictureGroups(c.input), c.expected) << c.input;
    // Linear: many pictures, each removed in one pass.
    std::string many = repeat("x{\\pict 0123}", 200000);
    EXPECT_EQ(removePictureGroups(many), std::string(200000, 'x'));
}

TEST(RtfHostile, DeepNestingIsRefusedWithAClearMessage) {
    std::string rtf = "{\\rtf1 " + std::string(1000000, '{') + "x";
    try {
        rtfToText(rtf);
        FAIL() << "no error";
    } catch (const RtfError& e) {
        EXPECT_EQ(e.className(), "ERtfFehler");
        EXPECT_EQ(
            std::string(e.what()),
            "Der RTF-Text enthält mehr als 10000 ineinander geschachtelte Gruppen und kann nicht gelesen werden.");
    }
    // Also inside a skipped destination.
    EXPECT_THROW(rtfToText("{\\rtf1 {\\pict " + std::string(20000, '{')), RtfError);
    // The limit itself is allowed.
    std::string deepest = "{\\rtf1 " + std::string(lv::gaeb2000::kRtfMaxGroupDepth - 1, '{') + "x" +
                          std::string(lv::gaeb2000::kRtfMaxGroupDepth, '}');
    EXPECT_EQ(rtfToText(deepest), Lines{"x"});
    // Opened and closed again and again is no depth.
    EXPECT_EQ(rtfToText("{\\rtf1 " + repeat("{a}", 1000000) + "}"), Lines{std::string(1000000, 'a')});
    // Plain text is not parsed.
    std::string plain(1000000, '{');
    EXPECT_EQ(rtfToText(plain), Lines{plain});
}

TEST(RtfHostile, UnbalancedBracesEndTheDocumentOrTheText) {
    checkAll({
        {"{\\rtf1 a" + std::string(1000000, '}') + "b", {"a"}},
        {"{\\rtf1 {{{a\\par b", {"a", "b"}},
        {"{\\rtf1 a}}}b{c", {"a"}},
    });
}

TEST(RtfHostile, HugeLinesWordsAndParametersAreRead) {
    const std::size_t mb10 = 10 * 1024 * 1024;
    std::string line(mb10, 'a');
    EXPECT_EQ(rtfToText(line), Lines{line});
    EXPECT_EQ(rtfToText("{\\rtf1 " + line + "}"), Lines{line});

    auto lines = rtfToText("{\\rtf1 " + repeat("x\\par ", 1000000) + "}");
    ASSERT_EQ(lines.size(), 1000000u);
    EXPECT_EQ(lines.front(), "x");
    EXPECT_EQ(lines.back(), "x");

    EXPECT_EQ(rtfToText("{\\rtf1 \\" + std::string(mb10, 'w') + " x}"), Lines{"x"});
    EXPECT_EQ(rtfToText("{\\rtf1 \\fs" + std::string(mb10, '9') + " x}"), Lines{"x"});
    EXPECT_EQ(rtfToText("{\\rtf1 \\u" + std::string(1000, '9') + "?x}"), Lines{"\uFFFDx"});
    EXPECT_EQ(rtfToText("{\\rtf1\\uc999999999999 \\u228 " + std::string(mb10, 'z') + "}"), Lines{"ä"});
    EXPECT_EQ(rtfToText("{\\rtf1 " + repeat("\\'e4", 1000000) + "}"), Lines{repeat("ä", 1000000)});
}

TEST(RtfHostile, BinaryBytesGiveValidTextWithoutControlCharacters) {
    std::string all = "{\\rtf1 ";
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    all += "}";
    // Pseudo-random bytes, the same on every run.
    std::string noise = "{\\rtf1 ";
    std::uint32_t x = 12345;
    for (int k = 0; k < 200000; ++k) {
        x = x * 1103515245u + 12345u;
        noise += static_cast<char>(x >> 24);
    }
    for (const std::string& rtf : {all, noise}) {
        Lines lines = rtfToText(rtf);
        for (const auto& l : lines) {
            EXPECT_TRUE(lv::isValidUtf8(l));
            for (unsigned char c : l) EXPECT_TRUE(c >= 0x20 || c == '\t') << static_cast<int>(c);
        }
    }
    // A byte that is not UTF-8 is read as the ANSI code page.
    EXPECT_EQ(rtfToText("{\\rtf1 a\xE4"
                        "b}"),
              Lines{"aäb"});
    EXPECT_EQ(rtfToText("{\\rtf1 a\x01\x00\x1f"
                        "b}"s),
              Lines{"ab"});
}

TEST(RtfDocument, AsAnAuthoringProgramWritesIt) {
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1031"
        "{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
        "{\\stylesheet{\\s0\\snext0\\f0\\fs20 Normal;}{\\*\\cs10\\additive Default Paragraph Font;}}\r\n"
        "{\\*\\generator Riched20 10.0.19041}"
        "{\\info{\\title Langtext}{\\author Kalkulation}{\\creatim\\yr2024\\mo3\\dy5\\hr9\\min30}}\r\n"
        "\\viewkind4\\uc1\\pard\\sa200\\sl276\\slmult1\\f0\\fs20\\lang1031 "
        "Mauerwerk aus Kalksandstein, Wanddicke 24 cm, einschlie\\'dflich M\\'f6rtel und Fugenglattstrich.\\par\r\n"
        "Gr\\u246?\\'dfe:\\tab\\cf1\\b 2,5 m\\'b2\\b0\\cf0  je St\\u252?ck zu 12,50 \\u8364?\\par\r\n"
        "}\r\n";
    EXPECT_EQ(rtfToText(rtf), (Lines{"Mauerwerk aus Kalksandstein, Wanddicke 24 cm, einschließlich Mörtel und "
                                     "Fugenglattstrich.",
                                     "Größe:\t2,5 m² je Stück zu 12,50 €"}));
}
