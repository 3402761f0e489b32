#include "converter/gaeb2000/reader.hpp"

#include <algorithm>

#include "converter/convert.hpp"
#include "converter/gaeb2000/finishing.hpp"
#include "converter/gaeb2000/rtf.hpp"
#include "converter/gaeb2000/tagged_text.hpp"
#include "platform/codepage.hpp"
#include "platform/text.hpp"

namespace lv::gaeb2000 {

namespace {

using Index = LineStore::Index;

bool has(std::string_view h, std::string_view n) { return containsAsciiNoCase(h, n); }

std::string_view trimControls(std::string_view s) {
    s = trimLeftControls(s);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
    return s;
}

std::string cut(std::string_view s, std::size_t n) { return std::string(leftChars(s, n)); }

// The lines of a rendered text joined as a text control gives them back.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string r;
    for (const std::string& l : lines) r.append(l).append("\r\n");
    return r;
}

// A line of a store as the file holds it, for a text read as RTF: the
// blanks at its start are text there.
std::string asInFile(const LineStore& store, Index i) {
    return std::string(store.leadingBlanks(i), ' ') + store.at(i);
}

// Whether a collected text, from its key on, is RTF.
bool rtfAfterKey(std::string_view s, std::string_view key) {
    const std::size_t k = findAsciiNoCase(s, key);
    if (k == std::string_view::npos) return false;
    const std::string_view rest = trimLeftControls(s.substr(k + key.size()));
    return rest.substr(0, 5) == "{\\rtf";
}

bool containsMarker(std::string_view line) {
    return has(line, "#begin[") || has(line, "#end[");
}

// A header value for the tender facts: the key and "[end]" removed, blanks
// trimmed; empty when the block has no such key.
std::string factValue(const LineStore& block, std::string_view key) {
    const Index i = block.find(key);
    return i == -1 ? std::string() : std::string(trimBlanks(KeyValue(block.at(i), key)));
}

bool allDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

LayoutVariant gaeb2000Variant() {
    LayoutVariant v;
    v.columnBHeader = "Positiontext";
    v.pageZoom = 65;
    v.widthB = 150;
    v.messagePrefix = "--- GAEB 2000 ---\n";
    return v;
}

PositionKind positionKind(bool hasBedarfLine, const std::string& bedarf) {
    if (!hasBedarfLine || bedarf.empty()) return {"*** Normalposition, Typ NNN", false};
    if (bedarf == "E") return {"*** Bedarfsposition ohne G-Preis, Typ NEN", true};
    if (bedarf == "M") return {"*** Bedarfsposition mit G-Preis, Typ NMN", false};
    if (bedarf == "A") return {"*** Alternativposition, Typ ANN", false, true};
    // The base position is the one built unless an alternative is chosen:
    // its total belongs in the sum.
    if (bedarf == "G") return {"*** Grundposition, Typ GNN", false};
    return {bedarf, true};
}

Gaeb2000Reader::Gaeb2000Reader(ConverterLayout& layout, std::string bytes, std::string inputPath)
    : rows(layout.rows), L(layout), dlg(layout.dlg), opt(layout.opt), bytes_(std::move(bytes)),
      inputPath_(std::move(inputPath)) {}

// ------------------------------------------------------------ workbook rows

void Gaeb2000Reader::headerCell(int row, std::string_view label, std::string_view value) {
    L.headerLine(row, label, value);
}

void Gaeb2000Reader::headingRow(const std::string& text) { L.headingRow(text); }

void Gaeb2000Reader::textRow(std::string_view text) {
    L.text(*L.Positionsteil, rows.PosRow, 2, text);
    ++rows.PosRow;
}

void Gaeb2000Reader::subtotalFormula() {
    if (!L.subtotalFormula()) return;
    dlg.pump();
    ++rows.SumRow;
    rows.AreaStartRow = 0;
    rows.LastPosRow = 0;
}

void Gaeb2000Reader::positionRow(const PositionFields& f, const PositionKind& kind) {
    const int r = rows.PosRow;
    rows.LastPosRow = r;
    xl::Worksheet& ws = *L.Positionsteil;
    L.select(ws);
    L.text(ws, r, 1, f.OZ);
    notePositionParts(f.OZ);
    dlg.pump();
    const char dec = opt.regional.decimal;
    if (ExchangePhase != "84") {
        std::string qty = f.Menge;
        if (const std::size_t dot = qty.find('.'); dot != std::string::npos) qty.replace(dot, 1, 1, dec);
        ws.setNumber(r, 3, StrToFloat(qty, dec));
        L.text(ws, r, 4, f.ME);
        const double ep = f.EP.empty() ? 0 : StrToFloat(f.EP, dec);
        L.positionPrices(ws, r, positionTotal(!kind.NoTotal, kind.alternative));
        if (opt.calculationColumns) ws.setNumber(r, 7, ep);
        L.kindMarkerRow(r, kind.TypeLabel);
    } else {
        L.bidQuantityFormula(ws, r);
        ws.setNumber(r, 5, f.EP.empty() ? 0 : StrToFloat(f.EP, dec));
        const double gb = f.GB.empty() ? 0 : StrToFloat(f.GB, dec);
        ws.setNumber(r, 6, gb);
        L.countTotal(r, positionTotal(true, kind.alternative));
    }
    ++rows.PosRow;
}

// ------------------------------------------------------------ frame

template <class Change>
void Gaeb2000Reader::remember(Change&& change) {
    TenderFacts facts = L.wb.tenderFacts();
    change(facts);
    L.wb.setTenderFacts(std::move(facts));
}

void Gaeb2000Reader::notePositionParts(std::string_view number) {
    std::size_t part = 0;
    for (;;) {
        const std::size_t dot = number.find('.');
        if (partHasLetters_.size() <= part) {
            partHasLetters_.resize(part + 1, false);
            partLength_.resize(part + 1, 0);
        }
        const std::string_view text = trimBlanks(number.substr(0, dot));
        if (!allDigits(text)) partHasLetters_[part] = true;
        partLength_[part] = std::max(partLength_[part], static_cast<int>(utf8Length(text)));
        if (dot == std::string_view::npos) break;
        number.remove_prefix(dot + 1);
        ++part;
    }
}

void Gaeb2000Reader::rememberPartsAsTheyCame() {
    if (L.wb.tenderFacts().breakdown.empty()) return;
    remember([&](TenderFacts& f) {
        for (std::size_t i = 0; i < f.breakdown.size() && i < partHasLetters_.size(); ++i) {
            if (partHasLetters_[i]) f.breakdown[i].numeric = false;
            f.breakdown[i].length = std::max(f.breakdown[i].length, partLength_[i]);
        }
    });
}

void Gaeb2000Reader::progressTo(long position) {
    progress_ = position;
    dlg.setProgress(position, FileLineCount);
}

void Gaeb2000Reader::missingEnd(std::string_view begin, std::string_view end, std::string_view consequence) {
    stopped_ = true;
    dlg.error("--- GAEB 2000 ---\nDie Datei " + inputPath_ + " ist unvollständig: Zu \"" + std::string(begin) +
              "\" fehlt die Endmarke \"" + std::string(end) + "\".\n" + std::string(consequence));
}

void Gaeb2000Reader::STLBBau_weg() {
    try {
        for (Index i = inputLines.last(); i >= 0; --i)
            if (inputLines.first(i) == i && has(inputLines.at(i), "[STLBBau")) inputLines.erase(i);
    } catch (const std::exception&) {
        dlg.error("STLB-Check fehlgeschlagen.");
    }
}

bool Gaeb2000Reader::CutSection(std::string_view begin, std::string_view end, bool dropMarkers) {
    section.clear();
    Index b = -1, e = -1;
    if (!inputLines.empty()) {
        b = inputLines.find(begin);
        e = inputLines.find(end);
    }
    if (b == -1 || e == -1) return false;
    if (e >= b) inputLines.moveTo(b, e, section);
    progressTo(FileLineCount - inputLines.size());
    if (dropMarkers) {
        LineStore kept;
        for (Index i = section.first(); i != -1; i = section.next(i))
            if (!containsMarker(section.at(i))) kept.append(section.take(i));
        section = std::move(kept);
    }
    return true;
}

ReaderEnd Gaeb2000Reader::gaeb2k_start() {
    ExchangePhase.clear();
    xl::Worksheet* pos = nullptr;
    try {
        pos = &L.namePositionsteil();
        if (opt.subtotalSheet) {
            L.addTeilsummenCentred();
            dlg.pump();
        }
        if (opt.exportNotes) {
            L.Hinweistext = &L.addSideSheet(kHinweistext);
            dlg.pump();
        }
    } catch (const std::exception& e) {
        dlg.error(failureText("", e));
        return ReaderEnd::NothingWritten;
    }

    splitLines(textFromUtf8OrCp1252(bytes_), inputLines);
    std::string().swap(bytes_);
    // A file cut off on its way would otherwise pass for a whole bill.
    const long fileLines = inputLines.size();
    const bool closed = inputLines.find("#end[GAEB]") != -1;
    STLBBau_weg();
    FileLineCount = inputLines.size();
    progressTo(0);

    if (const Index dp = inputLines.findExact("[DP]"); dp != -1) {
        std::string v = KeyValue(inputLines.at(dp), "[DP]", 50);
        ExchangePhase = cut(trimBlanks(v), 50);
    }
    if (ExchangePhase != "81" && ExchangePhase != "83" && ExchangePhase != "84") {
        L.status("");
        if (ExchangePhase.empty())
            dlg.error("--- GAEB 2000 ---\rKann die Austauschphase von " + inputPath_ +
                      " nicht ermitteln!\rProgrammabbruch.");
        else
            dlg.error("--- GAEB 2000 ---\rDie Austauschphase " + ExchangePhase + " der Datei " + inputPath_ +
                      " wird nicht unterstützt.\rGelesen werden nur Ausschreibungen und Angebote (Austauschphasen 81, "
                      "83 und 84).\rProgrammabbruch.");
        return ReaderEnd::Refused;
    }
    remember([&](TenderFacts& f) {
        f.format = "GAEB2000";
        f.phase = ExchangePhase;
    });

    L.select(*pos);
    pos->columns("A:B").numberFormat("@");
    pos->columns("A:A").bold();
    dlg.pump();
    gaeb2k_run();
    if (!closed && !stopped_)
        dlg.warning("Die Datei endet vorzeitig: Nach Zeile " + std::to_string(fileLines) +
                    " fehlt die Endmarke \"#end[GAEB]\".\nDie Datei ist vermutlich unvollständig; was nach dieser "
                    "Zeile stand, fehlt in der Arbeitsmappe.");
    return stopped_ ? ReaderEnd::Stopped : ReaderEnd::Finished;
}

void Gaeb2000Reader::gaeb2k_run() {
    rows.PosRow = 1;
    rows.NoteRow = 1;
    rows.SumRow = 2;
    rows.AreaStartRow = 0;
    rows.LastPosRow = 0;
    NotesText.clear();
    section.clear();
    areaLines.clear();
    block.clear();
    notesLines.clear();
    longTextLines.clear();

    struct Handler {
        void (Gaeb2000Reader::*run)();
        const char* message;
    };
    const Handler head[] = {
        {&Gaeb2000Reader::GaebInfo, "Fehler bei GAEBInfo"},   {&Gaeb2000Reader::PrjInfo, "Fehler bei PrjInfo"},
        {&Gaeb2000Reader::VergabeInfo, "Fehler bei VergabeInfo"}, {&Gaeb2000Reader::Auftraggeber, "Fehler bei Auftraggeber"},
        {&Gaeb2000Reader::LVInfo, "Fehler bei LVInfo"},
    };
    for (const Handler& h : head) {
        try {
            (this->*h.run)();
        } catch (const std::exception&) {
            dlg.error(h.message);
        }
    }
    if (opt.exportNotes) {
        try {
            Zusatztext();
            HauptHinweistext();
        } catch (const std::exception&) {
            dlg.error("Fehler bei Zusatz- oder Haupthinweistext");
        }
    }
    try {
        LVBereich();
    } catch (const std::exception&) {
        L.FormatNachFehler();
        dlg.error("Fehler bei LVBereich");
    }

    rememberPartsAsTheyCame();

    inputLines.clear();
    progressTo(FileLineCount);
    dlg.pump();
    finishWorkbook(L);
}

// ------------------------------------------------------------ header sections

void Gaeb2000Reader::GaebInfo() {
    L.guard("Verarbeitungsfehler auf GAEB-Info-Ebene\n\n",
            [&] { CutSection("#begin[GAEBInfo]", "#end[GAEBInfo]", true); });
}

void Gaeb2000Reader::PrjInfo() {
    L.guard("Verarbeitungsfehler auf PRJ-Info-Ebene\n\n", [&] {
        rows.PosRow = 3;
        CutSection("#begin[PrjInfo]", "#end[PrjInfo]", true);
        if (section.empty()) return;
        if (const Index i = section.find("[Bez]"); i != -1) {
            const std::string v = KeyValue(section.at(i), "[Bez]");
            if (!v.empty()) headerCell(1, "Projektname:", v);
        }
        // The sheet shows the project's label as its name; the bid names
        // the project as the tender did.
        remember([&](TenderFacts& f) {
            f.projectName = factValue(section, "[Name]");
            f.projectLabel = factValue(section, "[Bez]");
            f.currency = factValue(section, "[Wae]");
            f.currencyLabel = factValue(section, "[WaeBez]");
        });
    });
}

void Gaeb2000Reader::VergabeInfo() {
    L.guard("Verarbeitungsfehler auf VergabeInfo-Ebene\n\n", [&] {
        if (!CutSection("#begin[VergabeInfo]", "#end[VergabeInfo]", true)) return;
        // The award's currency, where the tender names one, is the bid's.
        const std::string currency = factValue(section, "[Wae]");
        if (currency.empty()) return;
        const std::string label = factValue(section, "[WaeBez]");
        remember([&](TenderFacts& f) {
            f.currency = currency;
            f.currencyLabel = label;
        });
    });
}

void Gaeb2000Reader::Auftraggeber() {
    L.guard("GAEB2000-Modul \"Arbeitgeber\", Abschnitt 1\n\n", [&] {
        std::string name;
        if (!CutSection("#begin[AG]", "#end[AG]", false)) return;
        L.select(*L.Positionsteil);
        if (!section.empty())
            if (const Index i = section.find("[Name1]"); i != -1)
                name = cut(KeyValue(section.at(i), "[Name1]", 150), 150);
        if (!name.empty()) headerCell(4, "Auftraggeber:", name);
        remember([&](TenderFacts& f) { f.client = std::string(trimBlanks(name)); });
    });
    rows.PosRow = 7;
    xl::Worksheet& ws = *L.Positionsteil;
    L.guard("GAEB2000-Modul sa3, Abschnitt 2\n\n", [&] {
        L.columnHeaderTexts(ws);
        dlg.pump();
        ws.columns("C:C").horizontalAlignment(xl::HAlign::Right).numberFormat(L.QuantityFormat);
        ws.columns("E:H").horizontalAlignment(xl::HAlign::Right).columnWidth(10).numberFormat(L.PriceFormat);
    });
    L.guard("GAEB2000-Modul \"Arbeitgeber\", Abschnitt 2\n\n", [&] {
        L.columnHeaderDecoration(ws, [this] { dlg.pump(); });
        rows.PosRow = 8;
    });
}

void Gaeb2000Reader::LVInfo() {
    L.guard("GAEB2000-Modul \"LVInfo\"\n\n", [&] {
        if (!CutSection("#begin[LVInfo]", "#end[LVInfo]", false)) return;
        L.select(*L.Positionsteil);
        if (const Index i = section.find("[Bez]"); i != -1) {
            const std::string label = cut(KeyValue(section.at(i), "[Bez]", 250), 250);
            headerCell(2, "LV-Bezeichnung:", label);
            remember([&](TenderFacts& f) { f.billLabel = std::string(trimBlanks(label)); });
            dlg.pump();
        }
        if (const Index i = section.find("[Datum]"); i != -1) {
            headerCell(3, "LV-Datum:", cut(KeyValue(section.at(i), "[Datum]", 100), 100));
            dlg.pump();
        }
        OzMask.clear();
        // The levels the mask is made of, as the bid's breakdown; none when
        // a length is no whole number.
        std::vector<BreakdownLevel> breakdown;
        bool breakdownSound = true;
        auto level = [&](BreakdownLevel::Type type, const std::string& len) {
            const std::optional<long long> n = tryStrToInt(trimBlanks(len));
            if (!n || *n < 1 || *n > 99) breakdownSound = false;
            breakdown.push_back(BreakdownLevel{type, n ? static_cast<int>(*n) : 0, true, factValue(block, "[Bez]")});
        };
        bool firstStufe = true;
        for (;;) {
            block.clear();
            const Index b = section.find("#begin[LVGlied]");
            const Index e = section.find("#end[LVGlied]");
            if (b == -1 || e == -1 || e < b) break;
            section.moveTo(b, e, block);
            auto length = [&]() -> std::string {
                const Index k = block.find("[Laenge]");
                return k == -1 ? std::string("-") : std::string(trimTrailingBlanks(KeyValue(block.at(k), "[Laenge]")));
            };
            if (block.find("[Typ]LVStufe") != -1 && block.find("[Laenge]") != -1) {
                const std::string len = length();
                if (firstStufe) StrToInt(len);
                firstStufe = false;
                OzMask = cut(OzMask + len, 20);
                level(BreakdownLevel::Type::BoQLevel, len);
            }
            if (block.find("[Typ]Position") != -1 && block.find("[Laenge]") != -1) {
                const std::string len = length();
                StrToInt(len);
                OzMask = cut(OzMask + len, 20);
                level(BreakdownLevel::Type::Item, len);
            }
        }
        block.clear();
        // What is left of the block are the bill's own keys.
        remember([&](TenderFacts& f) {
            f.billName = factValue(section, "[Name]");
            if (breakdownSound) f.breakdown = std::move(breakdown);
        });
        headerCell(5, "OZ-Maske:", OzMask);
    });
}

// ------------------------------------------------------------ texts before the bill

bool Gaeb2000Reader::textBlock(std::string_view beginMarker, std::string_view endMarker, std::string_view stopMarker,
                               bool zus) {
    notesLines.clear();
    std::string s, h;
    const Index b = inputLines.find(beginMarker);
    if (b == -1) return false;
    const Index e = inputLines.findFrom(endMarker, b + 1);
    const Index v = inputLines.find(stopMarker);
    if (e == -1)
        missingEnd(beginMarker, endMarker,
                   zus ? "Die Zusatztexte ab dort werden nicht gelesen." : "Die Hinweistexte ab dort werden nicht gelesen.");
    bool processed = false;
    if (e != -1 && b < e && e < v) {
        processed = true;
        const char* collectContext = zus ? "GAEB2000-Modul, Zusatztext\n\n" : "GAEB2k-Haupthinweistext\n\n";
        L.guard(collectContext, [&] {
            for (Index i = inputLines.first(b); i != -1 && i <= e; i = inputLines.next(i)) {
                const std::string& line = inputLines.at(i);
                if (zus) {
                    L.guard("GAEB2000-Modul, Zusatztext\n\n", [&] {
                        if (has(line, "[Text]")) {
                            h = DeleteLineKey("[end]", DeleteLineKey("[Text]", line)) + "\r\n";
                        } else if (!line.empty() && !containsMarker(line)) {
                            s += line + "\r\n";
                        }
                    });
                } else if (!line.empty() && !containsMarker(line) && !has(line, "[Kurztext]") &&
                           !has(line, "[StLNr]")) {
                    s += line + "\r\n";
                }
            }
            const std::string_view key = zus ? "[TextRTF]" : "[Langtext]";
            if (const std::size_t k = findAsciiNoCase(s, key); k != std::string::npos) s.erase(0, k);
            s = DeleteLineKey(key, s);
            s = DeleteLineKey("[end]", s);
            replaceAll(s, "\\tab", "");
            replaceAll(s, "\t", "");
            notesLines = rtfToText(s);
            if (zus) {
                std::vector<std::string> withTitle = rtfToText(h);
                withTitle.insert(withTitle.end(), notesLines.begin(), notesLines.end());
                notesLines = std::move(withTitle);
            }
        });
        L.guard("GAEB2k-Haupthinweistext\n\n", [&] {
            L.select(*L.Hinweistext);
            notesRows(notesLines, "Positionstexte > 150\n\n", "GAEB2k-Haupthinweistext, Textlänge < 150\n\n");
            dlg.pump();
        });
        L.guard("GAEB2k-Modul\n\nFehler beim Löschen des Bereichs in StringList1\n\n", [&] {
            inputLines.erase(b, e);
            progressTo(FileLineCount - inputLines.size());
        });
    }
    ++rows.NoteRow;
    return processed && v >= b;
}

void Gaeb2000Reader::Zusatztext() {
    while (textBlock("#begin[ZusText]", "#end[ZusText]", "#begin[LV]", true)) {
    }
}

void Gaeb2000Reader::HauptHinweistext() {
    while (textBlock("#begin[Hinweis]", "#end[Hinweis]", "#begin[LVBereich]", false)) {
    }
}

void Gaeb2000Reader::notesRows(const std::vector<std::string>& lines, const char* contextLong,
                               const char* contextRest) {
    for (const std::string& line : lines) {
        const Wrapped w = wrapAtBlanks(line, 150);
        for (std::string_view row : w.rows) L.guard(contextLong, [&] { L.noteRow(row, false); });
        if (!w.rest.empty()) L.guard(contextRest, [&] { L.noteRow(w.rest, false); });
    }
}

void Gaeb2000Reader::Hinweistext(const std::string& abschnitt) {
    try {
        for (;;) {
            notesLines.clear();
            if (section.empty()) break;
            const Index b = section.find("#begin[Hinweis]");
            const Index e = section.find("#end[Hinweis]");
            if (b == -1 && e == -1) break;
            if (b != -1 && (e == -1 || e < b) && section.findFrom("#end[Hinweis]", b + 1) == -1) {
                missingEnd("#begin[Hinweis]", "#end[Hinweis]", "Die Hinweistexte ab dort werden nicht gelesen.");
                break;
            }
            if (b == -1 || e == -1 || b >= e) break;
            L.guard("GAEB2k-Modul\nFehler beim Sammeln des Hinweistextes", [&] {
                // The file's line breaks go with the text: in RTF they end a
                // control word, and a blank at the start of a line is text.
                auto collect = [&](bool rtf) {
                    std::string s;
                    for (Index i = section.first(b); i != -1 && i <= e; i = section.next(i)) {
                        const std::string& line = section.at(i);
                        if (!containsMarker(line) && !has(line, "[Kurztext]") && !has(line, "[StLNr]"))
                            s += (rtf ? asInFile(section, i) : line) + "\r\n";
                    }
                    return s;
                };
                std::string s = collect(false);
                if (rtfAfterKey(s, "[Langtext]")) s = collect(true);
                if (const std::size_t k = findAsciiNoCase(s, "[Langtext]"); k != std::string::npos) s.erase(0, k);
                s = DeleteLineKey("[Langtext]", s);
                s = DeleteLineKey("[end]", s);
                replaceAll(s, "\\tab", "");
                replaceAll(s, "\t", "");
                notesLines = rtfToText(s);
                NotesText += abschnitt + joinLines(notesLines);
            });
            L.guard("GAEB2k-Modul\nFehler beim Löschen des Hinweistextes in StringList2", [&] {
                section.erase(b, e);
                progressTo(progress_ + (e - b));
            });
        }
    } catch (const std::exception& e) {
        dlg.error("Verarbeitungsfehler auf Hinweistext-Ebene, " + abschnitt + "\n\n" + failureClassName(e) + " : " +
                  e.what());
    }
}

// ------------------------------------------------------------ areas

void Gaeb2000Reader::LVBereich() {
    try {
        section.clear();
        for (;;) {
            areaOz_.clear();
            const Index begin = inputLines.empty() ? -1 : inputLines.find("#begin[LVBereich]");
            if (begin == -1) {
                // positions outside any area
                section.clear();
                if (!inputLines.empty()) {
                    areaLines.clear();
                    inputLines.moveTo(inputLines.first(), inputLines.last(), areaLines);
                    Positionen();
                }
                areaLines.clear();
                break;
            }
            const Index end = inputLines.closing(begin, "#begin[LVBereich]", "#end[LVBereich]");
            if (end == -1) {
                missingEnd("#begin[LVBereich]", "#end[LVBereich]",
                           "Die Bereiche und Positionen ab dort werden nicht gelesen.");
                break;
            }
            section.clear();
            inputLines.moveTo(begin, end, section);
            section.erase(section.first());
            section.erase(section.last());
            area(section, 1);
            dlg.pump();
        }
    } catch (const std::exception& e) {
        dlg.error("Verarbeitungsfehler auf LV-Hauptbereich-Ebene" + areaOz_ + "\n\n" + failureClassName(e) + ": " +
                  e.what());
    }
    try {
        if (opt.exportNotes && !NotesText.empty() && L.Hinweistext) {
            notesLines = rtfToText(NotesText);
            L.select(*L.Hinweistext);
            notesRows(notesLines, "Fehler in GAEB2k-Modul/LVBereich/Hinweistext > 150\n\n",
                      "Fehler in GAEB2k-Modul/LVBereich/Hinweistext < 150\n\n");
            L.fitSheet(*L.Hinweistext);
            dlg.pump();
        }
    } catch (const std::exception&) {
        dlg.error("Fehler bei der Verarbeitung des Hinweistextes.");
    }
}

// One area: `lines` holds its lines without its own markers. Its number and
// label come from its own key lines (those before its first nested area or
// position). Positions directly inside the area are read right after its
// heading, then every nested area in file order, at any depth, so that each
// position stands below the heading of the area it belongs to.
void Gaeb2000Reader::area(LineStore& lines, int depth) {
    const bool main = depth == 1;
    std::string oz, label;
    Index limit = -1;
    for (std::string_view m : {"#begin[LVBereich]", "#begin[Position]"}) {
        const Index i = lines.find(m);
        if (i != -1 && (limit == -1 || i < limit)) limit = i;
    }
    auto own = [&](Index i) { return i != -1 && (limit == -1 || i < limit); };

    if (const Index f = lines.find("[OZ]"); own(f)) {
        oz = main ? cut(trimBlanks(cut(KeyValue(lines.at(f), "[OZ]", 20), 20)), 20) : cut(KeyValue(lines.at(f), "[OZ]", 20), 20);
        lines.erase(f);
    }
    areaOz_ = oz;
    std::string_view key = "[Bez]";
    Index k = lines.find(key);
    if (!own(k)) {
        key = "[BezTX]";
        k = lines.find(key);
    }
    if (own(k)) {
        if (main) {
            // A label may run over several lines up to its "[end]".
            Index j = k;
            for (Index i = k; i != -1; i = lines.next(i)) {
                if (i != k && containsMarker(lines.at(i))) break;
                label += lines.at(i);
                j = i;
                if (has(label, "[end]")) break;
            }
            label = DeleteLineKey("[end]", DeleteLineKey(key, label));
            lines.erase(k, j);
        } else {
            label = KeyValue(lines.at(k), key);
            lines.erase(k);
        }
    }

    if (!oz.empty() && !label.empty()) {
        label = main ? std::string(trimBlanks(label)) : std::string(trimTrailingBlanks(label));
        oz = main ? cut(FormatBereich(oz, OzMask), 20) : FormatBereich(oz, OzMask);
        SumBez = cut(label, 150);
        SumOz = oz;
        const std::string heading = cut(cut("LV-Bereich " + oz, 31) + ", ", 33) + label;
        headingRow(heading);
        rows.AreaStartRow = rows.PosRow;
        if (opt.exportNotes) Hinweistext(heading + "\r\n");
    }

    // Nested areas, each with its own lines.
    std::vector<LineStore> nested;
    for (;;) {
        const Index b = lines.find("#begin[LVBereich]");
        if (b == -1) break;
        const Index e = lines.closing(b, "#begin[LVBereich]", "#end[LVBereich]");
        if (e == -1) {
            missingEnd("#begin[LVBereich]", "#end[LVBereich]",
                       "Die Bereiche und Positionen ab dort werden nicht gelesen.");
            lines.erase(b, lines.last());
            break;
        }
        LineStore& child = nested.emplace_back();
        lines.moveTo(b, e, child);
        child.erase(child.first());
        child.erase(child.last());
    }

    if (nested.empty() || lines.find("#begin[Position]") != -1) {
        if (opt.subtotalSheet && !SumBez.empty() && L.Teilsummen) {
            L.subtotalLabel(main ? cut(cut(cut("LV-Bereich " + SumOz, 31) + " ", 32) + SumBez, 182)
                               : cut(cut(SumOz + " ", 21) + SumBez, 171));
            SumOz.clear();
            SumBez.clear();
        }
        if (!main || !lines.empty()) {
            areaLines.clear();
            if (!lines.empty()) lines.moveTo(lines.first(), lines.last(), areaLines);
            Positionen();
        }
    }
    lines.clear();
    for (LineStore& child : nested) {
        area(child, depth + 1);
        child.clear();
    }
}

// ------------------------------------------------------------ positions

std::string Gaeb2000Reader::shortText(LineStore& memo) {
    const Index k = memo.find("[Kurztext]");
    if (k == -1) return {};
    std::string text = DeleteLineKey("[Kurztext]", memo.at(k));
    if (has(text, "[end]")) {
        text = DeleteLineKey("[end]", text);
        memo.erase(k);
    } else {
        // A short text over several lines: the lines joined with one blank,
        // up to the line with "[end]" (never past a marker line).
        Index j = k;
        for (Index i = memo.next(k); i != -1; i = memo.next(i)) {
            const std::string& line = memo.at(i);
            if (containsMarker(line)) break;
            text.append(" ").append(trimControls(line));
            j = i;
            if (has(line, "[end]")) break;
        }
        text = DeleteLineKey("[end]", text);
        memo.erase(k, j);
    }
    return std::string(trimControls(text));
}

void Gaeb2000Reader::shortTextRows(const char* context) {
    L.guard(context, [&] {
        L.select(*L.Positionsteil);
        for (const std::string& line : longTextLines)
            for (std::string_view row : cutIntoPieces(line, 140)) textRow(row);
    });
}

void Gaeb2000Reader::longText(LineStore& memo, bool sub) {
    const Index b = memo.find("#begin[Beschreibung]");
    const Index e = memo.find("#end[Beschreibung]");
    if (b == -1 || e == -1) return;
    const Index rtf = memo.find("{\\rtf");
    const bool rtfMode = rtf != -1 && rtf != memo.first();
    // In RTF the file's line breaks are no text but end a control word, and
    // a blank at the start of a line is text: the lines go over as the file
    // holds them, each with its line break.
    std::string t;
    for (Index i = memo.next(b); i != -1 && i < e; i = memo.next(i)) {
        if (rtfMode) t += asInFile(memo, i);
        else t += memo.at(i);
        t += "\r\n";
    }
    t.erase(0, t.size() - trimLeftControls(t).size());
    const std::size_t k = findAsciiNoCase(t, "[Langtext]");
    if (k == std::string::npos) return;
    t.erase(0, k);
    t = DeleteLineKey("[Langtext]", t);
    t = DeleteLineKey("[end]", t);
    longTextLines = rtfToText(cleanLongText(std::move(t)));
    if (!sub) rows.TextGroupStart = rows.PosRow;
    const char* over = sub ? "Unterpositionstexte > 140\n\n" : "Positionstexte > 140\n\n";
    const char* rest = sub ? "Unterpositionstexte < 150\n\n" : "Positionstexte < 150\n\n";
    for (const std::string& line : longTextLines) {
        const Wrapped w = wrapAtBlanks(line, 140);
        for (std::string_view row : w.rows) L.guard(over, [&] { textRow(row); });
        if (!w.rest.empty()) L.guard(rest, [&] { textRow(w.rest); });
    }
}

void Gaeb2000Reader::subDescriptions() {
    for (;;) {
        const Index m = block.find("#begin[UnterBeschr]");
        if (m == -1) break;
        const Index l = block.findFrom("#end[UnterBeschr]", m + 1);
        if (l == -1) {
            missingEnd("#begin[UnterBeschr]", "#end[UnterBeschr]",
                       "Die Unterbeschreibungen ab dort werden nicht gelesen (Position " + posOz_ + ").");
            break;
        }
        subBlock.clear();
        longTextLines.clear();
        block.moveTo(m, l, subBlock);
        Unterpositionen();
    }
}

void Gaeb2000Reader::Unterpositionen() {
    L.guard("GAEB2000-Modul \"Unterpositionen\", Abschnitt: Unterschlüssel\n\n", [&] {
        auto field = [&](std::string_view key) {
            const Index i = subBlock.find(key);
            if (i == -1) return std::string();
            std::string v = cut(KeyValue(subBlock.at(i), key, 40), 40);
            subBlock.erase(i);
            return v;
        };
        const std::string nr = field("[UbNr]");
        const std::string qty = field("[Menge]");
        const std::string unit = field("[ME]");
        std::string text = cut("Unterposition: " + nr, 55);
        text = cut(text + ", Menge: ", 64);
        text = cut(text + qty, 104);
        text = cut(text + " ", 105);
        text = cut(text + unit, 145);
        L.select(*L.Positionsteil);
        L.subDescriptionRow(text);
        longTextLines = rtfToText(shortText(subBlock));
        shortTextRows("GAEB2000-Modul \"Unterpositionen\", Abschnitt: Kurztext einfügen\n\n");
        longTextLines.clear();
        if (!opt.onlyShortTexts)
            L.guard("GAEB2000-Modul \"Unterpositionen\", Abschnitt: Langtext einfügen\n\n",
                    [&] { longText(subBlock, true); });
    });
    subBlock.clear();
}

void Gaeb2000Reader::Positionen() {
    try {
        for (;;) {
            block.clear();
            longTextLines.clear();
            posOz_.clear();
            if (areaLines.empty()) break;
            const Index b = areaLines.find("#begin[Position]");
            const Index e = areaLines.find("#end[Position]");
            if (b == -1 || e == -1 || b >= e) break;
            const long before = block.size();
            areaLines.moveTo(b, e, block);
            progressTo(progress_ + (block.size() - before - 1));
            block.erase(block.first());
            block.erase(block.last());

            PositionFields f;
            auto field = [&](std::string_view key, std::size_t width, std::string* out) {
                const Index i = block.find(key);
                if (i == -1) return false;
                if (out) *out = cut(KeyValue(block.at(i), key, width), width);
                block.erase(i);
                return true;
            };
            field("[OZ]", 40, &f.OZ);
            posOz_ = f.OZ;
            field("[Menge]", 40, &f.Menge);
            field("[ME]", 40, &f.ME);
            field("[StLNr]", 0, nullptr);
            field("[LangtextTB]", 0, nullptr);
            field("[EP]", 80, &f.EP);
            field("[GB]", 80, &f.GB);
            const std::string kurz = shortText(block);
            f.hasBedarf = field("[Bedarf]", 80, &f.Bedarf);
            longTextLines = rtfToText(kurz);
            const PositionKind kind = positionKind(f.hasBedarf, f.Bedarf);
            f.OZ = cut(FormatPosition(f.OZ, OzMask), 40);
            posOz_ = f.OZ;

            L.guard("GAEB2000-Modul \"Positionen\", Abschnitt: Position einfügen\n\n",
                    [&] { positionRow(f, kind); });
            shortTextRows("GAEB2000-Modul \"Positionen\", Abschnitt: Kurztext einfügen\n\n");
            longTextLines.clear();

            if (!opt.onlyShortTexts) {
                L.guard("GAEB2000-Modul \"Positionen\", Abschnitt: Langtext einfügen\n\n", [&] {
                    L.select(*L.Positionsteil);
                    rows.TextGroupStart = rows.PosRow;
                    longText(block, false);
                    // Sub-descriptions are read whether or not the position
                    // has a long text.
                    subDescriptions();
                    L.findTextBlockEnd("LV-Bereich");
                    // nothing written, nothing to group
                    if (rows.TextGroupEnd >= rows.TextGroupStart) {
                        L.groupTextBlock();
                        dlg.pump();
                    }
                });
            }
        }
    } catch (const std::exception& e) {
        dlg.error(cut("GAEB2000-Modul \"Positionen\", Position: " + posOz_, 79) + "\n\n" + failureClassName(e) +
                  " : " + e.what());
    }
    L.guard("GAEB2000-Modul \"Positionen\", Abschnitt: Teilsummenformel einfügen\n\n", [&] {
        if (opt.subtotalSheet && L.Teilsummen && rows.AreaStartRow > 0 && rows.LastPosRow >= rows.AreaStartRow) subtotalFormula();
    });
}

namespace {

class Reader : public ConverterReader {
public:
    explicit Reader(ReaderInput&& in) : in_(std::move(in)) {
        // the lines of the file, until the reader has counted them itself
        lines_ = static_cast<long>(countByte(in_.bytes, '\n'));
    }
    std::optional<long> progressMaximum() const override { return lines_; }
    ReaderEnd read(xl::Workbook& wb, Dialogs& dlg, const ConverterOptions& opt) override {
        ConverterLayout layout(wb, dlg, opt, gaeb2000Variant());
        Gaeb2000Reader reader(layout, std::move(in_.bytes), in_.path);
        return reader.gaeb2k_start();
    }

private:
    ReaderInput in_;
    long lines_ = 0;
};

}  // namespace

std::unique_ptr<ConverterReader> makeReader(ReaderInput&& input) { return std::make_unique<Reader>(std::move(input)); }

}  // namespace lv::gaeb2000
