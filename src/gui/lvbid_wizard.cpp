#include "gui/lvbid_wizard.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QShortcut>
#include <QStandardPaths>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QAbstractTableModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "generator/position_table.hpp"
#include "generator/workbook_inputs.hpp"
#include "gui/gui_text.hpp"
#include "platform/files.hpp"
#include "platform/timeutil.hpp"
#include "spreadsheet/workbook.hpp"

namespace lv::gui {

namespace {

constexpr int kTooltipMs = 100000;
constexpr const char* kPurple = "#800080";
constexpr const char* kLightGrey = "#dddddd";  // colour value 14540253
constexpr int kPreviewRows = 400;               // the row field goes up to 400
constexpr int kPreviewCols = 6;                 // A to F: number, text, quantity, unit, prices

template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    w->setToolTipDuration(kTooltipMs);
    return w;
}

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
    p->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;}").arg(QString::fromLatin1(name),
                                                                      QString::fromLatin1(kLightGrey)));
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

// The row field: its arrows move within the rows the field is designed for;
// a row typed into it is taken as typed, up to the last row the first-position
// check accepts.
class RowSpinBox : public QSpinBox {
public:
    explicit RowSpinBox(QWidget* parent) : QSpinBox(parent) {
        setRange(BidSettings::kMinRow, BidSettings::kMaxTypedRow);
    }
    void stepBy(int steps) override {
        const int target = std::clamp(value() + steps * singleStep(), BidSettings::kMinRow, BidSettings::kMaxRow);
        QSpinBox::stepBy((target - value()) / std::max(1, singleStep()));
    }

protected:
    StepEnabled stepEnabled() const override {
        StepEnabled e = StepNone;
        if (value() < BidSettings::kMaxRow) e |= StepUpEnabled;
        if (value() > BidSettings::kMinRow) e |= StepDownEnabled;
        return e;
    }
};

// Step 3's status line: what the bid is made from when the workbook no
// longer knows its tender (the whole text as its tooltip); empty otherwise.
void showTenderNotice(QWidget* step3, const lv::BidWizard& core) {
    auto* sb = step3->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    if (!sb) return;
    QString text = q(core.tenderUnknownNotice());
    text.replace(QStringLiteral("\n\n"), QStringLiteral(" "));
    sb->showMessage(text);
    sb->setToolTip(text);
}

}  // namespace

// What the wizard's steps say: messages are boxes over the visible step;
// during step 4 progress moves the gauges and the status text (the format's
// status prefix and the percentage) becomes the title.
class WizardDialogs : public ForwardingDialogs {
public:
    explicit WizardDialogs(QtDialogs& d) : ForwardingDialogs(d) {}
    Step4Window* step4 = nullptr;
    void setStatus(const std::string& text) override {
        if (step4) step4->setWindowTitle(q(text));
    }
    void setProgress(long position, long maximum) override {
        if (step4) step4->setPercent(maximum > 0 ? static_cast<int>(position * 100 / maximum) : 0);
    }
    void setWaitBox(const std::string&) override {}
};

// ---------------------------------------------------------------- step 1

Step1Window::Step1Window(WizardWindows& w) : w_(w) {
    fixedWindow(this, "TForm1", QStringLiteral("Bidora Server-Edition - Schritt 1 von 4"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(memo(this, {QStringLiteral("Bitte klicken Sie auf die Schaltfläche \"Datei öffnen\", wählen Sie die "),
                               QStringLiteral("Excel-Datei aus und warten Sie bis die Mappe vollständig geladen ist."),
                               QString(), QStringLiteral("Anschließend klicken Sie auf \"Weiter\" um fortzufahren.")}));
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
    applyWindowFont(this);
    setFixedSize(392, 213);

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
    takeTypedPaths();
    Button3->setFocus();
}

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
    if (path.isEmpty() || lv::fileExists(s(path))) status->clearMessage();
    else if (f.isDir()) status->showMessage(QStringLiteral("\"%1\" ist ein Ordner, keine Mappe.").arg(f.fileName()));
    else status->showMessage(QStringLiteral("Die Datei \"%1\" gibt es nicht.").arg(f.fileName()));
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
    const int first = w_.core().firstPositionRow();
    w_.step2()->showFirstPosition(first);
    w_.step2()->takeWorkbook(first);
    w_.step2()->loadPreview();
    Button2->setEnabled(true);
    Button4->setEnabled(true);
}

// ---------------------------------------------------------------- step 2

// The rows of the table step 1 loaded, heading lines included, by worksheet
// row and column A to F.
class Step2Window::TableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The table stays with its owner (the wizard, or this model for a
    // sheet it was given); null shows nothing.
    void show(const PositionTable* table) {
        beginResetModel();
        table_ = table;
        rows_ = table ? static_cast<int>(std::min<long>(kPreviewRows, table->lastWorksheetRow())) : 0;
        endResetModel();
    }
    void showSheet(const xl::Worksheet& ws, const RegionalSettings& rs) {
        show(nullptr);
        loadFromWorksheet(own_, ws, rs);
        show(&own_);
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kPreviewCols; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole || !table_ || !i.isValid()) return {};
        std::string_view t = table_->worksheetCell(i.column(), i.row() + 1);
        if (t.empty()) return {};
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Horizontal) return QString(QChar('A' + section));
        return section + 1;
    }

