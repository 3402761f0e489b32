#pragma once
// What the windows of lvbid's wizard are built from: their fonts and frames,
// the grey panels, the gauges and the status strip, and the message routing
// of the wizard's steps. Only the wizard's own files include this.
#include <QFrame>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

#include "gui/qt_dialogs.hpp"

class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace lv::gui {

class Step4Window;

namespace wizard {

inline constexpr int kTooltipMs = 100000;
inline constexpr const char* kPurple = "#800080";
inline constexpr const char* kLightGrey = "#dddddd";  // colour value 14540253

// The widget under its object name, its tooltip shown long enough to read.
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    w->setToolTipDuration(kTooltipMs);
    return w;
}

// The read-only text at the top of a step, one line each, as high as its lines.
QPlainTextEdit* memo(QWidget* parent, const QStringList& lines);
// A step window of fixed size with its caption and object name.
void fixedWindow(QWidget* w, std::string_view name, const QString& caption);
// A sunken light-grey panel.
QFrame* greyPanel(QWidget* parent, const char* name);
// The status strip at the bottom of a step ("StatusBar1").
QStatusBar* statusStrip(QWidget* parent);
// One of step 4's thin gauges.
QProgressBar* gauge(QWidget* parent, const char* name, const char* chunk, const char* ground, int value);

}  // namespace wizard

// What the wizard's steps say: messages are boxes over the visible step;
// during step 4 progress moves the gauges and the status text (the format's
// status prefix and the percentage) becomes the title.
class WizardDialogs : public ForwardingDialogs {
public:
    explicit WizardDialogs(QtDialogs& d) : ForwardingDialogs(d) {}
    Step4Window* step4 = nullptr;
    void setStatus(const std::string& text) override;
    void setProgress(long position, long maximum) override;
    void setWaitBox(const std::string&) override {}
};

}  // namespace lv::gui
