// Both windows as a desktop user meets them: files come in by the command
// line, a drop, typing or the dialog; Enter and Esc do what they say; every
// step can be walked with the keyboard alone; messages say why.
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "gui/lvbid_wizard.hpp"
#include "gui/lvtab_window.hpp"
#include "gui_support.hpp"
#include "platform/files.hpp"
#include "spreadsheet/workbook.hpp"
#include "spreadsheet/xlsx_writer.hpp"

using namespace lvtest;
using lv::gui::LvtabWindow;
using lv::gui::WizardWindows;

namespace {

std::string tender() {
    std::string f;
    for (const std::string& r :
         {gaeb90Record("00", {{11, "83"}, {63, "11PPPP  I"}}),
          gaeb90Record("01", {{3, "Rohbau Schule"}, {43, "01022025"}}), gaeb90Record("02", {{3, "Neubau Grundschule"}}),
          gaeb90Record("03", {{3, "Gemeinde Musterstadt"}}),
          gaeb90Record("21", {{3, "012345"}, {12, "NNN"}, {24, "00000012500"}, {35, "m2"}}),
          gaeb90Record("25", {{3, "Mauerwerk aus Kalksandstein"}}), gaeb90Record("99", {})})
        f += r + "\r\n";
    return f;
}

// A priced workbook of the converter's layout, two positions from row 8.
std::string workbook(const TempDir& dir, const std::string& name) {
    lv::xl::Workbook wb;
    lv::TenderFacts facts;  // a converted GAEB 90 tender's workbook
    facts.format = "GAEB90";
    wb.setTenderFacts(facts);
    lv::xl::Worksheet& ws = wb.sheet(1);
    ws.setName("Positionsteil");
    const char* heads[] = {"Ordnungszahl", "Positionstext", "Menge", "ME", "E-Preis", "G-Preis"};
    for (int c = 1; c <= 6; ++c) ws.setText(7, c, heads[c - 1]);
    ws.setText(8, 1, "01.02.0010");
    ws.setText(8, 2, "Mauerwerk");
    ws.setNumber(8, 3, 2);
    ws.setText(8, 4, "St");
    ws.setNumber(8, 5, 10.5);
    ws.setNumber(8, 6, 21);
    ws.setText(9, 1, "01.02.0020");
    ws.setText(9, 2, "Putz");
    ws.setNumber(9, 3, 3);
    ws.setText(9, 4, "m2");
    ws.setNumber(9, 5, 5);
    ws.setNumber(9, 6, 15);
    const std::string path = dir.file(name);
    lv::xl::saveXlsx(wb, path);
    return path;
}

// Presses a key in every modal window as it appears; one that the key does
// not close is closed after a while and counted, so that a test fails
// instead of waiting.
class KeyPresser {
public:
    int pressed = 0, leftOpen = 0;
    std::vector<QString> texts;
    // When set, the key goes to this widget of the modal window instead.
    std::function<void(QWidget* modal)> before;
    explicit KeyPresser(Qt::Key key) : key_(key) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(5);
    }

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) {
            tries_ = 0;
            return;
        }
        if (tries_ == 0) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) texts.push_back(box->text());
            if (before) before(w);
            ++pressed;
            QTest::keyClick(w, key_);
        } else if (tries_ > 40) {
            ++leftOpen;
            static_cast<QDialog*>(w)->reject();
            tries_ = -1;
        }
        ++tries_;
    }
    Qt::Key key_;
    QTimer timer_;
    int tries_ = 0;
};

// Sends a drag carrying `urls` (or, when empty, plain text) and its drop.
bool drop(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    if (urls.isEmpty())
        data.setText(QStringLiteral("Text"));
    else
        data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

QUrl fileUrl(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

// the window takes the focus: keys and drops go to it
struct Lvtab : LvtabUnderTest {
    Lvtab() : LvtabUnderTest(true) {}
};

struct Wizard {
    WizardWindows w;
    std::vector<int> ended;
    Wizard(const QString& workbook = QString()) {
        w.openDocument = [](const std::string&) { return true; };
        w.endProgram = [this](int code) { ended.push_back(code); };
        w.start(workbook);
    }
    void activate(QWidget* step) {
        step->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(step));
    }
};

// An accelerator: a button pressed by its key shows itself pressed for a
// moment before it clicks, so the events of that moment are let run.
void alt(QWidget* w, Qt::Key key) {
    // A dialog just closed gives the activation back to the window.
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, key, Qt::AltModifier);
    QTest::qWait(250);
}

