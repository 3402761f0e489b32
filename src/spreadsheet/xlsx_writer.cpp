#include "spreadsheet/xlsx_writer.hpp"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_text.hpp"
#include "platform/files.hpp"
#include "platform/timeutil.hpp"
#include "spreadsheet/detail/workbook_impl.hpp"
#include "spreadsheet/formula.hpp"
#include "spreadsheet/tender_properties.hpp"
#include "spreadsheet/xlsx_markup.hpp"
#include "spreadsheet/xlsx_text.hpp"
#include "spreadsheet/zip_writer.hpp"

namespace lv::xl {

using detail::Cell;
using detail::StringArena;

namespace {

using namespace markup;

// The tables of styles.xml: custom number formats (ids from 164), fonts,
// fills and borders each once, and one cell format per style of the
// workbook, in the order of its style ids.
struct StyleTables {
    std::vector<std::string> numFmts;
    std::map<std::string, int> numFmtId;
    std::vector<std::string> fonts,
        fills{"<fill><patternFill patternType=\"none\"/></fill>",
              "<fill><patternFill patternType=\"gray125\"/></fill>"},
        borders{"<border><left/><right/><top/><bottom/><diagonal/></border>"};
    std::map<std::string, int> fontId, fillId, borderId;
    std::string xfs;

    StyleTables() {
        for (std::size_t i = 0; i < fills.size(); ++i) fillId.emplace(fills[i], static_cast<int>(i));
        borderId.emplace(borders[0], 0);
    }

    static int intern(std::vector<std::string>& list, std::map<std::string, int>& index, std::string xml) {
        auto [it, added] = index.emplace(xml, static_cast<int>(list.size()));
        if (added) list.push_back(std::move(xml));
        return it->second;
    }

    static std::string fontXml(const Style& s) {
        std::string font = "<font>";
        if (s.bold) font += "<b/>";
        font += "<sz val=\"11\"/>";
        if (s.fontColor >= 0)
            font += "<color rgb=\"" + rgbText(bgrToRgb(static_cast<std::uint32_t>(s.fontColor))) + "\"/>";
        font += "<name val=\"Calibri\"/><family val=\"2\"/></font>";
        return font;
    }

    static std::string borderXml(const Style& s) {
        std::string border = "<border>";
        for (auto [side, b] : {std::pair<const char*, const Border*>{"left", &s.left},
                               {"right", &s.right},
                               {"top", &s.top},
                               {"bottom", &s.bottom}}) {
            const char* style = borderName(*b);
            border += '<';
            border += side;
            if (style) {
                border += " style=\"";
                border += style;
                border += "\">";
                border += b->colorIndex ? "<color rgb=\"" + rgbText(paletteRgb(b->colorIndex)) + "\"/>"
                                        : std::string("<color auto=\"1\"/>");
                border += "</";
                border += side;
                border += '>';
            } else {
                border += "/>";
            }
        }
        border += "<diagonal/></border>";
        return border;
    }

    // The style's font, fill, border and number format interned, and its
    // cell format appended.
    void add(const Style& s) {
        int fmt = 0;
        if (!s.numberFormat.empty()) {
            auto [it, added] = numFmtId.emplace(s.numberFormat, 164 + static_cast<int>(numFmts.size()));
            if (added) numFmts.push_back(s.numberFormat);
            fmt = it->second;
        }
        const int fontIndex = intern(fonts, fontId, fontXml(s));
        int fillIndex = 0;
        if (s.fillIndex)
            fillIndex =
                intern(fills, fillId,
                       "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + rgbText(paletteRgb(s.fillIndex)) +
                           "\"/><bgColor indexed=\"64\"/></patternFill></fill>");
        const int borderIndex = intern(borders, borderId, borderXml(s));
        const char* align = alignName(s.align);

        xfs += "<xf";
        appendAttr(xfs, "numFmtId", fmt);
        appendAttr(xfs, "fontId", fontIndex);
        appendAttr(xfs, "fillId", fillIndex);
        appendAttr(xfs, "borderId", borderIndex);
        xfs += " xfId=\"0\"";
        if (fmt) xfs += " applyNumberFormat=\"1\"";
        if (fontIndex) xfs += " applyFont=\"1\"";
        if (fillIndex) xfs += " applyFill=\"1\"";
        if (borderIndex) xfs += " applyBorder=\"1\"";
        if (align || s.wrapText) {
            xfs += " applyAlignment=\"1\"><alignment";
            if (align) appendAttr(xfs, "horizontal", align);
            if (s.wrapText) xfs += " wrapText=\"1\"";  // lines break within the column
            xfs += "/></xf>";
        } else {
            xfs += "/>";
        }
    }

