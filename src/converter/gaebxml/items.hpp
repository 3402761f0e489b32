#pragma once
// What an item of a GAEB DA XML bill is: its kind marker, whether it gets a
// total, and how its numbers read.
#include <optional>
#include <string>
#include <string_view>

namespace lv::gaebxml {

// The marks of an item beside Provis and ALNSerNo, each "Yes" in the file.
struct ItemMarks {
    bool lumpSum = false;        // LumpSumItem: one price for the whole item
    bool hourIt = false;         // HourIt: day-work
    bool notOffered = false;     // NotOffered (bids only)
    bool notApplicable = false;  // NotAppl of the item or NotApplBoQ of a category it stands in
};

struct ItemKind {
    std::string TypeLabel;     // the red marker of column B ("" for an unknown Provis)
    bool NoTotal = false;      // no total price formula in column F
    bool alternative = false;  // an alternative to a base item (ALNSerNo 1 to 9): its total counts in no sum
};

// The kind from the item's Provis and ALNSerNo values, its marks and the
// exchange phase. ALNSerNo "0" marks the base item of an alternative group:
// it keeps the plain kind and its total. "1" to "9" mark its alternatives,
// which show their total like any item of their kind; the layout keeps it
// out of the sums. The marker names the kind first ("*** Normalposition",
// "*** Pauschalposition", "*** Stundenlohnposition", "*** Nicht angebotene
// Position", "*** Bedarfsposition …"), then the marks the kind does not name
// (", Stundenlohn", ", pauschal", ", nicht angeboten"), then
// " (Alternative)" and " (entfällt)".
ItemKind itemKind(std::optional<std::string_view> provis, std::optional<std::string_view> alnSerNo, bool phase84,
                  const ItemMarks& marks = {});

// The marker of a markup item ("*** Zuschlagsposition"), with " (entfällt)"
// in a category that is not applicable.
std::string markupKind(bool notApplicable);

// Whether a Yes/No value of the file says yes ("Yes", letters in any case).
bool isYes(std::optional<std::string_view> value);

// A number as GAEB DA XML writes it ("." as decimal point, an optional sign
// and exponent, blanks around it allowed). Throws EConvertError.
double xmlNumber(std::string_view text);

}  // namespace lv::gaebxml
