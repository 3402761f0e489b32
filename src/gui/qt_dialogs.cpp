#include "gui/qt_dialogs.hpp"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/gui_text.hpp"

namespace lv::gui {

namespace {
QString& titleStore() {
    static QString t;
    return t;
}
}  // namespace

void setApplicationTitle(const QString& title) { titleStore() = title; }

QFont windowFont() {
    QFont f = QApplication::font();
    // Liberation Sans has the widths of the sans serif the windows were laid out for.
    if (QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"))) f.setFamily(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(8);
    return f;
}
QString applicationTitle() { return titleStore(); }

void installGermanTranslations() {
    auto* t = new QTranslator(qApp);
    if (t->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(t);
    else
        delete t;
}

void applyWindowFont(QWidget* window) {
    const QFont base = windowFont();
    window->setFont(base);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        QFont f = base;
        f.setBold(w->font().bold());
        w->setFont(f);
    }
}

WaitBox::WaitBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormCheck"));
    setFont(windowFont());
    setWindowTitle(QStringLiteral("Kalvera Server-Edition"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setCursor(Qt::WaitCursor);
    label_ = new QLabel(QStringLiteral("Prüflauf. Bitte warten.."), this);
    label_->setObjectName(QStringLiteral("Label1"));
    label_->setAlignment(Qt::AlignCenter);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(label_);
    setFixedSize(240, 58);
}

void WaitBox::setText(const QString& text) { label_->setText(text); }
QString WaitBox::text() const { return label_->text(); }

void centreInParent(QLabel* label) {
    if (!label || !label->parentWidget()) return;
    label->adjustSize();
    int left = (label->parentWidget()->width() - label->width()) / 2;
    label->move(left, label->y());
}

void showMessage(QWidget* owner, MessageKind kind, const std::string& text) {
    QMessageBox::Icon icon = kind == MessageKind::Error     ? QMessageBox::Critical
                             : kind == MessageKind::Warning ? QMessageBox::Warning
                                                            : QMessageBox::Information;
    QMessageBox box(icon, applicationTitle(), displayText(text), QMessageBox::Ok, owner);
    box.setObjectName(QString::fromLatin1(kMessageBoxName));
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
}

bool askYesNo(QWidget* owner, const std::string& text) {
    QMessageBox box(QMessageBox::Question, applicationTitle(), displayText(text),
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setObjectName(QString::fromLatin1(kMessageBoxName));
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nein"));
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    bool yes = box.exec() == QMessageBox::Yes;
    QApplication::restoreOverrideCursor();
    return yes;
}

QtDialogs::QtDialogs(QWidget* owner) : owner_(owner) {}

void QtDialogs::message(MessageKind kind, const std::string& text) {
    shown_.push_back(text);
    showMessage(owner_, kind, text);
}

bool QtDialogs::askYesNo(const std::string& text) { return gui::askYesNo(owner_, text); }

void QtDialogs::setStatus(const std::string& text) {
    if (!status_) return;
    status_->setText(q(text));
    centreInParent(status_);
}

void QtDialogs::setProgress(long position, long maximum) {
    if (!progress_) return;
    // The bar counts in int; very long inputs are scaled down.
    while (maximum > 1000000000L) {
        maximum /= 2;
        position /= 2;
    }
    if (progress_->maximum() != static_cast<int>(maximum)) progress_->setRange(0, static_cast<int>(maximum));
    progress_->setValue(static_cast<int>(std::min(position, maximum)));
}

void QtDialogs::setWaitBox(const std::string& text) {
    if (!wait_) return;
    if (text.empty()) {
        wait_->hide();
        return;
    }
    wait_->setText(q(text));
    wait_->show();
    wait_->raise();
    QCoreApplication::processEvents();
}

void QtDialogs::beep() { QApplication::beep(); }

void QtDialogs::pump() { QCoreApplication::processEvents(); }

}  // namespace lv::gui
