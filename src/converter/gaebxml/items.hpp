#pragma once
// What an item of a GAEB DA XML bill is: its kind marker, whether it gets a
// total, and how its numbers read.
#include <optional>
#include <string_view>

namespace lv::gaebxml {

struct ItemKind {
    std::string_view TypeLabel;  // the red marker of column B ("" for an unknown Provis)
    bool NoTotal = false;        // no total price formula in column F
    bool alternative = false;    // an alternative to a base item (ALNSerNo 1 to 9)
};

// The kind from the item's Provis and ALNSerNo values and the exchange phase.
// ALNSerNo "0" marks the base item of an alternative group: it keeps the
// plain kind and its total. "1" to "9" mark its alternatives.
ItemKind itemKind(std::optional<std::string_view> provis, std::optional<std::string_view> alnSerNo, bool phase84);

// The one rule for alternatives: an alternative is priced instead of its base
// item, never in addition, so its total must not reach a subtotal or
// "Gesamt". Subtotals add up column F of a group, therefore an alternative
// carries no total in F (in a bid neither), whatever else its kind says.
inline bool totalInColumnF(const ItemKind& k) { return !k.alternative; }

// A number as GAEB DA XML writes it ("." as decimal point, an optional sign
// and exponent, blanks around it allowed). Throws EConvertError.
double xmlNumber(std::string_view text);

}  // namespace lv::gaebxml
