#include "converter/gaebxml/reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>

#include "converter/convert.hpp"
#include "converter/gaebxml/lines.hpp"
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

// At most n characters (values are cut silently to their field widths).
std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, utf8Offset(s, n))); }

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string_view orEmpty(std::optional<std::string_view> v) { return v ? *v : std::string_view(); }

// A header value for the tender facts, at most n characters; one the header
// block cannot read either (it reports that itself) stays empty.
template <class Read>
std::string quietly(std::size_t n, Read&& read) {
    try {
        return cut(orEmpty(read()), n);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

template <class Step>
bool GaebXmlReader::guardPlain(const std::string& context, Step&& step) {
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

    // A document that cannot be parsed, or whose root is not GAEB, is no
    // GAEB DA XML file: the run says so and keeps nothing of it.
    // A file that opens a GAEB root before the fault is a damaged GAEB file
    // (cut off, or broken on the way), not another kind of XML.
    const bool gaebRoot = opensGaebRoot(bytes_);
    // Most tenders leave nothing to the bidder: their items' descriptions
    // are then not walked for it (the word in UTF-8 or UTF-16, either order).
    using namespace std::string_view_literals;
    bidderWord_ = bytes_.find("Bidder") != std::string::npos ||
                  bytes_.find("B\0i\0d\0d\0e\0r"sv) != std::string::npos;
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
        return ReaderEnd::NothingWritten;
    } catch (const std::exception& e) {
        dlg.error(failureText("GAEB XML, Prozedur \"LoadFromFile\"\n", e));
        return ReaderEnd::NothingWritten;
    }
    std::string().swap(bytes_);
    const XmlNode root = doc->root();
    if (upperAscii(root.name()) != "GAEB") {
        dlg.error("Es ist keine GAEB-XML-Datei\nVorgang abgebrochen\n\nDas Wurzelelement der Datei heißt \"" +
                  std::string(root.name()) + "\", nicht \"GAEB\".");
        return ReaderEnd::NothingWritten;
    }
    bool screened = L.guard("Es ist keine GAEB-XML-Datei\nVorgang abgebrochen\n\n", [&] {
        mask = funcOZMaske(root);
        ExchangePhase = cut(orEmpty(root.child("Award").value("DP")), 50);
    });
    if (!screened) return ReaderEnd::NothingWritten;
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
        return ReaderEnd::Refused;
    }
    phase84_ = ExchangePhase == "84";
    rememberTender(root);
    readComponents(root);

    try {
        screened = L.guard("Es ist keine GAEB-XML-Datei\nVorgang abgebrochen\n\n", [&] {
            L.select(*L.Positionsteil);
            L.Positionsteil->columns("A:B").numberFormat("@");
            L.Positionsteil->columns("A:A").bold();
            dlg.pump();
        });
        if (!screened) return ReaderEnd::NothingWritten;
        Kopfdaten(root);
        const XmlNode body = root.child("Award").child("BoQ").child("BoQBody");
        if (opt.exportNotes)
            guardPlain("XML-Modul/XML_Start\nFehler beim Export des Haupthinweistextes", [&] { XMLHauptHinweistext(root); });
        guardPlain("XML-Modul/XML_Start\nFehler bei der Verarbeitung des Hauptteils", [&] { Hauptteil(body); });
        markupFormulas();
        if (phase84_) readDiscount(root.child("Award").child("BoQ").child("BoQInfo").child("Totals"));
    } catch (const Abbruch& a) {
        if (a.end == ReaderEnd::Stopped) markupFormulas();
        storeIds();
        return a.end;
    }
    storeIds();
    finish();
    return ReaderEnd::Finished;
}

