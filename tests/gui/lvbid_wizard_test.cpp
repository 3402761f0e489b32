// lvbid's wizard: the four steps with a priced workbook, the delayed
// first-position check, the D84/P84 decision, the completeness message, the
// output file and going back, a run to "fertig" and a row error.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "generator/bid_settings.hpp"
#include "gui/lvbid_wizard.hpp"
#include "gui_support.hpp"
#include "platform/files.hpp"
#include "spreadsheet/workbook.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/xml_schema.hpp"

using namespace lvtest;
using lv::gui::WizardWindows;

namespace {

// One row of a test sheet. Empty strings and zeros mean that workbook() leaves the cell out, so a
// price or quantity of a real 0 cannot be expressed here. The text pointers are dereferenced
// without a check, so pass "" for an empty cell and not a null pointer.
struct Row {
    int row;
    const char* a;
    const char* b;
    double qty;  // 0 = empty
    const char* unit;
    // Written to columns 5 and 6 as given. Nothing multiplies them, so each test row has to carry
    // its own product, as in 2 x 10.5 = 21.
    double ep, gp;
};

// A priced workbook of the converter's layout.
// `tenderFormat`: the tender the workbook remembers (none: it does not know it).
std::string workbook(const TempDir& dir, const std::string& name, const std::vector<Row>& rows,
                     const char* sheet = "Positionsteil", const char* tenderFormat = nullptr) {
    lv::xl::Workbook wb;
    if (tenderFormat) {
        lv::TenderFacts facts;
        facts.format = tenderFormat;
        wb.setTenderFacts(facts);
    }
    lv::xl::Worksheet& ws = wb.sheet(1);
    ws.setName(sheet);
    ws.setText(1, 1, "Projektname:");
    ws.setText(1, 2, "Neubau Grundschule");
    const char* heads[] = {"Ordnungszahl", "Positionstext", "Menge", "ME", "E-Preis", "G-Preis"};
    for (int c = 1; c <= 6; ++c) ws.setText(7, c, heads[c - 1]);
    for (const Row& r : rows) {
        if (*r.a) ws.setText(r.row, 1, r.a);
        if (*r.b) ws.setText(r.row, 2, r.b);
        if (r.qty) ws.setNumber(r.row, 3, r.qty);
        if (*r.unit) ws.setText(r.row, 4, r.unit);
        if (r.ep) ws.setNumber(r.row, 5, r.ep);
        if (r.gp) ws.setNumber(r.row, 6, r.gp);
    }
    const std::string path = dir.file(name);
    lv::xl::saveXlsx(wb, path);
    return path;
}

// The lengths in column A are chosen for the check that picks the format. Without its points
// 01.02.0010 has 8 characters and gives D84, while 01.02.03.0010 has 10 and gives P84. "12 345_6"
// also comes to 8 because its blank and underscore count. Row 11 is left out on purpose of the
// numbering and stays empty, yet still counts in the preview.
const std::vector<Row> kPriced = {
    {8, "01.02.0010", "*** Normalposition, Typ NNN", 2, "St", 10.5, 21},
    {9, "", "Mauerwerk aus Kalksandstein", 0, "", 0, 0},
    {10, "01.02.0020", "*** Normalposition, Typ NNN", 3, "m2", 5, 15},
    // Rows only for the first-position check (no quantity: the writers skip them).
    {12, "01.02.03.0010", "", 0, "", 0, 0},
    {13, "ABC", "", 0, "", 0, 0},
    {14, "...", "", 0, "", 0, 0},
    {15, "12 345_6", "", 0, "", 0, 0},
};

struct Wizard {
    WizardWindows w;
    std::vector<int> ended;
    std::vector<std::string> opened;
    Wizard() {
        w.openDocument = [this](const std::string& p) {
            opened.push_back(p);
            return true;
        };
        w.endProgram = [this](int code) { ended.push_back(code); };
        w.start();
    }
    // The check runs once the 250 ms timer has fired.
    void settle() {
        for (int i = 0; i < 400 && child<QTimer>(w.step2(), "Timer1")->isActive(); ++i) QTest::qWait(5);
        QApplication::processEvents();
    }
    void toStep2(const std::string& path) {
        // A box here says the workbook was refused; answered, so that the
        // test reports it instead of waiting on it.
        Answerer refused;
        w.step1()->openWorkbook(QString::fromStdString(path));
        ASSERT_TRUE(refused.boxes.empty()) << refused.boxes.front().text.toStdString();
        ASSERT_TRUE(child<QPushButton>(w.step1(), "Button2")->isEnabled());
        child<QPushButton>(w.step1(), "Button2")->click();
        ASSERT_EQ(w.visibleStep(), w.step2());
    }
    void fill(const char* currency = "Euro") {
        child<QLineEdit>(w.step2(), "Edit1")->setText("Neubau Grundschule");
        child<QLineEdit>(w.step2(), "Edit2")->setText("Gemeinde Musterstadt");
        child<QLineEdit>(w.step2(), "Edit3")->setText("Bau GmbH");
        child<QLineEdit>(w.step2(), "Edit6")->setText(currency);
    }
    // As a user would: the spin value has to change for the check to run.
    void chooseRow(int row) {
        auto* spin = child<QSpinBox>(w.step2(), "SpinEdit2");
        if (spin->value() == row) spin->setValue(row + 1);
        spin->setValue(row);
        settle();
        ASSERT_TRUE(child<QPushButton>(w.step2(), "Button2")->isEnabled()) << row;
    }
};

}  // namespace

TEST(BidWizard, StepOneOpensTheWorkbookThroughTheOpenDialog) {
    TempDir dir;
    const std::string good = workbook(dir, "Preise.xlsx", kPriced);
    const std::string foreign = workbook(dir, "Fremd.xlsx", kPriced, "Tabelle1");
    Wizard wz;
    EXPECT_EQ(wz.w.step1()->windowTitle(), "Bidora Server-Edition - Schritt 1 von 4");
    EXPECT_FALSE(child<QPushButton>(wz.w.step1(), "Button2")->isEnabled());
    Answerer answerer;
    answerer.files = {QString::fromStdString(foreign), QString::fromStdString(good), QString()};
    child<QPushButton>(wz.w.step1(), "Button3")->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_TRUE(answerer.boxes[0].text.startsWith("Starten von Excel\n\n")) << answerer.boxes[0].text.toStdString();
    EXPECT_FALSE(child<QPushButton>(wz.w.step1(), "Button2")->isEnabled());
    child<QPushButton>(wz.w.step1(), "Button3")->click();
    EXPECT_EQ(child<QLineEdit>(wz.w.step1(), "Edit1")->text().toStdString(), good);
    EXPECT_TRUE(child<QPushButton>(wz.w.step1(), "Button2")->isEnabled());
    // "Mappe anzeigen" hands the workbook to the spreadsheet application.
    child<QPushButton>(wz.w.step1(), "Button4")->click();
    EXPECT_EQ(wz.opened, std::vector<std::string>{good});
    // Cancelling the dialog keeps the workbook.
    child<QPushButton>(wz.w.step1(), "Button3")->click();
    EXPECT_EQ(answerer.fileDialogs, 3);
    EXPECT_TRUE(child<QPushButton>(wz.w.step1(), "Button2")->isEnabled());
    // The preview holds the sheet's rows as step 1 loaded them; it does not
    // read the file again.
    QAbstractItemModel* p = child<QTableView>(wz.w.step2(), "Preview")->model();
    auto shown = [p] {
        return std::array<QString, 4>{p->index(0, 0).data().toString(), p->index(7, 0).data().toString(),
                                      p->index(8, 1).data().toString(), p->index(7, 4).data().toString()};
    };
    ASSERT_EQ(p->rowCount(), 15);
    const std::array<QString, 4> expected = {"Projektname:", "01.02.0010", "Mauerwerk aus Kalksandstein", "10,5"};
    EXPECT_EQ(shown(), expected);
    EXPECT_FALSE(p->index(8, 0).data().isValid());
    ASSERT_TRUE(std::filesystem::remove(good));
    wz.w.step2()->loadPreview();
    EXPECT_EQ(p->rowCount(), 15);
    EXPECT_EQ(shown(), expected);
    // A workbook the wizard holds in memory (one the stream cannot take)
    // shows the same way.
    auto wb = std::make_unique<lv::xl::Workbook>();
    wb->sheet(1).setName("Positionsteil");
    wb->sheet(1).setText(3, 2, "Aus dem Speicher");
    wb->sheet(1).setNumber(4, 5, 12.5);
    ASSERT_TRUE(wz.w.core().openWorkbook(std::move(wb)));
    wz.w.step2()->loadPreview();
    EXPECT_EQ(p->rowCount(), 4);
    EXPECT_EQ(p->index(2, 1).data().toString(), "Aus dem Speicher");
    EXPECT_EQ(p->index(3, 4).data().toString(), "12,5");
    EXPECT_FALSE(p->index(0, 0).data().isValid());
}

