#include "converter/detection.hpp"

#include <algorithm>
#include <cstring>

#include "converter/convert.hpp"
#include "platform/codepage.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"

namespace lv {

InputKind taggedKind(std::string_view firstLine) {
    InputKind kind = InputKind::None;
    if (containsAsciiNoCase(firstLine, "#begin[GAEB]")) kind = InputKind::Gaeb2000;
    if (containsAsciiNoCase(firstLine, "<?xml version=")) kind = InputKind::GaebXml;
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
        if (w < s.size()) s[w] = '\n';
        else s.push_back('\n');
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

Detection struktur_pruefen(const std::string& InputPath, Dialogs& dlg) {
    Detection d;
    std::string bytes;
    try {
        bytes = readFile(InputPath);
    } catch (const std::exception&) {
        dlg.error(InputPath + " kann nicht geöffnet werden!");
        return d;
    }
    d.opened = true;
    std::size_t eol = bytes.find('\n');
    std::string_view first(bytes.data(), eol == std::string::npos ? bytes.size() : eol);
    d.InputKind = taggedKind(first);
    if (d.InputKind != InputKind::None) {
        d.bytes = std::move(bytes);
        return d;
    }

    dlg.setWaitBox("Prüflauf. Bitte warten..");
    dlg.pump();
    normaliseGaeb90(bytes, d);
    dlg.setWaitBox("");
    if (d.PhaseRefused) {
        dlg.error("Die Austauschphase " + ASCII2ANSI(d.refusedPhase) + "wird nicht unterstützt!");
        return d;
    }
    d.bytes = std::move(bytes);
    return d;
}

}  // namespace lv
