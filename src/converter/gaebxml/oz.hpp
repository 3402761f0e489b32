#pragma once
// Ordnungszahlen of GAEB DA XML bills: the breakdown mask, the groups of the
// category levels and the number of an item.
#include <string>
#include <string_view>

namespace lv::gaebxml {

// The breakdown of a bill: one digit per level in document order (category
// levels, item, index), e.g. "2241", and the item and index lengths as read.
struct OzBreakdown {
    std::string OzMask;             // at most 100 characters
    std::string ItemLength;         // "" when no level has the type Item
    std::string IndexLength = "0";  // "0" when no level has the type Index
    int MaskLength() const { return static_cast<int>(OzMask.size()); }
};

// `bereich` left-padded with "0" to `laenge` characters (never cut) and
// followed by "."; empty when `laenge` is 0 or less.
std::string funcFormatBereich(std::string_view bereich, int laenge);
// `position` left-padded with "0" to `laenge` characters (never cut); empty
// when `position` is empty or `laenge` is 0 or less.
std::string funcFormatItem(std::string_view position, int laenge);

// The length of category level `level` (1-based): the digit at that place of
// the mask. Throws EConvertError when there is no digit there.
int levelLength(std::string_view OzMask, int level);

// The group of a category of level `level` in the Ordnungszahl: its RNoPart
// padded to the level's length and followed by ".". A bill whose breakdown
// describes fewer levels than its categories have still gets every category
// read: such a level's group is the RNoPart as written. Throws EConvertError
// when the mask holds something else than a digit at that place.
std::string levelGroup(std::string_view rnoPart, std::string_view OzMask, int level);

// The prefix completed by a zero group ("00.") for every category level it
// does not contain yet. On a failure (a mask place that is not a digit) it
// throws EConvertError and `built` holds what was completed so far.
std::string CompleteOzPrefix(std::string_view prefix, const OzBreakdown& b, std::string& built);

}  // namespace lv::gaebxml