TEST(BidWizard, StepOneOffersAndOpensLibreOfficesOwnFormat) {
    TempDir dir;
    // A priced workbook saved by LibreOffice in its own format.
    const std::string ods = dir.file("Preise.ods");
    std::filesystem::copy_file(std::string(LV_TEST_DATA) + "/ods/angebot_xml_bepreist.ods", ods);
    Wizard wz;
    Answerer answerer;
    answerer.files = {QString::fromStdString(ods)};
    child<QPushButton>(wz.w.step1(), "Button3")->click();
    ASSERT_EQ(answerer.nameFilters.size(), 1u);
    // Offered at first beside Excel's (the dialog starts with the first
    // filter), and on its own.
    const QStringList& offered = answerer.nameFilters[0];
    ASSERT_EQ(offered.size(), 3);
    EXPECT_TRUE(offered[0].contains(QStringLiteral("*.ods")) && offered[0].contains(QStringLiteral("*.xl*")))
        << offered[0].toStdString();
    EXPECT_TRUE(offered[2].contains(QStringLiteral("(*.ods)"))) << offered[2].toStdString();
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_TRUE(child<QPushButton>(wz.w.step1(), "Button2")->isEnabled());
    QAbstractItemModel* p = child<QTableView>(wz.w.step2(), "Preview")->model();
    EXPECT_EQ(p->index(6, 0).data().toString(), "Ordnungszahl");
    EXPECT_EQ(wz.w.core().settings.Tender.format, "GAEBXML");
}

TEST(BidWizard, FirstPositionCheckRunsAfterTheRowChangesAndDecidesTheKind) {
    TempDir dir;
    Wizard wz;
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(workbook(dir, "Preise.xlsx", kPriced)));
    auto* s2 = wz.w.step2();
    // The row of the first position is the field's value, checked at once.
    wz.settle();
    EXPECT_EQ(child<QSpinBox>(s2, "SpinEdit2")->value(), 8);
    EXPECT_TRUE(child<QPushButton>(s2, "Button2")->isEnabled());
    struct Case {
        int row;
        bool enabled;
        lv::OutputKind kind;
    } cases[] = {
        {12, true, lv::OutputKind::P84},                                    // 10 counted characters
        {13, false, lv::OutputKind::P84},                                   // letters: the kind stays as it was
        {14, false, lv::OutputKind::P84},                                   // points only
        {8, true, lv::OutputKind::D84},   {15, true, lv::OutputKind::D84},  // blanks and underscores count
        {9, false, lv::OutputKind::D84},                                    // empty cell
    };
    for (const auto& c : cases) {
        child<QSpinBox>(s2, "SpinEdit2")->setValue(c.row);
        EXPECT_TRUE(child<QTimer>(s2, "Timer1")->isActive()) << c.row;
        wz.settle();
        EXPECT_EQ(child<QPushButton>(s2, "Button2")->isEnabled(), c.enabled) << c.row;
        EXPECT_EQ(wz.w.core().settings.Kind, c.kind) << c.row;
        // The preview shows the chosen row.
        ASSERT_FALSE(child<QTableView>(s2, "Preview")->selectionModel()->selectedRows().isEmpty()) << c.row;
        EXPECT_EQ(child<QTableView>(s2, "Preview")->selectionModel()->selectedRows().first().row(), c.row - 1);
    }
    // A click on a preview row chooses it.
    emit child<QTableView>(s2, "Preview")->clicked(child<QTableView>(s2, "Preview")->model()->index(7, 1));
    EXPECT_EQ(child<QSpinBox>(s2, "SpinEdit2")->value(), 8);
}

// Row 8 of a converted tender is a group heading: step 2 says where the
// first position is, and takes that row, so that "Weiter" works at once.
TEST(BidWizard, StepTwoSaysWhereTheFirstPositionIs) {
    TempDir dir;
    struct Case {
        std::vector<Row> rows;
        const char* hint;
        int row;      // the field's value
        bool weiter;  // enabled at once
    } cases[] = {
        {kPriced, "Die erste Position steht in Zeile 8.", 8, true},
        {{{8, "", "LV-Gruppe 01 - Rohbau", 0, "", 0, 0},
          {9, "", "LV-Gruppe 01.01 - Erdarbeiten", 0, "", 0, 0},
          {10, "01.01.0010", "*** Normalposition, Typ NNN", 2, "m3", 5, 10}},
         "Die erste Position steht in Zeile 10.",
         10,
         true},
        {{{8, "", "LV-Gruppe 01 - Rohbau", 0, "", 0, 0}, {9, "", "Text", 0, "", 0, 0}},
         "Ab der Zeile 8 steht keine Position.",
         8,
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        Wizard wz;
        ASSERT_NO_FATAL_FAILURE(wz.toStep2(workbook(dir, "Mappe" + std::to_string(++n) + ".xlsx", c.rows)));
        EXPECT_EQ(child<QLabel>(wz.w.step2(), "FirstPositionHint")->text().toStdString(), c.hint);
        EXPECT_EQ(child<QSpinBox>(wz.w.step2(), "SpinEdit2")->value(), c.row);
        wz.settle();
        EXPECT_EQ(child<QPushButton>(wz.w.step2(), "Button2")->isEnabled(), c.weiter) << c.hint;
        EXPECT_EQ(wz.w.core().settings.FirstRow, c.row);
        if (!c.weiter) continue;
        // "Weiter" without touching the row (the names are the workbook's)
        child<QLineEdit>(wz.w.step2(), "Edit2")->setText("Gemeinde Musterstadt");
        child<QLineEdit>(wz.w.step2(), "Edit3")->setText("Bau GmbH");
        Answerer answerer;
        child<QPushButton>(wz.w.step2(), "Button2")->click();
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.boxes.front().text.toStdString();
        EXPECT_EQ(wz.w.visibleStep(), wz.w.step3()) << c.hint;
    }
}

// The names of the header block fill empty fields; typed ones stay.
TEST(BidWizard, StepTwoTakesTheNamesOfTheHeaderBlock) {
    TempDir dir;
    std::vector<Row> rows = kPriced;
    rows.push_back({4, "Auftraggeber:", "Gemeinde Musterstadt", 0, "", 0, 0});
    const std::string path = workbook(dir, "Preise.xlsx", rows);
    Wizard wz;
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(path));
    auto* s2 = wz.w.step2();
    EXPECT_EQ(child<QLineEdit>(s2, "Edit1")->text(), "Neubau Grundschule");
    EXPECT_EQ(child<QLineEdit>(s2, "Edit2")->text(), "Gemeinde Musterstadt");
    EXPECT_TRUE(child<QLineEdit>(s2, "Edit3")->text().isEmpty());
    EXPECT_EQ(wz.w.core().settings.TenderName, "Neubau Grundschule");
    EXPECT_EQ(wz.w.core().settings.ClientName, "Gemeinde Musterstadt");
    // back to step 1 and the workbook again: what the user typed stays
    child<QLineEdit>(s2, "Edit1")->setText("Grundschule, 2. Bauabschnitt");
    child<QLineEdit>(s2, "Edit2")->clear();
    child<QPushButton>(s2, "Button1")->click();
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(path));
    EXPECT_EQ(child<QLineEdit>(s2, "Edit1")->text(), "Grundschule, 2. Bauabschnitt");
    EXPECT_EQ(child<QLineEdit>(s2, "Edit2")->text(), "Gemeinde Musterstadt");
}

