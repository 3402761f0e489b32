/*
 * Lays the Markdown out as two Qt documents, the introduction and everything from the first
 * chapter heading on, and paints both page by page with one painter. Heading pages are found in
 * two steps: first their place within the body, then an offset once the introduction, with its
 * table of contents, can be counted. Images must be scaled and page breaks set before headings are
 * located, because both move the text. Both documents share one page size, on which all page
 * arithmetic rests.
 */
#include "manual_pdf.hpp"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <cmath>

namespace lv::manual {

namespace {

// Pictures wider than the page are scaled down to its width.
void fitImages(QTextDocument& doc, const QString& base, int maxWidth) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid() || !frag.charFormat().isImageFormat()) continue;
            QTextImageFormat img = frag.charFormat().toImageFormat();
            // The file is loaded to learn its natural size. An image that cannot be loaded is
            // skipped and keeps its format.
            const QImage image(QDir(base).filePath(img.name()));
            if (image.isNull() || image.width() <= maxWidth) continue;
            img.setWidth(maxWidth);
            // Scales the height by the same factor as the width: 1600 x 900 with a maxWidth of 600
            // becomes 600 x 337.5.
            img.setHeight(static_cast<double>(image.height()) * maxWidth / image.width());
            QTextCursor c(&doc);
            // Selects exactly the image's fragment, so the new format does not spread to the text
            // around it.
            c.setPosition(frag.position());
            c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(img);
        }
    }
}

