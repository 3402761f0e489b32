#include "converter/detection.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "converter/convert.hpp"
#include "converter/input_formats.hpp"
#include "platform/codepage.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"

namespace lv {

InputKind taggedKind(std::string_view firstLine) {
    // A later row's mark wins: an XML declaration before "#begin[GAEB]" on
    // one line makes the file XML.
    InputKind kind = InputKind::None;
    for (const InputFormat& f : inputFormats())
        if (f.marks && f.marks(firstLine)) kind = f.kind;
    return kind;
}

void normaliseGaeb90(std::string& s, Detection& d) {
    // Works line by line with memchr; most lines need one move of their bytes.
    const std::size_t n = s.size();
    char* const b = s.data();
    std::size_t r = 0, w = 0;
    bool atEnd = false;
    while (!atEnd && r < n) {
        if (b[r] == 0x1A) break;  // Ctrl-Z before a line: input exhausted
        const std::size_t lineStart = w;
        const char* nl = static_cast<const char*>(std::memchr(b + r, '\n', n - r));
        const std::size_t e = nl ? static_cast<std::size_t>(nl - b) : n;  // the line is [r, e)
        const char* z = static_cast<const char*>(std::memchr(b + r, 0x1A, e - r));
        const std::size_t stop = z ? static_cast<std::size_t>(z - b) : e;  // Ctrl-Z ends the input
        std::size_t body = stop;
        if (body > r && b[body - 1] == '\r') --body;
        std::size_t kept = 0;
        if (!std::memchr(b + r, '\r', body - r)) {
            kept = std::min<std::size_t>(body - r, 80);
            std::memmove(b + w, b + r, kept);
            w += kept;
        } else {
            // a lone CR is dropped wherever it stands
            for (std::size_t i = r; i < stop; ++i) {
                if (b[i] == '\r') continue;
                if (kept < 80) {
                    b[w++] = b[i];
                    ++kept;
                }
            }
        }
        if (z) {
            atEnd = true;
            r = stop;
        } else {
            r = nl ? e + 1 : n;
        }
        // Everything before r has been consumed, so the line end may go to w;
        // only a last line without line end can need one byte more.
        if (w < s.size())
            s[w] = '\n';
        else
            s.push_back('\n');
        ++w;
        std::string_view line(s.data() + lineStart, kept);
        if (line.substr(0, 2) == "00") {
            std::string_view phase = columns(line, 11, 12);
            auto v = tryStrToInt(phase);
            if (v && *v >= 81 && *v <= 84) {
                d.InputKind = InputKind::Gaeb90;
            } else {
                d.PhaseRefused = true;
                d.refusedPhase = std::string(phase);
                break;
            }
        }
    }
    s.resize(w);
}

std::string firstLineText(std::string_view b) {
    auto u = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    bool utf16 = false, little = true;
    std::size_t at = 0;
    if (b.size() >= 2 && u(0) == 0xFF && u(1) == 0xFE) {
        utf16 = true;
        at = 2;
    } else if (b.size() >= 2 && u(0) == 0xFE && u(1) == 0xFF) {
        utf16 = true;
        little = false;
        at = 2;
    } else if (b.size() >= 2 && (u(0) == 0) != (u(1) == 0)) {
        // Without a byte-order mark UTF-16 shows in its first character:
        // one of its two bytes is zero.
        utf16 = true;
        little = u(1) == 0;
    }
    if (!utf16) {
        const std::size_t eol = b.find('\n');
        return std::string(b.substr(0, eol));
    }
    // Characters beyond ASCII cannot be part of either format's mark.
    std::string line;
    constexpr std::size_t kMaxUnits = 4096;
    for (std::size_t n = 0; at + 1 < b.size() && n < kMaxUnits; at += 2, ++n) {
        const unsigned unit = little ? (u(at + 1) << 8 | u(at)) : (u(at) << 8 | u(at + 1));
        if (unit == '\n') break;
        line += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return line;
}

std::string emptyInputText(std::string_view bytes) {
    if (bytes.empty()) return " ist leer.";
    for (const char c : bytes)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\x1A') return "";
    return " enthält nur Leerzeichen und Zeilenumbrüche.";
}

Detection detect(const std::string& InputPath, Dialogs& dlg) {
    Detection d;
    std::string bytes;
    std::error_code ec;
    if (const std::uintmax_t size = std::filesystem::file_size(InputPath, ec); !ec && size > kMaxInputBytes) {
        dlg.error("Die Datei " + InputPath + " ist mit " + std::to_string(size >> 20) +
                  " MB zu groß: umgewandelt werden Dateien bis " + std::to_string(kMaxInputBytes >> 20) + " MB.");
        return d;
    }
    try {
        bytes = readFile(InputPath, kMaxInputBytes);
    } catch (const std::exception&) {
        dlg.error(InputPath + " kann nicht geöffnet werden!");
        return d;
    }
    // A file without any data is named as such, not as a file whose first
    // record is missing.
    if (const std::string why = emptyInputText(bytes); !why.empty()) {
        dlg.error("Die Datei " + InputPath + why);
        return d;
    }
    return detectBytes(std::move(bytes), dlg);
}

Detection detectBytes(std::string bytes, Dialogs& dlg) {
    Detection d;
    d.opened = true;
    d.InputKind = taggedKind(firstLineText(bytes));
    if (d.InputKind != InputKind::None) {
        d.bytes = std::move(bytes);
        return d;
    }

    dlg.setWaitBox("Prüflauf. Bitte warten..");
    dlg.pump();
    normaliseGaeb90(bytes, d);
    dlg.setWaitBox("");
    if (d.PhaseRefused) {
        dlg.error("Die Austauschphase " + ASCII2ANSI(d.refusedPhase) + " wird nicht unterstützt!");
        return d;
    }
    d.bytes = std::move(bytes);
    return d;
}

}  // namespace lv