TEST(BidWizard, MissingEntriesAreListedAndTheP84NoticeComesBeforeStepThree) {
    TempDir dir;
    Wizard wz;
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(workbook(dir, "Preise.xlsx", kPriced)));
    wz.fill("");
    wz.chooseRow(12);
    Answerer answerer;
    child<QPushButton>(wz.w.step2(), "Button2")->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(),
              "          Es fehlen folgende Angaben:          \n\n          - Kurzbezeichnung der Währung\n");
    EXPECT_EQ(wz.w.visibleStep(), wz.w.step2());

    child<QLineEdit>(wz.w.step2(), "Edit6")->setText("Euro");
    child<QPushButton>(wz.w.step2(), "Button2")->click();
    // Row 12 leaves out the positions of rows 8 and 10.
    ASSERT_EQ(answerer.boxes.size(), 3u);
    EXPECT_EQ(answerer.boxes[1].text.toStdString(),
              "Über der gewählten Zeile 12 stehen noch 2 Positionen (die erste in der Zeile 8); sie sind nicht im "
              "Angebot.");
    EXPECT_EQ(answerer.boxes[1].icon, QMessageBox::Warning);
    EXPECT_EQ(answerer.boxes[2].text.toStdString(), lv::kP84Notice);
    auto* s3 = wz.w.step3();
    ASSERT_EQ(wz.w.visibleStep(), s3);
    EXPECT_EQ(child<QLabel>(s3, "StaticText1")->text(), "Neubau Grundschule");
    EXPECT_EQ(child<QLabel>(s3, "StaticText3")->text(), "Bau GmbH");
    QStringList cols;
    auto* list = child<QTreeWidget>(s3, "ListView1");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        cols << list->topLevelItem(i)->text(0) + "=" + list->topLevelItem(i)->text(1);
    EXPECT_EQ(cols, (QStringList{"Positionsnummern=A", "Positionstexte=B", "Mengen=C", "Mengeneinheiten=D",
                                 "Preise=E und F"}));
    // Back to a short number: D84 again, and no notice.
    child<QPushButton>(s3, "Button2")->click();
    wz.chooseRow(8);
    child<QPushButton>(wz.w.step2(), "Button2")->click();
    EXPECT_EQ(answerer.boxes.size(), 3u);
    EXPECT_EQ(wz.w.visibleStep(), s3);
    EXPECT_EQ(wz.w.core().settings.Kind, lv::OutputKind::D84);
}

// Step 3 shows what the wizard holds each time it is entered: names changed
// in step 2 after going back, the format the new row chose, and the column
// list once (not once more for each visit).
TEST(BidWizard, StepThreeShowsWhatTheWizardHoldsEachTimeItIsEntered) {
    TempDir dir;
    Wizard wz;
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(workbook(dir, "Preise.xlsx", kPriced)));
    wz.fill();
    wz.chooseRow(12);
    Answerer answerer;
    child<QPushButton>(wz.w.step2(), "Button2")->click();
    auto* s3 = wz.w.step3();
    ASSERT_EQ(wz.w.visibleStep(), s3);
    EXPECT_EQ(child<QComboBox>(s3, "FormatBox")->currentText(), "GAEB 2000 (.p84)");
    child<QPushButton>(s3, "Button2")->click();  // Zurück
    child<QLineEdit>(wz.w.step2(), "Edit1")->setText("Grundschule, 2. Bauabschnitt");
    child<QLineEdit>(wz.w.step2(), "Edit2")->setText("Stadt Musterhausen");
    child<QLineEdit>(wz.w.step2(), "Edit3")->setText("Muster Bau AG");
    wz.chooseRow(8);
    child<QPushButton>(wz.w.step2(), "Button2")->click();
    ASSERT_EQ(wz.w.visibleStep(), s3);
    const lv::BidSettings& held = wz.w.core().settings;
    EXPECT_EQ(held.TenderName, "Grundschule, 2. Bauabschnitt");
    EXPECT_EQ(child<QLabel>(s3, "StaticText1")->text().toStdString(), held.TenderName);
    EXPECT_EQ(child<QLabel>(s3, "StaticText2")->text().toStdString(), held.ClientName);
    EXPECT_EQ(child<QLabel>(s3, "StaticText3")->text().toStdString(), held.BidderName);
    EXPECT_EQ(child<QLabel>(s3, "StaticText2")->text(), "Stadt Musterhausen");
    EXPECT_EQ(child<QLabel>(s3, "StaticText3")->text(), "Muster Bau AG");
    EXPECT_EQ(held.Kind, lv::OutputKind::D84);
    EXPECT_EQ(child<QComboBox>(s3, "FormatBox")->currentText(), "GAEB 90 (.d84)");
    auto* list = child<QTreeWidget>(s3, "ListView1");
    ASSERT_EQ(static_cast<std::size_t>(list->topLevelItemCount()), wz.w.core().columnList.size());
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const auto& [caption, column] = wz.w.core().columnList[static_cast<std::size_t>(i)];
        EXPECT_EQ(list->topLevelItem(i)->text(0).toStdString(), caption);
        EXPECT_EQ(list->topLevelItem(i)->text(1).toStdString(), column);
    }
    EXPECT_EQ(list->topLevelItemCount(), 5);
}

TEST(BidWizard, StepThreeOutputFileAndGoingBack) {
    TempDir dir;
    Wizard wz;
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(workbook(dir, "Preise.xlsx", kPriced)));
    wz.fill();
    wz.chooseRow(8);
    child<QPushButton>(wz.w.step2(), "Button2")->click();
    auto* s3 = wz.w.step3();
    ASSERT_EQ(wz.w.visibleStep(), s3);
    EXPECT_FALSE(child<QPushButton>(s3, "Button3")->isEnabled());

    Answerer answerer;
    answerer.files = {QString(), QString::fromStdString(dir.file("Angebot"))};
    child<QPushButton>(s3, "Button1")->click();  // cancelled: nothing changes
    EXPECT_TRUE(child<QLineEdit>(s3, "Edit1")->text().isEmpty());
    EXPECT_FALSE(child<QPushButton>(s3, "Button3")->isEnabled());
    child<QPushButton>(s3, "Button1")->click();
    // The dialog adds the default extension.
    EXPECT_EQ(child<QLineEdit>(s3, "Edit1")->text().toStdString(), dir.file("Angebot.d84"));
    EXPECT_FALSE(child<QPushButton>(s3, "Button1")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(s3, "Button3")->isEnabled());

    child<QPushButton>(s3, "Button2")->click();  // Zurück
    EXPECT_EQ(wz.w.visibleStep(), wz.w.step2());
    EXPECT_TRUE(child<QLineEdit>(s3, "Edit1")->text().isEmpty());
    EXPECT_TRUE(child<QPushButton>(s3, "Button1")->isEnabled());
    child<QPushButton>(wz.w.step2(), "Button2")->click();
    EXPECT_EQ(wz.w.visibleStep(), s3);
    EXPECT_FALSE(child<QPushButton>(s3, "Button3")->isEnabled());  // a new "Speichern unter" is needed

    // A folder that does not exist cannot take the file.
    s3->chooseOutput(QString::fromStdString(dir.file("fehlt/Angebot.d84")));
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_TRUE(answerer.boxes[0].text.contains(" kann nicht erstellt werden!\nFehler: "))
        << answerer.boxes[0].text.toStdString();
    EXPECT_FALSE(child<QPushButton>(s3, "Button3")->isEnabled());
}

