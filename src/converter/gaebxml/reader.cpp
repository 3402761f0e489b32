// The GAEB DA XML reader, its frame: the document checked and read, the head,
// the tender facts and the sheets, and the walk through the categories.
// reader_items.cpp reads the items and writes the rows.
#include "converter/gaebxml/reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>

#include "converter/convert.hpp"
#include "converter/gaebxml/lines.hpp"
#include "converter/gaebxml/values.hpp"
#include "platform/text.hpp"

namespace lv::gaebxml {

namespace {

// Whether the start of a file opens an element named GAEB (any case, with
// or without a prefix): the root of a GAEB DA XML file.
bool opensGaebRoot(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 1 << 16);
    for (std::size_t i = head.find('<'); i != std::string_view::npos; i = head.find('<', i + 1)) {
        std::size_t j = i + 1;
        while (j < head.size() && head[j] != ':' && head[j] != '>' && head[j] != '/' &&
               static_cast<unsigned char>(head[j]) > ' ' && j - i < 64)
            ++j;
        std::size_t name = i + 1;
        if (j < head.size() && head[j] == ':') name = j + 1;
        if (name + 4 >= head.size() || !containsAsciiNoCase(head.substr(name, 4), "GAEB")) continue;
        const char after = head[name + 4];
        if (after == '>' || after == '/' || static_cast<unsigned char>(after) <= ' ') return true;
    }
    return false;
}

// A header value for the tender facts, at most n characters; one the header
// block cannot read either (it reports that itself) stays empty.
template <class Read> std::string quietly(std::size_t n, Read&& read) {
    try {
        return cut(orEmpty(read()), n);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

template <class Step> bool GaebXmlReader::guardPlain(const std::string& context, Step&& step) {
    try {
        step();
        return true;
    } catch (const std::exception&) {
        dlg.error(context);
        return false;
    }
}

GaebXmlReader::GaebXmlReader(ConverterLayout& layout, std::string path, std::string bytes)
    : L(layout), dlg(layout.dlg), opt(layout.opt), path_(std::move(path)), bytes_(std::move(bytes)), rows(layout.rows) {
    L.variant.pageZoom = 65;
    L.variant.widthB = 146;
    L.variant.widthC = 10;
    L.variant.widthD = 8;
    L.variant.messagePrefix = "--- GAEB XML ---\n";
}

// ---------------------------------------------------------------- frame

ReaderEnd GaebXmlReader::XML_start() {
    resetState();

    if (bytes_.size() > kMaxFileBytes) {
        dlg.error("--- GAEB XML ---\nDie Datei " + path_ + " ist mit " + std::to_string(bytes_.size() >> 20) +
                  " MB zu groß: umgewandelt werden Dateien bis " + std::to_string(kMaxFileBytes >> 20) +
                  " MB.\nVorgang abgebrochen");
        return ReaderEnd::NothingWritten;
    }
    try {
        prepareSheets();
    } catch (const std::exception& e) {
        dlg.error(failureText("XML-Start\n\n", e));
        return ReaderEnd::NothingWritten;
    }

    std::unique_ptr<XmlDocument> doc = parseDocument();
    if (!doc) return ReaderEnd::NothingWritten;
    std::string().swap(bytes_);
    const XmlNode root = doc->root();
    if (upperAscii(root.name()) != "GAEB") {
        dlg.error("Es ist keine GAEB-XML-Datei\nVorgang abgebrochen\n\nDas Wurzelelement der Datei heißt \"" +
                  std::string(root.name()) + "\", nicht \"GAEB\".");
        return ReaderEnd::NothingWritten;
    }
    const bool screened = L.guard("Es ist keine GAEB-XML-Datei\nVorgang abgebrochen\n\n", [&] {
        mask = funcOZMaske(root);
        ExchangePhase = cut(orEmpty(root.child("Award").value("DP")), 50);
    });
    if (!screened) return ReaderEnd::NothingWritten;
    if (phaseRefused(root)) return ReaderEnd::Refused;
    phase84_ = ExchangePhase == "84";
    rememberTender(root);
    readComponents(root);

    if (const std::optional<ReaderEnd> stopped = readBill(root)) return *stopped;
    storeIds();
    finish();
    return ReaderEnd::Finished;
}

// What a run before left behind, forgotten.
void GaebXmlReader::resetState() {
    rows = RowCursor{};
    ExchangePhase.clear();
    mask = OzBreakdown{};
    CategoryPrefix.clear();
    SumLabel.clear();
    ItemOz.clear();
    notApplicable_ = false;
    list_.clear();
    itemRows_.clear();
    markups_.clear();
    bidder_.clear();
    L.components.clear();
}

// The parsed document, or nullptr when the bytes are no GAEB DA XML file
// (said to the user).
std::unique_ptr<XmlDocument> GaebXmlReader::parseDocument() {
    // A document that cannot be parsed, or whose root is not GAEB, is no
    // GAEB DA XML file: the run says so and keeps nothing of it.
    // A file that opens a GAEB root before the fault is a damaged GAEB file
    // (cut off, or broken on the way), not another kind of XML.
    const bool gaebRoot = opensGaebRoot(bytes_);
    // Most tenders leave nothing to the bidder: their items' descriptions
    // are then not walked for it (the word in UTF-8 or UTF-16, either order).
    using namespace std::string_view_literals;
    bidderWord_ = bytes_.find("Bidder") != std::string::npos || bytes_.find("B\0i\0d\0d\0e\0r"sv) != std::string::npos;
    std::unique_ptr<XmlDocument> doc;
    try {
        doc = std::make_unique<XmlDocument>(XmlDocument::fromBytes(std::move(bytes_)));
    } catch (const XmlError& e) {
        if (gaebRoot)
            dlg.error(failureText("Die GAEB-XML-Datei " + path_ +
                                      " ist beschädigt (unvollständig oder fehlerhaft) und kann nicht gelesen "
                                      "werden.\nVorgang abgebrochen\n\n",
                                  e));
        else
            dlg.error(failureText("Es ist keine GAEB-XML-Datei\nVorgang abgebrochen\n\n", e));
        return nullptr;
    } catch (const std::exception& e) {
        dlg.error(failureText("GAEB XML, Prozedur \"LoadFromFile\"\n", e));
        return nullptr;
    }
    return doc;
}

// Whether the exchange phase is one not read (said to the user).
bool GaebXmlReader::phaseRefused(XmlNode root) {
    static const char* const phases[] = {"80", "81", "82", "83", "84"};
    if (std::none_of(std::begin(phases), std::end(phases), [&](const char* p) { return ExchangePhase == p; })) {
        // Files of other phases hold it under their own element (an invoice
        // under Invoice): name it all the same.
        std::string shown = ExchangePhase;
        if (shown.empty()) {
            try {
                for (XmlNode part : root.children())
                    if (const std::optional<std::string_view> dp = part.value("DP"); dp && !dp->empty()) {
                        shown = cut(*dp, 50);
                        break;
                    }
            } catch (const std::exception&) {
                shown.clear();  // a DP with elements inside tells no phase
            }
        }
        if (shown.empty())
            dlg.error("--- GAEB XML ---\nKann die Austauschphase von " + path_ + " nicht ermitteln!" + "\n" +
                      "Programmabbruch.");
        else
            dlg.error("--- GAEB XML ---\nDie Austauschphase " + shown + " der Datei " + path_ +
                      " wird nicht unterstützt.\nGelesen werden nur Ausschreibungen und Angebote (Austauschphasen 80 "
                      "bis 84).\nProgrammabbruch.");
        return true;
    }
    return false;
}

// The head, the notes and the bill written; how the run ended when a step
// stopped it, else nothing.
std::optional<ReaderEnd> GaebXmlReader::readBill(XmlNode root) {
    try {
        const bool screened = L.guard("Es ist keine GAEB-XML-Datei\nVorgang abgebrochen\n\n", [&] {
            L.select(*L.Positionsteil);
            L.Positionsteil->columns("A:B").numberFormat("@");
            L.Positionsteil->columns("A:A").bold();
            dlg.pump();
        });
        if (!screened) return ReaderEnd::NothingWritten;
        Kopfdaten(root);
        const XmlNode body = root.child("Award").child("BoQ").child("BoQBody");
        if (opt.exportNotes)
            guardPlain("XML-Modul/XML_Start\nFehler beim Export des Haupthinweistextes",
                       [&] { XMLHauptHinweistext(root); });
        guardPlain("XML-Modul/XML_Start\nFehler bei der Verarbeitung des Hauptteils", [&] { Hauptteil(body); });
        markupFormulas();
        if (phase84_) readDiscount(root.child("Award").child("BoQ").child("BoQInfo").child("Totals"));
    } catch (const Abbruch& a) {
        if (a.end == ReaderEnd::Stopped) markupFormulas();
        storeIds();
        return a.end;
    }
    return std::nullopt;
}

void GaebXmlReader::prepareSheets() {
    L.namePositionsteil();
    if (opt.subtotalSheet) L.addTeilsummenCentred();
    if (opt.exportNotes) {
        L.Hinweistext = &L.addSideSheet(kHinweistext);
        dlg.pump();
    }
}

// Walks the BoQBkdn elements that directly follow each other and strings their lengths together in
// document order. Lengths 2, 2, 4 (Item) and 1 (Index) give OzMask "2241", ItemLength "4" and
// IndexLength "1". An element without Length adds no place to the mask.
OzBreakdown GaebXmlReader::funcOZMaske(XmlNode root) {
    OzBreakdown b;
    std::string m;
    for (XmlNode n = root.child("Award").child("BoQ").child("BoQInfo").child("BoQBkdn");
         n && n.isElement() && n.localName() == "BoQBkdn"; n = n.nextSibling()) {
        const std::optional<std::string_view> len = n.value("Length");
        if (!len) continue;
        m += *len;
        const std::string type = upperAscii(orEmpty(n.value("Type")));
        if (type == "ITEM") b.ItemLength = cut(*len, 100);
        if (type == "INDEX") b.IndexLength = cut(*len, 100);
    }
    b.OzMask = cut(m, 100);
    return b;
}

void GaebXmlReader::rememberTender(XmlNode root) {
    TenderFacts f;
    f.format = "GAEBXML";
    f.phase = ExchangePhase;
    f.xmlNamespace = std::string(root.namespaceUri());
    const XmlNode award = root.child("Award");
    const XmlNode boq = award.child("BoQ");
    const XmlNode info = boq.child("BoQInfo");
    const XmlNode prj = root.child("PrjInfo");
    const XmlNode awardInfo = award.child("AwardInfo");
    f.xmlVersion = quietly(10, [&] { return root.child("GAEBInfo").value("Version"); });
    for (XmlNode n : info.children("BoQBkdn")) {
        BreakdownLevel l;
        const std::string type = upperAscii(quietly(20, [&] { return n.value("Type"); }));
        if (type == "LOT")
            l.type = BreakdownLevel::Type::Lot;
        else if (type == "ITEM")
            l.type = BreakdownLevel::Type::Item;
        else if (type == "INDEX")
            l.type = BreakdownLevel::Type::Index;
        else
            l.type = BreakdownLevel::Type::BoQLevel;
        l.length = static_cast<int>(tryStrToInt(quietly(10, [&] { return n.value("Length"); })).value_or(0));
        l.numeric = upperAscii(quietly(10, [&] { return n.value("Num"); })) != "NO";
        l.label = quietly(40, [&] { return n.value("LblBoQBkdn"); });
        f.breakdown.push_back(std::move(l));
    }
    f.projectName = quietly(60, [&] { return prj.value("NamePrj"); });
    f.projectLabel = quietly(100, [&] { return prj.value("LblPrj"); });
    f.billName = quietly(20, [&] { return info.value("Name"); });
    f.billLabel = quietly(100, [&] { return info.value("LblBoQ"); });
    f.billId = quietly(100, [&] { return boq.attribute("ID"); });
    f.currency = quietly(10, [&] { return awardInfo.value("Cur"); });
    f.currencyLabel = quietly(50, [&] { return awardInfo.value("CurLbl"); });
    f.client = quietly(80, [&] { return award.child("OWN").child("Address").value("Name1"); });
    L.wb.setTenderFacts(std::move(f));
}

// An item whose number could not be built arrives with an empty number and leaves no entry,
// because there would be nothing to find it by.
void GaebXmlReader::rememberId(const std::string& number, std::optional<std::string_view> id) {
    if (!id || id->empty() || number.empty()) return;
    // numbers mostly come in ascending order: the hint makes that insertion cheap
    ids_.emplace_hint(ids_.end(), number, std::string(*id));
}

void GaebXmlReader::rememberPart(const std::string& number, std::string_view part, std::string_view shownPart,
                                 std::string_view index, std::string_view shownIndex) {
    if (number.empty() || part.empty() || (part == shownPart && index == shownIndex)) return;
    parts_.emplace_hint(parts_.end(), number, TenderPart{std::string(part), std::string(index)});
}

void GaebXmlReader::readComponents(XmlNode root) {
    const XmlNode info = root.child("Award").child("BoQ").child("BoQInfo");
    int n = static_cast<int>(tryStrToInt(quietly(10, [&] { return info.value("NoUPComps"); })).value_or(0));
    if (phase84_) {
        // A bid names no labels: as many components as its items carry.
        auto walk = [&](auto&& self, XmlNode body, int depth) -> void {
            if (depth > kMaxLevels + 1) return;
            for (XmlNode c : body.children("BoQCtgy")) self(self, c.child("BoQBody"), depth + 1);
            for (XmlNode item : body.child("Itemlist").children("Item"))
                for (int k = kMaxComponents; k > n; --k)
                    if (item.child("UPComp" + std::to_string(k)).exists()) {
                        n = k;
                        break;
                    }
        };
        walk(walk, root.child("Award").child("BoQ").child("BoQBody"), 0);
    }
    n = std::clamp(n, 0, kMaxComponents);
    if (n == 0) return;
    for (int k = 1; k <= n; ++k) {
        std::string label = quietly(60, [&] { return info.value("LblUPComp" + std::to_string(k)); });
        if (label.empty()) label = "Preisanteil " + std::to_string(k);
        L.components.push_back(std::move(label));
    }
    TenderFacts f = L.wb.tenderFacts();
    f.upComponents = L.components;
    L.wb.setTenderFacts(std::move(f));
}

void GaebXmlReader::bidderComplements(XmlNode node, int depth) {
    if (depth > 32) return;  // no description nests this deep
    for (XmlNode c : node.children()) {
        if (!c.isElement()) continue;
        if (c.localName() != "TextComplement") {
            bidderComplements(c, depth + 1);
            continue;
        }
        if (c.attribute("Kind") != std::optional<std::string_view>("Bidder")) continue;
        TextFlow flow([&](const std::exception& e) {
            dlg.error(failureText("Zusatztext-Fehler bei der Verarbeitung von Compl-Abschnitten\n\n", e));
        });
        auto joined = [&](XmlNode text) {
            std::string r;
            for (const std::string& l : flow.lines(text)) r += (r.empty() ? "" : " ") + l;
            return r;
        };
        BidderComplement b;
        b.oz = ItemOz;
        b.markLbl = cut(orEmpty(c.attribute("MarkLbl")), 20);
        b.caption = joined(c.child("ComplCaption"));
        if (b.caption.empty()) b.caption = flow.complement(c);
        if (phase84_) b.entry = joined(c.child("ComplBody"));
        if (const std::optional<std::string_view> id = c.attribute("ID"); id && !id->empty() && !b.markLbl.empty())
            complementIds_.emplace(b.oz + "#" + b.markLbl, std::string(*id));
        bidder_.push_back(std::move(b));
    }
}

void GaebXmlReader::bidderSheet() {
    if (bidder_.empty()) return;
    L.guard("XML-Modul, Tabellenblatt \"Bieterangaben\"\n\n", [&] {
        // after the sheets of the bill, on A4 like them
        xl::Worksheet& ws = L.wb.appendSheet(std::string(kBieterangaben));
        ws.pageSetup().paperSize = xl::xlPaperA4;
        ws.columns("A:A").numberFormat("@");
        // the entries and their numbers stay texts, whatever is typed
        ws.columns("C:D").numberFormat("@");
        ws.range("A1:D1").bold();
        ws.setText(1, 1, "Ordnungszahl");
        ws.setText(1, 2, "Verlangte Angabe");
        ws.setText(1, 3, "Angabe des Bieters");
        ws.setText(1, 4, "Nr.");
        int r = 2;
        for (const BidderComplement& b : bidder_) {
            L.text(ws, r, 1, b.oz);
            L.text(ws, r, 2, b.caption);
            L.text(ws, r, 3, b.entry);
            L.markInput(ws, r, 3);
            L.text(ws, r, 4, b.markLbl);
            ++r;
        }
        L.fitSheet(ws);
        // room to write in, however short the entries read back are
        if (ws.columnWidth(3) < 40) ws.columns("C:C").columnWidth(40);
        dlg.pump();
    });
}

void GaebXmlReader::storeIds() {
    if (!complementIds_.empty()) {
        TenderFacts f = L.wb.tenderFacts();
        f.complementIds.merge(complementIds_);
        complementIds_.clear();
        L.wb.setTenderFacts(std::move(f));
    }
    if (ids_.empty() && parts_.empty() && descriptionIds_.empty()) return;
    TenderFacts f = L.wb.tenderFacts();
    if (f.ids.empty())
        f.ids.swap(ids_);
    else
        f.ids.merge(ids_);
    ids_.clear();
    if (f.parts.empty())
        f.parts.swap(parts_);
    else
        f.parts.merge(parts_);
    parts_.clear();
    if (f.descriptionIds.empty())
        f.descriptionIds.swap(descriptionIds_);
    else
        f.descriptionIds.merge(descriptionIds_);
    descriptionIds_.clear();
    L.wb.setTenderFacts(std::move(f));
}

// Reading and writing are guarded separately, so a faulty value does not cost the header. The
// values are read in order: if the client fails, the bill label is kept while project and project
// label stay empty.
void GaebXmlReader::Kopfdaten(XmlNode root) {
    rows.PosRow = 1;
    std::string lvName, client, project, projectLabel;
    L.guard("XML-Modul, Fehler bei der Ermittlung von Kopfdaten\n\n", [&] {
        lvName = orEmpty(root.child("Award").child("BoQ").child("BoQInfo").value("LblBoQ"));
        client = orEmpty(root.child("Award").child("OWN").child("Address").value("Name1"));
        project = orEmpty(root.child("PrjInfo").value("NamePrj"));
        projectLabel = orEmpty(root.child("PrjInfo").value("LblPrj"));
    });
    L.guard("XML-Modul, Fehler bei der Formatierung von Kopfdaten\n\n",
            [&] { headerBlock(project, projectLabel, lvName, client); });
    // Set outside the guards, so that the items start in the same row even when formatting the
    // header failed.
    rows.PosRow = kFirstDataRow;
}

void GaebXmlReader::readDiscount(XmlNode totals) {
    // The bill's discount, as a bid states it: in percent or as an amount.
    auto number = [&](const char* tag, double& into) {
        const std::string text = cut(orEmpty(totals.value(tag)), 100);
        if (text.empty()) return false;
        try {
            into = xmlNumber(text);
            return true;
        } catch (const std::exception& e) {
            dlg.error(failureText(std::string("Der Wert ") + tag + " der Angebotssumme ist keine Zahl.\n\n", e));
            return false;
        }
    };
    ConverterLayout::DiscountValues d;
    const bool percent = number("DiscountPcnt", d.percent);
    const bool amount = number("DiscountAmt", d.amount);
    if (!percent && !amount) return;
    d.read = true;
    d.beforeKnown = number("Total", d.before);
    L.discount = d;
}

void GaebXmlReader::finish() {
    bidderSheet();
    if (opt.subtotalSheet && L.Teilsummen) {
        if (rows.SumRow < 3) {
            L.deleteSheet(L.Teilsummen);
        } else {
            L.guard("XML-Modul, Formatierung der Teilsummentabelle\n\n", [&] {
                L.finishTeilsummen();
                dlg.pump();
            });
        }
    }
    if (opt.exportNotes && L.Hinweistext) {
        L.guard("XML-Modul, Formatierung der Hinweistexttabelle\n\n", [&] { L.finishHinweistext(); });
    }
    L.guard("Nachlasszeilen\n\n", [&] { L.discountRows(); });
    // column A as wide as the mask's position numbers need
    L.variant.widthA = mask.MaskLength() < 7 ? 18 : 23;
    L.finishPositionsteil("XML-Modul, Seitenlayout-Formatierung\n\n", "GAEB-XML, Layout-Formatierung\n\n", true);
    L.status("Konvertierung abgeschlossen..");
}

// ---------------------------------------------------------------- category walk

std::string GaebXmlReader::categoryLabel(int level, XmlNode c) {
    // The whole label, its spans joined as written and its lines by a blank;
    // a span that cannot be read fails the label.
    TextFlow flow([](const std::exception&) { throw; });
    std::string text;
    for (const std::string& l : flow.lines(c.child("LblTx"))) {
        if (!text.empty()) text += ' ';
        text += l;
    }
    if (text.empty()) return {};
    // Labels below the first level begin with a blank.
    SumLabel = cut(CategoryPrefix + (level == 1 ? " -  " : " ") + text, 140);
    return "LV-Bereich " + CategoryPrefix + " -  " + (level == 1 ? "" : " ") + text;
}

void GaebXmlReader::Hauptteil(XmlNode body) {
    if (std::optional<XmlNode> items = body.find("Itemlist")) {
        L.guard("Hauptroutine-Itemlist\n\n", [&] {
            if (opt.exportNotes && hasRemark(*items)) {
                L.select(*L.Hinweistext);
                remarkNotes(*items);
            }
            PositionNeu(*items);
        });
        return;
    }
    // Every category of the body is walked, however many there are.
    for (XmlNode c : body.children("BoQCtgy")) {
        std::string label;
        bool labelNoted = false;  // the label stands on "Hinweistext"
        notApplicable_ = notApplicable(c);
        try {
            if (c.hasAttribute("ID") && c.hasAttribute("RNoPart")) {
                SumLabel.clear();
                const std::string group = levelGroup(orEmpty(c.attribute("RNoPart")), mask.OzMask, 1);
                CategoryPrefix = cut(group, 100);
                rememberId(CategoryPrefix, c.attribute("ID"));
                rememberPart(CategoryPrefix, orEmpty(c.attribute("RNoPart")),
                             std::string_view(group).substr(0, group.size() - 1));
                try {
                    label = categoryLabel(1, c);
                } catch (const std::exception& e) {
                    dlg.error(failureText(
                        "Kann die LV-Bezeichnung (BoQCtgy) nicht ermitteln\nLV-Bereich " + CategoryPrefix + "\n\n", e));
                }
                markNotApplicable(label);
                headingRow(label);
                if (opt.exportNotes && hasRemark(c.child("BoQBody"))) {
                    XMLHinweistext(label, c.child("BoQBody"));
                    labelNoted = true;
                }
            }
        } catch (const std::exception& e) {
            dlg.error(
                failureText("XML-Modul-Hauptroutine, BoQCtgy-Fehler im LV-Bereich " + CategoryPrefix + "\n\n", e));
        }
        L.guard("XML-Modul-Hauptroutine, Verarbeitungsfehler im Abschnitt \"Subbereich1\"\n\n", [&] {
            const XmlNode cb = c.child("BoQBody");
            if (cb.find("BoQCtgy")) {
                SubBereich(2, cb);
            } else if (const XmlNode items = cb.child("Itemlist"); items.hasChildNodes()) {
                // Items stand where the tender puts them: a list one level
                // above the deepest one gets no invented "00" levels.
                if (opt.exportNotes && hasRemark(items)) {
                    if (labelNoted) {
                        L.select(*L.Hinweistext);
                        remarkNotes(items);
                    } else {
                        XMLHinweistext(label, items);
                    }
                }
                PositionNeu(items);
                itemListDone();
            }
        });
    }
    CategoryPrefix.clear();
    notApplicable_ = false;
}

void GaebXmlReader::SubBereich(int level, XmlNode body) {
    for (XmlNode c : body.children("BoQCtgy")) {
        const std::string parentPrefix = CategoryPrefix;
        struct Restore {
            std::string& prefix;
            const std::string& to;
            ~Restore() { prefix = to; }
        } restore{CategoryPrefix, parentPrefix};
        struct RestoreFlag {
            bool& flag;
            bool to;
            ~RestoreFlag() { flag = to; }
        } restoreFlag{notApplicable_, notApplicable_};
        notApplicable_ = notApplicable_ || notApplicable(c);

        std::string label;
        if (c.hasAttribute("ID") && c.hasAttribute("RNoPart")) {
            SumLabel.clear();
            const std::string group = levelGroup(orEmpty(c.attribute("RNoPart")), mask.OzMask, level);
            CategoryPrefix = cut(CategoryPrefix + group, 100);
            rememberId(CategoryPrefix, c.attribute("ID"));
            rememberPart(CategoryPrefix, orEmpty(c.attribute("RNoPart")),
                         std::string_view(group).substr(0, group.size() - 1));
            try {
                label = categoryLabel(level, c);
            } catch (const std::exception& e) {
                // A level below the first cannot go on without its label: the
                // run stops with the workbook as far as it was written.
                const std::string k = std::to_string(level - 1);
                const std::string msg =
                    failureText("Kann die Sub" + k + "-LV-Bezeichnung (BoQCtgy) nicht ermitteln\nSubbereich" + k + " " +
                                    CategoryPrefix + "\n\n",
                                e);
                L.FormatNachFehler();
                dlg.error(msg);
                throw Abbruch{ReaderEnd::Stopped};
            }
            markNotApplicable(label);
            headingRow(label);
            // Levels from the third on take the notes of the body they stand
            // in; the call is made even where that body holds none, so the
            // category's label always reaches "Hinweistext".
            if (level >= 3 && opt.exportNotes) XMLHinweistext(label, body);
        }
        const XmlNode cb = c.child("BoQBody");
        if (cb.find("BoQCtgy")) {
            if (level < kMaxLevels) {
                guardPlain("Fehler beim Wechsel in die " + std::to_string(level) + ". Bereichstufe B0QCtgy",
                           [&] { SubBereich(level + 1, cb); });
            } else {
                dlg.error("6. Bereichstufe B0QCtgy vorhanden\n\nSubbereich6-Prozedur existiert nicht");
            }
        } else if (const XmlNode items = cb.child("Itemlist"); items.hasChildNodes()) {
            // Every note of the item list, between whichever items it stands.
            if (level == 2 && opt.exportNotes) XMLHinweistext(label, items);
            if (level >= 3 && opt.exportNotes && hasRemark(items)) {
                L.select(*L.Hinweistext);
                remarkNotes(items);
            }
            PositionNeu(items);
            itemListDone();
        }
    }
}

bool GaebXmlReader::notApplicable(XmlNode category) {
    try {
        return isYes(category.value("NotApplBoQ"));
    } catch (const std::exception&) {
        return false;
    }
}

void GaebXmlReader::markNotApplicable(std::string& label) {
    // The category stays in the workbook, marked, and its items count in no
    // sum; its subtotal is therefore 0.
    if (!notApplicable_ || label.empty()) return;
    label += " (entfällt)";
    if (!SumLabel.empty()) SumLabel = cut(SumLabel + " (entfällt)", 140);
}

void GaebXmlReader::itemListDone() {
    if (!opt.subtotalSheet) return;
    // The label belongs to the subtotal this item list wrote; a list without
    // one leaves the labels of earlier subtotals as they are.
    if (subtotalPending_) {
        L.subtotalLabel(SumLabel);
        dlg.pump();
        ++rows.SumRow;
    }
    subtotalPending_ = false;
    SumLabel.clear();
}

// ---------------------------------------------------------------- the reader interface

namespace {

// Adapts GaebXmlReader to the common reader interface and keeps the input until read() is called.
class Reader : public ConverterReader {
public:
    explicit Reader(ReaderInput&& in) : in_(std::move(in)) {}

    // No step count is offered, since this reader does not work record by record.
    std::optional<long> progressMaximum() const override { return std::nullopt; }

    ReaderEnd read(xl::Workbook& wb, Dialogs& dlg, const ConverterOptions& opt) override {
        // The layout must be declared before the reader, which keeps a reference to it and to its
        // row counters.
        ConverterLayout layout(wb, dlg, opt);
        // The path is copied but the bytes are moved out of in_, so a second read() on the same
        // object would find no content.
        GaebXmlReader reader(layout, in_.path, std::move(in_.bytes));
        return reader.XML_start();
    }

private:
    ReaderInput in_;
};

}  // namespace

std::unique_ptr<ConverterReader> makeReader(ReaderInput&& input) { return std::make_unique<Reader>(std::move(input)); }

}  // namespace lv::gaebxml
