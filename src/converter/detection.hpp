#pragma once
// Which reader handles a file, and the normalised copy of a GAEB 90 file:
// one record per line, at most 80 bytes, no code-page conversion. The copy
// lives in memory (records separated by '\n'); the chosen file is only read.
#include <string>
#include <string_view>

#include "ui/dialogs.hpp"

namespace lv {

struct Detection {
    int InputKind = 0;            // 0, 90, 2000, 2010
    bool opened = false;          // the input could be read
    bool PhaseRefused = false;
    std::string refusedPhase;     // the two characters of the refused phase, as read
    std::string normalised;       // GAEB 90 only: records, each followed by '\n'
};

// 2000 when the first line holds "#begin[GAEB]", 2010 when it holds
// "<?xml version=" (this wins), else 0; both without regard to case.
int taggedKind(std::string_view firstLine);

// Turns the bytes of a GAEB 90 file into the normalised copy, in place:
// line feed ends a line, carriage returns are dropped, Ctrl-Z ends the input,
// each line is cut after column 80. Every "00" record's phase (columns 11-12)
// is checked; the pass stops right after the first refused one, whose line
// is kept. Sets InputKind 90 for an accepted phase.
void normaliseGaeb90(std::string& bytes, Detection& d);

// The detection run for one file (messages, wait box through dlg).
Detection struktur_pruefen(const std::string& InputPath, Dialogs& dlg);

// Byte count the normalised copy has as a file with CR LF line ends.
std::size_t normalisedFileSize(const std::string& normalised);

}  // namespace lv
