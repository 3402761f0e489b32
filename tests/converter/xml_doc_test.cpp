// The GAEB DA XML document: loading in every encoding, refusals, and the
// lookup rules of the node handle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "converter/gaebxml/xml_doc.hpp"
#include "platform/files.hpp"
#include "support/temp_dir.hpp"

using lv::gaebxml::XmlDocument;
using lv::gaebxml::XmlEncoding;
using lv::gaebxml::XmlError;
using lv::gaebxml::XmlNode;
using lv::gaebxml::XmlTextError;

namespace {

// UTF-16 bytes of a text, optionally with a byte-order mark.
std::string utf16(const std::u16string& s, bool littleEndian, bool bom) {
    // Each unit is written as two bytes: ä (U+00E4) becomes E4 00 in little endian and 00 E4 in
    // big endian. Units are not checked or paired, so a lone surrogate passes through unchanged,
    // which the refusal tests need.
    std::string out;
    auto put = [&](char16_t u) {
        char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    };
    // The mark goes through the same byte order as the text, giving FF FE or FE FF.
    if (bom) put(0xFEFF);
    for (char16_t u : s) put(u);
    return out;
}

// The class name and message of the failure `f` raises; empty when none.
template <class F> std::string failureOf(F&& f) {
    try {
        f();
    } catch (const lv::Error& e) {
        return e.className() + " : " + e.what();
    }
    return {};
}

// The document is dropped at once, since only the failure matters. An empty result means that
// loading succeeded, so a document accepted by mistake shows up as a mismatch in the tables below.
std::string loadFailure(std::string bytes) {
    return failureOf([&] { XmlDocument::fromBytes(std::move(bytes)); });
}

// An element without an ID attribute is listed by its name, so one list can hold both, such as
// "DP" and "i1". The order is that of the range.
std::vector<std::string> ids(XmlNode::Children range) {
    std::vector<std::string> out;
    for (XmlNode n : range) out.emplace_back(n.attribute("ID").value_or(n.name()));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- encodings

TEST(XmlDocumentEncoding, BytesAreReadAsTheMarkOrElseTheDeclarationSays) {
    const std::u16string doc16 =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<GAEB><T>Stra\u00DFe \u20AC \U0001D11E</T></GAEB>";
    const std::string expected16 =
        "Stra\xC3\x9F"
        "e \xE2\x82\xAC \xF0\x9D\x84\x9E";
    struct Case {
        const char* name;
        std::string bytes;
        XmlEncoding encoding;
        std::string text;
    } cases[] = {
        {"UTF-8 without declaration",
         "<GAEB><T>Stra\xC3\x9F"
         "e \xE2\x82\xAC</T></GAEB>",
         XmlEncoding::Utf8,
         "Stra\xC3\x9F"
         "e \xE2\x82\xAC"},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GAEB><T>\xC3\x84</T></GAEB>", XmlEncoding::Utf8,
         "\xC3\x84"},
        {"UTF-8 mark wins over a Latin-1 declaration",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><GAEB><T>\xC3\x84</T></GAEB>", XmlEncoding::Utf8,
         "\xC3\x84"},
        {"ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><GAEB><T>Stra\xDF"
         "e \xC4\xFF</T></GAEB>",
         XmlEncoding::Latin1,
         "Stra\xC3\x9F"
         "e \xC3\x84\xC3\xBF"},
        {"latin1 in single quotes, spaces around =",
         "<?xml version='1.0' encoding = 'iso-8859-1' ?>\n<GAEB><T>\xE4</T></GAEB>", XmlEncoding::Latin1, "\xC3\xA4"},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><GAEB><T>\x80 \x84x\x93 \xDC</T></GAEB>",
         XmlEncoding::Windows1252, "\xE2\x82\xAC \xE2\x80\x9Ex\xE2\x80\x9C \xC3\x9C"},
        {"UTF-16LE with mark (literal bytes)", std::string("\xFF\xFE<\0G\0A\0E\0B\0>\0\xE4\0<\0/\0G\0A\0E\0B\0>\0", 30),
         XmlEncoding::Utf16LE, ""},
        {"UTF-16LE with mark", utf16(doc16, true, true), XmlEncoding::Utf16LE, expected16},
        {"UTF-16BE with mark", utf16(doc16, false, true), XmlEncoding::Utf16BE, expected16},
        {"UTF-16LE without mark", utf16(doc16, true, false), XmlEncoding::Utf16LE, expected16},
        {"UTF-16BE without mark", utf16(doc16, false, false), XmlEncoding::Utf16BE, expected16},
        {"UTF-16 mark wins over a windows-1252 declaration",
         utf16(u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><GAEB><T>\u00C4\u20AC</T></GAEB>", true, true),
         XmlEncoding::Utf16LE, "\xC3\x84\xE2\x82\xAC"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc = XmlDocument::fromBytes(c.bytes);
        EXPECT_EQ(doc.encoding(), c.encoding);
        EXPECT_EQ(doc.root().name(), "GAEB");
        if (c.text.empty())
            EXPECT_EQ(doc.root().text(), "\xC3\xA4");  // the literal fixture holds its text directly
        else
            EXPECT_EQ(doc.root().child("T").text(), c.text);
    }
}

TEST(XmlDocumentEncoding, BytesThatDoNotFitTheEncodingAreRefusedWithTheirLine) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string failure;
    } cases[] = {
        {"Latin-1 bytes in a UTF-8 file",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GAEB>\n<T>Stra\xDF"
         "e</T></GAEB>",
         "EXmlFehler : XML-Fehler in Zeile 3: Die Bytefolge passt nicht zur Zeichenkodierung UTF-8."},
        {"overlong UTF-8", "<GAEB>\xC0\xAF</GAEB>",
         "EXmlFehler : XML-Fehler in Zeile 1: Die Bytefolge passt nicht zur Zeichenkodierung UTF-8."},
        {"UTF-8 cut off at the end", "<GAEB/>\n\xE2\x82",
         "EXmlFehler : XML-Fehler in Zeile 2: Die Bytefolge passt nicht zur Zeichenkodierung UTF-8."},
        {"NUL byte", std::string("<GAEB>\n<T>a\0b</T></GAEB>", 22),
         "EXmlFehler : XML-Fehler in Zeile 2: unzulässiges Nullzeichen."},
        {"NUL in UTF-16", utf16(std::u16string(u"<GAEB>\n\n<T>a") + u'\0' + u"</T></GAEB>", true, true),
         "EXmlFehler : XML-Fehler in Zeile 3: unzulässiges Nullzeichen."},
        {"unpaired surrogate", utf16(u"<GAEB>\n<T>a\xD800z</T></GAEB>", false, true),
         "EXmlFehler : XML-Fehler in Zeile 2: ungültiges UTF-16-Zeichen (ein Ersatzzeichen ohne sein Gegenstück)."},
        {"odd UTF-16 length", utf16(u"<GAEB/>\n", true, true) + "<",
         "EXmlFehler : XML-Fehler in Zeile 2: Die Datei endet mitten in einem UTF-16-Zeichen."},
        {"unsupported encoding", "<?xml version=\"1.0\" encoding=\"EBCDIC-DE\"?><GAEB/>",
         "EXmlFehler : Die Zeichenkodierung \"EBCDIC-DE\" der XML-Datei wird nicht unterstützt."},
        {"UTF-16 declared, 8-bit bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><GAEB/>",
         "EXmlFehler : Die Datei ist als \"UTF-16\" ausgewiesen, ihre Zeichen sind aber nicht in UTF-16 "
         "geschrieben."},
    };
    for (auto& c : cases) EXPECT_EQ(loadFailure(c.bytes), c.failure) << c.name;
}