TEST(BidWizard, StepFourRunsToFertig) {
    TempDir dir;
    Wizard wz;
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(workbook(dir, "Preise.xlsx", kPriced, "Positionsteil", "GAEB90")));
    wz.fill();
    wz.chooseRow(8);
    child<QPushButton>(wz.w.step2(), "Button2")->click();
    // a workbook that knows its tender: nothing to say in step 3
    EXPECT_TRUE(wz.w.step3()->findChild<QStatusBar*>("StatusBar1")->currentMessage().isEmpty());
    const std::string out = dir.file("Angebot.d84");
    ASSERT_EQ(wz.w.visibleStep(), wz.w.step3());
    wz.w.step3()->chooseOutput(QString::fromStdString(out));
    child<QPushButton>(wz.w.step3(), "Button3")->click();
    auto* s4 = wz.w.step4(lv::OutputKind::D84);
    ASSERT_EQ(wz.w.visibleStep(), s4);
    EXPECT_EQ(s4->windowTitle(), "Bidora Server-Edition - Schritt 4 von 4 (GAEB90)");
    EXPECT_EQ(child<QLabel>(s4, "Label1")->text(), "Bearbeite Zeile");
    EXPECT_EQ(child<QLabel>(s4, "StaticText1")->text(), "0 Min : 0 Sek");

    Answerer answerer;
    child<QPushButton>(s4, "Button1")->click();
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_EQ(child<QLabel>(s4, "Label1")->text(), "fertig");
    EXPECT_TRUE(child<QLabel>(s4, "Label2")->text().isEmpty());
    // Where the bid went, readable in the window.
    EXPECT_TRUE(child<QLabel>(s4, "OutputLabel")->isVisible());
    EXPECT_EQ(child<QLabel>(s4, "OutputLabel")->text().toStdString(), "Gespeichert unter: " + out);
    QApplication::processEvents();
    EXPECT_GE(
        child<QLabel>(s4, "OutputLabel")->contentsRect().height(),
        child<QLabel>(s4, "OutputLabel")->heightForWidth(child<QLabel>(s4, "OutputLabel")->contentsRect().width()));
    EXPECT_EQ(child<QProgressBar>(s4, "Gauge1")->value(), 100);
    EXPECT_EQ(child<QProgressBar>(s4, "Gauge2")->value(), 0);
    EXPECT_FALSE(child<QPushButton>(s4, "Button1")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(s4, "Button2")->isEnabled());
    EXPECT_EQ(s4->windowTitle(), "Bidora Server-Edition - Schritt 4 von 4 (GAEB90)");

    const std::string bid = readAll(out);
    ASSERT_GE(bid.size(), 82u);
    EXPECT_EQ(bid.substr(0, 13), "00        84L");
    EXPECT_NE(bid.find("\r\n99"), std::string::npos);  // the closing record
    EXPECT_NE(bid.find("Angebot von Bau GmbH"), std::string::npos);

    child<QPushButton>(s4, "Button2")->click();  // Programm beenden
    EXPECT_EQ(wz.ended, std::vector<int>{0});
}

// Three positions, the third priced at `thirdPrice` (0: unpriced).
struct SummaryRow {
    const char* number;
    double qty, ep;
};
std::string summaryWorkbook(const std::string& path, const std::vector<SummaryRow>& rows) {
    lv::xl::Workbook wb;
    lv::TenderFacts facts;  // a converted GAEB 90 tender's workbook
    facts.format = "GAEB90";
    wb.setTenderFacts(facts);
    lv::xl::Worksheet& ws = wb.sheet(1);
    ws.setName("Positionsteil");
    ws.setText(1, 1, "Projektname:");
    ws.setText(1, 2, "Neubau Grundschule");
    ws.setText(4, 1, "Auftraggeber:");
    ws.setText(4, 2, "Gemeinde Musterstadt");
    int row = 8;
    for (const SummaryRow& r : rows) {
        ws.setText(row, 1, r.number);
        ws.setText(row, 2, "*** Normalposition, Typ NNN");
        ws.setNumber(row, 3, r.qty);
        ws.setText(row, 4, "St");
        ws.setNumber(row, 5, r.ep);  // 0 stays a number: a price of 0
        ws.setNumber(row, 6, std::round(r.qty * r.ep * 100) / 100);
        row += 2;  // a text row between
        ws.setText(row - 1, 2, "Langtext");
    }
    lv::xl::saveXlsx(wb, path);
    return path;
}

// "1.234,50" from cents, as the window shows sums.
std::string money(long long cents) {
    std::string whole = std::to_string(cents / 100), grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
        grouped += whole[i];
    }
    char frac[4];
    std::snprintf(frac, sizeof frac, "%02lld", cents % 100);
    return grouped + "," + frac;
}

