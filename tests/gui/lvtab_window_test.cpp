// lvtab's main window: the file field and OK, the controls as the user
// sees them, and a conversion started from the window.
#include <QCheckBox>
#include <QDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "gui/lvtab_window.hpp"
#include "gui/programs.hpp"
#include "gui_support.hpp"
#include "platform/files.hpp"
#include "spreadsheet/xlsx_reader.hpp"

using namespace lvtest;
using lv::gui::LvtabWindow;

namespace {

std::string tender(const std::string& phase) {
    std::string f;
    for (const std::string& r :
         {gaeb90Record("00", {{11, phase}, {63, "11PPPP  I"}}),
          gaeb90Record("01", {{3, "Rohbau Schule"}, {43, "01022025"}}), gaeb90Record("02", {{3, "Neubau Grundschule"}}),
          gaeb90Record("03", {{3, "Gemeinde Musterstadt"}}),
          gaeb90Record("21", {{3, "012345"}, {12, "NNN"}, {24, "00000012500"}, {35, "m2"}}),
          gaeb90Record("25", {{3, "Mauerwerk aus Kalksandstein"}}), gaeb90Record("99", {})})
        f += r + "\r\n";
    return f;
}

using Window = LvtabUnderTest;

}  // namespace

TEST(LvtabWindow, OkIsEnabledOnlyForAnExistingFile) {
    TempDir dir;
    const std::string file = dir.write("lv.d83", tender("83"));
    Window win;
    auto* edit = win.c<QLineEdit>("Edit1");
    auto* ok = win.c<QPushButton>("Button1");
    EXPECT_FALSE(ok->isEnabled());
    struct Case {
        std::string text;
        bool enabled;
    } cases[] = {
        {dir.file("fehlt.d83"), false},
        {file, true},
        {"", true},           // an empty field leaves OK as it was
        {dir.path(), false},  // a folder is no file
        {"", false},
    };
    for (const auto& c : cases) {
        edit->setText(QString::fromStdString(c.text));
        EXPECT_EQ(ok->isEnabled(), c.enabled) << c.text;
    }
    // Kommando fills the field and enables OK, but nothing runs.
    Window second;
    second.w.Kommando(QString::fromStdString(file));
    EXPECT_EQ(second.c<QLineEdit>("Edit1")->text().toStdString(), file);
    EXPECT_TRUE(second.c<QPushButton>("Button1")->isEnabled());
    EXPECT_TRUE(second.c<QLabel>("Label4")->isHidden());
    EXPECT_FALSE(lv::fileExists(dir.file("lv.xlsx")));
    // OK with an empty field does nothing.
    Window third;
    Answerer answerer;
    third.w.Button1Click();
    QApplication::processEvents();
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_TRUE(third.ended.empty());
}

