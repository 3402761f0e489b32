// The XML stream parser against expat: for well-formed parts both must
// report the same elements, attributes and text, however the input is cut;
// malformed parts must be refused with a reason and the line.
#include <expat.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spreadsheet/xml_stream.hpp"

namespace {

using lv::xl::XmlStream;

// What a parser reported, one line per event; adjacent text joined.
struct Log : lv::xl::XmlHandler {
    std::string events;
    std::string pendingText;
    void flush() {
        if (!pendingText.empty()) events += "T[" + pendingText + "]\n";
        pendingText.clear();
    }
    void start(const char* name, const char** atts) override {
        flush();
        events += std::string("S ") + name;
        for (; *atts; atts += 2) events += std::string(" ") + atts[0] + "=[" + atts[1] + "]";
        events += "\n";
    }
    void end(const char* name) override {
        flush();
        events += std::string("E ") + name + "\n";
    }
    void text(const char* s, std::size_t n) override { pendingText.append(s, n); }
};

// expat's view, names by local name as the workbook readers take them.
bool expatEvents(const std::string& xml, std::string& out) {
    Log log;
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetUserData(p, &log);
    XML_SetElementHandler(
        p, [](void* u, const char* n, const char** a) { static_cast<Log*>(u)->start(lv::xl::localName(n), a); },
        [](void* u, const char* n) { static_cast<Log*>(u)->end(lv::xl::localName(n)); });
    XML_SetCharacterDataHandler(
        p, [](void* u, const char* s, int n) { static_cast<Log*>(u)->text(s, static_cast<std::size_t>(n)); });
    const bool ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(p);
    log.flush();
    out = log.events;
    return ok;
}

// Ours, fed in pieces of `piece` bytes (0: all at once).
std::string streamEvents(const std::string& xml, std::size_t piece, int maxDepth = 1000) {
    Log log;
    XmlStream s(log, maxDepth);
    if (piece == 0) {
        s.feed(xml.data(), xml.size());
    } else {
        for (std::size_t i = 0; i < xml.size(); i += piece) s.feed(xml.data() + i, std::min(piece, xml.size() - i));
    }
    s.finish();
    log.flush();
    return log.events;
}

TEST(XmlStream, ReportsWhatExpatReportsHoweverTheInputIsCut) {
    const std::vector<std::string> documents = {
        "<a/>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a>x</a>\n",
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><f>ROUND($C$1*$E$1,2)</f><v>3.5</v></c>"
        "</row></sheetData></worksheet>",
        // prefixes, single quotes, blanks around '=', empty values
        "<x:worksheet xmlns:x='urn:x'><x:c  r = 'A1'  t=\"\" /><x:v>1</x:v></x:worksheet>",
        // the predefined entities and character references in text and attributes
        "<si><t a=\"&lt;&amp;&gt;&quot;&apos;&#65;&#x42;&#xe4;\">&lt;b&gt; &amp; &#8364; &#x1F600; &#9;</t></si>",
        // line ends: CR LF and CR become LF in text, blanks in attributes; tabs too
        "<t a=\"1\r\n2\r3\t4\n5\">x\r\ny\rz\n</t>",
        // character references to line ends stay as they are
        "<t a=\"&#13;&#10;&#9;\">&#13;&#10;</t>",
        // CDATA, comments and processing instructions
        "<!-- vorn --><a><![CDATA[<b>&amp;\r\n]]]]><![CDATA[>]]><!-- - x - --><?pi data?>z</a><!-- hinten -->\n",
        // UTF-8 text of every length, cut anywhere
        "<t>Straßenbau Größe € 漢 😀 ÄÖÜ</t>",
        "<t x=\"Maß ä\">ä</t>",
        // whitespace around the root and in end tags, '>' in text and attributes
        " \n\t<a b=\"x>y\" c='\"'>1 > 0</a >\r\n ",
        // deep enough to need the stack, with text between
        "<a><b><c><d>1</d>2</c>3</b>4</a>",
    };
    for (const std::string& doc : documents) {
        std::string expected;
        ASSERT_TRUE(expatEvents(doc, expected)) << doc;
        for (std::size_t piece : {0u, 1u, 2u, 3u, 7u})
            EXPECT_EQ(streamEvents(doc, piece), expected) << doc << " in pieces of " << piece;
    }
}

TEST(XmlStream, LongConstructsAcrossManyPieces) {
    // a tag, a comment, an attribute and a text each far longer than a piece
    const std::string big(200000, 'x');
    const std::string doc = "<a v=\"" + big + "&amp;\" w='>'><!--" + big + "--><b>" + big + "&#228;" + big +
                            "</b><![CDATA[" + big + "]]></a>";
    std::string expected;
    ASSERT_TRUE(expatEvents(doc, expected));
    EXPECT_EQ(streamEvents(doc, 4096), expected);
    EXPECT_EQ(streamEvents(doc, 65536), expected);
}

struct Bad {
    const char* xml;
    const char* reason;
};

TEST(XmlStream, RefusesWhatIsNotWellFormedNamingTheFault) {
    const Bad cases[] = {
        {"", "kein Element gefunden"},
        {"  \n ", "kein Element gefunden"},
        {"<a>", "<a> wird nicht geschlossen"},
        {"<a><b></a></b>", "</a> passt nicht zu <b>"},
        {"<a></a></a>", "</a> ohne Anfang"},
        {"<a/><b/>", "zweites Wurzelelement"},
        {"x<a/>", "Text außerhalb des Wurzelelements"},
        {"<a/>x", "Text außerhalb des Wurzelelements"},
        {"<a b=1/>", "nicht in Anführungszeichen"},
        {"<a b/>", "'=' fehlt"},
        {"<a b=\"1\"c=\"2\"/>", "ungültiges Attribut"},
        {"<a b=\"<\"/>", "'<' in einem Attributwert"},
        {"<1a/>", "ungültiger Elementname"},
        {"< a/>", "ungültiger Elementname"},
        {"<a>&nbsp;</a>", "unbekannte Entität &nbsp;"},
        {"<a>&amp</a>", "ungültiger Verweis"},
        {"<a>&#0;</a>", "ungültiger Zeichenverweis"},
        {"<a>&#xD800;</a>", "ungültiger Zeichenverweis"},
        {"<a>&#x110000;</a>", "ungültiger Zeichenverweis"},
        {"<a>&#12a;</a>", "ungültiger Zeichenverweis"},
        {"<a>\x01</a>", "Steuerzeichen 1"},
        {"<a b=\"\x02\"/>", "Steuerzeichen 2"},
        {"<a>\xC3</a>", "ungültiges UTF-8"},
        {"<a>\xFF</a>", "ungültiges UTF-8"},
        {"<a>\xEF\xBF\xBE</a>", "ungültiges Zeichen"},
        {"<a><!-- offen</a>", "endet mitten in einer Markierung"},
        {"<a><![CDATA[offen</a>", "endet mitten in einer Markierung"},
        {"<![CDATA[x]]><a/>", "Text außerhalb des Wurzelelements"},
        {"<a><!ENTITY x></a>", "ungültige Markierung"},
        {"<a b=\"1></a>", "endet mitten in einer Markierung"},
        {"<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>", "DOCTYPE nicht erlaubt"},
    };
    for (const Bad& c : cases) {
        std::string ignored;
        // expat refuses every one of them too (the document type for its entity)
        if (std::string(c.xml).find("DOCTYPE") == std::string::npos) {
            EXPECT_FALSE(expatEvents(c.xml, ignored)) << c.xml;
        }
        for (std::size_t piece : {0u, 1u}) {
            try {
                streamEvents(c.xml, piece);
                ADD_FAILURE() << "nicht abgelehnt: " << c.xml;
            } catch (const lv::xl::XmlSyntaxError& e) {
                EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.xml << ": " << e.what();
            }
        }
    }
}

TEST(XmlStream, NamesTheLineOfTheFaultAcrossPieces) {
    const std::string doc = "<a>\n<b>\r\n\n<c>\n</b></a>";
    for (std::size_t piece : {0u, 1u, 5u}) {
        try {
            streamEvents(doc, piece);
            ADD_FAILURE();
        } catch (const lv::xl::XmlSyntaxError& e) {
            EXPECT_EQ(e.line(), 5) << piece;
        }
    }
}

TEST(XmlStream, RefusesNestingBeyondTheLimit) {
    std::string ok, deep;
    for (int i = 0; i < 10; ++i) ok += "<a>";
    for (int i = 0; i < 10; ++i) ok += "</a>";
    EXPECT_NO_THROW(streamEvents(ok, 0, 10));
    deep = "<a>" + ok + "</a>";
    EXPECT_THROW(streamEvents(deep, 0, 10), lv::xl::XmlTooDeep);
    EXPECT_THROW(streamEvents(deep, 1, 10), lv::xl::XmlTooDeep);
}

TEST(XmlStream, RefusesAConstructLongerThan32Megabytes) {
    Log log;
    XmlStream s(log, 1000);
    const std::string start = "<a><!--";
    s.feed(start.data(), start.size());
    const std::string chunk(1 << 20, 'x');
    EXPECT_THROW(
        {
            for (int i = 0; i < 40; ++i) s.feed(chunk.data(), chunk.size());
        },
        lv::xl::XmlSyntaxError);
}

}  // namespace
