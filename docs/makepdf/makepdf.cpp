// Turns the manual (Markdown with images beside it) into a PDF with Qt's own
// PDF writer; used at build time for lvtab.pdf.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

// Pictures wider than the page are scaled down to its width.
static void fitImages(QTextDocument& doc, const QString& base, int maxWidth) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid() || !frag.charFormat().isImageFormat()) continue;
            QTextImageFormat img = frag.charFormat().toImageFormat();
            const QImage image(QDir(base).filePath(img.name()));
            if (image.isNull() || image.width() <= maxWidth) continue;
            img.setWidth(maxWidth);
            img.setHeight(static_cast<double>(image.height()) * maxWidth / image.width());
            QTextCursor c(&doc);
            c.setPosition(frag.position());
            c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(img);
        }
    }
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("Aufruf: lv_makepdf HANDBUCH.md AUSGABE.pdf\n", stderr);
        return 64;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "lv_makepdf: %s kann nicht gelesen werden.\n", argv[1]);
        return 2;
    }
    const QString markdown = QString::fromUtf8(in.readAll());

    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setTitle(QStringLiteral("Kalvera und Bidora – Handbuch"));
    pdf.setCreator(QStringLiteral("lv_makepdf"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(18, 15, 18, 15), QPageLayout::Millimeter);
    // At 96 dpi the screenshots appear at their natural size.
    pdf.setResolution(96);

    QTextDocument doc;
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(in).absolutePath() + QStringLiteral("/")));
    doc.setDefaultStyleSheet(QStringLiteral("h1 { color: #800080; } h2 { color: #800080; }"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(10);
    doc.setDefaultFont(f);
    doc.setMarkdown(markdown);
    doc.setPageSize(QSizeF(pdf.width(), pdf.height()));
    fitImages(doc, QFileInfo(in).absolutePath(), pdf.width() - 20);
    doc.print(&pdf);
    return 0;
}
