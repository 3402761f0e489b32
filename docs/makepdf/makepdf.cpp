// Turns the manual (Markdown with images beside it) into a PDF with Qt's own
// PDF writer; used at build time for lvtab.pdf.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

#include "manual_pdf.hpp"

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
    const lv::manual::ManualPdf pdf =
        lv::manual::writeManualPdf(markdown, QFileInfo(in).absolutePath(), QString::fromLocal8Bit(argv[2]));
    if (pdf.pageNumbers.empty()) {
        std::fprintf(stderr, "lv_makepdf: %s kann nicht geschrieben werden.\n", argv[2]);
        return 2;
    }
    return 0;
}
