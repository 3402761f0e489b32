#pragma once
// What the bid wizard collects (steps 1 to 3) and the checks of step 2.
#include <string>
#include <vector>
#include <string_view>

#include "generator/output_formats.hpp"
#include "spreadsheet/tender_facts.hpp"
#include "ui/dialogs.hpp"

namespace lv {

// A line of the sheet "Bieterangaben": what the tender leaves to the bidder
// in a text complement of a position, and what the bidder entered.
struct BidderEntry {
    long worksheetRow = 0;
    std::string position;  // column A
    std::string caption;   // column B
    std::string entry;     // column C, blanks and line ends at the ends dropped
    std::string markLbl;   // column D, the complement's number
};

struct BidSettings {
    std::string WorkbookPath;
    long UsedRows = 0;
    std::string TenderName;         // at most 60 characters, not empty
    std::string ClientName;         // at most 60 characters, not empty
    std::string BidderName;         // at most 60 characters, not empty
    int FirstRow = 8;               // 2 to 400 in the window
    int FirstColumn = 1;            // always column A
    std::string Currency = "Euro";  // at most 4 characters, not empty
    int VatPercent = 19;            // 0 to 30
    bool AllTexts = true;
    OutputKind Kind = OutputKind::D84;
    std::string OutputPath;
    // OutputPath is the first free name beside the workbook with the
    // workbook's name ("NAME.d84", "NAME (2).d84", …), chosen by the program:
    // another run that takes it meanwhile moves this bid to the next one.
    bool OutputNameIsFree = false;
    // What the workbook remembers of the tender (nothing for older
    // workbooks and .csv files).
    TenderFacts Tender;
    // The lines of the sheet "Bieterangaben" (none when the workbook has no
    // such sheet, and for .csv files).
    std::vector<BidderEntry> BidderEntries;

    static constexpr std::size_t kMaxName = 60;
    static constexpr std::size_t kMaxCurrency = 4;
    static constexpr int kMinRow = 2, kMaxRow = 400;
    // A row typed into the field may lie beyond kMaxRow; the check accepts it up to here.
    static constexpr int kMaxTypedRow = 65000;
    static constexpr int kMaxVat = 30;
};

// Characters of a position number that are not ".", at most 100.
int pos_toolong(std::string_view posnr);

// Whether a first-position text qualifies: not empty and only blanks, ".",
// digits and "_".
bool qualifiesAsPosition(std::string_view text);

// The column letter of 1..26; "" for 0; any other value beeps and reports
// "Spalte nicht im gültigen Bereich".
std::string Number2ABC(int column, Dialogs& dialogs);

// True when tender, client, bidder and currency are given; otherwise shows
// the list of missing entries.
bool entry_check(const BidSettings& s, Dialogs& dialogs);

// The notice shown when the first position number selects GAEB 2000.
extern const char* const kP84Notice;

}  // namespace lv
