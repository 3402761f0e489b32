// lvtab: GAEB tender -> workbook. `--batch` converts without a window.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "carry/price_carry.hpp"
#include "converter/input_formats.hpp"
#include "converter/run.hpp"
#include "platform/files.hpp"
#include "platform/program.hpp"
#include "platform/regional.hpp"
#include "ui/dialogs.hpp"
#ifdef LV_HAVE_GUI
#include "gui/programs.hpp"
#endif

namespace {

std::string formatLines() {
    std::string lines;
    for (const lv::InputFormat& f : lv::inputFormats()) ((((lines += "  ") += f.name) += " (") += f.helpLabel) += ")\n";
    return lines;
}

std::string help() {
    return "Aufruf:\n"
           "  lvtab [DATEI]                     Programmfenster; DATEI kommt in das Dateifeld\n"
           "  lvtab --batch [OPTIONEN] DATEI…   ohne Fenster umwandeln\n"
           "  lvtab --preise-aus ALT [OPTIONEN] NEU\n"
           "                                    ohne Fenster umwandeln und die Preise aus ALT übernehmen\n"
           "\n"
           "Liest ein Leistungsverzeichnis und speichert die Arbeitsmappe als NAME.xlsx neben\n"
           "der Datei (oder NAME (2).xlsx, … wenn der Name vergeben ist). Die Formate (erkannt\n"
           "am Inhalt der Datei, nicht an ihrer Endung):\n" +
           formatLines() +
           "\n"
           "Optionen:\n"
           "  -o, --ausgabe MAPPE.xlsx    Ausgabedatei (nur bei einer DATEI)\n"
           "  --ueberschreiben            eine bestehende Ausgabedatei (-o) ersetzen\n"
           "  --nur-kurztexte             nur Kurztexte exportieren\n"
           "  --hinweistext               den Hinweistext exportieren (Tabelle \"Hinweistext\")\n"
           "  --ohne-fehlerprotokoll      fehlerhafte Zeilen nicht protokollieren; der erste\n"
           "                              fehlerhafte Satz bricht die Umwandlung ab\n"
           "  --ohne-rundung              berechnete Preise nicht auf 2 Nachkommastellen runden\n"
           "  --teilsummen                Tabellenblatt mit Zwischensummen erstellen\n"
           "  --nachlass                  Zeilen für einen Nachlass auf das Angebot (mit Teilsummen)\n"
           "  --ohne-kalkulationsspalten  Vorlage ohne die Spalten \"Basispreis\" und \"Faktor\"\n"
           "  --regelungen                vertragliche Regelungen mit exportieren\n"
           "  --preise-aus ALT            die Einheitspreise aus ALT übernehmen (bepreiste Mappe\n"
           "                              .xlsx, .ods, .csv oder Angebot .d84, .p84, .x84): gleiche\n"
           "                              Ordnungszahl, sonst derselbe Kurztext; Tabellenblatt\n"
           "                              \"Preisübernahme\"; nur bei einer DATEI, ohne Fenster\n"
           "  --locale NAME               Ländereinstellungen (z. B. de_DE, en_US)\n"
           "  -h, --help                  diese Hilfe\n"
           "\n"
           "Rückgabewert: 0 fertig; 1 fertig, aber Probleme gemeldet (mit --preise-aus auch:\n"
           "eine Position blieb ohne Preis); 2 nichts geschrieben;\n"
           "64 falscher Aufruf. Bei mehreren DATEIen gilt der schlechteste Wert aller Dateien,\n"
           "und für jede DATEI nennt eine Zeile, was geschrieben wurde.\n";
}

bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Returns the exit code, so that main can write return usage(...).
int usage(const std::string& what) {
    std::cerr << "lvtab: " << what << "\nHilfe: lvtab --help\n";
    return 64;
}

int run(int argc, char** argv) {
    bool batch = false, regelungen = false, optionsDone = false;
    std::string locale, pricesFrom;
    std::vector<std::string> files;
    lv::ConverterOptions opt;

    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            files.push_back(a);
            continue;
        }
        auto value = [&](const std::string& name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        if (a == "--")
            optionsDone = true;
        else if (a == "-h" || a == "--help") {
            std::fputs(help().c_str(), stdout);
            return 0;
        } else if (a == "--batch")
            batch = true;
        else if (a == "-o" || a == "--ausgabe") {
            const char* v = value(a);
            if (!v || !*v) return usage("Nach " + a + " fehlt der Name der Ausgabedatei.");
            opt.outputPath = v;
        } else if (a.rfind("--ausgabe=", 0) == 0) {
            opt.outputPath = a.substr(10);
            if (opt.outputPath.empty()) return usage("Nach --ausgabe= fehlt der Name der Ausgabedatei.");
        } else if (a == "--locale") {
            const char* v = value(a);
            if (!v || !*v) return usage("Nach --locale fehlt der Name der Ländereinstellung.");
            locale = v;
        } else if (a == "--preise-aus") {
            const char* v = value(a);
            if (!v || !*v)
                return usage("Nach --preise-aus fehlt der Name der Mappe oder des Angebots mit den Preisen.");
            pricesFrom = v;
            batch = true;  // the window has its own field for it
        } else if (a.rfind("--preise-aus=", 0) == 0) {
            pricesFrom = a.substr(13);
            if (pricesFrom.empty())
                return usage("Nach --preise-aus= fehlt der Name der Mappe oder des Angebots mit den Preisen.");
            batch = true;
        } else if (a == "--nur-kurztexte")
            opt.onlyShortTexts = true;
        else if (a == "--hinweistext")
            opt.exportNotes = true;
        else if (a == "--ohne-fehlerprotokoll")
            opt.logFaultyLines = false;
        else if (a == "--ohne-rundung")
            opt.roundPrices = false;
        else if (a == "--teilsummen")
            opt.subtotalSheet = true;
        else if (a == "--nachlass")
            opt.subtotalSheet = opt.discountRows = true;
        else if (a == "--ohne-kalkulationsspalten")
            opt.calculationColumns = false;
        else if (a == "--regelungen")
            regelungen = true;
        else if (a == "--ueberschreiben")
            opt.overwrite = true;
        else
            return usage("Unbekannte Option " + a + ".");
    }