// ---------------------------------------------------------------- refusals

TEST(XmlDocumentLoading, MalformedXmlNamesTheLineWhereTheParserStopped) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string failure;
    } cases[] = {
        {"end tag does not match", "<GAEB>\n<Award>\n<DP>83</Dp>\n</Award>\n</GAEB>",
         "EXmlFehler : XML-Fehler in Zeile 3: End-Tag fehlt oder passt nicht zum Start-Tag."},
        // Parsing in place rewrites line ends and references before the
        // error; the line must still be the one of the file.
        {"line after rewritten text",
         "<GAEB>\r\n<a x=\"1&amp;\r\n2\">t&amp;\r\nu&#10;v</a>\r\n<b>\r\n</c>\r\n</GAEB>\r\n",
         "EXmlFehler : XML-Fehler in Zeile 6: End-Tag fehlt oder passt nicht zum Start-Tag."},
        {"unclosed element", "<GAEB>\n<Award>\n</GAEB>\n",
         "EXmlFehler : XML-Fehler in Zeile 3: End-Tag fehlt oder passt nicht zum Start-Tag."},
        {"end of file inside an element", "<GAEB>\n<Award>\n",  // stopped at the last line end
         "EXmlFehler : XML-Fehler in Zeile 2: End-Tag fehlt oder passt nicht zum Start-Tag."},
        {"broken attribute", "<GAEB>\n\n<Item ID=1/></GAEB>",
         "EXmlFehler : XML-Fehler in Zeile 3: fehlerhaftes Attribut."},
        {"unclosed comment", "<GAEB>\n<!-- x\n</GAEB>",  // the parser looks for the end up to the end of the file
         "EXmlFehler : XML-Fehler in Zeile 3: fehlerhafter Kommentar."},
        {"empty file", "", "EXmlFehler : XML-Fehler in Zeile 1: kein Wurzelelement."},
        {"only a declaration", "<?xml version=\"1.0\"?>\n", "EXmlFehler : XML-Fehler in Zeile 1: kein Wurzelelement."},
        {"text before the root", "<?xml version=\"1.0\"?>\nGAEB <GAEB/>",
         "EXmlFehler : XML-Fehler in Zeile 2: Text vor dem Wurzelelement."},
        {"two roots", "<GAEB/>\n<GAEB/>", "EXmlFehler : XML-Fehler: Das Dokument hat mehr als ein Wurzelelement."},
    };
    // Comparing the full text pins the class name, the line and the wording at once.
    for (auto& c : cases) EXPECT_EQ(loadFailure(c.bytes), c.failure) << c.name;
}