    static void appendList(std::string& o, const char* tag, const std::vector<std::string>& items) {
        o += '<';
        o += tag;
        appendAttr(o, "count", static_cast<long long>(items.size()));
        o += '>';
        for (const std::string& x : items) o += x;
        o += "</";
        o += tag;
        o += '>';
    }

    // styles.xml with `count` cell formats.
    void write(std::string& o, int count) const {
        o += "<styleSheet xmlns=\"";
        o += kMainNs;
        o += "\">";
        if (!numFmts.empty()) {
            o += "<numFmts";
            appendAttr(o, "count", static_cast<long long>(numFmts.size()));
            o += '>';
            for (std::size_t i = 0; i < numFmts.size(); ++i) {
                o += "<numFmt";
                appendAttr(o, "numFmtId", 164 + static_cast<long long>(i));
                appendAttr(o, "formatCode", numFmts[i]);
                o += "/>";
            }
            o += "</numFmts>";
        }
        appendList(o, "fonts", fonts);
        appendList(o, "fills", fills);
        appendList(o, "borders", borders);
        o += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
        o += "<cellXfs";
        appendAttr(o, "count", count);
        o += '>';
        o += xfs;
        o += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
             "<dxfs count=\"0\"/><tableStyles count=\"0\"/></styleSheet>";
    }
};

class Writer {
public:
    Writer(Workbook& wb, const std::string& target, AtomicFile& file) : wb_(wb), target_(target), zip_(file) {}

    void run() {
        properties_ = tenderProperties(wb_.tenderFacts());
        for (int i = 1; i <= wb_.sheetCount(); ++i) writeSheet(i);
        writeStyles();
        writeWorkbook();
        writeDocumentProperties();
        writePackageParts();
        zip_.finish();
    }

    const std::vector<ZipWriter::Entry>& entries() const { return zip_.entries(); }

private:
    Workbook& wb_;
    std::string target_;
    ZipWriter zip_;
    std::vector<std::pair<std::string, std::string>> properties_;
    std::vector<std::string> printAreas_;  // per sheet, "" for none

    [[noreturn]] void fail(const std::string& why) {
        throw XlsxError("Die Mappe " + quoted(target_) + " kann nicht gespeichert werden: " + why + ".");
    }

    // ---- sheets

    void writeSheet(int index) {
        const Worksheet& ws = wb_.sheet(index);
        const Worksheet::Impl& d = ws.impl();
        Part part(zip_, "xl/worksheets/sheet" + std::to_string(index) + ".xml");
        std::string& o = part.out;
        o += "<worksheet xmlns=\"";
        o += kMainNs;
        o += "\" xmlns:r=\"";
        o += kRelNs;
        o += "\">";
        const PageSetup& page = ws.pageSetup();
        const bool fit = page.fitToWidth > 0 || page.fitToHeight > 0;
        if (fit) o += "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
        writeDimension(o, d);
        writeView(o, ws, index == wb_.activeIndex());
        int maxOutline = 0;
        for (std::size_t i = 0; i < d.rows.size(); ++i)
            maxOutline = std::max(maxOutline, static_cast<int>(d.rows[i].outline));
        o += "<sheetFormatPr defaultRowHeight=\"";
        appendInt(o, kDefaultRowPoints);
        o += '"';
        if (maxOutline > 0) appendAttr(o, "outlineLevelRow", maxOutline);
        o += "/>";
        writeColumns(o, ws);
        o += "<sheetData>";
        for (std::size_t i = 0; i < d.rows.size(); ++i) {
            writeRow(o, ws, static_cast<int>(i) + 1, d.rows[i]);
            part.piece();
        }
        o += "</sheetData>";
        writePage(o, ws, index);
        o += "</worksheet>";
        part.end();
    }

    static void writeDimension(std::string& o, const Worksheet::Impl& d) {
        int r1 = 0, r2 = 0, c1 = 0, c2 = 0;
        for (std::size_t i = 0; i < d.rows.size(); ++i) {
            const auto cells = d.rows[i].cells();
            if (cells.empty()) continue;
            const int r = static_cast<int>(i) + 1;
            if (r1 == 0) r1 = r;
            r2 = r;
            const int first = cells.front().col, last = cells.back().col;
            c1 = c1 == 0 ? first : std::min(c1, first);
            c2 = std::max(c2, last);
        }
        o += "<dimension ref=\"";
        if (r1 == 0) {
            o += "A1";
        } else {
            appendRef(o, r1, c1);
            if (r1 != r2 || c1 != c2) {
                o += ':';
                appendRef(o, r2, c2);
            }
        }
        o += "\"/>";
    }

