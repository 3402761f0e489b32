// The GAEB 2000 reader, its bill: the areas and the positions in them, their
// short and long texts and sub-descriptions.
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

using Index = LineStore::Index;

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
// The area's number and label taken from its own lines (before its first
// nested area or position), and its heading row when it has both.
void Gaeb2000Reader::areaHeading(LineStore& lines, bool main) {
    std::string oz, label;
    Index limit = -1;
    for (std::string_view m : {"#begin[LVBereich]", "#begin[Position]"}) {
        const Index i = lines.find(m);
        if (i != -1 && (limit == -1 || i < limit)) limit = i;
    }
    auto own = [&](Index i) { return i != -1 && (limit == -1 || i < limit); };

    if (const Index f = lines.find("[OZ]"); own(f)) {
        oz = main ? cut(trimBlanks(cut(KeyValue(lines.at(f), "[OZ]", 20), 20)), 20)
                  : cut(KeyValue(lines.at(f), "[OZ]", 20), 20);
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
}

// The nested areas, each with its own lines, taken out of the area's.
std::vector<LineStore> Gaeb2000Reader::nestedAreas(LineStore& lines) {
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
    return nested;
}

void Gaeb2000Reader::area(LineStore& lines, int depth) {
    const bool main = depth == 1;
    areaHeading(lines, main);

    // Nested areas, each with its own lines.
    std::vector<LineStore> nested = nestedAreas(lines);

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
        if (rtfMode)
            t += asInFile(memo, i);
        else
            t += memo.at(i);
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

            L.guard("GAEB2000-Modul \"Positionen\", Abschnitt: Position einfügen\n\n", [&] { positionRow(f, kind); });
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
        dlg.error(cut("GAEB2000-Modul \"Positionen\", Position: " + posOz_, 79) + "\n\n" + failureClassName(e) + " : " +
                  e.what());
    }
    L.guard("GAEB2000-Modul \"Positionen\", Abschnitt: Teilsummenformel einfügen\n\n", [&] {
        if (opt.subtotalSheet && L.Teilsummen && rows.AreaStartRow > 0 && rows.LastPosRow >= rows.AreaStartRow)
            subtotalFormula();
    });
}

}  // namespace lv::gaeb2000
