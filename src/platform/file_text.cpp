#include "platform/file_text.hpp"

#include "platform/codepage.hpp"
#include "platform/text.hpp"

namespace lv {

namespace {

// The bytes up to the first one below 0x20 other than tab, LF and CR, or
// beyond ASCII: those need a closer look.
bool plainByte(unsigned char b) { return b < 0x80 && (b >= 0x20 || b == '\t' || b == '\n' || b == '\r'); }

}  // namespace

bool isFileText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        i += printableAsciiPrefix(text.substr(i));
        if (i == text.size()) return true;
        const auto b = static_cast<unsigned char>(text[i]);
        if (plainByte(b)) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = nextUtf8(text, i, cp);
        if (n == 0 || !isFileCharacter(cp)) return false;
        i += n;
    }
    return true;
}

void appendFileText(std::string& out, std::string_view text, FileEscape escape) {
    std::size_t plain = 0;  // start of the run not yet appended
    std::size_t i = 0;
    while (i < text.size()) {
        i += printableAsciiPrefix(text.substr(i));
        if (i == text.size()) break;
        const auto b = static_cast<unsigned char>(text[i]);
        if (plainByte(b)) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = nextUtf8(text, i, cp);
        if (n != 0 && isFileCharacter(cp)) {
            i += n;
            continue;
        }
        out.append(text, plain, i - plain);
        if (n == 0 || !escape || !escape(out, cp)) appendUtf8(out, kReplacementCharacter);
        i += n == 0 ? 1 : n;
        plain = i;
    }
    out.append(text, plain, text.size() - plain);
}

std::string_view fileText(std::string_view text, std::string& buffer) {
    if (isFileText(text)) return text;
    buffer.clear();
    appendFileText(buffer, text);
    return buffer;
}

std::string fileText(std::string_view text) {
    std::string out;
    appendFileText(out, text);
    return out;
}

}  // namespace lv
