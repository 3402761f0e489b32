#pragma once
// The manual as a PDF: its title and introduction with a table of contents,
// then the chapters, each on a new page; every page numbered.
#include <QString>
#include <vector>

namespace lv::manual {

struct TocEntry {
    int level = 0;  // 2 chapter, 3 section
    QString title;
    int page = 0;  // 1-based, as the page's number says
};

struct ManualPdf {
    std::vector<TocEntry> toc;
    std::vector<QString> pageNumbers;  // the number printed on each page, in order
};

// Writes `markdown` (images relative to `baseDir`) to `pdfPath`. Returns what
// was laid out; an empty result when the file cannot be written.
ManualPdf writeManualPdf(const QString& markdown, const QString& baseDir, const QString& pdfPath);

}  // namespace lv::manual
