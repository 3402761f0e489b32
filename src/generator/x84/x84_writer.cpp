#include "generator/x84/x84_writer.hpp"

#include <algorithm>

#include "generator/text.hpp"
#include "platform/codepage.hpp"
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
//           Totals?        Total, VAT?, TotalNet?, VATAmount?, TotalGross?
//         BoQBody          either BoQCtgy+ or one Itemlist
//           BoQCtgy @ID @RNoPart
//             BoQBody?     (nested the same way)
//             Totals       Total
//           Itemlist
//             Item @ID @RNoPart @RNoIndex?
//               Qty?       decimal 11,3
//               UP?        decimal 13,3
//               IT?        decimal 13,2
//               Description?
//                 CompleteText
//                   DetailTxt
//                     TextComplement @Kind @MarkLbl
//                       ComplBody
//                         p+ > span
//
// Totals are decimal 13,2, VAT 5,2. In phase 84 a category carries no label
// and a text in DetailTxt only inside a text complement; the tender's texts
// therefore travel as one text complement of kind Owner per item.

namespace lv::x84 {

namespace {

using gen::kAbort;

constexpr int kIndent = 2;

std::string trimmed(std::string_view text) { return std::string(trimBlanksAndControls(text)); }

void appendEscaped(std::string& out, std::string_view text, bool attribute) {
    // Most values need no escaping: one piece then.
    const bool plain = std::all_of(text.begin(), text.end(), [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 0x20 || c == '\t') && c != '&' && c != '<' && c != '>' && !(attribute && c == '"');
    });
    if (plain) {
        out += text;
        return;
    }
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                if (attribute)
                    out += "&quot;";
                else
                    out += c;
                break;
            default:
                // Control characters have no place in XML 1.0; tabs and
                // breaks are gone already (one line per value).
                if (u >= 0x20 || c == '\t') out += c;
        }
    }
}

std::string escaped(std::string_view text, bool attribute) {
    std::string out;
    appendEscaped(out, text, attribute);
    return out;
}

bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string_view> groups(std::string_view number) {
    std::vector<std::string_view> g;
    for (;;) {
        const auto dot = number.find('.');
        g.push_back(trimBlanksAndControls(number.substr(0, dot)));
        if (dot == std::string_view::npos) break;
        number.remove_prefix(dot + 1);
    }
    return g;
}

std::string cut(std::string_view s, std::size_t n) {
    return trimmed(utf8Left(trimmed(gen::oneLine(s)), n));
}

// Cents as the XML value "-123.45".
std::string centsText(__int128 cents) {
    const bool negative = cents < 0;
    unsigned __int128 v = negative ? static_cast<unsigned __int128>(-cents) : static_cast<unsigned __int128>(cents);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v > 0);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    digits.insert(digits.size() - 2, ".");
    return (negative ? "-" : "") + digits;
}

// The converter's kind markers, also the one of a priced tender's items.
bool isKindMarker(std::string_view text) {
    return gen::isShortTextMarker(text) || text.find("*** Angebotsposition") != std::string_view::npos;
}
bool isTextMarker(std::string_view text) { return isKindMarker(text) || gen::isTextRowMarker(text); }

constexpr __int128 kMaxCents = 9999999999999;  // 13 digits, 2 of them decimals

}  // namespace

std::string xmlDecimal(const gen::Decimal& d, int total, int fraction) {
    std::string s = gen::fixedDigits(d, 1, fraction, ".");
    const auto dot = fraction > 0 ? s.find('.') : s.size();
    const std::string_view intPart(s.data(), dot);
    const std::size_t intDigits = intPart == "0" ? 0 : intPart.size();
    if (intDigits > static_cast<std::size_t>(total - fraction)) return std::string();
    const bool zero = s.find_first_not_of("0.") == std::string::npos;
    return (d.negative && !zero ? "-" : "") + s;
}

