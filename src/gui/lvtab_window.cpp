#include "gui/lvtab_window.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "carry/price_carry.hpp"
#include "converter/input_formats.hpp"
#include "generator/output_formats.hpp"
#include "generator/workbook_inputs.hpp"
#include "gui/gui_text.hpp"
#include "gui/lvtab_run.hpp"
#include "platform/files.hpp"
#include "platform/timeutil.hpp"

namespace lv::gui {

namespace {

constexpr const char* kPurple = "#800080";
constexpr int kTooltipMs = 6000;

template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    w->setToolTipDuration(kTooltipMs);
    return w;
}

// The chunk colour paints the filled part and the ground colour the bar behind it. The range of
// 190 matches the 190 pixel width the constructor gives both gauges, so one unit of value is one
// pixel.
QProgressBar* gauge(QWidget* parent, const char* name, const char* chunk, const char* ground) {
    auto* g = named(new QProgressBar(parent), name);
    g->setRange(0, 190);
    g->setTextVisible(false);
    g->setStyleSheet(QStringLiteral("QProgressBar{border:0;background:%1;} QProgressBar::chunk{background:%2;}")
                         .arg(QString::fromLatin1(ground), QString::fromLatin1(chunk)));
    return g;
}

// The run's Dialogs: a question stops the clock while it waits for the
// answer; the run starts the time again afterwards.
class RunDialogs : public ForwardingDialogs {
public:
    // The timer is held by reference and must outlive this object. Button1Click ensures that by
    // passing the window's own Timer1 to a local RunDialogs.
    RunDialogs(Dialogs& d, QTimer& clock) : ForwardingDialogs(d), clock_(clock) {}
    bool askYesNo(const std::string& text) override {
        // Remembers whether the clock was ticking, because a question can also come during
        // detection, before a reader has started it. Without this, the answer would start a clock
        // for a run that has not begun.
        const bool ticking = clock_.isActive();
        clock_.stop();
        const bool yes = ForwardingDialogs::askYesNo(text);
        if (ticking) clock_.start();
        return yes;
    }

private:
    QTimer& clock_;
};

}  // namespace