// Tab until `target` has the focus; false when it is never reached.
bool tabTo(QWidget* window, QWidget* target) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

}  // namespace

// ------------------------------------------------------------------ lvtab

TEST(LvtabFiles, ADroppedFileGoesIntoTheFileField) {
    TempDir dir;
    const std::string input = dir.write("Schule.d83", tender());
    Lvtab win;
    auto* edit = win.c<QLineEdit>("Edit1");
    struct Case {
        const char* what;
        QList<QUrl> urls;
        bool taken;
    } cases[] = {
        {"text", {}, false},
        {"two files", {fileUrl(input), fileUrl(input)}, false},
        {"web address", {QUrl(QStringLiteral("https://example.org/lv.d83"))}, false},
        {"one file", {fileUrl(input)}, true},
    };
    for (const auto& c : cases) {
        edit->clear();
        EXPECT_EQ(drop(&win.w, c.urls), c.taken) << c.what;
        EXPECT_EQ(edit->text().toStdString(), c.taken ? input : std::string()) << c.what;
    }
    EXPECT_TRUE(win.c<QPushButton>("Button1")->isEnabled());
    // Dropped onto the field itself, the file is taken the same way.
    edit->clear();
    EXPECT_TRUE(drop(edit, {fileUrl(input)}));
    EXPECT_EQ(edit->text().toStdString(), input);
}

TEST(LvtabFiles, TheOpenDialogOffersEveryExtensionTheReadersTake) {
    Lvtab win;
    Answerer answerer;  // cancels
    win.c<QPushButton>("Button2")->click();
    ASSERT_EQ(answerer.nameFilters.size(), 1u);
    const QStringList filters = answerer.nameFilters[0];
    ASSERT_EQ(filters.size(), 2);
    EXPECT_TRUE(filters[0].startsWith("GAEB-Dateien (d81-d84, p81, p83, p84, x80-84, off)"))
        << filters[0].toStdString();
    for (const char* ext : {"d81", "d82", "d83", "d84", "p81", "p83", "p84", "x80", "x81", "x82", "x83", "x84", "off"})
        EXPECT_TRUE(filters[0].contains(QStringLiteral("*.%1").arg(QLatin1String(ext)))) << ext;
    EXPECT_TRUE(filters[1].startsWith("Alle Dateien")) << filters[1].toStdString();
}

TEST(LvtabFiles, TheStatusLineSaysWhyOkIsGreyed) {
    TempDir dir;
    const std::string input = dir.write("Schule.d83", tender());
    std::filesystem::create_directory(dir.file("Ordner"));
    Lvtab win;
    auto* edit = win.c<QLineEdit>("Edit1");
    auto* status = win.c<QLabel>("Label4");
    auto* ok = win.c<QPushButton>("Button1");
    struct Case {
        std::string text;
        bool ok;
        const char* says;  // "" = the status line is hidden
    } cases[] = {
        {dir.file("fehlt.d83"), false, "Die Datei \"fehlt.d83\" gibt es nicht."},
        {input, true, ""},
        {dir.file("Ordner"), false, "\"Ordner\" ist ein Ordner, keine GAEB-Datei."},
        {"", false, ""},  // empty: OK as it was, no word
    };
    for (const auto& c : cases) {
        edit->setText(QString::fromStdString(c.text));
        EXPECT_EQ(ok->isEnabled(), c.ok) << c.text;
        EXPECT_EQ(status->isVisibleTo(&win.w), *c.says != 0) << c.text;
        if (*c.says) {
            EXPECT_EQ(status->text().toStdString(), c.says) << c.text;
        }
    }
}

TEST(LvtabFiles, AnEmptyInputFileSaysItIsEmpty) {
    TempDir dir;
    const std::string input = dir.write("leer.d83", "");
    Lvtab win;
    Answerer answerer;
    win.w.Kommando(QString::fromStdString(input));
    win.c<QPushButton>("Button1")->click();
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(), "Die Datei " + input + " ist leer.");
    EXPECT_TRUE(win.ended.empty());
    EXPECT_TRUE(win.c<QPushButton>("Button2")->isEnabled());
}

