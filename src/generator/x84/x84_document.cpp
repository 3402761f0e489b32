// The .x84 writer, second half: the document written from the items and
// categories x84_writer.cpp collected.
#include "generator/x84/x84_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "generator/text.hpp"
#include "generator/x84/x84_xml.hpp"
#include "platform/codepage.hpp"
#include "platform/text.hpp"
#include "platform/timeutil.hpp"

// The file follows the content model of phase 84 (DA84), element by element
// in this order; "?" optional, "+" one or more, "*" any number. Only what
// the bid carries is listed; every other child the schema allows here is
// left out.
//
//   GAEB (xmlns = http://www.gaeb.de/GAEB_DA_XML/DA84/3.3, or .../3.2)
//     GAEBInfo
//       Version            3.3 | 3.2
//       VersDate           2021-05 | 2013-10
//       Date               yyyy-mm-dd
//       Time?              hh:mm:ss
//       ProgSystem?        <= 60 characters
//       ProgName?          <= 60
//     PrjInfo?
//       NamePrj            <= 60
//       LblPrj?            <= 100
//     Award                (no client element exists in phase 84)
//       DP                 84
//       AwardInfo?
//         Cur, CurLbl?     <= 4, <= 50
//         BidDate?         yyyy-mm-dd
//       CTR                the bidder
//         Address
//           Name1          <= 40
//           Name2?         <= 40
//           Street, PCode, City   required, left empty: the bid does not know them
//       BoQ @ID
//         BoQInfo
//           Name           <= 20
//           BoQBkdn+       at most 7: Type, LblBoQBkdn?, Length (1-14), Num (Yes|No)
//           Totals?        Total, (DiscountPcnt | DiscountAmt, TotAfterDisc)?, VAT?,
//                          TotalNet?, VATAmount?, TotalGross?
//         BoQBody          either BoQCtgy+ or one Itemlist
//           BoQCtgy @ID @RNoPart
//             BoQBody?     (nested the same way)
//             Totals       Total
//           Itemlist       Item and MarkupItem, in the order of the sheet
//             MarkupItem @ID @RNoPart @RNoIndex?
//               ITMarkup?  decimal 13,2: the sum it applies to
//               Markup?    decimal 9,6: its percentage
//               IT?        decimal 13,2
//               Description? (as an Item's)
//             Item @ID @RNoPart @RNoIndex?
//               Qty?       decimal 11,3
//               UP?        decimal 13,3
//               UPComp1..6? decimal 13,3, after UP, only those the table has
//               IT?        decimal 13,2
//               Description?
//                 CompleteText
//                   DetailTxt
//                     TextComplement @Kind @MarkLbl
//                       ComplBody
//                         p+ > span
//                     TextComplement* @Kind="Bidder" @MarkLbl @ID?   the bidder's entries
//                       ComplBody > p > span
//
// Totals are decimal 13,2, VAT 5,2. In phase 84 a category carries no label
// and a text in DetailTxt only inside a text complement; the tender's texts
// therefore travel as one text complement of kind Owner per item.

