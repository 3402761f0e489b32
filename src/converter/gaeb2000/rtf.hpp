#pragma once
// Plain text from the RTF long texts, short texts and notes of GAEB 2000
// files: the visible text of the document, one line per paragraph.
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"

namespace lv::gaeb2000 {

// A text the converter refuses to read as RTF (user message: class name
// "ERtfFehler" + " : " + the German message).
class RtfError : public Error {
public:
    explicit RtfError(const std::string& message) : Error("ERtfFehler", message) {}
};

// Groups nested deeper than this are refused with RtfError; real documents
// nest a few dozen levels at most.
inline constexpr std::size_t kRtfMaxGroupDepth = 10000;

// The lines of a text as the reader writes them into rows.
//
// `text` is program text (UTF-8). A text that starts with "{\rtf" (leading
// blanks, tabs and line breaks allowed) is read as RTF, any other text is
// taken as it is. Either way the result holds one entry per paragraph,
// without line-break characters; paragraphs are ended by CR LF, LF or CR in
// plain text and by \par, \line, \sect, \page and \row in RTF.
//
// Empty lines at the end are not returned: the paragraph mark that ends the
// last paragraph does not open another one, so "{\rtf1 Text\par}" and
// "Text\r\n" both give {"Text"}, and a text that shows nothing gives no lines
// at all. Empty lines between paragraphs are kept.
//
// RTF rendering:
// - groups scope \ucN and hidden text (\v); the document ends with the brace
//   that closes its first group, and a document whose braces never close ends
//   with the text;
// - \'hh is a byte of the ANSI code page (1252); \uN a UTF-16 unit (negative
//   N + 65536; N up to 0x10FFFF is taken as the character itself), the
//   fallback after it (\ucN characters, default 1, each literal character,
//   \'hh, control word or control symbol counting one) is skipped, and two
//   \u forming a surrogate pair give one character; a lone surrogate
//   becomes U+FFFD;
// - \tab and \cell give a TAB, \~ a no-break space (U+00A0), \_ a hyphen,
//   \- (optional hyphen) nothing, \\ \{ \} the character itself, \emdash,
//   \endash, \bullet and the quote words their characters; line breaks in
//   the RTF source are no text, a backslash before one is a paragraph mark;
// - non-text destinations (font, colour and style tables, document
//   information, pictures, objects, headers and footers, field instructions,
//   list and revision tables, any group marked \*, ...) are skipped with
//   everything they contain, a picture group whose braces never close up to
//   the end of the text; \binN data (N bytes, at most up to the end of the
//   text) is skipped;
// - control characters other than TAB are dropped.
//
// Throws RtfError when groups nest deeper than kRtfMaxGroupDepth. Time and
// memory are linear in the length of the text.
std::vector<std::string> rtfToText(std::string_view text);

// The text with every "{\pict" group removed: from its opening brace up to
// and including the brace that closes that same group, so that text and
// groups after the picture stay; when the group never closes, up to the end
// of the text. Braces escaped as \{ and \} do not count. Linear time.
std::string removePictureGroups(std::string_view text);

}  // namespace lv::gaeb2000
