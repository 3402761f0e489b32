#include "generator/x84/x84_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "generator/bid_entries.hpp"
#include "generator/text.hpp"
#include "platform/codepage.hpp"
#include "platform/file_text.hpp"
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

constexpr int kIndent = 2;

std::string trimmed(std::string_view text) { return std::string(trimBlanksAndControls(text)); }

// The bytes that do not stand for themselves in XML text (and, with '"' and
// tab, in an attribute value), once the text holds file characters only.
struct Specials {
    bool text[256] = {}, attribute[256] = {};
    constexpr Specials() {
        text[static_cast<int>('\n')] = text[static_cast<int>('\r')] = true;
        text[static_cast<int>('&')] = text[static_cast<int>('<')] = text[static_cast<int>('>')] = true;
        for (int c = 0; c < 256; ++c) attribute[c] = text[c];
        attribute[static_cast<int>('"')] = attribute[static_cast<int>('\t')] = true;
    }
};
constexpr Specials kSpecials;

// Eight bytes looked at at once: texts are most of the file.
constexpr std::uint64_t kOnes = 0x0101010101010101, kTops = 0x8080808080808080;
std::uint64_t wordAt(std::string_view text, std::size_t i) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    return w;
}
// Whether a byte of w is below n (at most 0x80): such a byte borrows in the
// subtraction and sets its top bit, which no byte from 0x80 up lets
// through; a borrow only ever runs on from such a byte.
constexpr bool anyBelow(std::uint64_t w, std::uint64_t n) { return ((w - n * kOnes) & ~w & kTops) != 0; }
// Whether a byte of w is c.
constexpr bool anyEqual(std::uint64_t w, std::uint64_t c) { return anyBelow(w ^ (c * kOnes), 1); }
// Whether a byte of w may need escaping ('<' and '>' differ in one bit only;
// a tab, which needs none, is looked at anyway).
constexpr bool maySpecial(std::uint64_t w, bool attribute) {
    return anyBelow(w, 0x20) || anyEqual(w, '&') || anyEqual(w | (0x02 * kOnes), '>') ||
           (attribute && anyEqual(w, '"'));
}

void appendEscaped(std::string& out, std::string_view text, bool attribute) {
    // What XML forbids (a control character, U+FFFE, U+FFFF, a byte that is
    // not UTF-8) becomes U+FFFD first; only &, <, > and " are left to escape.
    std::string filtered;
    text = fileText(text, filtered);
    // Most values need no escaping: the runs between the characters that do
    // go on in one piece.
    const bool* special = attribute ? kSpecials.attribute : kSpecials.text;
    std::size_t plain = 0;  // where the run not yet written begins
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Eight plain bytes are passed over at once.
        while (i + 8 <= text.size() && !maySpecial(wordAt(text, i), attribute)) i += 8;
        if (i == text.size()) break;
        const char c = text[i];
        if (!special[static_cast<unsigned char>(c)]) continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // Left after the filter: a line feed or carriage return (values
            // are on one line by now, so only an ID from the tender can hold
            // one) and, in an attribute, a tab. A reader would turn them
            // into blanks, or CR LF into LF: written as references, they
            // read back as they are.
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: break;
        }
    }
    out.append(text, plain, text.size() - plain);
}

// Whether the text holds a byte below 0x20 (a break, a tab or another
// control character).
bool hasControl(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8)
        if (anyBelow(wordAt(text, i), 0x20)) return true;
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20) return true;
    return false;
}

// The text on one line: itself, unless it holds a break or tab.
bool needsOneLine(std::string_view text) { return hasControl(text) && !gen::isOneLine(text); }

void appendOpen(std::string& out, int depth, std::string_view tag, std::string_view attributes = {}) {
    out.append(static_cast<std::size_t>(depth * kIndent), ' ');
    out += '<';
    out += tag;
    out += attributes;
    out += ">\n";
}

void appendClose(std::string& out, int depth, std::string_view tag) {
    out.append(static_cast<std::size_t>(depth * kIndent), ' ');
    out += "</";
    out += tag;
    out += ">\n";
}

std::string escaped(std::string_view text, bool attribute) {
    std::string out;
    appendEscaped(out, text, attribute);
    return out;
}

bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The parts of a number between its points, blanks around them dropped, to
// f(position, part).
template <class F> void forEachGroup(std::string_view number, F&& f) {
    for (std::size_t i = 0;; ++i) {
        const auto dot = number.find('.');
        f(i, trimBlanksAndControls(number.substr(0, dot)));
        if (dot == std::string_view::npos) break;
        number.remove_prefix(dot + 1);
    }
}

