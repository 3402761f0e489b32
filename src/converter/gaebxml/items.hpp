#pragma once
// What an item of a GAEB DA XML bill is: its kind marker, whether it gets a
// total, and how its numbers read.
#include <optional>
#include <string_view>

namespace lv::gaebxml {

struct ItemKind {
    std::string_view TypeLabel;  // the red marker of column B ("" for an unknown Provis)
    bool NoTotal = false;        // no total price formula in column F
    bool alternative = false;    // an alternative to a base item (ALNSerNo 1 to 9): its total counts in no sum
};

// The kind from the item's Provis and ALNSerNo values and the exchange phase.
// ALNSerNo "0" marks the base item of an alternative group: it keeps the
// plain kind and its total. "1" to "9" mark its alternatives, which show
// their total like any item of their kind; the layout keeps it out of the sums.
ItemKind itemKind(std::optional<std::string_view> provis, std::optional<std::string_view> alnSerNo, bool phase84);

// A number as GAEB DA XML writes it ("." as decimal point, an optional sign
// and exponent, blanks around it allowed). Throws EConvertError.
double xmlNumber(std::string_view text);

}  // namespace lv::gaebxml
