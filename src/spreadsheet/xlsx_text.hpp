#pragma once
// Texts as a workbook file stores them. A character XML cannot carry is
// written as "_xHHHH_" (its UTF-16 unit in hex); "_x005F_" stands for an
// underscore that would otherwise start such a sequence. The writer and
// every reader use this one pair, so a text comes back as it was typed.
#include <string>
#include <string_view>

namespace lv::xl {

// Text -> file form: each "_xHHHH_" in the text gets its underscore written
// as "_x005F_", and control characters other than tab and line feed (which
// XML cannot carry, or turns CR LF into LF) become "_x000D_" and the like.
void appendFileText(std::string& out, std::string_view text);
// Whether the file form differs from the text.
bool needsFileEscapes(std::string_view text);

// File form -> text: every "_xHHHH_" becomes its character (a pair of
// surrogate units one character; a lone surrogate U+FFFD).
void appendFromFileText(std::string& out, std::string_view fileText);

}  // namespace lv::xl
