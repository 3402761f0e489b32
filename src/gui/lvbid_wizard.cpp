#include "gui/lvbid_wizard.hpp"

// lvbid's wizard: steps 1 and 3 and the moves between the steps (step 2
// and step 4 have their own files).
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "generator/workbook_inputs.hpp"
#include "gui/gui_text.hpp"
#include "gui/wizard_parts.hpp"
#include "platform/files.hpp"

namespace lv::gui {

using namespace wizard;

// ---------------------------------------------------------------- step 1

Step1Window::Step1Window(WizardWindows& w) : w_(w) {
    fixedWindow(this, "TForm1", QStringLiteral("Bidora Server-Edition - Schritt 1 von 4"));
    buildControls();
    applyWindowFont(this);
    setFixedSize(392, 213);
    connectButtons();
    takeTypedPaths();
    Button3->setFocus();
}

void Step1Window::buildControls() {
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(
        memo(this, {QStringLiteral("Bitte klicken Sie auf die Schaltfläche \"Datei öffnen\", wählen Sie die "),
                    QStringLiteral("Excel-Datei aus und warten Sie bis die Mappe vollständig geladen ist."), QString(),
                    QStringLiteral("Anschließend klicken Sie auf \"Weiter\" um fortzufahren.")}));
    Edit1 = named(new QLineEdit(this), "Edit1");
    lay->addWidget(Edit1);
    auto* row = new QHBoxLayout;
    Button3 = named(new QPushButton(QStringLiteral("&Datei öffnen"), this), "Button3");
    // No spreadsheet application shows the workbook behind the wizard, so
    // the user can open it in the desktop's one to look at it.
    Button4 = named(new QPushButton(QStringLiteral("Mappe &anzeigen"), this), "Button4");
    Button4->setToolTip(QStringLiteral("öffnet die gewählte Mappe in der Tabellenkalkulation"));
    Button4->setEnabled(false);
    Button1 = named(new QPushButton(QStringLiteral("B&eenden"), this), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("&Weiter"), this), "Button2");
    Button2->setEnabled(false);  // On_Create1: no workbook yet
    row->addWidget(Button3);
    row->addWidget(Button4);
    row->addStretch();
    row->addWidget(Button1);
    row->addWidget(Button2);
    lay->addLayout(row);
    lay->addWidget(statusStrip(this));
}

void Step1Window::connectButtons() {
    connect(Button3, &QPushButton::clicked, this, &Step1Window::choose_xls);
    connect(Button4, &QPushButton::clicked, this, [this] {
        if (!Edit1->text().isEmpty()) w_.showDocument(s(Edit1->text()));
    });
    connect(Button1, &QPushButton::clicked, this, [this] {
        // Beenden: no spreadsheet application of ours is running, so there is none to close.
        w_.exitCode = 0;
        w_.endProgram(0);
    });
    connect(Button2, &QPushButton::clicked, this, [this] { w_.moveTo(w_.step2()); });  // Weiter2
}

// Closing any step is a request to end the whole program, so the wizard decides about it, not the
// window. The other steps do the same.
void Step1Window::closeEvent(QCloseEvent* e) { w_.closeRequested(e); }

void Step1Window::takeTypedPaths() {
    // A typed or pasted path is taken like a chosen one, once the user
    // leaves the field or presses Enter.
    connect(Edit1, &QLineEdit::editingFinished, this, [this] {
        const QString path = Edit1->text().trimmed();
        if (path.isEmpty() || path == taken_) return;
        openWorkbook(path);
    });
    // A workbook dropped anywhere on the window is opened (the field itself
    // would insert the dropped address as text).
    Edit1->setAcceptDrops(false);
    setAcceptDrops(true);
}

void Step1Window::sayWhyNotOpened(const QString& path) {
    // A typed name that names no workbook keeps "Weiter" greyed; the status strip says why.
    auto* status = findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    if (!status) return;
    const QFileInfo f(path);
    if (path.isEmpty() || lv::fileExists(s(path)))
        status->clearMessage();
    else if (f.isDir())
        status->showMessage(QStringLiteral("\"%1\" ist ein Ordner, keine Mappe.").arg(f.fileName()));
    else
        status->showMessage(QStringLiteral("Die Datei \"%1\" gibt es nicht.").arg(f.fileName()));
}

QString Step1Window::droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().first().isLocalFile()) return {};
    return data->urls().first().toLocalFile();
}