// Cuts a number into at most `categories` category parts, the item and,
// when the breakdown has an index level, maybe an index: false when it has
// more parts. A number with fewer parts is an item above the deepest level,
// in as many categories as it has parts before its item; with
// `shallowIndex` its last part is taken as its index. category(part, end)
// gets each category's part and where it ends in the number, after its point.
template <class F>
bool cutNumber(std::string_view number, std::size_t categories, bool index, F&& category, std::string_view& item,
               std::string_view& indexPart, bool shallowIndex = false) {
    const auto parts = static_cast<std::size_t>(std::count(number.begin(), number.end(), '.')) + 1;
    if (parts > categories + (index ? 2 : 1)) return false;
    if (parts == categories + 2) shallowIndex = true;
    if (shallowIndex && (!index || parts < 2)) return false;
    categories = parts - (shallowIndex ? 2 : 1);
    std::size_t pos = 0;
    for (std::size_t k = 0; k < categories; ++k) {
        const auto dot = number.find('.', pos);
        category(trimBlanksAndControls(number.substr(pos, dot - pos)), dot + 1);
        pos = dot + 1;
    }
    const auto dot = number.find('.', pos);
    item = trimBlanksAndControls(number.substr(pos, dot == std::string_view::npos ? dot : dot - pos));
    indexPart = dot == std::string_view::npos ? std::string_view() : trimBlanksAndControls(number.substr(dot + 1));
    return true;
}

std::string cut(std::string_view s, std::size_t n) {
    return trimmed(utf8Left(trimmed(gen::oneLine(s)), n));
}

// Cents as the XML value "-123.45".
std::string centsText(gen::WideCents cents) {
    const bool negative = cents < 0;
    gen::WideUnsignedCents v = negative ? static_cast<gen::WideUnsignedCents>(-cents) : static_cast<gen::WideUnsignedCents>(cents);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v > 0);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    digits.insert(digits.size() - 2, ".");
    return (negative ? "-" : "") + digits;
}

// The converter's kind markers (a priced tender's "*** Angebotsposition"
// among them).
bool isKindMarker(std::string_view text) { return gen::isShortTextMarker(text); }
// A kind marker or a text row marker (the short text markers are among the latter).
bool isTextMarker(std::string_view text) { return gen::mayHoldMarker(text) && gen::isTextRowMarker(text); }

constexpr gen::WideCents kMaxCents = 9999999999999;  // 13 digits, 2 of them decimals

constexpr long long kPow10[] = {1,          10,          100,          1000,          10000,          100000,
                                1000000,    10000000,    100000000,    1000000000,    10000000000,    100000000000,
                                1000000000000, 10000000000000, 100000000000000, 1000000000000000,
                                10000000000000000, 100000000000000000, 1000000000000000000};

// A number's digits: the integer part (leading zeros do not count) and the
// fraction as written.
struct Digits {
    bool negative = false;
    std::string_view intDigits, fracDigits;
};

// The value in units of 10^-fraction, rounded half away from zero; nullopt
// when its integer part needs more than total - fraction digits. total is at
// most 18 (the schema's types have at most 13). Never negative zero.
std::optional<long long> scaledValue(const Digits& d, int total, int fraction) {
    std::string_view intDigits = d.intDigits;
    intDigits.remove_prefix(std::min(intDigits.size(), intDigits.find_first_not_of('0')));
    // Rounding can only add a digit, never take one away.
    if (intDigits.size() > static_cast<std::size_t>(total - fraction)) return std::nullopt;
    long long v = 0;
    for (char c : intDigits) v = v * 10 + (c - '0');
    const std::string_view frac = d.fracDigits;
    const auto places = static_cast<std::size_t>(fraction);
    for (std::size_t i = 0; i < places; ++i) v = v * 10 + (i < frac.size() ? frac[i] - '0' : 0);
    if (frac.size() > places && frac[places] >= '5') ++v;
    if (v >= kPow10[total]) return std::nullopt;
    return d.negative ? -v : v;
}

// A scaled value in XML notation: "-" before a negative value, at least one
// integer digit, '.' and `fraction` digits.
void appendScaled(std::string& out, long long v, int fraction) {
    auto magnitude = v < 0 ? 0 - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    char text[24];  // 19 digits, point and sign at most
    char* p = std::end(text);
    for (int i = 0; i < fraction; ++i, magnitude /= 10) *--p = static_cast<char>('0' + magnitude % 10);
    if (fraction > 0) *--p = '.';
    do *--p = static_cast<char>('0' + magnitude % 10);
    while ((magnitude /= 10) > 0);
    if (v < 0) *--p = '-';
    out.append(p, std::end(text));
}