std::vector<BreakdownLevel> deriveBreakdown(std::string_view mask, const std::vector<std::string>& numbers) {
    using T = BreakdownLevel::Type;
    std::vector<std::vector<std::string_view>> split;
    std::size_t fewest = 0, most = 0;
    for (const auto& n : numbers) {
        split.push_back(groups(n));
        const std::size_t g = split.back().size();
        fewest = fewest == 0 ? g : std::min(fewest, g);
        most = std::max(most, g);
    }
    std::vector<BreakdownLevel> levels;
    auto add = [&](T type, int length) { levels.push_back(BreakdownLevel{type, length, true, {}}); };
    const std::string m = trimmed(mask);
    if (m.find_first_of("Pp") != std::string::npos) {
        // One character per character of a GAEB 90 number: 1-4 the group
        // levels, P the position, I the index.
        for (char level : {'1', '2', '3', '4'}) {
            const int n = static_cast<int>(std::count(m.begin(), m.end(), level));
            if (n > 0) add(T::BoQLevel, n);
        }
        add(T::Item, static_cast<int>(std::count_if(m.begin(), m.end(), [](char c) { return c == 'P' || c == 'p'; })));
        const int index = static_cast<int>(std::count_if(m.begin(), m.end(), [](char c) { return c == 'I' || c == 'i'; }));
        if (index > 0) add(T::Index, index);
    } else if (isDigits(m)) {
        // One digit per level. Without an index every number has one part
        // per digit; numbers with one part less show that the last digit is
        // the index, which not every position has.
        const bool index = !numbers.empty() && m.size() >= 3 && fewest + 1 == m.size();
        const std::size_t item = m.size() - (index ? 2 : 1);
        for (std::size_t i = 0; i < m.size(); ++i)
            add(i < item ? T::BoQLevel : i == item ? T::Item : T::Index, m[i] - '0');
    } else {
        // No mask: as many category levels as the longest number has points.
        for (std::size_t i = 0; i + 1 < most; ++i) add(T::BoQLevel, 0);
        add(T::Item, 0);
    }
    // Parts longer than the mask says widen their level; a part with
    // anything but digits makes its level alphanumeric.
    const std::size_t categories =
        static_cast<std::size_t>(std::count_if(levels.begin(), levels.end(), [](const BreakdownLevel& l) {
            return l.type == T::BoQLevel || l.type == T::Lot;
        }));
    for (const auto& g : split) {
        for (std::size_t i = 0; i < g.size(); ++i) {
            std::size_t level = i < categories ? i : i == categories ? categories : categories + 1;
            if (i > categories + 1 || level >= levels.size()) break;
            BreakdownLevel& l = levels[level];
            l.length = std::max(l.length, static_cast<int>(utf8Length(g[i])));
            if (!isDigits(g[i])) l.numeric = false;
        }
    }
    for (auto& l : levels)
        if (l.length == 0) l.length = 1;
    return levels;
}

std::optional<NumberParts> splitNumber(std::string_view number, const std::vector<BreakdownLevel>& breakdown) {
    using T = BreakdownLevel::Type;
    std::size_t categories = 0;
    bool index = false;
    for (const auto& l : breakdown) {
        if (l.type == T::Lot || l.type == T::BoQLevel) ++categories;
        if (l.type == T::Index) index = true;
    }
    NumberParts p;
    std::size_t pos = 0;
    std::vector<std::string_view> g;
    for (;;) {
        const auto dot = number.find('.', pos);
        g.push_back(trimBlanksAndControls(number.substr(pos, dot == std::string_view::npos ? dot : dot - pos)));
        if (dot == std::string_view::npos) break;
        if (g.size() <= categories) p.categoryEnds.push_back(dot + 1);
        pos = dot + 1;
    }
    if (g.size() != categories + 1 && !(index && g.size() == categories + 2)) return std::nullopt;
    for (std::size_t i = 0; i < categories; ++i) p.categories.emplace_back(g[i]);
    p.item = std::string(g[categories]);
    if (g.size() == categories + 2) p.index = std::string(g[categories + 1]);
    return p;
}

