#pragma once
// Line breaking of GAEB DA XML texts: a cell takes at most 140 characters.
#include <string_view>
#include <vector>

namespace lv::gaebxml {

inline constexpr std::size_t kLineWidth = 140;

// The rows a text becomes. While more than 140 characters are left, a row
// ends after the last blank among the next 140 characters, or after the 140th
// character when they hold no blank; the rest is the last row. Every
// character of the text is in exactly one row; an empty text gives no row.
// Characters are counted in UTF-8 code points.
std::vector<std::string_view> SplitAt140(std::string_view text);

// The same, calling line(row) for each row without building a list.
template <class F>
void forEachLine140(std::string_view text, F&& line);

// The byte offset after the first n characters of a UTF-8 text (its size
// when it has fewer).
std::size_t utf8Offset(std::string_view text, std::size_t n);

template <class F>
void forEachLine140(std::string_view t, F&& line) {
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
