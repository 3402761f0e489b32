#include "spreadsheet/xml_stream.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/codepage.hpp"

namespace lv::xl {

namespace {

// A construct (tag, comment, processing instruction, CDATA section) longer
// than this is refused: no cell needs it, and it would all be held at once.
constexpr std::size_t kMaxMarkup = std::size_t{32} << 20;

// Each class is its own bit, so one table entry can hold several: a letter is kText, kAttr,
// kNameStart and kName at once, and a test is a single AND.
enum : unsigned char { kText = 1, kAttr = 2, kNameStart = 4, kName = 8, kSpace = 16 };

// Byte classes. kText: taken into text as it stands (printable ASCII, tab,
// newline); kAttr: the same in an attribute value (no tab or newline: they
// become blanks); names: ASCII letters, digits and ". - _ :", and any
// UTF-8 byte beyond ASCII.
struct Classes {
    unsigned char of[256] = {};
    constexpr Classes() {
        // '<' and '&' get no text bit, so the fast loops stop at them. Bytes from 0x80 get none
        // either: they may stand in names, but in text they have to pass the UTF-8 check first.
        for (int c = 0x20; c < 0x80; ++c)
            if (c != '<' && c != '&') of[c] |= kText | kAttr;
        of[static_cast<unsigned char>('\t')] |= kText | kSpace;
        of[static_cast<unsigned char>('\n')] |= kText | kSpace;
        // A carriage return counts as blank space between attributes but not as text, so it always
        // reaches special, which turns it into a newline.
        of[static_cast<unsigned char>('\r')] |= kSpace;
        of[static_cast<unsigned char>(' ')] |= kSpace;
        for (int c = 0; c < 256; ++c) {
            const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
            if (letter || c == '_' || c == ':') of[c] |= kNameStart | kName;
            if ((c >= '0' && c <= '9') || c == '.' || c == '-') of[c] |= kName;
        }
    }
};
constexpr Classes kClasses;

// char may be signed; without the cast a byte such as 0xC3 would index before the table.
inline unsigned char classOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

const char* skipSpace(const char* p, const char* end) {
    while (p < end && (classOf(*p) & kSpace)) ++p;
    return p;
}

// The end of the name at p (p itself when none starts there).
const char* scanName(const char* p, const char* end) {
    if (p == end || !(classOf(*p) & kNameStart)) return p;
    ++p;
    while (p < end && (classOf(*p) & kName)) ++p;
    return p;
}

// Newlines from a to z; a sheet has few, so hopping is cheaper than looking
// at every byte.
long countLines(const char* a, const char* z) {
    long n = 0;
    while (a < z) {
        const void* nl = std::memchr(a, '\n', static_cast<std::size_t>(z - a));
        if (!nl) break;
        ++n;
        // Goes on behind the newline just counted; from the newline itself memchr would find it
        // again forever.
        a = static_cast<const char*>(nl) + 1;
    }
    return n;
}

// Applied to numeric references, where any number can be written: "&#0;" and the surrogates 0xD800
// to 0xDFFF are refused here.
bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Quotes input in a message: at most 20 bytes, with control characters made blanks so that the
// message stays on one line.
std::string shown(const char* p, std::size_t n) {
    std::string s(p, std::min<std::size_t>(n, 20));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return s;
}

}  // namespace

XmlStream::XmlStream(XmlHandler& handler, int maxDepth) : h_(handler), maxDepth_(maxDepth) {}

void XmlStream::fail(const char* at, const std::string& reason) const {
    long line = line_;
    if (at && base_) line += countLines(base_, at);
    throw XmlSyntaxError(reason, line);
}

void XmlStream::feed(const char* data, std::size_t n) {
    // With nothing left over, the caller's buffer is parsed in place and only its unfinished tail
    // is copied. Otherwise the piece has to be joined to the tail first, so that a construct lies
    // in one contiguous buffer.
    if (pending_.empty()) {
        const std::size_t used = parse(data, data + n, false);
        pending_.assign(data + used, n - used);
    } else {
        pending_.append(data, n);
        const std::size_t used = parse(pending_.data(), pending_.data() + pending_.size(), false);
        pending_.erase(0, used);
    }
}

void XmlStream::finish() {
    // With `final` set, parse either takes everything or throws, so nothing is lost by clearing
    // pending_.
    parse(pending_.data(), pending_.data() + pending_.size(), true);
    pending_.clear();
    base_ = nullptr;
    if (!rootSeen_) fail(nullptr, "kein Element gefunden");
    // The last entry is the innermost open element: for "<a><b>" the message names b.
    if (!starts_.empty())
        fail(nullptr, "das Element <" + std::string(names_.data() + starts_.back()) + "> wird nicht geschlossen");
}

// Returns the number of bytes taken from b; the caller has to offer the rest again at the front of
// the next input. line_ is moved on only at the end, so fail can count from base_ at any time
// before that.
std::size_t XmlStream::parse(const char* b, const char* end, bool final) {
    base_ = b;
    const char* p = b;
    if (!started_) {
        // The byte-order mark may itself be cut, so nothing is taken until three bytes are there.
        // At the end of the part a shorter input is parsed as it is.
        if (end - b < 3 && !final) return 0;
        if (end - b >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0) p += 3;  // byte-order mark
        started_ = true;
    }
    while (p < end) {
        if (*p == '<') {
            const char* next = markup(p, end, final);
            if (!next) break;  // cut by the end of this piece
            p = next;
            // The resume state belongs to the construct just finished; kept, it would make the
            // next search skip bytes nobody has looked at.
            scanned_ = 0;
            quote_ = 0;
        } else {
            const char* stop = content(p, end, final);
            // content stops at the end, at a '<', or at a character it can't complete yet. Only
            // the last case leaves bytes for the next piece.
            if (stop != end && *stop != '<') {
                // a character reference or line end cut by the end of this piece
                p = stop;
                scanned_ = 0;
                break;
            }
            p = stop;
        }
    }
    // What is left is a cut construct. It grows with every piece until its end arrives, so its
    // size is limited here.
    if (p < end) {
        if (final) fail(p, "die Datei endet mitten in einer Markierung");
        if (static_cast<std::size_t>(end - p) > kMaxMarkup)
            fail(p, "eine Markierung ist länger als " + std::to_string(kMaxMarkup >> 20) + " MB");
    }
    // Only the bytes taken are counted; the newlines in the rest are counted when the rest is
    // taken, not twice.
    line_ += countLines(b, p);
    return static_cast<std::size_t>(p - b);
}

// Hands runs of plain text to the handler straight from the input and puts only converted
// characters through piece_: "a&amp;b" arrives as three calls, "a", "&" and "b". Returns the end,
// the next '<', or the start of a character cut by the end of the piece.
const char* XmlStream::content(const char* p, const char* end, bool final) {
    const bool inside = !starts_.empty();
    auto deliver = [&](const char* a, const char* z) {
        if (a == z) return;
        if (inside) {
            h_.text(a, static_cast<std::size_t>(z - a));
            return;
        }
        // Outside the root only blank space may stand, and it is dropped.
        for (const char* c = a; c < z; ++c)
            if (!(classOf(*c) & kSpace)) fail(c, "Text außerhalb des Wurzelelements");
    };
    const char* s = p;
    while (s < end) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (kClasses.of[c] & kText) {
            ++s;
            continue;
        }
        if (c == '<') break;
        // Outside the root such a byte is no blank and falls through to the error below.
        if (c >= 0x80 && inside) {
            // UTF-8 stays as it is, once checked
            char32_t cp;
            const std::size_t len = nextUtf8(std::string_view(s, static_cast<std::size_t>(end - s)), 0, cp);
            if (len) {
                if (cp == 0xFFFE || cp == 0xFFFF) fail(s, "ungültiges Zeichen");
                s += len;
                continue;
            }
            // A UTF-8 sequence has at most four bytes, so with fewer left it may only be cut: "ü"
            // split after 0xC3 waits for its 0xBC. The text before it is delivered now, as the
            // caller counts it as taken.
            if (!final && end - s < 4) {
                deliver(p, s);
                return s;
            }
            fail(s, "ungültiges UTF-8");
        }
        // What precedes the special character goes out first, to keep the text in order.
        deliver(p, s);
        if (!inside && c != '\r') fail(s, "Text außerhalb des Wurzelelements");
        piece_.clear();
        const char* next = special(s, end, final, piece_, false);
        if (!next) return s;
        if (inside) h_.text(piece_.data(), piece_.size());
        p = s = next;
    }
    deliver(p, s);
    return s;
}