// Step 4 shows what the bid holds before "Datei erstellen"; an unpriced
// position is asked about, No writes nothing, and a workbook priced and
// saved meanwhile is read again.
TEST(BidWizard, StepFourShowsTheSummaryAndAsksAboutUnpricedPositions) {
    TempDir dir;
    std::vector<SummaryRow> rows = {{"01.02.0010", 2, 1234.5}, {"01.02.0020", 3, 5.25}, {"01.02.0030", 4, 0}};
    const std::string path = summaryWorkbook(dir.file("Preise.xlsx"), rows);
    // the numbers as the workbook has them
    auto expected = [&](const std::string& out) {
        long long net = 0;
        int priced = 0;
        for (const auto& r : rows) {
            net += std::llround(r.qty * r.ep * 100);
            priced += r.ep != 0;
        }
        const long long vat = (net * 19 + 50) / 100;
        return "Positionen: 3, davon mit Einzelpreis: " + std::to_string(priced) + "\nSumme netto: " + money(net) +
               " Euro\nMehrwertsteuer (19 %): " + money(vat) + " Euro\nSumme brutto: " + money(net + vat) +
               " Euro\nFormat: GAEB 90 (.d84)\nDatei: " + out;
    };
    Wizard wz;
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(path));
    child<QLineEdit>(wz.w.step2(), "Edit3")->setText("Bau GmbH");
    child<QPushButton>(wz.w.step2(), "Button2")->click();  // the row and the names are the workbook's
    ASSERT_EQ(wz.w.visibleStep(), wz.w.step3());
    const std::string out = dir.file("Angebot.d84");
    wz.w.step3()->chooseOutput(QString::fromStdString(out));
    child<QPushButton>(wz.w.step3(), "Button3")->click();
    auto* s4 = wz.w.step4(lv::OutputKind::D84);
    ASSERT_EQ(wz.w.visibleStep(), s4);
    const std::string unpriced = "1 von 3 Positionen hat keinen Einzelpreis (0 oder leer): 01.02.0030 (Zeile 12).";
    EXPECT_EQ(child<QLabel>(s4, "Summary")->text().toStdString(), expected(out) + "\n" + unpriced);
    // (the expected numbers themselves, worked out by hand)
    EXPECT_EQ(expected(out).substr(0, 131),
              "Positionen: 3, davon mit Einzelpreis: 2\nSumme netto: 2.484,75 Euro\nMehrwertsteuer (19 %): 472,10 "
              "Euro\nSumme brutto: 2.956,85 Euro\nF");
    EXPECT_FALSE(lv::fileExists(out));

    // No: nothing written, and the step stays.
    Answerer answerer;
    answerer.answers = {false};
    child<QPushButton>(s4, "Button1")->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(), unpriced + "\n\nSoll die Angebotsdatei trotzdem erstellt werden?");
    EXPECT_FALSE(lv::fileExists(out));
    EXPECT_EQ(wz.w.visibleStep(), s4);
    EXPECT_TRUE(child<QPushButton>(s4, "Button1")->isEnabled());
    EXPECT_NE(child<QLabel>(s4, "Label1")->text(), "fertig");
    EXPECT_TRUE(wz.ended.empty());

    // The bidder prices the third position and saves the workbook.
    rows[2].ep = 2.5;
    const auto before = std::filesystem::last_write_time(path);
    summaryWorkbook(path, rows);
    std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
    child<QPushButton>(s4, "Button1")->click();
    EXPECT_EQ(answerer.boxes.size(), 1u);  // priced now: no question
    EXPECT_EQ(child<QLabel>(s4, "Label1")->text(), "fertig");
    EXPECT_EQ(child<QLabel>(s4, "Summary")->text().toStdString(),
              "Die Mappe Preise.xlsx wurde seit dem Lesen geändert und wird neu gelesen.\n" + expected(out));
    // The file carries the sums shown: record 99, net and gross.
    const std::string bid = readAll(out);
    const std::size_t r99 = bid.find("\r\n99");
    ASSERT_NE(r99, std::string::npos);
    const long long net = std::stoll(bid.substr(r99 + 4, 12)), gross = std::stoll(bid.substr(r99 + 27, 12));
    EXPECT_EQ(expected(out).find("Summe netto: " + money(net) + " Euro\n") != std::string::npos, true) << net;
    EXPECT_EQ(expected(out).find("Summe brutto: " + money(gross) + " Euro\n") != std::string::npos, true) << gross;
    child<QPushButton>(s4, "Button2")->click();
    EXPECT_EQ(wz.ended, std::vector<int>{0});
}

TEST(BidWizard, RowErrorLeavesThroughTheErrorExit) {
    TempDir dir;
    Wizard wz;
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(workbook(dir, "Fehler.xlsx",
                                                {{8, "01.02.0010", "*** Normalposition, Typ NNN", 2, "St", 10.5, 21},
                                                 {9, "01.02.0020", "*** Normalposition, Typ NNN", 3, "", 5, 15}})));
    wz.fill();
    wz.chooseRow(8);
    child<QPushButton>(wz.w.step2(), "Button2")->click();
    const std::string out = dir.file("Angebot.d84");
    wz.w.step3()->chooseOutput(QString::fromStdString(out));
    child<QPushButton>(wz.w.step3(), "Button3")->click();
    Answerer answerer;
    child<QPushButton>(wz.w.step4(lv::OutputKind::D84), "Button1")->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(),
              "Fehlende Mengeneinheit oder E-Preis in der Zeile 9\n\nProgrammabbruch!");
    EXPECT_EQ(wz.ended, std::vector<int>{2});
    EXPECT_EQ(wz.w.visibleStep(), wz.w.step1());
    EXPECT_FALSE(wz.w.step4(lv::OutputKind::D84)->isVisible());
    EXPECT_FALSE(lv::fileExists(out));  // no half bid under the chosen name
}

TEST(BidWizard, LongPositionNumbersRunInTheGaeb2000Window) {
    TempDir dir;
    Wizard wz;
    // Where the wider step 2 fits around it, each step opens centred on the last one.
    wz.w.step1()->move(300, 250);
    QApplication::processEvents();
    auto centre = [](QWidget* w) { return w->frameGeometry().center(); };
    const QPoint start = centre(wz.w.step1());
    // (each move rounds half a pixel)
    auto centredOn = [&](QWidget* w, QPoint c) {
        const QPoint d = centre(w) - c;
        return std::abs(d.x()) <= 2 && std::abs(d.y()) <= 2;
    };
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(workbook(dir, "Preise.xlsx", kPriced)));
    EXPECT_TRUE(centredOn(wz.w.step2(), start)) << centre(wz.w.step2()).x() << "," << centre(wz.w.step2()).y();
    wz.fill();
    wz.chooseRow(12);
    Answerer answerer;
    child<QPushButton>(wz.w.step2(), "Button2")->click();
    ASSERT_EQ(answerer.boxes.size(), 2u);  // the positions left out above, the P84 notice
    EXPECT_EQ(answerer.boxes[1].text.toStdString(), lv::kP84Notice);
    const QString notice = wz.w.step3()->findChild<QStatusBar*>("StatusBar1")->currentMessage();
    EXPECT_TRUE(notice.startsWith("Die Mappe kennt ihre Ausschreibung nicht mehr")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("im Format P84 erstellt, das die Länge der Positionsnummern wählt"))
        << notice.toStdString();
    const std::string out = dir.file("Angebot.p84");
    wz.w.step3()->chooseOutput(QString::fromStdString(out));
    child<QPushButton>(wz.w.step3(), "Button3")->click();
    auto* s4 = wz.w.step4(lv::OutputKind::P84);
    ASSERT_EQ(wz.w.visibleStep(), s4);
    EXPECT_EQ(s4->windowTitle(), "Bidora Server-Edition - Schritt 4 von 4 (GAEB2000)");
    EXPECT_TRUE(centredOn(s4, start)) << centre(s4).x() << "," << centre(s4).y();
    child<QPushButton>(s4, "Button1")->click();
    ASSERT_EQ(answerer.boxes.size(), 3u);
    EXPECT_TRUE(answerer.boxes[2].text.startsWith("Die Mappe kennt ihre Ausschreibung nicht mehr"));
    EXPECT_EQ(child<QLabel>(s4, "Label1")->text(), "fertig");
    EXPECT_EQ(readAll(out).substr(0, 14), "#begin[GAEB]\r\n");

    // Losing the activation keeps the wizard in front, where it stands.
    const QPoint before = s4->pos();
    wz.w.Wenn_inaktiv();
    QApplication::processEvents();
    EXPECT_TRUE(s4->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(s4->isVisible());
    EXPECT_EQ(s4->pos(), before);
    EXPECT_TRUE(wz.w.step1()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(wz.w.step1()->isVisible());
}

TEST(BidWizard, StepThreeOffersEveryFormatAndRunsTheChosenOne) {
    TempDir dir;
    Wizard wz;
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(workbook(dir, "Preise.xlsx", kPriced)));
    wz.fill();
    wz.chooseRow(8);
    child<QPushButton>(wz.w.step2(), "Button2")->click();
    auto* s3 = wz.w.step3();
    ASSERT_EQ(wz.w.visibleStep(), s3);
    QComboBox* box = child<QComboBox>(s3, "FormatBox");
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "GAEB 90 (.d84)");
    EXPECT_EQ(box->itemText(1), "GAEB 2000 (.p84)");
    EXPECT_EQ(box->itemText(2), "GAEB DA XML (.x84)");
    EXPECT_EQ(box->currentIndex(), 0);  // the short first number's format
    s3->chooseOutput(QString::fromStdString(dir.file("Angebot.d84")));
    EXPECT_TRUE(child<QPushButton>(s3, "Button3")->isEnabled());
    // Another format: the file chosen for the old one is gone.
    box->setCurrentIndex(2);
    emit box->activated(2);
    EXPECT_EQ(wz.w.core().settings.Kind, lv::OutputKind::X84);
    EXPECT_TRUE(child<QLineEdit>(s3, "Edit1")->text().isEmpty());
    EXPECT_FALSE(child<QPushButton>(s3, "Button3")->isEnabled());
    const std::string out = dir.file("Angebot.x84");
    s3->chooseOutput(QString::fromStdString(out));
    child<QPushButton>(s3, "Button3")->click();
    auto* s4 = wz.w.step4(lv::OutputKind::X84);
    ASSERT_EQ(wz.w.visibleStep(), s4);
    EXPECT_EQ(s4->windowTitle(), "Bidora Server-Edition - Schritt 4 von 4 (GAEB DA XML)");
    // the workbook does not know its tender: step 3 said so for the chosen format
    EXPECT_TRUE(
        s3->findChild<QStatusBar*>("StatusBar1")->currentMessage().contains("im Format X84 erstellt, wie gewählt"));
    Answerer answerer;
    child<QPushButton>(s4, "Button1")->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_TRUE(answerer.boxes[0].text.startsWith("Die Mappe kennt ihre Ausschreibung nicht mehr"));
    EXPECT_EQ(child<QLabel>(s4, "Label1")->text(), "fertig");
    EXPECT_EQ(readAll(out).substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_NE(readAll(out).find("<UP>10.500</UP>"), std::string::npos);
    EXPECT_EQ(lv::testing::x84SchemaFaults(readAll(out)), std::vector<std::string>{});
}