private:
    const PositionTable* table_ = nullptr;
    PositionTable own_;
    int rows_ = 0;
};

Step2Window::Step2Window(WizardWindows& w) : w_(w) {
    fixedWindow(this, "TForm2", QStringLiteral("Bidora Server-Edition - Schritt 2 von 4"));
    auto* outer = new QHBoxLayout(this);
    auto* left = new QWidget(this);
    left->setFixedWidth(392 - 12);
    auto* lay = new QVBoxLayout(left);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(memo(left, {QStringLiteral("Zu diesem Zeitpunkt muss Ihre Excel-Datei im Hintergrund sichtbar sein."),
                               QStringLiteral("Bitte füllen Sie alle Eingabelder aus und stellen Sie die Zeilennummer"),
                               QStringLiteral("der ersten Ordnungszahl ein."), QString(),
                               QStringLiteral("Danach klicken Sie auf \"Weiter\" um fortzufahren.")}));

    auto edit = [&](const char* labelName, const QString& label, const char* name, const QString& hint) {
        auto* l = named(new QLabel(label, left), labelName);
        auto* e = named(new QLineEdit(left), name);
        e->setMaxLength(static_cast<int>(BidSettings::kMaxName));
        e->setToolTip(hint);
        l->setBuddy(e);
        lay->addWidget(l);
        lay->addWidget(e);
        return e;
    };
    Edit1 = edit("Label1", QStringLiteral("Bezeichnung der Ausschreibung"), "Edit1",
                 QStringLiteral("Bitte geben Sie die Projektbezeichnung ein"));
    Edit2 = edit("Label2", QStringLiteral("Name des Auftraggebers"), "Edit2",
                 QStringLiteral("Bitte geben Sie den Namen des Auftraggebers ein"));
    Edit3 = edit("Label3", QStringLiteral("Name des Auftragnehmers (Bieter)"), "Edit3",
                 QStringLiteral("Bitte geben Sie den Namen des Bieters ein"));

    auto* p1 = greyPanel(left, "Panel1");
    auto* g1 = new QGridLayout(p1);
    auto* l4 = named(new QLabel(QStringLiteral("Koordinaten der ersten Angebotsposition in der Tabelle:"), p1), "Label4");
    QFont bold = l4->font();
    bold.setBold(true);
    l4->setFont(bold);
    l4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g1->addWidget(l4, 0, 0, 1, 4);
    g1->addWidget(named(new QLabel(QStringLiteral("Excel-Zeile:"), p1), "Label7"), 1, 0);
    SpinEdit2 = named(new RowSpinBox(p1), "SpinEdit2");
    SpinEdit2->setValue(8);
    SpinEdit2->setToolTip(QStringLiteral("Bitte die Zeilennummer der ersten Angebotsposition einstellen."));
    g1->addWidget(SpinEdit2, 1, 1);
    g1->addWidget(named(new QLabel(QStringLiteral("Excel-Spalte:"), p1), "Label8"), 1, 2);
    Edit5 = named(new QLineEdit(QStringLiteral("A"), p1), "Edit5");
    Edit5->setReadOnly(true);
    Edit5->setMaxLength(1);
    Edit5->setFont(bold);
    Edit5->setFocusPolicy(Qt::NoFocus);
    Edit5->setFixedWidth(28);
    g1->addWidget(Edit5, 1, 3);
    // The default row 8 is a group heading in a converted tender: the user
    // is told where the first position is.
    FirstPositionHint = named(new QLabel(p1), "FirstPositionHint");
    g1->addWidget(FirstPositionHint, 2, 0, 1, 4);
    lay->addWidget(p1);

    auto* p2 = greyPanel(left, "Panel2");
    auto* g2 = new QGridLayout(p2);
    g2->addWidget(named(new QLabel(QStringLiteral("Kurzbezeichnung der Währung:"), p2), "Label5"), 0, 0);
    Edit6 = named(new QLineEdit(QStringLiteral("Euro"), p2), "Edit6");
    Edit6->setMaxLength(static_cast<int>(BidSettings::kMaxCurrency));
    Edit6->setFixedWidth(60);
    g2->addWidget(Edit6, 0, 1);
    g2->addWidget(named(new QLabel(QStringLiteral("maximal 4 Buchstaben"), p2), "Label6"), 0, 2);
    g2->addWidget(named(new QLabel(QStringLiteral("Mehrwertsteuer in Prozent:"), p2), "Label9"), 1, 0);
    SpinEdit1 = named(new QSpinBox(p2), "SpinEdit1");
    SpinEdit1->setRange(0, BidSettings::kMaxVat);
    SpinEdit1->setValue(19);
    g2->addWidget(SpinEdit1, 1, 1);
    lay->addWidget(p2);

    CheckBox1 = named(new QCheckBox(QStringLiteral("alle Positionstexte übergeben"), left), "CheckBox1");
    CheckBox1->setChecked(true);
    CheckBox1->setToolTip(displayText("Wenn aktiv, dann werden alle erfassten Positionstexte\rin der GAEB-Datei abgespeichert."));
    lay->addWidget(CheckBox1);
    lay->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    Button1 = named(new QPushButton(QStringLiteral("&Zurück"), left), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("&Weiter"), left), "Button2");
    Button2->setEnabled(false);
    row->addWidget(Button1);
    row->addWidget(Button2);
    lay->addLayout(row);
    lay->addWidget(statusStrip(left));
    outer->addWidget(left);

    // The sheet's rows, so that the first position can be found without
    // another program; a click on a row chooses it.
    auto* right = new QVBoxLayout;
    right->addWidget(named(new QLabel(q("Vorschau des Tabellenblatts \"" + std::string(kPositionSheet) + "\":"), this),
                           "PreviewLabel"));
    Preview = named(new QTableView(this), "Preview");
    model_ = new TableModel(Preview);
    Preview->setModel(model_);
    Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    Preview->setSelectionMode(QAbstractItemView::SingleSelection);
    Preview->setFocusPolicy(Qt::NoFocus);
    Preview->verticalHeader()->setDefaultSectionSize(18);
    Preview->setToolTip(QStringLiteral("Ein Klick auf eine Zeile wählt sie als erste Angebotsposition."));
    right->addWidget(Preview);
    outer->addLayout(right);
    applyWindowFont(this);
    setFixedSize(392 + 420, 473);

    Timer1.setInterval(250);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &Step2Window::Timer1Timer);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &Step2Window::On_EditsChange);
    connect(Preview, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.row() + 1 >= SpinEdit2->minimum()) SpinEdit2->setValue(i.row() + 1);
    });
    // The settings always reflect the fields.
    auto sync = [this] {
        BidSettings& st = w_.core().settings;
        st.TenderName = s(Edit1->text());
        st.ClientName = s(Edit2->text());
        st.BidderName = s(Edit3->text());
        st.Currency = s(Edit6->text());
        st.VatPercent = SpinEdit1->value();
        st.AllTexts = CheckBox1->isChecked();
    };
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit6}) connect(e, &QLineEdit::textChanged, this, sync);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, sync);
    connect(CheckBox1, &QCheckBox::toggled, this, sync);
    connect(Button1, &QPushButton::clicked, this, [this] { w_.moveTo(w_.step1()); });  // Zurueck1
    connect(Button2, &QPushButton::clicked, this, &Step2Window::Weiter3);
    Edit1->setFocus();
}