TEST(XmlDocumentLoading, AnyDocumentTypeDeclarationIsRefused) {
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        std::string prev = i == 1 ? "lol" : "lol" + std::to_string(i - 1);
        laughs += " <!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&" + prev + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<GAEB>&lol9;</GAEB>\n";
    // Conditional sections nested far deeper than any stack would take.
    std::string nested = "<GAEB/>\n<!DOCTYPE x [";
    for (int i = 0; i < 200000; ++i) nested += "<![ INCLUDE [";
    for (int i = 0; i < 200000; ++i) nested += "]]>";
    nested += "]>";
    std::string groups = "<GAEB/>\n<!DOCTYPE x [";
    for (int i = 0; i < 200000; ++i) groups += "<!ELEMENT ";
    groups += std::string(200000, '>') + "]>";

    struct Case {
        const char* name;
        std::string bytes;
        std::string failure;
    } cases[] = {
        {"billion laughs", laughs, "EXmlFehler : XML-Fehler in Zeile 2: DOCTYPE nicht erlaubt."},
        {"billion laughs in UTF-16", utf16(std::u16string(laughs.begin(), laughs.end()), true, true),
         "EXmlFehler : XML-Fehler in Zeile 2: DOCTYPE nicht erlaubt."},
        {"external entity", "<!DOCTYPE GAEB SYSTEM \"file:///etc/passwd\">\n<GAEB>&x;</GAEB>",
         "EXmlFehler : XML-Fehler in Zeile 1: DOCTYPE nicht erlaubt."},
        {"after a comment and an instruction", "<?xml version=\"1.0\"?><!-- a\n--><?pi x?>\n\n<!doctype GAEB><GAEB/>",
         "EXmlFehler : XML-Fehler in Zeile 4: DOCTYPE nicht erlaubt."},
        {"after the root", "<GAEB/>\n<!DOCTYPE GAEB [<!ENTITY a \"b\">]>",
         "EXmlFehler : XML-Fehler: DOCTYPE nicht erlaubt."},
        {"inside the root", "<GAEB>\n<!DOCTYPE GAEB></GAEB>",
         "EXmlFehler : XML-Fehler in Zeile 2: DOCTYPE nicht erlaubt."},
        {"nested conditional sections after the root", nested, "EXmlFehler : XML-Fehler: DOCTYPE nicht erlaubt."},
        {"nested declarations after the root", groups, "EXmlFehler : XML-Fehler: DOCTYPE nicht erlaubt."},
    };
    for (auto& c : cases) EXPECT_EQ(loadFailure(c.bytes), c.failure) << c.name;
}