TEST(BidWizard, StepWindowsTextsLimitsAndFocus) {
    Wizard wz;
    auto memoLines = [](QWidget* w) {
        auto* m = child<QPlainTextEdit>(w, "Memo1");
        return m ? m->toPlainText().split('\n') : QStringList();
    };
    auto* s1 = wz.w.step1();
    EXPECT_EQ(memoLines(s1), (QStringList{"Bitte klicken Sie auf die Schaltfläche \"Datei öffnen\", wählen Sie die ",
                                          "Excel-Datei aus und warten Sie bis die Mappe vollständig geladen ist.", "",
                                          "Anschließend klicken Sie auf \"Weiter\" um fortzufahren."}));
    EXPECT_EQ(child<QPushButton>(s1, "Button3")->text(), "&Datei öffnen");
    EXPECT_EQ(child<QPushButton>(s1, "Button1")->text(), "B&eenden");
    EXPECT_EQ(child<QPushButton>(s1, "Button2")->text(), "&Weiter");
    EXPECT_EQ(s1->size(), QSize(392, 213));
    EXPECT_EQ(s1->focusWidget(), child<QPushButton>(s1, "Button3"));

    auto* s2 = wz.w.step2();
    EXPECT_EQ(s2->windowTitle(), "Bidora Server-Edition - Schritt 2 von 4");
    EXPECT_EQ(memoLines(s2),
              (QStringList{"Zu diesem Zeitpunkt muss Ihre Excel-Datei im Hintergrund sichtbar sein.",
                           "Bitte füllen Sie alle Eingabelder aus und stellen Sie die Zeilennummer",
                           "der ersten Ordnungszahl ein.", "", "Danach klicken Sie auf \"Weiter\" um fortzufahren."}));
    struct Field {
        const char* label;
        QString caption;
        const char* edit;
        int maxLength;
        QString text, hint;
    } fields[] = {
        {"Label1", "Bezeichnung der Ausschreibung", "Edit1", 60, "", "Bitte geben Sie die Projektbezeichnung ein"},
        {"Label2", "Name des Auftraggebers", "Edit2", 60, "", "Bitte geben Sie den Namen des Auftraggebers ein"},
        {"Label3", "Name des Auftragnehmers (Bieter)", "Edit3", 60, "", "Bitte geben Sie den Namen des Bieters ein"},
        {"Label5", "Kurzbezeichnung der Währung:", "Edit6", 4, "Euro", ""},
        {"Label8", "Excel-Spalte:", "Edit5", 1, "A", ""},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(child<QLabel>(s2, f.label)->text(), f.caption);
        QLineEdit* edit = child<QLineEdit>(s2, f.edit);
        EXPECT_EQ(edit->maxLength(), f.maxLength) << f.label;
        EXPECT_EQ(edit->text(), f.text) << f.label;
        EXPECT_EQ(edit->toolTip(), f.hint) << f.label;
    }
    EXPECT_TRUE(child<QLineEdit>(s2, "Edit5")->isReadOnly());
    EXPECT_EQ(child<QLabel>(s2, "Label4")->text(), "Koordinaten der ersten Angebotsposition in der Tabelle:");
    EXPECT_EQ(child<QLabel>(s2, "Label6")->text(), "maximal 4 Buchstaben");
    EXPECT_EQ(child<QLabel>(s2, "Label7")->text(), "Excel-Zeile:");
    EXPECT_EQ(child<QLabel>(s2, "Label9")->text(), "Mehrwertsteuer in Prozent:");
    // A typed row may go up to 65000; the arrows keep to 2 to 400 (TypedRowIsTakenAsTyped).
    auto* row = child<QSpinBox>(s2, "SpinEdit2");
    EXPECT_EQ((std::array{row->minimum(), row->maximum(), row->value()}), (std::array{2, 65000, 8}));
    EXPECT_EQ(row->toolTip(), "Bitte die Zeilennummer der ersten Angebotsposition einstellen.");
    auto* vat = child<QSpinBox>(s2, "SpinEdit1");
    EXPECT_EQ((std::array{vat->minimum(), vat->maximum(), vat->value()}), (std::array{0, 30, 19}));
    EXPECT_EQ(child<QCheckBox>(s2, "CheckBox1")->text(), "alle Positionstexte übergeben");
    EXPECT_TRUE(child<QCheckBox>(s2, "CheckBox1")->isChecked());
    EXPECT_EQ(child<QCheckBox>(s2, "CheckBox1")->toolTip(),
              "Wenn aktiv, dann werden alle erfassten Positionstexte\nin der GAEB-Datei abgespeichert.");
    EXPECT_EQ(child<QPushButton>(s2, "Button1")->text(), "&Zurück");
    EXPECT_EQ(child<QPushButton>(s2, "Button2")->text(), "&Weiter");
    EXPECT_FALSE(child<QPushButton>(s2, "Button2")->isEnabled());
    EXPECT_EQ(child<QTimer>(s2, "Timer1")->interval(), 250);
    EXPECT_FALSE(child<QTimer>(s2, "Timer1")->isActive());
    EXPECT_EQ(s2->height(), 473);
    EXPECT_EQ(s2->focusWidget(), child<QLineEdit>(s2, "Edit1"));

    auto* s3 = wz.w.step3();
    EXPECT_EQ(s3->windowTitle(), "Bidora Server-Edition - Schritt 3 von 4");
    EXPECT_EQ(memoLines(s3), (QStringList{"", "1. Bitte überprüfen Sie alle Angaben auf ihre Richtigkeit.",
                                          "2. Klicken Sie auf \"Speichern unter\", wählen Sie den Speicherort aus",
                                          "    und legen Sie den Dateinamen fest.",
                                          "3. Klicken Sie auf \"Weiter\" um fortzufahren."}));
    EXPECT_EQ(child<QLabel>(s3, "Label8")->text(), "Projekt:");
    EXPECT_EQ(child<QLabel>(s3, "Label9")->text(), "Auftraggeber: ");
    EXPECT_EQ(child<QLabel>(s3, "Label10")->text(), "Bieter: ");
    EXPECT_EQ(child<QLabel>(s3, "Label7")->text(), "Name der Ausgabedatei:");
    EXPECT_EQ(child<QTreeWidget>(s3, "ListView1")->headerItem()->text(0), "Feldbezeichnung");
    EXPECT_EQ(child<QTreeWidget>(s3, "ListView1")->headerItem()->text(1), "Spalte");
    EXPECT_EQ(child<QTreeWidget>(s3, "ListView1")->columnWidth(0), 200);
    EXPECT_EQ(child<QTreeWidget>(s3, "ListView1")->columnWidth(1), 96);
    EXPECT_EQ(child<QWidget>(s3, "Panel1")->toolTip(),
              "Bitte auf den Button \"Speichern unter\" klicken,\num den Speicherort der D84-Datei zu wählen.");
    EXPECT_FALSE(child<QLineEdit>(s3, "Edit1")->isEnabled());
    EXPECT_EQ(child<QPushButton>(s3, "Button1")->text(), "&Speichern unter");
    EXPECT_EQ(child<QPushButton>(s3, "Button2")->text(), "&Zurück");
    EXPECT_EQ(child<QPushButton>(s3, "Button3")->text(), "&Weiter");
    EXPECT_EQ(s3->size(), QSize(392, 473));
    EXPECT_EQ(s3->focusWidget(), child<QPushButton>(s3, "Button1"));

    for (auto* s4 : {wz.w.step4(lv::OutputKind::D84), wz.w.step4(lv::OutputKind::P84)}) {
        const bool d84 = s4 == wz.w.step4(lv::OutputKind::D84);
        const QString kind = d84 ? "D84" : "P84";
        EXPECT_EQ(s4->objectName(), d84 ? "TForm4" : "TForm5");
        EXPECT_EQ(s4->findChild<QStatusBar*>("StatusBar1") != nullptr, !d84);  // only TForm5 has a status strip
        EXPECT_EQ(memoLines(s4),
                  (QStringList{"", "Bitte klicken Sie auf \"Datei erstellen\" um die " + kind + "-Datei zu generieren",
                               "bzw. auf \"Programm beenden\", um diesen Assistenten zu verlassen."}));
        EXPECT_EQ(child<QPushButton>(s4, "Button1")->text(), "&Datei erstellen");
        EXPECT_EQ(child<QPushButton>(s4, "Button2")->text(), "Programm &beenden");
        EXPECT_TRUE(child<QPushButton>(s4, "Button1")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(s4, "Button2")->isEnabled());
        EXPECT_EQ(child<QLabel>(s4, "Label1")->text(), "Bearbeite Zeile");
        EXPECT_TRUE(child<QLabel>(s4, "Label2")->text().isEmpty());
        EXPECT_EQ(child<QLabel>(s4, "StaticText1")->text(), "0 Min : 0 Sek");
        EXPECT_EQ(child<QProgressBar>(s4, "Gauge1")->value(), 0);
        EXPECT_EQ(child<QProgressBar>(s4, "Gauge2")->value(), 100);
        EXPECT_EQ(child<QProgressBar>(s4, "Gauge1")->size(), QSize(380, 4));
        EXPECT_EQ(child<QTimer>(s4, "Timer1")->interval(), 1000);
        EXPECT_FALSE(child<QTimer>(s4, "Timer1")->isActive());
        // below the designed 392 x 203 the bid's summary
        EXPECT_EQ(s4->size(), QSize(392, 203 + lv::gui::Step4Window::kSummaryHeight));
    }
}