TEST(LvtabWindow, ControlsCaptionsHintsAndInitialStates) {
    Window win;
    EXPECT_EQ(win.w.windowTitle(), "Kalvera Server-Edition");
    EXPECT_EQ(win.w.centralWidget()->size(), QSize(392, 436));
    struct Check {
        const char* name;
        QString text;
        QString hint;
        bool checked;
    } boxes[] = {
        {"OnlyShortText", "nur Kurztexte exportieren", "", false},
        {"CheckBox1", "den Hinweistext exportieren",
         "erstellt ein zusätzliches Tabellenblatt mit dem gesamten Hinweistext", false},
        {"CheckBox2", "fehlerhafte Zeilen protokollieren und filtern",
         "wenn aktiv, dann wird eine zusätzliche Tabelle erstellt,\nin der die defekten Zeilen aufgelistet werden",
         true},
        {"CheckBox3", "berechnete Preise auf 2 Nachkommastellen runden",
         "die Excel-Funktion \"RUNDEN\" für die berechneten Preise verwenden", true},
        {"CheckBox4", "Tabellenblatt mit Zwischensummen erstellen", "erstellt eine Tabelle mit den  Bereichsummen",
         false},
    };
    for (const auto& b : boxes) {
        auto* cb = win.c<QCheckBox>(b.name);
        EXPECT_EQ(cb->text(), b.text) << b.name;
        EXPECT_EQ(cb->toolTip(), b.hint) << b.name;
        EXPECT_EQ(cb->isChecked(), b.checked) << b.name;
    }
    EXPECT_TRUE(win.c<QRadioButton>("ExcelVorlage1")->isChecked());
    EXPECT_EQ(win.c<QRadioButton>("ExcelVorlage1")->toolTip(),
              "die Spalten \"Basispreis\" und \"Faktor\" für die Berechnung des Einzelpreises benutzen");
    EXPECT_EQ(win.c<QRadioButton>("ExcelVorlage2")->text(), "Vorlage ohne Kalkulationsspalten erwünscht");
    EXPECT_EQ(win.c<QPushButton>("Button1")->text(), "&OK");
    EXPECT_EQ(win.c<QPushButton>("Button2")->text(), "Ö&ffnen..");
    EXPECT_EQ(win.c<QPushButton>("Button2")->toolTip(), "die zu konvertierende Datei wählen");
    EXPECT_EQ(win.c<QPushButton>("Button3")->text(), "B&eenden");
    EXPECT_EQ(win.c<QLabel>("StaticText1")->text(), "0 Min : 0 Sek");
    EXPECT_EQ(win.c<QLabel>("Label4")->text(), "Konvertierung läuft. Bitte warten..");
    EXPECT_EQ(win.c<QGroupBox>("ExcelFunktionen")->title(), "Excel-Optionen");
    EXPECT_EQ(win.c<QProgressBar>("Gauge2")->value(), 190);
    QStringList menu;
    for (QAction* a : win.w.menuBar()->actions()) menu << a->text();
    EXPECT_EQ(menu, (QStringList{"Hilfe", "?"}));
    EXPECT_EQ(win.c<QLabel>("Label1")->text(), "GAEB-Datei:");
    EXPECT_EQ(win.c<QLabel>("Label5")->text(), "verstrichene Zeit:");
    EXPECT_EQ(win.c<QGroupBox>("Textoptionen")->title(), "Textoptionen");
    EXPECT_TRUE(win.c<QGroupBox>("DateiBox")->title().isEmpty());
    EXPECT_EQ(win.c<QRadioButton>("ExcelVorlage1")->text(), "Vorlage mit Kalkulationsspalten verwenden");
    EXPECT_EQ(win.c<QRadioButton>("ExcelVorlage2")->toolTip(), "keine Kalkulationsspalten erstellen");
    EXPECT_FALSE(win.c<QRadioButton>("ExcelVorlage2")->isChecked());
    EXPECT_FALSE(win.c<QPushButton>("Button1")->isEnabled());
    EXPECT_TRUE(win.c<QProgressBar>("Gauge1")->isHidden());
    EXPECT_EQ(win.c<QProgressBar>("Gauge1")->value(), 0);
    EXPECT_EQ(win.w.focusWidget(), win.c<QPushButton>("Button2"));

    auto* info = win.c<QDialog>("TFormInfo");
    EXPECT_EQ(info->windowTitle(), "Kalvera Info");
    EXPECT_EQ(info->size(), QSize(377, 207));
    EXPECT_EQ(child<QPlainTextEdit>(info, "Memo1")->toPlainText().split('\n'),
              (QStringList{"", "Kalvera Ver. 2.20.05 Server-Edition", "", "für MS Excel 2003 bis 2019", ""}));
    EXPECT_EQ(child<QPushButton>(info, "Button1")->text(), "OK");
    auto* wait = win.c<QDialog>("TFormCheck");
    EXPECT_EQ(wait->windowTitle(), "Kalvera Server-Edition");
    EXPECT_EQ(child<QLabel>(wait, "Label1")->text(), "Prüflauf. Bitte warten..");
    EXPECT_EQ(wait->size(), QSize(240, 58));

    // The options the run gets follow the controls.
    win.c<QCheckBox>("CheckBox4")->setChecked(true);
    win.c<QRadioButton>("ExcelVorlage2")->setChecked(true);
    win.c<QCheckBox>("CheckBox3")->setChecked(false);
    const lv::ConverterOptions o = win.w.options();
    EXPECT_TRUE(o.subtotalSheet);
    EXPECT_FALSE(o.calculationColumns);
    EXPECT_FALSE(o.roundPrices);
    EXPECT_TRUE(o.logFaultyLines);
    EXPECT_FALSE(o.discountRows);
    // the discount rows take the bill's sum from the subtotals, which come with them
    win.c<QCheckBox>("CheckBox4")->setChecked(false);
    win.c<QCheckBox>("NachlassBox")->setChecked(true);
    const lv::ConverterOptions d = win.w.options();
    EXPECT_TRUE(d.discountRows);
    EXPECT_TRUE(d.subtotalSheet);
}