const char* XmlStream::special(const char* s, const char* end, bool final, std::string& out, bool attribute) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c == '&') {
        const std::size_t room = std::min<std::size_t>(static_cast<std::size_t>(end - s - 1), 40);
        const char* semi = static_cast<const char*>(std::memchr(s + 1, ';', room));
        if (!semi) {
            if (final || room == 40) fail(s, "ungültiger Verweis \"" + shown(s, room + 1) + "\"");
            return nullptr;
        }
        const std::string_view ref(s + 1, static_cast<std::size_t>(semi - s - 1));
        if (ref == "lt")
            out += '<';
        else if (ref == "gt")
            out += '>';
        else if (ref == "amp")
            out += '&';
        else if (ref == "quot")
            out += '"';
        else if (ref == "apos")
            out += '\'';
        else if (ref.size() >= 2 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            char32_t cp = 0;
            bool ok = !digits.empty() && digits.size() <= 8;
            for (char d : digits) {
                int v = d >= '0' && d <= '9'          ? d - '0'
                        : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                        : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                      : -1;
                if (v < 0) ok = false;
                cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(v < 0 ? 0 : v);
            }
            if (!ok || !isXmlChar(cp)) fail(s, "ungültiger Zeichenverweis &" + std::string(ref.substr(0, 20)) + ";");
            appendUtf8(out, cp);
        } else {
            fail(s, "unbekannte Entität &" + shown(ref.data(), ref.size()) + ";");
        }
        return semi + 1;
    }
    if (c == '\r') {
        // a line end is one newline in the document, "\r\n" as well as "\r"
        if (s + 1 == end && !final) return nullptr;
        out += attribute ? ' ' : '\n';
        return s + 1 < end && s[1] == '\n' ? s + 2 : s + 1;
    }
    if (attribute && (c == '\t' || c == '\n')) {
        out += ' ';
        return s + 1;
    }
    if (c >= 0x80) {
        char32_t cp;
        const std::size_t len = nextUtf8(std::string_view(s, static_cast<std::size_t>(end - s)), 0, cp);
        if (!len || cp == 0xFFFE || cp == 0xFFFF) fail(s, len ? "ungültiges Zeichen" : "ungültiges UTF-8");
        out.append(s, len);
        return s + len;
    }
    if (c == '<') fail(s, "'<' in einem Attributwert");
    fail(s, "ungültiges Zeichen (Steuerzeichen " + std::to_string(c) + ")");
}

