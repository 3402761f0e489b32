#pragma once
// Carrying the unit prices of an earlier priced workbook (or bid) into the
// workbook of a new or revised tender, and the sheet "Preisübernahme" that
// says for every position how it was matched. The tender's quantities,
// kinds and texts are never touched: only the input cells of the prices.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "converter/options.hpp"
#include "converter/run.hpp"
#include "generator/position_table.hpp"
#include "generator/workbook_inputs.hpp"
#include "platform/regional.hpp"
#include "spreadsheet/workbook.hpp"
#include "ui/dialogs.hpp"

namespace lv::carry {

inline constexpr std::string_view kPreisuebernahme = "Preisübernahme";
// The fill of a position's number in "Positionsteil" when it got no price (rose).
inline constexpr int kUnpricedFill = 38;

// A position of the earlier workbook: its texts as read, the price as the
// exact decimal text the cell shows ("." as decimal point).
struct OldPosition {
    std::string number, text, unit;
    std::string quantity;      // decimal text, "" when none
    std::string price;         // E-Preis; "" when the position has none
    std::string base, factor;  // Basispreis and Faktor when the workbook has the calculation columns
    bool used = false;
};

// How a position of the new tender found its price.
enum class Match {
    Same,         // same number, unit and short text
    TextChanged,  // same number, another short text
    UnitChanged,  // same number, another unit
    BothChanged,  // same number, other text and unit
    ByShortText,  // another number, the short text and unit found once
    Ambiguous,    // the short text found more than once: nothing carried
    OldUnpriced,  // matched, but the earlier position has no price
    None,         // no earlier position fits
};
// The text of the sheet's column "Übernahme".
std::string_view matchText(Match m);
bool carries(Match m);

// Normalised for comparing: blanks (and control characters) run together,
// none at either end, letters in lower case (ASCII and Latin-1's).
std::string normalised(std::string_view text);

// The earlier positions, read from a file.
class OldPrices {
public:
    // Reads `path`: a workbook (.xlsx, .ods; .csv as lvbid reads it) or a
    // bid (.d84, .p84, .x84). False (after an error through dlg) when it
    // cannot be read or holds no priced position.
    bool load(const std::string& path, const RegionalSettings& rs, Dialogs& dlg);

    const std::string& path() const { return path_; }
    std::vector<OldPosition>& positions() { return positions_; }
    const std::vector<OldPosition>& positions() const { return positions_; }
    bool hasCalculationColumns() const { return calc_; }
    // A bid holds no units, and its short text may run on into the long text.
    bool fromBid() const { return bid_; }
    // Index of the position with this number; npos when none.
    std::size_t byNumber(std::string_view number) const;

    // For tests: positions given directly.
    void set(std::vector<OldPosition> positions, bool calc, bool bid);

private:
    // The file into the table, and the decimal separator its numbers use;
    // false (said through dlg, after `cannot`) when it cannot be read.
    bool readTable(const std::string& path, const WorkbookInput* input, const RegionalSettings& rs, Dialogs& dlg,
                   const std::string& cannot, PositionTable& table, char& decimal);
    // The positions of the table, from the row after the column headers on.
    void collect(const PositionTable& table, char decimal);
    void index();

    std::string path_;
    std::vector<OldPosition> positions_;
    // looked up by a view of the number, without a copy
    struct NumberHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::size_t, NumberHash, std::equal_to<>> byNumber_;
    bool calc_ = false, bid_ = false;
};

struct CarryCounts {
    long priced = 0;    // positions of the new tender that got a price
    long unpriced = 0;  // that did not
    long unused = 0;    // positions of the earlier workbook that found no place
    // The list needs more rows than its sheet holds: it ends early.
    bool listCut = false;
};

// Carries the prices into the converted workbook `wb` (its "Positionsteil"
// as the converter wrote it with `opt`) and adds the sheet "Preisübernahme".
CarryCounts carryPrices(OldPrices& old, xl::Workbook& wb, const ConverterOptions& opt);

// The paragraph of the run's final message.
std::string finalText(const CarryCounts& c, const std::string& oldPath);

// The step of a converter run that carries the prices (`old` must outlive
// the run): the counts go into the final message, and a position that got
// no price makes the run end as done with problems.
std::function<ConverterRun::StepReport(xl::Workbook&, Dialogs&)> runStep(OldPrices& old, ConverterOptions opt);

// The open dialog's filter for the file the prices come from: every
// workbook and every bid the step reads.
std::string priceSourceDialogFilter();

}  // namespace lv::carry