TEST(LvtabWindow, ConversionFromTheOpenDialogWritesTheWorkbookAndEnds) {
    TempDir dir;
    const std::string input = dir.write("Schule.d83", tender("83"));
    Window win;
    Answerer answerer;
    // The path the next file dialog will return; it has to be queued before the click, which comes
    // back only when the dialog is finished.
    answerer.files.push_back(QString::fromStdString(input));
    win.c<QPushButton>("Button2")->click();  // the open dialog
    ASSERT_EQ(answerer.fileDialogs, 1);
    // Has to stop the test here, since a click on a disabled button does nothing and the later
    // checks would fail for a misleading reason.
    ASSERT_TRUE(win.c<QPushButton>("Button1")->isEnabled());

    // The final message comes after the run has given the controls back
    // (disabled while it reads: QuestionStopsTheClockAndTheRunEndsBeforeTheFinalMessage).
    bool enabledAtFinalMessage = false, statusShown = false;
    // Runs while a message box is open. Each box overwrites both flags, so after the run they hold
    // the state at the last one, the final message.
    answerer.duringBox = [&](const QString&) {
        enabledAtFinalMessage = win.c<QPushButton>("Button2")->isEnabled() && win.c<QLineEdit>("Edit1")->isEnabled();
        statusShown = win.c<QLabel>("Label4")->isVisible();
    };
    // The click returns only after the conversion and its messages are through, so the results can
    // be checked right away without waiting.
    win.c<QPushButton>("Button1")->click();

    const std::string out = dir.file("Schule.xlsx");
    ASSERT_TRUE(lv::fileExists(out));
    ASSERT_FALSE(answerer.boxes.empty());
    const QString last = answerer.boxes.back().text;
    EXPECT_TRUE(last.startsWith("Konvertierung abgeschlossen.\n\n")) << last.toStdString();
    EXPECT_TRUE(last.contains(QString::fromStdString(out))) << last.toStdString();
    EXPECT_EQ(answerer.boxes.back().title, "Kalvera Server-Edition");
    EXPECT_TRUE(enabledAtFinalMessage);
    EXPECT_TRUE(statusShown);
    EXPECT_EQ(win.opened, std::vector<std::string>{out});
    EXPECT_EQ(win.ended, std::vector<int>{0});
    EXPECT_EQ(win.w.savedWorkbook(), out);

    lv::xl::Workbook wb = lv::xl::readXlsx(out);
    const lv::xl::Worksheet& ws = wb.sheet(std::string_view("Positionsteil"));
    EXPECT_EQ(ws.cell(8, 1).value.text, "01.2345");
    EXPECT_EQ(ws.cell(8, 3).value.number, 12.5);
    // C8 is the quantity checked above, in column 3, and E8 is the price factor of the product in
    // column 6. The rounding to 2 places goes with CheckBox3, which is checked at the start.
    EXPECT_EQ(ws.cell(8, 6).formula, "=ROUND($C$8*$E$8,2)");
}

TEST(LvtabWindow, RefusedPhaseLeavesTheWindowUsable) {
    TempDir dir;
    const std::string input = dir.write("alt.d83", tender("85"));
    Window win;
    Answerer answerer;
    win.w.Kommando(QString::fromStdString(input));
    win.c<QPushButton>("Button1")->click();
    ASSERT_FALSE(answerer.boxes.empty());
    EXPECT_TRUE(win.ended.empty());
    EXPECT_TRUE(win.opened.empty());
    for (const char* name : {"Button1", "Button2", "Button3"})
        EXPECT_TRUE(win.c<QPushButton>(name)->isEnabled()) << name;
    EXPECT_TRUE(win.c<QLineEdit>("Edit1")->isEnabled());
    EXPECT_TRUE(win.c<QGroupBox>("Textoptionen")->isEnabled());
    EXPECT_FALSE(lv::fileExists(dir.file("alt.xlsx")));
}

