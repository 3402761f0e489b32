#include "converter/gaebxml/lines.hpp"

#include <algorithm>
#include <optional>

namespace lv::gaebxml {

std::size_t utf8Offset(std::string_view t, std::size_t n) {
    // Counts lead bytes: a continuation byte (10xxxxxx) never starts a character.
    std::size_t i = 0;
    if (t.size() <= n) return t.size();  // fewer bytes than n, so fewer characters
    for (std::size_t chars = 0; i < t.size(); ++i) {
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) {
            if (chars == n) return i;
            ++chars;
        }
    }
    return t.size();
}

std::vector<std::string_view> SplitAt140(std::string_view text) {
    std::vector<std::string_view> rows;
    forEachLine140(text, [&](std::string_view l) { rows.push_back(l); });
    return rows;
}

}  // namespace lv::gaebxml

// ---------------------------------------------------------------- formatted texts

namespace lv::gaebxml {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool allBlank(std::string_view s) {
    for (char c : s)
        if (!isBlank(c)) return false;
    return true;
}
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}
// Punctuation that follows a word without a blank.
bool closesOn(char c) {
    return c == '.' || c == ',' || c == ';' || c == ':' || c == ')' || c == ']' || c == '!' || c == '?';
}

// Appends `s`, with one blank between it and what stands before unless
// either side brings its own.
void appendWithBlank(std::string& to, std::string_view s) {
    if (!to.empty() && !s.empty() && !isBlank(to.back()) && !isBlank(s.front())) to += ' ';
    to += s;
}

}  // namespace

struct TextFlow::Out {
    std::vector<std::string> lines;
    std::string cur;
    bool blankAfterComplement = false;

    void flush() {
        if (!allBlank(cur)) lines.push_back(std::move(cur));
        cur.clear();
        blankAfterComplement = false;
    }
    void text(std::string_view t, bool topLevel) {
        if (t.empty()) return;
        const std::size_t from = cur.size();
        if (blankAfterComplement && !cur.empty() && !isBlank(t.front()) && !closesOn(t.front())) cur += ' ';
        blankAfterComplement = false;
        cur += t;
        if (topLevel)
            for (std::size_t i = from; i < cur.size(); ++i)
                if (cur[i] == '\n' || cur[i] == '\r') cur[i] = ' ';
    }
    void complement(std::string_view t) {
        if (t.empty()) return;
        appendWithBlank(cur, t);
        blankAfterComplement = true;
    }
};

std::vector<std::string> TextFlow::lines(XmlNode text) {
    Out out;
    flow(text, out, true, 0);
    out.flush();
    return std::move(out.lines);
}

void TextFlow::flow(XmlNode n, Out& out, bool topLevel, int listDepth) {
    for (XmlNode c : n.children()) {
        const std::string_view name = c.localName();
        if (name == "span") {
            std::string_view t;
            try {
                t = c.textWithBlanks();
            } catch (const std::exception& e) {
                unreadable_(e);
                continue;
            }
            out.text(t, topLevel);
        } else if (name == "br" || name == "page") {
            out.flush();
        } else if (name == "TextComplement") {
            out.complement(complement(c));
        } else if (name == "p" || name == "div" || name == "li") {
            out.flush();
            flow(c, out, false, listDepth);
            out.flush();
        } else if (name == "ul" || name == "ol") {
            out.flush();
            list(c, out, name == "ol", listDepth);
        } else if (name == "table") {
            out.flush();
            table(c, out, listDepth);
        } else if (name == "Text" || name == "TextOutlTxt" || name == "td" || name == "th") {
            flow(c, out, topLevel, listDepth);
        }
        // images, styles, attachments and catalogue references hold no text
    }
}

void TextFlow::list(XmlNode n, Out& out, bool ordered, int listDepth) {
    long number = 1;
    if (ordered) {
        if (std::optional<std::string_view> start = n.attribute("start")) {
            long v = 0;
            bool digits = !trimmed(*start).empty();
            for (char ch : trimmed(*start)) {
                if (ch < '0' || ch > '9' || v > 1'000'000) {
                    digits = false;
                    break;
                }
                v = v * 10 + (ch - '0');
            }
            if (digits) number = v;
        }
    }
    const std::string indent(static_cast<std::size_t>(2 * std::min(listDepth, 10)), ' ');
    for (XmlNode li : n.children()) {
        // A list nested directly in a list (without its own item) belongs to
        // the item before it.
        if (li.localName() == "ul" || li.localName() == "ol") {
            out.flush();
            list(li, out, li.localName() == "ol", listDepth + 1);
            continue;
        }
        if (li.localName() != "li") continue;
        out.flush();
        const std::size_t first = out.lines.size();
        flow(li, out, false, listDepth + 1);
        out.flush();
        const std::string mark = ordered ? std::to_string(number) + ". " : std::string("- ");
        ++number;
        if (out.lines.size() > first) out.lines[first].insert(0, indent + mark);
    }
}

void TextFlow::table(XmlNode n, Out& out, int listDepth) {
    for (XmlNode row : n.children()) {
        const std::string_view rn = row.localName();
        if (rn == "thead" || rn == "tbody" || rn == "tfoot") {
            table(row, out, listDepth);
            continue;
        }
        if (rn != "tr") continue;
        std::string line;
        for (XmlNode cell : row.children()) {
            if (cell.localName() != "td" && cell.localName() != "th") continue;
            const std::string t = joined(cell);
            if (allBlank(t)) continue;
            if (!line.empty()) line += " | ";
            line += trimmed(t);
        }
        out.flush();
        out.cur = std::move(line);
        out.flush();
    }
}

std::string TextFlow::joined(XmlNode n) {
    Out o;
    flow(n, o, false, 0);
    o.flush();
    std::string r;
    for (const std::string& l : o.lines) appendWithBlank(r, l);
    return r;
}

std::string TextFlow::complement(XmlNode c) {
    const bool bidder = c.attribute("Kind") == std::optional<std::string_view>("Bidder");
    const std::string caption = joined(c.child("ComplCaption"));
    const std::string body = joined(c.child("ComplBody"));
    const std::string tail = joined(c.child("ComplTail"));
    std::string r;
    auto part = [&](std::string_view p) {
        p = trimmed(p);
        if (p.empty()) return;
        if (!r.empty()) r += ' ';
        r += p;
    };
    part(caption);
    if (bidder)
        part(trimmed(body).empty() ? std::string(kBidderEntry) : "[" + std::string(trimmed(body)) + "]");
    else
        part(body);
    part(tail);
    return r;
}

}  // namespace lv::gaebxml