void Step2Window::closeEvent(QCloseEvent* e) { w_.closeRequested(e); }

void Step2Window::loadPreview() {
    const lv::BidWizard& core = w_.core();
    // The sheet, when the wizard holds one, is what the bid is written from.
    if (const xl::Worksheet* ws = core.loadedSheet())
        model_->showSheet(*ws, RegionalSettings::fromEnvironment());
    else
        model_->show(core.loadedTable());
    Preview->resizeColumnsToContents();
    for (int c = 0; c < kPreviewCols; ++c)
        Preview->setColumnWidth(c, std::min(Preview->columnWidth(c), c == 1 ? 220 : 90));
    highlightRow(SpinEdit2->value());
}

void Step2Window::showFirstPosition(int worksheetRow) {
    FirstPositionHint->setText(worksheetRow > 0
                                   ? q("Die erste Position steht in Zeile " + std::to_string(worksheetRow) + ".")
                                   : QStringLiteral("Ab der Zeile 8 steht keine Position."));
}

void Step2Window::takeWorkbook(int firstPositionRow) {
    lv::BidWizard& core = w_.core();
    // The header block names the tender and the client; what the user
    // typed stays.
    if (Edit1->text().isEmpty()) Edit1->setText(q(core.headerTenderName()));
    if (Edit2->text().isEmpty()) Edit2->setText(q(core.headerClientName()));
    // The row the hint names is the field's value, checked at once, so that
    // "Weiter" works without touching it; the check belongs to this workbook.
    if (firstPositionRow >= SpinEdit2->minimum() && firstPositionRow <= SpinEdit2->maximum()) {
        const QSignalBlocker quiet(SpinEdit2);
        SpinEdit2->setValue(firstPositionRow);
    }
    Timer1.stop();
    Button2->setEnabled(core.spin_check(SpinEdit2->value()));
}