TEST(LvtabWindow, QuitEndsTheProgram) {
    Window win;
    win.c<QPushButton>("Button3")->click();
    EXPECT_EQ(win.ended, std::vector<int>{0});
}

TEST(LvtabWindow, WithoutDisplayTheProgramPointsToBatch) {
    const char* keys[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::pair<std::string, std::string>> saved;
    // Only variables that were set are remembered, so the others stay unset afterwards. The values
    // are copied into strings because the pointer from getenv may not outlive the unsetenv calls
    // below.
    for (const char* k : keys)
        if (const char* v = std::getenv(k)) saved.emplace_back(k, v);
    for (const char* k : keys) unsetenv(k);
    char name[] = "lvtab";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStderr();
    const int rc = lv::gui::runLvtabWindow(1, argv);
    const std::string err = testing::internal::GetCapturedStderr();
    // Restored before the checks, so the tests that follow find the environment as it was whatever
    // the outcome.
    for (const auto& [k, v] : saved) setenv(k.c_str(), v.c_str(), 1);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(err.find("--batch"), std::string::npos) << err;
    EXPECT_NE(err.find("keine Bildschirmanzeige"), std::string::npos) << err;
}

TEST(LvtabWindow, ReadOnlyInputFolderAsksWhereTheWorkbookGoes) {
    // Permission bits don't stop root from writing, so the folder would not be read-only and no
    // question would come.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    TempDir dir;
    std::filesystem::create_directory(dir.file("nurlesen"));
    std::filesystem::create_directory(dir.file("ziel"));
    const std::string input = dir.write("nurlesen/lv.d83", tender("83"));
    // Takes away just the write bit; reading and entering the folder still work, so the input
    // itself can be converted.
    std::filesystem::permissions(dir.file("nurlesen"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    Window win;
    Answerer answerer;
    answerer.files.push_back(QString::fromStdString(dir.file("ziel/lv.xlsx")));
    win.w.Kommando(QString::fromStdString(input));
    win.c<QPushButton>("Button1")->click();
    // Deleting entries needs write permission on their folder, so the bit must be back before the
    // temporary folder is cleared away.
    std::filesystem::permissions(dir.file("nurlesen"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    // Kommando fills the field without a dialog, so the one dialog counted here is the question
    // for the workbook's place.
    EXPECT_EQ(answerer.fileDialogs, 1);
    EXPECT_TRUE(lv::fileExists(dir.file("ziel/lv.xlsx")));
    EXPECT_EQ(win.ended, std::vector<int>{0});
}

TEST(LvtabWindow, QuestionStopsTheClockAndTheRunEndsBeforeTheFinalMessage) {
    TempDir dir;
    std::string rules;
    for (const std::string& r :
         {gaeb90Record("T0", {{3, "Vertragliche Regelungen"}}), gaeb90Record("T1", {{3, "Es gilt die VOB/B."}})})
        rules += r + "\r\n";
    const std::string input = dir.write("Regeln.d83", rules + tender("83"));
    Window win;
    Answerer answerer;
    answerer.answers = {false};
    struct State {
        QString box;
        bool clock, button1, button2, button3, edit, options, bar;
        QString status;
    };
    std::vector<State> seen;
    answerer.duringBox = [&](const QString& text) {
        seen.push_back(
            {text.section('\n', 0, 0), win.w.clockRunning(), win.c<QPushButton>("Button1")->isEnabled(),
             win.c<QPushButton>("Button2")->isEnabled(), win.c<QPushButton>("Button3")->isEnabled(),
             win.c<QLineEdit>("Edit1")->isEnabled(),
             win.c<QGroupBox>("Textoptionen")->isEnabled() && win.c<QGroupBox>("ExcelFunktionen")->isEnabled(),
             win.c<QProgressBar>("ProgressBar1")->isVisible(), win.c<QLabel>("Label4")->text()});
    };
    win.w.Kommando(QString::fromStdString(input));
    win.c<QPushButton>("Button1")->click();
    const State expected[] = {
        // The question: the clock waits, the run goes on afterwards.
        {"Sätze mit s.g. vertraglichen Regelungen gefunden.", false, false, false, false, false, false, true,
         "Konvertierung läuft. Bitte warten.."},
        // The final message: the run is over.
        {"Konvertierung abgeschlossen.", false, true, true, true, true, true, false, "Konvertierung abgeschlossen.."},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const State& s = seen[i];
        const State& e = expected[i];
        EXPECT_EQ(s.box, e.box);
        EXPECT_EQ(s.clock, e.clock) << i;
        EXPECT_EQ(s.button1, e.button1) << i;
        EXPECT_EQ(s.button2, e.button2) << i;
        EXPECT_EQ(s.button3, e.button3) << i;
        EXPECT_EQ(s.edit, e.edit) << i;
        EXPECT_EQ(s.options, e.options) << i;
        EXPECT_EQ(s.bar, e.bar) << i;
        EXPECT_EQ(s.status, e.status) << i;
    }
    EXPECT_EQ(win.ended, std::vector<int>{0});
}

TEST(LvtabWindow, InfoBoxLinesAreCentred) {
    Window win;
    auto* info = win.c<QDialog>("TFormInfo");
    info->show();
    // The text is laid out only once the dialog is shown and its events are processed; before that
    // a block may have no lines to measure.
    QApplication::processEvents();
    auto* memo = child<QPlainTextEdit>(info, "Memo1");
    int lines = 0;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
        if (b.text().isEmpty()) continue;
        ++lines;
        ASSERT_NE(b.layout(), nullptr);
        ASSERT_GE(b.layout()->lineCount(), 1);
        const QTextLine line = b.layout()->lineAt(0);
        // The text sits in the middle of the line's width.
        EXPECT_NEAR(line.naturalTextRect().center().x(), line.rect().center().x(), 1.0) << b.text().toStdString();
        // Without this margin a line rectangle no wider than its text would pass the centre check
        // even if the text stood at the left edge.
        EXPECT_GT(line.naturalTextRect().left(), 10.0) << b.text().toStdString();
    }
    // Makes sure the loop measured something: the version line and the Excel line are the two that
    // aren't empty.
    EXPECT_EQ(lines, 2);
    info->hide();
}

TEST(LvtabWindow, OpeningFailuresAreReportedWithThePath) {
    TempDir dir;
    const std::string input = dir.write("Schule.d83", tender("83"));
    const std::string pdf = QDir(QCoreApplication::applicationDirPath()).filePath("lvtab.pdf").toStdString();
    // A stand-in manual where the build has none; it stays, since the same
    // test may run at once under another locale and look for it.
    if (!lv::fileExists(pdf)) std::ofstream(pdf) << "%PDF-1.4\n";
    auto says = [](const std::string& path) {
        return "Die Datei\n" + path +
               "\nkann nicht geöffnet werden: Für diesen Dateityp ist kein Programm eingerichtet, oder es ließ sich "
               "nicht starten.";
    };
    struct Case {
        const char* what;
        bool opens;
        std::function<void(Window&)> act;
        std::string path;
        std::vector<std::string> boxes;  // the messages after the action's own
    } cases[] = {
        {"Hilfe", false, [](Window& w) { w.w.PDFHilfe(); }, pdf, {says(pdf)}},
        {"Hilfe geöffnet", true, [](Window& w) { w.w.PDFHilfe(); }, pdf, {}},
        {"Mappe",
         false,
         [&](Window& w) {
             w.w.Kommando(QString::fromStdString(input));
             w.c<QPushButton>("Button1")->click();
         },
         dir.file("Schule.xlsx"),
         {says(dir.file("Schule.xlsx"))}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.file("Schule.xlsx"));
        Window win;
        win.w.openDocument = [&](const std::string& p) {
            win.opened.push_back(p);
            return c.opens;
        };
        Answerer answerer;
        c.act(win);
        EXPECT_EQ(win.opened, std::vector<std::string>{c.path}) << c.what;
        std::vector<std::string> after;
        for (const auto& b : answerer.boxes)
            if (!b.text.startsWith("Konvertierung abgeschlossen.")) after.push_back(b.text.toStdString());
        EXPECT_EQ(after, c.boxes) << c.what;
        if (!c.boxes.empty()) {
            EXPECT_EQ(answerer.boxes.back().icon, QMessageBox::Warning) << c.what;
        }
    }
}
