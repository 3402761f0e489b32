#pragma once
// The GAEB DA XML bid file (.x84): exchange phase 84 of GAEB DA XML 3.3, or
// 3.2 when the tender was 3.2; UTF-8.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "generator/bid_writer.hpp"
#include "generator/numbers.hpp"
#include "generator/numbers.hpp"
#include "spreadsheet/tender_facts.hpp"

namespace lv::x84 {

// A value of one of the schema's decimal types (totalDigits, fractionDigits)
// in XML notation: rounded half away from zero to `fraction` places, '.'
// between integer and fraction, '-' before a negative value. Empty when the
// integer part needs more than total - fraction digits.
std::string xmlDecimal(const gen::Decimal& d, int total, int fraction);

// The breakdown of a bill whose workbook does not remember it. The lengths
// come from the numbering mask the workbook shows beside "OZ-Maske:" (the
// GAEB 90 form "1122PPPPI" or one digit per level); the position numbers
// tell whether a part holds letters, whether the last digit of a digit mask
// is an index, and every length when there is no mask.
std::vector<BreakdownLevel> deriveBreakdown(std::string_view mask, const std::vector<std::string_view>& numbers);

// A position number cut into the parts of a breakdown (the points of the
// number separate them; blanks around a part are padding).
struct NumberParts {
    std::vector<std::string> categories;  // outermost first
    std::string item;
    std::string index;  // empty: none
    // Where each category's part ends in the number, after its point: the
    // category's number as column A shows it is number.substr(0, end).
    std::vector<std::size_t> categoryEnds;
};
std::optional<NumberParts> splitNumber(std::string_view number, const std::vector<BreakdownLevel>& breakdown);

// Whether a part can be an RNoPart of the schema: 1 to 14 of _ 0-9 A-Z a-z.
bool validPart(std::string_view part);

// Texts kept until the file is written, in blocks that never move: a view of
// a text stays valid while more are added.
class TextStore {
public:
    std::string_view add(std::string_view text);
    void clear();

private:
    static constexpr std::size_t kBlock = 64 << 10;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t size_ = 0, used_ = 0;  // the last block's size and the bytes taken in it
};

// A set of texts that live elsewhere and do not move while in the set. Open
// addressing: an insert allocates nothing unless the set has to grow.
class TextSet {
public:
    void reserve(std::size_t n);  // room for n texts without growing
    bool insert(std::string_view text);  // false: it was there already
    bool contains(std::string_view text) const;
    // The same for a text that does not last: keep(text) gives the lasting
    // copy to put in the set, asked for only when the text is new.
    bool insert(std::string_view text, const std::function<std::string_view(std::string_view)>& keep);
    void clear();

private:
    struct Slot {
        const char* data = nullptr;  // null: free
        std::uint32_t size = 0;
        std::uint32_t hash = 0;  // the low bits of the text's hash
    };
    // The slot holding the text, or the free one where it belongs.
    std::size_t find(std::string_view text, std::size_t hash) const;
    void rehash(std::size_t slots);

    std::vector<Slot> slots_;  // a power of two of them, at most three quarters used
    std::size_t size_ = 0;
};

class X84Writer : public gen::BidWriter {
public:
    X84Writer(const BidSettings& settings, const RegionalSettings& rs, Dialogs& dialogs, gen::RecordSink& out);

private:
    // The views point into the table's cells, which never move while the
    // table lives, into the tender's facts, or into texts_.
    struct Item {
        int row = 0;      // table row
        int textEnd = 0;  // the row after its text rows
        std::string_view number;
        std::string_view part, index;  // RNoPart and RNoIndex (empty: none), in number
        std::string_view id;
        // XML values in thousandths (qty, up) and cents (it)
        long long qty = 0, up = 0, it = 0;
        bool hasQty = false, hasUp = false, hasIt = false;  // false: not written
        bool counts = true;  // whether its total goes into the sums
        // A markup item: the sum it applies to (cents) and its percentage
        // (millionths); its amount is `it`.
        bool markup = false;
        long long base = 0, percent = 0;
        bool hasBase = false, hasPercent = false;
    };
    struct Category {
        std::string key;  // its number as column A shows it, with the closing point
        std::string part, id;
        std::vector<int> categories;  // indexes into categories_
        std::vector<int> items;       // indexes into items_
        gen::WideCents cents = 0;
    };

    void writeHeader(const std::string& firstPosition, std::time_t now) override;
    std::string firstPositionMissing(const std::string& firstPosition) const override;
    void writeRows() override;

    void collect();
    std::string findMask() const;
    void place(Item& item, int index);
    void prices(Item& item, std::size_t index);
    void markupPrices(Item& item);
    // The unit-price components of item `index` (columns from I on), in
    // thousandths, as UPComp1 … takes them: with calculation columns times
    // the row's factor (H), as the unit price is.
    void components(const Item& item, std::size_t index);
    // The bidder's entries by the number of their item; those that cannot
    // go into the file (no item of that number, a MarkLbl that is no
    // number or comes twice) are reported.
    void collectEntries();
    void writeTexts(const Item& item, int depth);
    void writeTextsWithEntries(const Item& item, int depth, const std::vector<int>& entries);
    // Stops the run: the item with this number would sit beside categories.
    [[noreturn]] void refuseMixedLevel(std::string_view number);
    void addEmptyCategories();
    std::string_view uniqueId(std::string_view wanted);
    void checkTotal(gen::WideCents cents, const std::string& what);
    void writeCategory(const Category& c, int depth);
    void writeItem(const Item& item, int depth);
    void writeDocument();

    // The item's text lines as the bid carries them (the table's rows stay
    // at hand, so the lines are not kept for the whole bill), to f(line).
    template <class F> void forEachTextLine(const Item& item, F&& f);

    void open(int depth, std::string_view tag, std::string_view attributes = {});
    void close(int depth, std::string_view tag);
    void element(int depth, std::string_view tag, std::string_view text);
    void value(int depth, std::string_view tag, long long scaled, int fraction);
    // The lines around an item's text lines, and the start of each: the
    // same for every item at one depth.
    struct TextFrame {
        std::string description, open, line, close;  // description: the Description line without ID
    };
    const TextFrame& textFrame(int depth);
    void flush(bool always);

    std::time_t now_ = 0;
    int firstRow_ = 0;
    std::vector<BreakdownLevel> breakdown_;
    std::size_t categoryLevels_ = 0;
    bool indexLevel_ = false;
    std::vector<Item> items_;
    std::vector<Category> categories_;
    std::vector<int> top_;        // top-level categories
    std::vector<int> topItems_;   // items of a bill without categories
    TextStore texts_;             // numbers that had to change, generated IDs
    TextSet usedIds_;
    std::unordered_map<std::string_view, int> categoryByNumber_;  // keys in item numbers
    // The categories of the item placed last, per level: the next item is
    // most often in the same ones.
    std::vector<std::pair<std::string_view, int>> lastCategories_;
    TextSet itemNumbers_;
    gen::WideCents netCents_ = 0, vatCents_ = 0;
    gen::WideCents discountCents_ = 0;  // the bidder's discount on netCents_
    std::string buf_;  // the file's next bytes, handed on in large pieces
    std::string scratch_;  // a text line or an ID being built
    std::vector<TextFrame> frames_;  // by depth
    int components_ = 0;                 // component columns of the table
    std::vector<long long> componentValues_;  // components_ per item, thousandths
    std::vector<std::uint8_t> componentMask_;  // per item: which of them are written
    // indexes into the settings' BidderEntries, by item number (views into them)
    std::unordered_map<std::string_view, std::vector<int>> entriesByNumber_;
};

}  // namespace lv::x84