TEST(BidWizard, WeiterRightAfterARowChangeChecksTheNewRowFirst) {
    TempDir dir;
    Wizard wz;
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(workbook(dir, "Preise.xlsx", kPriced)));
    wz.fill();
    wz.chooseRow(8);
    auto* s2 = wz.w.step2();
    Answerer answerer;
    // Letters in column A: no going on, whatever the row checked before.
    child<QSpinBox>(s2, "SpinEdit2")->setValue(13);
    ASSERT_TRUE(child<QTimer>(s2, "Timer1")->isActive());
    child<QPushButton>(s2, "Button2")->click();
    EXPECT_EQ(wz.w.visibleStep(), s2);
    EXPECT_FALSE(child<QPushButton>(s2, "Button2")->isEnabled());
    // A long number: the P84 notice and the P84 kind before step 3.
    wz.chooseRow(8);
    child<QSpinBox>(s2, "SpinEdit2")->setValue(12);
    ASSERT_TRUE(child<QTimer>(s2, "Timer1")->isActive());
    child<QPushButton>(s2, "Button2")->click();
    ASSERT_EQ(answerer.boxes.size(), 2u);  // the positions left out above, the P84 notice
    EXPECT_EQ(answerer.boxes[1].text.toStdString(), lv::kP84Notice);
    EXPECT_EQ(wz.w.visibleStep(), wz.w.step3());
    wz.settle();
    EXPECT_EQ(wz.w.core().settings.Kind, lv::OutputKind::P84);
    EXPECT_EQ(wz.w.core().settings.FirstRow, 12);
}

TEST(BidWizard, TypedRowIsTakenAsTyped) {
    TempDir dir;
    Wizard wz;
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(workbook(dir, "Lang.xlsx",
                                                {{8, "01.02.0010", "*** Normalposition, Typ NNN", 2, "St", 10.5, 21},
                                                 {500, "01.02.0500", "*** Normalposition, Typ NNN", 1, "St", 4, 4}})));
    wz.fill();
    auto* spin = child<QSpinBox>(wz.w.step2(), "SpinEdit2");
    struct Case {
        const char* typed;
        int value;    // what the field holds afterwards
        bool weiter;  // the row holds a first position
    } cases[] = {
        {"500", 500, true},  // beyond the arrows' rows, within the check's
        {"8", 8, true},           {"12", 12, false}, {"65000", 65000, false},
        {"650001", 65000, false},  // the last row the check accepts is the most the field takes
        {"400", 400, false},
    };
    for (const auto& c : cases) {
        spin->selectAll();
        QTest::keyClicks(spin, c.typed);
        wz.settle();
        EXPECT_EQ(spin->value(), c.value) << c.typed;
        EXPECT_EQ(wz.w.core().settings.FirstRow, c.value) << c.typed;
        EXPECT_EQ(child<QPushButton>(wz.w.step2(), "Button2")->isEnabled(), c.weiter) << c.typed;
    }
    // The arrows keep to the rows 2 to 400.
    spin->setValue(400);
    spin->stepUp();
    EXPECT_EQ(spin->value(), 400);
    spin->setValue(2);
    spin->stepDown();
    EXPECT_EQ(spin->value(), 2);
}