TEST(XmlDocumentLoading, EntitiesBeyondTheBuiltInOnesAreNeverExpanded) {
    XmlDocument doc = XmlDocument::fromBytes("<GAEB><T>&lt;&gt;&amp;&apos;&quot;&#65;&#x20AC; &ent;</T></GAEB>");
    // The five built-in names and the numeric references are replaced: &#65; gives A and &#x20AC;
    // gives the euro sign. The undeclared &ent; stays in the text as written and raises no error.
    EXPECT_EQ(doc.root().child("T").text(), "<>&'\"A\xE2\x82\xAC &ent;");
}

TEST(XmlDocumentLoading, HundredThousandNestedLevelsAreReadAndReleased) {
    const int depth = 100000;
    std::string s = "<GAEB xmlns=\"http://www.gaeb.de/GAEB_DA_XML/DA83/3.3\">";
    for (int i = 1; i < depth; ++i) s += "<a>";
    s += "tief";
    for (int i = 1; i < depth; ++i) s += "</a>";
    s += "</GAEB>";
    {
        // far beyond what a file may nest (see below): the document itself takes it
        XmlDocument doc = XmlDocument::fromBytes(std::move(s), lv::gaebxml::XmlLimits{depth, 1u << 20});
        XmlNode n = doc.root();
        int levels = 1;
        while (XmlNode c = n.child("a")) {
            n = c;
            ++levels;
        }
        EXPECT_EQ(levels, depth);
        EXPECT_EQ(n.text(), "tief");
        EXPECT_EQ(n.namespaceUri(), "http://www.gaeb.de/GAEB_DA_XML/DA83/3.3");
        EXPECT_THROW(doc.root().text(), XmlTextError);
    }  // the document is released here
    SUCCEED();
}

// Nesting and element count are bounded before the tree is built; markup
// that holds no element (comments, CDATA, instructions, quoted attribute
// values) does not count.
TEST(XmlDocumentLoading, NestingAndElementCountAreBounded) {
    using lv::gaebxml::kMaxXmlDepth;
    auto nested = [](int levels, const std::string& inner) {
        std::string s;
        for (int i = 0; i < levels; ++i) s += i == 0 ? "<GAEB>\n" : "<a x=\"/>\" y='>'>";
        s += inner;
        for (int i = 0; i < levels; ++i) s += i + 1 == levels ? "</GAEB>" : "</a>";
        return s;
    };
    // The tags inside the comment, the CDATA section and the instruction are no elements; b and c
    // are.
    const std::string noElements = "<!-- <a> --><![CDATA[<a><a>]]><?pi <a>?><b/><c />";
    EXPECT_EQ(loadFailure(nested(kMaxXmlDepth, noElements)), "");
    EXPECT_EQ(loadFailure(nested(kMaxXmlDepth + 1, noElements)),
              "EXmlFehler : XML-Fehler in Zeile 2: Elemente tiefer als 1000 Ebenen verschachtelt.");

    const lv::gaebxml::XmlLimits few{kMaxXmlDepth, 4};
    EXPECT_EQ(failureOf([&] { XmlDocument::fromBytes(nested(2, noElements), few); }), "");
    EXPECT_EQ(failureOf([&] { XmlDocument::fromBytes(nested(2, noElements + "\n<d/>"), few); }),
              "EXmlFehler : XML-Fehler in Zeile 3: mehr als 4 Elemente.");
}

TEST(XmlDocumentLoading, LimitsCountTagsThatEndAfterQuotedAngleBrackets) {
    // "/>" and ">" inside attribute values end no tag, wherever they stand
    // in the tag: the root is no empty element, so <a> is one level deeper
    const lv::gaebxml::XmlLimits oneLevel{1, 100};
    // Padding from 0 to 16 blanks moves the quoted brackets along byte by byte, so a scan whose
    // result depends on their position would fail for some value. The failing pad is printed.
    for (std::size_t pad = 0; pad < 17; ++pad) {
        const std::string doc = "<GAEB" + std::string(pad, ' ') + " v=\"x/>\" w='y/>'><a>t</a></GAEB>";
        EXPECT_EQ(failureOf([&] { XmlDocument::fromBytes(doc, oneLevel); }),
                  "EXmlFehler : XML-Fehler in Zeile 1: Elemente tiefer als 1 Ebenen verschachtelt.")
            << pad;
        // The same text loads once two levels are allowed, which shows that the refusal above came
        // from the depth and not from the attributes.
        XmlDocument ok = XmlDocument::fromBytes(doc, lv::gaebxml::XmlLimits{2, 100});
        EXPECT_EQ(ok.root().attribute("v"), "x/>") << pad;
        EXPECT_EQ(ok.root().value("a"), "t") << pad;
    }
}

