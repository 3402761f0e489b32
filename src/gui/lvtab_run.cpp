#include "gui/lvtab_run.hpp"

#include <filesystem>
#include <memory>

#include "carry/price_carry.hpp"
#include "converter/run.hpp"

namespace lv::gui {

LvtabRunResult runLvtabConversion(const std::string& input, const ConverterOptions& opt, Dialogs& dlg,
                                  const LvtabRunHooks& hooks) {
    // A file the prices cannot come from stops before anything is converted.
    carry::OldPrices oldPrices;
    if (!hooks.pricesFrom.empty()) {
        std::error_code ec;
        if (!opt.outputPath.empty() && std::filesystem::equivalent(opt.outputPath, hooks.pricesFrom, ec) && !ec) {
            dlg.error("Die Ausgabedatei " + opt.outputPath +
                      " ist die Datei mit den zu übernehmenden Preisen; sie wird nicht überschrieben.");
            return {};
        }
        if (!oldPrices.load(hooks.pricesFrom, opt.regional, dlg)) return {};
    }
    ConverterRun run(dlg, opt);
    if (!hooks.pricesFrom.empty()) run.beforeSave = carry::runStep(oldPrices, opt);
    // The window may ask for the elapsed time once more after the run has
    // returned: then it gets the time the run ended with.
    struct Clock {
        const ConverterRun* run = nullptr;
        std::string last;
    };
    auto clock = std::make_shared<Clock>();
    clock->run = &run;
    run.beforeMessage = hooks.showMe;
    run.finishing = hooks.finishing;
    run.readerStarts = [&](const ConverterReader& reader) {
        if (hooks.readerStarts)
            hooks.readerStarts(!reader.progressMaximum().has_value(),
                               [clock] { return clock->run ? clock->run->Dauer() : clock->last; });
    };
    RunResult r = run.run(input);
    clock->last = run.Dauer();
    clock->run = nullptr;

    LvtabRunResult out;
    out.exitCode = r.exitCode();
    out.workbook = r.savedPath;
    if (r.outcome != RunResult::Outcome::NothingWritten)
        out.end = LvtabRunResult::End::Saved;
    else if (r.readerRefused)
        out.end = LvtabRunResult::End::OnlyQuit;
    else
        out.end = LvtabRunResult::End::NotStarted;
    return out;
}

}  // namespace lv::gui
