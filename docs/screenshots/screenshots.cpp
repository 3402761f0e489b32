// Takes the manual's pictures from the real windows: converts the example
// tender in lvtab's main window, then walks lvbid's wizard with the workbook
// it wrote. Run it through scripts/screenshots.sh (under Xvfb), which gives
// it a user's documents folder to work in, so that the pictures show the
// paths a user sees.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "gui/lvbid_wizard.hpp"
#include "gui/lvtab_window.hpp"
#include "gui/qt_dialogs.hpp"

namespace {

QString outDir;

void settle(int ms = 150) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void shot(QWidget* w, const char* name) {
    settle();
    const QString path = QDir(outDir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!w->grab().save(path)) std::fprintf(stderr, "screenshots: %s nicht geschrieben\n", qPrintable(path));
    else std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
}

// A window's widget by its object name.
template <class T>
T* widget(const QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

// Photographs each message box once (under `name`), then answers it.
class Boxes : public QObject {
public:
    QStringList names;  // taken in order
    bool answer = false;
    // Called with each box before it is photographed (the windows behind it
    // show the state it was asked in).
    std::function<void()> onBox;
    Boxes() {
        timer_.setInterval(30);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            if (onBox) onBox();
            if (!names.isEmpty()) shot(box, qPrintable(names.takeFirst()));
            QAbstractButton* b = box->button(answer ? QMessageBox::Yes : QMessageBox::No);
            if (!b) b = box->button(QMessageBox::Ok);
            b->click();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    lv::gui::installGermanTranslations();
    if (argc != 4 && argc != 5) {
        std::fputs("Aufruf: lv_screenshots AUSGABEORDNER ARBEITSORDNER AUSSCHREIBUNG.d83 [BEPREISTE_MAPPE.xlsx]\n",
                   stderr);
        return 64;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    const QDir work(QString::fromLocal8Bit(argv[2]));
    // A window that waits for an answer nobody gives must not hang the script.
    QTimer::singleShot(60000, [] {
        QWidget* m = QApplication::activeModalWidget();
        std::fprintf(stderr, "screenshots: Zeitüberschreitung (offen: %s %s)\n",
                     m ? m->metaObject()->className() : "nichts",
                     m ? qPrintable(m->windowTitle()) : "");
        if (auto* box = qobject_cast<QMessageBox*>(m)) std::fprintf(stderr, "%s\n", qPrintable(box->text()));
        std::_Exit(3);
    });
    QDir().mkpath(outDir);
    if (!work.exists()) {
        std::fprintf(stderr, "screenshots: Arbeitsordner %s fehlt\n", argv[2]);
        return 2;
    }
    const QString tender = work.filePath(QStringLiteral("ausschreibung.d83"));
    QFile::remove(tender);
    QFile::copy(QString::fromLocal8Bit(argv[3]), tender);

    // lvtab
    std::string workbook;
    {
        lv::gui::LvtabWindow w;
        w.openDocument = [](const std::string&) { return true; };
        w.endProgram = [](int) {};
        w.show();
        shot(&w, "lvtab-leer");
        // The open dialog as the user sees it; the window tests drive the
        // choice itself, here the file is then put into the field.
        QTimer pick;
        pick.setInterval(50);
        QObject::connect(&pick, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            pick.stop();
            dlg->setDirectory(QFileInfo(tender).absolutePath());
            dlg->selectFile(QFileInfo(tender).fileName());
            shot(dlg, "lvtab-oeffnen");
            dlg->reject();
        });
        pick.start();
        w.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        w.Kommando(tender);
        shot(&w, "lvtab-hauptfenster");
        // The field of the prices carried from an earlier workbook, filled;
        // emptied again for the run below.
        auto* prices = w.findChild<QLineEdit*>(QStringLiteral("PreiseEdit"));
        prices->setText(work.filePath(QStringLiteral("angebot_2025.xlsx")));
        shot(&w, "lvtab-preise");
        prices->clear();
        auto* info = w.findChild<lv::gui::InfoBox*>();
        info->show();
        shot(info, "lvtab-info");
        info->hide();
        auto* wait = w.findChild<lv::gui::WaitBox*>();
        wait->show();
        shot(wait, "lvtab-pruefung");
        wait->hide();
        Boxes boxes;
        boxes.names = {QStringLiteral("lvtab-frage-regelungen"), QStringLiteral("lvtab-fertig")};
        // The run as the question about the contract rules finds it.
        bool taken = false;
        boxes.onBox = [&] {
            if (taken) return;
            taken = true;
            shot(&w, "lvtab-lauf");
        };
        w.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        workbook = w.savedWorkbook();
    }
    if (workbook.empty()) {
        std::fputs("screenshots: lvtab hat keine Mappe geschrieben\n", stderr);
        return 2;
    }

    // lvbid, with the priced example when there is one.
    if (argc == 5) {
        const QString priced = work.filePath(QStringLiteral("angebot_bepreist.xlsx"));
        QFile::remove(priced);
        QFile::copy(QString::fromLocal8Bit(argv[4]), priced);
        workbook = priced.toStdString();
    }
    lv::gui::WizardWindows wz;
    wz.openDocument = [](const std::string&) { return true; };
    wz.endProgram = [](int) {};
    wz.start();
    shot(wz.step1(), "lvbid-schritt1-leer");
    wz.step1()->openWorkbook(QString::fromStdString(workbook));
    shot(wz.step1(), "lvbid-schritt1");
    widget<QPushButton>(wz.step1(), "Button2")->click();
    auto* s2 = wz.step2();
    widget<QLineEdit>(s2, "Edit1")->setText(QStringLiteral("Neubau Grundschule Lindenweg"));
    widget<QLineEdit>(s2, "Edit2")->setText(QStringLiteral("Gemeinde Musterstadt"));
    widget<QLineEdit>(s2, "Edit3")->setText(QStringLiteral("Muster Bau GmbH"));
    // The first position: the first row whose column A the check accepts.
    for (int row = 9; row <= 60 && !widget<QPushButton>(s2, "Button2")->isEnabled(); ++row) {
        widget<QSpinBox>(s2, "SpinEdit2")->setValue(row);
        settle(300);
    }
    shot(s2, "lvbid-schritt2");
    Boxes boxes;
    boxes.names = {QStringLiteral("lvbid-hinweis")};
    widget<QPushButton>(s2, "Button2")->click();
    shot(wz.step3(), "lvbid-schritt3");
    wz.step3()->chooseOutput(work.filePath(
        wz.core().settings.Kind == lv::OutputKind::P84 ? QStringLiteral("angebot.p84") : QStringLiteral("angebot.d84")));
    shot(wz.step3(), "lvbid-schritt3-datei");
    widget<QPushButton>(wz.step3(), "Button3")->click();
    QWidget* s4 = wz.visibleStep();
    shot(s4, "lvbid-schritt4");
    boxes.names = {QStringLiteral("lvbid-meldung")};
    s4->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    shot(s4, "lvbid-fertig");
    std::printf("Angebot: %s\n", wz.core().settings.OutputPath.c_str());
    return 0;
}