// A price cell's number, as the other bid files read it: digits and the
// decimal separator count, anything else (thousands separators, currency
// signs) is passed over, '-' first makes it negative, and no digit at all is
// 0. nullopt: no number (a separator without digits, or two separators).
// The digits are views into the text, or into `spare` when they had to be
// picked out of it.
std::optional<Digits> cellNumber(std::string_view text, char decimal, gen::Decimal& spare) {
    Digits d;
    d.negative = !text.empty() && text[0] == '-';
    // Most cells hold only the number: its digits are read where they are.
    if (!(decimal >= '0' && decimal <= '9') && decimal != '-') {
        const std::string_view body = d.negative ? text.substr(1) : text;
        std::size_t separators = 0, sep = body.size();
        bool plain = true;
        for (std::size_t i = 0; i < body.size() && plain; ++i) {
            if (body[i] == decimal) {
                ++separators;
                sep = std::min(sep, i);
            } else {
                plain = body[i] >= '0' && body[i] <= '9';
            }
        }
        if (plain) {
            if (body.empty()) return d;
            if (separators > 1 || separators == body.size()) return std::nullopt;
            d.intDigits = body.substr(0, sep);
            d.intDigits.remove_prefix(std::min(d.intDigits.size(), d.intDigits.find_first_not_of('0')));
            if (sep < body.size()) d.fracDigits = body.substr(sep + 1);
            return d;
        }
    }
    const std::string digits = gen::keepDigits(text, decimal);
    try {
        spare = digits.empty() ? gen::Decimal{} : gen::parseDecimal(digits, decimal);
    } catch (const gen::ConvertError&) {
        return std::nullopt;
    }
    d.intDigits = spare.intDigits;
    d.fracDigits = spare.fracDigits;
    return d;
}

}  // namespace

std::string xmlDecimal(const gen::Decimal& d, int total, int fraction) {
    std::string s;
    if (const auto v = scaledValue(Digits{d.negative, d.intDigits, d.fracDigits}, total, fraction))
        appendScaled(s, *v, fraction);
    return s;
}