void Step2Window::highlightRow(int worksheetRow) {
    if (worksheetRow < 1 || worksheetRow > model_->rowCount()) {
        Preview->clearSelection();
        return;
    }
    Preview->selectRow(worksheetRow - 1);
    Preview->scrollTo(model_->index(worksheetRow - 1, 0), QAbstractItemView::PositionAtCenter);
}

void Step2Window::On_EditsChange() {
    // The check runs 250 ms after the last change.
    highlightRow(SpinEdit2->value());
    Timer1.start();
}

void Step2Window::Timer1Timer() {
    Timer1.stop();
    Button2->setEnabled(w_.core().spin_check(SpinEdit2->value()));  // spin_check
}

void Step2Window::Weiter3() {
    // A row changed less than 250 ms ago is checked now: going on with the
    // row checked before would write the bid from a row the field no longer
    // shows (and the check, firing later behind step 3, could still switch
    // the kind of the file).
    if (Timer1.isActive()) {
        Timer1Timer();
        if (!Button2->isEnabled()) return;
    }
    lv::BidWizard& core = w_.core();
    if (!core.Weiter3()) return;
    Step3Window* s3 = w_.step3();
    s3->showFormat();
    showTenderNotice(s3, core);
    s3->ListView1->clear();
    s3->StaticText1->setText(Edit1->text());
    s3->StaticText2->setText(Edit2->text());
    s3->StaticText3->setText(Edit3->text());
    for (const auto& [caption, column] : core.columnList) {
        auto* item = new QTreeWidgetItem(s3->ListView1, {q(caption), q(column)});
        item->setTextAlignment(1, Qt::AlignCenter);
    }
    w_.moveTo(s3);
}

// ---------------------------------------------------------------- step 3

