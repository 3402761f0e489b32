#pragma once
// How the main window drives one conversion through the converter's run
// control, and what it learns about the run's end.
#include <functional>
#include <string>

#include "converter/options.hpp"
#include "ui/dialogs.hpp"

namespace lv::gui {

struct LvtabRunHooks {
    // A reader starts (90, 2000, 2010): the window disables its controls and
    // starts the clock and the moving bar. `elapsed` gives the run's
    // "m Min : s Sek" while the run lasts.
    std::function<void(int kind, std::function<std::string()> elapsed)> readerStarts;
    // Before a message box: the program comes to the front (ShowMe).
    std::function<void()> showMe;
};

struct LvtabRunResult {
    enum class End {
        Saved,       // the workbook was written; the program ends
        NotStarted,  // detection stopped the run; the window stays usable
        OnlyQuit,    // a reader refused the file; only quitting is left
    };
    End end = End::NotStarted;
    std::string workbook;  // saved file
    int exitCode = 0;
};

LvtabRunResult runLvtabConversion(const std::string& input, const ConverterOptions& opt, Dialogs& dlg,
                                  const LvtabRunHooks& hooks);

}  // namespace lv::gui
