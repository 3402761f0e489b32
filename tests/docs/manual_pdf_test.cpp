// The manual's PDF: a table of contents naming every chapter and section with
// the page it starts on, chapters on new pages, every page numbered.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>
#include <cstdlib>

#include "manual_pdf.hpp"
#include "support/temp_dir.hpp"

using lv::manual::TocEntry;
using lv::testing::TempDir;

namespace {

// GoogleTest calls SetUp before the first test and TearDown after the last, so the one application
// object exists for the whole run of both tests.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // A platform chosen by the caller wins. The variable must be set before QGuiApplication is
        // constructed, because the constructor picks the platform plugin; offscreen needs no
        // display.
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QGuiApplication keeps a reference to argc and uses argv for its whole life, so these
        // must outlive SetUp; as plain locals they would dangle.
        static int argc = 1;
        static char name[] = "test_docs";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QGuiApplication* app_ = nullptr;
};
// Registration happens during static initialisation, before main. GoogleTest takes ownership of
// the environment and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// The pages the written file holds.
int pdfPages(const std::string& path) {
    QFile f(QString::fromStdString(path));
    // -1 can never equal a page total, so an unreadable file fails the comparison instead of
    // passing as empty.
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QString text = QString::fromLatin1(f.readAll());
    // Counts page objects in the raw bytes, which Latin-1 maps one to one to characters. The
    // lookahead rejects "/Type /Pages", the page tree node. Page objects inside compressed object
    // streams would not be found.
    return static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s\\w])"))));
}

// The expected page lines: a total of 2 gives "Seite 1 von 2" and "Seite 2 von 2", and 0 gives an
// empty list.
QStringList numbers(int total) {
    QStringList out;
    for (int i = 1; i <= total; ++i) out << QStringLiteral("Seite %1 von %2").arg(i).arg(total);
    return out;
}

QStringList list(const std::vector<QString>& v) { return QStringList(v.begin(), v.end()); }

}  // namespace

TEST(ManualPdf, ContentsNameEachHeadingWithItsPage) {
    TempDir dir;
    QString longChapter;
    for (int i = 0; i < 150; ++i) longChapter += QStringLiteral("Ein Absatz, der Platz braucht, Nummer %1.\n\n").arg(i);
    struct Case {
        const char* name;
        QString markdown;
        std::vector<std::pair<QString, int>> toc;  // title, page; -1: after the one before
        int pages;                                 // -1: not fixed by the case
    } cases[] = {
        {"kurz",
         "# Handbuch\n\nEinleitung.\n\n## 1. Eins\n\nText.\n\n## 2. Zwei\n\nText.\n\n### 2.1 Unterabschnitt\n\nText.\n\n"
         "## 3. Drei\n\nText.\n",
         {{"1. Eins", 2}, {"2. Zwei", 3}, {"2.1 Unterabschnitt", 3}, {"3. Drei", 4}},
         4},
        // A chapter of several pages pushes the next one back.
        {"lang",
         "# Handbuch\n\n## 1. Eins\n\n" + longChapter + "## 2. Zwei\n\nText.\n",
         {{"1. Eins", 2}, {"2. Zwei", -1}},
         -1},
    };
    for (const auto& c : cases) {
        const std::string out = dir.file(std::string(c.name) + ".pdf");
        const lv::manual::ManualPdf pdf =
            lv::manual::writeManualPdf(c.markdown, QString::fromStdString(dir.path()), QString::fromStdString(out));
        ASSERT_EQ(pdf.toc.size(), c.toc.size()) << c.name;
        for (std::size_t i = 0; i < c.toc.size(); ++i) {
            EXPECT_EQ(pdf.toc[i].title, c.toc[i].first) << c.name;
            if (c.toc[i].second > 0) {
                EXPECT_EQ(pdf.toc[i].page, c.toc[i].second) << c.name;
            } else {
                EXPECT_GT(pdf.toc[i].page, pdf.toc[i - 1].page + 1) << c.name;
            }
        }
        const int total = static_cast<int>(pdf.pageNumbers.size());
        if (c.pages > 0) {
            EXPECT_EQ(total, c.pages) << c.name;
        }
        EXPECT_EQ(list(pdf.pageNumbers), numbers(total)) << c.name;
        EXPECT_EQ(pdfPages(out), total) << c.name;
        EXPECT_EQ(pdf.toc.back().page, total) << c.name;  // the last chapter ends the manual
    }
}

TEST(ManualPdf, TheManualHasContentsAndPageNumbers) {
    QFile md(QStringLiteral(LV_SOURCE_DIR "/docs/handbuch.md"));
    ASSERT_TRUE(md.open(QIODevice::ReadOnly));
    const QString markdown = QString::fromUtf8(md.readAll());
    std::vector<std::pair<int, QString>> headings;
    for (const QString& line : markdown.split(QChar('\n'))) {
        // The blank after the marks keeps "### " lines out of this branch. Both patterns match
        // plain line starts, so such a line inside a code block would count as a heading too.
        if (line.startsWith(QStringLiteral("## "))) headings.emplace_back(2, line.mid(3).trimmed());
        if (line.startsWith(QStringLiteral("### "))) headings.emplace_back(3, line.mid(4).trimmed());
    }
    // Keeps the test from passing on a manual that has lost its headings, where the loop would
    // check next to nothing.
    ASSERT_GE(headings.size(), 4u);
    TempDir dir;
    const std::string out = dir.file("lvtab.pdf");
    const lv::manual::ManualPdf pdf =
        lv::manual::writeManualPdf(markdown, QStringLiteral(LV_SOURCE_DIR "/docs"), QString::fromStdString(out));
    ASSERT_EQ(pdf.toc.size(), headings.size());
    // Starting at 1 forces the first chapter onto page 2 or later.
    int lastChapterPage = 1;
    for (std::size_t i = 0; i < headings.size(); ++i) {
        EXPECT_EQ(pdf.toc[i].level, headings[i].first) << i;
        EXPECT_EQ(pdf.toc[i].title, headings[i].second) << i;
        if (i > 0) {
            // Equal pages are allowed here, since a section may share the page of the heading
            // before it.
            EXPECT_GE(pdf.toc[i].page, pdf.toc[i - 1].page) << pdf.toc[i].title.toStdString();
        }
        if (headings[i].first == 2) {
            EXPECT_GT(pdf.toc[i].page, lastChapterPage) << pdf.toc[i].title.toStdString();  // a new page each
            lastChapterPage = pdf.toc[i].page;
        }
    }
    const int total = static_cast<int>(pdf.pageNumbers.size());
    EXPECT_EQ(list(pdf.pageNumbers), numbers(total));
    EXPECT_EQ(pdfPages(out), total);
    EXPECT_LE(pdf.toc.back().page, total);
}
