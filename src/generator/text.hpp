#pragma once
// Text helpers shared by both bid writers (the byte-level ones are in
// platform/text.hpp).
#include <string>
#include <string_view>

#include "platform/text.hpp"

namespace lv::gen {

// Printable ASCII (no line break, tab or other control character): goes
// into a record as it is.
bool isPlainAscii(std::string_view text);

// A cell's line breaks and tabs become blanks: a record or a line of a bid
// file never breaks inside a value. CR LF counts as one break.
std::string oneLine(std::string_view text);
// Whether the text holds no line break or tab.
bool isOneLine(std::string_view text);

// Fills with blanks on the right up to `width` characters.
std::string padRight(std::string_view utf8, std::size_t width);

// The text as the ANSI code page holds it, then in the OEM code page 850 of
// GAEB 90 files: one byte per character, '?' where either lacks one and for
// every character no file may hold (the control characters but tab, line
// feed and carriage return).
std::string toOem(std::string_view utf8);

// Whether `text` contains the heading "Position-Nr." in any letter case.
bool containsHeading(std::string_view text);

}  // namespace lv::gen