TEST(LvtabKeys, EnterInTheFileFieldStartsTheConversionWhenOkIsEnabled) {
    TempDir dir;
    const std::string input = dir.write("Schule.d83", tender());
    Lvtab win;
    auto* edit = win.c<QLineEdit>("Edit1");
    edit->setFocus();
    Answerer answerer;
    edit->setText(QString::fromStdString(dir.file("fehlt.d83")));
    QTest::keyClick(edit, Qt::Key_Return);  // OK greyed: nothing happens
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_TRUE(win.ended.empty());
    edit->setText(QString::fromStdString(input));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(lv::fileExists(dir.file("Schule.xlsx")));
    EXPECT_EQ(win.ended, std::vector<int>{0});
}

TEST(LvtabKeys, EscClosesTheFinalMessageAndTheInfoBox) {
    TempDir dir;
    const std::string input = dir.write("Schule.d83", tender());
    Lvtab win;
    {
        KeyPresser esc(Qt::Key_Escape);
        win.w.InfoFenster();
        EXPECT_EQ(esc.pressed, 1);
        EXPECT_EQ(esc.leftOpen, 0);
    }
    KeyPresser esc(Qt::Key_Escape);
    win.w.Kommando(QString::fromStdString(input));
    win.c<QPushButton>("Button1")->click();
    ASSERT_EQ(esc.texts.size(), 1u);
    EXPECT_TRUE(esc.texts[0].startsWith("Konvertierung abgeschlossen.")) << esc.texts[0].toStdString();
    EXPECT_EQ(esc.leftOpen, 0);
    EXPECT_EQ(win.ended, std::vector<int>{0});
}

// From the first key to the saved workbook without a mouse: the open dialog
// by its accelerator, the file typed, an option toggled, OK by Alt+O.
TEST(LvtabKeys, TheWindowIsWalkedWithTheKeyboardAlone) {
    TempDir dir;
    const std::string input = dir.write("Schule.d83", tender());
    Lvtab win;
    QWidget* w = &win.w;
    EXPECT_EQ(QApplication::focusWidget(), win.c<QPushButton>("Button2"));
    {
        Answerer cancel;
        alt(w, Qt::Key_F);  // "Ö&ffnen.."
        EXPECT_EQ(cancel.fileDialogs, 1);
    }
    auto* edit = win.c<QLineEdit>("Edit1");
    ASSERT_TRUE(tabTo(w, edit));
    QTest::keyClicks(edit, QString::fromStdString(input));
    EXPECT_TRUE(win.c<QPushButton>("Button1")->isEnabled());
    auto* subtotals = win.c<QCheckBox>("CheckBox4");
    ASSERT_TRUE(tabTo(w, subtotals));
    QTest::keyClick(subtotals, Qt::Key_Space);
    EXPECT_TRUE(subtotals->isChecked());
    Answerer answerer;
    alt(w, Qt::Key_O);  // "&OK"
    EXPECT_TRUE(lv::fileExists(dir.file("Schule.xlsx")));
    EXPECT_EQ(win.ended, std::vector<int>{0});
    // The quit button by its accelerator.
    Lvtab other;
    alt(&other.w, Qt::Key_E);  // "B&eenden"
    EXPECT_EQ(other.ended, std::vector<int>{0});
}

// ------------------------------------------------------------------ lvbid

TEST(BidWizardFiles, AWorkbookNamedAtStartIsOpenedInStepOne) {
    TempDir dir;
    const std::string path = workbook(dir, "Preise.xlsx");
    struct Case {
        std::string given;
        bool loaded;
    } cases[] = {{path, true}, {dir.file("fehlt.xlsx"), false}, {"", false}};
    for (const auto& c : cases) {
        Answerer answerer;
        Wizard wz(QString::fromStdString(c.given));
        EXPECT_EQ(wz.w.visibleStep(), wz.w.step1()) << c.given;
        EXPECT_EQ(child<QLineEdit>(wz.w.step1(), "Edit1")->text().toStdString(), c.given);
        EXPECT_EQ(child<QPushButton>(wz.w.step1(), "Button2")->isEnabled(), c.loaded) << c.given;
        EXPECT_EQ(wz.w.core().settings.WorkbookPath, c.loaded ? path : std::string()) << c.given;
    }
}

