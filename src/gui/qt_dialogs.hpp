#pragma once
// The Dialogs of the window programs: message boxes, the status strip, the
// progress bar and the wait box.
#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include "ui/dialogs.hpp"

#include <QLabel>
#include <QProgressBar>
class QWidget;

namespace lv::gui {

// The application's title ("Kalvera Server-Edition", "Bidora Server-Edition"):
// the caption of every message box.
void setApplicationTitle(const QString& title);
// The windows' font: the desktop's sans serif at 8 pt, as the windows were designed.
QFont windowFont();
// Gives every control of a window that font (style sheets stop its inheritance); bold stays bold.
void applyWindowFont(QWidget* window);
QString applicationTitle();

// Qt's own texts (file dialogs, standard buttons) in German, whatever the
// desktop's language: the programs speak German throughout.
void installGermanTranslations();

// Object name of every message box we show, so that tests and the manual's
// screenshots can find it.
inline constexpr const char* kMessageBoxName = "lvMessageBox";

// TFormCheck: the small "please wait" box.
class WaitBox : public QDialog {
    Q_OBJECT
public:
    explicit WaitBox(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    QLabel* label_;
};

class QtDialogs : public lv::Dialogs {
public:
    explicit QtDialogs(QWidget* owner);
    void setOwner(QWidget* owner) { owner_ = owner; }

    // The status line; it is re-centred in its parent on every new text.
    void setStatusLabel(QLabel* label) { status_ = label; }
    void setProgressBar(QProgressBar* bar) { progress_ = bar; }
    void setWaitBoxWidget(WaitBox* box) { wait_ = box; }

    void message(MessageKind kind, const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    void setStatus(const std::string& text) override;
    void setProgress(long position, long maximum) override;
    void setWaitBox(const std::string& text) override;
    void beep() override;
    void pump() override;

    // Messages shown so far (newest last): the windows decide from them how
    // a run ended, tests read them.
    const std::vector<std::string>& shownMessages() const { return shown_; }

private:
    QPointer<QWidget> owner_;
    QPointer<QLabel> status_;
    QPointer<QProgressBar> progress_;
    QPointer<WaitBox> wait_;
    std::vector<std::string> shown_;
};

// Where a window whose frame would cover `frame` goes so that it lies
// wholly inside `available`: moved by as little as possible; a window larger
// than the area keeps its left and top edge inside it.
QPoint keepOnScreen(const QRect& frame, const QRect& available);

// Centres a label horizontally in its parent: left := (parent width − label width) div 2.
void centreInParent(QLabel* label);

// What the user is told when the desktop opens no application for a file.
std::string cannotShowText(const std::string& path);

// Shows a message box with the application title, as the core's messages do.
void showMessage(QWidget* owner, MessageKind kind, const std::string& text);
bool askYesNo(QWidget* owner, const std::string& text);

}  // namespace lv::gui
