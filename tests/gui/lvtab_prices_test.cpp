// The main window's field "Preise übernehmen aus …": chosen by its dialog,
// it carries the prices into the new workbook; a file the prices cannot
// come from leaves the window usable and writes nothing.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "gui/lvtab_run.hpp"
#include "gui/lvtab_window.hpp"
#include "gui_support.hpp"
#include "platform/files.hpp"
#include "spreadsheet/xlsx_reader.hpp"

using namespace lvtest;
using lv::gui::LvtabWindow;

namespace {

// Two positions; the second is new in this tender.
std::string tender() {
    std::string f;
    for (const std::string& r :
         {gaeb90Record("00", {{11, "83"}, {63, "11PPPP  I"}}), gaeb90Record("01", {{3, "Rohbau Schule"}}),
          gaeb90Record("21", {{3, "012345"}, {12, "NNN"}, {24, "00000012500"}, {35, "m2"}}),
          gaeb90Record("25", {{3, "Mauerwerk aus Kalksandstein"}}),
          gaeb90Record("21", {{3, "012346"}, {12, "NNN"}, {24, "00000003000"}, {35, "St"}}),
          gaeb90Record("25", {{3, "Zargen"}}), gaeb90Record("99", {})})
        f += r + "\r\n";
    return f;
}

const char* const kOld =
    "Projektname:;Schule\n\n\n\n\n\nOrdnungszahl;Positionstext;Menge;ME;E-Preis;G-Preis\n"
    "01.2345;*** Normalposition, Typ NNN;10;m2;48,90;489,00\n;Mauerwerk aus Kalksandstein;;;;\n"
    "01.9999;Abbruch;1;psch;500,00;500,00\n";

using Window = LvtabUnderTest;

}  // namespace

TEST(LvtabPrices, TheFieldAndItsDialogCarryThePricesIntoTheWorkbook) {
    TempDir dir;
    const std::string input = dir.write("Schule.d83", tender());
    const std::string old = dir.write("Vorjahr.csv", kOld);
    Window win;
    EXPECT_EQ(win.c<QLabel>("PreiseLabel")->text(), "Preise übernehmen aus …");
    EXPECT_TRUE(win.c<QLineEdit>("PreiseEdit")->text().isEmpty());
    EXPECT_EQ(win.w.centralWidget()->size(), QSize(392, 436));
    win.w.Kommando(QString::fromStdString(input));

    Answerer answerer;
    answerer.files.push_back(QString::fromStdString(old));
    win.c<QPushButton>("PreiseButton")->click();
    ASSERT_EQ(answerer.fileDialogs, 1);
    EXPECT_EQ(answerer.nameFilters.front().front(),
              "Bepreiste Mappen und Angebote (xlsx, xlsm, ods, csv, d84, p84, x84) "
              "(*.xlsx *.xlsm *.ods *.csv *.d84 *.p84 *.x84)");
    EXPECT_EQ(win.w.pricesFrom(), old);

    win.c<QPushButton>("Button1")->click();
    const std::string out = dir.file("Schule.xlsx");
    ASSERT_TRUE(lv::fileExists(out));
    ASSERT_FALSE(answerer.boxes.empty());
    const QString last = answerer.boxes.back().text;
    EXPECT_TRUE(last.contains(QString::fromStdString(
        "Preise übernommen aus " + old +
        ":\n1 Position mit übernommenem Preis, 1 Position ohne Preis; 1 Position der alten Mappe nicht verwendet.")))
        << last.toStdString();
    EXPECT_EQ(win.ended, std::vector<int>{1});  // a position got no price
    EXPECT_EQ(win.opened, std::vector<std::string>{out});

    lv::xl::Workbook wb = lv::xl::readXlsx(out);
    const lv::xl::Worksheet& ws = wb.sheet(std::string_view("Positionsteil"));
    EXPECT_EQ(ws.cell(8, 1).value.text, "01.2345");
    EXPECT_EQ(ws.cell(8, 7).value.number, 48.9);
    EXPECT_EQ(ws.cell(8, 5).value.number, 48.9);
    EXPECT_EQ(ws.cell(8, 6).value.number, 611.25);  // 12.5 m2, the new quantity
    ASSERT_NE(wb.findSheet("Preisübernahme"), nullptr);
}

TEST(LvtabPrices, AFileThePricesCannotComeFromLeavesTheWindowUsable) {
    TempDir dir;
    const std::string input = dir.write("Schule.d83", tender());
    Window win;
    win.w.Kommando(QString::fromStdString(input));
    win.c<QLineEdit>("PreiseEdit")->setText(QString::fromStdString(dir.file("fehlt.xlsx")));
    Answerer answerer;
    win.c<QPushButton>("Button1")->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(), "Die Preise können nicht aus der Datei " + dir.file("fehlt.xlsx") +
                                                        " übernommen werden.\nDie Datei wurde nicht gefunden.");
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(win.ended.empty());
    EXPECT_FALSE(lv::fileExists(dir.file("Schule.xlsx")));
    for (const char* name : {"Button1", "Button2", "Button3", "PreiseButton"})
        EXPECT_TRUE(win.c<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(win.c<QLineEdit>("PreiseEdit")->isEnabled());
}

TEST(LvtabPrices, TheRunNeverWritesOverTheFileThePricesComeFrom) {
    TempDir dir;
    const std::string input = dir.write("Schule.d83", tender());
    const std::string old = dir.write("Vorjahr.xlsx", "unverändert");
    lv::ConverterOptions opt;
    opt.outputPath = old;  // as a save dialog may choose it
    opt.overwrite = true;
    lv::RecordingDialogs dlg;
    lv::gui::LvtabRunHooks hooks;
    hooks.pricesFrom = old;
    const lv::gui::LvtabRunResult r = lv::gui::runLvtabConversion(input, opt, dlg, hooks);
    EXPECT_EQ(r.end, lv::gui::LvtabRunResult::End::NotStarted);
    EXPECT_EQ(dlg.messages(), std::vector<std::string>{"Die Ausgabedatei " + old +
                                                       " ist die Datei mit den zu übernehmenden Preisen; sie wird "
                                                       "nicht überschrieben."});
    EXPECT_EQ(readAll(old), "unverändert");
}