TEST(XmlDocumentLoading, FromFileReadsTheFileAndReportsAMissingOne) {
    const lv::testing::TempDir tmp("lvxmldoc");
    const std::filesystem::path& dir = tmp.path();
    const auto path = (dir / "lv.x83").string();
    // Binary mode keeps the UTF-16 bytes as they are, without line end translation. The temporary
    // stream is closed at the end of the statement, before fromFile opens the path.
    std::ofstream(path, std::ios::binary) << utf16(u"<GAEB><Award><DP>83</DP></Award></GAEB>", false, true);
    XmlDocument doc = XmlDocument::fromFile(path);
    EXPECT_EQ(doc.root().child("Award").value("DP"), "83");
    // The file is never created, and the message must hold the path exactly as it was passed.
    std::string missing = (dir / "fehlt.x83").string();
    EXPECT_EQ(failureOf([&] { XmlDocument::fromFile(missing); }),
              "EDateiFehler : " + missing + " kann nicht geöffnet werden!");
}

TEST(XmlDocumentLoading, NodesStayValidWhenTheDocumentIsMoved) {
    // A short std::string commonly keeps its characters inside the object, so moving it puts them
    // at another address. Nodes that pointed into such a buffer would dangle after the move; these
    // 15 characters provoke that case.
    XmlDocument a = XmlDocument::fromBytes("<G><T>x</T></G>");  // small enough for an in-object string
    XmlNode t = a.root().child("T");
    XmlDocument b = std::move(a);
    EXPECT_EQ(t.text(), "x");
    // Node equality holds across the move: looking the element up in b gives the same node that
    // was taken from a.
    EXPECT_EQ(b.root().child("T"), t);
}

// ---------------------------------------------------------------- lookups

namespace {

// Several tests depend on the order and count of these children: three Items with an Other before
// the last, an empty first Item, and Qty in the second. Adding or moving an element changes the
// expected lists below.
const char* const kLookup = R"(<?xml version="1.0" encoding="UTF-8"?>
<GAEB xmlns="http://www.gaeb.de/GAEB_DA_XML/DA83/3.3">
  <Award>
    <DP>83</DP>
    <Empty/>
    <Blank>   </Blank>
    <Mixed>vor<span>x</span></Mixed>
    <Nested><span>x</span></Nested>
    <TextAndCdata>a<![CDATA[b]]></TextAndCdata>
    <CD><![CDATA[a<b]]></CD>
    <Esc>A &amp; B</Esc>
    <!-- a comment is no content -->
    <Item ID="i1" RNoPart="1" Empty=""/>
    <Item ID="i2" RNoPart="2"><Qty>1.5</Qty></Item>
    <Other ID="o"/>
    <Item ID="i3"/>
  </Award>
</GAEB>
)";

}  // namespace

TEST(XmlNodeLookup, AnAbsentChildReadsAsAnEmptyElementAndIsNotAdded) {
    XmlDocument doc = XmlDocument::fromBytes(kLookup);
    XmlNode award = doc.root().child("Award");
    ASSERT_TRUE(award.exists());
    // Taken before the lookups, so that the comparison further down shows whether a search for a
    // missing name changed the tree.
    const auto before = ids(award.children());

    XmlNode absent = award.child("Nope");
    EXPECT_FALSE(absent.exists());
    EXPECT_FALSE(absent.hasChildNodes());
    EXPECT_EQ(absent.text(), "");
    EXPECT_EQ(absent.name(), "");
    // An absent node can be searched again, so a chain of lookups needs no check at each step; the
    // end of the chain is simply no value.
    EXPECT_FALSE(absent.child("A").child("B").value("C").has_value());
    EXPECT_FALSE(absent.attribute("ID").has_value());
    EXPECT_FALSE(absent.nextSibling().exists());
    EXPECT_EQ(absent.children().begin(), absent.children().end());
    // find reports a missing child as an empty optional, where child returns a node that does not
    // exist.
    EXPECT_FALSE(award.find("Nope").has_value());

    EXPECT_EQ(ids(award.children()), before);  // nothing was added
    EXPECT_FALSE(award.child("Nope").exists());
    ASSERT_TRUE(award.find("DP").has_value());
    EXPECT_EQ(award.find("DP")->text(), "83");
}

