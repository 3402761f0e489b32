#pragma once
// The steps of the bid wizard without any window: the Qt wizard and
// `lvbid --batch` drive the same calls in the same order.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "generator/bid_settings.hpp"
#include "generator/bid_writer.hpp"
#include "generator/position_table.hpp"
#include "platform/regional.hpp"
#include "spreadsheet/workbook.hpp"
#include "ui/dialogs.hpp"

namespace lv {

struct BidRunResult {
    // Declined: the bidder answered No to writing a bid with unpriced
    // positions; nothing is written, and the wizard stays in step 4.
    enum Status { Done, DoneWithProblems, Stopped, Declined };
    Status status = Stopped;
    std::string outputPath;
    long rows = 0;
    // What the bid holds (complete when written or declined).
    gen::BidSummary summary;
    // Whether the workbook had changed since it was read and was read again.
    bool reread = false;
};

// The bid's summary, one line each: positions and how many are priced, the
// sums net, VAT and gross (regional separators, the bid's currency), the
// format and the file.
std::vector<std::string> summaryLines(const gen::BidSummary& summary, const BidSettings& settings,
                                      const RegionalSettings& rs);
// What the bidder is told of positions without a unit price; empty when
// every position has one.
std::string unpricedText(const gen::BidSummary& summary);
// What the status line says when the workbook is read again before writing.
std::string rereadText(const std::string& workbookPath);

struct WorkbookInput;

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

    // Step 2: the names of the workbook's header block (rows 1 to 4:
    // "Projektname:", else "LV-Bezeichnung:", and "Auftraggeber:"), at most
    // 60 characters; empty where the block has none.
    std::string headerTenderName();
    std::string headerClientName();
    // Step 2: the positions above the row (position number and quantity).
    int positionsAbove(int row);

    // Step 4: writes the bid file; nothing under the chosen name unless complete.
    BidRunResult run();
    // Step 4, before "Datei erstellen": the bid the run would write, from the
    // same writer, without writing it (and without a message). Status
    // Stopped with `failure` the message that would stop the run.
    BidRunResult preview(std::string* failure = nullptr);
    // When set (the window), a bid with unpriced positions is written only
    // after the bidder says Yes; otherwise (batch) it is written with a warning.
    bool askUnpriced = false;

    // Empty, or (for a workbook that no longer knows its tender) what the
    // bid is made from instead; step 3 shows it, the run warns with it.
    std::string tenderUnknownNotice() const;
    // The decimal separator the table's numbers are written with (a CSV
    // file's own, found from its content).
    char tableDecimal() const { return tableDecimal_; }

private:
    // Whether the worksheet row holds a position (number and quantity).
    bool isPositionRow(int row);
    // A worksheet cell's text as the writers see it (column 1 = "A").
    std::string cellAt(int col, int row);
    // Step 2's warning when the chosen row leaves out positions above it.
    void warnPositionsAbove();
    // When the workbook file is not as step 1 read it, reads it again and
    // says so; false (with the message) when the bid cannot be written from it.
    bool rereadIfChanged(bool& reread);
    bool readCsv(const WorkbookInput& input, const std::string& path);
    // The table the bid is written from; null (with the message) when none.
    const PositionTable* bidTable(Dialogs& dialogs);
    // The steps of run(): the prices checked, the output opened, the notices
    // after writing, the output committed.
    bool pricesAccepted(const PositionTable& table, const std::string& firstPosition, const RegionalSettings& numbers,
                        bool& warned);
    std::string nextFreeOutputName() const;
    void openOutput(std::optional<AtomicFile>& opened);
    bool noticesAfterWriting(const PositionTable& table, const std::string& firstPosition);
    void commitOutput(AtomicFile& file, BidRunResult& result);
    // The stamp of the file as read: its time of change and size.
    struct FileStamp {
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> stampOf(const std::string& path);
    std::optional<FileStamp> readStamp_;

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