Step3Window::Step3Window(WizardWindows& w) : w_(w) {
    fixedWindow(this, "TForm3", QStringLiteral("Bidora Server-Edition - Schritt 3 von 4"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(memo(this, {QString(), QStringLiteral("1. Bitte überprüfen Sie alle Angaben auf ihre Richtigkeit."),
                               QStringLiteral("2. Klicken Sie auf \"Speichern unter\", wählen Sie den Speicherort aus"),
                               QStringLiteral("    und legen Sie den Dateinamen fest."),
                               QStringLiteral("3. Klicken Sie auf \"Weiter\" um fortzufahren.")}));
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
    for (const OutputFormat& f : outputFormats())
        FormatBox->addItem(q(std::string(f.title)), static_cast<int>(f.kind));
    grid->addWidget(FormatBox, 3, 1);
    lay->addLayout(grid);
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
    lay->addWidget(ListView1);
    auto* p1 = greyPanel(this, "Panel1");
    p1->setToolTip(displayText(
        "Bitte auf den Button \"Speichern unter\" klicken,\rum den Speicherort der D84-Datei zu wählen."));
    p1->setToolTipDuration(kTooltipMs);
    auto* pl = new QVBoxLayout(p1);
    pl->addWidget(named(new QLabel(QStringLiteral("Name der Ausgabedatei:"), p1), "Label7"));
    Edit1 = named(new QLineEdit(p1), "Edit1");
    Edit1->setEnabled(false);
    Edit1->setCursor(Qt::PointingHandCursor);
    pl->addWidget(Edit1);
    lay->addWidget(p1);
    auto* row = new QHBoxLayout;
    Button1 = named(new QPushButton(QStringLiteral("&Speichern unter"), this), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("&Zurück"), this), "Button2");
    Button3 = named(new QPushButton(QStringLiteral("&Weiter"), this), "Button3");
    Button3->setEnabled(false);
    row->addWidget(Button1);
    row->addStretch();
    row->addWidget(Button2);
    row->addWidget(Button3);
    lay->addLayout(row);
    lay->addWidget(statusStrip(this));
    applyWindowFont(this);
    setFixedSize(392, 473);

    connect(Button1, &QPushButton::clicked, this, &Step3Window::DateiSpeichern);
    connect(FormatBox, &QComboBox::activated, this, [this](int index) {
        const auto kind = static_cast<OutputKind>(FormatBox->itemData(index).toInt());
        if (kind == w_.core().settings.Kind) return;
        w_.core().chooseFormat(kind);
        showTenderNotice(this, w_.core());
        // A file chosen for the other format would carry its extension.
        reset();
    });
    connect(Button2, &QPushButton::clicked, this, [this] {  // Zurueck2
        reset();
        w_.moveTo(w_.step2());
    });
    connect(Button3, &QPushButton::clicked, this, [this] {  // Weiter4
        Step4Window* s4 = w_.step4(w_.core().settings.Kind);
        s4->showPreview();
        w_.moveTo(s4);
    });
    Button1->setFocus();
}

void Step3Window::closeEvent(QCloseEvent* e) { w_.closeRequested(e); }

void Step3Window::showFormat() {
    const int index = FormatBox->findData(static_cast<int>(w_.core().settings.Kind));
    if (index >= 0) FormatBox->setCurrentIndex(index);
}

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
        const QString folder = QFileInfo(workbook).absolutePath();
        if (lv::folderWritable(s(folder))) return folder;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && lv::folderWritable(s(documents))) return documents;
    return QDir::homePath();
}

void Step3Window::chooseOutput(const QString& path) {
    if (!w_.core().DateiSpeichern(s(path))) return;
    Edit1->setText(path);
    Button1->setEnabled(false);
    Button3->setEnabled(true);
    Button3->setFocus();
}

// ---------------------------------------------------------------- step 4

Step4Window::Step4Window(WizardWindows& w, const OutputFormat& format) : w_(w) {
    caption_ = q(std::string(format.step4Caption));
    fixedWindow(this, format.step4Window, caption_);
    auto* lay = new QVBoxLayout(this);
    auto* m = memo(this, {QString(),
                          q("Bitte klicken Sie auf \"Datei erstellen\" um die " + std::string(format.name) +
                            "-Datei zu generieren"),
                          QStringLiteral("bzw. auf \"Programm beenden\", um diesen Assistenten zu verlassen.")});
    QPalette grey = m->palette();
    grey.setColor(QPalette::Base, QColor(0xc0, 0xc0, 0xc0));
    m->setPalette(grey);
    lay->addWidget(m);
    // What the bid will hold, before it is written; after the run, what it holds.
    Summary = named(new QLabel(this), "Summary");
    Summary->setTextFormat(Qt::PlainText);
    Summary->setWordWrap(true);
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Summary->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Summary->setMinimumHeight(kSummaryHeight);
    lay->addWidget(Summary);
    StaticText1 = named(new QLabel(QStringLiteral("0 Min : 0 Sek"), this), "StaticText1");
    StaticText1->setAlignment(Qt::AlignCenter);
    lay->addWidget(StaticText1);
    Gauge1 = gauge(this, "Gauge1", kPurple, "palette(button)", 0);
    Gauge2 = gauge(this, "Gauge2", "white", kPurple, 100);
    lay->addWidget(Gauge1, 0, Qt::AlignHCenter);
    lay->addWidget(Gauge2, 0, Qt::AlignHCenter);
    auto* rowl = new QHBoxLayout;
    Label1 = named(new QLabel(QStringLiteral("Bearbeite Zeile"), this), "Label1");
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2 = named(new QLabel(this), "Label2");
    rowl->addWidget(Label1, 1);
    rowl->addWidget(Label2, 1);
    lay->addLayout(rowl);
    OutputLabel = named(new QLabel(this), "OutputLabel");
    OutputLabel->setAlignment(Qt::AlignCenter);
    OutputLabel->setWordWrap(true);
    OutputLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OutputLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    OutputLabel->hide();
    lay->addWidget(OutputLabel);
    auto* row = new QHBoxLayout;
    Button1 = named(new QPushButton(QStringLiteral("&Datei erstellen"), this), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("Programm &beenden"), this), "Button2");
    row->addWidget(Button1);
    row->addStretch();
    row->addWidget(Button2);
    lay->addLayout(row);
    if (format.step4StatusStrip) {
        StatusBar = statusStrip(this);
        lay->addWidget(StatusBar);
    }
    applyWindowFont(this);
    setFixedSize(392, 203 + kSummaryHeight);

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &Step4Window::Dauer);
    connect(Button1, &QPushButton::clicked, this, &Step4Window::CreateLauf);
    connect(Button2, &QPushButton::clicked, this, [this] {  // AppClose
        w_.endProgram(w_.exitCode);
    });
}

