#pragma once
// The tender formats lvtab reads, one row each. Whatever differs by format
// outside the reader itself (how a file is recognised, the open dialog's
// filter, the help text, messages, the reader) is read from this table; a
// new format is a new reader folder and a new row.
#include <span>
#include <string>
#include <string_view>

#include "converter/input_kind.hpp"
#include "converter/reader.hpp"

namespace lv {

struct InputFormat {
    InputKind kind;
    std::string_view name;  // as messages and the help name the format: "GAEB 90"
    // The extensions the open dialog offers for it, without the point;
    // detection goes by the content, never by these.
    std::span<const std::string_view> extensions;
    std::string_view dialogLabel;  // how the open dialog's caption lists them: "d81-d84"
    std::string_view helpLabel;    // how lvtab --help lists them: ".d81-.d84"
    // Whether the file's first line (firstLineText) carries the format's
    // mark; null for the format recognised by its records instead (the one
    // taken when no first line is marked).
    bool (*marks)(std::string_view firstLine);
    std::string_view markText;  // what recognises it, for the message on a file that has no mark
    ReaderMaker make;
};

// All formats in the order the help, the dialog and the messages list them.
std::span<const InputFormat> inputFormats();
const InputFormat* inputFormat(InputKind kind);

// The open dialog's filter: "GAEB-Dateien (…)|*.d81;…|Alle Dateien (*.*)|*.*".
std::string openDialogFilter();

}  // namespace lv
