#pragma once
// lvbid's wizard: the windows of steps 1 to 3 (TForm1, TForm2, TForm3) and
// one step-4 window per output format (TForm4 for .d84, TForm5 for .p84,
// TForm6 for .x84), driving the generator's step logic. Steps 1 and 3 and
// the moves are in lvbid_wizard.cpp, steps 2 and 4 in lvbid_step2.cpp and
// lvbid_step4.cpp.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "generator/wizard.hpp"
#include "gui/qt_dialogs.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLayout;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTableView;
class QTimer;
class QTreeWidget;
class QVBoxLayout;

namespace lv::gui {

class WizardWindows;
class WizardDialogs;

// Each step shows what the wizard's model (lv::BidWizard) holds when it is
// entered and changes the model through its own widgets only; the widgets
// are its own, found by their object names from outside.

class Step1Window : public QWidget {
    Q_OBJECT
public:
    explicit Step1Window(WizardWindows& w);

    // choose_xls after the open dialog; also what tests call.
    void openWorkbook(const QString& path);

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildControls();
    void connectButtons();
    void choose_xls();
    // Typed, pasted and dropped paths are opened like chosen ones.
    void takeTypedPaths();
    void sayWhyNotOpened(const QString& path);
    // The one local file a drop carries ("" when it carries anything else).
    static QString droppedFile(const QMimeData* data);
    WizardWindows& w_;
    QString taken_;  // the path last opened, so that leaving the field does not open it again
    QLineEdit* Edit1;
    QPushButton *Button1, *Button2, *Button3, *Button4;
};

class Step2Window : public QWidget {
    Q_OBJECT
public:
    explicit Step2Window(WizardWindows& w);

    // Shows what step 1 loaded; the file is not read again.
    void loadPreview();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    class TableModel;
    // The left half: the names, the first position, currency and VAT, the buttons.
    QWidget* buildForm();
    QFrame* buildPositionPanel(QWidget* parent);
    QFrame* buildPricePanel(QWidget* parent);
    // The right half: the read-only rows of "Positionsteil" as step 1
    // loaded them, the chosen row highlighted.
    QLayout* buildPreview();
    void connectFields();
    // A workbook step 1 has opened: the hint names its first position, the
    // detected row becomes the field's value (checked at once), empty names
    // are taken from the workbook's header block, the preview shows it.
    void takeWorkbook();
    void showFirstPosition(int worksheetRow);
    void highlightRow(int worksheetRow);
    void On_EditsChange();
    void Timer1Timer();
    void Weiter3();
    WizardWindows& w_;
    TableModel* model_;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit5, *Edit6;
    QSpinBox *SpinEdit1, *SpinEdit2;
    QCheckBox* CheckBox1;
    QPushButton *Button1, *Button2;
    QTimer* Timer1;
    QTableView* Preview;
    // Where the sheet's first position is, from the default row on.
    QLabel* FirstPositionHint;
};

class Step3Window : public QWidget {
    Q_OBJECT
public:
    explicit Step3Window(WizardWindows& w);

    // Entered from step 2: shows the names, the format, the notice and the
    // columns the wizard holds.
    void initializePage();
    // After the save dialog; also what tests call.
    void chooseOutput(const QString& path);
    // Where the save dialog starts: the workbook's folder if it takes new
    // files, else the documents folder (else the home folder).
    static QString saveFolder(const QString& workbook);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // Project, client, bidder and format.
    QLayout* buildFacts();
    QTreeWidget* buildColumnList();
    QFrame* buildOutputPanel();
    QLayout* buildButtons();
    void connectControls();
    // Shows the format the wizard holds.
    void showFormat();
    // The status line: what the bid is made from when the workbook no longer
    // knows its tender (the whole text as its tooltip); empty otherwise.
    void showTenderNotice();
    void reset();
    void DateiSpeichern();
    WizardWindows& w_;
    QLabel *StaticText1, *StaticText2, *StaticText3;
    QTreeWidget* ListView1;
    QLineEdit* Edit1;
    QPushButton *Button1, *Button2, *Button3;
    QComboBox* FormatBox;
};

// Step 4 of one output format, as its row in the table of formats says.
class Step4Window : public QWidget {
    Q_OBJECT
public:
    Step4Window(WizardWindows& w, const OutputFormat& format);
    static constexpr int kSummaryHeight = 128;

    // Entered from step 3: computes and shows the summary of the bid the run
    // would write.
    void initializePage();
    // The run's progress in percent: the gauges and the row it stands for.
    void setPercent(int p);
    bool running() const { return running_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* buildSummary();
    void addProgress(QVBoxLayout* lay);
    void connectButtons();
    void showSummary(const BidRunResult& r, const std::string& failure);
    void CreateLauf();
    void Dauer();
    WizardWindows& w_;
    bool running_ = false;
    QString caption_;
    std::int64_t RunStart = 0;
    QLabel *StaticText1, *Label1, *Label2;
    // The bid's summary: positions, priced, net, VAT, gross, format, file.
    QLabel* Summary;
    // The status strip, where the format's window has one.
    QStatusBar* StatusBar = nullptr;
    // Where the bid was written, once it is "fertig".
    QLabel* OutputLabel;
    QProgressBar *Gauge1, *Gauge2;
    QPushButton *Button1, *Button2;
    QTimer* Timer1;
};

class WizardWindows : public QObject {
    Q_OBJECT
public:
    WizardWindows();
    ~WizardWindows() override;

    // Shows step 1 centred on the screen.
    void start();
    // The same, with a workbook opened in step 1 (lvbid MAPPE).
    void start(const QString& workbook);
    // Where `target` goes when it replaces `previous`: centred on it, wholly
    // on the screen's available area.
    static QPoint placeOver(const QWidget* previous, const QWidget* target);

    lv::BidWizard& core() { return *core_; }
    QtDialogs& dialogs() { return *dialogs_; }
    WizardDialogs& routing() { return *routing_; }

    Step1Window* step1() { return s1_.get(); }
    Step2Window* step2() { return s2_.get(); }
    Step3Window* step3() { return s3_.get(); }
    // The step-4 window of a format.
    Step4Window* step4(OutputKind kind);
    QWidget* visibleStep() const { return current_; }

    // The move from the visible step to `target`, at the same position, as
    // far as the screen allows: every step stays wholly on the screen.
    void moveTo(QWidget* target);
    // A step window asked to close (Alt+F4, the window menu): the program
    // ends as "Beenden" ends it; a run in step 4 is not left half way.
    void closeRequested(QCloseEvent* e);
    // Opens a file in the desktop's application; says so when that fails.
    void showDocument(const std::string& path);
    // Wenn_inaktiv: the wizard stays in front of the spreadsheet.
    void Wenn_inaktiv();

    // Seams for tests and screenshots (defaults: the desktop's application,
    // QCoreApplication::exit).
    std::function<bool(const std::string&)> openDocument;
    std::function<void(int)> endProgram;

    // The exit status once the wizard has ended.
    int exitCode = 0;

signals:
    // Step 1 has opened a workbook: the model holds it.
    void workbookOpened();

private:
    std::unique_ptr<QtDialogs> dialogs_;
    std::unique_ptr<WizardDialogs> routing_;
    std::unique_ptr<lv::BidWizard> core_;
    std::unique_ptr<Step1Window> s1_;
    std::unique_ptr<Step2Window> s2_;
    std::unique_ptr<Step3Window> s3_;
    std::vector<std::unique_ptr<Step4Window>> s4_;  // in the order of the formats
    void installEscape();
    QWidget* current_ = nullptr;
    bool onTop_ = false;
};

}  // namespace lv::gui
