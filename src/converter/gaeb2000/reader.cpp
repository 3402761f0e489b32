// The GAEB 2000 reader, its frame: the file cut into sections, the header
// sections, the texts before the bill and the workbook rows. reader_bill.cpp
// reads the areas and positions.
#include "converter/gaeb2000/reader.hpp"

#include <algorithm>

#include "converter/convert.hpp"
#include "converter/gaeb2000/finishing.hpp"
#include "converter/gaeb2000/reader_lines.hpp"
#include "converter/gaeb2000/rtf.hpp"
#include "converter/gaeb2000/tagged_text.hpp"
#include "platform/codepage.hpp"
#include "platform/text.hpp"

namespace lv::gaeb2000 {

namespace {

using Index = LineStore::Index;

// The lines of a rendered text joined as a text control gives them back.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string r;
    // The last line gets its line break too, so that a heading appended to NotesText afterwards
    // starts on a line of its own.
    for (const std::string& l : lines) r.append(l).append("\r\n");
    return r;
}

// Whether a collected text, from its key on, is RTF.
bool rtfAfterKey(std::string_view s, std::string_view key) {
    const std::size_t k = findAsciiNoCase(s, key);
    if (k == std::string_view::npos) return false;
    const std::string_view rest = trimLeftControls(s.substr(k + key.size()));
    return rest.substr(0, 5) == "{\\rtf";
}

// A header value for the tender facts: the key and "[end]" removed, blanks
// trimmed; empty when the block has no such key.
std::string factValue(const LineStore& block, std::string_view key) {
    const Index i = block.find(key);
    // A key without a value also gives an empty text, so callers can't tell it from a missing key.
    return i == -1 ? std::string() : std::string(trimBlanks(KeyValue(block.at(i), key)));
}

bool allDigits(std::string_view s) {
    // True for an empty text as well, so an empty part of a number doesn't count as having
    // letters.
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

// Translates the code of the [Bedarf] line into the label shown and two flags: whether the
// position is left without a total, and whether it is an alternative. The codes are compared with
// their case, so "e" is not "E".
PositionKind positionKind(bool hasBedarfLine, const std::string& bedarf) {
    if (!hasBedarfLine || bedarf.empty()) return {"*** Normalposition, Typ NNN", false};
    if (bedarf == "E") return {"*** Bedarfsposition ohne G-Preis, Typ NEN", true};
    if (bedarf == "M") return {"*** Bedarfsposition mit G-Preis, Typ NMN", false};
    if (bedarf == "A") return {"*** Alternativposition, Typ ANN", false, true};
    // The base position is the one built unless an alternative is chosen:
    // its total belongs in the sum.
    if (bedarf == "G") return {"*** Grundposition, Typ GNN", false};
    // An unknown code becomes its own label, and the position gets no total.
    return {bedarf, true};
}

Gaeb2000Reader::Gaeb2000Reader(ConverterLayout& layout, std::string bytes, std::string inputPath)
    : rows(layout.rows),
      L(layout),
      dlg(layout.dlg),
      opt(layout.opt),
      bytes_(std::move(bytes)),
      inputPath_(std::move(inputPath)) {}

// ------------------------------------------------------------ workbook rows

void Gaeb2000Reader::headerCell(int row, std::string_view label, std::string_view value) {
    L.headerLine(row, label, value);
}

void Gaeb2000Reader::headingRow(const std::string& text) { L.headingRow(text); }

// Writes one line into column B at PosRow and steps on. The text isn't passed through fitCell; the
// callers in this reader split it into short rows first.
void Gaeb2000Reader::textRow(std::string_view text) {
    L.text(*L.Positionsteil, rows.PosRow, 2, text);
    ++rows.PosRow;
}

void Gaeb2000Reader::subtotalFormula() {
    // When no formula was written the counters stay as they are, so the next subtotal uses the
    // same row.
    if (!L.subtotalFormula()) return;
    dlg.pump();
    ++rows.SumRow;
    // Zero marks the area as closed: Positionen adds no further subtotal until area has written a
    // new heading.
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

template <class Change> void Gaeb2000Reader::remember(Change&& change) {
    TenderFacts facts = L.wb.tenderFacts();
    change(facts);
    L.wb.setTenderFacts(std::move(facts));
}

// Notes for each dot-separated part of a number whether it ever had letters and how long it grew.
// "01.02.A" leaves parts 0 and 1 as digits with length 2 and marks part 2 as having letters, with
// length 1. The vectors grow to the deepest number met.
void Gaeb2000Reader::notePositionParts(std::string_view number) {
    std::size_t part = 0;
    for (;;) {
        const std::size_t dot = number.find('.');
        if (partHasLetters_.size() <= part) {
            partHasLetters_.resize(part + 1, false);
            partLength_.resize(part + 1, 0);
        }
        // Without a dot the count is npos, so the rest of the number is taken as the last part.
        const std::string_view text = trimBlanks(number.substr(0, dot));
        if (!allDigits(text)) partHasLetters_[part] = true;
        partLength_[part] = std::max(partLength_[part], static_cast<int>(utf8Length(text)));
        if (dot == std::string_view::npos) break;
        number.remove_prefix(dot + 1);
        ++part;
    }
}

// Adjusts the levels declared by the mask to the numbers the positions really carried. A level
// declared with length 2 becomes 3 when a part "001" was met, and one with letters is no longer
// numeric. Levels without a counterpart in the numbers keep their declared values.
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

// Reports a begin marker without its end and notes that reading was cut short. It doesn't throw,
// so the caller has to leave its own loop; the workbook is still finished, and gaeb2k_start then
// returns Stopped.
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
        {&Gaeb2000Reader::GaebInfo, "Fehler bei GAEBInfo"},
        {&Gaeb2000Reader::PrjInfo, "Fehler bei PrjInfo"},
        {&Gaeb2000Reader::VergabeInfo, "Fehler bei VergabeInfo"},
        {&Gaeb2000Reader::Auftraggeber, "Fehler bei Auftraggeber"},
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
    // Nothing is read from this block; moving it out keeps its lines away from the searches that
    // follow.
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
        missingEnd(
            beginMarker, endMarker,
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
    while (textBlock("#begin[ZusText]", "#end[ZusText]", "#begin[LV]", true)) {}
}

void Gaeb2000Reader::HauptHinweistext() {
    while (textBlock("#begin[Hinweis]", "#end[Hinweis]", "#begin[LVBereich]", false)) {}
}

void Gaeb2000Reader::notesRows(const std::vector<std::string>& lines, const char* contextLong,
                               const char* contextRest) {
    // Each row is guarded separately, so a row that can't be written is reported and the others
    // still follow.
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

namespace {

// Fits the reader to the converter's common interface. It holds the input until read is called and
// offers a line count for the progress display before that.
class Reader : public ConverterReader {
public:
    explicit Reader(ReaderInput&& in) : in_(std::move(in)) {
        // the lines of the file, until the reader has counted them itself
        lines_ = static_cast<long>(countByte(in_.bytes, '\n'));
    }
    std::optional<long> progressMaximum() const override { return lines_; }
    ReaderEnd read(xl::Workbook& wb, Dialogs& dlg, const ConverterOptions& opt) override {
        ConverterLayout layout(wb, dlg, opt, gaeb2000Variant());
        // The bytes are moved out, so read works only once per object; this is also why the lines
        // are counted in the constructor. The layout is declared first because it has to outlive
        // the reader that works on it.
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
