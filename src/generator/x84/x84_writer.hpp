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
#include "generator/x84/x84_breakdown.hpp"
#include "generator/x84/x84_numbers.hpp"
#include "generator/x84/x84_texts.hpp"
#include "spreadsheet/tender_facts.hpp"

namespace lv::x84 {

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
        bool counts = true;                                 // whether its total goes into the sums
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
    // At most 6 category levels: the breakdown has been checked.
    struct ItemCategories {
        std::string_view parts[7];
        std::size_t ends[7] = {};
        std::size_t count = 0;
    };
    void cutItemNumber(Item& item, ItemCategories& cats);
    void checkItemNumber(const Item& item, const ItemCategories& cats);
    std::string_view generatedId(char letter, std::size_t levels, const Item* item, const ItemCategories& cats);
    int placeInCategories(const Item& item, const ItemCategories& cats);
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
    void writeGaebInfo(const std::string& version, const std::string& date);
    void writeProject();
    void writeAwardInfoAndBidder(const std::string& date);
    void writeBillInfo();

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
    std::vector<int> top_;       // top-level categories
    std::vector<int> topItems_;  // items of a bill without categories
    TextStore texts_;            // numbers that had to change, generated IDs
    TextSet usedIds_;
    std::unordered_map<std::string_view, int> categoryByNumber_;  // keys in item numbers
    // The categories of the item placed last, per level: the next item is
    // most often in the same ones.
    std::vector<std::pair<std::string_view, int>> lastCategories_;
    TextSet itemNumbers_;
    gen::WideCents netCents_ = 0, vatCents_ = 0;
    gen::WideCents discountCents_ = 0;         // the bidder's discount on netCents_
    std::string buf_;                          // the file's next bytes, handed on in large pieces
    std::string scratch_;                      // a text line or an ID being built
    std::vector<TextFrame> frames_;            // by depth
    int components_ = 0;                       // component columns of the table
    std::vector<long long> componentValues_;   // components_ per item, thousandths
    std::vector<std::uint8_t> componentMask_;  // per item: which of them are written
    // indexes into the settings' BidderEntries, by item number (views into them)
    std::unordered_map<std::string_view, std::vector<int>> entriesByNumber_;
};

}  // namespace lv::x84
