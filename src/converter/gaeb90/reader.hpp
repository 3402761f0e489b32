#pragma once
// The GAEB 90 reader: the opening part (`sa0`), the record loop
// (`gaeblesen`) and one handler per record type, writing the converter
// workbook through ConverterLayout. It reads the normalised copy made by the
// format detection (records separated by '\n', at most 80 bytes each).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "converter/layout.hpp"
#include "converter/reader.hpp"

namespace lv::gaeb90 {

// The GAEB 90 reader behind the reader interface; its progress steps once per record.
std::unique_ptr<ConverterReader> makeReader(ReaderInput&& input);

// Byte count the normalised copy has as a file with CR LF line ends.
std::size_t normalisedFileSize(std::string_view normalised);

// Group number formatted by the mask counts (empty unless a rule applies).
std::string formatGroupNumber(std::string_view g, int c1, int c2, int c3, int c4);
// Position number formatted by the mask counts.
std::string formatPositionNumber(std::string_view p, int c1, int c2, int c3, int c4, int cP, int cI);
// Double quotes become two apostrophes and tabs blanks within the first
// `width` characters; the text is kept at most `width` long.
std::string cleanText(std::string_view raw, std::size_t width, std::size_t examined);

class Gaeb90Reader {
public:
    // restartClock is called when the elapsed time starts again (after the
    // contract-rules question).
    Gaeb90Reader(ConverterLayout& layout, std::string_view normalised, std::function<void()> restartClock = {});

    ReaderEnd sa0();

    // Reader state (names as the program's documentation uses them); the
    // row counters shared with the other readers are in `rows`.
    std::string phase;
    std::string mask;
    int c1 = 0, c2 = 0, c3 = 0, c4 = 0, cP = 0, cI = 0;
    RowCursor& rows;
    int DefectRow = 1, RuleRow = 1;
    int PositionRow = 0;
    bool InPosition = false, InNotes = false, TextStartPending = false;
    std::string GroupNumber, GroupLabel, GroupName;
    int GroupLevel = 0, GroupEnds = 0;
    bool RulesAsked = false;
    bool PositionsInGroup = false;   // a position since the current group's heading
    bool ClosingRecordRead = false;  // record 99 seen
    long recordsRead = 0;            // lines of the normalised copy read so far
    long LineCount = 0;              // the progress maximum

private:
    enum class Loop { Go, Stop };
    ReaderEnd gaeblesen();
    Loop dispatch(long type, std::string_view line, std::string_view recordType);
    Loop FalscheSatznummer(std::string_view line, std::string_view recordType);
    std::string defectText(std::string_view recordType) const;
    bool nextLine(std::string_view& line);

    // Records facts of the tender in the workbook (not on a sheet).
    template <class Change> void remember(Change&& change);
    void sa1(std::string_view line);
    void sa2(std::string_view line);
    void sa3(std::string_view line);
    // Column headings in row 7, column formats, positions from row 8: laid by
    // record 03, or before the first group or position of a file without one.
    void positionPart();
    // The unit price of record 23 (columns 12-23); throws EConvertError.
    static double unitPrice(std::string_view line, std::string_view field);
    bool PositionPartLaid = false;
    void sa11(std::string_view line);
    void sa12(std::string_view line);
    void sa21(std::string_view line);
    void sa23(std::string_view line);
    void sa24(std::string_view line);
    void sa25(std::string_view line);
    void sa26(std::string_view line);
    void sa31(std::string_view line);
    // The subtotal line of the current group (label, formula, reset).
    void groupSubtotal();
    // The subtotal of a group with positions whose end record never came.
    void closeOpenGroup();
    void regeltexte(std::string_view line);
    void position(int row);
    void textGrouping();

    // GAEB 90 text (code page 850) as program text; views a buffer that the
    // next call reuses.
    std::string_view oem(std::string_view raw);
    // Writes GAEB 90 text into a cell; an empty text empties it.
    void put(xl::Worksheet& ws, int row, int col, std::string_view raw);
    std::string_view cleaned(std::string_view raw, std::size_t width, std::size_t examined);
    void progress();

    ConverterLayout& L;
    Dialogs& dlg;
    const ConverterOptions& opt;
    std::string_view data_;
    std::size_t pos_ = 0;
    std::string kind_;            // the kind buffer
    long lastRecordLine_ = 0;     // line of the last non-empty record read
    std::string lastRecordType_;  // its record type
    std::string scratch_;         // decoded text
    std::string textBuf_;         // cleaned text
    std::function<void()> restartClock_;
};

}  // namespace lv::gaeb90
