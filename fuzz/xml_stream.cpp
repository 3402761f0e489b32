// The XML stream parser of the workbook readers against expat on any bytes:
// whatever expat takes as a well-formed document (without a document type,
// nested within the limit), the stream parser must take too and report the
// same elements, attributes and text, however the input is cut.
#include <expat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "fuzz_support.hpp"
#include "spreadsheet/xml_stream.hpp"

namespace {

constexpr int kDepth = 1000;

// Either parser may deliver one run of text in several calls, so pieces are pooled until the next
// tag: "ab" and "a" then "b" both log as T[ab]. Logs can then be compared as plain strings.
struct Log : lv::xl::XmlHandler {
    std::string events, pendingText;
    int depth = 0, deepest = 0;
    void flush() {
        if (!pendingText.empty()) events += "T[" + pendingText + "]\n";
        pendingText.clear();
    }
    void start(const char* name, const char** atts) override {
        flush();
        // Incremented before the comparison, so the root counts as depth 1 and an empty document
        // leaves deepest at 0.
        deepest = std::max(deepest, ++depth);
        events += std::string("S ") + name;
        // The array alternates name and value and ends with a null pointer.
        for (; *atts; atts += 2) events += std::string(" ") + atts[0] + "=[" + atts[1] + "]";
        events += "\n";
    }
    void end(const char* name) override {
        flush();
        --depth;
        events += std::string("E ") + name + "\n";
    }
    void text(const char* s, std::size_t n) override { pendingText.append(s, n); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view xml = lv::fuzz::bytesOf(data, size);
    Log expat;
    bool doctype = false;
    struct Ctx {
        Log* log;
        bool* doctype;
    } ctx{&expat, &doctype};
    XML_Parser p = XML_ParserCreate("UTF-8");
    XML_SetUserData(p, &ctx);
    XML_SetElementHandler(
        p, [](void* u, const char* n, const char** a) { static_cast<Ctx*>(u)->log->start(lv::xl::localName(n), a); },
        [](void* u, const char* n) { static_cast<Ctx*>(u)->log->end(lv::xl::localName(n)); });
    XML_SetCharacterDataHandler(
        p, [](void* u, const char* s, int n) { static_cast<Ctx*>(u)->log->text(s, static_cast<std::size_t>(n)); });
    XML_SetStartDoctypeDeclHandler(
        p, [](void* u, const char*, const char*, const char*, int) { *static_cast<Ctx*>(u)->doctype = true; });
    const bool expatTakes = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK &&
                            !doctype && expat.deepest <= kDepth;
    XML_ParserFree(p);
    expat.flush();

    Log ours;
    bool oursTakes = true;
    const std::size_t cut = size > 0 ? data[size - 1] % (size + 1) : 0;
    try {
        lv::xl::XmlStream s(ours, kDepth);
        s.feed(xml.data(), cut);
        s.feed(xml.data() + cut, size - cut);
        s.finish();
    } catch (const lv::xl::XmlSyntaxError&) {
        oursTakes = false;
    } catch (const lv::xl::XmlTooDeep&) {
        oursTakes = false;
    }
    ours.flush();
    if (expatTakes && (!oursTakes || ours.events != expat.events)) std::abort();
    return 0;
}