InfoBox::InfoBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormInfo"));
    setFont(windowFont());
    setWindowTitle(QStringLiteral("Kalvera Info"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    // Every line centred: a plain-text document lays its lines out by the
    // document's text option (it ignores block alignment).
    QTextOption centred = memo->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    memo->document()->setDefaultTextOption(centred);
    memo->setPlainText(QStringLiteral("\nKalvera Ver. 2.20.05 Server-Edition\n\nfür MS Excel 2003 bis 2019\n"));
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit{background:white;}"));
    auto* link = new QLabel(this);
    link->setObjectName(QStringLiteral("Label1"));
    link->setText(
        QStringLiteral("<a href=\"%1\" style=\"color:blue;font-weight:bold;text-decoration:underline\">%1</a>")
            .arg(QString::fromLatin1(kProductPage)));
    link->setTextFormat(Qt::RichText);
    link->setAlignment(Qt::AlignCenter);
    link->setCursor(Qt::PointingHandCursor);
    link->setOpenExternalLinks(false);
    connect(link, &QLabel::linkActivated, this, [](const QString& url) { lv::openWithDefaultApplication(s(url)); });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(memo);
    lay->addWidget(link);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addStretch();
    lay->addLayout(row);
    applyWindowFont(this);
    setFixedSize(377, 207);
}

LvtabWindow::LvtabWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TForm1"));
    setFont(windowFont());
    setApplicationTitle(QStringLiteral("Kalvera Server-Edition"));
    setWindowTitle(QStringLiteral("Kalvera Server-Edition"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    openDocument = [](const std::string& path) { return lv::openWithDefaultApplication(path); };
    endProgram = [](int code) { QCoreApplication::exit(code); };

    buildMenu();
    auto* central = new QWidget(this);
    central->setFixedSize(392, 436);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* lay = new QVBoxLayout;
    lay->setContentsMargins(8, 8, 8, 8);
    outer->addLayout(lay, 1);
    lay->addWidget(buildFileBox(central));
    lay->addWidget(buildTextOptions(central));
    lay->addWidget(buildExcelOptions(central));
    lay->addLayout(buildButtons(central));
    lay->addStretch();
    outer->addWidget(buildStatusStrip(central));

    FormInfo = new InfoBox(this);
    FormCheck = new WaitBox(this);

    dialogs_ = std::make_unique<QtDialogs>(this);
    dialogs_->setStatusLabel(Label4);
    dialogs_->setProgressBar(ProgressBar1);
    dialogs_->setWaitBoxWidget(FormCheck);
    connectControls();

    applyWindowFont(this);
    centreInParent(Label4);
    adjustSize();
    setFixedSize(sizeHint());
    Button2->setFocus();
}

void LvtabWindow::buildMenu() {
    auto* menu = menuBar();
    HilfeItem = menu->addAction(QStringLiteral("Hilfe"));
    HilfeItem->setObjectName(QStringLiteral("PDFHilfe"));
    InfoItem = menu->addAction(QStringLiteral("?"));
    InfoItem->setObjectName(QStringLiteral("InfoFenster"));
    connect(HilfeItem, &QAction::triggered, this, &LvtabWindow::PDFHilfe);
    connect(InfoItem, &QAction::triggered, this, &LvtabWindow::InfoFenster);
}

QGroupBox* LvtabWindow::buildFileBox(QWidget* central) {
    // The file row, and the file the prices come from.
    DateiBox = named(new QGroupBox(central), "DateiBox");
    auto* dlay = new QVBoxLayout(DateiBox);
    auto* top = new QHBoxLayout;
    Label1 = named(new QLabel(QStringLiteral("GAEB-Datei:"), DateiBox), "Label1");
    Label5 = named(new QLabel(QStringLiteral("verstrichene Zeit:"), DateiBox), "Label5");
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StaticText1 = named(new QLabel(QStringLiteral("0 Min : 0 Sek"), DateiBox), "StaticText1");
    StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setMinimumWidth(110);
    StaticText1->setStyleSheet(QStringLiteral("color:%1;").arg(QString::fromLatin1(kPurple)));
    top->addWidget(Label1);
    top->addStretch();
    top->addWidget(Label5);
    top->addWidget(StaticText1);
    dlay->addLayout(top);
    Edit1 = named(new QLineEdit(DateiBox), "Edit1");
    dlay->addWidget(Edit1);
    // Optional: the unit prices of an earlier priced workbook or bid.
    auto* prices = new QHBoxLayout;
    PreiseLabel = named(new QLabel(QStringLiteral("Preise übernehmen aus …"), DateiBox), "PreiseLabel");
    PreiseEdit = named(new QLineEdit(DateiBox), "PreiseEdit");
    PreiseEdit->setToolTip(QString::fromStdString("bepreiste Mappe (" + workbookEndings(".", ", ") +
                                                  ") oder Angebot (" + extensionList(".", ", ") +
                                                  "), dessen Einheitspreise die neue Mappe übernimmt; leer: keine"));
    PreiseLabel->setBuddy(PreiseEdit);
    PreiseButton = named(new QPushButton(QStringLiteral("…"), DateiBox), "PreiseButton");
    PreiseButton->setToolTip(QStringLiteral("die Mappe oder das Angebot mit den Preisen wählen"));
    PreiseButton->setFixedWidth(28);
    prices->addWidget(PreiseLabel);
    prices->addWidget(PreiseEdit, 1);
    prices->addWidget(PreiseButton);
    dlay->addLayout(prices);
    return DateiBox;
}

QGroupBox* LvtabWindow::buildTextOptions(QWidget* central) {
    Textoptionen = named(new QGroupBox(QStringLiteral("Textoptionen"), central), "Textoptionen");
    auto* tlay = new QVBoxLayout(Textoptionen);
    OnlyShortText = named(new QCheckBox(QStringLiteral("nur Kurztexte exportieren"), Textoptionen), "OnlyShortText");
    CheckBox1 = named(new QCheckBox(QStringLiteral("den Hinweistext exportieren"), Textoptionen), "CheckBox1");
    CheckBox1->setToolTip(QStringLiteral("erstellt ein zusätzliches Tabellenblatt mit dem gesamten Hinweistext"));
    CheckBox2 = named(new QCheckBox(QStringLiteral("fehlerhafte Zeilen protokollieren und filtern"), Textoptionen),
                      "CheckBox2");
    CheckBox2->setChecked(true);
    CheckBox2->setToolTip(displayText(
        "wenn aktiv, dann wird eine zusätzliche Tabelle erstellt,\rin der die defekten Zeilen aufgelistet werden"));
    tlay->addWidget(OnlyShortText);
    tlay->addWidget(CheckBox1);
    tlay->addWidget(CheckBox2);
    return Textoptionen;
}

QGroupBox* LvtabWindow::buildExcelOptions(QWidget* central) {
    ExcelFunktionen = named(new QGroupBox(QStringLiteral("Excel-Optionen"), central), "ExcelFunktionen");
    auto* elay = new QVBoxLayout(ExcelFunktionen);
    CheckBox3 = named(new QCheckBox(QStringLiteral("berechnete Preise auf 2 Nachkommastellen runden"), ExcelFunktionen),
                      "CheckBox3");
    CheckBox3->setChecked(true);
    CheckBox3->setToolTip(QStringLiteral("die Excel-Funktion \"RUNDEN\" für die berechneten Preise verwenden"));
    CheckBox4 = named(new QCheckBox(QStringLiteral("Tabellenblatt mit Zwischensummen erstellen"), ExcelFunktionen),
                      "CheckBox4");
    CheckBox4->setToolTip(QStringLiteral("erstellt eine Tabelle mit den  Bereichsummen"));
    NachlassBox = named(new QCheckBox(QStringLiteral("mit Nachlass"), ExcelFunktionen), "NachlassBox");
    NachlassBox->setToolTip(
        QStringLiteral("Zeilen für einen Nachlass auf das Angebot, in Prozent oder als Betrag, "
                       "unter dem Leistungsverzeichnis (mit dem Tabellenblatt der Zwischensummen)"));
    auto* bevel = named(new QFrame(ExcelFunktionen), "Bevel1");
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* blay = new QVBoxLayout(bevel);
    ExcelVorlage1 =
        named(new QRadioButton(QStringLiteral("Vorlage mit Kalkulationsspalten verwenden"), bevel), "ExcelVorlage1");
    ExcelVorlage1->setToolTip(
        QStringLiteral("die Spalten \"Basispreis\" und \"Faktor\" für die Berechnung des Einzelpreises benutzen"));
    ExcelVorlage1->setChecked(true);
    ExcelVorlage2 =
        named(new QRadioButton(QStringLiteral("Vorlage ohne Kalkulationsspalten erwünscht"), bevel), "ExcelVorlage2");
    ExcelVorlage2->setToolTip(QStringLiteral("keine Kalkulationsspalten erstellen"));
    blay->addWidget(ExcelVorlage1);
    blay->addWidget(ExcelVorlage2);
    elay->addWidget(CheckBox3);
    // the discount needs the subtotals: both on one line
    auto* sums = new QHBoxLayout;
    sums->addWidget(CheckBox4);
    sums->addWidget(NachlassBox);
    sums->addStretch();
    elay->addLayout(sums);
    elay->addWidget(bevel);
    return ExcelFunktionen;
}

QLayout* LvtabWindow::buildButtons(QWidget* central) {
    auto* buttons = new QHBoxLayout;
    Button1 = named(new QPushButton(QStringLiteral("&OK"), central), "Button1");
    Button1->setEnabled(false);
    Button2 = named(new QPushButton(QStringLiteral("Ö&ffnen.."), central), "Button2");
    Button2->setToolTip(QStringLiteral("die zu konvertierende Datei wählen"));
    Button3 = named(new QPushButton(QStringLiteral("B&eenden"), central), "Button3");
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    return buttons;
}

QFrame* LvtabWindow::buildStatusStrip(QWidget* central) {
    // Status strip: lowered panel, 32 high, docked at the bottom.
    Panel1 = named(new QFrame(central), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setFixedSize(392, 32);
    Label4 = named(new QLabel(QStringLiteral("Konvertierung läuft. Bitte warten.."), Panel1), "Label4");
    Label4->setStyleSheet(QStringLiteral("color:%1;").arg(QString::fromLatin1(kPurple)));
    Label4->move(0, 4);
    centreInParent(Label4);
    Label4->hide();
    Gauge1 = gauge(Panel1, "Gauge1", kPurple, "transparent");
    Gauge1->setGeometry(6, 22, 190, 3);
    Gauge1->setValue(0);
    Gauge1->hide();
    Gauge2 = gauge(Panel1, "Gauge2", "transparent", kPurple);
    Gauge2->setGeometry(196, 22, 190, 3);
    Gauge2->setValue(190);
    Gauge2->hide();  // shown with Gauge1 for the XML reader
    ProgressBar1 = named(new QProgressBar(Panel1), "ProgressBar1");
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setGeometry(2, 22, 388, 8);
    ProgressBar1->setStyleSheet(QStringLiteral("QProgressBar{border:0;background:transparent;} "
                                               "QProgressBar::chunk{background:%1;}")
                                    .arg(QString::fromLatin1(kPurple)));
    return Panel1;
}

void LvtabWindow::connectControls() {
    Timer1.setInterval(1000);
    Timer2.setInterval(200);
    connect(&Timer1, &QTimer::timeout, this, &LvtabWindow::Dauer);
    connect(&Timer2, &QTimer::timeout, this, &LvtabWindow::Kropki);

    connect(Edit1, &QLineEdit::textChanged, this, &LvtabWindow::FileCheck);
    // Enter in the file field is OK, when OK may be pressed.
    connect(Edit1, &QLineEdit::returnPressed, this, [this] {
        if (Button1->isEnabled()) Button1Click();
    });
    // A file dropped anywhere on the window goes into the file field (the
    // field itself would insert the dropped address as text).
    Edit1->setAcceptDrops(false);
    setAcceptDrops(true);
    connect(Button1, &QPushButton::clicked, this, &LvtabWindow::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &LvtabWindow::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &LvtabWindow::Button3Click);
    connect(PreiseButton, &QPushButton::clicked, this, &LvtabWindow::PreiseClick);
}

LvtabWindow::~LvtabWindow() = default;

void LvtabWindow::closeEvent(QCloseEvent* e) {
    // A run is not left half way; the program ends when it is done.
    if (running_)
        e->ignore();
    else
        QMainWindow::closeEvent(e);
}

// Only fills the field. The change of text triggers FileCheck, so OK is enabled if the file
// exists, but the user still has to start the conversion.
void LvtabWindow::Kommando(const QString& firstArgument) {
    if (!firstArgument.isEmpty()) Edit1->setText(firstArgument);
}

ConverterOptions LvtabWindow::options() const {
    ConverterOptions o;
    o.onlyShortTexts = OnlyShortText->isChecked();
    o.exportNotes = CheckBox1->isChecked();
    o.logFaultyLines = CheckBox2->isChecked();
    o.roundPrices = CheckBox3->isChecked();
    o.subtotalSheet = CheckBox4->isChecked();
    // the discount rows take the bill's sum from the subtotals
    o.discountRows = NachlassBox->isChecked();
    if (o.discountRows) o.subtotalSheet = true;
    o.calculationColumns = ExcelVorlage1->isChecked();
    o.regional = RegionalSettings::fromEnvironment();
    return o;
}

void LvtabWindow::FileCheck() {
    // An empty field leaves OK as it was.
    const QString t = Edit1->text();
    if (running_) return;
    if (t.isEmpty()) {
        Label4->hide();
        return;
    }
    const bool exists = lv::fileExists(s(t));
    Button1->setEnabled(exists);
    showMissingFile(exists ? QString() : missingFileText(t));
}

QString LvtabWindow::missingFileText(const QString& path) {
    // Why OK stays greyed.
    const QFileInfo f(path);
    if (f.isDir()) return QStringLiteral("\"%1\" ist ein Ordner, keine GAEB-Datei.").arg(f.fileName());
    return QStringLiteral("Die Datei \"%1\" gibt es nicht.").arg(f.fileName().isEmpty() ? path : f.fileName());
}

void LvtabWindow::showMissingFile(const QString& text) {
    if (text.isEmpty()) {
        Label4->hide();
        return;
    }
    Label4->setText(text);
    centreInParent(Label4);
    Label4->show();
}

std::string LvtabWindow::droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile()) return {};
    return s(data->urls().first().toLocalFile());
}

void LvtabWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (!running_ && !droppedFile(e->mimeData()).empty()) e->acceptProposedAction();
}