    static void writeView(std::string& o, const Worksheet& ws, bool active) {
        const WindowView& w = ws.window();
        o += "<sheetViews><sheetView";
        if (active) o += " tabSelected=\"1\"";
        if (w.zoom != 100) {
            const int z = std::clamp(w.zoom, 10, 400);
            appendAttr(o, "zoomScale", z);
            appendAttr(o, "zoomScaleNormal", z);
        }
        o += " workbookViewId=\"0\">";
        const CellAddress sel = ws.selectedCell();
        const bool selected = sel.row != 1 || sel.col != 1;
        auto selection = [&](const char* pane, bool withCell) {
            o += "<selection";
            if (pane) appendAttr(o, "pane", pane);
            if (withCell) {
                std::string ref;
                appendRef(ref, sel.row, sel.col);
                appendAttr(o, "activeCell", ref);
                appendAttr(o, "sqref", ref);
            }
            o += "/>";
        };
        const int rows = std::max(0, w.splitRow), cols = std::max(0, w.splitColumn);
        if (rows > 0 || cols > 0) {
            const char* pane = rows > 0 && cols > 0 ? "bottomRight" : rows > 0 ? "bottomLeft" : "topRight";
            o += "<pane";
            if (w.freezePanes) {
                if (cols > 0) appendAttr(o, "xSplit", cols);
                if (rows > 0) appendAttr(o, "ySplit", rows);
            } else {  // in twentieths of a point: standard rows and columns
                if (cols > 0) appendAttr(o, "xSplit", std::lround(cols * kDefaultColumnWidth * kDigitPixels * 15));
                if (rows > 0) appendAttr(o, "ySplit", static_cast<long long>(rows) * kDefaultRowPoints * 20);
            }
            std::string topLeft;
            appendRef(topLeft, rows + 1, cols + 1);
            appendAttr(o, "topLeftCell", topLeft);
            appendAttr(o, "activePane", pane);
            if (w.freezePanes) o += " state=\"frozen\"";
            o += "/>";
            if (rows > 0 && cols > 0) {
                selection("topRight", false);
                selection("bottomLeft", false);
            }
            selection(pane, selected);
        } else if (selected) {
            selection(nullptr, true);
        }
        o += "</sheetView></sheetViews>";
    }

    static void writeColumns(std::string& o, const Worksheet& ws) {
        const Worksheet::Impl& d = ws.impl();
        const int n = static_cast<int>(std::max(d.colWidth.size(), d.colStyle.size()));
        bool any = false;
        int c = 1;
        while (c <= n) {
            const double w = ws.columnWidth(c);
            const std::int32_t st = d.columnStyleId(c);
            int last = c;
            while (last < n && ws.columnWidth(last + 1) == w && d.columnStyleId(last + 1) == st) ++last;
            if (w > 0 || st >= 0) {
                if (!any) o += "<cols>";
                any = true;
                o += "<col";
                appendAttr(o, "min", c);
                appendAttr(o, "max", last);
                appendNumberAttr(o, "width", storedWidth(w > 0 ? w : kDefaultColumnWidth));
                if (st > 0) appendAttr(o, "style", st);
                if (w > 0) o += " customWidth=\"1\"";
                o += "/>";
            }
            c = last + 1;
        }
        if (any) o += "</cols>";
    }

    void writeRow(std::string& o, const Worksheet& ws, int r, const detail::Row& row) {
        const auto cells = row.cells();
        if (cells.empty() && row.style < 0 && row.outline == 0) return;
        o += "<row r=\"";
        appendInt(o, r);
        o += '"';
        if (row.style > 0) {
            appendAttr(o, "s", row.style);
            o += " customFormat=\"1\"";
        }
        if (row.outline > 0) appendAttr(o, "outlineLevel", row.outline);
        if (cells.empty()) {
            o += "/>";
            return;
        }
        o += '>';
        for (const Cell& c : cells) writeCell(o, ws, r, c);
        o += "</row>";
    }

