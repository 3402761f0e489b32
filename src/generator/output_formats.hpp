#pragma once
// The bid formats lvbid writes, one row each. Whatever differs by format
// outside the writer itself (file extension, save dialog, status line,
// step-4 window, which first position numbers choose it, the writer) is
// read from this table; a new format is a new writer folder and a new row.
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace lv {

enum class OutputKind { D84, P84, X84 };

struct BidSettings;
struct RegionalSettings;
class Dialogs;
namespace gen {
class BidWriter;
class RecordSink;
}  // namespace gen

struct OutputFormat {
    using WriterFactory = std::unique_ptr<gen::BidWriter> (*)(const BidSettings&, const RegionalSettings&, Dialogs&,
                                                              gen::RecordSink&);
    OutputKind kind;
    std::string_view name;          // as the step-4 window names the file: "D84"
    std::string_view extension;     // without the point
    std::string_view dialogFilter;  // of the save dialog, "Beschreibung (*.ext)|*.ext"
    std::string_view statusPrefix;  // the status line during the run, before the percentage
    std::string_view step4Caption;  // title of the step-4 window
    std::string_view step4Window;   // object name of the step-4 window
    bool step4StatusStrip;          // whether the step-4 window has a status strip
    // A first position number of at most this many counted characters
    // (pos_toolong) chooses this format, the first row that takes it wins;
    // 0: never chosen by the number.
    int longestFirstPosition;
    // Shown when going on from step 2 with this format chosen; empty: none.
    std::string_view notice;
    WriterFactory makeWriter;
    // The tender format (as TenderFacts::format names it) this format answers.
    std::string_view tenderFormat;
    std::string_view family;  // the standard as the help names it: "GAEB 90"
    // How step 3 offers the format.
    std::string_view title;
};

// All formats in the wizard's order.
std::span<const OutputFormat> outputFormats();
// The formats as a list for the help and messages: each item(f) after
// `before`, joined by `separator`, the last one by `last`
// ("d84, p84 oder x84" is extensionList("", " oder ")).
std::string listFormats(std::string (*item)(const OutputFormat&), std::string_view before, std::string_view separator,
                        std::string_view last);
std::string extensionList(std::string_view before, std::string_view last);
const OutputFormat& outputFormat(OutputKind kind);
// The format a first position number of `length` counted characters chooses.
const OutputFormat& formatForPositionLength(int length);
// The format that answers a tender of the given format; null when none does.
const OutputFormat* formatForTender(std::string_view tenderFormat);
// The format whose extension the file name has (any letter case); null when none.
const OutputFormat* formatForFileName(std::string_view path);
// The format named on the command line ("d84", "p84", "x84"); null when none.
const OutputFormat* formatNamed(std::string_view name);

// Which format a bid is written in: the one asked for (`requested`, a name
// as formatNamed takes it, or else the extension of `outputPath`), else the
// tender's own format, else the rule of the first position number.
// `error` (German) when the request names no format or contradicts the
// output file's extension.
struct FormatChoice {
    const OutputFormat* format = nullptr;
    bool byNumber = false;  // chosen by the length of the first position number
    std::string error;
};
FormatChoice chooseBidFormat(std::string_view requested, std::string_view outputPath, std::string_view tenderFormat,
                             int firstPositionLength);

}  // namespace lv
