#pragma once
// Entry points of the window programs, called by the two main() functions
// when no --batch is given.
#include <string>

namespace lv::gui {

// Whether a window can be shown at all (a display, or a Qt platform chosen
// explicitly through QT_QPA_PLATFORM).
bool displayAvailable();

// lvtab's main window; the first argument goes into the file field. Without
// a display it says to use --batch and returns 2.
int runLvtabWindow(int argc, char** argv);

// lvbid's wizard, step 1 with `workbook` opened when one is given. Without a
// display it says to use --batch and returns 2.
int runLvbidWizard(int argc, char** argv, const std::string& workbook = std::string());

}  // namespace lv::gui