void Step4Window::setPercent(int p) {
    p = std::clamp(p, 0, 100);
    Gauge1->setValue(p);
    Gauge2->setValue(100 - p);
    // The writers report whole percents; the row shown is the one that percent stands for.
    const long rows = w_.core().settings.UsedRows;
    Label2->setText(QString::number(rows * p / 100));
}

void Step4Window::closeEvent(QCloseEvent* e) { w_.closeRequested(e); }

void Step4Window::Dauer() { StaticText1->setText(q(lv::elapsedText((lv::tickMs() - RunStart) / 1000))); }

void Step4Window::showSummary(const BidRunResult& r, const std::string& failure) {
    lv::BidWizard& core = w_.core();
    std::string text;
    if (r.reread) text = lv::rereadText(core.settings.WorkbookPath) + "\n";
    if (r.status == BidRunResult::Stopped) {
        text += "Das Angebot kann so nicht erstellt werden";
        text += failure.empty() ? std::string(".") : ":\n" + failure;
    } else {
        const auto lines = lv::summaryLines(r.summary, core.settings, RegionalSettings::fromEnvironment());
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        if (const std::string unpriced = lv::unpricedText(r.summary); !unpriced.empty()) text += "\n" + unpriced;
    }
    Summary->setText(displayText(text));
    if (StatusBar && r.reread) StatusBar->showMessage(q(lv::rereadText(core.settings.WorkbookPath)));
}

void Step4Window::showPreview() {
    std::string failure;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BidRunResult r = w_.core().preview(&failure);
    QApplication::restoreOverrideCursor();
    showSummary(r, failure);
}

void Step4Window::CreateLauf() {
    RunStart = lv::tickMs();
    Timer1.start();
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    w_.routing().step4 = this;
    running_ = true;
    w_.core().askUnpriced = true;
    const BidRunResult r = w_.core().run();
    running_ = false;
    w_.routing().step4 = nullptr;
    QApplication::restoreOverrideCursor();
    Timer1.stop();
    Dauer();
    setWindowTitle(caption_);
    if (r.status == BidRunResult::Declined) {
        // Nothing written: the bidder may price the workbook and try again
        // (a saved change is read anew).
        showSummary(r, std::string());
        Button1->setEnabled(true);
        Button2->setEnabled(true);
        Button1->setFocus();
        return;
    }
    if (r.status == BidRunResult::Stopped) {
        // Error exit: the message has been shown; back to step 1 and end.
        Button1->setEnabled(false);
        Button2->setEnabled(true);
        w_.moveTo(w_.step1());
        w_.exitCode = 2;
        w_.endProgram(2);
        return;
    }
    showSummary(r, std::string());
    Label1->setText(QStringLiteral("fertig"));
    Label2->clear();
    OutputLabel->setText(QStringLiteral("Gespeichert unter: ") + q(r.outputPath));
    OutputLabel->show();
    Gauge1->setValue(100);
    Gauge2->setValue(0);
    Button2->setEnabled(true);
    Button2->setFocus();
    w_.exitCode = r.status == BidRunResult::Done ? 0 : 1;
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

WizardWindows::~WizardWindows() = default;

Step4Window* WizardWindows::step4(OutputKind kind) {
    const auto formats = outputFormats();
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (formats[i].kind == kind) return s4_[i].get();
    return nullptr;
}

void WizardWindows::start() {
    current_ = s1_.get();
    dialogs_->setOwner(current_);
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
    if (onTop_) return;
    onTop_ = true;
    std::vector<QWidget*> windows{s1_.get(), s2_.get(), s3_.get()};
    for (const auto& s4 : s4_) windows.push_back(s4.get());
    for (QWidget* w : windows) {
        const bool visible = w->isVisible();
        const QPoint pos = w->pos();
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
