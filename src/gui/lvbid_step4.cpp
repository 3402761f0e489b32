// Step 4 of lvbid's wizard, one window per output format: the summary of
// the bid, the run and its progress.
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/gui_text.hpp"
#include "gui/lvbid_wizard.hpp"
#include "gui/wizard_parts.hpp"
#include "platform/timeutil.hpp"

namespace lv::gui {

using namespace wizard;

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
    lay->addWidget(buildSummary());
    addProgress(lay);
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
    connectButtons();
}

QLabel* Step4Window::buildSummary() {
    // What the bid will hold, before it is written; after the run, what it holds.
    Summary = named(new QLabel(this), "Summary");
    Summary->setTextFormat(Qt::PlainText);
    Summary->setWordWrap(true);
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Summary->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Summary->setMinimumHeight(kSummaryHeight);
    return Summary;
}

void Step4Window::addProgress(QVBoxLayout* lay) {
    // The elapsed time, the gauges, the row the run is at, and where the bid went.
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
}

void Step4Window::connectButtons() {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Step4Window::Dauer);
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

void Step4Window::initializePage() {
    std::string failure;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BidRunResult r = w_.core().preview(&failure);
    QApplication::restoreOverrideCursor();
    showSummary(r, failure);
}

void Step4Window::CreateLauf() {
    RunStart = lv::tickMs();
    Timer1->start();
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
    Timer1->stop();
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

}  // namespace lv::gui
