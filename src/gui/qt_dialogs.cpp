#include "gui/qt_dialogs.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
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
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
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
    // Installing does not hand over ownership; the parent qApp keeps the translator alive, so the
    // application object must already exist.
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
        // Boldness is all that survives from the control's own font; a different size or italics
        // are overwritten.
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

QPoint keepOnScreen(const QRect& frame, const QRect& available) {
    int x = frame.x(), y = frame.y();
    // QRect::right() is the last column inside, hence the + 1. With columns 0 to 1919, a frame at
    // 1800 of width 300 would end at 2100 and moves to 1620.
    if (x + frame.width() > available.right() + 1) x = available.right() + 1 - frame.width();
    if (y + frame.height() > available.bottom() + 1) y = available.bottom() + 1 - frame.height();
    // Done last so that left and top win: a frame 2000 wide on 1920 columns comes out at -80 above
    // and is put back to 0.
    x = std::max(x, available.left());
    y = std::max(y, available.top());
    return {x, y};
}

std::string cannotShowText(const std::string& path) {
    return "Die Datei\n" + path +
           "\nkann nicht geöffnet werden: Für diesen Dateityp ist kein Programm eingerichtet, "
           "oder es ließ sich nicht starten.";
}

void centreInParent(QLabel* label) {
    if (!label || !label->parentWidget()) return;
    // The width must fit the new text before the position is worked out from it. A label wider
    // than its parent gets a negative left and sticks out on both sides.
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
    box.setEscapeButton(box.button(QMessageBox::Ok));  // Esc closes a message as OK does
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
}

bool askYesNo(QWidget* owner, const std::string& text) {
    QMessageBox box(QMessageBox::Question, applicationTitle(), displayText(text), QMessageBox::Yes | QMessageBox::No,
                    owner);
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
    // Recorded before the box opens, since showMessage returns only after the user has closed it.
    shown_.push_back(text);
    showMessage(owner_, kind, text);
}

// The qualification is needed because the member of the same name hides the free function.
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
        // Both values are halved together, so the ratio stays: 400000000 of 1600000000 becomes
        // 200000000 of 800000000.
        maximum /= 2;
        position /= 2;
    }
    if (progress_->maximum() != static_cast<int>(maximum)) progress_->setRange(0, static_cast<int>(maximum));
    // QProgressBar ignores a value outside its range, so a position past the end is cut to the
    // maximum.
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
    // The work that follows keeps the event loop busy: the box is drawn
    // before it starts (the window system shows a new window only after a
    // round trip).
    QElapsedTimer waited;
    waited.start();
    // The handle is null until the native window exists. The wait ends after about a second even
    // if the window is never exposed, so a hidden box cannot stall the run.
    while (!(wait_->windowHandle() && wait_->windowHandle()->isExposed()) && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    wait_->repaint();
    QCoreApplication::processEvents();
}

void QtDialogs::beep() { QApplication::beep(); }

// Pending clicks and timers are handled inside this call, so their slots can run in the middle of
// the caller's work.
void QtDialogs::pump() { QCoreApplication::processEvents(); }

}  // namespace lv::gui