    void writeCell(std::string& o, const Worksheet& ws, int r, const Cell& c) {
        const Worksheet::Impl& d = ws.impl();
        auto open = [&](const char* type) {
            o += "<c r=\"";
            appendRef(o, r, c.col);
            o += '"';
            if (c.style > 0) appendAttr(o, "s", c.style);
            if (type) {
                o += " t=\"";
                o += type;
                o += '"';
            }
        };
        if (c.isFormula()) {
            const detail::Formula& fr = d.formulas[c.formula];
            std::string_view text = StringArena::view(fr.text);
            if (!text.empty() && text.front() == '=') text.remove_prefix(1);
            const ValueType t = fr.hasResult ? fr.result.type : ValueType::Empty;
            const bool number = t == ValueType::Number && std::isfinite(fr.result.num);
            open(number                                            ? nullptr
                 : t == ValueType::Bool                            ? "b"
                 : t == ValueType::Error || t == ValueType::Number ? "e"
                                                                   : "str");
            o += "><f>";
            appendXml(o, text);
            o += "</f><v>";
            switch (t) {
            case ValueType::Number:
                if (number)
                    appendNumber(o, fr.result.num);
                else
                    o += "#NUM!";
                break;
            case ValueType::Text: appendCellText(o, ws, r, c.col, StringArena::view(fr.result.str)); break;
            case ValueType::Error: appendXml(o, StringArena::view(fr.result.str)); break;
            case ValueType::Bool: o += fr.result.num != 0 ? '1' : '0'; break;
            case ValueType::Empty: break;  // no known result: empty, never a wrong number
            }
            o += "</v></c>";
            return;
        }
        switch (c.type) {
        case ValueType::Number:
            if (!std::isfinite(c.num)) {
                open("e");
                o += "><v>#NUM!</v></c>";
                return;
            }
            open(nullptr);
            o += "><v>";
            appendNumber(o, c.num);
            o += "</v></c>";
            return;
        case ValueType::Text: {
            const std::string_view s = StringArena::view(c.str);
            open("inlineStr");
            o += startsOrEndsWithSpace(s) ? "><is><t xml:space=\"preserve\">" : "><is><t>";
            appendCellText(o, ws, r, c.col, s);
            o += "</t></is></c>";
            return;
        }
        case ValueType::Bool:
            open("b");
            o += c.num != 0 ? "><v>1</v></c>" : "><v>0</v></c>";
            return;
        case ValueType::Error:
            open("e");
            o += "><v>";
            appendXml(o, StringArena::view(c.str));
            o += "</v></c>";
            return;
        case ValueType::Empty:
            if (c.style == 0) return;
            open(nullptr);
            o += "/>";
            return;
        }
    }

    // A text as a cell stores it: the workbook's own escapes (which keep
    // "_xHHHH_" typed by a user), then the filter with the cell's escape for
    // control characters, then XML's.
    std::string cellText_, cellEscaped_;
    void appendCellText(std::string& o, const Worksheet& ws, int r, int col, std::string_view s) {
        if (utf16Units(s) > kMaxCellUnits)
            fail("Tabelle " + quoted(ws.name()) + ", Zelle " + a1(r, col) +
                 ": der Text ist länger als die 32.767 Zeichen, die eine Zelle fasst");
        std::string_view t = s;
        if (needsFileEscapes(t)) {
            cellText_.clear();
            xl::appendFileText(cellText_, t);
            t = cellText_;
        }
        if (!isFileText(t)) {
            cellEscaped_.clear();
            lv::appendFileText(cellEscaped_, t, cellEscape);
            t = cellEscaped_;
        }
        appendXml(o, t);
    }

    Range setupRange(const Worksheet& ws, const std::string& a, const char* what) {
        try {
            std::string s = a;
            // "'Sheet'!$A:$F" or "Sheet!$A:$F": the sheet is this one
            const auto bang = s.rfind('!');
            if (bang != std::string::npos) s = s.substr(bang + 1);
            return const_cast<Worksheet&>(ws).range(s);  // range() only parses
        } catch (const XlsxError&) {
            fail(std::string(what) + " " + quoted(a) + " der Tabelle " + quoted(ws.name()) + " ist ungültig");
        }
    }

