#include "converter/run.hpp"

#include <filesystem>

#include "converter/detection.hpp"
#include "converter/gaeb90/reader.hpp"
#include "converter/layout.hpp"
#include "platform/files.hpp"
#include "platform/timeutil.hpp"
#include "spreadsheet/xlsx_writer.hpp"

namespace lv {

namespace {

bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

ConverterRun::ConverterRun(Dialogs& dlg, ConverterOptions options) : dlg_(dlg), opt_(std::move(options)) {}
ConverterRun::~ConverterRun() = default;

std::string ConverterRun::Dauer() const { return elapsedText((tickMs() - RunStart) / 1000); }

std::string ConverterRun::outputTarget(const std::string& input, std::string& problem) const {
    if (opt_.outputPath.empty()) {
        const std::string folder = folderOf(input);
        if (!folderWritable(folder))
            problem = "In den Ordner " + folder +
                      " kann nicht geschrieben werden.\nDie Arbeitsmappe kann dort nicht gespeichert werden; "
                      "bitte einen anderen Ausgabeort angeben.";
        return {};  // the free name is chosen when saving
    }
    const std::string& out = opt_.outputPath;
    if (samePath(out, input)) {
        problem = "Die Ausgabedatei " + out + " ist die Eingabedatei selbst; sie wird nicht überschrieben.";
    } else if (fileExists(out) && !opt_.overwrite) {
        problem = "Die Ausgabedatei " + out + " besteht bereits und wird nicht ersetzt.";
    } else if (std::filesystem::is_directory(out)) {
        problem = "Die Ausgabedatei " + out + " ist ein Ordner.";
    } else if (!folderWritable(folderOf(out))) {
        problem = "In den Ordner " + folderOf(out) + " kann nicht geschrieben werden.\nDie Arbeitsmappe " + out +
                  " kann nicht gespeichert werden.";
    }
    return out;
}

bool ConverterRun::save(const std::string& target, RunResult& result) {
    std::string path = target;
    const bool chooseFree = opt_.outputPath.empty();
    for (int attempt = 0;; ++attempt) {
        if (chooseFree) path = freeOutputName(folderOf(InputPath), stemOf(InputPath), ".xlsx");
        try {
            xl::saveXlsx(*wb_, path, chooseFree ? false : opt_.overwrite);
            result.savedPath = path;
            return true;
        } catch (const std::exception& e) {
            // Another program may have taken the free name meanwhile: take the next one.
            if (chooseFree && attempt < 3 && fileExists(path)) continue;
            dlg_.error(failureText("Die Arbeitsmappe " + path + " kann nicht gespeichert werden.\n\n", e));
            return false;
        }
    }
}

RunResult ConverterRun::Button1Click(const std::string& Edit1) {
    RunResult res;
    PhaseRefused = false;
    InputKind = 0;
    LineCount = 0;
    wb_.reset();
    // The whole name is used: a shortened path could name another file.
    InputPath = Edit1;
    if (InputPath.empty()) return res;

    ForwardingDialogs t(dlg_);
    Detection d = struktur_pruefen(InputPath, t);
    InputKind = d.InputKind;
    PhaseRefused = d.PhaseRefused;
    RunStart = tickMs();
    if (!d.opened || PhaseRefused) return res;

    if (InputKind == kGaeb2000 || InputKind == kGaebXml) {
        const char* kind = InputKind == kGaeb2000 ? "GAEB 2000" : "GAEB DA XML";
        t.error("Die Datei " + InputPath + " ist eine " + kind + "-Datei.\nDas Einlesen von " + kind +
                " wird von dieser Programmversion noch nicht unterstützt.");
        return res;
    }
    if (InputKind != kGaeb90) {
        t.error("Die Datei " + InputPath +
                " ist keine GAEB-Datei:\nweder ein GAEB-90-Eröffnungssatz \"00\" noch die Kennung einer GAEB-2000- "
                "oder GAEB-DA-XML-Datei wurde gefunden.");
        return res;
    }

    std::string problem;
    const std::string target = outputTarget(InputPath, problem);
    if (!problem.empty()) {
        t.error(problem);
        return res;
    }

    // dateigroesse: records of 80 characters and a line break.
    LineCount = static_cast<long>(normalisedFileSize(d.normalised) / 82);
    wb_ = std::make_unique<xl::Workbook>();
    ConverterLayout L(*wb_, t, opt_);
    t.setProgress(0, LineCount);
    t.setStatus("Konvertierung läuft. Bitte warten..");
    t.pump();

    gaeb90::Gaeb90Reader reader(L, d.normalised, [this] { RunStart = tickMs(); });
    reader.LineCount = LineCount;
    const gaeb90::ReaderEnd end = reader.sa0();
    d.normalised.clear();
    d.normalised.shrink_to_fit();
    if (end == gaeb90::ReaderEnd::NothingWritten) return res;

    if (!save(target, res)) return res;
    res.outcome = t.problemsReported() ? RunResult::Outcome::DoneWithProblems : RunResult::Outcome::Done;
    if (end == gaeb90::ReaderEnd::Finished) {
        t.info("Konvertierung abgeschlossen.\n\nDie Arbeitsmappe wurde gespeichert:\n" + res.savedPath +
               "\n\nDas Programm wird jetzt beendet.");
    } else {
        res.outcome = RunResult::Outcome::DoneWithProblems;
        t.info("Die Arbeitsmappe wurde mit dem bis zum Abbruch gelesenen Inhalt gespeichert:\n" + res.savedPath);
    }
    return res;
}

}  // namespace lv
