// The .x84 writer, first half: the rows read into items and categories, their
// prices and totals checked. x84_document.cpp writes the file from them.
#include "generator/x84/x84_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "generator/bid_entries.hpp"
#include "generator/x84/x84_breakdown.hpp"
#include "generator/x84/x84_numbers.hpp"
#include "generator/x84/x84_xml.hpp"
#include "generator/text.hpp"
#include "platform/codepage.hpp"
#include "platform/file_text.hpp"
#include "platform/timeutil.hpp"

namespace lv::x84 {

namespace {

using gen::kAbort;

// The converter's kind markers (a priced tender's "*** Angebotsposition"
// among them).
bool isKindMarker(std::string_view text) { return gen::isShortTextMarker(text); }

constexpr gen::WideCents kMaxCents = 9999999999999;  // 13 digits, 2 of them decimals

}  // namespace

X84Writer::X84Writer(const BidSettings& settings, const RegionalSettings& rs, Dialogs& dialogs, gen::RecordSink& out)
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
        if (trimBlanksAndControls(table_->cell(0, r)) == "OZ-Maske:")
            return std::string(trimBlanksAndControls(table_->cell(1, r)));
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
        if (has(2, r) && has(3, r) && has(4, r))
            errorExit("Fehlende Positionsnummer in der Zeile " + rowText() + kAbort);
        // A row that is neither a position nor its text: passed over.
        ++r;
    }
}

std::string_view X84Writer::uniqueId(std::string_view wanted) {
    std::string_view kept;
    const auto keep = [&](std::string_view id) { return kept = texts_.add(id); };
    if (usedIds_.insert(wanted, keep)) return kept;
    for (int n = 2;; ++n)
        if (usedIds_.insert(std::string(wanted) + "_" + std::to_string(n), keep)) return kept;
}

// The item's number cut into its categories' parts, its part and index, as
// the tender wrote them.
void X84Writer::cutItemNumber(Item& item, ItemCategories& cats) {
    const auto category = [&](std::string_view part, std::size_t end) {
        cats.parts[cats.count] = part;
        cats.ends[cats.count++] = end;
    };
    if (!cutNumber(item.number, categoryLevels_, indexLevel_, category, item.part, item.index))
        errorExit("Die Positionsnummer " + std::string(item.number) + " in der Zeile " + rowText() +
                  " passt nicht zur Gliederung des Leistungsverzeichnisses." + kAbort);
    const auto& ids = s_.Tender.ids;
    // An item above the deepest level with an index: its last part is a
    // category only when the tender has such a category.
    if (indexLevel_ && item.index.empty() && cats.count > 0 && !ids.empty()) {
        std::string key(item.number.substr(0, cats.ends[cats.count - 1]));
        if (ids.find(key) == ids.end() && ids.find(std::string(item.number)) != ids.end()) {
            cats.count = 0;
            cutNumber(item.number, categoryLevels_, indexLevel_, category, item.part, item.index, true);
        }
    }
    // Without an index level the readers write an index right after the
    // item's number (0003.0040A): one character more than the tender's item level.
    if (!indexLevel_ && item.index.empty() && !s_.Tender.breakdown.empty()) {
        const auto level = std::find_if(breakdown_.begin(), breakdown_.end(),
                                        [](const BreakdownLevel& l) { return l.type == BreakdownLevel::Type::Item; });
        if (level != breakdown_.end() && level->length >= 1 &&
            item.part.size() == static_cast<std::size_t>(level->length) + 1 && isAscii(item.part)) {
            item.index = item.part.substr(item.part.size() - 1);
            item.part = item.part.substr(0, item.part.size() - 1);
        }
    }
    // The parts as the tender wrote them ("10" where column A shows
    // "0010"): a receiving program finds its items by them.
    if (const auto& parts = s_.Tender.parts; !parts.empty()) {
        std::string key;
        for (std::size_t k = 0; k < cats.count; ++k)
            if (const auto found = parts.find(key.assign(item.number.substr(0, cats.ends[k]))); found != parts.end())
                cats.parts[k] = found->second.part;
        if (const auto found = parts.find(key.assign(item.number)); found != parts.end()) {
            item.part = found->second.part;
            item.index = found->second.index;
        }
    }
}

