#pragma once
// Small conversions between the core's UTF-8 texts and Qt.
#include <QString>
#include <string>

class QFileDialog;

namespace lv::gui {

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& q) { return q.toStdString(); }

// The program's texts use "\r" (and "\r\n") as line breaks in places; Qt
// shows only "\n" as one.
QString displayText(const std::string& text);

// "Beschreibung|*.a;*.b|Alle|*.*" as a Qt file-dialog filter list: every
// description followed by its patterns in parentheses, where Qt reads them.
QString dialogFilter(const std::string& filterSpec);

// Gives a file dialog that filter; its list of file types shows each
// description exactly as written, without the patterns Qt appends.
void setDialogFilter(QFileDialog& dlg, const std::string& filterSpec);

}  // namespace lv::gui
