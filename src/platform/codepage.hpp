#pragma once
// Single-byte code pages at the file boundaries. Inside the program all text
// is UTF-8.
#include <string>
#include <string_view>

namespace lv {

enum class CodePage { CP850, CP1252 };

// Bytes in the code page to UTF-8. Every byte decodes to one character.
std::string decode(std::string_view bytes, CodePage cp);
// The same into `buffer`, which is reused from text to text; the result
// views the front of the buffer (what lies beyond it is of no meaning).
std::string_view decodeInto(std::string_view bytes, CodePage cp, std::string& buffer);
// UTF-8 to the code page: one byte per character; characters the code page
// lacks, and bytes that are not valid UTF-8, become '?'.
std::string encode(std::string_view utf8, CodePage cp);

// The OEM (DOS, 850) text of a GAEB 90 file as program text.
inline std::string ASCII2ANSI(std::string_view oem) { return decode(oem, CodePage::CP850); }
// Program text as OEM (850) bytes for a GAEB 90 bid file.
inline std::string ANSI2ASCII4(std::string_view text) { return encode(text, CodePage::CP850); }

// The text of a file that is UTF-8 or else code page 1252: a UTF-8
// byte-order mark is dropped, valid UTF-8 is kept, anything else is decoded
// from code page 1252.
std::string textFromUtf8OrCp1252(std::string_view bytes);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t codePoint);

// Number of characters (code points) of a UTF-8 text; invalid bytes count one each.
std::size_t utf8Length(std::string_view utf8);
// The first n characters of a UTF-8 text.
std::string utf8Left(std::string_view utf8, std::size_t n);
// How many bytes at the start of a UTF-8 text hold at most `units` UTF-16
// code units, ending at a character's end: the measure of a spreadsheet
// cell, where a character beyond U+FFFF counts two. Invalid bytes count one
// unit each.
std::size_t utf16Prefix(std::string_view utf8, std::size_t units);
// The valid UTF-8 sequence at s[i]: its length, with its code point in cp;
// 0 when no valid sequence starts there.
std::size_t nextUtf8(std::string_view s, std::size_t i, char32_t& cp);
// Whether the bytes are valid UTF-8.
bool isValidUtf8(std::string_view bytes);

}  // namespace lv
