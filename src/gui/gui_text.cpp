#include "gui/gui_text.hpp"

#include <QFileDialog>
#include <QStringList>

namespace lv::gui {

QString displayText(const std::string& text) {
    QString t = q(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    return t;
}

QString dialogFilter(const std::string& filterSpec) {
    const QStringList parts = q(filterSpec).split(QChar('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& desc = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QChar(';'), QChar(' '));
        // "*.*" means every file, with or without a dot.
        if (patterns == QStringLiteral("*.*")) patterns = QStringLiteral("*");
        // Qt reads the patterns from the last parentheses, also where the
        // description already ends with some ("Excel-Dateien (*.xl*)"); with
        // the details hidden it shows the description without them.
        out << desc + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    return out.join(QStringLiteral(";;"));
}

void setDialogFilter(QFileDialog& dlg, const std::string& filterSpec) {
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setNameFilter(dialogFilter(filterSpec));
}

}  // namespace lv::gui
