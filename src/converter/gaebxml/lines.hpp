#pragma once
// Line breaking of GAEB DA XML texts: a cell takes at most 140 characters.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/gaebxml/xml_doc.hpp"

namespace lv::gaebxml {

inline constexpr std::size_t kLineWidth = 140;

// The rows a text becomes. While more than 140 characters are left, a row
// ends after the last blank among the next 140 characters, or after the 140th
// character when they hold no blank; the rest is the last row. Every
// character of the text is in exactly one row; an empty text gives no row.
// Characters are counted in UTF-8 code points.
std::vector<std::string_view> SplitAt140(std::string_view text);

// The same, calling line(row) for each row without building a list.
template <class F> void forEachLine140(std::string_view text, F&& line);

// The byte offset after the first n characters of a UTF-8 text (its size
// when it has fewer).
std::size_t utf8Offset(std::string_view text, std::size_t n);

template <class F> void forEachLine140(std::string_view t, F&& line) {
    for (;;) {
        const std::size_t head = utf8Offset(t, kLineWidth);
        if (head >= t.size()) break;  // at most 140 characters left
        const std::size_t blank = t.substr(0, head).rfind(' ');
        const std::size_t cut = blank == std::string_view::npos ? head : blank + 1;
        line(t.substr(0, cut));
        t.remove_prefix(cut);
    }
    if (!t.empty()) line(t);
}

}  // namespace lv::gaebxml

// ---------------------------------------------------------------- formatted texts

namespace lv::gaebxml {

// How a formatted text of the file reads as lines of the workbook. Block
// elements (p, div, li, a table row) each start a line; inline elements
// (span, br, TextComplement) stay in the line they stand in; spans are
// joined as written, so "Oberboden" and " abtragen" make one line. A br
// ends the line. List items begin with "- " (ul) or their number and ". "
// (ol), two blanks deeper per nested list; the cells of a table row are
// joined by " | ". A text complement reads as its caption, body and tail
// with a blank between them; one the bidder fills in (Kind="Bidder") shows
// its body in brackets, or kBidderEntry when the body is still empty, so
// that the bidder sees where to enter what the caption asks for. Images,
// page breaks and formatting attributes add nothing; lines holding only
// blanks are dropped.
inline constexpr std::string_view kBidderEntry = "[..........]";

class TextFlow {
public:
    // Called for a span that cannot be read (it holds elements); the span
    // is then left out and the rest of the text is read.
    using Unreadable = std::function<void(const std::exception&)>;
    explicit TextFlow(Unreadable unreadable) : unreadable_(std::move(unreadable)) {}

    // The lines of the content of `text` (a Text, TextOutlTxt, OutlTxt,
    // LblTx, DetailAddText, p, ... element). Spans standing directly in it
    // have their line feeds turned into blanks; spans inside a paragraph
    // keep them.
    std::vector<std::string> lines(XmlNode text);
    // A text complement as one text.
    std::string complement(XmlNode complement);

private:
    struct Out;
    void flow(XmlNode n, Out& out, bool topLevel, int listDepth);
    void list(XmlNode n, Out& out, bool ordered, int listDepth);
    void table(XmlNode n, Out& out, int listDepth);
    std::string joined(XmlNode n);
    Unreadable unreadable_;
};

}  // namespace lv::gaebxml
