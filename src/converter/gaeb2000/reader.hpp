#pragma once
// The GAEB 2000 reader: tagged text of exchange phase 81, 83 or 84 into the
// converter workbook. It works line by line on the file's text: it finds
// marker lines by substring search, moves blocks of lines between line
// stores and deletes what it has consumed, so that later searches see only
// what is left. The header sections come first, then the notes before the
// bill, then the areas with their positions, texts and sub-descriptions.
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "converter/gaeb2000/line_store.hpp"
#include "converter/layout.hpp"
#include "converter/reader.hpp"

namespace lv::gaeb2000 {

// The GAEB 2000 reader behind the reader interface; its progress steps
// through the lines of the file. It ends Refused when the exchange phase is
// not one it reads, Stopped when a missing end marker stopped a walk (the
// workbook holds what was read and is finished).
std::unique_ptr<ConverterReader> makeReader(ReaderInput&& input);

// The layout deviations of this reader.
LayoutVariant gaeb2000Variant();

// Position kind ("[Bedarf]" value) to marker text, whether column F gets no
// total formula, and whether the position is an alternative (its total is
// shown but counted in no sum).
struct PositionKind {
    std::string TypeLabel;
    bool NoTotal = false;
    bool alternative = false;
};
PositionKind positionKind(bool hasBedarfLine, const std::string& bedarf);

class Gaeb2000Reader {
public:
    // `bytes`: the file as read (code page 1252, or UTF-8 with or without
    // byte-order mark); `inputPath` names it in messages.
    Gaeb2000Reader(ConverterLayout& layout, std::string bytes, std::string inputPath);

    // Prepares the workbook, loads and screens the file, runs the reading
    // and finishes the workbook.
    ReaderEnd gaeb2k_start();

    // The row counters shared with the other readers.
    RowCursor& rows;

    // Line stores.
    LineStore inputLines, section, areaLines, block, subBlock;
    std::vector<std::string> longTextLines, notesLines;

    // Run state.
    std::string ExchangePhase;
    long FileLineCount = 0;
    std::string OzMask, SumOz, SumBez, NotesText;

    // Deletes every line containing "[STLBBau" (any case) from inputLines.
    void STLBBau_weg();
    // Moves the first section begin..end of inputLines into section
    // (leading blanks removed); optionally drops its marker lines.
    bool CutSection(std::string_view begin, std::string_view end, bool dropMarkers);

    // Handlers, in the order the run calls them.
    void GaebInfo();
    void PrjInfo();
    void VergabeInfo();
    void Auftraggeber();
    void LVInfo();
    void Zusatztext();
    void HauptHinweistext();
    void LVBereich();

private:
    void gaeb2k_run();

    // The area walk.
    void area(LineStore& lines, int depth);
    void areaHeading(LineStore& lines, bool main);
    std::vector<LineStore> nestedAreas(LineStore& lines);
    void Positionen();
    void Unterpositionen();
    void Hinweistext(const std::string& abschnitt);
    std::string shortText(LineStore& memo);
    void shortTextRows(const char* context);
    void longText(LineStore& memo, bool sub);
    void subDescriptions();
    void notesRows(const std::vector<std::string>& lines, const char* contextLong, const char* contextRest);
    bool textBlock(std::string_view begin, std::string_view end, std::string_view stop, bool zus);
    void missingEnd(std::string_view begin, std::string_view end, std::string_view consequence);
    void progressTo(long position);

    // Records facts of the tender in the workbook (not on a sheet).
    template <class Change> void remember(Change&& change);
    // Notes which parts of a position number hold more than digits (the
    // breakdown the file gives does not say) and how long each part is (an
    // index level of the file is no part of its own in the numbers).
    void notePositionParts(std::string_view number);
    void rememberPartsAsTheyCame();
    std::vector<bool> partHasLetters_;
    std::vector<int> partLength_;

    // Everything written into the workbook passes through these.
    void headerCell(int row, std::string_view label, std::string_view value);
    void headingRow(const std::string& text);
    void textRow(std::string_view text);
    void subtotalFormula();
    struct PositionFields {
        std::string OZ, Menge, ME, EP, GB, Bedarf;
        bool hasBedarf = false;
    };
    void positionRow(const PositionFields& f, const PositionKind& kind);

    ConverterLayout& L;
    Dialogs& dlg;
    const ConverterOptions& opt;
    std::string bytes_;
    std::string inputPath_;
    std::string areaOz_;  // for messages
    std::string posOz_;   // for messages
    bool stopped_ = false;
    long progress_ = 0;
};

}  // namespace lv::gaeb2000
