#include "converter/detection.hpp"

#include <algorithm>

#include "converter/convert.hpp"
#include "platform/codepage.hpp"
#include "platform/files.hpp"

namespace lv {

int taggedKind(std::string_view firstLine) {
    int kind = 0;
    if (containsNoCase(firstLine, "#begin[GAEB]")) kind = 2000;
    if (containsNoCase(firstLine, "<?xml version=")) kind = 2010;
    return kind;
}

void normaliseGaeb90(std::string& s, Detection& d) {
    const std::size_t n = s.size();
    std::size_t r = 0, w = 0;
    bool atEnd = false;
    while (!atEnd && r < n) {
        if (s[r] == 0x1A) break;  // Ctrl-Z before a line: input exhausted
        const std::size_t lineStart = w;
        std::size_t kept = 0;
        while (r < n) {
            const char c = s[r];
            if (c == 0x1A) {
                atEnd = true;
                break;
            }
            ++r;
            if (c == '\n') break;
            if (c == '\r') continue;  // CR LF ends at the LF; a lone CR is dropped
            if (kept < 80) {
                s[w++] = c;
                ++kept;
            }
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
                d.InputKind = 90;
            } else {
                d.PhaseRefused = true;
                d.refusedPhase = std::string(phase);
                break;
            }
        }
    }
    s.resize(w);
}

std::size_t normalisedFileSize(const std::string& normalised) {
    // every record: its bytes plus CR LF instead of the '\n'
    return normalised.size() + static_cast<std::size_t>(std::count(normalised.begin(), normalised.end(), '\n'));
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
    if (d.InputKind != 0) return d;

    dlg.setWaitBox("Prüflauf. Bitte warten..");
    dlg.pump();
    normaliseGaeb90(bytes, d);
    dlg.setWaitBox("");
    if (d.PhaseRefused) {
        dlg.error("Die Austauschphase " + ASCII2ANSI(d.refusedPhase) + "wird nicht unterstützt!");
        return d;
    }
    d.normalised = std::move(bytes);
    return d;
}

}  // namespace lv