// A CDATA section's text as it stands, its line ends made newlines.
void XmlStream::cdataText(const char* a, const char* z) {
    for (const char* s = a; s < z;) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if ((kClasses.of[c] & kText) || c == '<' || c == '&') {
            ++s;
            continue;
        }
        if (s > a) h_.text(a, static_cast<std::size_t>(s - a));
        piece_.clear();
        s = special(s, z, true, piece_, false);
        h_.text(piece_.data(), piece_.size());
        a = s;
    }
    if (z > a) h_.text(a, static_cast<std::size_t>(z - a));
}

const char* XmlStream::markup(const char* p, const char* end, bool final) {
    // Resumes the search for the end of a construct that the last piece cut.
    const std::size_t from = p == base_ ? scanned_ : 0;
    auto cut = [&]() -> const char* {
        if (final) return nullptr;
        scanned_ = static_cast<std::size_t>(end - p);
        return nullptr;
    };
    // The end of `terminator` searched from p + at (at least `min`).
    auto find = [&](std::size_t min, std::string_view terminator) -> const char* {
        std::size_t at = std::max(min, from >= terminator.size() ? from - terminator.size() + 1 : 0);
        if (at > static_cast<std::size_t>(end - p)) return nullptr;
        const std::string_view rest(p + at, static_cast<std::size_t>(end - p) - at);
        const std::size_t k = rest.find(terminator);
        return k == std::string_view::npos ? nullptr : p + at + k + terminator.size();
    };
    if (end - p < 2) return cut();
    if (p[1] == '/') {
        const char* gt = find(2, ">");
        return gt ? endTag(p, gt - 1) : cut();
    }
    if (p[1] == '?') {
        // processing instructions (the XML declaration among them) say nothing to a workbook
        const char* e = find(2, "?>");
        return e ? e : cut();
    }
    if (p[1] == '!') {
        if (end - p < 4) {
            if (final) fail(p, "ungültige Markierung");
            return cut();
        }
        if (p[2] == '-' && p[3] == '-') {
            const char* e = find(4, "-->");
            return e ? e : cut();
        }
        if (end - p < 9) {
            const std::string_view have(p, static_cast<std::size_t>(end - p));
            if (!final && (std::string_view("<![CDATA[").substr(0, have.size()) == have ||
                           std::string_view("<!DOCTYPE").substr(0, have.size()) == have))
                return cut();
            fail(p, "ungültige Markierung \"" + shown(p, have.size()) + "\"");
        }
        if (std::memcmp(p, "<!DOCTYPE", 9) == 0) fail(p, "DOCTYPE nicht erlaubt");
        if (std::memcmp(p, "<![CDATA[", 9) != 0) fail(p, "ungültige Markierung \"" + shown(p, 9) + "\"");
        if (starts_.empty()) fail(p, "Text außerhalb des Wurzelelements");
        const char* e = find(9, "]]>");
        if (!e) return cut();
        cdataText(p + 9, e - 3);
        return e;
    }
    // A start tag: its '>' is the first one outside quotes.
    char q = from ? quote_ : '\0';
    const char* s = p + std::max<std::size_t>(1, from);
    while (s < end) {
        if (q) {
            const char* close = static_cast<const char*>(std::memchr(s, q, static_cast<std::size_t>(end - s)));
            if (!close) {
                s = end;
                break;
            }
            s = close + 1;
            q = 0;
            continue;
        }
        const char c = *s;
        if (c == '>') return startTag(p, s);
        if (c == '"' || c == '\'') q = c;
        ++s;
    }
    quote_ = q;
    return cut();
}