TEST(BidWizardFiles, ATypedOrPastedPathIsTakenOnLeavingTheFieldOrEnter) {
    TempDir dir;
    const std::string path = workbook(dir, "Preise.xlsx");
    Wizard wz;
    auto* s1 = wz.w.step1();
    wz.activate(s1);
    auto* edit = child<QLineEdit>(s1, "Edit1");
    EXPECT_FALSE(edit->isReadOnly());
    // Enter.
    edit->setFocus();
    QTest::keyClicks(edit, QString::fromStdString(path));
    EXPECT_FALSE(child<QPushButton>(s1, "Button2")->isEnabled());  // not while typing
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(child<QPushButton>(s1, "Button2")->isEnabled());
    EXPECT_EQ(wz.w.core().settings.WorkbookPath, path);
    // A pasted path that names no file: Weiter is greyed again.
    edit->selectAll();
    edit->insert(QString::fromStdString(dir.file("fehlt.xlsx")));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(child<QPushButton>(s1, "Button2")->isEnabled());
    auto* status = child<QStatusBar>(s1, "StatusBar1");
    EXPECT_EQ(status->currentMessage().toStdString(), "Die Datei \"fehlt.xlsx\" gibt es nicht.");
    // Leaving the field.
    edit->selectAll();
    edit->insert(QString::fromStdString(path));
    EXPECT_FALSE(child<QPushButton>(s1, "Button2")->isEnabled());
    QTest::keyClick(s1, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), edit);
    EXPECT_TRUE(child<QPushButton>(s1, "Button2")->isEnabled());
    EXPECT_TRUE(status->currentMessage().isEmpty());
}

TEST(BidWizardFiles, ADroppedWorkbookIsOpenedInStepOne) {
    TempDir dir;
    const std::string path = workbook(dir, "Preise.xlsx");
    Wizard wz;
    auto* s1 = wz.w.step1();
    EXPECT_FALSE(drop(s1, {}));
    EXPECT_FALSE(child<QPushButton>(s1, "Button2")->isEnabled());
    EXPECT_TRUE(drop(child<QLineEdit>(s1, "Edit1"), {fileUrl(path)}));
    EXPECT_EQ(child<QLineEdit>(s1, "Edit1")->text().toStdString(), path);
    EXPECT_TRUE(child<QPushButton>(s1, "Button2")->isEnabled());
}

TEST(BidWizardFiles, TheSaveDialogStartsInAFolderTheUserCanWriteTo) {
    TempDir dir;
    const std::string path = workbook(dir, "Preise.xlsx");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fallback = lv::folderWritable(documents.toStdString()) ? documents : QDir::homePath();
    using lv::gui::Step3Window;
    EXPECT_EQ(Step3Window::saveFolder(QString::fromStdString(path)).toStdString(), dir.path().string());
    EXPECT_EQ(Step3Window::saveFolder(QString::fromStdString(dir.file("fehlt/Preise.xlsx"))), fallback);
    EXPECT_EQ(Step3Window::saveFolder(QString()), fallback);
    if (geteuid() != 0) {  // root writes everywhere
        std::filesystem::create_directory(dir.file("nur-lesen"));
        const std::string ro = dir.file("nur-lesen/Preise.xlsx");
        std::filesystem::permissions(dir.file("nur-lesen"),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(Step3Window::saveFolder(QString::fromStdString(ro)), fallback);
        std::filesystem::permissions(dir.file("nur-lesen"), std::filesystem::perms::owner_all);
    }
}

TEST(BidWizardFiles, StepThreesSaveDialogOpensInTheWorkbooksFolder) {
    TempDir dir;
    const std::string path = workbook(dir, "Preise.xlsx");
    Wizard wz(QString::fromStdString(path));
    wz.w.moveTo(wz.w.step3());
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = dlg->directory().absolutePath();
            dlg->reject();
        }
    });
    poll.start(5);
    child<QPushButton>(wz.w.step3(), "Button1")->click();
    EXPECT_EQ(shown.toStdString(), dir.path().string());
}