void setUp(QTextDocument& doc, const QString& baseDir, const QSizeF& page) {
    // The closing slash marks the path as a folder; without it, relative image names would resolve
    // against its parent.
    doc.setBaseUrl(QUrl::fromLocalFile(QDir(baseDir).absolutePath() + QStringLiteral("/")));
    doc.setDefaultStyleSheet(QStringLiteral("h1 { color: #800080; } h2 { color: #800080; }"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(10);
    doc.setDefaultFont(f);
    doc.setPageSize(page);
}

int pageCount(QTextDocument& doc) { return std::max(1, doc.pageCount()); }

// The page (0-based) a block starts on.
int pageOf(QTextDocument& doc, const QTextBlock& b) {
    // Pages lie below one another in a single coordinate system, so a top of 2500 with a page
    // height of 1000 is page 2.
    const double top = doc.documentLayout()->blockBoundingRect(b).top();
    return static_cast<int>(std::floor(top / doc.pageSize().height()));
}

}  // namespace

ManualPdf writeManualPdf(const QString& markdown, const QString& baseDir, const QString& pdfPath) {
    QPdfWriter pdf(pdfPath);
    pdf.setTitle(QStringLiteral("Kalvera und Bidora – Handbuch"));
    pdf.setCreator(QStringLiteral("lv_makepdf"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(18, 15, 18, 12), QPageLayout::Millimeter);
    // At 96 dpi the screenshots appear at their natural size.
    pdf.setResolution(96);
    const double footer = 28;  // the page number's strip at the bottom
    // Must follow the page size, margins and resolution, since width() and height() are device
    // pixels that depend on all three.
    const QSizeF page(pdf.width(), pdf.height() - footer);

    // The chapters: everything from the first chapter heading on, each
    // chapter on a new page.
    const qsizetype firstChapter = markdown.startsWith(QStringLiteral("## "))
                                       ? 0
                                       : markdown.indexOf(QStringLiteral("\n## ")) + 1;
    // Without a chapter heading indexOf gives -1 and firstChapter becomes 0: the whole text then
    // stays in front, body is empty and no table of contents is made.
    QTextDocument front, body;
    setUp(front, baseDir, page);
    setUp(body, baseDir, page);
    front.setMarkdown(firstChapter > 0 ? markdown.left(firstChapter) : markdown);
    body.setMarkdown(firstChapter > 0 ? markdown.mid(firstChapter) : QString());
    fitImages(front, baseDir, pdf.width() - 20);
    fitImages(body, baseDir, pdf.width() - 20);
    bool first = true;
    for (QTextBlock b = body.begin(); b.isValid(); b = b.next()) {
        // The first chapter needs no forced break, because the body starts on a fresh page anyway.
        if (b.blockFormat().headingLevel() != 2) continue;
        if (!first) {
            QTextCursor c(b);
            QTextBlockFormat f = b.blockFormat();
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            c.setBlockFormat(f);
        }
        first = false;
    }

    ManualPdf out;
    for (QTextBlock b = body.begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        // The page stored here counts from 0 within the body; it becomes the printed number only
        // after the introduction has been counted.
        if (level == 2 || level == 3) out.toc.push_back({level, b.text().trimmed(), pageOf(body, b)});
    }

    // The table of contents after the introduction: one row per heading,
    // so its length does not depend on the numbers it shows.
    QTextCursor c(&front);
    c.movePosition(QTextCursor::End);
    if (!out.toc.empty()) {
        QTextBlockFormat headingFormat;
        headingFormat.setHeadingLevel(2);
        headingFormat.setTopMargin(12);
        QTextCharFormat headingChars;
        headingChars.setFontPointSize(14);
        headingChars.setFontWeight(QFont::Bold);
        headingChars.setForeground(QColor(0x80, 0x00, 0x80));
        c.insertBlock(headingFormat, headingChars);
        c.insertText(QStringLiteral("Inhalt"));
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setCellPadding(2);
        tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        tf.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 90),
                                      QTextLength(QTextLength::PercentageLength, 10)});
        QTextTable* table = c.insertTable(static_cast<int>(out.toc.size()), 2, tf);
        QTextCharFormat plain;
        plain.setFontPointSize(10);
        // The numbers are filled in once the introduction's length is known.
        for (std::size_t i = 0; i < out.toc.size(); ++i) {
            QTextCursor cell = table->cellAt(static_cast<int>(i), 0).firstCursorPosition();
            QTextBlockFormat bf;
            bf.setIndent(out.toc[i].level == 3 ? 1 : 0);
            cell.setBlockFormat(bf);
            QTextCharFormat cf = plain;
            cf.setFontWeight(out.toc[i].level == 2 ? QFont::Bold : QFont::Normal);
            cell.insertText(out.toc[i].title, cf);
        }
        // Counted with all rows and titles in place, so the pages taken up by the table itself are
        // included.
        const int frontPages = pageCount(front);
        for (std::size_t i = 0; i < out.toc.size(); ++i) {
            // A heading on body page 4, counted from 0, after 3 front pages gets 4 + 3 + 1 = 8.
            out.toc[i].page += frontPages + 1;
            QTextCursor cell = table->cellAt(static_cast<int>(i), 1).firstCursorPosition();
            QTextBlockFormat bf;
            bf.setAlignment(Qt::AlignRight);
            cell.setBlockFormat(bf);
            cell.insertText(QString::number(out.toc[i].page), plain);
        }
    }

    const int frontPages = pageCount(front);
    // pageCount never returns less than 1, so an empty body has to be set to 0 here or it would
    // add a blank page.
    const int bodyPages = firstChapter > 0 ? pageCount(body) : 0;
    const int total = frontPages + bodyPages;
    QPainter p;
    // The empty pageNumbers of this result is how a caller recognises that nothing could be
    // written.
    if (!p.begin(&pdf)) return {};
    QFont footerFont(QStringLiteral("DejaVu Sans"));
    footerFont.setPointSizeF(8);
    int number = 0;
    for (QTextDocument* doc : {&front, &body}) {
        const int pages = doc == &front ? frontPages : bodyPages;
        for (int i = 0; i < pages; ++i) {
            // The writer already has its first page open, so a new one is started only from the
            // second on.
            if (number > 0) pdf.newPage();
            ++number;
            p.save();
            const QRectF view(0, i * page.height(), page.width(), page.height());
            // Shifts the slice for page i to the top of the sheet and clips away its neighbours;
            // for i = 2 and a height of 1000 the content moves up by 2000.
            p.translate(0, -view.top());
            p.setClipRect(view);
            doc->drawContents(&p, view);
            // Drops the shift and the clip, since the footer is placed in sheet coordinates below
            // the clipped area.
            p.restore();
            const QString text = QStringLiteral("Seite %1 von %2").arg(number).arg(total);
            p.setFont(footerFont);
            p.setPen(Qt::darkGray);
            p.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignHCenter | Qt::AlignBottom, text);
            out.pageNumbers.push_back(text);
        }
    }
    p.end();
    return out;
}

}  // namespace lv::manual
