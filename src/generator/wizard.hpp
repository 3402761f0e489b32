#pragma once
// The steps of the bid wizard without any window: the Qt wizard and
// `lvbid --batch` drive the same calls in the same order.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "generator/bid_settings.hpp"
#include "generator/position_table.hpp"
#include "platform/regional.hpp"
#include "spreadsheet/workbook.hpp"
#include "ui/dialogs.hpp"

namespace lv {

struct BidRunResult {
    enum Status { Done, DoneWithProblems, Stopped };
    Status status = Stopped;
    std::string outputPath;
    long rows = 0;
};

class BidWizard {
public:
    BidWizard(Dialogs& dialogs, RegionalSettings rs);
    ~BidWizard();

    BidSettings settings;

    // Step 1: opens the workbook (.xlsx, or LibreOffice's .ods; a .csv
    // export is read with the CSV rules) and takes its sheet
    // "Positionsteil". True when "Weiter" may be enabled.
    bool choose_xls(const std::string& path);
    // The same for a workbook already in memory (WorkbookPath names it).
    bool openWorkbook(std::unique_ptr<xl::Workbook> wb);
    bool weiter2Enabled() const { return weiter2_; }
    // What step 1 loaded: the sheet of the workbook in memory, or else the
    // table (streamed from the workbook or read from the CSV file).
    const PositionTable* loadedTable() const { return csvTable_ ? &*csvTable_ : nullptr; }
    const xl::Worksheet* loadedSheet() const { return sheet_; }

    // Step 2: the text of column A in a worksheet row, as the writers see it.
    std::string firstPositionText(int row);
    bool pos_check(int row);
    // The first worksheet row from `from` on that holds a position (a
    // position number and a quantity); 0 when there is none.
    int firstPositionRow(int from = 8);
    // Runs pos_check for the row and enables or disables "Weiter".
    bool spin_check(int row);
    bool weiter3Enabled() const { return weiter3_; }
    // "Weiter" of step 2: completeness, the P84 notice, the column list.
    bool Weiter3();
    std::vector<std::pair<std::string, std::string>> columnList;

    // Step 3 (or the command line): the format asked for, instead of the
    // tender's own or the one the first position number chose.
    void chooseFormat(OutputKind kind);
    bool kindChosenByNumber() const { return kindByNumber_; }

    // Step 3: the output file. False (with the message) when it cannot be
    // created there.
    bool DateiSpeichern(const std::string& path);
    bool weiter4Enabled() const { return weiter4_; }

    // Step 4: writes the bid file; nothing under the chosen name unless complete.
    BidRunResult run();

    // Empty, or (for a workbook that no longer knows its tender) what the
    // bid is made from instead; step 3 shows it, the run warns with it.
    std::string tenderUnknownNotice() const;
    // The decimal separator the table's numbers are written with (a CSV
    // file's own, found from its content).
    char tableDecimal() const { return tableDecimal_; }

private:
    Dialogs& dialogs_;
    RegionalSettings rs_;
    std::unique_ptr<xl::Workbook> workbook_;
    const xl::Worksheet* sheet_ = nullptr;
    std::optional<PositionTable> csvTable_;
    bool weiter2_ = false, weiter3_ = false, weiter4_ = false;
    bool kindByNumber_ = true;
    bool csv_ = false;
    // what computing the price formulas found, told when the bid is written
    std::string recomputedNotice_;
    char tableDecimal_ = ',';
};

// The sheet the generator reads.
extern const char* const kPositionSheet;

}  // namespace lv
