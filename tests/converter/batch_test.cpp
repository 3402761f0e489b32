// lvtab --batch end to end: exit codes, output naming, messages, input untouched.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gaeb90_fixture.hpp"
#include "platform/files.hpp"
#include "support/temp_dir.hpp"
#include "support/test_locale.hpp"

using namespace lvtest;
namespace fs = std::filesystem;

namespace {

struct Batch : lv::testing::TempDirTest {
    const fs::path& dir = dir_;
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    // Runs lvtab; returns the exit status, standard error in `err`.
    // Standard output goes to `outFile` when one is named.
    int lvtab(const std::string& args, std::string& err, const std::string& outFile = "/dev/null") {
        const std::string errFile = (dir / "stderr.txt").string();
        const std::string cmd = "cd '" + dir.string() + "' && LC_ALL=" + lv::testing::testLocale() + " '" +
                                std::string(LV_BINARY_DIR) + "/lvtab' " + args + " </dev/null >'" + outFile + "' 2>'" +
                                errFile + "'";
        int st = std::system(cmd.c_str());
        err = lv::readFile(errFile);
        fs::remove(errFile);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::vector<std::string> files() {
        std::vector<std::string> v;
        for (auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

const std::string kTender =
    file(head() + std::vector<std::string>{rec21("012345", "NNN", "00000001000", "St"), rec25("Kurztext")});

}  // namespace

TEST_F(Batch, ConvertsBesideTheInputAndNeverReplaces) {
    write("lv.d83", kTender);
    std::string err;
    EXPECT_EQ(lvtab("--batch lv.d83", err), 0);
    EXPECT_NE(err.find("Konvertierung abgeschlossen."), std::string::npos) << err;
    EXPECT_NE(err.find("lv.xlsx"), std::string::npos) << err;
    // The same command again: the first workbook stays and the second gets a counter in its name.
    EXPECT_EQ(lvtab("--batch lv.d83", err), 0);
    EXPECT_NE(err.find("lv (2).xlsx"), std::string::npos) << err;
    // A blank sorts before a dot, hence "lv (2).xlsx" comes first.
    EXPECT_EQ(files(), (std::vector<std::string>{"lv (2).xlsx", "lv.d83", "lv.xlsx"}));
    EXPECT_EQ(lv::readFile((dir / "lv.d83").string()), kTender);
}

TEST_F(Batch, OutputOptionAndOverwrite) {
    write("lv.d83", kTender);
    // Three recognisable bytes, not a workbook, so that any write to the file shows up.
    write("mappe.xlsx", "alt");
    std::string err;
    EXPECT_EQ(lvtab("--batch -o mappe.xlsx lv.d83", err), 2);
    EXPECT_NE(err.find("besteht bereits"), std::string::npos) << err;
    EXPECT_EQ(lv::readFile((dir / "mappe.xlsx").string()), "alt");
    EXPECT_EQ(lvtab("--batch --ueberschreiben -o mappe.xlsx lv.d83", err), 0);
    // An .xlsx file is a ZIP archive and starts with the letters PK, which proves that the old
    // content was replaced.
    EXPECT_EQ(lv::readFile((dir / "mappe.xlsx").string()).substr(0, 2), "PK");
    EXPECT_EQ(lvtab("--batch --ueberschreiben -o lv.d83 lv.d83", err), 2);  // never over the input
    EXPECT_EQ(lv::readFile((dir / "lv.d83").string()), kTender);
}

TEST_F(Batch, ExitStatusesAndMessages) {
    const std::string goodXml =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<GAEB><Award><DP>83</DP><BoQ><BoQInfo><BoQBkdn><Type>Item</Type>"
        "<Length>2</Length></BoQBkdn></BoQInfo><BoQBody><Itemlist><Item ID=\"a\" RNoPart=\"1\"><Qty>1</Qty></Item>"
        "</Itemlist></BoQBody></BoQ></Award></GAEB>";
    std::string utf16le = "\xFF\xFE";  // with byte-order mark
    for (char c : goodXml) utf16le += std::string{c, '\0'};
    struct Case {
        const char* name;
        std::string bytes;
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"defekt.d83", file(head() + std::vector<std::string>{"XY"}), "--batch defekt.d83", 1, "fehlerhafte Sätze"},
        {"stopp.d83", file(head() + std::vector<std::string>{"XY"}), "--batch --ohne-fehlerprotokoll stopp.d83", 1,
         "OrdForCase-Fehler."},
        {"phase.d83", file({rec00("86")}), "--batch phase.d83", 2, "Die Austauschphase 86 wird nicht unterstützt!"},
        {"leer.d83", "", "--batch leer.d83", 2, "leer.d83 ist leer."},
        {"binaer.d83", std::string("\x00\xff\x10\n\x01", 5), "--batch binaer.d83", 2, "ist keine GAEB-Datei"},
        {"lv.p83", "#begin[GAEB]\r\n", "--batch lv.p83", 2, "Kann die Austauschphase von"},
        {"gut.p83",
         "#begin[GAEB]\r\n[DP]83[end]\r\n#begin[LVInfo]\r\n#begin[LVGlied]\r\n[Typ]Position[end]\r\n"
         "[Laenge]4[end]\r\n#end[LVGlied]\r\n#end[LVInfo]\r\n#begin[Position]\r\n[OZ]0010[end]\r\n[Menge]1[end]\r\n#end[Position]\r\n#end[GAEB]\r\n",
         "--batch gut.p83", 0, "Konvertierung abgeschlossen."},
        // a tender without a bill: nothing to price
        {"ohne.p83", "#begin[GAEB]\r\n[DP]83[end]\r\n#end[GAEB]\r\n", "--batch ohne.p83", 1,
         "In der Datei ohne.p83 wurde keine Position gefunden."},
        {"offen.p83", "#begin[GAEB]\r\n[DP]83[end]\r\n#begin[LVBereich]\r\n", "--batch offen.p83", 1,
         "fehlt die Endmarke \"#end[LVBereich]\""},
        {"lv.x83", "<?xml version=\"1.0\"?>\n<GAEB/>", "--batch lv.x83", 2,
         "Kann die Austauschphase von lv.x83 nicht ermitteln!"},
        {"kaputt.x83", "<?xml version=\"1.0\"?>\n<GAEB><Award><DP>83</DP></GAEB>", "--batch kaputt.x83", 2,
         "Die GAEB-XML-Datei kaputt.x83 ist beschädigt (unvollständig oder fehlerhaft) und kann nicht gelesen "
         "werden.\nVorgang abgebrochen\n\nEXmlFehler : XML-Fehler in Zeile 2"},
        {"anders.xml", "<?xml version=\"1.0\"?>\n<Rechnung><Betrag>1</Rechnung>", "--batch anders.xml", 2,
         "Es ist keine GAEB-XML-Datei"},
        {"gut.x83",
         "<?xml version=\"1.0\"?>\n<GAEB><Award><DP>83</DP><BoQ><BoQInfo><BoQBkdn><Type>Item</Type><Length>2</Length>"
         "</BoQBkdn></BoQInfo><BoQBody><Itemlist><Item ID=\"a\" RNoPart=\"1\"><Qty>1</Qty></Item></Itemlist></BoQBody>"
         "</BoQ></Award></GAEB>",
         "--batch gut.x83", 0, "Konvertierung abgeschlossen."},
        {"utf16.x83", utf16le, "--batch utf16.x83", 0, "Konvertierung abgeschlossen."},
        // runs that must not pass for a whole tender
        {"ende.d83", cutOffFile(head() + std::vector<std::string>{rec21("012345", "NNN", "00000001000", "St")}),
         "--batch ende.d83", 1, "Die Datei endet vorzeitig: Nach Zeile 5 (Satzart 21) fehlt der Schlusssatz 99."},
        {"kopf.d83", file(head()), "--batch kopf.d83", 1, "In der Datei kopf.d83 wurde keine Position gefunden."},
        {"ohneid.x83",
         "<?xml version=\"1.0\"?>\n<GAEB><Award><DP>83</DP><BoQ><BoQInfo><BoQBkdn><Type>Item</Type><Length>2</Length>"
         "</BoQBkdn></BoQInfo><BoQBody><Itemlist><Item RNoPart=\"1\"><Qty>1</Qty></Item></Itemlist></BoQBody>"
         "</BoQ></Award></GAEB>",
         "--batch ohneid.x83", 1, "In der Datei ohneid.x83 wurde keine Position gefunden."},
        {"halb.x83",
         "<?xml version=\"1.0\"?>\n<GAEB><Award><DP>83</DP><BoQ><BoQInfo><BoQBkdn><Type>Item</Type>\n<Length>2</Len",
         "--batch halb.x83", 2,
         "Die GAEB-XML-Datei halb.x83 ist beschädigt (unvollständig oder fehlerhaft) und kann nicht gelesen "
         "werden.\nVorgang abgebrochen\n\nEXmlFehler : XML-Fehler in Zeile 3"},
        {"phase.x86", "<?xml version=\"1.0\"?>\n<GAEB><Award><DP>86</DP></Award></GAEB>", "--batch phase.x86", 2,
         "Die Austauschphase 86 der Datei phase.x86 wird nicht unterstützt.\nGelesen werden nur Ausschreibungen und "
         "Angebote (Austauschphasen 80 bis 84)."},
        {"regeln.d83",
         file(std::vector<std::string>{Rec("T0"), Rec("T1").at(3, "Regel")} + head() +
              std::vector<std::string>{rec21("012345", "NNN", "00000001000", "St")}),
         "--batch --regelungen regeln.d83", 0, "Sätze mit s.g. vertraglichen Regelungen gefunden."},
    };
    for (auto& c : cases) {
        write(c.name, c.bytes);
        std::string err;
        EXPECT_EQ(lvtab(c.args, err), c.status) << c.name << "\n" << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.name << "\n" << err;
        EXPECT_EQ(lv::readFile((dir / c.name).string()), c.bytes) << c.name;
        const bool written = fs::exists(dir / (fs::path(c.name).stem().string() + ".xlsx"));
        EXPECT_EQ(written, c.status != 2) << c.name;
    }
    // no temporary or half-written workbook anywhere
    for (const auto& f : files()) EXPECT_NE(f[0], '.') << f;
}

TEST_F(Batch, UnreadableInputAndUnwritableFolder) {
    std::string err;
    EXPECT_EQ(lvtab("--batch fehlt.d83", err), 2);
    EXPECT_NE(err.find("fehlt.d83 kann nicht geöffnet werden!"), std::string::npos) << err;

    write("lv.d83", kTender);
    // A target folder that does not exist is not created; the message names it as it was typed.
    EXPECT_EQ(lvtab("--batch -o fehlt/mappe.xlsx lv.d83", err), 2);
    EXPECT_NE(err.find("In den Ordner fehlt kann nicht geschrieben werden."), std::string::npos) << err;
    if (geteuid() != 0) {  // root writes into any folder
        // a folder of its own: the captured messages go into the test's folder
        const fs::path locked = dir / "gesperrt";
        fs::create_directory(locked);
        // The input has to be copied in while the folder is still writable.
        fs::copy_file(dir / "lv.d83", locked / "lv.d83");
        fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_EQ(lvtab("--batch gesperrt/lv.d83", err), 2);
        EXPECT_NE(err.find("kann nicht geschrieben werden"), std::string::npos) << err;
        // Write permission comes back before the checks, as otherwise the temporary folder could
        // not be emptied afterwards.
        fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
        // The input must be the folder's sole entry: together with the count below, this shows
        // that the failed run left no partial file.
        EXPECT_EQ(fs::directory_iterator(locked)->path().filename(), "lv.d83");
        EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator{}), 1);
    }
}

TEST_F(Batch, UsageAndHelp) {
    std::string err;
    // Status 64 stands for a wrong command line: no input file, an unknown option, or one output
    // name for two inputs.
    EXPECT_EQ(lvtab("--batch", err), 64);
    EXPECT_EQ(lvtab("--batch --gibtsnicht x.d83", err), 64);
    EXPECT_EQ(lvtab("--batch -o a.xlsx x.d83 y.d83", err), 64);
    EXPECT_EQ(lvtab("--help", err), 0);
    // Without --batch the program wants its window; here it ends with status 2 and a message that
    // mentions it.
    EXPECT_EQ(lvtab("x.d83", err), 2);
    EXPECT_NE(err.find("Programmfenster"), std::string::npos) << err;
}

TEST_F(Batch, SeveralFilesGoOnAndReportTheWorstStatus) {
    write("gut.d83", kTender);
    write("defekt.d83", file(head() + std::vector<std::string>{"XY"}));
    write("leer.d83", "");
    write("auch.d83", kTender);
    struct Case {
        std::string args;
        int status;  // the worst outcome of all files; 2 only when nothing at all was written
        std::vector<std::string> lines;
        int endsSaid;  // "Das Programm wird jetzt beendet." only in the last file's messages
    } cases[] = {
        {"--batch gut.d83 auch.d83", 0, {"gut.d83: gespeichert als ", "auch.d83: gespeichert als "}, 1},
        {"--batch defekt.d83 gut.d83",
         1,
         {"defekt.d83: mit gemeldeten Problemen gespeichert als ", "gut.d83: gespeichert als "},
         1},
        {"--batch gut.d83 leer.d83 defekt.d83",
         1,
         {"gut.d83: gespeichert als ", "leer.d83: keine Arbeitsmappe geschrieben",
          "defekt.d83: mit gemeldeten Problemen gespeichert als "},
         2},  // its warning and the final message
        {"--batch defekt.d83 leer.d83",
         1,
         {"defekt.d83: mit gemeldeten Problemen gespeichert als ", "leer.d83: keine Arbeitsmappe geschrieben"},
         0},
        {"--batch leer.d83 fehlt.d83",
         2,
         {"leer.d83: keine Arbeitsmappe geschrieben", "fehlt.d83: keine Arbeitsmappe geschrieben"},
         0},
    };
    for (const auto& c : cases) {
        const std::string outFile = (dir / "stdout.txt").string();
        std::string err;
        EXPECT_EQ(lvtab(c.args, err, outFile), c.status) << c.args << "\n" << err;
        std::istringstream out(lv::readFile(outFile));
        fs::remove(outFile);
        std::vector<std::string> got;
        for (std::string l; std::getline(out, l);) got.push_back(l);
        ASSERT_EQ(got.size(), c.lines.size()) << c.args;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].substr(0, c.lines[i].size()), c.lines[i]) << c.args;
            if (c.lines[i].back() == ' ') {
                EXPECT_TRUE(fs::exists(dir / got[i].substr(c.lines[i].size()))) << got[i];
            }
        }
        int ends = 0;
        for (std::size_t at = 0; (at = err.find("Das Programm wird jetzt beendet.", at)) != std::string::npos; ++at)
            ++ends;
        EXPECT_EQ(ends, c.endsSaid) << c.args << "\n" << err;
    }
}