TEST(BidWizard, EveryStepStaysWhollyOnTheScreen) {
    TempDir dir;
    const std::string path = workbook(dir, "Preise.xlsx", kPriced);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect avail = screen->availableGeometry();
    ASSERT_EQ(avail.size(), QSize(1024, 768));
    auto onScreen = [&](QWidget* w) {
        QApplication::processEvents();
        return avail.contains(w->frameGeometry());
    };
    struct Case {
        const char* where;
        std::function<QPoint(QWidget*)> step1At;  // null: where start() puts it
        bool step2AtStep1;                        // step 2 opens at step 1's corner
    } cases[] = {
        {"centred", nullptr, false},
        {"top left", [&](QWidget*) { return avail.topLeft(); }, true},
        {"right edge", [&](QWidget* w) { return QPoint(avail.right() + 1 - w->frameGeometry().width(), 100); }, false},
        {"bottom right",
         [&](QWidget* w) {
             return avail.bottomRight() + QPoint(1, 1) -
                    QPoint(w->frameGeometry().width(), w->frameGeometry().height());
         },
         false},
    };
    for (const auto& c : cases) {
        Wizard wz;
        auto* s1 = wz.w.step1();
        QApplication::processEvents();
        if (c.step1At) s1->move(c.step1At(s1));
        ASSERT_TRUE(onScreen(s1)) << c.where;
        const QPoint start = s1->pos();
        ASSERT_NO_FATAL_FAILURE(wz.toStep2(path));
        EXPECT_TRUE(onScreen(wz.w.step2())) << c.where;
        if (c.step2AtStep1) {
            EXPECT_EQ(wz.w.step2()->pos(), start) << c.where;
        }
        wz.fill();
        wz.chooseRow(8);
        child<QPushButton>(wz.w.step2(), "Button2")->click();
        ASSERT_EQ(wz.w.visibleStep(), wz.w.step3()) << c.where;
        EXPECT_TRUE(onScreen(wz.w.step3())) << c.where;
        wz.w.step3()->chooseOutput(QString::fromStdString(dir.file("Angebot.d84")));
        child<QPushButton>(wz.w.step3(), "Button3")->click();
        EXPECT_TRUE(onScreen(wz.w.visibleStep())) << c.where;
        wz.w.moveTo(wz.w.step1());
        EXPECT_TRUE(onScreen(wz.w.step1())) << c.where;
    }
}

TEST(BidWizard, ClosingAStepWindowEndsLikeBeenden) {
    TempDir dir;
    const std::string path = workbook(dir, "Preise.xlsx", kPriced);
    struct Case {
        int step;  // the step whose window gets the close event
    } cases[] = {{1}, {2}, {3}, {4}};
    for (const auto& c : cases) {
        Wizard wz;
        if (c.step >= 2) {
            ASSERT_NO_FATAL_FAILURE(wz.toStep2(path));
        }
        if (c.step >= 3) {
            wz.fill();
            wz.chooseRow(8);
            child<QPushButton>(wz.w.step2(), "Button2")->click();
        }
        if (c.step >= 4) {
            wz.w.step3()->chooseOutput(QString::fromStdString(dir.file("Angebot.d84")));
            child<QPushButton>(wz.w.step3(), "Button3")->click();
        }
        QWidget* w = wz.w.visibleStep();
        ASSERT_NE(w, nullptr);
        // No close button: only the minimise box.
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint)) << c.step;
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::CustomizeWindowHint)) << c.step;
        EXPECT_FALSE(w->close()) << c.step;  // Alt+F4
        EXPECT_EQ(wz.ended, std::vector<int>{0}) << c.step;
    }
    // While step 4 writes, closing is refused; afterwards the program ends
    // with the run's exit status.
    Wizard wz;
    ASSERT_NO_FATAL_FAILURE(wz.toStep2(workbook(dir, "Fehler.xlsx",
                                                {{8, "01.02.0010", "*** Normalposition, Typ NNN", 2, "St", 10.5, 21},
                                                 {9, "01.02.0020", "*** Normalposition, Typ NNN", 3, "", 5, 15}})));
    wz.fill();
    wz.chooseRow(8);
    child<QPushButton>(wz.w.step2(), "Button2")->click();
    wz.w.step3()->chooseOutput(QString::fromStdString(dir.file("Fehler.d84")));
    child<QPushButton>(wz.w.step3(), "Button3")->click();
    auto* s4 = wz.w.step4(lv::OutputKind::D84);
    Answerer answerer;
    std::vector<int> endedDuringRun;
    bool closedDuringRun = true;
    answerer.duringBox = [&](const QString&) {
        closedDuringRun = s4->close();
        endedDuringRun = wz.ended;
    };
    child<QPushButton>(s4, "Button1")->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_FALSE(closedDuringRun);
    EXPECT_TRUE(endedDuringRun.empty());
    EXPECT_EQ(wz.ended, std::vector<int>{2});
}

TEST(BidWizard, StepThreeShowsLongNamesWhole) {
    TempDir dir;
    const std::string path = workbook(dir, "Preise.xlsx", kPriced);
    const QString names[] = {
        "Erweiterung und Sanierung der Grundschule am Lindenweg.",
        "Gemeinde Musterstadt, Bauamt, Abteilung Hochbau u. Tief",
        "Mühlenbach Wohnungsbaugesellschaft Oberschwaben mbH+Co.",
        "WWWWWWWWW MMMMMMMMM WWWWWWWWW MMMMMMMMM WWWWWWWWW MMMMM",
    };
    for (const QString& name : names) {
        ASSERT_EQ(name.size(), 55) << name.toStdString();
        Wizard wz;
        ASSERT_NO_FATAL_FAILURE(wz.toStep2(path));
        wz.fill();
        for (const char* field : {"Edit1", "Edit2", "Edit3"}) child<QLineEdit>(wz.w.step2(), field)->setText(name);
        wz.chooseRow(8);
        child<QPushButton>(wz.w.step2(), "Button2")->click();
        auto* s3 = wz.w.step3();
        ASSERT_EQ(wz.w.visibleStep(), s3);
        QApplication::processEvents();
        for (const char* fact : {"StaticText1", "StaticText2", "StaticText3"}) {
            QLabel* t = child<QLabel>(s3, fact);
            EXPECT_EQ(t->text(), name);
            const QRect room = t->contentsRect();
            const QRect needed =
                t->fontMetrics().boundingRect(QRect(0, 0, room.width(), 10000), Qt::TextWordWrap, t->text());
            EXPECT_LE(needed.width(), room.width()) << t->objectName().toStdString() << " " << name.toStdString();
            EXPECT_LE(needed.height(), room.height()) << t->objectName().toStdString() << " " << name.toStdString();
            EXPECT_TRUE(t->isVisible());
        }
        EXPECT_EQ(s3->size(), QSize(392, 473));
    }
}

TEST(BidWizard, MappeAnzeigenSaysWhenNoApplicationOpensTheWorkbook) {
    TempDir dir;
    const std::string path = workbook(dir, "Preise.xlsx", kPriced);
    struct Case {
        bool opens;
        std::size_t boxes;
    } cases[] = {{true, 0}, {false, 1}};
    for (const auto& c : cases) {
        Wizard wz;
        wz.w.openDocument = [&](const std::string& p) {
            wz.opened.push_back(p);
            return c.opens;
        };
        {
            Answerer refused;  // a refused workbook is reported, not waited on
            wz.w.step1()->openWorkbook(QString::fromStdString(path));
            ASSERT_TRUE(refused.boxes.empty()) << refused.boxes.front().text.toStdString();
        }
        Answerer answerer;
        child<QPushButton>(wz.w.step1(), "Button4")->click();
        EXPECT_EQ(wz.opened, std::vector<std::string>{path});
        ASSERT_EQ(answerer.boxes.size(), c.boxes);
        if (!c.opens) {
            EXPECT_EQ(answerer.boxes[0].text.toStdString(),
                      "Die Datei\n" + path +
                          "\nkann nicht geöffnet werden: Für diesen Dateityp ist kein Programm eingerichtet, oder es "
                          "ließ sich nicht starten.");
            EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
            EXPECT_EQ(answerer.boxes[0].title, "Bidora Server-Edition");
        }
        EXPECT_TRUE(wz.ended.empty());
    }
}
