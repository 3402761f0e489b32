// Step 2 of lvbid's wizard: the names, the first position, currency and
// VAT, and a preview of the sheet step 1 loaded.
#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "generator/position_table.hpp"
#include "gui/gui_text.hpp"
#include "gui/lvbid_wizard.hpp"
#include "gui/wizard_parts.hpp"
#include "spreadsheet/workbook.hpp"

namespace lv::gui {

using namespace wizard;

namespace {

constexpr int kPreviewRows = 400;  // the row field goes up to 400
constexpr int kPreviewCols = 6;    // A to F: number, text, quantity, unit, prices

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

}  // namespace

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
    outer->addWidget(buildForm());
    outer->addLayout(buildPreview());
    applyWindowFont(this);
    setFixedSize(392 + 420, 473);
    connectFields();
    Edit1->setFocus();
}

QWidget* Step2Window::buildForm() {
    auto* left = new QWidget(this);
    left->setFixedWidth(392 - 12);
    auto* lay = new QVBoxLayout(left);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(
        memo(left, {QStringLiteral("Zu diesem Zeitpunkt muss Ihre Excel-Datei im Hintergrund sichtbar sein."),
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
    lay->addWidget(buildPositionPanel(left));
    lay->addWidget(buildPricePanel(left));

    CheckBox1 = named(new QCheckBox(QStringLiteral("alle Positionstexte übergeben"), left), "CheckBox1");
    CheckBox1->setChecked(true);
    CheckBox1->setToolTip(
        displayText("Wenn aktiv, dann werden alle erfassten Positionstexte\rin der GAEB-Datei abgespeichert."));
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
    return left;
}

QFrame* Step2Window::buildPositionPanel(QWidget* parent) {
    auto* p1 = greyPanel(parent, "Panel1");
    auto* g1 = new QGridLayout(p1);
    auto* l4 =
        named(new QLabel(QStringLiteral("Koordinaten der ersten Angebotsposition in der Tabelle:"), p1), "Label4");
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
    return p1;
}

QFrame* Step2Window::buildPricePanel(QWidget* parent) {
    auto* p2 = greyPanel(parent, "Panel2");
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
    return p2;
}

QLayout* Step2Window::buildPreview() {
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
    return right;
}

void Step2Window::connectFields() {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(250);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &Step2Window::Timer1Timer);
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
    connect(&w_, &WizardWindows::workbookOpened, this, &Step2Window::takeWorkbook);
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

void Step2Window::takeWorkbook() {
    lv::BidWizard& core = w_.core();
    const int firstPositionRow = core.firstPositionRow();
    showFirstPosition(firstPositionRow);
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
    Timer1->stop();
    Button2->setEnabled(core.spin_check(SpinEdit2->value()));
    loadPreview();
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
    Timer1->start();
}

void Step2Window::Timer1Timer() {
    Timer1->stop();
    Button2->setEnabled(w_.core().spin_check(SpinEdit2->value()));  // spin_check
}

void Step2Window::Weiter3() {
    // A row changed less than 250 ms ago is checked now: going on with the
    // row checked before would write the bid from a row the field no longer
    // shows (and the check, firing later behind step 3, could still switch
    // the kind of the file).
    if (Timer1->isActive()) {
        Timer1Timer();
        if (!Button2->isEnabled()) return;
    }
    lv::BidWizard& core = w_.core();
    if (!core.Weiter3()) return;
    Step3Window* s3 = w_.step3();
    s3->initializePage();
    w_.moveTo(s3);
}

}  // namespace lv::gui