TEST(XmlNodeLookup, ValuesAreNullWhenAbsentOrEmptyAndTextOtherwise) {
    XmlDocument doc = XmlDocument::fromBytes(kLookup);
    XmlNode award = doc.root().child("Award");
    struct Case {
        const char* child;
        std::optional<std::string_view> value;
    } cases[] = {
        {"DP", "83"},  {"Empty", std::nullopt}, {"Blank", std::nullopt}, {"Nope", std::nullopt},
        {"CD", "a<b"}, {"Esc", "A & B"},        {"Item", std::nullopt},  // the first Item is empty; a later one's content does not count
    };
    for (auto& c : cases) EXPECT_EQ(award.value(c.child), c.value) << c.child;
    EXPECT_EQ((*award.children("Item").begin()).nextSibling().value("Qty"), "1.5");
}

TEST(XmlNodeLookup, TheTextOfAnElementWithChildElementsRaises) {
    XmlDocument doc = XmlDocument::fromBytes(kLookup);
    XmlNode award = doc.root().child("Award");
    struct Case {
        const char* child;
        const char* failure;
    } cases[] = {
        {"Nested", "EXmlTextFehler : Das Element \"Nested\" enthält nicht nur einen einzelnen Textknoten."},
        {"Mixed", "EXmlTextFehler : Das Element \"Mixed\" enthält nicht nur einen einzelnen Textknoten."},
        {"TextAndCdata", "EXmlTextFehler : Das Element \"TextAndCdata\" enthält nicht nur einen einzelnen Textknoten."},
    };
    for (auto& c : cases) {
        EXPECT_EQ(failureOf([&] { award.value(c.child); }), c.failure) << c.child;
        EXPECT_EQ(failureOf([&] { award.child(c.child).text(); }), c.failure) << c.child;
    }
    EXPECT_EQ(failureOf([&] { award.text(); }),
              "EXmlTextFehler : Das Element \"Award\" enthält nicht nur einen einzelnen Textknoten.");
    // The text pieces of mixed content are nodes of their own.
    XmlNode span = award.child("Mixed").child("span");
    EXPECT_EQ(span.text(), "x");
    EXPECT_TRUE(award.child("Mixed").hasChildNodes());
    EXPECT_FALSE(award.child("Empty").hasChildNodes());
    EXPECT_FALSE(award.child("Blank").hasChildNodes());  // white space alone is no content
    EXPECT_TRUE(award.child("DP").hasChildNodes());
}

TEST(XmlNodeLookup, AttributesSiblingsAndChildrenByName) {
    XmlDocument doc = XmlDocument::fromBytes(kLookup);
    XmlNode award = doc.root().child("Award");
    XmlNode i1 = award.child("Item");
    EXPECT_EQ(i1.attribute("ID"), "i1");
    EXPECT_EQ(i1.attribute("RNoPart"), "1");
    EXPECT_EQ(i1.attribute("Empty"), "");  // present, written empty
    EXPECT_TRUE(i1.hasAttribute("Empty"));
    EXPECT_FALSE(i1.attribute("RNoIndex").has_value());
    EXPECT_FALSE(i1.hasAttribute("id"));  // names are case-sensitive
    EXPECT_FALSE(award.child("item").exists());

    EXPECT_EQ(i1.nextSibling().attribute("ID"), "i2");
    EXPECT_EQ(i1.nextSibling().nextSibling().name(), "Other");
    EXPECT_FALSE(award.child("Other").nextSibling().nextSibling().exists());

    EXPECT_EQ(ids(award.children("Item")), (std::vector<std::string>{"i1", "i2", "i3"}));
    EXPECT_EQ(ids(award.children()), (std::vector<std::string>{"DP", "Empty", "Blank", "Mixed", "Nested",
                                                               "TextAndCdata", "CD", "Esc", "i1", "i2", "o", "i3"}));
    EXPECT_EQ(ids(award.children("Nope")), std::vector<std::string>{});
    // Mixed content: the text before the span is a sibling node without a name.
    XmlNode before = award.child("Mixed").firstChild();
    EXPECT_FALSE(before.isElement());
    EXPECT_EQ(before.text(), "vor");
    EXPECT_EQ(before.nextSibling().name(), "span");
    EXPECT_EQ(ids(award.child("Mixed").children()), std::vector<std::string>{"span"});
}

