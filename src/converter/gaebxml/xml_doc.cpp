#include "converter/gaebxml/xml_doc.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/codepage.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"

namespace lv::gaebxml {

namespace {

constexpr std::size_t npos = std::string::npos;

// ---------------------------------------------------------------- names

// Whether the NUL-terminated `s` equals `v`.
bool equals(const char* s, std::string_view v) {
    // names are short: a plain loop is cheaper than a library call
    for (char c : v) {
        if (*s == '\0' || *s != c) return false;
        ++s;
    }
    return *s == '\0';
}

// The first ':' of a name, or nullptr.
const char* colonIn(const char* name) { return std::strchr(name, ':'); }

bool localNameIs(const char* name, std::string_view local) {
    if (equals(name, local)) return true;  // the usual case: no prefix
    const char* colon = colonIn(name);
    return colon && equals(colon + 1, local);
}

std::string_view prefixOf(const char* name) {
    const char* colon = colonIn(name);
    return colon ? std::string_view(name, static_cast<std::size_t>(colon - name)) : std::string_view();
}

// Whether an attribute of this name binds `prefix` ("" = the default namespace).
bool declares(const char* attrName, std::string_view prefix) {
    if (attrName[0] != 'x' || std::strncmp(attrName, "xmlns", 5) != 0) return false;
    if (prefix.empty()) return attrName[5] == '\0';
    return attrName[5] == ':' && equals(attrName + 6, prefix);
}

bool declaresPrefix(pugi::xml_node e, std::string_view prefix) {
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
        if (declares(a.name(), prefix)) return true;
    return false;
}

// Blanks alone (the text the parser keeps for an element holding nothing else).
bool onlyBlanks(std::string_view t) {
    for (char c : t)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

bool isText(pugi::xml_node n) {
    const pugi::xml_node_type t = n.type();
    return t == pugi::node_pcdata || t == pugi::node_cdata;
}

// ---------------------------------------------------------------- failures

[[noreturn]] void failAtLine(std::size_t line, const std::string& what) {
    throw XmlError("XML-Fehler in Zeile " + std::to_string(line) + ": " + what + ".");
}

// Each byte of `w` that is zero is marked by its top bit; the lowest mark is
// exact (higher ones may be false).
inline std::uint64_t zeroBytes(std::uint64_t w) { return (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull; }
constexpr std::uint64_t everyByte(unsigned char c) { return 0x0101010101010101ull * c; }

std::size_t countNewlines(const char* p, const char* end) {
    std::size_t n = 0;
    while (p < end && (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
        ++n;
        ++p;
    }
    return n;
}

// The 1-based line of a byte offset into bytes that are still as read.
std::size_t lineAt(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + countNewlines(text.data(), text.data() + offset);
}

const char* describe(pugi::xml_parse_status s) {
    switch (s) {
    case pugi::status_out_of_memory: return "nicht genügend Arbeitsspeicher";
    case pugi::status_unrecognized_tag: return "unbekannte Art von Markierung";
    case pugi::status_bad_pi: return "fehlerhafte Verarbeitungsanweisung oder XML-Deklaration";
    case pugi::status_bad_comment: return "fehlerhafter Kommentar";
    case pugi::status_bad_cdata: return "fehlerhafter CDATA-Abschnitt";
    case pugi::status_bad_doctype: return "DOCTYPE nicht erlaubt";
    case pugi::status_bad_pcdata: return "fehlerhafter Textinhalt";
    case pugi::status_bad_start_element: return "fehlerhaftes Start-Tag";
    case pugi::status_bad_attribute: return "fehlerhaftes Attribut";
    case pugi::status_bad_end_element: return "fehlerhaftes End-Tag";
    case pugi::status_end_element_mismatch: return "End-Tag fehlt oder passt nicht zum Start-Tag";
    case pugi::status_no_document_element: return "kein Wurzelelement";
    default: return "das Dokument kann nicht gelesen werden";
    }
}

// ---------------------------------------------------------------- encodings

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of encoding="…" in the XML declaration at the start of 8-bit
// bytes; nothing when there is no declaration or it names no encoding.
std::optional<std::string_view> declaredEncoding(std::string_view b) {
    if (b.size() < 6 || b.substr(0, 5) != "<?xml" || !isXmlSpace(b[5])) return std::nullopt;
    // A declaration is short; one that does not end soon is left to the
    // parser, which reports it.
    std::size_t end = b.substr(0, 4096).find("?>");
    if (end == npos) return std::nullopt;
    std::string_view decl = b.substr(0, end);
    std::size_t at = decl.find("encoding");
    if (at == npos) return std::nullopt;
    std::size_t i = at + 8;
    while (i < decl.size() && isXmlSpace(decl[i])) ++i;
    if (i >= decl.size() || decl[i] != '=') return std::nullopt;
    ++i;
    while (i < decl.size() && isXmlSpace(decl[i])) ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return std::nullopt;
    std::size_t close = decl.find(decl[i], i + 1);
    if (close == npos) return std::nullopt;
    return decl.substr(i + 1, close - i - 1);
}

struct Detected {
    XmlEncoding encoding = XmlEncoding::Utf8;
    std::size_t bom = 0;  // bytes of the byte-order mark
};

// A byte-order mark decides; else UTF-16 shows in its first character (a
// document starts with '<'); else the declaration names the encoding; without
// one the document is UTF-8.
Detected detectEncoding(std::string_view b) {
    auto u = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) return {XmlEncoding::Utf8, 3};
    if (b.size() >= 2 && u(0) == 0xFF && u(1) == 0xFE) return {XmlEncoding::Utf16LE, 2};
    if (b.size() >= 2 && u(0) == 0xFE && u(1) == 0xFF) return {XmlEncoding::Utf16BE, 2};
    if (b.size() >= 2 && u(0) != 0 && u(1) == 0) return {XmlEncoding::Utf16LE, 0};
    if (b.size() >= 2 && u(0) == 0 && u(1) != 0) return {XmlEncoding::Utf16BE, 0};

    std::optional<std::string_view> declared = declaredEncoding(b);
    if (!declared) return {};
    const std::string name = upperAscii(*declared);
    static const char* const utf8[] = {"UTF-8", "UTF8", "US-ASCII", "ASCII"};
    static const char* const latin1[] = {"ISO-8859-1", "ISO8859-1", "ISO_8859-1", "LATIN1",    "LATIN-1",
                                         "L1",         "CP819",     "IBM819",     "ISO-IR-100"};
    static const char* const cp1252[] = {"WINDOWS-1252", "CP1252", "X-CP1252"};
    for (const char* n : utf8)
        if (name == n) return {};
    for (const char* n : latin1)
        if (name == n) return {XmlEncoding::Latin1, 0};
    for (const char* n : cp1252)
        if (name == n) return {XmlEncoding::Windows1252, 0};
    if (name.rfind("UTF-16", 0) == 0 || name.rfind("UTF16", 0) == 0 || name == "UNICODE")
        throw XmlError("Die Datei ist als \"" + std::string(*declared) +
                       "\" ausgewiesen, ihre Zeichen sind aber nicht in UTF-16 geschrieben.");
    throw XmlError("Die Zeichenkodierung \"" + std::string(*declared) + "\" der XML-Datei wird nicht unterstützt.");
}

void putUtf8(std::string& out, std::size_t& w, char32_t c) {
    if (c < 0x80) {
        out[w++] = static_cast<char>(c);
    } else if (c < 0x800) {
        out[w++] = static_cast<char>(0xC0 | (c >> 6));
        out[w++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out[w++] = static_cast<char>(0xE0 | (c >> 12));
        out[w++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[w++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out[w++] = static_cast<char>(0xF0 | (c >> 18));
        out[w++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[w++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[w++] = static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t utf8Size(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// UTF-16 to UTF-8. Measured first, so the result is allocated once at its
// final size.
std::string fromUtf16(std::string_view b, bool littleEndian) {
    if (b.size() % 2 != 0) {
        std::size_t lines = 1;
        for (std::size_t i = 0; i + 1 < b.size(); i += 2)
            if ((littleEndian ? b[i] == '\n' && b[i + 1] == 0 : b[i] == 0 && b[i + 1] == '\n')) ++lines;
        failAtLine(lines, "Die Datei endet mitten in einem UTF-16-Zeichen");
    }
    auto unit = [&](std::size_t i) -> char32_t {
        auto lo = static_cast<unsigned char>(b[littleEndian ? i : i + 1]);
        auto hi = static_cast<unsigned char>(b[littleEndian ? i + 1 : i]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    // Calls f with every character; returns the index of a broken surrogate pair, or npos.
    auto walk = [&](auto&& f) -> std::size_t {
        for (std::size_t i = 0; i < b.size(); i += 2) {
            char32_t c = unit(i);
            if (c >= 0xD800 && c <= 0xDBFF) {
                if (i + 2 >= b.size()) return i;
                char32_t d = unit(i + 2);
                if (d < 0xDC00 || d > 0xDFFF) return i;
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i += 2;
            } else if (c >= 0xDC00 && c <= 0xDFFF) {
                return i;
            }
            f(c);
        }
        return npos;
    };
    std::size_t size = 0, lines = 1;
    std::size_t bad = walk([&](char32_t c) {
        size += utf8Size(c);
        if (c == '\n') ++lines;
    });
    if (bad != npos) failAtLine(lines, "ungültiges UTF-16-Zeichen (ein Ersatzzeichen ohne sein Gegenstück)");
    std::string out(size, '\0');
    std::size_t w = 0;
    walk([&](char32_t c) { putUtf8(out, w, c); });
    return out;
}

std::string fromLatin1(std::string_view b) {
    std::size_t size = b.size();
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80) ++size;
    std::string out(size, '\0');
    std::size_t w = 0;
    for (char c : b) putUtf8(out, w, static_cast<unsigned char>(c));
    return out;
}

// The offset of the first byte that is not valid UTF-8 or is a NUL (no XML
// document holds one, and the parser would take it for the end); npos when
// there is none.
std::size_t firstBadByte(std::string_view s, bool& isNul) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII without NUL, eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            const std::uint64_t hasZero = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
            if ((w & 0x8080808080808080ull) != 0 || hasZero != 0) break;
            i += 8;
        }
        if (i >= n) break;
        unsigned char c = p[i];
        if (c == 0) {
            isNul = true;
            return i;
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;  // no overlong forms
            else if (c == 0xED)
                hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;  // nothing beyond U+10FFFF
        } else {
            return i;
        }
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return i;
        for (std::size_t k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return i;
        i += len;
    }
    return npos;
}

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view what) {
    if (s.size() - at < what.size()) return false;
    for (std::size_t k = 0; k < what.size(); ++k) {
        char c = s[at + k];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != what[k]) return false;
    }
    return true;
}

// Looks at what comes before the root element: a document type declaration
// is refused before the parser sees it (it could define entities), and text
// there is not XML. Broken declarations, comments or instructions are left to
// the parser, which reports them.
void screenProlog(std::string_view s) {
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && isXmlSpace(s[i])) ++i;
        if (i >= s.size()) return;
        if (s.compare(i, 2, "<?") == 0) {
            std::size_t end = s.find("?>", i + 2);
            if (end == npos) return;
            i = end + 2;
        } else if (s.compare(i, 4, "<!--") == 0) {
            std::size_t end = s.find("-->", i + 4);
            if (end == npos) return;
            i = end + 3;
        } else if (startsWithNoCase(s, i, "<!DOCTYPE")) {
            failAtLine(lineAt(s, i), "DOCTYPE nicht erlaubt");
        } else if (s[i] != '<') {
            failAtLine(lineAt(s, i), "Text vor dem Wurzelelement");
        } else {
            return;
        }
    }
}

// Counts the elements and their nesting before the parser builds the tree,
// whose nodes take many times the bytes of their tags: a document beyond
// the limits is refused here. Markup the parser would
// reject is left to it.
void screenMarkup(std::string_view s, const XmlLimits& limits) {
    const char* const b = s.data();
    const std::size_t n = s.size();
    std::size_t i = 0, depth = 0, elements = 0;
    // The end of a construct that runs to `close`, or npos.
    auto after = [&](std::size_t from, std::string_view close) {
        const std::size_t end = s.find(close, from);
        return end == npos ? npos : end + close.size();
    };
    for (;;) {
        // Tags mostly follow one another directly: look at the next byte
        // before searching.
        const char* lt = i >= n        ? nullptr
                         : b[i] == '<' ? b + i
                                       : static_cast<const char*>(std::memchr(b + i, '<', n - i));
        if (!lt) return;
        i = static_cast<std::size_t>(lt - b);
        const char next = i + 1 < n ? b[i + 1] : '\0';
        if (next == '!' || next == '?') {
            std::size_t end;
            if (next == '?')
                end = after(i + 2, "?>");
            else if (s.compare(i, 4, "<!--") == 0)
                end = after(i + 4, "-->");
            else if (s.compare(i, 9, "<![CDATA[") == 0)
                end = after(i + 9, "]]>");
            else
                end = after(i + 2, ">");
            if (end == npos) return;
            i = end;
            continue;
        }
        // The tag ends at the first '>' outside quoted attribute values.
        std::size_t j = i + 1;
        for (; j < n; ++j) {
            if constexpr (std::endian::native == std::endian::little) {
                // skip eight bytes at a time up to the next '>' or quote
                while (n - j >= 8) {
                    std::uint64_t w;
                    std::memcpy(&w, b + j, 8);
                    const std::uint64_t m =
                        zeroBytes(w ^ everyByte('>')) | zeroBytes(w ^ everyByte('"')) | zeroBytes(w ^ everyByte('\''));
                    if (m) {
                        j += static_cast<std::size_t>(std::countr_zero(m)) / 8;
                        break;
                    }
                    j += 8;
                }
                if (j >= n) break;
            }
            const char c = b[j];
            if (c == '>') break;
            if (c == '"' || c == '\'') {
                const char* q = static_cast<const char*>(std::memchr(b + j + 1, c, n - j - 1));
                if (!q) return;
                j = static_cast<std::size_t>(q - b);
            }
        }
        if (j >= n) return;
        if (next == '/') {
            if (depth > 0) --depth;
        } else {
            if (++elements > limits.maxElements)
                failAtLine(lineAt(s, i), "mehr als " + std::to_string(limits.maxElements) + " Elemente");
            if (b[j - 1] != '/' && ++depth > static_cast<std::size_t>(limits.maxDepth))
                failAtLine(lineAt(s, i),
                           "Elemente tiefer als " + std::to_string(limits.maxDepth) + " Ebenen verschachtelt");
        }
        i = j + 1;
    }
}

// Whether an element name in `s` may hold a prefix. Every ':' is traced back
// over the characters a name can hold: one reached straight from a '<' (or
// "</") belongs to a tag's name; one that stops at a blank, quote, '=' or '>'
// sits in text or an attribute. Comments and the like are taken as prefixed
// names when in doubt, which only costs the faster lookup.
bool mayHavePrefixedElement(std::string_view s) {
    const char* const b = s.data();
    const char* const end = b + s.size();
    const char* floor = b;  // a trace that reaches an earlier colon ends as that one did
    for (const char* p = b; (p = static_cast<const char*>(std::memchr(p, ':', static_cast<std::size_t>(end - p))));
         ++p) {
        const char* q = p;
        for (;;) {
            if (q == floor) {
                if (floor == b) return true;  // the start: no tag seen, so no decision
                break;
            }
            const char c = *--q;
            if (c == '<') return true;
            if (isXmlSpace(c) || c == '"' || c == '\'' || c == '=' || c == '>') break;
        }
        floor = p;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- XmlNode

std::string_view XmlNode::name() const { return n_.name(); }

std::string_view XmlNode::localName() const {
    const char* nm = n_.name();
    if (unprefixed_) return nm;  // element names hold no ':', other nodes have none
    const char* colon = colonIn(nm);
    return colon ? std::string_view(colon + 1) : std::string_view(nm);
}

std::string_view XmlNode::prefix() const { return prefixOf(n_.name()); }

std::string_view XmlNode::namespaceUri() const {
    if (!isElement()) return {};
    const std::string_view pre = prefix();
    for (pugi::xml_node e = n_; e.type() == pugi::node_element; e = e.parent())
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
            if (declares(a.name(), pre)) return a.value();
    if (pre == "xml") return "http://www.w3.org/XML/1998/namespace";
    return {};
}

bool XmlNode::sameNamespaceAsChild(pugi::xml_node c, const char* childName) const {
    // A child with the parent's prefix shares its namespace unless it binds
    // that prefix anew; only then, or with another prefix, are the URIs needed.
    const std::string_view cp = prefixOf(childName);
    if (cp == prefix() && !declaresPrefix(c, cp)) return true;
    return XmlNode(c).namespaceUri() == namespaceUri();
}

bool XmlNode::isNamedChild(pugi::xml_node c, std::string_view localName) const {
    if (unprefixed_) return isNamedUnprefixedChild(c, localName);
    if (c.type() != pugi::node_element) return false;
    const char* nm = c.name();
    return localNameIs(nm, localName) && sameNamespaceAsChild(c, nm);
}

bool XmlNode::sharesDefaultNamespace(pugi::xml_node c) const {
    // the library's own search for the one attribute that could matter
    return !c.attribute("xmlns") || XmlNode(c).namespaceUri() == namespaceUri();
}

bool XmlNode::isNamedUnprefixedChild(pugi::xml_node c, std::string_view localName) const {
    return c.type() == pugi::node_element && equals(c.name(), localName) && sharesDefaultNamespace(c);
}

XmlNode XmlNode::child(std::string_view localName) const {
    if (!n_) return XmlNode();
    // The library compares whole names; it wants them NUL-terminated (and
    // so free of NULs).
    char name[64];
    if (unprefixed_ && localName.size() < sizeof name && localName.find('\0') == std::string_view::npos) {
        std::memcpy(name, localName.data(), localName.size());
        name[localName.size()] = '\0';
        for (pugi::xml_node c = n_.child(name); c; c = c.next_sibling(name))
            if (c.type() == pugi::node_element && sharesDefaultNamespace(c)) return XmlNode(c, true);
        return XmlNode();
    }
    for (pugi::xml_node c = n_.first_child(); c; c = c.next_sibling())
        if (isNamedChild(c, localName)) return XmlNode(c, unprefixed_);
    return XmlNode();
}

std::optional<XmlNode> XmlNode::find(std::string_view localName) const {
    XmlNode c = child(localName);
    if (!c) return std::nullopt;
    return c;
}

std::string_view XmlNode::textWithBlanks() const {
    if (!n_) return {};
    if (isText(n_)) return n_.value();
    pugi::xml_node f = n_.first_child();
    if (!f) return {};
    if (isText(f) && !f.next_sibling()) return f.value();
    throw XmlTextError("Das Element \"" + std::string(name()) + "\" enthält nicht nur einen einzelnen Textknoten.");
}

std::string_view XmlNode::text() const {
    const std::string_view t = textWithBlanks();
    return isText(n_) || !onlyBlanks(t) ? t : std::string_view();
}

bool XmlNode::hasChildNodes() const {
    const pugi::xml_node f = n_.first_child();
    if (!f) return false;
    return !(f.type() == pugi::node_pcdata && !f.next_sibling() && onlyBlanks(f.value()));
}

std::optional<std::string_view> XmlNode::value(std::string_view localName) const {
    std::string_view t = child(localName).text();
    if (t.empty()) return std::nullopt;
    return t;
}

std::optional<std::string_view> XmlNode::attribute(std::string_view name) const {
    for (pugi::xml_attribute a = n_.first_attribute(); a; a = a.next_attribute())
        if (equals(a.name(), name)) return std::string_view(a.value());
    return std::nullopt;
}

pugi::xml_node XmlNode::ChildIterator::next(pugi::xml_node c) const {
    while (c && !(c.type() == pugi::node_element && (!filtered_ || parent_.isNamedChild(c, name_))))
        c = c.next_sibling();
    return c;
}

// ---------------------------------------------------------------- XmlDocument

struct XmlDocument::Impl {
    std::string buffer;  // the UTF-8 text; names and values point into it
    pugi::xml_document doc;
    XmlEncoding encoding = XmlEncoding::Utf8;
    bool unprefixed = false;  // no element name holds a prefix
};

XmlDocument::XmlDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

XmlNode XmlDocument::root() const { return XmlNode(impl_->doc.document_element(), impl_->unprefixed); }
XmlEncoding XmlDocument::encoding() const { return impl_->encoding; }

XmlDocument XmlDocument::fromFile(const std::string& path) { return fromBytes(readFile(path)); }

XmlDocument XmlDocument::fromBytes(std::string bytes, const XmlLimits& limits) {
    auto impl = std::make_unique<Impl>();
    const Detected d = detectEncoding(bytes);
    impl->encoding = d.encoding;
    const std::string_view body = std::string_view(bytes).substr(d.bom);
    std::size_t start = 0;  // where the document begins in the buffer
    switch (d.encoding) {
    case XmlEncoding::Utf8:
        impl->buffer = std::move(bytes);
        start = d.bom;
        break;
    case XmlEncoding::Utf16LE: impl->buffer = fromUtf16(body, true); break;
    case XmlEncoding::Utf16BE: impl->buffer = fromUtf16(body, false); break;
    case XmlEncoding::Latin1: impl->buffer = fromLatin1(body); break;
    case XmlEncoding::Windows1252: impl->buffer = decode(body, CodePage::CP1252); break;
    }
    std::string().swap(bytes);  // the bytes as read are no longer needed

    std::string& buf = impl->buffer;
    const std::string_view text = std::string_view(buf).substr(start);
    bool nul = false;
    if (std::size_t bad = firstBadByte(text, nul); bad != npos)
        failAtLine(lineAt(text, bad),
                   nul ? "unzulässiges Nullzeichen" : "Die Bytefolge passt nicht zur Zeichenkodierung UTF-8");
    screenProlog(text);
    screenMarkup(text, limits);
    impl->unprefixed = !mayHavePrefixedElement(text);  // decided before parsing rewrites the text

    // Parsing in place rewrites the text it has passed, but leaves the rest
    // as read: the line of a parse error is counted from the end.
    const std::size_t lines = countNewlines(text.data(), text.data() + text.size());
    const char last = text.empty() ? '\0' : text.back();
    // Blanks that are an element's only content are kept: a span of one blank
    // separates the words of the spans beside it. Blanks between elements
    // (indentation) are not.
    const unsigned flags = pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single;
    pugi::xml_parse_result r =
        impl->doc.load_buffer_inplace(buf.data() + start, text.size(), flags, pugi::encoding_utf8);
    // The parser takes its memory with malloc: a document it cannot hold
    // is not a damaged one.
    if (r.status == pugi::status_out_of_memory) {
        noteMemoryExhausted();
        throw std::bad_alloc();
    }
    if (!r) {
        const std::size_t at = std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(r.offset, 0)), text.size());
        std::size_t after = 0;
        if (at < text.size()) {
            after = countNewlines(text.data() + at, text.data() + text.size() - 1) + (last == '\n' ? 1 : 0);
        }
        failAtLine(1 + lines - after, describe(r.status));
    }
    int roots = 0;
    for (pugi::xml_node n = impl->doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_doctype) throw XmlError("XML-Fehler: DOCTYPE nicht erlaubt.");
        if (n.type() == pugi::node_element) ++roots;
    }
    if (roots > 1) throw XmlError("XML-Fehler: Das Dokument hat mehr als ein Wurzelelement.");
    return XmlDocument(std::move(impl));
}

}  // namespace lv::gaebxml
