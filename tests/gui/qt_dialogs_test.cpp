// The windows' Dialogs: boxes with the right icon and buttons, the status
// line centred in its strip, progress, the wait box.
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QWindow>

#include "gui/gui_text.hpp"
#include "gui_support.hpp"

using namespace lvtest;
using lv::gui::QtDialogs;

// The boxes are answered by the Answerer from gui_support, so no user is needed; it also records
// them in the order they were shown, which the indexes into boxes rely on.
TEST(QtDialogs, BoxesQuestionsStatusProgressAndWaitBox) {
    QWidget owner;
    QFrame panel(&owner);
    panel.setFixedSize(392, 32);
    // The panel owns the label, so nothing deletes it here. The bar and the wait box are stack
    // objects declared after their parent, owner, so they are destroyed first and detach
    // themselves from it; the other order would let the parent delete them.
    auto* label = new QLabel(&panel);
    label->move(0, 4);
    QProgressBar bar(&owner);
    lv::gui::WaitBox wait(&owner);
    QtDialogs d(&owner);
    d.setStatusLabel(label);
    d.setProgressBar(&bar);
    d.setWaitBoxWidget(&wait);
    owner.show();

    Answerer answerer;
    // The error box comes before the questions and must not use up the first answer, or the first
    // askYesNo would not get its true.
    answerer.answers = {true, false};
    d.error("Prozedur sa21\n\nEConvertError : falsch");
    EXPECT_TRUE(d.askYesNo("Excel schliessen?"));
    EXPECT_FALSE(d.askYesNo("Excel schliessen?"));
    d.info("Zeile 1\rZeile 2");
    // Fatal on failure, because the lines below index up to boxes[3].
    ASSERT_EQ(answerer.boxes.size(), 4u);
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(answerer.boxes[0].text, "Prozedur sa21\n\nEConvertError : falsch");
    EXPECT_EQ(answerer.boxes[1].icon, QMessageBox::Question);
    EXPECT_EQ(answerer.boxes[3].icon, QMessageBox::Information);
    EXPECT_EQ(answerer.boxes[3].text, "Zeile 1\nZeile 2");  // "\r" breaks the line as it did
    EXPECT_EQ(d.shownMessages().size(), 2u);

    // The texts differ in length, so x has to be worked out anew for each label width: a label 100
    // wide in the panel of 392 starts at (392 - 100) / 2 = 146. The y given by move stays 4.
    for (const char* text : {"Layout-Formatierung..", "Formatiere das Tabellenblatt \"Positionsteil\".."}) {
        d.setStatus(text);
        EXPECT_EQ(label->text(), QString::fromUtf8(text));
        EXPECT_EQ(label->x(), (panel.width() - label->width()) / 2) << text;
        EXPECT_EQ(label->y(), 4);
    }

    d.setProgress(25, 200);
    EXPECT_EQ(bar.maximum(), 200);
    EXPECT_EQ(bar.value(), 25);
    // Cast straight to a 32-bit int, 3000000000 would become -1294967296, which the check for a
    // positive value catches. The ratio is compared exactly, so the scaling has to keep 3 : 4
    // without rounding loss.
    d.setProgress(3000000000L, 4000000000L);  // beyond int: scaled, not wrapped
    EXPECT_GT(bar.value(), 0);
    EXPECT_EQ(static_cast<double>(bar.value()) / bar.maximum(), 0.75);

    d.setWaitBox("Prüflauf. Bitte warten..");
    EXPECT_TRUE(wait.isVisible());
    EXPECT_EQ(wait.text(), "Prüflauf. Bitte warten..");
    EXPECT_EQ(wait.windowTitle(), "Kalvera Server-Edition");
    d.setWaitBox("");
    EXPECT_FALSE(wait.isVisible());
}

TEST(QtDialogs, FileDialogFiltersShowTheDescriptionsAsWritten) {
    struct Case {
        std::string filter;
        // Pairs of description|patterns become "description (patterns)" joined by ";;", with ";"
        // between patterns turned into a blank and "*.*" into "*".
        QString forQt;
        QStringList shown;
    } cases[] = {
        {"GAEB-Dateien (d81-d84, p81, p83, x80-84, off)|*.d81;*.d82;*.off|Alle Dateien (*.*)|*.*",
         "GAEB-Dateien (d81-d84, p81, p83, x80-84, off) (*.d81 *.d82 *.off);;Alle Dateien (*.*) (*)",
         {"GAEB-Dateien (d81-d84, p81, p83, x80-84, off)", "Alle Dateien (*.*)"}},
        // A description ending with its patterns keeps them on screen.
        {"Excel-Dateien (*.xl*)|*.xl*", "Excel-Dateien (*.xl*) (*.xl*)", {"Excel-Dateien (*.xl*)"}},
        {"Angebotsabgabedatei (*.p84)|*.p84", "Angebotsabgabedatei (*.p84) (*.p84)", {"Angebotsabgabedatei (*.p84)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lv::gui::dialogFilter(c.filter), c.forQt) << c.filter;
        QFileDialog dlg;
        // A native dialog would have no child widgets to search; Qt's own dialog holds its file
        // types in a combo box of the name looked up below.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        lv::gui::setDialogFilter(dlg, c.filter);
        auto* types = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        QStringList shown;
        for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
        EXPECT_EQ(shown, c.shown) << c.filter;
    }
}

TEST(QtDialogs, WaitBoxIsOnScreenBeforeTheWorkStarts) {
    // Counts what the box has been drawn with.
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++count;
            // False passes the event on, so the box still paints itself while it is being counted.
            return false;
        }
    };
    QWidget owner;
    owner.show();
    // Handles the owner's pending show and paint events first, so the rounds start with the owner
    // already shown.
    QApplication::processEvents();
    lv::gui::WaitBox wait(&owner);
    Paints paints;
    wait.installEventFilter(&paints);
    QtDialogs d(&owner);
    d.setWaitBoxWidget(&wait);
    // The second round shows a box that has been shown and hidden before; it has to be painted
    // again and not just made visible.
    for (int round = 0; round < 2; ++round) {
        const int before = paints.count;
        // What follows setWaitBox is work that lets no event through: the
        // box has to be on the screen, drawn, when the call returns.
        d.setWaitBox("Prüflauf. Bitte warten..");
        EXPECT_TRUE(wait.isVisible()) << round;
        // A widget has no window handle until its native window is created, and the next line
        // dereferences it.
        ASSERT_NE(wait.windowHandle(), nullptr);
        EXPECT_TRUE(wait.windowHandle()->isExposed()) << round;
        EXPECT_GT(paints.count, before) << round;
        d.setWaitBox("");
        EXPECT_FALSE(wait.isVisible()) << round;
    }
}