    void writePage(std::string& o, const Worksheet& ws, int index) {
        const PageSetup& p = ws.pageSetup();
        // The print area with its rows: whole columns ("$A:$F") are read
        // wrongly by some spreadsheet libraries, which then save a name
        // that other programs refuse.
        std::string area;
        if (!p.printArea.empty()) {
            const Range r = setupRange(ws, p.printArea, "Druckbereich");
            int r1 = r.firstRow(), r2 = r.lastRow(), c1 = r.firstCol(), c2 = r.lastCol();
            const Worksheet::Box used = ws.usedRange();
            if (r.wholeColumns()) r1 = 1, r2 = std::max(1, used.lastRow);
            if (r.wholeRows()) c1 = 1, c2 = std::max(1, used.lastCol);
            area = "$" + columnName(c1) + "$" + std::to_string(r1) + ":$" + columnName(c2) + "$" + std::to_string(r2);
        }
        printAreas_.resize(static_cast<std::size_t>(wb_.sheetCount()));
        printAreas_[static_cast<std::size_t>(index - 1)] = area;
        if (!p.printTitleRows.empty()) (void)setupRange(ws, p.printTitleRows, "Drucktitelzeilen");

        if (p.centerHorizontally) o += "<printOptions horizontalCentered=\"1\"/>";
        o += "<pageMargins";
        appendNumberAttr(o, "left", p.leftMargin / 72.0);
        appendNumberAttr(o, "right", p.rightMargin / 72.0);
        appendNumberAttr(o, "top", p.topMargin / 72.0);
        appendNumberAttr(o, "bottom", p.bottomMargin / 72.0);
        appendNumberAttr(o, "header", p.headerMargin / 72.0);
        appendNumberAttr(o, "footer", p.footerMargin / 72.0);
        o += "/><pageSetup";
        if (p.paperSize > 0) appendAttr(o, "paperSize", std::clamp(p.paperSize, 1, 255));
        if (p.zoom != 100) appendAttr(o, "scale", std::clamp(p.zoom, 10, 400));
        if (p.fitToWidth > 0 || p.fitToHeight > 0) {
            // pages across and down; 0 is "as many as it takes", 1 the default
            if (p.fitToWidth != 1) appendAttr(o, "fitToWidth", std::clamp(p.fitToWidth, 0, 32767));
            if (p.fitToHeight != 1) appendAttr(o, "fitToHeight", std::clamp(p.fitToHeight, 0, 32767));
        }
        o += p.orientation == xlLandscape ? " orientation=\"landscape\"/>" : " orientation=\"portrait\"/>";
    }

    // ---- styles: the cell formats in the order of the workbook's style
    // ids, so that a cell's style id is its format's index in the file

    void writeStyles() {
        StyleTables t;
        const int n = wb_.styleCount();
        for (int id = 0; id < n; ++id) t.add(wb_.style(id));
        Part part(zip_, "xl/styles.xml");
        t.write(part.out, n);
        part.end();
    }

    // ---- workbook, properties, package

    void writeWorkbook() {
        Part part(zip_, "xl/workbook.xml");
        std::string& o = part.out;
        o += "<workbook xmlns=\"";
        o += kMainNs;
        o += "\" xmlns:r=\"";
        o += kRelNs;
        o += "\"><workbookPr/><bookViews><workbookView";
        if (wb_.activeIndex() > 1) appendAttr(o, "activeTab", wb_.activeIndex() - 1);
        o += "/></bookViews><sheets>";
        for (int i = 1; i <= wb_.sheetCount(); ++i) {
            o += "<sheet";
            appendAttr(o, "name", wb_.sheet(i).name());
            appendAttr(o, "sheetId", i);
            appendAttr(o, "r:id", "rId" + std::to_string(i));
            o += "/>";
        }
        o += "</sheets>";
        std::string names;
        auto name = [&](const char* builtin, int index, const std::string& ref) {
            names += "<definedName";
            appendAttr(names, "name", builtin);
            appendAttr(names, "localSheetId", index - 1);
            names += '>';
            appendXml(names, sheetReference(wb_.sheet(index).name()) + "!" + ref);
            names += "</definedName>";
        };
        for (int i = 1; i <= wb_.sheetCount(); ++i)
            if (!printAreas_[static_cast<std::size_t>(i - 1)].empty())
                name("_xlnm.Print_Area", i, printAreas_[static_cast<std::size_t>(i - 1)]);
        for (int i = 1; i <= wb_.sheetCount(); ++i) {
            const std::string& titles = wb_.sheet(i).pageSetup().printTitleRows;
            if (!titles.empty()) {
                const Range r = setupRange(wb_.sheet(i), titles, "Drucktitelzeilen");
                name("_xlnm.Print_Titles", i, "$" + std::to_string(r.firstRow()) + ":$" + std::to_string(r.lastRow()));
            }
        }
        if (!names.empty()) o += "<definedNames>" + names + "</definedNames>";
        // the formulas' results are ours: a spreadsheet program computes
        // them again when it opens the workbook
        o += "<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
        part.end();

        Part rels(zip_, "xl/_rels/workbook.xml.rels");
        std::string& r = rels.out;
        r += "<Relationships xmlns=\"";
        r += kPackageRelNs;
        r += "\">";
        const int n = wb_.sheetCount();
        for (int i = 1; i <= n; ++i)
            relationship(r, i, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet",
                         "worksheets/sheet" + std::to_string(i) + ".xml");
        relationship(r, n + 1, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
                     "styles.xml");
        r += "</Relationships>";
        rels.end();
    }