std::vector<BreakdownLevel> deriveBreakdown(std::string_view mask, const std::vector<std::string_view>& numbers) {
    using T = BreakdownLevel::Type;
    // Per position of a part in the numbers: its longest text and whether
    // any holds more than digits.
    struct Seen {
        int length = 0;
        bool numeric = true;
    };
    std::vector<Seen> seen;
    std::size_t fewest = 0, most = 0;
    for (const auto& n : numbers) {
        std::size_t g = 0;
        forEachGroup(n, [&](std::size_t i, std::string_view part) {
            if (i == seen.size()) seen.emplace_back();
            seen[i].length = std::max(seen[i].length, static_cast<int>(utf8Length(part)));
            if (!isDigits(part)) seen[i].numeric = false;
            g = i + 1;
        });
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
    // anything but digits makes its level alphanumeric. The part at
    // position i belongs to level i: the categories, the item, the index.
    const std::size_t categories =
        static_cast<std::size_t>(std::count_if(levels.begin(), levels.end(), [](const BreakdownLevel& l) {
            return l.type == T::BoQLevel || l.type == T::Lot;
        }));
    for (std::size_t i = 0; i < seen.size() && i <= categories + 1 && i < levels.size(); ++i) {
        BreakdownLevel& l = levels[i];
        l.length = std::max(l.length, seen[i].length);
        if (!seen[i].numeric) l.numeric = false;
    }
    for (auto& l : levels)
        if (l.length == 0) l.length = 1;
    return levels;
}

namespace {

std::size_t categoryLevels(const std::vector<BreakdownLevel>& breakdown) {
    return static_cast<std::size_t>(std::count_if(breakdown.begin(), breakdown.end(), [](const BreakdownLevel& l) {
        return l.type == BreakdownLevel::Type::Lot || l.type == BreakdownLevel::Type::BoQLevel;
    }));
}

bool hasIndexLevel(const std::vector<BreakdownLevel>& breakdown) {
    return std::any_of(breakdown.begin(), breakdown.end(),
                       [](const BreakdownLevel& l) { return l.type == BreakdownLevel::Type::Index; });
}

}  // namespace

std::optional<NumberParts> splitNumber(std::string_view number, const std::vector<BreakdownLevel>& breakdown) {
    NumberParts p;
    std::string_view item, index;
    const auto category = [&](std::string_view part, std::size_t end) {
        p.categories.emplace_back(part);
        p.categoryEnds.push_back(end);
    };
    if (!cutNumber(number, categoryLevels(breakdown), hasIndexLevel(breakdown), category, item, index))
        return std::nullopt;
    p.item = item;
    p.index = index;
    return p;
}

bool validPart(std::string_view part) {
    if (part.empty() || part.size() > 14) return false;
    for (char c : part)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

std::string_view TextStore::add(std::string_view text) {
    if (blocks_.empty() || text.size() > size_ - used_) {
        // A text longer than a block gets one of its own, filled at once.
        size_ = std::max(kBlock, text.size());
        blocks_.push_back(std::make_unique<char[]>(size_));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    used_ += text.size();
    return {at, text.size()};
}

void TextStore::clear() {
    blocks_.clear();
    size_ = used_ = 0;
}

void TextSet::reserve(std::size_t n) {
    std::size_t slots = 16;
    while (3 * slots < 4 * n) slots *= 2;
    if (slots > slots_.size()) rehash(slots);
}

std::size_t TextSet::find(std::string_view text, std::size_t hash) const {
    // The search starts from the low bits of the hash, which the slots keep.
    const std::size_t mask = slots_.size() - 1;
    const auto low = static_cast<std::uint32_t>(hash);
    for (std::size_t i = low & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (!s.data || (s.hash == low && std::string_view(s.data, s.size) == text)) return i;
    }
}

bool TextSet::contains(std::string_view text) const {
    if (slots_.empty()) return false;
    return slots_[find(text, std::hash<std::string_view>{}(text))].data != nullptr;
}

bool TextSet::insert(std::string_view text) {
    return insert(text, [](std::string_view t) { return t; });
}

bool TextSet::insert(std::string_view text, const std::function<std::string_view(std::string_view)>& keep) {
    if (4 * (size_ + 1) > 3 * slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
    const std::size_t hash = std::hash<std::string_view>{}(text);
    Slot& s = slots_[find(text, hash)];
    if (s.data) return false;
    text = keep(text);
    // A free slot is told by its null pointer; an empty text must not have one.
    s.data = text.data() ? text.data() : "";
    s.size = static_cast<std::uint32_t>(text.size());
    s.hash = static_cast<std::uint32_t>(hash);
    ++size_;
    return true;
}

void TextSet::clear() {
    slots_.clear();
    size_ = 0;
}

void TextSet::rehash(std::size_t slots) {
    std::vector<Slot> old(slots);
    old.swap(slots_);
    const std::size_t mask = slots - 1;
    for (const Slot& s : old) {
        if (!s.data) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].data) i = (i + 1) & mask;
        slots_[i] = s;
    }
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
    texts_.clear();
    usedIds_.clear();
    categoryByNumber_.clear();
    lastCategories_.clear();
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
    const int rows = billRows();
    auto has = [&](int col, int r) { return !t.cell(col, r).empty(); };
    int r = RowIndex;
    // Room for as many items as there are rows, the most there can be: only
    // what the items fill is ever touched, and the list never moves.
    items_.reserve(items_.size() + static_cast<std::size_t>(std::max(0, rows - r)));
    while (r < rows) {
        RowIndex = r;
        progress();
        // A position: its number with a quantity or a price (a markup: its
        // percentage). A number with neither is passed over, as in the other
        // bid files.
        const bool markup = has(0, r) && gen::isMarkupMarker(t.cell(1, r));
        if (has(0, r) && (has(2, r) || has(4, r) || markup)) {
            if (!has(4, r) && !markup) errorExit("Fehlender E-Preis in der Zeile " + rowText() + kAbort);
            Item item;
            item.row = r;
            item.markup = markup;
            // The number on one line; the cell itself when it is (nearly always).
            item.number = trimBlanksAndControls(t.cell(0, r));
            if (needsOneLine(item.number)) item.number = texts_.add(gen::oneLine(item.number));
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
            items_.push_back(item);
            continue;
        }
        if (has(2, r) && has(3, r) && has(4, r)) errorExit("Fehlende Positionsnummer in der Zeile " + rowText() + kAbort);
        // A row that is neither a position nor its text: passed over.
        ++r;
    }
}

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

std::string_view X84Writer::uniqueId(std::string_view wanted) {
    std::string_view kept;
    const auto keep = [&](std::string_view id) { return kept = texts_.add(id); };
    if (usedIds_.insert(wanted, keep)) return kept;
    for (int n = 2;; ++n)
        if (usedIds_.insert(std::string(wanted) + "_" + std::to_string(n), keep)) return kept;
}

void X84Writer::place(Item& item, int index) {
    RowIndex = item.row;
    // At most 6 category levels: the breakdown has been checked.
    std::string_view categoryParts[7];
    std::size_t categoryEnds[7];
    std::size_t categories = 0;
    const auto category = [&](std::string_view part, std::size_t end) {
        categoryParts[categories] = part;
        categoryEnds[categories++] = end;
    };
    if (!cutNumber(item.number, categoryLevels_, indexLevel_, category, item.part, item.index))
        errorExit("Die Positionsnummer " + std::string(item.number) + " in der Zeile " + rowText() +
                  " passt nicht zur Gliederung des Leistungsverzeichnisses." + kAbort);
    const auto& ids = s_.Tender.ids;
    // An item above the deepest level with an index: its last part is a
    // category only when the tender has such a category.
    if (indexLevel_ && item.index.empty() && categories > 0 && !ids.empty()) {
        std::string key(item.number.substr(0, categoryEnds[categories - 1]));
        if (ids.find(key) == ids.end() && ids.find(std::string(item.number)) != ids.end()) {
            categories = 0;
            cutNumber(item.number, categoryLevels_, indexLevel_, category, item.part, item.index, true);
        }
    }
    // Without an index level the readers write an index right after the
    // item's number (0003.0040A): one character more than the tender's item level.
    if (!indexLevel_ && item.index.empty() && !s_.Tender.breakdown.empty()) {
        const auto level = std::find_if(breakdown_.begin(), breakdown_.end(),
                                        [](const BreakdownLevel& l) { return l.type == BreakdownLevel::Type::Item; });
        if (level != breakdown_.end() && level->length >= 1 && item.part.size() == static_cast<std::size_t>(level->length) + 1 &&
            isAscii(item.part)) {
            item.index = item.part.substr(item.part.size() - 1);
            item.part = item.part.substr(0, item.part.size() - 1);
        }
    }
    // The parts as the tender wrote them ("10" where column A shows
    // "0010"): a receiving program finds its items by them.
    if (const auto& parts = s_.Tender.parts; !parts.empty()) {
        std::string key;
        for (std::size_t k = 0; k < categories; ++k)
            if (const auto found = parts.find(key.assign(item.number.substr(0, categoryEnds[k]))); found != parts.end())
                categoryParts[k] = found->second.part;
        if (const auto found = parts.find(key.assign(item.number)); found != parts.end()) {
            item.part = found->second.part;
            item.index = found->second.index;
        }
    }
    // the index goes into an attribute as it stands: one character of a part
    bool valid = validPart(item.part) && (item.index.empty() || (item.index.size() == 1 && validPart(item.index)));
    for (std::size_t k = 0; k < categories; ++k) valid = valid && validPart(categoryParts[k]);
    if (!valid)
        errorExit("Die Positionsnummer " + std::string(item.number) + " in der Zeile " + rowText() +
                  " kann so nicht in die X84-Datei (je Stufe 1 bis 14 Ziffern, Buchstaben A-Z oder _, "
                  "der Index ein Zeichen)." +
                  kAbort);
    if (!itemNumbers_.insert(item.number))
        errorExit("Die Positionsnummer " + std::string(item.number) + " in der Zeile " + rowText() +
                  " kommt mehrfach vor." + kAbort);
    // A generated ID: the letter, then "_" and each part of the number.
    auto generatedId = [&](char letter, std::size_t levels, bool withItem) {
        scratch_.assign(1, letter);
        for (std::size_t k = 0; k < levels; ++k) (scratch_ += '_') += categoryParts[k];
        if (withItem) {
            (scratch_ += '_') += item.part;
            if (!item.index.empty()) (scratch_ += '_') += item.index;
        }
        return uniqueId(scratch_);
    };
    std::string lookup;  // the tender's ids are keyed by std::string
    int parent = -1;
    for (std::size_t k = 0; k < categories; ++k) {
        // The category's number as column A shows it: the start of the
        // item's number, which stays where it is.
        const std::string_view key = item.number.substr(0, categoryEnds[k]);
        int c;
        if (k < lastCategories_.size() && lastCategories_[k].first == key) {
            c = lastCategories_[k].second;
        } else if (const auto found = categoryByNumber_.find(key); found != categoryByNumber_.end()) {
            c = found->second;
        } else {
            Category cat;
            cat.key = key;
            cat.part = categoryParts[k];
            lookup = key;
            const auto id = ids.find(lookup);
            cat.id = id != ids.end() ? id->second : std::string(generatedId('C', k + 1, false));
            // A bill's level holds either categories or items, never both:
            // an item beside them would be in the totals and nowhere else.
            if (!(parent < 0 ? topItems_ : categories_[parent].items).empty()) refuseMixedLevel(item.number);
            c = static_cast<int>(categories_.size());
            categories_.push_back(std::move(cat));
            categoryByNumber_.emplace(key, c);
            (parent < 0 ? top_ : categories_[parent].categories).push_back(c);
        }
        if (k >= lastCategories_.size()) lastCategories_.resize(k + 1);
        lastCategories_[k] = {key, c};
        parent = c;
    }
    if (!(parent < 0 ? top_ : categories_[parent].categories).empty()) refuseMixedLevel(item.number);
    (parent < 0 ? topItems_ : categories_[parent].items).push_back(index);
    const auto id = ids.empty() ? ids.end() : ids.find(lookup.assign(item.number));
    item.id = id != ids.end() ? std::string_view(id->second) : generatedId('I', categories, true);
}

void X84Writer::refuseMixedLevel(std::string_view number) {
    errorExit("Die Positionsnummer " + std::string(number) + " in der Zeile " + rowText() +
              " steht auf einer Stufe mit LV-Bereichen; die X84-Datei kann auf einer Stufe nur Bereiche "
              "oder nur Positionen aufnehmen." +
              kAbort);
}

void X84Writer::addEmptyCategories() {
    // The tender's categories without items have no row to come from: the
    // IDs the workbook remembers name them ("01.02." with its point), in
    // the order of their numbers, a category after the one that holds it.
    if (top_.empty() && !topItems_.empty()) return;
    for (const auto& [key, id] : s_.Tender.ids) {
        if (key.empty() || key.back() != '.' || categoryByNumber_.count(key)) continue;
        const auto levels = static_cast<std::size_t>(std::count(key.begin(), key.end(), '.'));
        if (levels > categoryLevels_) continue;
        const auto cut = key.find_last_of('.', key.size() - 2);
        const std::string_view parentKey = cut == std::string::npos ? std::string_view() : std::string_view(key).substr(0, cut + 1);
        int parentIndex = -1;
        if (!parentKey.empty()) {
            const auto parent = categoryByNumber_.find(parentKey);
            // a category beside items (or below a category not known) has no place of its own
            if (parent == categoryByNumber_.end() || !categories_[parent->second].items.empty()) continue;
            parentIndex = parent->second;
        }
        Category cat;
        cat.key = key;
        const auto part = s_.Tender.parts.find(key);
        cat.part = part != s_.Tender.parts.end()
                       ? part->second.part
                       : trimmed(std::string_view(key).substr(parentKey.size(), key.size() - 1 - parentKey.size()));
        if (!validPart(cat.part)) continue;
        cat.id = id;
        const int c = static_cast<int>(categories_.size());
        categories_.push_back(std::move(cat));
        // the key lives in the tender's facts as long as the writer
        categoryByNumber_.emplace(std::string_view(key), c);
        std::vector<int>* siblings = parentIndex < 0 ? &top_ : &categories_[parentIndex].categories;
        const std::string_view ownKey = key;  // a structured binding cannot be captured everywhere
        const auto at = std::find_if(siblings->begin(), siblings->end(),
                                     [&](int k) { return categories_[k].key > ownKey; });
        siblings->insert(at, c);
    }
}

void X84Writer::markupPrices(Item& item) {
    RowIndex = item.row;
    const PositionTable& t = *table_;
    gen::Decimal spare;
    const std::string sep(1, rs_.decimal);
    // A cell's value scaled to `fraction` decimals; false: the cell is empty.
    auto read = [&](int col, int total, int fraction, const char* what, const std::string& most, long long& v) {
        const std::string_view text = trimBlanksAndControls(t.cell(col, item.row));
        if (text.empty()) return false;
        const std::optional<Digits> number = cellNumber(text, rs_.decimal, spare);
        if (!number) errorExit(std::string(what) + " in der Zeile " + rowText() + " ist keine gültige Zahl." + kAbort);
        const auto scaled = scaledValue(*number, total, fraction);
        if (!scaled)
            errorExit(std::string(what) + " \"" + std::string(text) + "\" in der Zeile " + rowText() +
                      " ist zu groß für die X84-Datei (höchstens " + most + ")." + kAbort);
        v = *scaled;
        return true;
    };
    item.hasBase = read(2, 13, 2, "Die Zuschlagssumme", "99999999999" + sep + "99", item.base);
    item.hasPercent = read(4, 9, 6, "Der Zuschlag", "999" + sep + "999999", item.percent);
    item.hasIt = read(5, 13, 2, "Der Gesamtpreis", "99999999999" + sep + "99", item.it);
    if (!item.hasIt && item.hasBase && item.hasPercent) {
        // the amount the workbook's formula gives: the sum times the percentage, to the cent
        const gen::WideCents v = static_cast<gen::WideCents>(item.base) * item.percent;
        const gen::WideCents m = v < 0 ? -v : v, c = (m + 50'000'000) / 100'000'000;
        item.it = static_cast<long long>(v < 0 ? -c : c);
        item.hasIt = true;
    }
    notePosition(item.hasPercent && item.percent != 0);
}

void X84Writer::prices(Item& item, std::size_t index) {
    if (item.markup) return markupPrices(item);
    RowIndex = item.row;
    const PositionTable& t = *table_;
    gen::Decimal spare;
    // A cell's number; empty: no number in the cell.
    auto read = [&](int col, std::optional<Digits>& value) -> bool {
        const std::string_view text = trimBlanksAndControls(t.cell(col, item.row));
        if (text.empty()) return true;
        value = cellNumber(text, rs_.decimal, spare);
        return value.has_value();
    };
    const std::string sep(1, rs_.decimal);
    auto shown = [&](const Digits& d, int fraction) {
        const gen::Decimal value{d.negative, std::string(d.intDigits), std::string(d.fracDigits)};
        return (d.negative ? "-" : "") + gen::fixedDigits(value, 1, fraction, sep);
    };
    std::optional<Digits> number;
    if (read(2, number) && number) {
        const auto v = scaledValue(*number, 11, 3);
        if (!v)
            errorExit("Die Menge " + shown(*number, 3) + " in der Zeile " + rowText() +
                      " ist zu groß für die X84-Datei (höchstens 99999999" + sep + "999)." + kAbort);
        item.qty = *v;
        item.hasQty = true;
    }
    number.reset();
    if (!read(4, number)) errorExit("Der Einzelpreis in der Zeile " + rowText() + " ist keine gültige Zahl." + kAbort);
    if (number) {
        const auto v = scaledValue(*number, 13, 3);
        if (!v)
            errorExit("Der Einzelpreis " + shown(*number, 3) + " in der Zeile " + rowText() +
                      " ist zu groß für die X84-Datei (höchstens 9999999999" + sep + "999)." + kAbort);
        item.up = *v;
        item.hasUp = true;
    }
    number.reset();
    if (!read(5, number)) errorExit("Der Gesamtpreis in der Zeile " + rowText() + " ist keine gültige Zahl." + kAbort);
    if (number) {
        const auto v = scaledValue(*number, 13, 2);
        if (!v)
            errorExit("Der Gesamtpreis " + shown(*number, 2) + " in der Zeile " + rowText() +
                      " ist zu groß für die X84-Datei (höchstens 99999999999" + sep + "99)." + kAbort);
        item.it = *v;  // in cents
        item.hasIt = true;
    }
    // A lump sum without quantity (which the file need not state) is one
    // unit: its total, where the sheet leaves it empty or 0, is its price.
    if (!item.hasQty && item.hasUp && gen::isLumpSumRow(t, item.row)) {
        if (!item.hasIt || item.it == 0) {
            item.it = (item.up < 0 ? item.up - 5 : item.up + 5) / 10;
            item.hasIt = true;
        }
    }
    notePosition(item.hasUp && item.up != 0);
    if (components_ > 0 && item.hasUp) components(item, index);
}

void X84Writer::components(const Item& item, std::size_t index) {
    const PositionTable& t = *table_;
    gen::Decimal spare;
    const std::string sep(1, rs_.decimal);
    // The factor of the calculation columns, in millionths: 1 without them.
    long long factor = 1000000;
    if (!trimBlanksAndControls(t.cell(6, item.row)).empty()) {
        const std::string_view text = trimBlanksAndControls(t.cell(7, item.row));
        if (!text.empty()) {
            const std::optional<Digits> d = cellNumber(text, rs_.decimal, spare);
            const std::optional<long long> f = d ? scaledValue(*d, 18, 6) : std::nullopt;
            if (!f) errorExit("Der Faktor in der Zeile " + rowText() + " ist keine gültige Zahl." + kAbort);
            factor = *f;
        }
    }
    std::uint8_t mask = 0;
    for (int k = 0; k < components_; ++k) {
        const std::string_view text = trimBlanksAndControls(t.cell(gen::kFirstComponentCell + k, item.row));
        if (text.empty()) continue;
        const std::optional<Digits> d = cellNumber(text, rs_.decimal, spare);
        const std::string column = xl::columnName(gen::kFirstComponentCell + k + 1);
        if (!d)
            errorExit("Der Preisanteil in der Zeile " + rowText() + ", Spalte " + column + ", ist keine gültige Zahl." +
                      kAbort);
        // 13 digits are checked after the factor: the value is what the file takes
        const std::optional<long long> v = scaledValue(*d, 18, 3);
        gen::WideCents scaled = v ? static_cast<gen::WideCents>(*v) * factor : 0;
        const gen::WideCents half = 500000;
        scaled = scaled < 0 ? -((-scaled + half) / 1000000) : (scaled + half) / 1000000;
        if (!v || scaled >= kPow10[13] || scaled <= -kPow10[13])
            errorExit("Der Preisanteil in der Zeile " + rowText() + ", Spalte " + column +
                      ", ist zu groß für die X84-Datei (höchstens 9999999999" + sep + "999)." + kAbort);
        componentValues_[index * static_cast<std::size_t>(components_) + static_cast<std::size_t>(k)] =
            static_cast<long long>(scaled);
        mask = static_cast<std::uint8_t>(mask | (1u << k));
    }
    componentMask_[index] = mask;
}

namespace {

// A MarkLbl as the schema takes it: an integer.
std::optional<long long> markNumber(std::string_view text) {
    const std::string_view digits = !text.empty() && text[0] == '-' ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 15 || !isDigits(digits)) return std::nullopt;
    long long v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return text[0] == '-' ? -v : v;
}

}  // namespace

void X84Writer::collectEntries() {
    entriesByNumber_.clear();
    const std::vector<BidderEntry>& entries = s_.BidderEntries;
    if (entries.empty()) return;
    std::string unknown;
    int unknownCount = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const BidderEntry& e = entries[i];
        if (e.entry.empty()) continue;  // reported as missing
        const std::string where = "Die Angabe in der Zeile " + std::to_string(e.worksheetRow) + " des Tabellenblatts \"" +
                                  gen::kBidderSheet + "\" (Position " + e.position + ")";
        if (!itemNumbers_.contains(e.position)) {
            if (++unknownCount <= 5) unknown += (unknown.empty() ? "" : ", ") + e.position;
            continue;
        }
        const std::optional<long long> mark = markNumber(e.markLbl);
        if (!mark) {
            reportProblem(where + " hat in Spalte D keine Nummer der Textergänzung (\"" + e.markLbl +
                          "\"); sie ist nicht im Angebot.");
            continue;
        }
        std::vector<int>& list = entriesByNumber_[std::string_view(e.position)];
        const bool twice = std::any_of(list.begin(), list.end(),
                                       [&](int k) { return markNumber(entries[static_cast<std::size_t>(k)].markLbl) == mark; });
        if (twice) {
            reportProblem(where + " hat dieselbe Nummer " + e.markLbl +
                          " wie eine Angabe davor an derselben Position; sie ist nicht im Angebot.");
            continue;
        }
        list.push_back(static_cast<int>(i));
    }
    if (unknownCount > 0)
        reportProblem("Im Tabellenblatt \"" + std::string(gen::kBidderSheet) + "\" " +
                      (unknownCount == 1 ? "steht eine Angabe zu einer Position" : "stehen Angaben zu Positionen") +
                      ", die es im Angebot nicht gibt: " + unknown + (unknownCount > 5 ? " und weitere" : "") +
                      ". Sie sind nicht im Angebot.");
}

