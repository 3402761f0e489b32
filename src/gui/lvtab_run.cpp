#include "gui/lvtab_run.hpp"

#include "converter/run.hpp"

namespace lv::gui {

LvtabRunResult runLvtabConversion(const std::string& input, const ConverterOptions& opt, Dialogs& dlg,
                                  const LvtabRunHooks& hooks) {
    ConverterRun run(dlg, opt);
    run.beforeMessage = hooks.showMe;
    run.finishing = hooks.finishing;
    run.readerStarts = [&](const ConverterReader& reader) {
        if (hooks.readerStarts)
            hooks.readerStarts(!reader.progressMaximum().has_value(), [&run] { return run.Dauer(); });
    };
    RunResult r = run.Button1Click(input);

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
