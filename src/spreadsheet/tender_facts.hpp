#pragma once
// What a workbook remembers of the tender it was made from and the sheets do
// not show: enough to answer the tender in its own format.
#include <map>
#include <string>
#include <vector>

namespace lv {

// One level of a bill's position-number breakdown, outermost first.
struct BreakdownLevel {
    enum class Type { Lot, BoQLevel, Item, Index };
    Type type = Type::BoQLevel;
    int length = 0;       // characters of the part
    bool numeric = true;  // digits only
    std::string label;    // the level's name in the tender, if it had one
    bool operator==(const BreakdownLevel&) const = default;
};

// The level's type as GAEB DA XML names it (also how the workbook stores it).
inline const char* breakdownTypeName(BreakdownLevel::Type t) {
    switch (t) {
    case BreakdownLevel::Type::Lot: return "Lot";
    case BreakdownLevel::Type::BoQLevel: return "BoQLevel";
    case BreakdownLevel::Type::Item: return "Item";
    case BreakdownLevel::Type::Index: return "Index";
    }
    return "BoQLevel";
}

// How the tender itself wrote a category's or item's part of the number
// (RNoPart, RNoIndex), where column A shows it padded to the breakdown.
struct TenderPart {
    std::string part, index;  // index empty: none
    bool operator==(const TenderPart&) const = default;
};

struct TenderFacts {
    // The tender's file format as the reader names it ("GAEB90", "GAEB2000",
    // "GAEBXML"); empty when the workbook remembers nothing.
    std::string format;
    std::string phase;         // exchange phase, "83"
    std::string xmlVersion;    // "3.3", "3.2" (XML only)
    std::string xmlNamespace;  // the tender's namespace URI (XML only)
    std::vector<BreakdownLevel> breakdown;
    std::string projectName, projectLabel;
    std::string billName, billLabel;
    std::string currency, currencyLabel;
    std::string client;
    std::string billId;  // the bill's ID attribute (XML only)
    // The tender's IDs of categories and items (XML only), keyed by the
    // number as column A shows it: a category by its prefix with the
    // closing point ("01.02."), an item by its whole number ("01.02.0010").
    std::map<std::string, std::string> ids;
    // The tender's RNoPart and RNoIndex (XML only), keyed like ids; only
    // where they are not as column A shows them.
    std::map<std::string, TenderPart> parts;
    // The ID of each item's Description (XML only; the bid keeps it), keyed
    // by the item's number like ids.
    std::map<std::string, std::string> descriptionIds;
    // The unit-price components the tender asks for (NoUPComps), each by
    // its label (LblUPComp1 …), in order; empty: none asked for. The
    // workbook's "Positionsteil" has one input column for each, from I on.
    std::vector<std::string> upComponents;
    // The IDs of text complements (XML only), keyed by the item's number
    // like ids, '#' and the complement's MarkLbl ("01.0010#2").
    std::map<std::string, std::string> complementIds;

    bool known() const { return !format.empty(); }
    bool operator==(const TenderFacts&) const = default;
};

}  // namespace lv
