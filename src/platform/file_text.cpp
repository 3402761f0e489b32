#include "platform/file_text.hpp"

#include "platform/codepage.hpp"
#include "platform/text.hpp"

namespace lv {

namespace {

// The bytes up to the first one below 0x20 other than tab, LF and CR, or
// beyond ASCII: those need a closer look.
bool plainByte(unsigned char b) { return b < 0x80 && (b >= 0x20 || b == '\t' || b == '\n' || b == '\r'); }

}  // namespace

namespace {

// Where the next character no file may hold starts (text.size() when
// there is none), from `i` on; `length` gets its bytes (1 for a byte that
// is not UTF-8) and `cp` its code point.
std::size_t nextUnfit(std::string_view text, std::size_t i, std::size_t& length, char32_t& cp) {
    while (i < text.size()) {
        i += printableAsciiPrefix(text.substr(i));
        if (i == text.size()) break;
        if (plainByte(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const std::size_t n = nextUtf8(text, i, cp);
        if (n == 0 || !isFileCharacter(cp)) {
            length = n == 0 ? 1 : n;
            if (n == 0) cp = kReplacementCharacter;
            return i;
        }
        i += n;
    }
    return text.size();
}

}  // namespace

bool isFileText(std::string_view text) {
    std::size_t length = 0;
    char32_t cp = 0;
    return nextUnfit(text, 0, length, cp) == text.size();
}

void appendFileText(std::string& out, std::string_view text, FileEscape escape) {
    std::size_t plain = 0;  // start of the run not yet appended
    std::size_t length = 0;
    char32_t cp = 0;
    for (std::size_t i = nextUnfit(text, 0, length, cp); i < text.size(); i = nextUnfit(text, plain, length, cp)) {
        out.append(text, plain, i - plain);
        // a byte that is not UTF-8 has no escape: it is no character at all
        const bool notUtf8 = cp == kReplacementCharacter;
        if (notUtf8 || !escape || !escape(out, cp)) appendUtf8(out, kReplacementCharacter);
        plain = i + length;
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
