#include "gui/programs.hpp"

#include <QApplication>
#include <QScreen>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "gui/lvbid_wizard.hpp"
#include "gui/lvtab_window.hpp"
#include "gui/qt_dialogs.hpp"

namespace lv::gui {

namespace {
bool set(const char* name) {
    // getenv gives null for an unset name; a variable set to nothing counts as unset too.
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace

bool displayAvailable() { return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"); }

int runLvtabWindow(int argc, char** argv) {
    if (!displayAvailable()) {
        std::fputs(
            "lvtab: Es ist keine Bildschirmanzeige vorhanden; das Programmfenster kann nicht geöffnet werden.\n"
            "Bitte ohne Fenster umwandeln: lvtab --batch DATEI (siehe lvtab --help).\n",
            stderr);
        return 2;
    }
    QApplication app(argc, argv);
    installGermanTranslations();
    setApplicationTitle(QStringLiteral("Kalvera Server-Edition"));
    QApplication::setApplicationName(QStringLiteral("lvtab"));
    LvtabWindow w;
    // Centred on the screen, also where no window manager places it.
    if (QScreen* sc = QGuiApplication::primaryScreen())
        w.move(sc->availableGeometry().center() - QPoint(w.width() / 2, w.height() / 2));
    w.show();
    // Kommando: the first file argument (Qt has taken its own options out;
    // the program's options come before it).
    const QStringList args = QApplication::arguments();
    QString first;
    for (qsizetype i = 1; i < args.size(); ++i)
        if (!args[i].startsWith(QChar('-')) || args[i] == QStringLiteral("-")) {
            first = args[i];
            break;
        }
    w.Kommando(first);
    return QApplication::exec();
}

int runLvbidWizard(int argc, char** argv, const std::string& workbook) {
    if (!displayAvailable()) {
        std::fputs(
            "lvbid: Es ist keine Bildschirmanzeige vorhanden; der Assistent kann nicht geöffnet werden.\n"
            "Bitte ohne Fenster erstellen: lvbid --batch MAPPE ... (siehe lvbid --help).\n",
            stderr);
        return 2;
    }
    QApplication app(argc, argv);
    installGermanTranslations();
    setApplicationTitle(QStringLiteral("Bidora Server-Edition"));
    QApplication::setApplicationName(QStringLiteral("lvbid"));
    WizardWindows wizard;
    // lvbid MAPPE (also "Öffnen mit" of the file manager): step 1 with the workbook opened.
    wizard.start(QString::fromStdString(workbook));
    return QApplication::exec();
}

}  // namespace lv::gui
