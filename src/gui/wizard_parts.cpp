#include "gui/wizard_parts.hpp"

#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>

#include "gui/gui_text.hpp"
#include "gui/lvbid_wizard.hpp"

namespace lv::gui {

namespace wizard {

QPlainTextEdit* memo(QWidget* parent, const QStringList& lines) {
    auto* m = named(new QPlainTextEdit(parent), "Memo1");
    m->setPlainText(lines.join(QChar('\n')));
    m->setReadOnly(true);
    m->setFocusPolicy(Qt::NoFocus);
    m->setFrameStyle(QFrame::NoFrame);
    QPalette pal = m->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    m->setPalette(pal);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m->setFixedHeight(m->fontMetrics().lineSpacing() * static_cast<int>(lines.size()) + 12);
    return m;
}

void fixedWindow(QWidget* w, std::string_view name, const QString& caption) {
    w->setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    w->setFont(windowFont());
    w->setWindowTitle(caption);
    w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                      Qt::MSWindowsFixedSizeDialogHint);
}

QFrame* greyPanel(QWidget* parent, const char* name) {
    auto* p = named(new QFrame(parent), name);
    p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    p->setAutoFillBackground(true);
    p->setStyleSheet(
        QStringLiteral("QFrame#%1{background:%2;}").arg(QString::fromLatin1(name), QString::fromLatin1(kLightGrey)));
    return p;
}

QStatusBar* statusStrip(QWidget* parent) {
    auto* sb = named(new QStatusBar(parent), "StatusBar1");
    sb->setSizeGripEnabled(false);
    return sb;
}

QProgressBar* gauge(QWidget* parent, const char* name, const char* chunk, const char* ground, int value) {
    auto* g = named(new QProgressBar(parent), name);
    g->setRange(0, 100);
    g->setValue(value);
    g->setTextVisible(false);
    g->setFixedSize(380, 4);
    g->setStyleSheet(QStringLiteral("QProgressBar{border:0;background:%1;} QProgressBar::chunk{background:%2;}")
                         .arg(QString::fromLatin1(ground), QString::fromLatin1(chunk)));
    return g;
}

}  // namespace wizard

void WizardDialogs::setStatus(const std::string& text) {
    if (step4) step4->setWindowTitle(q(text));
}

void WizardDialogs::setProgress(long position, long maximum) {
    if (step4) step4->setPercent(maximum > 0 ? static_cast<int>(position * 100 / maximum) : 0);
}

}  // namespace lv::gui
