#pragma once
// How the main window drives one conversion through the converter's run
// control, and what it learns about the run's end.
#include <functional>
#include <string>

#include "converter/options.hpp"
#include "ui/dialogs.hpp"

namespace lv::gui {

struct LvtabRunHooks {
    // A reader starts: the window disables its controls, starts the clock
    // and shows the progress bar, or the moving bar when the reader steps no
    // progress (`movingBar`). `elapsed` gives the run's "m Min : s Sek" while
    // the run lasts.
    std::function<void(bool movingBar, std::function<std::string()> elapsed)> readerStarts;
    // Before a message box: the program comes to the front (ShowMe).
    std::function<void()> showMe;
    // The workbook is saved and the final message comes next.
    std::function<void()> finishing;
    // The priced workbook or bid whose unit prices the new workbook takes
    // ("" for none); read before the conversion starts.
    std::string pricesFrom;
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