void X84Writer::checkTotal(gen::WideCents cents, const std::string& what) {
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
        std::vector<std::string_view> numbers;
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
    categoryLevels_ = categoryLevels(breakdown_);
    indexLevel_ = hasIndexLevel(breakdown_);
    // one table each for the whole bill, without growing on the way (the
    // categories are few beside the items)
    usedIds_.reserve(s_.Tender.ids.size() + 1 + items_.size());
    itemNumbers_.reserve(items_.size());
    components_ = gen::componentCount(*table_, firstRow_, s_.Tender);
    componentValues_.assign(components_ > 0 ? items_.size() * static_cast<std::size_t>(components_) : 0, 0);
    componentMask_.assign(components_ > 0 ? items_.size() : 0, 0);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        place(items_[i], static_cast<int>(i));
        prices(items_[i], i);
    }
    RowIndex = firstRow_;
    collectEntries();
    addEmptyCategories();
    // Sums from the totals as written, cent by cent: each category's sum is
    // exactly the sum of what its items show.
    for (std::size_t i = categories_.size(); i-- > 0;) {
        Category& c = categories_[i];
        c.cents = 0;
        for (int k : c.items)
            if (items_[k].counts) c.cents += items_[k].it;
        for (int k : c.categories) c.cents += categories_[k].cents;
    }
    for (std::size_t i = 0; i < categories_.size(); ++i) {
        RowIndex = firstRow_;
        checkTotal(categories_[i].cents, "Die Summe des LV-Bereichs " + categories_[i].part);
    }
    netCents_ = 0;
    for (int k : top_) netCents_ += categories_[k].cents;
    for (int k : topItems_)
        if (items_[k].counts) netCents_ += items_[k].it;
    checkTotal(netCents_, "Die Angebotssumme (netto)");
    // The bidder's discount on the whole bill: the sum after it is the net
    // the VAT applies to.
    const gen::WideCents before = netCents_;
    discountCents_ = discount().on(static_cast<long long>(netCents_));
    if (discount().given) {
        if (discountCents_ > before) {
            std::string amount = centsText(discountCents_), sum = centsText(before);
            std::replace(amount.begin(), amount.end(), '.', rs_.decimal);
            std::replace(sum.begin(), sum.end(), '.', rs_.decimal);
            errorExit("Der Nachlass " + amount + " ist größer als die Angebotssumme " + sum + "." + kAbort);
        }
        netCents_ -= discountCents_;
        checkTotal(netCents_, "Die Angebotssumme nach Nachlass");
        noteDiscount(static_cast<long long>(before), static_cast<long long>(discountCents_));
    }
    // VAT in whole cents, rounded half away from zero.
    const gen::WideCents vat = netCents_ * s_.VatPercent;
    vatCents_ = (vat < 0 ? -1 : 1) * (((vat < 0 ? -vat : vat) + 50) / 100);
    checkTotal(netCents_ + vatCents_, "Die Angebotssumme (brutto)");
    noteTotals(static_cast<long long>(netCents_), static_cast<long long>(vatCents_));
    writeDocument();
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
    const auto descriptionId = descriptionIds.empty() ? descriptionIds.end() : descriptionIds.find(std::string(item.number));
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
