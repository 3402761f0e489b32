#include "gui/programs.hpp"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "gui/lvbid_wizard.hpp"
#include "gui/lvtab_window.hpp"
#include "gui/qt_dialogs.hpp"

namespace lv::gui {

namespace {
bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace

bool displayAvailable() { return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"); }

int runLvtabWindow(int argc, char** argv) {
    if (!displayAvailable()) {
        std::fputs("lvtab: Es ist keine Bildschirmanzeige vorhanden; das Fenster kann nicht geöffnet werden.\n"
                   "Bitte ohne Fenster umwandeln: lvtab --batch DATEI (siehe lvtab --help).\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    setApplicationTitle(QStringLiteral("Kalvera Server-Edition"));
    QApplication::setApplicationName(QStringLiteral("lvtab"));
    LvtabWindow w;
    w.show();
    // Kommando: the first argument (Qt has taken its own options out).
    const QStringList args = QApplication::arguments();
    w.Kommando(args.size() > 1 ? args.at(1) : QString());
    return QApplication::exec();
}

int runLvbidWizard(int argc, char** argv) {
    if (!displayAvailable()) {
        std::fputs("lvbid: Es ist keine Bildschirmanzeige vorhanden; der Assistent kann nicht geöffnet werden.\n"
                   "Bitte ohne Fenster erstellen: lvbid --batch MAPPE ... (siehe lvbid --help).\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    setApplicationTitle(QStringLiteral("Bidora Server-Edition"));
    QApplication::setApplicationName(QStringLiteral("lvbid"));
    WizardWindows wizard;
    wizard.start();
    return QApplication::exec();
}

}  // namespace lv::gui