void Step1Window::dragEnterEvent(QDragEnterEvent* e) {
    if (!droppedFile(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void Step1Window::dropEvent(QDropEvent* e) {
    const QString path = droppedFile(e->mimeData());
    if (path.isEmpty()) return;
    e->acceptProposedAction();
    activateWindow();
    openWorkbook(path);
}

void Step1Window::choose_xls() {
    QFileDialog dlg(this);
    dlg.setObjectName(QStringLiteral("OpenDialog1"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    // LibreOffice's own format beside Excel's; both are offered at first.
    setDialogFilter(dlg, workbookDialogFilter());
    // Cancelling keeps the workbook chosen before.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    openWorkbook(dlg.selectedFiles().first());
}

void Step1Window::openWorkbook(const QString& path) {
    taken_ = path;
    Edit1->setText(path);
    Button2->setEnabled(false);
    Button4->setEnabled(false);
    sayWhyNotOpened(path);
    if (!lv::fileExists(s(path))) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    const bool ok = w_.core().choose_xls(s(path));
    QApplication::restoreOverrideCursor();
    if (!ok) return;
    emit w_.workbookOpened();
    Button2->setEnabled(true);
    Button4->setEnabled(true);
}

// ---------------------------------------------------------------- step 3

Step3Window::Step3Window(WizardWindows& w) : w_(w) {
    fixedWindow(this, "TForm3", QStringLiteral("Bidora Server-Edition - Schritt 3 von 4"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(memo(this, {QString(), QStringLiteral("1. Bitte überprüfen Sie alle Angaben auf ihre Richtigkeit."),
                               QStringLiteral("2. Klicken Sie auf \"Speichern unter\", wählen Sie den Speicherort aus"),
                               QStringLiteral("    und legen Sie den Dateinamen fest."),
                               QStringLiteral("3. Klicken Sie auf \"Weiter\" um fortzufahren.")}));
    lay->addLayout(buildFacts());
    lay->addWidget(buildColumnList());
    lay->addWidget(buildOutputPanel());
    lay->addLayout(buildButtons());
    lay->addWidget(statusStrip(this));
    applyWindowFont(this);
    setFixedSize(392, 473);
    connectControls();
    Button1->setFocus();
}

QLayout* Step3Window::buildFacts() {
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    auto text = [&](int row, const char* labelName, const QString& label, const char* name) {
        grid->addWidget(named(new QLabel(label, this), labelName), row, 0);
        auto* t = named(new QLabel(this), name);
        t->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        t->setAutoFillBackground(true);
        t->setStyleSheet(QStringLiteral("background:%1;").arg(QString::fromLatin1(kLightGrey)));
        t->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A name of up to 60 characters stays whole: a long one takes a second line.
        t->setWordWrap(true);
        t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(t, row, 1);
        return t;
    };
    StaticText1 = text(0, "Label8", QStringLiteral("Projekt:"), "StaticText1");
    StaticText2 = text(1, "Label9", QStringLiteral("Auftraggeber: "), "StaticText2");
    StaticText3 = text(2, "Label10", QStringLiteral("Bieter: "), "StaticText3");
    // The formats of the table, in its order; the wizard preselects the
    // tender's own (or the one the first position number chose).
    grid->addWidget(named(new QLabel(QStringLiteral("Format:"), this), "LabelFormat"), 3, 0);
    FormatBox = named(new QComboBox(this), "FormatBox");
    for (const OutputFormat& f : outputFormats()) FormatBox->addItem(q(std::string(f.title)), static_cast<int>(f.kind));
    grid->addWidget(FormatBox, 3, 1);
    return grid;
}

QTreeWidget* Step3Window::buildColumnList() {
    ListView1 = named(new QTreeWidget(this), "ListView1");
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("Feldbezeichnung"), QStringLiteral("Spalte")});
    ListView1->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    ListView1->setColumnWidth(0, 200);
    ListView1->setColumnWidth(1, 96);
    ListView1->setRootIsDecorated(false);
    ListView1->setFocusPolicy(Qt::NoFocus);
    ListView1->setSelectionMode(QAbstractItemView::NoSelection);
    ListView1->setStyleSheet(QStringLiteral("QTreeWidget{background:%1;} QTreeWidget::item{border:1px solid #a0a0a0;}")
                                 .arg(QString::fromLatin1(kLightGrey)));
    return ListView1;
}

QFrame* Step3Window::buildOutputPanel() {
    auto* p1 = greyPanel(this, "Panel1");
    p1->setToolTip(
        displayText("Bitte auf den Button \"Speichern unter\" klicken,\rum den Speicherort der D84-Datei zu wählen."));
    p1->setToolTipDuration(kTooltipMs);
    auto* pl = new QVBoxLayout(p1);
    pl->addWidget(named(new QLabel(QStringLiteral("Name der Ausgabedatei:"), p1), "Label7"));
    Edit1 = named(new QLineEdit(p1), "Edit1");
    Edit1->setEnabled(false);
    Edit1->setCursor(Qt::PointingHandCursor);
    pl->addWidget(Edit1);
    return p1;
}

QLayout* Step3Window::buildButtons() {
    auto* row = new QHBoxLayout;
    Button1 = named(new QPushButton(QStringLiteral("&Speichern unter"), this), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("&Zurück"), this), "Button2");
    Button3 = named(new QPushButton(QStringLiteral("&Weiter"), this), "Button3");
    Button3->setEnabled(false);
    row->addWidget(Button1);
    row->addStretch();
    row->addWidget(Button2);
    row->addWidget(Button3);
    return row;
}

void Step3Window::connectControls() {
    connect(Button1, &QPushButton::clicked, this, &Step3Window::DateiSpeichern);
    connect(FormatBox, &QComboBox::activated, this, [this](int index) {
        const auto kind = static_cast<OutputKind>(FormatBox->itemData(index).toInt());
        if (kind == w_.core().settings.Kind) return;
        w_.core().chooseFormat(kind);
        showTenderNotice();
        // A file chosen for the other format would carry its extension.
        reset();
    });
    connect(Button2, &QPushButton::clicked, this, [this] {  // Zurueck2
        reset();
        w_.moveTo(w_.step2());
    });
    connect(Button3, &QPushButton::clicked, this, [this] {  // Weiter4
        Step4Window* s4 = w_.step4(w_.core().settings.Kind);
        s4->initializePage();
        w_.moveTo(s4);
    });
}

void Step3Window::initializePage() {
    const lv::BidWizard& core = w_.core();
    showFormat();
    showTenderNotice();
    ListView1->clear();
    StaticText1->setText(q(core.settings.TenderName));
    StaticText2->setText(q(core.settings.ClientName));
    StaticText3->setText(q(core.settings.BidderName));
    for (const auto& [caption, column] : core.columnList) {
        auto* item = new QTreeWidgetItem(ListView1, {q(caption), q(column)});
        item->setTextAlignment(1, Qt::AlignCenter);
    }
}

void Step3Window::showTenderNotice() {
    auto* sb = findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    if (!sb) return;
    QString text = q(w_.core().tenderUnknownNotice());
    text.replace(QStringLiteral("\n\n"), QStringLiteral(" "));
    sb->showMessage(text);
    sb->setToolTip(text);
}

void Step3Window::closeEvent(QCloseEvent* e) { w_.closeRequested(e); }

void Step3Window::showFormat() {
    // findData gives -1 for a kind that is not in the box; the box then keeps its entry.
    const int index = FormatBox->findData(static_cast<int>(w_.core().settings.Kind));
    if (index >= 0) FormatBox->setCurrentIndex(index);
}

// Undoes chooseOutput: the path leaves both the field and the settings, saving is possible again
// and going on is not. Clearing only the field would leave the old path in force for the writer.
void Step3Window::reset() {
    Edit1->clear();
    w_.core().settings.OutputPath.clear();
    Button1->setEnabled(true);
    Button3->setEnabled(false);
}

void Step3Window::DateiSpeichern() {
    const OutputFormat& format = outputFormat(w_.core().settings.Kind);
    QFileDialog dlg(this, QStringLiteral("Datei speichern"));
    dlg.setObjectName(QStringLiteral("SaveDialog1"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(q(std::string(format.extension)));
    setDialogFilter(dlg, std::string(format.dialogFilter));
    dlg.setDirectory(saveFolder(q(w_.core().settings.WorkbookPath)));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    chooseOutput(dlg.selectedFiles().first());
}

QString Step3Window::saveFolder(const QString& workbook) {
    // A folder the bid can be written to: the workbook's, else the documents folder.
    if (!workbook.isEmpty()) {
        QString folder = QFileInfo(workbook).absolutePath();
        if (lv::folderWritable(s(folder))) return folder;
    }
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && lv::folderWritable(s(documents))) return documents;
    return QDir::homePath();
}

void Step3Window::chooseOutput(const QString& path) {
    // When the core refuses the path, the field and buttons keep their state and the user can
    // choose again.
    if (!w_.core().DateiSpeichern(s(path))) return;
    Edit1->setText(path);
    // Once a path is accepted, the way to another one leads through reset(), by changing the
    // format or going back.
    Button1->setEnabled(false);
    Button3->setEnabled(true);
    Button3->setFocus();
}

// ---------------------------------------------------------------- the wizard

WizardWindows::WizardWindows() {
    setApplicationTitle(QStringLiteral("Bidora Server-Edition"));
    openDocument = [](const std::string& p) { return lv::openWithDefaultApplication(p); };
    endProgram = [](int code) { QCoreApplication::exit(code); };
    dialogs_ = std::make_unique<QtDialogs>(nullptr);
    routing_ = std::make_unique<WizardDialogs>(*dialogs_);
    core_ = std::make_unique<lv::BidWizard>(*routing_, RegionalSettings::fromEnvironment());
    s1_ = std::make_unique<Step1Window>(*this);
    s2_ = std::make_unique<Step2Window>(*this);
    s3_ = std::make_unique<Step3Window>(*this);
    for (const OutputFormat& f : outputFormats()) s4_.push_back(std::make_unique<Step4Window>(*this, f));
    installEscape();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState st) {
        if (st == Qt::ApplicationInactive) Wenn_inaktiv();
    });
}

// Defined here because WizardDialogs, which a unique_ptr member holds, is a complete type only in
// this source file.
WizardWindows::~WizardWindows() = default;

Step4Window* WizardWindows::step4(OutputKind kind) {
    const auto formats = outputFormats();
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (formats[i].kind == kind) return s4_[i].get();
    // Null for a kind without a window; moveTo ignores a null target, so the visible step stays.
    return nullptr;
}

void WizardWindows::start() {
    current_ = s1_.get();
    dialogs_->setOwner(current_);
    // Centres on the area left free by panels and task bars. The size is fixed in the constructor,
    // so it is known before the window is shown; without a screen the placement is left to the
    // window manager.
    if (QScreen* sc = QGuiApplication::primaryScreen()) {
        const QRect a = sc->availableGeometry();
        s1_->move(a.center() - QPoint(s1_->width() / 2, s1_->height() / 2));
    }
    s1_->show();
}

void WizardWindows::start(const QString& workbook) {
    start();
    if (!workbook.isEmpty()) s1_->openWorkbook(workbook);
}

QPoint WizardWindows::placeOver(const QWidget* previous, const QWidget* target) {
    // The frame the window manager gave the visible step; the target gets the same.
    const QRect g = previous->geometry(), f = previous->frameGeometry();
    const QMargins frame(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    // Centred on the previous step, and wholly on the screen's available area.
    const QSize outer = target->size().grownBy(frame);
    QPoint pos = f.topLeft() + QPoint((f.width() - outer.width()) / 2, (f.height() - outer.height()) / 2);
    QScreen* sc = previous->screen();
    if (!sc) sc = QGuiApplication::primaryScreen();
    if (sc) pos = keepOnScreen(QRect(pos, outer), sc->availableGeometry());
    return pos;
}

void WizardWindows::installEscape() {
    // Esc in a step is that step's way out: the window asks to close, which
    // ends the program as "Beenden" does (not while step 4 writes).
    std::vector<QWidget*> windows{s1_.get(), s2_.get(), s3_.get()};
    for (const auto& s4 : s4_) windows.push_back(s4.get());
    for (QWidget* w : windows) {
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), w);
        esc->setContext(Qt::WindowShortcut);
        connect(esc, &QShortcut::activated, w, &QWidget::close);
    }
}

void WizardWindows::moveTo(QWidget* target) {
    if (!target || target == current_) return;
    if (current_) target->move(placeOver(current_, target));
    target->show();
    if (current_) current_->hide();
    current_ = target;
    dialogs_->setOwner(target);
}

void WizardWindows::closeRequested(QCloseEvent* e) {
    // Ignoring the event keeps Qt from closing the single window; the program ends through
    // endProgram or, during a run, not at all.
    e->ignore();
    for (const auto& s4 : s4_)
        if (s4->running()) return;
    // Beenden: no spreadsheet application of ours is running, so there is none to close.
    endProgram(exitCode);
}

void WizardWindows::showDocument(const std::string& path) {
    if (openDocument(path)) return;
    dialogs_->warning(cannotShowText(path));
}

void WizardWindows::Wenn_inaktiv() {
    // Acts on the first loss of focus only; from then on the windows stay on top. The flag is set
    // before the loop, so a further change of state caused by showing windows again does not enter
    // it twice.
    if (onTop_) return;
    onTop_ = true;
    std::vector<QWidget*> windows{s1_.get(), s2_.get(), s3_.get()};
    for (const auto& s4 : s4_) windows.push_back(s4.get());
    for (QWidget* w : windows) {
        // Changing a window flag hides the window and may move it, so visibility and position are
        // noted first and restored afterwards. Hidden steps get the flag too but are not shown.
        const bool visible = w->isVisible();
        const QPoint pos = w->pos();
        // The user has just switched to another program; showing the window again must not take
        // the focus back. The attribute is cleared below so that later steps open active as usual.
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (visible) {
            w->move(pos);
            w->show();
        }
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

}  // namespace lv::gui