// Stops the run when a part cannot be an RNoPart or the number came before.
void X84Writer::checkItemNumber(const Item& item, const ItemCategories& cats) {
    // the index goes into an attribute as it stands: one character of a part
    bool valid = validPart(item.part) && (item.index.empty() || (item.index.size() == 1 && validPart(item.index)));
    for (std::size_t k = 0; k < cats.count; ++k) valid = valid && validPart(cats.parts[k]);
    if (!valid)
        errorExit("Die Positionsnummer " + std::string(item.number) + " in der Zeile " + rowText() +
                  " kann so nicht in die X84-Datei (je Stufe 1 bis 14 Ziffern, Buchstaben A-Z oder _, "
                  "der Index ein Zeichen)." +
                  kAbort);
    if (!itemNumbers_.insert(item.number))
        errorExit("Die Positionsnummer " + std::string(item.number) + " in der Zeile " + rowText() +
                  " kommt mehrfach vor." + kAbort);
}

// A generated ID: the letter, then "_" and each part of the number.
std::string_view X84Writer::generatedId(char letter, std::size_t levels, const Item* item, const ItemCategories& cats) {
    scratch_.assign(1, letter);
    for (std::size_t k = 0; k < levels; ++k) (scratch_ += '_') += cats.parts[k];
    if (item) {
        (scratch_ += '_') += item->part;
        if (!item->index.empty()) (scratch_ += '_') += item->index;
    }
    return uniqueId(scratch_);
}

// The item's categories found or made, outermost first; the innermost, or
// -1 for an item at the top of the bill.
int X84Writer::placeInCategories(const Item& item, const ItemCategories& cats) {
    const auto& ids = s_.Tender.ids;
    std::string lookup;  // the tender's ids are keyed by std::string
    int parent = -1;
    for (std::size_t k = 0; k < cats.count; ++k) {
        // The category's number as column A shows it: the start of the
        // item's number, which stays where it is.
        const std::string_view key = item.number.substr(0, cats.ends[k]);
        int c;
        if (k < lastCategories_.size() && lastCategories_[k].first == key) {
            c = lastCategories_[k].second;
        } else if (const auto found = categoryByNumber_.find(key); found != categoryByNumber_.end()) {
            c = found->second;
        } else {
            Category cat;
            cat.key = key;
            cat.part = cats.parts[k];
            lookup = key;
            const auto id = ids.find(lookup);
            cat.id = id != ids.end() ? id->second : std::string(generatedId('C', k + 1, nullptr, cats));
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
    return parent;
}

void X84Writer::place(Item& item, int index) {
    RowIndex = item.row;
    ItemCategories cats;
    cutItemNumber(item, cats);
    checkItemNumber(item, cats);
    const int parent = placeInCategories(item, cats);
    if (!(parent < 0 ? top_ : categories_[parent].categories).empty()) refuseMixedLevel(item.number);
    (parent < 0 ? topItems_ : categories_[parent].items).push_back(index);
    const auto& ids = s_.Tender.ids;
    std::string lookup;
    const auto id = ids.empty() ? ids.end() : ids.find(lookup.assign(item.number));
    item.id = id != ids.end() ? std::string_view(id->second) : generatedId('I', cats.count, &item, cats);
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
        const std::string_view parentKey =
            cut == std::string::npos ? std::string_view() : std::string_view(key).substr(0, cut + 1);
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
        const auto at =
            std::find_if(siblings->begin(), siblings->end(), [&](int k) { return categories_[k].key > ownKey; });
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

void X84Writer::collectEntries() {
    entriesByNumber_.clear();
    const std::vector<BidderEntry>& entries = s_.BidderEntries;
    if (entries.empty()) return;
    std::string unknown;
    int unknownCount = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const BidderEntry& e = entries[i];
        if (e.entry.empty()) continue;  // reported as missing
        const std::string where = "Die Angabe in der Zeile " + std::to_string(e.worksheetRow) +
                                  " des Tabellenblatts \"" + gen::kBidderSheet + "\" (Position " + e.position + ")";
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
        const bool twice = std::any_of(list.begin(), list.end(), [&](int k) {
            return markNumber(entries[static_cast<std::size_t>(k)].markLbl) == mark;
        });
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
        errorExit(what + " " + shown + " ist zu groß für die X84-Datei (höchstens 99999999999" + rs_.decimal + "99)." +
                  kAbort);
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

}  // namespace lv::x84