namespace lv::x84 {

namespace {

using gen::kAbort;

std::string cut(std::string_view s, std::size_t n) { return trimmed(utf8Left(trimmed(gen::oneLine(s)), n)); }

// A kind marker or a text row marker (the short text markers are among the latter).
bool isTextMarker(std::string_view text) { return gen::mayHoldMarker(text) && gen::isTextRowMarker(text); }

}  // namespace

template <class F> void X84Writer::forEachTextLine(const Item& item, F&& f) {
    if (!s_.AllTexts) return;
    for (int r = item.row; r < item.textEnd; ++r) {
        // Trimmed first, then on one line: the same, as both only turn
        // blanks and breaks at the ends into nothing. Only a line with a
        // break or tab inside needs a copy.
        std::string_view line = trimBlanksAndControls(table_->cell(1, r));
        if (needsOneLine(line)) {
            scratch_ = gen::oneLine(line);
            line = scratch_;
        }
        if (!line.empty() && !isTextMarker(line)) f(line);
    }
}

void X84Writer::flush(bool always) {
    if (buf_.empty() || (!always && buf_.size() < (std::size_t{64} << 10))) return;
    out_.write(buf_);
    buf_.clear();
}

void X84Writer::open(int depth, std::string_view tag, std::string_view attributes) {
    appendOpen(buf_, depth, tag, attributes);
}

void X84Writer::close(int depth, std::string_view tag) { appendClose(buf_, depth, tag); }

const X84Writer::TextFrame& X84Writer::textFrame(int depth) {
    const auto at = static_cast<std::size_t>(depth);
    if (at >= frames_.size()) frames_.resize(at + 1);
    TextFrame& f = frames_[at];
    if (f.open.empty()) {
        appendOpen(f.description, depth + 1, "Description");
        appendOpen(f.open, depth + 2, "CompleteText");
        appendOpen(f.open, depth + 3, "DetailTxt");
        appendOpen(f.open, depth + 4, "TextComplement", " Kind=\"Owner\" MarkLbl=\"1\"");
        appendOpen(f.open, depth + 5, "ComplBody");
        f.line.assign(static_cast<std::size_t>((depth + 6) * kIndent), ' ');
        f.line += "<p><span>";
        appendClose(f.close, depth + 5, "ComplBody");
        appendClose(f.close, depth + 4, "TextComplement");
        appendClose(f.close, depth + 3, "DetailTxt");
        appendClose(f.close, depth + 2, "CompleteText");
        appendClose(f.close, depth + 1, "Description");
    }
    return f;
}

void X84Writer::element(int depth, std::string_view tag, std::string_view text) {
    buf_.append(static_cast<std::size_t>(depth * kIndent), ' ');
    buf_ += '<';
    buf_ += tag;
    if (text.empty()) {
        buf_ += "/>\n";
    } else {
        buf_ += '>';
        appendEscaped(buf_, text, false);
        buf_ += "</";
        buf_ += tag;
        buf_ += ">\n";
    }
}

void X84Writer::value(int depth, std::string_view tag, long long scaled, int fraction) {
    buf_.append(static_cast<std::size_t>(depth * kIndent), ' ');
    buf_ += '<';
    buf_ += tag;
    buf_ += '>';
    appendScaled(buf_, scaled, fraction);
    buf_ += "</";
    buf_ += tag;
    buf_ += ">\n";
}

void X84Writer::writeItem(const Item& item, int depth) {
    const std::string_view tag = item.markup ? "MarkupItem" : "Item";
    buf_.append(static_cast<std::size_t>(depth * kIndent), ' ');
    buf_ += '<';
    buf_ += tag;
    buf_ += " ID=\"";
    appendEscaped(buf_, item.id, true);
    buf_ += "\" RNoPart=\"";
    buf_ += item.part;
    buf_ += '"';
    if (!item.index.empty()) {
        buf_ += " RNoIndex=\"";
        buf_ += item.index;
        buf_ += '"';
    }
    buf_ += ">\n";
    if (item.markup) {
        if (item.hasBase) value(depth + 1, "ITMarkup", item.base, 2);
        if (item.hasPercent) value(depth + 1, "Markup", item.percent, 6);
    } else {
        if (item.hasQty) value(depth + 1, "Qty", item.qty, 3);
        if (item.hasUp) value(depth + 1, "UP", item.up, 3);
        if (!componentMask_.empty()) {
            const auto index = static_cast<std::size_t>(&item - items_.data());
            static constexpr std::string_view kComp[] = {"UPComp1", "UPComp2", "UPComp3",
                                                         "UPComp4", "UPComp5", "UPComp6"};
            for (int k = 0; k < components_; ++k)
                if (componentMask_[index] & (1u << k))
                    value(depth + 1, kComp[k], componentValues_[index * static_cast<std::size_t>(components_) + k], 3);
        }
    }
    if (item.hasIt) value(depth + 1, "IT", item.it, 2);
    writeTexts(item, depth);
    close(depth, tag);
    flush(false);
    RowIndex = item.row;
    progress();
}

void X84Writer::writeTexts(const Item& item, int depth) {
    if (!entriesByNumber_.empty())
        if (const auto found = entriesByNumber_.find(item.number); found != entriesByNumber_.end()) {
            writeTextsWithEntries(item, depth, found->second);
            return;
        }
    // The tender's ID of the item's description stays with it.
    const auto& descriptionIds = s_.Tender.descriptionIds;
    const auto descriptionId =
        descriptionIds.empty() ? descriptionIds.end() : descriptionIds.find(std::string(item.number));
    auto openDescription = [&](const TextFrame& f) {
        if (descriptionId == descriptionIds.end()) {
            buf_ += f.description;
        } else {
            buf_.append(static_cast<std::size_t>((depth + 1) * kIndent), ' ');
            buf_ += "<Description ID=\"";
            appendEscaped(buf_, descriptionId->second, true);
            buf_ += "\">\n";
        }
    };
    const TextFrame* frame = nullptr;  // none until the first line
    forEachTextLine(item, [&](std::string_view line) {
        if (!frame) {
            frame = &textFrame(depth);
            openDescription(*frame);
            buf_ += frame->open;
        }
        buf_ += frame->line;
        appendEscaped(buf_, line, false);
        buf_ += "</span></p>\n";
    });
    if (frame) {
        buf_ += frame->close;
    } else if (descriptionId != descriptionIds.end()) {
        // without texts: the description, empty, for its ID
        openDescription(textFrame(depth));
        open(depth + 2, "CompleteText");
        element(depth + 3, "DetailTxt", "");
        close(depth + 2, "CompleteText");
        close(depth + 1, "Description");
    }
}

void X84Writer::writeTextsWithEntries(const Item& item, int depth, const std::vector<int>& entries) {
    const std::vector<BidderEntry>& all = s_.BidderEntries;
    const TextFrame& frame = textFrame(depth);
    const auto& descriptionIds = s_.Tender.descriptionIds;
    std::string key(item.number);
    if (const auto id = descriptionIds.find(key); id != descriptionIds.end()) {
        buf_.append(static_cast<std::size_t>((depth + 1) * kIndent), ' ');
        buf_ += "<Description ID=\"";
        appendEscaped(buf_, id->second, true);
        buf_ += "\">\n";
    } else {
        buf_ += frame.description;
    }
    open(depth + 2, "CompleteText");
    open(depth + 3, "DetailTxt");
    // The tender's texts take a number none of the bidder's complements has.
    long long owner = 1;
    for (bool taken = true; taken; ++owner) {
        taken = false;
        for (int k : entries)
            if (markNumber(all[static_cast<std::size_t>(k)].markLbl) == owner) taken = true;
        if (!taken) break;
    }
    bool opened = false;
    forEachTextLine(item, [&](std::string_view line) {
        if (!opened) {
            open(depth + 4, "TextComplement", " Kind=\"Owner\" MarkLbl=\"" + std::to_string(owner) + "\"");
            open(depth + 5, "ComplBody");
            opened = true;
        }
        buf_ += frame.line;
        appendEscaped(buf_, line, false);
        buf_ += "</span></p>\n";
    });
    if (opened) {
        close(depth + 5, "ComplBody");
        close(depth + 4, "TextComplement");
    }
    for (int k : entries) {
        const BidderEntry& e = all[static_cast<std::size_t>(k)];
        std::string attributes = " Kind=\"Bidder\" MarkLbl=\"" + std::to_string(*markNumber(e.markLbl)) + "\"";
        // the tender's ID of the complement, where it has one
        const auto id = s_.Tender.complementIds.find(key + "#" + e.markLbl);
        if (id != s_.Tender.complementIds.end() && !trimmed(id->second).empty())
            attributes += " ID=\"" + escaped(gen::oneLine(id->second), true) + "\"";
        open(depth + 4, "TextComplement", attributes);
        open(depth + 5, "ComplBody");
        buf_ += frame.line;
        appendEscaped(buf_, gen::oneLine(e.entry), false);
        buf_ += "</span></p>\n";
        close(depth + 5, "ComplBody");
        close(depth + 4, "TextComplement");
    }
    close(depth + 3, "DetailTxt");
    close(depth + 2, "CompleteText");
    close(depth + 1, "Description");
}

void X84Writer::writeCategory(const Category& c, int depth) {
    open(depth, "BoQCtgy", " ID=\"" + escaped(c.id, true) + "\" RNoPart=\"" + c.part + "\"");
    // A category without items (as the tender has it) has no body.
    const bool body = !c.categories.empty() || !c.items.empty();
    if (body) open(depth + 1, "BoQBody");
    if (!c.categories.empty()) {
        for (int k : c.categories) writeCategory(categories_[k], depth + 2);
    } else if (body) {
        open(depth + 2, "Itemlist");
        for (int k : c.items) writeItem(items_[k], depth + 3);
        close(depth + 2, "Itemlist");
    }
    if (body) close(depth + 1, "BoQBody");
    open(depth + 1, "Totals");
    element(depth + 2, "Total", centsText(c.cents));
    close(depth + 1, "Totals");
    close(depth, "BoQCtgy");
}

// GAEBInfo: the version of the schema and the writing program.
void X84Writer::writeGaebInfo(const std::string& version, const std::string& date) {
    const bool v32 = version == "3.2";
    open(1, "GAEBInfo");
    element(2, "Version", version);
    element(2, "VersDate", v32 ? "2013-10" : "2021-05");
    element(2, "Date", date);
    element(2, "Time", formatDateTime(now_, "HH:mm:ss"));
    element(2, "ProgSystem", "lvbid");
    element(2, "ProgName", "lvbid");
    close(1, "GAEBInfo");
}

// PrjInfo: the project's name and label.
void X84Writer::writeProject() {
    const TenderFacts& f = s_.Tender;
    open(1, "PrjInfo");
    element(2, "NamePrj", cut(f.projectName.empty() ? s_.TenderName : f.projectName, 60));
    element(2, "LblPrj", cut(f.projectLabel.empty() ? s_.TenderName : f.projectLabel, 100));
    close(1, "PrjInfo");
}

// AwardInfo (currency, date of the bid) and CTR, the bidder.
void X84Writer::writeAwardInfoAndBidder(const std::string& date) {
    open(2, "AwardInfo");
    const std::string currency = cut(s_.Currency, 50);
    element(3, "Cur", containsAsciiNoCase(currency, "euro") || currency == "€" ? "EUR" : utf8Left(currency, 4));
    element(3, "CurLbl", currency);
    element(3, "BidDate", date);
    close(2, "AwardInfo");
    open(2, "CTR");
    open(3, "Address");
    const std::string bidder = cut(s_.BidderName, 80);
    element(4, "Name1", utf8Left(bidder, 40));
    if (utf8Length(bidder) > 40) element(4, "Name2", trimmed(bidder.substr(utf8Left(bidder, 40).size())));
    element(4, "Street", "");
    element(4, "PCode", "");
    element(4, "City", "");
    close(3, "Address");
    close(2, "CTR");
}

// BoQInfo: the bill's name, breakdown and totals.
void X84Writer::writeBillInfo() {
    const TenderFacts& f = s_.Tender;
    open(3, "BoQInfo");
    element(4, "Name", cut(f.billName.empty() ? s_.TenderName : f.billName, 20));
    for (const auto& l : breakdown_) {
        open(4, "BoQBkdn");
        element(5, "Type", breakdownTypeName(l.type));
        if (!l.label.empty()) element(5, "LblBoQBkdn", cut(l.label, 40));
        element(5, "Length", std::to_string(l.length));
        element(5, "Num", l.numeric ? "Yes" : "No");
        close(4, "BoQBkdn");
    }
    const gen::WideCents vatCents = vatCents_;
    open(4, "Totals");
    if (discount().given) {
        element(5, "Total", centsText(netCents_ + discountCents_));
        if (discount().byPercent) {
            std::string pcnt;
            appendScaled(pcnt, discount().micros, 6);
            element(5, "DiscountPcnt", pcnt);
        } else {
            element(5, "DiscountAmt", centsText(discountCents_));
        }
        element(5, "TotAfterDisc", centsText(netCents_));
    } else {
        element(5, "Total", centsText(netCents_));
    }
    element(5, "VAT", std::to_string(s_.VatPercent) + ".00");
    element(5, "TotalNet", centsText(netCents_));
    element(5, "VATAmount", centsText(vatCents));
    element(5, "TotalGross", centsText(netCents_ + vatCents));
    close(4, "Totals");
    close(3, "BoQInfo");
}

void X84Writer::writeDocument() {
    const TenderFacts& f = s_.Tender;
    const std::string version = f.xmlVersion == "3.2" ? "3.2" : "3.3";
    const std::string date = formatDateTime(now_, "yyyy-MM-dd");
    buf_.clear();
    buf_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    open(0, "GAEB", " xmlns=\"http://www.gaeb.de/GAEB_DA_XML/DA84/" + version + "\"");
    writeGaebInfo(version, date);

    writeProject();

    open(1, "Award");
    element(2, "DP", "84");
    writeAwardInfoAndBidder(date);

    open(2, "BoQ", " ID=\"" + escaped(f.billId.empty() ? uniqueId("BoQ_1") : f.billId, true) + "\"");
    writeBillInfo();

    open(3, "BoQBody");
    if (!top_.empty()) {
        for (int k : top_) writeCategory(categories_[k], 4);
    } else {
        open(4, "Itemlist");
        for (int k : topItems_) writeItem(items_[k], 5);
        close(4, "Itemlist");
    }
    close(3, "BoQBody");
    close(2, "BoQ");
    close(1, "Award");
    close(0, "GAEB");
    flush(true);
}

}  // namespace lv::x84
