#pragma once
// The reader interface: what the run control knows of an input format. A
// reader gets the bytes detection kept, says how its progress shows, reads
// them into the workbook, finishes the workbook in its own way and tells how
// it ended. Each format's reader lives in its own folder; makeReader picks
// one by input kind.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "converter/input_kind.hpp"
#include "converter/options.hpp"
#include "spreadsheet/workbook.hpp"
#include "ui/dialogs.hpp"

namespace lv {

enum class ReaderEnd {
    Finished,        // the whole file was read and the workbook finished
    Stopped,         // a defective part or a failure stopped the reading; the workbook holds what was written
    Refused,         // the reader refused the file after it had started: nothing written, only quitting is left
    NothingWritten,  // the reading stopped before anything worth keeping was written
};

struct ReaderInput {
    std::string path;   // the chosen file, for messages
    std::string bytes;  // the file as detection kept it
    // Called when the elapsed time starts again (after a question to the user).
    std::function<void()> restartClock;
};

class ConverterReader {
public:
    virtual ~ConverterReader() = default;
    // The maximum the reader steps the progress bar to; none when it shows a
    // moving bar instead.
    virtual std::optional<long> progressMaximum() const = 0;
    // Reads the input into the workbook and finishes it; every message goes
    // through dlg.
    virtual ReaderEnd read(xl::Workbook& wb, Dialogs& dlg, const ConverterOptions& opt) = 0;
};

using ReaderMaker = std::unique_ptr<ConverterReader> (*)(ReaderInput&& input);

// The reader for a detected kind. When there is none (no GAEB file, or a
// format this version does not read yet) the reason goes to dlg and the
// result is empty.
std::unique_ptr<ConverterReader> makeReader(InputKind kind, ReaderInput input, Dialogs& dlg);

}  // namespace lv
