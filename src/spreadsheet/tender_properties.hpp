#pragma once
// The tender facts as custom document properties of the workbook (which
// Excel and LibreOffice keep when they save): one text property per fact,
// named "lvtab.…". Every value has passed the file text filter (a character
// no file may hold is U+FFFD) and has LF for its line ends, so it reads back
// as it was written. A property holds at most 255 characters: a single fact
// is cut there; the lists (the breakdown's levels, the IDs of categories and
// items as "number=ID") are spread over "lvtab.Breakdown",
// "lvtab.Breakdown.2", …, "lvtab.Ids.1", "lvtab.Ids.2", … and "lvtab.Parts.1",
// … (the tender's own parts as "number=part" or "number=part,index") and
// "lvtab.DescriptionIds.1", … (an item's Description ID as "number=ID"),
// "lvtab.UPComps.1", … (the labels of the unit-price components) and
// "lvtab.ComplementIds.1", … (a text complement's ID as "number#MarkLbl=ID"), entries
// separated by ';'. An entry longer than a property goes on in the next one:
// a property that ends in a bare '%' continues there. '%', ';', ',', '=' and
// CR inside a list's entry are written as %25, %3B, %2C, %3D and %0D.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "spreadsheet/tender_facts.hpp"

namespace lv::xl {

class Package;

inline constexpr std::size_t kMaxPropertyChars = 255;

// The properties in a fixed order; none when nothing is known.
std::vector<std::pair<std::string, std::string>> tenderProperties(const TenderFacts& facts);
// Back from the properties (others are ignored; a damaged value gives what
// can be read of it).
TenderFacts tenderFactsFrom(const std::map<std::string, std::string>& properties);

// The text properties of docProps/custom.xml; none when the part is missing.
std::map<std::string, std::string> readCustomProperties(Package& pkg);
// The user-defined properties of an OpenDocument file's meta.xml (where
// LibreOffice keeps custom properties); none when the part is missing.
std::map<std::string, std::string> readOdsUserProperties(Package& pkg);
// The facts a workbook file (.xlsx or .ods) remembers (nothing known for a file without them).
TenderFacts readTenderFacts(const std::string& path);
// The same from a package already open.
TenderFacts readTenderFacts(Package& pkg);

}  // namespace lv::xl
