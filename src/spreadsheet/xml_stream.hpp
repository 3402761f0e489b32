#pragma once
// The streaming XML parser for the large parts of a workbook (sheets, shared
// strings, an OpenDocument's content). Parts are UTF-8 and never declare a
// document type, so the parser knows only the five predefined entities and
// character references; that keeps it small, fast on half a million rows and
// closed to entity expansion. It checks what makes a document well-formed
// (matching tags, quoted attributes, valid characters and UTF-8, one root)
// and refuses the rest with a German reason and the line.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace lv::xl {

// The local part of a name ("x:row" -> "row").
inline const char* localName(const char* name) {
    const char* local = name;
    for (const char* p = name; *p; ++p)
        if (*p == ':') local = p + 1;
    return local;
}

// Receives a streamed part's elements. Names come by local name ("x:row"
// as "row"); attributes as name/value pairs (names as written) ending in a
// null. Pointers are valid during the call only. Text may come in pieces.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void start(const char* name, const char** atts) = 0;
    virtual void end(const char* name) = 0;
    virtual void text(const char* s, std::size_t n) = 0;
};

// A part that is no well-formed XML (or declares a document type).
class XmlSyntaxError : public std::runtime_error {
public:
    XmlSyntaxError(const std::string& reason, long line) : std::runtime_error(reason), line_(line) {}
    long line() const { return line_; }

private:
    long line_;
};
// Elements nested deeper than allowed.
class XmlTooDeep : public std::runtime_error {
public:
    XmlTooDeep() : std::runtime_error("zu tief verschachtelt") {}
};

class XmlStream {
public:
    XmlStream(XmlHandler& handler, int maxDepth);
    // The next piece of the part, cut anywhere.
    void feed(const char* data, std::size_t n);
    // The end of the part.
    void finish();

private:
    // Where the construct at `p` ends, or null when the input ends first
    // (`final`: no more input will come).
    const char* content(const char* p, const char* end, bool final);
    const char* markup(const char* p, const char* end, bool final);
    void cdataText(const char* begin, const char* end);
    const char* startTag(const char* p, const char* gt);
    const char* endTag(const char* p, const char* gt);
    void closeElement();
    // One character (or entity) of text or an attribute value, appended;
    // null when the input ends first.
    const char* special(const char* p, const char* end, bool final, std::string& out, bool attribute);
    std::size_t parse(const char* b, const char* end, bool final);
    [[noreturn]] void fail(const char* at, const std::string& reason) const;

    XmlHandler& h_;
    int maxDepth_;
    std::string pending_;  // input not yet taken: a construct the last piece cut
    // how far the construct at the front of pending_ was already searched for its end
    std::size_t scanned_ = 0;
    char quote_ = 0;
    // where the current input starts, for line numbers in messages
    const char* base_ = nullptr;
    long line_ = 1;
    bool started_ = false, rootSeen_ = false, rootClosed_ = false;
    std::string names_;                  // open elements' names, each ended by '\0'
    std::vector<std::uint32_t> starts_;  // where each open name starts in names_
    std::string attrs_, piece_;
    std::vector<std::size_t> attrAt_;
    std::vector<const char*> atts_;
};

}  // namespace lv::xl
