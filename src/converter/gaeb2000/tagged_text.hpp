#pragma once
// Text helpers of the GAEB 2000 reader: a file's text as lines, key values
// ("[" key "]" value "[end]"), area and position numbers formatted by the
// numbering mask, numbers in the regional notation, the clean-up of long
// texts and the cutting of texts into rows of a given width. Widths count
// characters (UTF-8), not bytes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/gaeb2000/line_store.hpp"

namespace lv::gaeb2000 {

// The lines of a file's text into `to`: CR LF, LF and CR each end a line; a
// line end at the very end opens no further line.
void splitLines(std::string_view text, LineStore& to);

// The first n characters of a text.
std::string_view leftChars(std::string_view s, std::size_t n);

// `textline` without the first occurrence of `textkey` (the letters A-Z
// compared without regard to case); unchanged when it does not occur.
std::string DeleteLineKey(std::string_view textkey, std::string_view textline);

// The value of a key line: the line cut to `width` characters, the key
// removed and cut again, the first "[end]" removed and cut again. Width 0
// cuts nothing.
std::string KeyValue(std::string_view line, std::string_view key, std::size_t width = 0);

// Area and position numbers with "." level separators as the mask says (one
// digit per level: the area levels, then the position level). An area
// number gets a separator only where it is long enough; a position number
// gets every one. Empty number or mask: empty. A mask character that is not
// a digit throws EConvertError.
std::string FormatBereich(std::string_view bereich, std::string_view maske);
std::string FormatPosition(std::string_view position, std::string_view maske);

// A number in the regional notation: blanks around it, a sign, digits with
// at most one decimal separator, an exponent. No thousands separators.
std::optional<double> localeNumber(std::string_view text, char decimal);
// The same; throws EConvertError naming the text.
double StrToFloat(std::string_view text, char decimal);

// Replaces every occurrence of `from` (exact case) in one pass.
void replaceAll(std::string& s, std::string_view from, std::string_view to);

// The clean-up of a long text before it is rendered: picture groups removed,
// leading line breaks dropped, "\tab" and TAB characters deleted, the field
// markers TB61..TB80 and Feld61..Feld80 deleted, the entities &#91; &#93;
// &#128; replaced by "[", "]" and "Euro".
std::string cleanLongText(std::string t);

// The rows of one text line at most `width` characters wide, cut after the
// last blank within the width, or at the width when the first `width`
// characters hold no blank (no text is dropped). Each row is without its
// leading blanks; `rest`, what is left after the last cut, is written only
// when it is not empty.
struct Wrapped {
    std::vector<std::string_view> rows;
    std::string_view rest;
};
Wrapped wrapAtBlanks(std::string_view line, std::size_t width);

// The rows of one short-text line: whole pieces of `width` characters and the
// rest, each without leading blanks; a line not longer than the width is one
// row (none when it is empty).
std::vector<std::string_view> cutIntoPieces(std::string_view line, std::size_t width);

}  // namespace lv::gaeb2000