void LvtabWindow::dropEvent(QDropEvent* e) {
    const std::string path = running_ ? std::string() : droppedFile(e->mimeData());
    if (path.empty()) return;
    e->acceptProposedAction();
    Edit1->setText(q(path));
    activateWindow();
    Edit1->setFocus();
}

void LvtabWindow::Button2Click() {
    InputPath.clear();
    QFileDialog dlg(this);
    dlg.setObjectName(QStringLiteral("OpenDialog1"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    setDialogFilter(dlg, openDialogFilter());
    QFileInfo current(Edit1->text());
    if (!Edit1->text().isEmpty() && current.dir().exists()) dlg.setDirectory(current.dir());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    // The whole name: a path cut short could name another file.
    InputPath = s(dlg.selectedFiles().first());
    Edit1->setText(q(InputPath));
}

void LvtabWindow::PreiseClick() {
    QFileDialog dlg(this, QStringLiteral("Preise übernehmen aus"));
    dlg.setObjectName(QStringLiteral("PreiseDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    setDialogFilter(dlg, carry::priceSourceDialogFilter());
    // beside the file named, else beside the tender
    for (QLineEdit* field : {PreiseEdit, Edit1}) {
        const QFileInfo current(field->text());
        if (!field->text().isEmpty() && current.dir().exists()) {
            dlg.setDirectory(current.dir());
            break;
        }
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    PreiseEdit->setText(dlg.selectedFiles().first());
}

std::string LvtabWindow::pricesFrom() const { return s(PreiseEdit->text().trimmed()); }

// Asks for a target only when the input's folder cannot be written to, for example on a read-only
// medium. True means the run may go on, with opt unchanged if no question was needed; false means
// the user cancelled and Button1Click gives up.
bool LvtabWindow::chooseOutput(const std::string& input, ConverterOptions& opt) {
    const std::string folder = lv::folderOf(input);
    // An empty folder stands for a bare file name, so the current directory is tested in its
    // place.
    if (lv::folderWritable(folder.empty() ? std::string(".") : folder)) return true;
    QFileDialog dlg(this, QStringLiteral("Arbeitsmappe speichern unter"));
    dlg.setObjectName(QStringLiteral("SaveDialog1"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // Added when the user types a name without an extension, so "angebot" becomes "angebot.xlsx".
    dlg.setDefaultSuffix(QStringLiteral("xlsx"));
    dlg.setNameFilter(QStringLiteral("Excel-Arbeitsmappe (*.xlsx)"));
    dlg.setDirectory(QDir::home());
    dlg.selectFile(q(lv::stemOf(input) + ".xlsx"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    opt.outputPath = s(dlg.selectedFiles().first());
    opt.overwrite = true;  // the dialog asked before an existing file is replaced
    return true;
}

void LvtabWindow::setRunning(bool running) {
    running_ = running;
    for (QWidget* w :
         {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button3),
          static_cast<QWidget*>(Edit1), static_cast<QWidget*>(PreiseEdit), static_cast<QWidget*>(PreiseButton),
          static_cast<QWidget*>(Textoptionen), static_cast<QWidget*>(ExcelFunktionen)})
        w->setEnabled(!running);
    if (running) {
        Label4->setText(QStringLiteral("Konvertierung läuft. Bitte warten.."));
        centreInParent(Label4);
        Label4->show();
        RunStart = lv::tickMs();
        StaticText1->setText(QStringLiteral("0 Min : 0 Sek"));
        Timer1.start();
    } else {
        Timer1.stop();
        Timer2.stop();
    }
}

void LvtabWindow::runFinished() {
    for (QWidget* w : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button3),
                       static_cast<QWidget*>(DateiBox), static_cast<QWidget*>(Edit1), static_cast<QWidget*>(PreiseEdit),
                       static_cast<QWidget*>(PreiseButton), static_cast<QWidget*>(Textoptionen),
                       static_cast<QWidget*>(ExcelFunktionen)})
        w->setEnabled(true);
    if (elapsed_) Dauer();  // the time the run took stays on show
    Timer1.stop();
    Timer2.stop();
    Label4->setText(QStringLiteral("Konvertierung abgeschlossen.."));
    centreInParent(Label4);
    ProgressBar1->hide();
    Gauge1->hide();
    Gauge2->hide();
}

// Shared by the saved workbook and the help file, so a failed opening is reported in the same way
// for both.
void LvtabWindow::showDocument(const std::string& path) {
    if (!openDocument(path)) dialogs_->warning(cannotShowText(path));
}

void LvtabWindow::Button1Click() {
    if (running_) return;
    InputPath = s(Edit1->text());
    if (InputPath.empty()) return;
    ConverterOptions opt = options();
    if (!chooseOutput(InputPath, opt)) return;

    saved_.clear();
    LvtabRunHooks hooks;
    running_ = true;  // no second run while detection pumps messages
    hooks.readerStarts = [this](bool movingBar, std::function<std::string()> elapsed) {
        elapsed_ = std::move(elapsed);
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(0);
        setRunning(true);
        if (movingBar) {
            ProgressBar1->hide();
            Gauge1->setValue(0);
            Gauge2->setValue(190);
            Gauge1->show();
            Gauge2->show();
            Timer2.start();
        } else {
            ProgressBar1->show();
        }
    };
    hooks.showMe = [this] {
        raise();
        activateWindow();
    };
    hooks.finishing = [this] { runFinished(); };
    hooks.pricesFrom = pricesFrom();

    RunDialogs runDialogs(*dialogs_, Timer1);
    LvtabRunResult r = runLvtabConversion(InputPath, opt, runDialogs, hooks);
    running_ = false;
    if (elapsed_) Dauer();
    elapsed_ = nullptr;
    Timer1.stop();
    Timer2.stop();

    switch (r.end) {
    case LvtabRunResult::End::Saved:
        saved_ = r.workbook;
        // The saved workbook opens in the desktop's spreadsheet application.
        if (!saved_.empty()) showDocument(saved_);
        endProgram(r.exitCode);
        return;
    case LvtabRunResult::End::NotStarted:
        // Detection stopped the run: the window stays usable.
        setRunning(false);
        Label4->hide();
        FileCheck();
        return;
    case LvtabRunResult::End::OnlyQuit:
        // A reader refused the file after it had started: only quitting is left.
        Label4->hide();
        ProgressBar1->hide();
        Gauge1->hide();
        Gauge2->hide();
        Button3->setEnabled(true);
        return;
    }
}

void LvtabWindow::Button3Click() {
    // No spreadsheet application is ever started by us, so there is none to close.
    endProgram(0);
}

// Prefers the time reported by the run, which can differ from plain wall-clock time because
// questions interrupt it.
void LvtabWindow::Dauer() {
    if (elapsed_) {
        StaticText1->setText(q(elapsed_()));
        return;
    }
    // Integer division drops the started second: 61500 ms gives 61.
    const std::int64_t secs = (lv::tickMs() - RunStart) / 1000;
    StaticText1->setText(q(lv::elapsedText(secs)));
}

// Gauge1 climbs 0, 20, up to 180; the next value, 200, passes the end and becomes 0. Gauge2 falls
// 190, 170, down to 10, and then -10 becomes 190. Both wrap on the same tick, so their values add
// up to 190 throughout and a cycle takes ten ticks, or two seconds.
void LvtabWindow::Kropki() {
    int g1 = Gauge1->value() + 20;
    if (g1 >= 190) g1 = 0;
    int g2 = Gauge2->value() - 20;
    if (g2 <= 0) g2 = 190;
    Gauge1->setValue(g1);
    Gauge2->setValue(g2);
}

void LvtabWindow::PDFHilfe() {
    // Looked up beside the executable, so the current directory does not matter. If the file is
    // absent, the menu item does nothing.
    const QString pdf = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lvtab.pdf"));
    if (QFileInfo::exists(pdf)) showDocument(s(pdf));
}

// exec() blocks until the box is closed. The same box is shown again each time, not a new one.
void LvtabWindow::InfoFenster() { FormInfo->exec(); }

}  // namespace lv::gui
