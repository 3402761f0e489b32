#pragma once
// Lines of a GAEB 2000 file as both halves of the reader look at them.
#include <string>
#include <string_view>

#include "converter/gaeb2000/line_store.hpp"
#include "converter/gaeb2000/tagged_text.hpp"
#include "platform/codepage.hpp"
#include "platform/text.hpp"

namespace lv::gaeb2000 {

// Whether h holds n, without regard to ASCII case.
inline bool has(std::string_view h, std::string_view n) { return containsAsciiNoCase(h, n); }

// Without blanks and control characters at both ends.
inline std::string_view trimControls(std::string_view s) {
    s = trimLeftControls(s);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
    return s;
}

// At most n characters.
inline std::string cut(std::string_view s, std::size_t n) { return std::string(leftChars(s, n)); }

// A line of a store as the file holds it, for a text read as RTF: the
// blanks at its start are text there.
inline std::string asInFile(const LineStore& store, LineStore::Index i) {
    return std::string(store.leadingBlanks(i), ' ') + store.at(i);
}

// Whether the line opens or closes a section.
inline bool containsMarker(std::string_view line) { return has(line, "#begin[") || has(line, "#end["); }

}  // namespace lv::gaeb2000