// Checks a complete tag whose '>' is at gt, stacks its name and calls start. Attributes are
// gathered in attrs_ as null-ended strings, with attrAt_ holding offsets, because pointers would
// dangle whenever the string grows.
const char* XmlStream::startTag(const char* p, const char* gt) {
    const char* name = p + 1;
    const char* nameEnd = scanName(name, gt);
    if (nameEnd == name) fail(p, "ungültiger Elementname nach '<'");
    if (rootClosed_) fail(p, "ein zweites Wurzelelement");
    attrs_.clear();
    attrAt_.clear();
    bool empty = false;
    const char* q = nameEnd;
    for (;;) {
        const char* blank = q;
        q = skipSpace(q, gt);
        if (q == gt) break;
        if (*q == '/') {
            if (q + 1 != gt) fail(q, "ungültiger Tag <" + shown(name, static_cast<std::size_t>(nameEnd - name)) + ">");
            empty = true;
            break;
        }
        const char* an = q;
        q = scanName(q, gt);
        // `an == blank` means no space stood before the attribute: a="1"b="2" is refused.
        if (an == blank || q == an)
            fail(an, "ungültiges Attribut im Tag <" + shown(name, static_cast<std::size_t>(nameEnd - name)) + ">");
        const std::size_t anLength = static_cast<std::size_t>(q - an);
        attrAt_.push_back(attrs_.size());
        attrs_.append(an, anLength);
        attrs_ += '\0';
        q = skipSpace(q, gt);
        if (q == gt || *q != '=') fail(q, "'=' fehlt nach dem Attribut " + shown(an, anLength));
        q = skipSpace(q + 1, gt);
        if (q == gt || (*q != '"' && *q != '\''))
            fail(q, "der Wert des Attributs " + shown(an, anLength) + " steht nicht in Anführungszeichen");
        const char quote = *q++;
        attrAt_.push_back(attrs_.size());
        const char* v = q;
        // The tag's end was found outside quotes: the closing quote lies before it.
        while (*q != quote) {
            // The other kind of quote is an ordinary character here; only the opening one ends the
            // value.
            if (classOf(*q) & kAttr) {
                ++q;
                continue;
            }
            attrs_.append(v, static_cast<std::size_t>(q - v));
            q = special(q, gt, true, attrs_, true);
            v = q;
        }
        attrs_.append(v, static_cast<std::size_t>(q - v));
        attrs_ += '\0';
        ++q;
    }
    starts_.push_back(static_cast<std::uint32_t>(names_.size()));
    names_.append(name, static_cast<std::size_t>(nameEnd - name));
    names_ += '\0';
    // The new element is already counted, so maxDepth_ 2 allows a root with children and throws at
    // a grandchild.
    if (starts_.size() > static_cast<std::size_t>(maxDepth_)) throw XmlTooDeep();
    rootSeen_ = true;
    atts_.clear();
    // attrs_ no longer grows from here on, so pointers into it stay valid through the start call.
    for (std::size_t at : attrAt_) atts_.push_back(attrs_.data() + at);
    atts_.push_back(nullptr);
    h_.start(localName(names_.data() + starts_.back()), atts_.data());
    // "<c/>" gives start and end just as "<c></c>" does, so a handler needs no case for it.
    if (empty) closeElement();
    return gt + 1;
}

void XmlStream::closeElement() {
    const std::uint32_t at = starts_.back();
    // The name passed to the handler lies in names_, so it may be cut off only after the call.
    h_.end(localName(names_.data() + at));
    names_.resize(at);
    starts_.pop_back();
    if (starts_.empty()) rootClosed_ = true;
}

const char* XmlStream::endTag(const char* p, const char* gt) {
    const char* name = p + 2;
    const char* nameEnd = scanName(name, gt);
    const std::string_view got(name, static_cast<std::size_t>(nameEnd - name));
    if (nameEnd == name || skipSpace(nameEnd, gt) != gt) fail(p, "ungültiger Ende-Tag");
    if (starts_.empty()) fail(p, "Ende-Tag </" + shown(name, got.size()) + "> ohne Anfang");
    const std::string_view open(names_.data() + starts_.back());
    // Names are compared as written, prefix included: "x:row" is not closed by "</row>", although
    // the handler sees "row" for both.
    if (got != open)
        fail(p, "Ende-Tag </" + shown(name, got.size()) + "> passt nicht zu <" + shown(open.data(), open.size()) + ">");
    closeElement();
    return gt + 1;
}

}  // namespace lv::xl