TEST(BidWizardMessages, ABidFileThatCannotBeCreatedSaysWhy) {
    TempDir dir;
    Wizard wz(QString::fromStdString(workbook(dir, "Preise.xlsx")));
    Answerer answerer;
    const std::string out = dir.file("fehlt/Angebot.d84");
    wz.w.step3()->chooseOutput(QString::fromStdString(out));
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text.toStdString(),
              out + " kann nicht erstellt werden!\nFehler: 2 (der Ordner existiert nicht)");
    EXPECT_FALSE(child<QPushButton>(wz.w.step3(), "Button3")->isEnabled());
}

// Esc in each step ends the program as Beenden does.
TEST(BidWizardKeys, EscInEveryStepActsLikeBeenden) {
    TempDir dir;
    const QString path = QString::fromStdString(workbook(dir, "Preise.xlsx"));
    for (int step = 1; step <= 4; ++step) {
        Wizard wz(path);
        if (step >= 2) wz.w.moveTo(wz.w.step2());
        if (step >= 3) wz.w.moveTo(wz.w.step3());
        if (step >= 4) wz.w.moveTo(wz.w.step4(lv::OutputKind::D84));
        QWidget* w = wz.w.visibleStep();
        wz.activate(w);
        EXPECT_TRUE(wz.ended.empty()) << step;
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
        EXPECT_EQ(wz.ended, std::vector<int>{0}) << step;
    }
}

// From the workbook to the bid file without a mouse.
TEST(BidWizardKeys, TheWizardIsWalkedWithTheKeyboardAlone) {
    TempDir dir;
    const std::string path = workbook(dir, "Preise.xlsx");
    const std::string out = dir.file("Angebot.d84");
    Wizard wz;
    auto* s1 = wz.w.step1();
    wz.activate(s1);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(s1, "Button3"));
    {
        Answerer answerer;
        answerer.files = {QString::fromStdString(path)};
        alt(s1, Qt::Key_D);  // "&Datei öffnen"
        ASSERT_EQ(answerer.fileDialogs, 1);
    }
    ASSERT_TRUE(child<QPushButton>(s1, "Button2")->isEnabled());
    alt(s1, Qt::Key_W);  // "&Weiter"
    auto* s2 = wz.w.step2();
    ASSERT_EQ(wz.w.visibleStep(), s2);
    wz.activate(s2);
    for (const char* field : {"Edit1", "Edit2", "Edit3"}) {
        QLineEdit* e = child<QLineEdit>(s2, field);
        ASSERT_TRUE(tabTo(s2, e));
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("Eintrag"));
    }
    ASSERT_TRUE(tabTo(s2, child<QSpinBox>(s2, "SpinEdit2")));
    QTest::keyClick(child<QSpinBox>(s2, "SpinEdit2"), Qt::Key_Up);
    QTest::keyClick(child<QSpinBox>(s2, "SpinEdit2"), Qt::Key_Down);
    EXPECT_EQ(child<QSpinBox>(s2, "SpinEdit2")->value(), 8);
    for (int i = 0; i < 400 && child<QTimer>(s2, "Timer1")->isActive(); ++i) QTest::qWait(5);
    ASSERT_TRUE(child<QPushButton>(s2, "Button2")->isEnabled());
    alt(s2, Qt::Key_W);
    auto* s3 = wz.w.step3();
    ASSERT_EQ(wz.w.visibleStep(), s3);
    wz.activate(s3);
    {
        Answerer answerer;
        answerer.files = {QString::fromStdString(out)};
        alt(s3, Qt::Key_S);  // "&Speichern unter"
        ASSERT_EQ(answerer.fileDialogs, 1);
    }
    ASSERT_TRUE(child<QPushButton>(s3, "Button3")->isEnabled());
    alt(s3, Qt::Key_W);
    auto* s4 = wz.w.step4(lv::OutputKind::D84);
    ASSERT_EQ(wz.w.visibleStep(), s4);
    wz.activate(s4);
    Answerer answerer;
    alt(s4, Qt::Key_D);  // "&Datei erstellen"
    EXPECT_EQ(child<QLabel>(s4, "Label1")->text(), "fertig");
    EXPECT_EQ(readAll(out).substr(0, 2), "00");
    alt(s4, Qt::Key_B);  // "Programm &beenden"
    EXPECT_EQ(wz.ended, std::vector<int>{0});
}