void GaebXmlReader::prepareSheets() {
    L.namePositionsteil();
    if (opt.subtotalSheet) L.addTeilsummenCentred();
    if (opt.exportNotes) {
        L.Hinweistext = &L.addSideSheet(kHinweistext);
        dlg.pump();
    }
}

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
        if (type == "LOT") l.type = BreakdownLevel::Type::Lot;
        else if (type == "ITEM") l.type = BreakdownLevel::Type::Item;
        else if (type == "INDEX") l.type = BreakdownLevel::Type::Index;
        else l.type = BreakdownLevel::Type::BoQLevel;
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
    if (f.ids.empty()) f.ids.swap(ids_);
    else f.ids.merge(ids_);
    ids_.clear();
    if (f.parts.empty()) f.parts.swap(parts_);
    else f.parts.merge(parts_);
    parts_.clear();
    if (f.descriptionIds.empty()) f.descriptionIds.swap(descriptionIds_);
    else f.descriptionIds.merge(descriptionIds_);
    descriptionIds_.clear();
    L.wb.setTenderFacts(std::move(f));
}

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
        L.guard("XML-Modul, Formatierung der Hinweistexttabelle\n\n", [&] {
            L.finishHinweistext();
        });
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
                const std::string msg = failureText("Kann die Sub" + k + "-LV-Bezeichnung (BoQCtgy) nicht ermitteln\nSubbereich" +
                                                        k + " " + CategoryPrefix + "\n\n",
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
            if (markup) writeMarkup(item, *id, *rnoPart);
            else writeItem(item, *id, *rnoPart);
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

void GaebXmlReader::writeItem(XmlNode I, std::string_view id, std::string_view rnoPart) {
    ItemOz.clear();
    std::string quantity, unit, unitPrice, total;
    std::vector<std::string> components;
    try {
        ItemOz = itemNumber(I, rnoPart);
        // A bid read back keeps the quantity and unit it states.
        quantity = cut(I.child("Qty").text(), 50);
        unit = cut(I.child("QU").text(), 50);
        if (std::optional<XmlNode> up = I.find("UP")) unitPrice = cut(up->text(), 100);
        if (phase84_)
            if (std::optional<XmlNode> it = I.find("IT")) total = cut(it->text(), 100);
        for (std::size_t k = 1; k <= L.components.size(); ++k)
            components.push_back(cut(orEmpty(I.value("UPComp" + std::to_string(k))), 100));
    } catch (const std::exception&) {
        dlg.error("Fehler bei der Ermittlung von\n ItemLength " + std::string(rnoPart) + "\n" + "Menge bei ID " +
                  std::string(id));
    }
    ItemCells c;
    bool lumpSum = false, marked = false;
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

    rows.LastPosRow = rows.PosRow;
    const int r = rows.PosRow;
    c.oz = ItemOz;
    // A quantity that is no number leaves the quantity empty; a lump sum
    // without one is one unit, so that its total is its price.
    try {
        c.quantity = xmlNumber(quantity);
    } catch (const std::exception&) {
        if (lumpSum && quantity.empty()) c.quantity = 1;
    }
    c.unit = unit;
    if (!unitPrice.empty()) {
        try {
            c.unitPrice = xmlNumber(unitPrice);
            // a bid that states no quantity: it follows from total and price
            c.bidQuantity = phase84_ && *c.unitPrice > 0 && !c.quantity;
        } catch (const std::exception& e) {
            dlg.error(failureText("Der Einheitspreis der Position " + ItemOz + " ist keine Zahl.\n\n", e));
        }
    }
    c.totalFormula = !c.kind.NoTotal && !phase84_;
    if (phase84_ && !total.empty()) {
        try {
            c.total = xmlNumber(total);
        } catch (const std::exception& e) {
            dlg.error(failureText("Der Gesamtbetrag der Position " + ItemOz + " ist keine Zahl.\n\n", e));
        }
    }
    if (!L.components.empty()) {
        double sum = 0;
        for (const std::string& v : components) {
            std::optional<double> value;
            if (!v.empty()) {
                try {
                    value = xmlNumber(v);
                    sum += *value;
                } catch (const std::exception& e) {
                    dlg.error(failureText("Ein Preisanteil der Position " + ItemOz + " ist keine Zahl.\n\n", e));
                }
            }
            c.components.push_back(value);
        }
        // A bid's unit price stays the file's unless its components make it.
        if (phase84_)
            c.componentSum = c.unitPrice && std::llround(sum * 100) == std::llround(*c.unitPrice * 100) &&
                             std::any_of(c.components.begin(), c.components.end(), [](auto& v) { return v.has_value(); });
    }
    itemRow(r, c);
    rememberId(ItemOz, id);
    rememberItemPart(I, rnoPart);
    // the bid keeps the ID of the item's description
    if (const auto descriptionId = I.child("Description").attribute("ID"); descriptionId && !descriptionId->empty() && !ItemOz.empty())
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
        index.empty() || mask.IndexLength == "0" ? std::string(index)
                                                 : funcFormatItem(index, static_cast<int>(tryStrToInt(mask.IndexLength).value_or(0)));
    rememberPart(ItemOz, rnoPart, funcFormatItem(rnoPart, length), index, shownIndex);
}

std::string GaebXmlReader::itemNumber(XmlNode I, std::string_view rnoPart) {
    std::string oz = CategoryPrefix + funcFormatItem(rnoPart, static_cast<int>(StrToInt(mask.ItemLength)));
    if (std::optional<std::string_view> index = I.attribute("RNoIndex")) {
        // Without an index level the index follows the item's number
        // directly, as GAEB 2000 files write it (0003.0040A), so that two
        // items told apart by their index stay apart.
        if (mask.IndexLength == "0") oz += *index;
        else oz += "." + funcFormatItem(*index, static_cast<int>(StrToInt(mask.IndexLength)));
    }
    return cut(oz, 100);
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
            if (i > first && !m.runs.empty() && m.runs.back().second == list_[i - 1].row) m.runs.back().second = e.row;
            else m.runs.emplace_back(e.row, e.row);
        }
    }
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
    auto number = [&](std::string& s, int n) { s.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr); };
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
                    dlg.warning("--- GAEB XML ---\nDie Zuschlagsposition " + m.oz +
                                " nennt die Position mit der ID " + id +
                                ", die es im Leistungsverzeichnis nicht gibt;\nder Zuschlag gilt ohne sie.");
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
        if (name == "Text") PositionsTexte(t);
        else if (name == "TextComplement") ZusatzTexte(t);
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
    TextFlow flow([&](const std::exception& e) {
        dlg.error(failureText("Fehler beim Export des Haupthinweistextes.\n\n", e));
    });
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

void GaebXmlReader::noteRow(std::string_view line, bool bold) {
    L.noteRow(line, bold);
}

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

// ---------------------------------------------------------------- the reader interface

namespace {

class Reader : public ConverterReader {
public:
    explicit Reader(ReaderInput&& in) : in_(std::move(in)) {}

    std::optional<long> progressMaximum() const override { return std::nullopt; }

    ReaderEnd read(xl::Workbook& wb, Dialogs& dlg, const ConverterOptions& opt) override {
        ConverterLayout layout(wb, dlg, opt);
        GaebXmlReader reader(layout, in_.path, std::move(in_.bytes));
        return reader.XML_start();
    }

private:
    ReaderInput in_;
};

}  // namespace

std::unique_ptr<ConverterReader> makeReader(ReaderInput&& input) { return std::make_unique<Reader>(std::move(input)); }

}  // namespace lv::gaebxml
