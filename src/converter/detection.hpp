#pragma once
// Which reader handles a file. Detection reads the file once and keeps its
// bytes for the reader: a GAEB 90 file as the normalised copy (one record per
// line, at most 80 bytes, no code-page conversion, records separated by
// '\n'), a tagged file as read. The chosen file is only read.
#include <cstdint>
#include <string>
#include <string_view>

#include "converter/input_kind.hpp"
#include "ui/dialogs.hpp"

namespace lv {

// The largest input file read at all: a real tender of 100,000 positions
// takes well under 100 MB in any format, and a larger file is not read into
// memory only to be refused.
inline constexpr std::uint64_t kMaxInputBytes = std::uint64_t{512} << 20;

struct Detection {
    lv::InputKind InputKind = lv::InputKind::None;
    bool opened = false;  // the input could be read
    bool PhaseRefused = false;
    std::string refusedPhase;  // the two characters of the refused phase, as read
    std::string bytes;         // what the reader reads (see above)
};

// The format whose mark the first line carries (see inputFormats(): GAEB
// 2000's "#begin[GAEB]", GAEB DA XML's "<?xml version=", which wins; both
// without regard to case), else none.
InputKind taggedKind(std::string_view firstLine);

// The first line of a file as ASCII text for taggedKind: the bytes up to the
// first line feed, or, for a UTF-16 file (with or without byte-order mark),
// its characters up to the first line feed with every character beyond
// ASCII as '?'. A UTF-8 byte-order mark stays in front; it does not hide
// either format's mark.
std::string firstLineText(std::string_view bytes);

// Turns the bytes of a GAEB 90 file into the normalised copy, in place:
// line feed ends a line, carriage returns are dropped, Ctrl-Z ends the input,
// each line is cut after column 80. Every "00" record's phase (columns 11-12)
// is checked; the pass stops right after the first refused one, whose line
// is kept. Sets InputKind GAEB 90 for an accepted phase.
void normaliseGaeb90(std::string& bytes, Detection& d);

// The detection run for one file (messages, wait box through dlg).
Detection detect(const std::string& InputPath, Dialogs& dlg);
// What follows "Die Datei NAME" when a file holds no data at all (nothing,
// or only blanks, line breaks and an end-of-file mark); "" otherwise.
std::string emptyInputText(std::string_view bytes);
// The same for a file's bytes already read (opened is set).
Detection detectBytes(std::string bytes, Dialogs& dlg);

}  // namespace lv