bool validPart(std::string_view part) {
    if (part.empty() || part.size() > 14) return false;
    for (char c : part)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

X84Writer::X84Writer(const BidSettings& settings, const RegionalSettings& rs, Dialogs& dialogs,
                     gen::RecordSink& out)
    : BidWriter(OutputKind::X84, settings, rs, dialogs, out) {}

void X84Writer::writeHeader(const std::string&, std::time_t now) {
    // The header needs the bill's totals, which only the rows give: the
    // whole file is written once the rows have been read.
    now_ = now;
    items_.clear();
    categories_.clear();
    top_.clear();
    topItems_.clear();
    usedIds_.clear();
    categoryByNumber_.clear();
    itemNumbers_.clear();
    netCents_ = 0;
    for (const auto& [number, id] : s_.Tender.ids) usedIds_.insert(id);
    if (!s_.Tender.billId.empty()) usedIds_.insert(s_.Tender.billId);
}

std::string X84Writer::firstPositionMissing(const std::string& firstPosition) const {
    return "Die erste Positionsnummer " + firstPosition + " wurde in der Mappe nicht gefunden.";
}

std::string X84Writer::findMask() const {
    for (int r = 0; r < firstRow_; ++r)
        if (trimBlanksAndControls(table_->cell(0, r)) == "OZ-Maske:") return std::string(trimBlanksAndControls(table_->cell(1, r)));
    return std::string();
}

void X84Writer::collect() {
    const PositionTable& t = *table_;
    const int rows = t.rowCount();
    auto has = [&](int col, int r) { return !t.cell(col, r).empty(); };
    int r = RowIndex;
    // Room for as many items as there are rows, the most there can be: only
    // what the items fill is ever touched, and the list never moves.
    items_.reserve(items_.size() + static_cast<std::size_t>(std::max(0, rows - r)));
    while (r < rows) {
        RowIndex = r;
        progress();
        // A position: its number with a quantity or a price. A number with
        // neither is passed over, as in the other bid files.
        if (has(0, r) && (has(2, r) || has(4, r))) {
            if (!has(4, r)) errorExit("Fehlender E-Preis in der Zeile " + rowText() + kAbort);
            Item item;
            item.row = r;
            item.number = trimmed(gen::oneLine(t.cell(0, r)));
            const std::string_view kind = t.cell(1, r);
            if (isKindMarker(kind) &&
                (gen::isAlternativeMarker(kind) || kind.find("ohne G-Preis") != std::string_view::npos))
                item.counts = false;
            ++r;
            while (r < rows && !has(0, r) && !has(2, r)) {
                RowIndex = r;
                progress();
                ++r;
            }
            item.textEnd = r;
            items_.push_back(std::move(item));
            continue;
        }
        if (has(2, r) && has(3, r) && has(4, r)) errorExit("Fehlende Positionsnummer in der Zeile " + rowText() + kAbort);
        // A row that is neither a position nor its text: passed over.
        ++r;
    }
}

template <class F> void X84Writer::forEachTextLine(const Item& item, F&& f) const {
    if (!s_.AllTexts) return;
    for (int r = item.row; r < item.textEnd; ++r) {
        const std::string line = trimmed(gen::oneLine(table_->cell(1, r)));
        if (!line.empty() && !isTextMarker(line)) f(line);
    }
}

std::string X84Writer::uniqueId(std::string wanted) {
    if (usedIds_.insert(wanted).second) return wanted;
    for (int n = 2;; ++n) {
        std::string id = wanted + "_" + std::to_string(n);
        if (usedIds_.insert(id).second) return id;
    }
}

void X84Writer::place(Item& item, int index) {
    RowIndex = item.row;
    const auto parts = splitNumber(item.number, breakdown_);
    if (!parts)
        errorExit("Die Positionsnummer " + item.number + " in der Zeile " + rowText() +
                  " passt nicht zur Gliederung des Leistungsverzeichnisses." + kAbort);
    bool valid = validPart(parts->item) && (parts->index.empty() || parts->index.size() == 1);
    for (const auto& c : parts->categories) valid = valid && validPart(c);
    if (!valid)
        errorExit("Die Positionsnummer " + item.number + " in der Zeile " + rowText() +
                  " kann so nicht in die X84-Datei (je Stufe 1 bis 14 Ziffern, Buchstaben A-Z oder _, "
                  "der Index ein Zeichen)." +
                  kAbort);
    if (!itemNumbers_.insert(item.number).second)
        errorExit("Die Positionsnummer " + item.number + " in der Zeile " + rowText() + " kommt mehrfach vor." +
                  kAbort);
    const auto& ids = s_.Tender.ids;
    std::string path;
    int parent = -1;
    for (std::size_t k = 0; k < parts->categories.size(); ++k) {
        path += "_" + parts->categories[k];
        const std::string key = item.number.substr(0, parts->categoryEnds[k]);
        auto found = categoryByNumber_.find(key);
        int c;
        if (found == categoryByNumber_.end()) {
            Category cat;
            cat.part = parts->categories[k];
            const auto id = ids.find(key);
            cat.id = id != ids.end() ? id->second : uniqueId("C" + path);
            c = static_cast<int>(categories_.size());
            categories_.push_back(std::move(cat));
            categoryByNumber_.emplace(key, c);
            (parent < 0 ? top_ : categories_[parent].categories).push_back(c);
        } else {
            c = found->second;
        }
        parent = c;
    }
    (parent < 0 ? topItems_ : categories_[parent].items).push_back(index);
    item.part = parts->item;
    item.index = parts->index;
    const auto id = ids.find(item.number);
    item.id = id != ids.end() ? id->second
                              : uniqueId("I" + path + "_" + item.part + (item.index.empty() ? "" : "_" + item.index));
}

void X84Writer::prices(Item& item) {
    RowIndex = item.row;
    const PositionTable& t = *table_;
    const std::string sep(1, rs_.decimal);
    // A cell's number: digits and the decimal separator count, anything else
    // (thousands separators, currency signs) is passed over, as in the other
    // bid files. Empty: no number in the cell.
    auto read = [&](int col, std::optional<gen::Decimal>& value) -> bool {
        const std::string_view text = trimBlanksAndControls(t.cell(col, item.row));
        if (text.empty()) return true;
        const std::string digits = gen::keepDigits(text, rs_.decimal);
        try {
            gen::Decimal d = digits.empty() ? gen::Decimal{} : gen::parseDecimal(digits, rs_.decimal);
            d.negative = text[0] == '-';
            value = d;
            return true;
        } catch (const gen::ConvertError&) {
            return false;
        }
    };
    auto shown = [&](const gen::Decimal& d, int fraction) {
        return (d.negative ? "-" : "") + gen::fixedDigits(d, 1, fraction, sep);
    };
    std::optional<gen::Decimal> qty, up, it;
    if (read(2, qty) && qty) {
        item.qty = xmlDecimal(*qty, 11, 3);
        if (item.qty.empty())
            errorExit("Die Menge " + shown(*qty, 3) + " in der Zeile " + rowText() +
                      " ist zu groß für die X84-Datei (höchstens 99999999" + sep + "999)." + kAbort);
    }
    if (!read(4, up)) errorExit("Der Einzelpreis in der Zeile " + rowText() + " ist keine gültige Zahl." + kAbort);
    if (up) {
        item.up = xmlDecimal(*up, 13, 3);
        if (item.up.empty())
            errorExit("Der Einzelpreis " + shown(*up, 3) + " in der Zeile " + rowText() +
                      " ist zu groß für die X84-Datei (höchstens 9999999999" + sep + "999)." + kAbort);
    }
    if (!read(5, it)) errorExit("Der Gesamtpreis in der Zeile " + rowText() + " ist keine gültige Zahl." + kAbort);
    if (it) {
        item.it = xmlDecimal(*it, 13, 2);
        if (item.it.empty())
            errorExit("Der Gesamtpreis " + shown(*it, 2) + " in der Zeile " + rowText() +
                      " ist zu groß für die X84-Datei (höchstens 99999999999" + sep + "99)." + kAbort);
        std::string digits;
        for (char c : item.it)
            if (c >= '0' && c <= '9') digits += c;
        item.itCents = std::stoll(digits) * (item.it[0] == '-' ? -1 : 1);
    }
}

void X84Writer::checkTotal(__int128 cents, const std::string& what) {
    if (cents > kMaxCents || cents < -kMaxCents) {
        std::string shown = centsText(cents);
        std::replace(shown.begin(), shown.end(), '.', rs_.decimal);
        errorExit(what + " " + shown + " ist zu groß für die X84-Datei (höchstens 99999999999" + rs_.decimal +
                  "99)." + kAbort);
    }
}

void X84Writer::writeRows() {
    firstRow_ = RowIndex;
    collect();
    using T = BreakdownLevel::Type;
    if (!s_.Tender.breakdown.empty()) {
        breakdown_ = s_.Tender.breakdown;
    } else {
        std::vector<std::string> numbers;
        numbers.reserve(items_.size());
        for (const auto& i : items_) numbers.push_back(i.number);
        breakdown_ = deriveBreakdown(findMask(), numbers);
    }
    int itemLevels = 0;
    bool fits = breakdown_.size() <= 7;
    for (std::size_t i = 0; i < breakdown_.size(); ++i) {
        const auto& l = breakdown_[i];
        fits = fits && l.length >= 1 && l.length <= 14;
        if (l.type == T::Item) ++itemLevels;
        if (l.type == T::Index) fits = fits && i + 1 == breakdown_.size();
    }
    if (!fits || itemLevels != 1)
        errorExit(std::string("Die Gliederung der Positionsnummern passt nicht in die X84-Datei "
                              "(höchstens 7 Stufen zu je 1 bis 14 Zeichen).") +
                  kAbort);
    // one table each for the whole bill, without growing on the way
    usedIds_.reserve(usedIds_.size() + 2 * items_.size());
    itemNumbers_.reserve(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        place(items_[i], static_cast<int>(i));
        prices(items_[i]);
    }
    // Sums from the totals as written, cent by cent: each category's sum is
    // exactly the sum of what its items show.
    for (std::size_t i = categories_.size(); i-- > 0;) {
        Category& c = categories_[i];
        c.cents = 0;
        for (int k : c.items)
            if (items_[k].counts) c.cents += items_[k].itCents;
        for (int k : c.categories) c.cents += categories_[k].cents;
    }
    for (std::size_t i = 0; i < categories_.size(); ++i) {
        RowIndex = firstRow_;
        checkTotal(categories_[i].cents, "Die Summe des LV-Bereichs " + categories_[i].part);
    }
    netCents_ = 0;
    for (int k : top_) netCents_ += categories_[k].cents;
    for (int k : topItems_)
        if (items_[k].counts) netCents_ += items_[k].itCents;
    checkTotal(netCents_, "Die Angebotssumme (netto)");
    // VAT in whole cents, rounded half away from zero.
    const __int128 vat = netCents_ * s_.VatPercent;
    vatCents_ = (vat < 0 ? -1 : 1) * (((vat < 0 ? -vat : vat) + 50) / 100);
    checkTotal(netCents_ + vatCents_, "Die Angebotssumme (brutto)");
    writeDocument();
}

void X84Writer::flush(bool always) {
    if (buf_.empty() || (!always && buf_.size() < (std::size_t{64} << 10))) return;
    out_.write(buf_);
    buf_.clear();
}

void X84Writer::open(int depth, std::string_view tag, std::string_view attributes) {
    buf_.append(static_cast<std::size_t>(depth * kIndent), ' ');
    buf_ += '<';
    buf_ += tag;
    buf_ += attributes;
    buf_ += ">\n";
}

void X84Writer::close(int depth, std::string_view tag) {
    buf_.append(static_cast<std::size_t>(depth * kIndent), ' ');
    buf_ += "</";
    buf_ += tag;
    buf_ += ">\n";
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

void X84Writer::writeItem(const Item& item, int depth) {
    std::string attributes = " ID=\"";
    appendEscaped(attributes, item.id, true);
    attributes += "\" RNoPart=\"" + item.part + "\"";
    if (!item.index.empty()) attributes += " RNoIndex=\"" + item.index + "\"";
    open(depth, "Item", attributes);
    if (!item.qty.empty()) element(depth + 1, "Qty", item.qty);
    if (!item.up.empty()) element(depth + 1, "UP", item.up);
    if (!item.it.empty()) element(depth + 1, "IT", item.it);
    bool described = false;
    forEachTextLine(item, [&](const std::string& line) {
        if (!described) {
            open(depth + 1, "Description");
            open(depth + 2, "CompleteText");
            open(depth + 3, "DetailTxt");
            open(depth + 4, "TextComplement", " Kind=\"Owner\" MarkLbl=\"1\"");
            open(depth + 5, "ComplBody");
            described = true;
        }
        buf_.append(static_cast<std::size_t>((depth + 6) * kIndent), ' ');
        buf_ += "<p><span>";
        appendEscaped(buf_, line, false);
        buf_ += "</span></p>\n";
    });
    if (described) {
        close(depth + 5, "ComplBody");
        close(depth + 4, "TextComplement");
        close(depth + 3, "DetailTxt");
        close(depth + 2, "CompleteText");
        close(depth + 1, "Description");
    }
    close(depth, "Item");
    flush(false);
    RowIndex = item.row;
    progress();
}

void X84Writer::writeCategory(const Category& c, int depth) {
    open(depth, "BoQCtgy", " ID=\"" + escaped(c.id, true) + "\" RNoPart=\"" + c.part + "\"");
    open(depth + 1, "BoQBody");
    if (!c.categories.empty()) {
        for (int k : c.categories) writeCategory(categories_[k], depth + 2);
    } else {
        open(depth + 2, "Itemlist");
        for (int k : c.items) writeItem(items_[k], depth + 3);
        close(depth + 2, "Itemlist");
    }
    close(depth + 1, "BoQBody");
    open(depth + 1, "Totals");
    element(depth + 2, "Total", centsText(c.cents));
    close(depth + 1, "Totals");
    close(depth, "BoQCtgy");
}

void X84Writer::writeDocument() {
    const TenderFacts& f = s_.Tender;
    const bool v32 = f.xmlVersion == "3.2";
    const std::string version = v32 ? "3.2" : "3.3";
    const std::string date = formatDateTime(now_, "yyyy-MM-dd");
    buf_.clear();
    buf_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    open(0, "GAEB", " xmlns=\"http://www.gaeb.de/GAEB_DA_XML/DA84/" + version + "\"");
    open(1, "GAEBInfo");
    element(2, "Version", version);
    element(2, "VersDate", v32 ? "2013-10" : "2021-05");
    element(2, "Date", date);
    element(2, "Time", formatDateTime(now_, "HH:mm:ss"));
    element(2, "ProgSystem", "lvbid");
    element(2, "ProgName", "lvbid");
    close(1, "GAEBInfo");

    open(1, "PrjInfo");
    element(2, "NamePrj", cut(f.projectName.empty() ? s_.TenderName : f.projectName, 60));
    element(2, "LblPrj", cut(f.projectLabel.empty() ? s_.TenderName : f.projectLabel, 100));
    close(1, "PrjInfo");

    open(1, "Award");
    element(2, "DP", "84");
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

    open(2, "BoQ", " ID=\"" + escaped(f.billId.empty() ? uniqueId("BoQ_1") : f.billId, true) + "\"");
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
    const __int128 vatCents = vatCents_;
    open(4, "Totals");
    element(5, "Total", centsText(netCents_));
    element(5, "VAT", std::to_string(s_.VatPercent) + ".00");
    element(5, "TotalNet", centsText(netCents_));
    element(5, "VATAmount", centsText(vatCents));
    element(5, "TotalGross", centsText(netCents_ + vatCents));
    close(4, "Totals");
    close(3, "BoQInfo");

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
