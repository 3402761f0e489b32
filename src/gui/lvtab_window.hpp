#pragma once
// lvtab's windows: the main window TForm1, the info box TFormInfo; the wait
// box TFormCheck is in qt_dialogs.hpp.
#include <QDialog>
#include <QMainWindow>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "converter/options.hpp"
#include "gui/qt_dialogs.hpp"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace lv::gui {

// The product's web page, shown in the info box.
inline constexpr const char* kProductPage = "https://www.kalvera.de";

class InfoBox : public QDialog {
    Q_OBJECT
public:
    explicit InfoBox(QWidget* parent = nullptr);
};

class LvtabWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LvtabWindow(QWidget* parent = nullptr);
    ~LvtabWindow() override;

    // Kommando: the first command-line argument goes into the file field.
    void Kommando(const QString& firstArgument);

    // The options as the controls set them.
    ConverterOptions options() const;

    // Seams for tests and for the manual's screenshots: how documents are
    // opened and how the program ends (default: the desktop's application,
    // QCoreApplication::exit).
    std::function<bool(const std::string& path)> openDocument;
    std::function<void(int exitCode)> endProgram;

    // The file the prices are carried from ("" when none).
    std::string pricesFrom() const;

    // The workbook the last run saved ("" when none).
    const std::string& savedWorkbook() const { return saved_; }
    QtDialogs& dialogs() { return *dialogs_; }
    // Whether the elapsed-time display is running.
    bool clockRunning() const { return Timer1.isActive(); }

public slots:
    void Button1Click();  // OK: the run
    void Button2Click();  // open dialog
    void Button3Click();  // quit
    void PreiseClick();   // open dialog of the file the prices come from
    void FileCheck();
    void PDFHilfe();
    void InfoFenster();

    // Why OK is greyed for the text of the file field ("" when it is not).
    static QString missingFileText(const QString& path);

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildMenu();
    // The file field with the one of the prices, and the elapsed time.
    QGroupBox* buildFileBox(QWidget* central);
    QGroupBox* buildTextOptions(QWidget* central);
    QGroupBox* buildExcelOptions(QWidget* central);
    QLayout* buildButtons(QWidget* central);
    // The lowered strip at the bottom: the status text and the progress bars.
    QFrame* buildStatusStrip(QWidget* central);
    void connectControls();
    void showMissingFile(const QString& text);
    // The one local file a drop carries ("" when it carries anything else).
    static std::string droppedFile(const QMimeData* data);
    void Dauer();
    void Kropki();
    void setRunning(bool running);
    // The run is over and its final message comes next: controls enabled,
    // clock off, the status says so, no progress bar.
    void runFinished();
    // Opens a file in the desktop's application; says so when that fails.
    void showDocument(const std::string& path);
    // Where the workbook goes when the input's folder takes no new files;
    // false when the user cancelled.
    bool chooseOutput(const std::string& input, ConverterOptions& opt);

    QLineEdit* Edit1;
    QLabel* PreiseLabel;
    QLineEdit* PreiseEdit;
    QPushButton* PreiseButton;
    QLabel *Label1, *Label4, *Label5, *StaticText1;
    QGroupBox *DateiBox, *Textoptionen, *ExcelFunktionen;
    QCheckBox *OnlyShortText, *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *NachlassBox;
    QRadioButton *ExcelVorlage1, *ExcelVorlage2;
    QPushButton *Button1, *Button2, *Button3;
    QFrame* Panel1;
    QProgressBar *Gauge1, *Gauge2, *ProgressBar1;
    QAction *HilfeItem, *InfoItem;
    QTimer Timer1, Timer2;
    InfoBox* FormInfo;
    WaitBox* FormCheck;
    std::unique_ptr<QtDialogs> dialogs_;

    std::string InputPath;
    std::int64_t RunStart = 0;
    std::function<std::string()> elapsed_;  // the run's clock while it lasts
    std::string saved_;
    bool running_ = false;
};

}  // namespace lv::gui