    static void relationship(std::string& o, int id, std::string_view type, const std::string& target) {
        o += "<Relationship";
        appendAttr(o, "Id", "rId" + std::to_string(id));
        appendAttr(o, "Type", type);
        appendAttr(o, "Target", target);
        o += "/>";
    }

    void writeDocumentProperties() {
        {
            Part part(zip_, "docProps/app.xml");
            part.out +=
                "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
                "<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>"
                "<HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.0000</AppVersion></Properties>";
            part.end();
        }
        {
            const std::string t = w3cTime(lv::now());
            Part part(zip_, "docProps/core.xml");
            part.out +=
                "<cp:coreProperties "
                "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
                t + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + t +
                "</dcterms:modified></cp:coreProperties>";
            part.end();
        }
        if (properties_.empty()) return;
        Part part(zip_, "docProps/custom.xml");
        std::string& o = part.out;
        o += "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
             "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
        int pid = 2;  // 0 and 1 are reserved
        for (const auto& [name, value] : properties_) {
            o += "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\"";
            appendAttr(o, "pid", pid++);
            appendAttr(o, "name", name);
            o += "><vt:lpwstr>";
            appendXml(o, value);
            o += "</vt:lpwstr></property>";
        }
        o += "</Properties>";
        part.end();
    }

    void writePackageParts() {
        {
            Part part(zip_, "[Content_Types].xml");
            std::string& o = part.out;
            o +=
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
            auto over = [&](const std::string& partName, std::string_view type) {
                o += "<Override";
                appendAttr(o, "PartName", partName);
                appendAttr(o, "ContentType", type);
                o += "/>";
            };
            over("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
            over("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
            if (!properties_.empty())
                over("/docProps/custom.xml", "application/vnd.openxmlformats-officedocument.custom-properties+xml");
            over("/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
            over("/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
            for (int i = 1; i <= wb_.sheetCount(); ++i)
                over("/xl/worksheets/sheet" + std::to_string(i) + ".xml",
                     "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
            o += "</Types>";
            part.end();
        }
        Part part(zip_, "_rels/.rels");
        std::string& o = part.out;
        o += "<Relationships xmlns=\"";
        o += kPackageRelNs;
        o += "\">";
        relationship(o, 1, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
                     "xl/workbook.xml");
        relationship(o, 2, "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                     "docProps/core.xml");
        relationship(o, 3, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
                     "docProps/app.xml");
        if (!properties_.empty())
            relationship(o, 4, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties",
                         "docProps/custom.xml");
        o += "</Relationships>";
        part.end();
    }
};

// The package as written is read back before it gets its name: every part
// must be there with the sizes written, or the disk lost some of it.
void verifyPackage(const std::string& path, const std::string& target, const std::vector<ZipWriter::Entry>& parts) {
    auto damaged = [&] {
        throw XlsxError("Die Mappe " + quoted(target) +
                        " kann nicht gespeichert werden: die geschriebene Datei ist unvollständig.");
    };
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z) damaged();
    bool ok = zip_get_num_entries(z, 0) == static_cast<zip_int64_t>(parts.size());
    for (std::size_t i = 0; ok && i < parts.size(); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        ok = zip_stat_index(z, i, 0, &st) == 0 && parts[i].name == st.name && st.size == parts[i].size &&
             st.comp_size == parts[i].compressed && st.crc == parts[i].crc;
    }
    zip_discard(z);
    if (!ok) damaged();
}

}  // namespace

void saveXlsx(Workbook& wb, const std::string& path, bool replace) {
    if (path.empty()) throw FileError("Kein Dateiname für die Mappe angegeben.");
    evaluateFormulas(wb);
    AtomicFile file(path, replace);
    std::vector<ZipWriter::Entry> parts;
    {
        Writer w(wb, path, file);
        w.run();
        parts = w.entries();
    }
    verifyPackage(file.tempPath(), path, parts);
    file.commit();
}

}  // namespace lv::xl