    if (!batch) {
        if (files.size() > 1) return usage("Ohne --batch ist höchstens eine DATEI möglich.");
#ifdef LV_HAVE_GUI
        return lv::gui::runLvtabWindow(argc, argv);
#endif
        std::cerr << "lvtab: Das Programmfenster ist in dieser Version noch nicht enthalten.\n"
                     "Umwandeln ohne Fenster: lvtab --batch DATEI (siehe lvtab --help).\n";
        return 2;
    }
    if (files.empty()) return usage("Es wurde keine DATEI angegeben.");
    if (!opt.outputPath.empty() && files.size() > 1)
        return usage("-o/--ausgabe ist nur bei einer einzigen DATEI möglich.");

    if (!pricesFrom.empty() && files.size() > 1) return usage("--preise-aus ist nur bei einer einzigen DATEI möglich.");

    opt.regional = locale.empty() ? lv::RegionalSettings::fromEnvironment() : lv::RegionalSettings::forLocale(locale);

    if (!opt.outputPath.empty() && lv::fileExists(opt.outputPath) && !opt.overwrite) {
        std::cerr << "Die Ausgabedatei " << opt.outputPath
                  << " besteht bereits und wird nicht ersetzt.\nZum Ersetzen --ueberschreiben angeben.\n\n";
        return 2;
    }

    // The contract-rules question is answered Yes only with --regelungen.
    lv::ConsoleDialogs dialogs(std::cerr, [regelungen](const std::string&) { return regelungen; });

    // The earlier prices are read before the conversion: a file they cannot
    // come from stops the run before anything is converted.
    lv::carry::OldPrices oldPrices;
    if (!pricesFrom.empty()) {
        if (!opt.outputPath.empty() && samePath(opt.outputPath, pricesFrom)) {
            std::cerr << "Die Ausgabedatei " << opt.outputPath
                      << " ist die Datei mit den zu übernehmenden Preisen; sie wird nicht überschrieben.\n\n";
            return 2;
        }
        if (!oldPrices.load(pricesFrom, opt.regional, dialogs)) return 2;
    }
    // Several files: each is converted on its own, a line per file says what
    // was written, and the status is the worst of all.
    int status = 0;
    bool anyWritten = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        opt.programEndsAfterRun = i + 1 == files.size();
        lv::ConverterRun run(dialogs, opt);
        if (!pricesFrom.empty()) run.beforeSave = lv::carry::runStep(oldPrices, opt);
        const lv::RunResult r = run.run(files[i]);
        if (r.exitCode() > status) status = r.exitCode();
        anyWritten = anyWritten || !r.savedPath.empty();
        if (files.size() > 1) {
            std::cout << files[i] << ": "
                      << (r.savedPath.empty() ? std::string("keine Arbeitsmappe geschrieben")
                          : r.exitCode() == 0 ? "gespeichert als " + r.savedPath
                                              : "mit gemeldeten Problemen gespeichert als " + r.savedPath)
                      << std::endl;
        }
    }
    // 2 says nothing was written: with some workbooks written it is 1.
    return status == 2 && anyWritten ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) { return lv::runProgram("lvtab", run, argc, argv); }