TEST(XmlNodeLookup, NamesAreLocalAndLookedUpInTheNamespaceOfTheParent) {
    struct Case {
        const char* name;
        std::string xml;
        const char* rootName;
        const char* rootUri;
        bool awardFound;
    } cases[] = {
        {"GAEB DA XML 3.3",
         R"(<GAEB xmlns="http://www.gaeb.de/GAEB_DA_XML/DA83/3.3"><Award><DP>83</DP></Award></GAEB>)", "GAEB",
         "http://www.gaeb.de/GAEB_DA_XML/DA83/3.3", true},
        {"date-named namespace of the older versions",
         R"(<GAEB xmlns="http://www.gaeb.de/GAEB_DA_XML/200407"><Award><DP>83</DP></Award></GAEB>)", "GAEB",
         "http://www.gaeb.de/GAEB_DA_XML/200407", true},
        {"no namespace", "<GAEB><Award><DP>83</DP></Award></GAEB>", "GAEB", "", true},
        {"prefixed throughout",
         R"(<g:GAEB xmlns:g="http://www.gaeb.de/GAEB_DA_XML/DA84/3.3"><g:Award><g:DP>83</g:DP></g:Award></g:GAEB>)",
         "g:GAEB", "http://www.gaeb.de/GAEB_DA_XML/DA84/3.3", true},
        {"other prefix, same namespace",
         R"(<GAEB xmlns="urn:a"><x:Award xmlns:x="urn:a"><DP>83</DP><x:DP>84</x:DP></x:Award></GAEB>)", "GAEB", "urn:a",
         true},
        {"default namespace declared again alike",
         R"(<GAEB xmlns="urn:a"><Award xmlns="urn:a"><DP>83</DP></Award></GAEB>)", "GAEB", "urn:a", true},
        {"child in another default namespace", R"(<GAEB xmlns="urn:a"><Award xmlns="urn:b"><DP>83</DP></Award></GAEB>)",
         "GAEB", "urn:a", false},
        {"child with a prefix of another namespace",
         R"(<GAEB xmlns="urn:a"><o:Award xmlns:o="urn:b"><o:DP>83</o:DP></o:Award></GAEB>)", "GAEB", "urn:a", false},
        {"child taken out of the namespace", R"(<GAEB xmlns="urn:a"><Award xmlns=""><DP>83</DP></Award></GAEB>)",
         "GAEB", "urn:a", false},
        {"same prefix bound anew",
         R"(<g:GAEB xmlns:g="urn:a"><g:Award xmlns:g="urn:b"><g:DP>83</g:DP></g:Award></g:GAEB>)", "g:GAEB", "urn:a",
         false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc = XmlDocument::fromBytes(c.xml);
        XmlNode root = doc.root();
        EXPECT_EQ(root.name(), c.rootName);
        EXPECT_EQ(root.localName(), "GAEB");
        EXPECT_EQ(root.namespaceUri(), c.rootUri);
        XmlNode award = root.child("Award");
        EXPECT_EQ(award.exists(), c.awardFound);
        EXPECT_EQ(root.find("Award").has_value(), c.awardFound);
        EXPECT_EQ(std::distance(root.children("Award").begin(), root.children("Award").end()), c.awardFound ? 1 : 0);
        EXPECT_EQ(root.children().begin() != root.children().end(), true);  // every child element is visited
        if (c.awardFound) {
            EXPECT_EQ(award.localName(), "Award");
            EXPECT_EQ(award.value("DP"), "83");  // the first DP of the namespace
            EXPECT_EQ(award.namespaceUri(), c.rootUri);
        } else {
            XmlNode other = *root.children().begin();
            EXPECT_EQ(other.localName(), "Award");
            EXPECT_NE(other.namespaceUri(), c.rootUri);
            EXPECT_EQ(other.value("DP"), "83");  // inside that namespace the lookup works as ever
        }
    }
}

TEST(XmlNodeLookup, PrefixesAndTheXmlNamespace) {
    // xmlns:g binds the prefix g and sets no default namespace. Plain therefore has no namespace
    // and does not match its parent's urn:g.
    XmlDocument doc = XmlDocument::fromBytes(
        R"(<g:GAEB xmlns:g="urn:g" xml:lang="de"><g:Award><Plain/><xml:Odd/></g:Award></g:GAEB>)");
    XmlNode award = doc.root().child("Award");
    EXPECT_EQ(award.name(), "g:Award");
    EXPECT_EQ(award.prefix(), "g");
    EXPECT_EQ(award.localName(), "Award");
    EXPECT_EQ(doc.root().attribute("xml:lang"), "de");
    EXPECT_FALSE(doc.root().attribute("lang").has_value());  // attributes go by the name as written
    // An element without prefix under a prefixed parent is in no namespace here.
    EXPECT_FALSE(award.child("Plain").exists());
    // Plain has to be fetched through the unnamed range, as the lookup by name just failed to find
    // it.
    XmlNode plain = *award.children().begin();
    EXPECT_EQ(plain.namespaceUri(), "");
    // The prefix xml is bound to this address by the XML standard and needs no declaration.
    EXPECT_EQ((*std::next(award.children().begin())).namespaceUri(), "http://www.w3.org/XML/1998/namespace");
}

// Documents without prefixed element names take a faster lookup; a prefixed
// name anywhere, whatever colons stand before it, keeps the full rules.
TEST(XmlNodeLookup, PrefixedNamesAreFoundWhateverColonsStandElsewhere) {
    // Both Award elements belong to urn:a, one through its prefix and one through the default
    // namespace. A lookup that ignored prefixes would miss the first and return 84 instead of 83.
    const std::string tail = R"(<x:Award xmlns:x="urn:a"><DP>83</DP></x:Award><Award><DP>84</DP></Award></GAEB>)";
    // Colons stand in text, attribute values and comments before the first prefixed element name.
    // None of them may lead to the conclusion that the document has no prefixes.
    const std::string prefixed[] = {
        R"(<GAEB xmlns="urn:a">)" + tail,
        R"(<GAEB xmlns="urn:a"><Note>Zeit: 12:00 a:b</Note>)" + tail,
        R"(<GAEB xmlns="urn:a" a="b:c" d='e:f'><Note>::::</Note>)" + tail,
        R"(<GAEB xmlns="urn:a"><Note>x</Note><!-- a:b -->)" + tail,
        R"(<?xml version="1.0"?><!-- c:d --><GAEB xmlns="urn:a"><Note>a:b:c:</Note>)" + tail,
    };
    for (const std::string& xml : prefixed) {
        SCOPED_TRACE(xml);
        XmlDocument doc = XmlDocument::fromBytes(xml);
        EXPECT_EQ(doc.root().child("Award").value("DP"), "83");  // the prefixed one comes first
        // Counting both shows that the named range follows the same rules as child().
        EXPECT_EQ(std::distance(doc.root().children("Award").begin(), doc.root().children("Award").end()), 2);
    }
    // Without prefixes a default namespace declared on a child still counts.
    const std::string plain[] = {
        R"(<GAEB xmlns="urn:a"><Award xmlns="urn:b"><DP>83</DP></Award><Award><DP>84</DP></Award></GAEB>)",
        R"(<GAEB xmlns="urn:a" n="a:b"><!-- x:y --><Award xmlns="urn:b"><DP>83</DP></Award><Note>a:b</Note>)"
        R"(<Award a="1" xmlns="urn:a"><DP>84</DP></Award></GAEB>)",
    };
    // The first Award is in urn:b and must be passed over, although no name here has a prefix, so
    // 84 is the right answer. In the second document the matching Award declares urn:a again after
    // another attribute.
    for (const std::string& xml : plain) {
        SCOPED_TRACE(xml);
        XmlDocument doc = XmlDocument::fromBytes(xml);
        EXPECT_EQ(doc.root().child("Award").value("DP"), "84");
        // The length 7 covers "Award", the NUL and the x. A comparison that stopped at the NUL
        // would wrongly find Award.
        EXPECT_FALSE(doc.root().child(std::string_view("Award\0x", 7)).exists());  // no name holds a NUL
        EXPECT_EQ(std::distance(doc.root().children("Award").begin(), doc.root().children("Award").end()), 1);
        // The first child element is the Award in urn:b. Its DP inherits that default namespace
        // and is found from there.
        EXPECT_EQ((*doc.root().children().begin()).child("DP").text(), "83");  // inside urn:b as ever
    }
}
