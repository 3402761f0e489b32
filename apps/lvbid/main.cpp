// lvbid: the priced workbook becomes the bid file (.d84, .p84 or .x84).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "generator/output_formats.hpp"
#include "generator/wizard.hpp"
#include "platform/codepage.hpp"
#include "platform/files.hpp"
#include "platform/program.hpp"
#include "platform/regional.hpp"
#include "ui/dialogs.hpp"
#ifdef LV_HAVE_GUI
#include "gui/programs.hpp"
#endif

namespace {

// Drives the bid assistant from the command line: main reads the arguments into local variables,
// checks them before the workbook is opened, and then takes one lv::BidWizard through a fixed
// order of steps, namely workbook, entries and first row, format, output name, run. The wizard
// carries the state between the steps in its settings, and a step that returns false ends the
// program with kNothingWritten. Without --batch none of these steps run here; the window takes
// over where it is built in. The four values below are the exit codes, and 64 is used before any
// wizard exists.
constexpr int kDone = 0, kProblems = 1, kNothingWritten = 2, kUsage = 64;

// "d84 (GAEB 90), p84 (GAEB 2000) oder x84 (GAEB DA XML)"
std::string formatsWithFamilies() {
    return lv::listFormats(
        [](const lv::OutputFormat& f) { return std::string(f.extension) + " (" + std::string(f.family) + ")"; }, "",
        ", ", " oder ");
}

std::string helpText() {
    return std::string(
               "Aufruf:\n"
               "  lvbid [MAPPE]             Assistent im Fenster (MAPPE: in Schritt 1 geöffnet)\n"
               "  lvbid --batch MAPPE --bezeichnung TEXT --auftraggeber TEXT --bieter TEXT\n"
               "        [--zeile N] [--waehrung TEXT] [--mwst N] [--ohne-texte] [--format " +
               lv::listFormats([](const lv::OutputFormat& f) { return std::string(f.extension); }, "", "|", "|") +
               "]\n"
               "        [-o DATEI] [--locale NAME]\n"
               "\n"
               "Erstellt aus der bepreisten Mappe (Tabellenblatt \"") +
           lv::kPositionSheet +
           "\", .xlsx, .ods\n"
           "oder eine als CSV gespeicherte Fassung) die Angebotsabgabedatei. Ohne --format antwortet\n"
           "sie im Format der Ausschreibung, wenn die Mappe es kennt; sonst GAEB 90 (.d84),\n"
           "wenn die erste Positionsnummer höchstens 9 Stellen hat (Punkte nicht gezählt),\n"
           "und GAEB 2000 (.p84) für längere.\n"
           "\n"
           "Optionen:\n"
           "  --batch                 ohne Fenster arbeiten\n"
           "  --bezeichnung TEXT      Bezeichnung der Ausschreibung (höchstens 60 Zeichen)\n"
           "  --auftraggeber TEXT     Name des Auftraggebers (höchstens 60 Zeichen)\n"
           "  --bieter TEXT           Name des Auftragnehmers (Bieter, höchstens 60 Zeichen)\n"
           "  --zeile N               Excel-Zeile der ersten Angebotsposition (Vorgabe: die\n"
           "                          erste Zeile ab 8 mit Positionsnummer und Menge)\n"
           "  --waehrung TEXT         Kurzbezeichnung der Währung, höchstens 4 Buchstaben\n"
           "                          (Vorgabe Euro)\n"
           "  --mwst N                Mehrwertsteuer in Prozent, 0 bis 30 (Vorgabe 19)\n"
           "  --ohne-texte            die Positionstexte nicht übergeben\n"
           "  --format FORMAT         " +
           formatsWithFamilies() +
           "\n"
           "  -o, --ausgabe DATEI     Angebotsdatei (Vorgabe: neben der Mappe\n"
           "                          " +
           lv::extensionList("NAME.", " oder ") +
           ";\n"
           "                          ein bestehender Name wird nicht überschrieben);\n"
           "                          die Endung " +
           lv::extensionList(".", " oder ") +
           " wählt das Format\n"
           "  --locale NAME           Ländereinstellungen, z. B. de_DE oder en_US\n"
           "  -h, --help              diese Hilfe\n"
           "\n"
           "Rückgabewert: 0 fertig, 1 fertig mit gemeldeten Problemen, 2 nichts geschrieben,\n"
           "64 falscher Aufruf. Datum und Uhrzeit in der Datei folgen SOURCE_DATE_EPOCH.\n";
}

// Hands back 64, so that main can report and leave in one statement, return usage(...). The text
// goes to stderr, whereas the help asked for with --help goes to stdout.
int usage(const std::string& text) {
    std::cerr << "lvbid: " << text << "\n(siehe lvbid --help)\n";
    return kUsage;
}

// Accepts an optional minus followed by digits: no blanks, no plus, no lone minus. Nine characters
// give at most 999999999, which fits an int, so atoi cannot overflow. On false, out keeps its old
// value.
bool parseInt(const std::string& s, int& out) {
    if (s.empty() || s.size() > 9) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = std::atoi(s.c_str());
    return true;
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool batch = false, allTexts = true;
    std::string workbook, output, locale, format;
    std::string tender, client, bidder, currency = "Euro";
    bool haveTender = false, haveClient = false, haveBidder = false;
    int row = 0, vat = 19;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool inlineValue = false;
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            value = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
            inlineValue = true;
        }
        auto takeValue = [&](std::string& out) -> bool {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        if (a == "-h" || a == "--help") {
            std::cout << helpText();
            return kDone;
        } else if (a == "--batch") {
            batch = true;
        } else if (a == "--ohne-texte") {
            allTexts = false;
        } else if (a == "--bezeichnung") {
            if (!takeValue(tender)) return usage("--bezeichnung braucht einen Text.");
            haveTender = true;
        } else if (a == "--auftraggeber") {
            if (!takeValue(client)) return usage("--auftraggeber braucht einen Text.");
            haveClient = true;
        } else if (a == "--bieter") {
            if (!takeValue(bidder)) return usage("--bieter braucht einen Text.");
            haveBidder = true;
        } else if (a == "--waehrung") {
            if (!takeValue(currency)) return usage("--waehrung braucht einen Text.");
        } else if (a == "--zeile") {
            std::string v;
            if (!takeValue(v) || !parseInt(v, row) || row < 2 || row > 65000)
                return usage("--zeile braucht eine Zeilennummer von 2 bis 65000.");
        } else if (a == "--mwst") {
            std::string v;
            if (!takeValue(v) || !parseInt(v, vat) || vat < 0 || vat > lv::BidSettings::kMaxVat)
                return usage("--mwst braucht eine ganze Zahl von 0 bis 30.");
        } else if (a == "--format") {
            if (!takeValue(format) || format.empty())
                return usage("--format braucht " + lv::extensionList("", " oder ") + ".");
        } else if (a == "-o" || a == "--ausgabe") {
            if (!takeValue(output) || output.empty()) return usage(a + " braucht einen Dateinamen.");
        } else if (a == "--locale") {
            if (!takeValue(locale) || locale.empty()) return usage("--locale braucht einen Namen.");
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage("Unbekannte Option " + a + ".");
        } else {
            if (!workbook.empty()) return usage("Bitte genau eine Mappe angeben.");
            workbook = a;
        }
    }

