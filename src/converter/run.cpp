#include "converter/run.hpp"

#include <cstdio>
#include <filesystem>
#include <new>

#include "converter/detection.hpp"
#include "converter/layout.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"
#include "platform/timeutil.hpp"
#include "spreadsheet/xlsx_writer.hpp"

namespace lv {

namespace {

// Passes every call on, noting problems, and lets the window come to the
// front before each message.
class Tracking : public ForwardingDialogs {
public:
    Tracking(Dialogs& d, const std::function<void()>& beforeMessage)
        : ForwardingDialogs(d), beforeMessage_(beforeMessage) {}
    void message(MessageKind kind, const std::string& text) override {
        // Once memory ran out, every further failure is its echo: the run
        // ends with one message that says so.
        if (memoryExhausted()) return;
        if (beforeMessage_) beforeMessage_();
        ForwardingDialogs::message(kind, text);
    }

private:
    // A reference to the run's own callback, not a copy: the run must outlive this object, and an
    // empty callback is allowed.
    const std::function<void()>& beforeMessage_;
};

// Answers every question with No and says nothing: a second reading that
// only counts rows. The window stays alive.
class Silent : public ForwardingDialogs {
public:
    using ForwardingDialogs::ForwardingDialogs;
    void message(MessageKind, const std::string&) override {}
    bool askYesNo(const std::string&) override { return false; }
    void setStatus(const std::string&) override {}
    void setProgress(long, long) override {}
    void setWaitBox(const std::string&) override {}
    void beep() override {}
};

// 1048576 as "1.048.576".
std::string grouped(long long n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

// The sheet that needs the most rows beyond those it keeps; nullptr when every row was kept.
const xl::Worksheet* overfullSheet(const xl::Workbook& wb) {
    const xl::Worksheet* full = nullptr;
    for (int i = 1; i <= wb.sheetCount(); ++i) {
        const xl::Worksheet& ws = wb.sheet(i);
        if (ws.rowsNeeded() > 0 && (!full || ws.rowsNeeded() > full->rowsNeeded())) full = &ws;
    }
    return full;
}

// Whether "Positionsteil" holds a position: an Ordnungszahl in column A
// below the column headers.
bool hasPosition(const xl::Workbook& wb) {
    const xl::Worksheet* ws = wb.findSheet(kPositionsteil);
    if (!ws) return false;
    for (int r = kFirstDataRow; r <= ws->lastRow(); ++r)
        if (const auto t = ws->textAt(r, 1); t && !t->empty()) return true;
    return false;
}

// Compares the files themselves, not the spelling, so a relative path or a link to the input is
// recognised. An error counts as "different" and does not throw.
bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

ConverterRun::ConverterRun(Dialogs& dlg, ConverterOptions options) : dlg_(dlg), opt_(std::move(options)) {}
ConverterRun::~ConverterRun() = default;

// Counts from RunStart, which a reader can move forward through restartClock; time before such a
// restart is not included.
std::string ConverterRun::Dauer() const { return elapsedText((tickMs() - RunStart) / 1000); }

std::string ConverterRun::outputTarget(const std::string& input, std::string& problem) const {
    if (opt_.outputPath.empty()) {
        const std::string folder = folderOf(input);
        if (!folderWritable(folder))
            problem = "In den Ordner " + folder +
                      " kann nicht geschrieben werden.\nDie Arbeitsmappe kann dort nicht gespeichert werden; "
                      "bitte einen anderen Ausgabeort angeben.";
        // known before the conversion, not after it
        else if (const std::string why = checkOutputName(MacheDirName(folder) + "/" + stemOf(input) + ".xlsx");
                 !why.empty())
            problem = why +
                      "\nDie Arbeitsmappe kann dort nicht gespeichert werden; bitte einen anderen Ausgabeort "
                      "oder Namen angeben.";
        return {};  // the free name is chosen when saving
    }
    const std::string& out = opt_.outputPath;
    if (samePath(out, input)) {
        problem = "Die Ausgabedatei " + out + " ist die Eingabedatei selbst; sie wird nicht überschrieben.";
    } else if (fileExists(out) && !opt_.overwrite) {
        problem = "Die Ausgabedatei " + out + " besteht bereits und wird nicht ersetzt.";
    } else if (const std::string why = checkOutputName(out); !why.empty()) {
        problem = why;
    } else if (isReadOnlyFile(out)) {
        problem = "Die Ausgabedatei " + out + " ist schreibgeschützt und wird nicht ersetzt.";
    } else if (!folderWritable(folderOf(out))) {
        problem = "In den Ordner " + folderOf(out) + " kann nicht geschrieben werden.\nDie Arbeitsmappe " + out +
                  " kann nicht gespeichert werden.";
    }
    return out;
}

bool ConverterRun::save(const std::string& target, RunResult& result, Dialogs& dlg) {
    std::string path = target;
    const bool chooseFree = opt_.outputPath.empty();
    for (int attempt = 0;; ++attempt) {
        // Chosen anew on each attempt, so a name taken since the last one is passed over. Attempts
        // 0 to 2 may repeat, which makes four tries at most.
        if (chooseFree) path = freeOutputName(folderOf(InputPath), stemOf(InputPath), ".xlsx");
        try {
            xl::saveXlsx(*wb_, path, chooseFree ? false : opt_.overwrite);
            result.savedPath = path;
            return true;
        } catch (const std::exception& e) {
            // Another program may have taken the free name meanwhile: take the next one.
            if (chooseFree && attempt < 3 && fileExists(path)) continue;
            dlg.error(failureText("Die Arbeitsmappe " + path + " kann nicht gespeichert werden.\n\n", e));
            return false;
        }
    }
}

bool ConverterRun::refuseOverfull(Dialogs& dlg) {
    const xl::Worksheet* full = overfullSheet(*wb_);
    if (!full) return false;
    const std::string sheet = full->name();
    std::string text = "Die Datei " + InputPath + " ergäbe im Tabellenblatt \"" + sheet + "\" " +
                       grouped(full->rowsNeeded()) + " Zeilen; ein Tabellenblatt fasst höchstens " +
                       grouped(opt_.sheetRows) + " Zeilen.\nEs wurde keine Arbeitsmappe gespeichert.";
    wb_.reset();
    // Short texts leave out the long-text rows; the contract rules keep theirs.
    if (!opt_.onlyShortTexts && sheet != kRegelungen) {
        if (const int rows = rowsWithShortTextsOnly(sheet))
            text += "\n\nMit der Option \"nur Kurztexte exportieren\" (--nur-kurztexte) wären es " + grouped(rows) +
                    " Zeilen; so lässt sich die Datei umwandeln.";
    }
    dlg.error(text);
    return true;
}

int ConverterRun::rowsWithShortTextsOnly(const std::string& sheet) {
    Silent silent(dlg_);
    Detection d = detect(InputPath, silent);
    if (!d.opened || d.PhaseRefused || d.InputKind != InputKind) return 0;
    std::unique_ptr<ConverterReader> reader =
        makeReader(InputKind, ReaderInput{InputPath, std::move(d.bytes), {}}, silent);
    if (!reader) return 0;
    ConverterOptions shortTexts = opt_;
    shortTexts.onlyShortTexts = true;
    xl::Workbook wb;
    wb.countRowsBeyond(opt_.sheetRows);
    reader->read(wb, silent, shortTexts);
    if (overfullSheet(wb)) return 0;
    const xl::Worksheet* ws = wb.findSheet(sheet);
    return ws ? ws->lastRow() : 0;
}

RunResult ConverterRun::run(const std::string& inputPath) {
    watchMemory();
    resetMemoryExhausted();
    RunResult res;
    try {
        res = convert(inputPath);
    } catch (const std::bad_alloc&) {
        noteMemoryExhausted();
    }
    if (memoryExhausted()) {
        // Whatever a step could not hold is missing: nothing is saved.
        wb_.reset();
        resetMemoryExhausted();
        if (!res.savedPath.empty()) std::remove(res.savedPath.c_str());
        res = RunResult{};
        dlg_.error("Der Arbeitsspeicher reicht für die Umwandlung von " + inputPath +
                   " nicht aus.\nEs wurde keine Arbeitsmappe gespeichert.");
    }
    return res;
}

RunResult ConverterRun::convert(const std::string& inputPath) {
    RunResult res;
    PhaseRefused = false;
    InputKind = lv::InputKind::None;
    wb_.reset();
    // The whole name is used: a shortened path could name another file.
    InputPath = inputPath;
    if (InputPath.empty()) return res;

    Tracking t(dlg_, beforeMessage);
    Detection d = detect(InputPath, t);
    InputKind = d.InputKind;
    PhaseRefused = d.PhaseRefused;
    RunStart = tickMs();
    if (!d.opened || PhaseRefused) return res;

    std::unique_ptr<ConverterReader> reader =
        makeReader(InputKind, ReaderInput{InputPath, std::move(d.bytes), [this] { RunStart = tickMs(); }}, t);
    if (!reader) return res;

    std::string problem;
    const std::string target = outputTarget(InputPath, problem);
    if (!problem.empty()) {
        t.error(problem);
        return res;
    }
    if (!target.empty() && fileExists(target) && openInOffice(target))
        t.warning("Die Arbeitsmappe " + target +
                  " ist in LibreOffice geöffnet; sie wird ersetzt.\nBitte dort ohne Speichern schließen und neu "
                  "öffnen, sonst gehen beim Speichern in LibreOffice die neuen Inhalte verloren.");

    wb_ = std::make_unique<xl::Workbook>();
    // A tender that needs more rows than a sheet holds is counted to its end
    // and refused before anything is saved.
    wb_->countRowsBeyond(opt_.sheetRows);
    const std::optional<long> maximum = reader->progressMaximum();
    if (readerStarts) readerStarts(*reader);
    if (maximum) t.setProgress(0, *maximum);
    t.setStatus("Konvertierung läuft. Bitte warten..");
    t.pump();

    const ReaderEnd end = reader->read(*wb_, t, opt_);
    reader.reset();  // the input's bytes are not needed any more
    if (end == ReaderEnd::Refused) res.readerRefused = true;
    if (end == ReaderEnd::NothingWritten || end == ReaderEnd::Refused) return res;
    if (memoryExhausted()) return res;  // the workbook lacks what could not be held
    if (refuseOverfull(t)) return res;
    if (end == ReaderEnd::Finished && !hasPosition(*wb_))
        t.warning("In der Datei " + InputPath +
                  " wurde keine Position gefunden.\nSie enthält kein Leistungsverzeichnis, oder keine ihrer Positionen "
                  "kann gelesen werden (in GAEB DA XML fehlt dann jeder Position das Attribut ID oder "
                  "RNoPart).\nDie Arbeitsmappe enthält nichts zu bepreisen.");

    StepReport step;
    if (beforeSave) {
        step = beforeSave(*wb_, t);
        if (step.stop) return res;
    }
    const std::string stepText = step.finalText.empty() ? std::string() : "\n\n" + step.finalText;

    if (!save(target, res, t)) return res;
    res.outcome =
        t.problemsReported() || step.incomplete ? RunResult::Outcome::DoneWithProblems : RunResult::Outcome::Done;
    if (finishing) finishing();
    if (end == ReaderEnd::Finished) {
        t.info("Konvertierung abgeschlossen.\n\nDie Arbeitsmappe wurde gespeichert:\n" + res.savedPath + stepText +
               (opt_.programEndsAfterRun ? "\n\nDas Programm wird jetzt beendet." : ""));
    } else {
        res.outcome = RunResult::Outcome::DoneWithProblems;
        t.info("Die Arbeitsmappe wurde mit dem bis zum Abbruch gelesenen Inhalt gespeichert:\n" + res.savedPath +
               stepText);
    }
    return res;
}

}  // namespace lv
