#pragma once
// What a bid carries beside quantities and prices: the bidder's entries of
// the sheet "Bieterangaben" (text complements the tender leaves to the
// bidder) and the unit-price components of "Positionsteil" (columns from I
// on, as many as the tender asks for).
#include <string>
#include <vector>

#include "generator/bid_settings.hpp"
#include "generator/position_table.hpp"
#include "platform/regional.hpp"
#include "spreadsheet/tender_facts.hpp"
#include "spreadsheet/workbook.hpp"

namespace lv::gen {

inline constexpr const char* kBidderSheet = "Bieterangaben";
// The table column (0 = A) of the first component: column I.
inline constexpr int kFirstComponentCell = 8;
inline constexpr int kMaxComponents = 6;

// The lines of the sheet as a table holds it (row 1 its headings): every
// row from 2 on with a position number in column A.
std::vector<BidderEntry> bidderEntriesOf(const PositionTable& sheet);
// The same from a workbook read in full; none without the sheet.
std::vector<BidderEntry> bidderEntriesOf(const xl::Workbook& wb, const RegionalSettings& rs);
// The same from a workbook file (.xlsx, or .ods with `ods`); none without
// the sheet, or when it cannot be read.
std::vector<BidderEntry> readBidderEntries(const std::string& path, const RegionalSettings& rs, bool ods);

// The warning for entries the bidder left empty, naming their positions;
// "" when every entry is given.
std::string emptyEntriesText(const std::vector<BidderEntry>& entries);
// The warning for a bid format without a place for entries or components
// ("" when it has one, or there is nothing to carry).
std::string notCarriedText(OutputKind kind, bool entries, bool components);

// How many component columns the table has: as many as the tender facts
// name; without facts (a .csv file) as many as the header row (column A
// "Ordnungszahl", above firstRow) heads from column I on.
int componentCount(const PositionTable& table, int firstRow, const TenderFacts& facts);

}  // namespace lv::gen