    if (!batch) {
        if (!args.empty() && workbook.empty()) return usage("Optionen gelten nur zusammen mit --batch.");
#ifdef LV_HAVE_GUI
        return lv::gui::runLvbidWizard(argc, argv, workbook);
#endif
        std::cerr << "Das Fenster des Angebotsassistenten ist in dieser Fassung noch nicht enthalten.\n"
                     "Bitte lvbid --batch verwenden (siehe lvbid --help).\n";
        return kNothingWritten;
    }
    if (workbook.empty()) return usage("Es fehlt die bepreiste Mappe.");
    std::string missing;
    if (!haveTender) missing += " --bezeichnung";
    if (!haveClient) missing += " --auftraggeber";
    if (!haveBidder) missing += " --bieter";
    if (!missing.empty()) return usage("Es fehlen die Angaben" + missing + ".");
    if (lv::utf8Length(tender) > lv::BidSettings::kMaxName) return usage("--bezeichnung: höchstens 60 Zeichen.");
    if (lv::utf8Length(client) > lv::BidSettings::kMaxName) return usage("--auftraggeber: höchstens 60 Zeichen.");
    if (lv::utf8Length(bidder) > lv::BidSettings::kMaxName) return usage("--bieter: höchstens 60 Zeichen.");
    if (lv::utf8Length(currency) > lv::BidSettings::kMaxCurrency) return usage("--waehrung: höchstens 4 Buchstaben.");
    // The format asked for: --format or the extension of -o, which must agree.
    const lv::FormatChoice asked = lv::chooseBidFormat(format, output, "", 0);
    if (!asked.error.empty()) return usage(asked.error);
    const bool formatAsked = !asked.byNumber;

