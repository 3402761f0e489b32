#include "gui/gui_text.hpp"

#include <QStringList>

namespace lv::gui {

QString displayText(const std::string& text) {
    QString t = q(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    return t;
}

QString dialogFilter(const std::string& vclFilter) {
    const QStringList parts = q(vclFilter).split(QChar('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QChar(';'), QChar(' '));
        // "*.*" of the old dialogs means every file, with or without a dot.
        if (patterns == QStringLiteral("*.*")) patterns = QStringLiteral("*");
        // Qt reads the patterns from the last parentheses; a description that
        // already ends with them is taken as it is.
        if (desc.endsWith(QStringLiteral("(") + patterns + QStringLiteral(")")))
            out << desc;
        else
            out << desc + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    return out.join(QStringLiteral(";;"));
}

}  // namespace lv::gui
