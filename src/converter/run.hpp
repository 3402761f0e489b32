#pragma once
// The converter run: what the OK button of the main window and `lvtab
// --batch` both start. Detection, the reader the factory gives for the
// detected kind, saving the workbook; every message goes through Dialogs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "converter/input_kind.hpp"
#include "converter/options.hpp"
#include "converter/reader.hpp"
#include "spreadsheet/workbook.hpp"
#include "ui/dialogs.hpp"

namespace lv {

struct RunResult {
    enum class Outcome {
        Done,              // saved, no problem reported
        DoneWithProblems,  // saved, but warnings or errors were shown
        NothingWritten,    // input refused or run stopped before anything was saved
    };
    Outcome outcome = Outcome::NothingWritten;
    std::string savedPath;  // the workbook written, when any
    // The reader refused the file after it had started: only quitting is left.
    bool readerRefused = false;

    // 0, 1 or 2 as the command line reports them.
    int exitCode() const { return outcome == Outcome::Done ? 0 : outcome == Outcome::DoneWithProblems ? 1 : 2; }
};

class ConverterRun {
public:
    ConverterRun(Dialogs& dlg, ConverterOptions options);
    ~ConverterRun();

    // The run for the file named in the file field.
    RunResult run(const std::string& inputPath);

    // "m Min : s Sek" since the start of the run.
    std::string Dauer() const;

    // The workbook of the last run (for the window and tests).
    xl::Workbook* workbook() { return wb_.get(); }
    const ConverterOptions& options() const { return opt_; }

    // Called when a reader starts, before its first progress step.
    std::function<void(const ConverterReader&)> readerStarts;
    // Called before every message of the run (the window comes to the front).
    std::function<void()> beforeMessage;
    // Called once the workbook is saved, before the run's final message (the
    // window leaves its running state).
    std::function<void()> finishing;
    // A step between reading and saving that changes the workbook (prices
    // carried from an earlier one): what it reports.
    struct StepReport {
        bool stop = false;        // nothing is saved
        std::string finalText;    // a paragraph of the final message
        bool incomplete = false;  // the run ends as done with problems
    };
    std::function<StepReport(xl::Workbook&, Dialogs&)> beforeSave;

    // Run state.
    lv::InputKind InputKind = lv::InputKind::None;
    std::string InputPath;
    bool PhaseRefused = false;
    std::int64_t RunStart = 0;

private:
    RunResult convert(const std::string& inputPath);
    std::string outputTarget(const std::string& input, std::string& problem) const;
    bool save(const std::string& target, RunResult& result, Dialogs& dlg);
    // Whether the tender needs more rows than a sheet holds; then says so,
    // with the rows it would take with short texts only when they would fit.
    bool refuseOverfull(Dialogs& dlg);
    // The rows the tender takes with short texts only; 0 when they would not fit either.
    int rowsWithShortTextsOnly(const std::string& sheet);

    Dialogs& dlg_;
    ConverterOptions opt_;
    std::unique_ptr<xl::Workbook> wb_;
};

}  // namespace lv