    lv::RegionalSettings rs =
        locale.empty() ? lv::RegionalSettings::fromEnvironment() : lv::RegionalSettings::forLocale(locale);
    lv::ConsoleDialogs dialogs(std::cerr);
    lv::BidWizard wizard(dialogs, rs);

    // Step 1: the workbook.
    if (!wizard.choose_xls(workbook)) return kNothingWritten;
    // Step 2: the entries and the first position.
    wizard.settings.TenderName = tender;
    wizard.settings.ClientName = client;
    wizard.settings.BidderName = bidder;
    wizard.settings.Currency = currency;
    wizard.settings.VatPercent = vat;
    wizard.settings.AllTexts = allTexts;
    if (row == 0) {
        // Row 8 of a converted tender is a group heading: the first
        // position is looked for from there on.
        row = wizard.firstPositionRow(8);
        if (row == 0) {
            dialogs.error(
                "Ab der Zeile 8 steht im Tabellenblatt keine Position (Positionsnummer in Spalte A und "
                "Menge in Spalte C).\nBitte mit --zeile die Zeile der ersten Angebotsposition angeben.");
            return kNothingWritten;
        }
    }
    if (!wizard.spin_check(row)) {
        std::string text = wizard.firstPositionText(row);
        dialogs.error("In der Zeile " + std::to_string(row) + ", Spalte A, steht keine Positionsnummer" +
                      (text.empty() ? std::string() : " (\"" + text + "\")") +
                      ".\nBitte mit --zeile die Zeile der ersten Angebotsposition angeben.");
        return kNothingWritten;
    }
    // A format asked for replaces the default (and the notice explaining it)
    // only where it differs.
    if (formatAsked && asked.format->kind != wizard.settings.Kind) wizard.chooseFormat(asked.format->kind);
    if (!wizard.Weiter3()) return kNothingWritten;
    // Step 3: the output file.
    const bool freeName = output.empty();
    if (freeName)
        output = lv::freeOutputName(lv::folderOf(workbook), lv::stemOf(workbook),
                                    "." + std::string(lv::outputFormat(wizard.settings.Kind).extension));
    if (!wizard.DateiSpeichern(output)) return kNothingWritten;
    wizard.settings.OutputNameIsFree = freeName;
    // Step 4: the bid.
    lv::BidRunResult r = wizard.run();
    if (r.status == lv::BidRunResult::Stopped) return kNothingWritten;
    dialogs.info("Die Angebotsdatei " + r.outputPath + " wurde erstellt.");
    // What the bid holds closes the run, as step 4 of the window shows it.
    std::string summary = "Zusammenfassung des Angebots:";
    for (const std::string& line : lv::summaryLines(r.summary, wizard.settings, rs)) summary += "\n" + line;
    dialogs.info(summary);
    return r.status == lv::BidRunResult::DoneWithProblems || dialogs.problemsReported() ? kProblems : kDone;
}

}  // namespace

int main(int argc, char** argv) { return lv::runProgram("lvbid", run, argc, argv); }
