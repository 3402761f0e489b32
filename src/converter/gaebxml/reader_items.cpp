// The GAEB DA XML reader, its items: an item or markup item read into its
// rows, the markup formulas, the texts and the rows they are written to.
#include "converter/gaebxml/reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "converter/convert.hpp"
#include "converter/gaebxml/lines.hpp"
#include "converter/gaebxml/values.hpp"
#include "platform/text.hpp"

namespace lv::gaebxml {

// ---------------------------------------------------------------- items

void GaebXmlReader::PositionNeu(XmlNode itemList) {
    subtotalPending_ = false;
    list_.clear();
    if (!itemList.hasChildNodes()) return;
    for (XmlNode item : itemList.children()) {
        const std::string_view name = item.localName();
        const bool markup = name == "MarkupItem";
        if (!markup && name != "Item") continue;
        const std::optional<std::string_view> id = item.attribute("ID");
        const std::optional<std::string_view> rnoPart = item.attribute("RNoPart");
        if (!(id && rnoPart)) continue;
        // One faulty item does not cost the items after it.
        try {
            if (markup)
                writeMarkup(item, *id, *rnoPart);
            else
                writeItem(item, *id, *rnoPart);
        } catch (const std::exception& e) {
            dlg.error(failureText("Fehler bei der Verarbeitung der Position " + ItemOz + "\n\n", e));
        }
    }
    // The formula goes into the row the category walk then labels
    // (itemListDone), which also moves SumRow on.
    if (opt.subtotalSheet && L.subtotalFormula()) {
        dlg.pump();
        subtotalPending_ = true;
        rows.AreaStartRow = 0;
        rows.LastPosRow = 0;
    }
}

// The item's values as the file writes them, cut to their field widths.
GaebXmlReader::ItemValues GaebXmlReader::readItemValues(XmlNode I, std::string_view id, std::string_view rnoPart) {
    ItemValues v;
    try {
        ItemOz = itemNumber(I, rnoPart);
        // A bid read back keeps the quantity and unit it states.
        v.quantity = cut(I.child("Qty").text(), 50);
        v.unit = cut(I.child("QU").text(), 50);
        if (std::optional<XmlNode> up = I.find("UP")) v.unitPrice = cut(up->text(), 100);
        if (phase84_)
            if (std::optional<XmlNode> it = I.find("IT")) v.total = cut(it->text(), 100);
        for (std::size_t k = 1; k <= L.components.size(); ++k)
            v.components.push_back(cut(orEmpty(I.value("UPComp" + std::to_string(k))), 100));
    } catch (const std::exception&) {
        dlg.error("Fehler bei der Ermittlung von\n ItemLength " + std::string(rnoPart) + "\n" + "Menge bei ID " +
                  std::string(id));
    }
    return v;
}

// The item's kind from its marks; whether it is a lump sum and counts for
// the markups.
void GaebXmlReader::readItemKind(XmlNode I, ItemCells& c, bool& lumpSum, bool& marked) {
    try {
        ItemMarks marks;
        marks.lumpSum = lumpSum = isYes(I.value("LumpSumItem"));
        marks.hourIt = isYes(I.value("HourIt"));
        marks.notOffered = isYes(I.value("NotOffered"));
        marks.notApplicable = notApplicable_ || isYes(I.value("NotAppl"));
        c.bidderQuantity = isYes(I.value("QtyTBD"));
        marked = isYes(I.value("MarkupIt"));
        c.kind = itemKind(I.value("Provis"), I.value("ALNSerNo"), phase84_, marks);
        c.notCounted = c.kind.alternative || marks.notApplicable;
    } catch (const std::exception&) {
        dlg.error("Fehler bei der Ermittlung der Positionsart");
    }
}

// The item's numbers read from its values; one that is no number is said.
void GaebXmlReader::itemNumbers(const ItemValues& v, bool lumpSum, ItemCells& c) {
    // A quantity that is no number leaves the quantity empty; a lump sum
    // without one is one unit, so that its total is its price.
    try {
        c.quantity = xmlNumber(v.quantity);
    } catch (const std::exception&) {
        if (lumpSum && v.quantity.empty()) c.quantity = 1;
    }
    c.unit = v.unit;
    if (!v.unitPrice.empty()) {
        try {
            c.unitPrice = xmlNumber(v.unitPrice);
            // a bid that states no quantity: it follows from total and price
            c.bidQuantity = phase84_ && *c.unitPrice > 0 && !c.quantity;
        } catch (const std::exception& e) {
            dlg.error(failureText("Der Einheitspreis der Position " + ItemOz + " ist keine Zahl.\n\n", e));
        }
    }
    c.totalFormula = !c.kind.NoTotal && !phase84_;
    if (phase84_ && !v.total.empty()) {
        try {
            c.total = xmlNumber(v.total);
        } catch (const std::exception& e) {
            dlg.error(failureText("Der Gesamtbetrag der Position " + ItemOz + " ist keine Zahl.\n\n", e));
        }
    }
    if (!L.components.empty()) {
        double sum = 0;
        for (const std::string& text : v.components) {
            std::optional<double> value;
            if (!text.empty()) {
                try {
                    value = xmlNumber(text);
                    sum += *value;
                } catch (const std::exception& e) {
                    dlg.error(failureText("Ein Preisanteil der Position " + ItemOz + " ist keine Zahl.\n\n", e));
                }
            }
            c.components.push_back(value);
        }
        // A bid's unit price stays the file's unless its components make it.
        if (phase84_)
            c.componentSum =
                c.unitPrice && std::llround(sum * 100) == std::llround(*c.unitPrice * 100) &&
                std::any_of(c.components.begin(), c.components.end(), [](auto& x) { return x.has_value(); });
    }
}

void GaebXmlReader::writeItem(XmlNode I, std::string_view id, std::string_view rnoPart) {
    ItemOz.clear();
    const ItemValues values = readItemValues(I, id, rnoPart);
    ItemCells c;
    bool lumpSum = false, marked = false;
    readItemKind(I, c, lumpSum, marked);

    rows.LastPosRow = rows.PosRow;
    const int r = rows.PosRow;
    c.oz = ItemOz;
    itemNumbers(values, lumpSum, c);
    itemRow(r, c);
    rememberId(ItemOz, id);
    rememberItemPart(I, rnoPart);
    // the bid keeps the ID of the item's description
    if (const auto descriptionId = I.child("Description").attribute("ID");
        descriptionId && !descriptionId->empty() && !ItemOz.empty())
        descriptionIds_.emplace_hint(descriptionIds_.end(), ItemOz, std::string(*descriptionId));
    const bool base = (c.totalFormula || c.total) && !c.notCounted;
    list_.push_back(ListEntry{r, false, base, marked});
    itemRows_.emplace(id, ItemRow{r, base});
    rows.PosRow = r + 1;
    if (bidderWord_ && !ItemOz.empty()) bidderComplements(I.child("Description"), 0);
    itemTexts(I);
}

void GaebXmlReader::rememberItemPart(XmlNode I, std::string_view rnoPart) {
    const int length = static_cast<int>(tryStrToInt(mask.ItemLength).value_or(0));
    const std::string_view index = orEmpty(I.attribute("RNoIndex"));
    // The index is padded only where the breakdown has an index level.
    const std::string shownIndex =
        index.empty() || mask.IndexLength == "0"
            ? std::string(index)
            : funcFormatItem(index, static_cast<int>(tryStrToInt(mask.IndexLength).value_or(0)));
    rememberPart(ItemOz, rnoPart, funcFormatItem(rnoPart, length), index, shownIndex);
}

std::string GaebXmlReader::itemNumber(XmlNode I, std::string_view rnoPart) {
    std::string oz = CategoryPrefix + funcFormatItem(rnoPart, static_cast<int>(StrToInt(mask.ItemLength)));
    if (std::optional<std::string_view> index = I.attribute("RNoIndex")) {
        // Without an index level the index follows the item's number
        // directly, as GAEB 2000 files write it (0003.0040A), so that two
        // items told apart by their index stay apart.
        if (mask.IndexLength == "0")
            oz += *index;
        else
            oz += "." + funcFormatItem(*index, static_cast<int>(StrToInt(mask.IndexLength)));
    }
    return cut(oz, 100);
}

// The rows the markup applies to, when not its list of items.
void GaebXmlReader::markupRuns(Markup& m, const std::string& type) {
    // A list of items applies the markup to them wherever they stand; else
    // it applies to the items of its list before it, back to the list's
    // start or the markup before them: markups that follow each other share
    // their items, and "IdentAsMark" takes only the items marked for it.
    m.byList = type == "LISTINSUBQTY" || (type.empty() && !m.refs.empty());
    if (!m.byList) {
        std::size_t k = list_.size();
        while (k > 0 && list_[k - 1].markup) --k;
        std::size_t first = k;
        while (first > 0 && !list_[first - 1].markup) --first;
        // items next to each other in the list make one range
        for (std::size_t i = first; i < k; ++i) {
            const ListEntry& e = list_[i];
            const bool takes = e.base && (type != "IDENTASMARK" || e.marked);
            if (!takes) continue;
            if (i > first && !m.runs.empty() && m.runs.back().second == list_[i - 1].row)
                m.runs.back().second = e.row;
            else
                m.runs.emplace_back(e.row, e.row);
        }
    }
}

// The markup's row: its number, percentage, amount and the sum it applies to.
void GaebXmlReader::markupCells(int r, const std::string& percent, const std::string& amount, const std::string& base,
                                Markup& m) {
    xl::Worksheet& ws = *L.Positionsteil;
    L.select(ws);
    L.text(ws, r, 1, ItemOz);
    L.text(ws, r, 4, "%");
    const int input = opt.calculationColumns ? 7 : 5;
    double rate = 0;
    if (!percent.empty()) {
        try {
            rate = xmlNumber(percent);
        } catch (const std::exception& e) {
            dlg.error(failureText("Der Zuschlag der Position " + ItemOz + " ist keine Zahl.\n\n", e));
        }
    }
    ws.setNumber(r, input, rate);
    L.markInput(ws, r, input);
    // The factor is for prices; a percentage goes over as entered.
    if (opt.calculationColumns) ws.setFormula(r, 5, f_.make("=$G$", r, ""));
    if (!amount.empty()) {
        try {
            ws.setNumber(r, 6, xmlNumber(amount));
            m.amountRead = true;
        } catch (const std::exception& e) {
            dlg.error(failureText("Der Gesamtbetrag der Position " + ItemOz + " ist keine Zahl.\n\n", e));
        }
    }
    // The sum the markup applies to stands in column C, as a bid states it.
    if (m.amountRead && !base.empty()) {
        try {
            ws.setNumber(r, 3, xmlNumber(base));
            ws.cells(r, 3).numberFormat(L.PriceFormat);
        } catch (const std::exception& e) {
            dlg.error(failureText("Die Zuschlagssumme der Position " + ItemOz + " ist keine Zahl.\n\n", e));
        }
    }
}

void GaebXmlReader::writeMarkup(XmlNode I, std::string_view id, std::string_view rnoPart) {
    ItemOz.clear();
    Markup m;
    std::string type, percent, amount, base;
    try {
        ItemOz = itemNumber(I, rnoPart);
        type = upperAscii(orEmpty(I.value("MarkupType")));
        percent = cut(orEmpty(I.value("Markup")), 100);
        if (phase84_) {
            amount = cut(orEmpty(I.value("IT")), 100);
            base = cut(orEmpty(I.value("ITMarkup")), 100);
        }
        for (XmlNode sub : I.children("MarkupSubQty")) {
            const std::optional<std::string_view> ref = sub.child("RefItem").attribute("IDRef");
            if (ref && !ref->empty()) m.refs.emplace_back(std::string(*ref), cut(orEmpty(sub.value("SubQty")), 50));
        }
    } catch (const std::exception& e) {
        dlg.error(failureText("Fehler bei der Ermittlung der Zuschlagsposition " + ItemOz + "\n\n", e));
    }
    rows.LastPosRow = rows.PosRow;
    const int r = rows.PosRow;
    m.row = r;
    m.oz = ItemOz;
    markupRuns(m, type);
    markupCells(r, percent, amount, base, m);
    L.countTotal(r, notApplicable_ ? PositionTotal::NotCounted : PositionTotal::Counted);
    L.kindMarkerRow(r, markupKind(notApplicable_));
    dlg.pump();
    rememberId(ItemOz, id);
    rememberItemPart(I, rnoPart);
    list_.push_back(ListEntry{r, true, false, false});
    markups_.push_back(std::move(m));
    rows.PosRow = r + 1;
    itemTexts(I);
}

void GaebXmlReader::markupFormulas() {
    xl::Worksheet& ws = *L.Positionsteil;
    std::string f, base;
    char digits[16];
    auto number = [&](std::string& s, int n) {
        s.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    };
    auto cellF = [&](int row) {
        if (!base.empty()) base += '+';
        base += "$F$";
        number(base, row);
    };
    for (const Markup& m : markups_) {
        if (m.amountRead) continue;
        base.clear();
        if (!m.byList) {
            for (const auto& [a, b] : m.runs) {
                if (a == b) {
                    cellF(a);
                    continue;
                }
                if (!base.empty()) base += '+';
                base += "SUM($F$";
                number(base, a);
                base += ":$F$";
                number(base, b);
                base += ')';
            }
        } else {
            for (const auto& [id, sub] : m.refs) {
                const auto it = itemRows_.find(id);
                if (it == itemRows_.end()) {
                    dlg.warning("--- GAEB XML ---\nDie Zuschlagsposition " + m.oz + " nennt die Position mit der ID " +
                                id + ", die es im Leistungsverzeichnis nicht gibt;\nder Zuschlag gilt ohne sie.");
                    continue;
                }
                if (!it->second.base) continue;
                if (sub.empty()) {
                    cellF(it->second.row);
                    continue;
                }
                // a part of the item's quantity at its unit price
                try {
                    const double q = xmlNumber(sub);
                    char text[32];
                    const auto end = std::to_chars(text, text + sizeof text, q).ptr;
                    if (!base.empty()) base += '+';
                    base += "ROUND(";
                    base.append(text, end);
                    base += "*$E$";
                    number(base, it->second.row);
                    base += ",2)";
                } catch (const std::exception&) {
                    cellF(it->second.row);
                }
            }
        }
        // Column C holds the sum the markup applies to (a bid states it as
        // its own value), and the amount is that sum times the percentage,
        // as a position's total is quantity times unit price.
        if (base.empty()) {
            ws.setNumber(m.row, 3, 0);
        } else {
            f.assign("=");
            f += base;
            ws.setFormula(m.row, 3, f);
        }
        ws.cells(m.row, 3).numberFormat(L.PriceFormat);
        ws.setFormula(m.row, 6,
                      opt.roundPrices ? f_.make("=ROUND($C$", m.row, "*$E$", m.row, "/100,2)")
                                      : f_.make("=$C$", m.row, "*$E$", m.row, "/100"));
    }
}

void GaebXmlReader::itemTexts(XmlNode I) {
    const XmlNode description = I.child("Description");
    const XmlNode complete = description.child("CompleteText");

    // Short text: every paragraph and complement of the outline text.
    if (!PositionsTexte(complete.child("OutlineText").child("OutlTxt")))
        PositionsTexte(description.child("OutlineText").child("OutlTxt"));

    // Long text and text complements, in document order; in a bid, the
    // bidder's comments after them.
    if (!opt.onlyShortTexts) {
        rows.TextGroupStart = rows.PosRow;
        longText(complete.child("DetailTxt"));
        for (XmlNode comment : I.children("BidComm")) PositionsTexte(comment);
    }

    // Sub-description: its short text, then its long text.
    const XmlNode sub = I.child("SubDescr").child("Description").child("CompleteText");
    const XmlNode subOutline = sub.child("OutlineText").child("OutlTxt");
    std::vector<std::string> subShort = textLines(subOutline, "Fehler bei der Ermittlung des Positionstextes");
    if (!subShort.empty()) {
        subDescriptionHeading();
        writeLines(subShort);
    }
    if (opt.onlyShortTexts) return;
    longText(sub.child("DetailTxt"));
    groupTextBlock();
}

void GaebXmlReader::longText(XmlNode detail) {
    for (XmlNode t : detail.children()) {
        const std::string_view name = t.localName();
        if (name == "Text")
            PositionsTexte(t);
        else if (name == "TextComplement")
            ZusatzTexte(t);
    }
}

// ---------------------------------------------------------------- text writers

std::vector<std::string> GaebXmlReader::textLines(XmlNode text, const char* unreadable) {
    TextFlow flow([&](const std::exception&) { dlg.error(unreadable); });
    return flow.lines(text);
}

void GaebXmlReader::writeLines(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    L.select(*L.Positionsteil);
    for (const std::string& l : lines) forEachLine140(l, [&](std::string_view line) { textRow(line); });
}

bool GaebXmlReader::PositionsTexte(XmlNode node) {
    if (!node.hasChildNodes()) return false;
    const std::vector<std::string> lines = textLines(node, "Fehler bei der Ermittlung des Positionstextes");
    writeLines(lines);
    return !lines.empty();
}

void GaebXmlReader::ZusatzTexte(XmlNode complement) {
    TextFlow flow([&](const std::exception& e) {
        dlg.error(failureText("Zusatztext-Fehler bei der Verarbeitung von Compl-Abschnitten\n\n", e));
    });
    // A complement of its own stands on a row of its own, after a blank.
    const std::string text = flow.complement(complement);
    if (text.empty()) return;
    writeLines({" " + text});
}

void GaebXmlReader::XMLHinweistext(std::string_view label, XmlNode remarks) {
    L.select(*L.Hinweistext);
    if (!label.empty()) noteRow(label, true);
    dlg.pump();
    remarkNotes(remarks);
}

bool GaebXmlReader::hasRemark(XmlNode parent) {
    for (XmlNode r : parent.children("Remark"))
        if (r.hasChildNodes()) return true;
    return false;
}

void GaebXmlReader::remarkNotes(XmlNode parent) {
    for (XmlNode remark : parent.children("Remark")) remarkNote(remark);
}

void GaebXmlReader::remarkNote(XmlNode remark) {
    // Its short text, when it has one, as a bold title; then its text.
    const XmlNode complete = remark.child("Description").child("CompleteText");
    notesParagraphs(complete.child("OutlineText").child("OutlTxt"), true);
    notesParagraphs(complete.child("DetailTxt"), false);
}

void GaebXmlReader::notesParagraphs(XmlNode text, bool bold) {
    TextFlow flow(
        [&](const std::exception& e) { dlg.error(failureText("Fehler beim Export des Haupthinweistextes.\n\n", e)); });
    for (const std::string& l : flow.lines(text))
        forEachLine140(l, [&](std::string_view line) { noteRow(line, bold); });
}

void GaebXmlReader::XMLHauptHinweistext(XmlNode root) {
    // The preliminary texts of the project and of the award: each outline as
    // a bold heading, then its text.
    for (XmlNode holder : {root.child("PrjInfo"), root.child("Award")}) {
        for (XmlNode add : holder.children("AddText")) {
            L.select(*L.Hinweistext);
            notesParagraphs(add.child("OutlineAddText"), true);
            notesParagraphs(add.child("DetailAddText"), false);
        }
    }
    const XmlNode body = root.child("Award").child("BoQ").child("BoQBody");
    if (!body.hasChildNodes()) return;
    for (XmlNode remark : body.children("Remark")) {
        L.select(*L.Hinweistext);
        remarkNote(remark);
    }
}

// ---------------------------------------------------------------- workbook writes

void GaebXmlReader::headerBlock(std::string_view project, std::string_view projectLabel, std::string_view lvName,
                                std::string_view client) {
    xl::Worksheet& ws = *L.Positionsteil;
    L.select(ws);
    L.headerLine(1, "Projektname:", project);
    L.headerLine(2, "Projektbezeichnung:", projectLabel);
    L.headerLine(3, "LV-Bezeichnung:", lvName);
    L.headerLine(4, "Auftraggeber:", client);
    L.headerLine(5, "OZ-Maske:", mask.OzMask);
    dlg.pump();
    rows.PosRow = kHeaderRow;
    L.columnHeaderTexts(ws);
    ws.columns("C:C").horizontalAlignment(xl::HAlign::Right).numberFormat(L.QuantityFormat);
    ws.columns("E:H").horizontalAlignment(xl::HAlign::Right).columnWidth(10).numberFormat(L.PriceFormat);
    int n = 0;
    L.columnHeaderDecoration(ws, [&] {
        if (++n % 4 == 0) dlg.pump();
    });
    L.componentColumns(ws);
}

void GaebXmlReader::headingRow(std::string_view label) {
    L.headingRow(label);
    rows.AreaStartRow = rows.PosRow;
}

void GaebXmlReader::textRow(std::string_view line) {
    L.text(*L.Positionsteil, rows.PosRow, 2, line);
    ++rows.PosRow;
}

void GaebXmlReader::subDescriptionHeading() {
    // Blue like a heading (not the purple of the other readers' sub-descriptions).
    xl::Worksheet& ws = *L.Positionsteil;
    ws.setText(rows.PosRow, 2, "Unterbeschreibung:");
    ws.cells(rows.PosRow, 2).fontColor(kBlue);
    dlg.pump();
    ++rows.PosRow;
}

void GaebXmlReader::noteRow(std::string_view line, bool bold) { L.noteRow(line, bold); }

void GaebXmlReader::itemRow(int r, const ItemCells& c) {
    xl::Worksheet& ws = *L.Positionsteil;
    L.select(ws);
    L.text(ws, r, 1, c.oz);
    if (c.quantity) ws.setNumber(r, 3, *c.quantity);
    L.text(ws, r, 4, c.unit);
    // the quantity the bidder states is an input cell like the price
    if (c.bidderQuantity) L.markInput(ws, r, 3);
    const int priceCell = opt.calculationColumns ? 7 : 5;
    ws.setNumber(r, priceCell, c.unitPrice.value_or(0));
    if (c.bidQuantity) ws.setFormula(r, 3, f_.make("=$F$", r, "/$E$", r, ""));
    // With components the unit price is their sum, no input of its own.
    const bool components = !L.components.empty();
    if (opt.calculationColumns) {
        if (!components) L.markInput(ws, r, 7);
        L.markInput(ws, r, 8);
        ws.setNumber(r, 8, 1);
        L.unitPriceFormula(ws, r);
    } else {
        if (!phase84_) ws.setNumber(r, 5, 0);
        if (!components) L.markInput(ws, r, 5);
    }
    if (components) L.componentPrices(ws, r, c.components, c.componentSum);
    if (c.totalFormula)
        L.totalFormula(ws, r);
    else if (c.total)
        ws.setNumber(r, 6, *c.total);
    L.countTotal(r, positionTotal(c.totalFormula || c.total, c.notCounted));
    L.kindMarkerRow(r, c.kind.TypeLabel);
    dlg.pump();
}

void GaebXmlReader::groupTextBlock() {
    L.findTextBlockEnd("LV-Bereich");
    if (rows.TextGroupEnd >= rows.TextGroupStart) {
        L.groupTextBlock();
        dlg.pump();
    }
}

}  // namespace lv::gaebxml
