#pragma once
// The GAEB DA XML reader: loading and screening the document (`XML_start`),
// the header block (`Kopfdaten`), the breakdown mask (`funcOZMaske`), the
// category walk (`Hauptteil` and the deeper levels), the item rows
// (`PositionNeu`) and the text writers, writing the converter workbook.
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>
#include <string>
#include <string_view>
#include <vector>

#include "converter/gaebxml/items.hpp"
#include "converter/gaebxml/oz.hpp"
#include "converter/gaebxml/xml_doc.hpp"
#include "converter/layout.hpp"
#include "converter/reader.hpp"

namespace lv::gaebxml {

// The reader for the factory: a moving bar instead of a progress maximum.
std::unique_ptr<ConverterReader> makeReader(ReaderInput&& input);

// The deepest category level the walk reads.
inline constexpr int kMaxLevels = 6;
// Larger files are refused before they are parsed: the document would need
// several times their size in memory, and their rows would not fit a sheet.
inline constexpr std::size_t kMaxFileBytes = std::size_t{512} << 20;

class GaebXmlReader {
public:
    GaebXmlReader(ConverterLayout& layout, std::string path, std::string bytes);

    // The whole reading and finishing of the workbook: Finished, Stopped (a
    // failure stopped the walk; the workbook holds what was written),
    // Refused (the exchange phase) or NothingWritten (no usable GAEB DA XML
    // document).
    ReaderEnd XML_start();

    // Reader state (names as the program's documentation uses them); the row
    // counters are the layout's RowCursor.
    std::string ExchangePhase;
    OzBreakdown mask;
    std::string CategoryPrefix, SumLabel, ItemOz;

    // Exposed for tests: reading the header values and the mask of a root.
    OzBreakdown funcOZMaske(XmlNode root);

private:
    // A stop of the whole run that no step guard may swallow; deliberately
    // not a std::exception.
    struct Abbruch {
        ReaderEnd end;
    };

    void resetState();
    std::unique_ptr<XmlDocument> parseDocument();
    bool phaseRefused(XmlNode root);
    std::optional<ReaderEnd> readBill(XmlNode root);
    void prepareSheets();
    // What a bid in the tender's own format needs and the sheet does not
    // show: kept in the workbook's tender facts.
    void rememberTender(XmlNode root);
    void rememberId(const std::string& number, std::optional<std::string_view> id);
    // The tender's own part (and index) of a number, when column A shows it otherwise.
    void rememberItemPart(XmlNode I, std::string_view rnoPart);
    void rememberPart(const std::string& number, std::string_view part, std::string_view shownPart,
                      std::string_view index = {}, std::string_view shownIndex = {});
    void storeIds();
    void Kopfdaten(XmlNode root);
    // The preliminary texts (AddText) of the project and the award, and the
    // notes of the bill's body.
    void XMLHauptHinweistext(XmlNode root);
    // The lines of a formatted text as note rows.
    void notesParagraphs(XmlNode text, bool bold);
    // Whether `parent` holds a Remark with content; the notes of all of them.
    static bool hasRemark(XmlNode parent);
    void remarkNotes(XmlNode parent);
    void remarkNote(XmlNode remark);
    void Hauptteil(XmlNode body);
    void SubBereich(int level, XmlNode body);
    std::string categoryLabel(int level, XmlNode category);
    void itemListDone();
    void PositionNeu(XmlNode itemList);
    // `id` and `rnoPart`: the item's attributes of these names.
    void writeItem(XmlNode item, std::string_view id, std::string_view rnoPart);
    // A markup item: the percentage the bidder enters and its amount from
    // the items it applies to (markupFormulas).
    void writeMarkup(XmlNode item, std::string_view id, std::string_view rnoPart);
    // The item's number: the prefix, its RNoPart and its index.
    std::string itemNumber(XmlNode item, std::string_view rnoPart);
    // The amounts of every markup item, once all rows are written (a markup
    // may name items that stand after it).
    void markupFormulas();
    // A bid's discount on the bill (BoQInfo's Totals) for the discount rows.
    void readDiscount(XmlNode totals);
    // Whether a category is marked not applicable (NotApplBoQ "Yes").
    static bool notApplicable(XmlNode category);
    // " (entfällt)" after the heading and subtotal label of such a category.
    void markNotApplicable(std::string& label);
    void itemTexts(XmlNode item);
    // The unit-price components the bill asks for (NoUPComps and their
    // labels; in a bid, as many as its items carry) into the layout and
    // the tender facts.
    void readComponents(XmlNode root);
    // The text complements left to the bidder (Kind="Bidder") anywhere in
    // the item's description, for "Bieterangaben".
    void bidderComplements(XmlNode node, int depth);
    // "Bieterangaben": one row per such complement; only when there is one.
    void bidderSheet();
    // The Text and TextComplement children of a DetailTxt, in order.
    void longText(XmlNode detail);
    void finish();

    // Text writers. PositionsTexte: the lines of a formatted text into
    // column B, true when there was one. XMLHinweistext: the label (bold)
    // and the notes of every Remark in `remarks` into "Hinweistext".
    std::vector<std::string> textLines(XmlNode text, const char* unreadable);
    void writeLines(const std::vector<std::string>& lines);
    bool PositionsTexte(XmlNode node);
    void ZusatzTexte(XmlNode complement);
    void XMLHinweistext(std::string_view label, XmlNode remarks);

    // Runs a step; a failure is reported with the context alone (the
    // messages that name no failure class) and the run goes on.
    template <class Step> bool guardPlain(const std::string& context, Step&& step);

    // ---- Workbook writes: the only places that touch cells.
    void headerBlock(std::string_view project, std::string_view projectLabel, std::string_view lvName,
                     std::string_view client);
    void headingRow(std::string_view label);
    void textRow(std::string_view line);  // column B of "Positionsteil" at PosRow
    void subDescriptionHeading();
    void noteRow(std::string_view line, bool bold);
    struct ItemCells {
        std::string_view oz;
        std::optional<double> quantity;  // nothing: C and D stay empty
        std::string_view unit;
        std::optional<double> unitPrice;  // nothing: 0 in the price input cell
        std::optional<double> total;      // phase 84
        bool bidQuantity = false;         // phase 84 with a unit price above 0: C from F and E
        bool totalFormula = false;
        bool bidderQuantity = false;  // QtyTBD: the bidder states the quantity in C
        bool notCounted = false;      // an alternative, or not applicable: in no sum
        // The unit-price components (a bid's UPComp1 …) and whether the
        // unit price is their sum: always in a tender; in a bid when they
        // add up to its unit price, else it keeps the file's.
        std::vector<std::optional<double>> components;
        bool componentSum = true;
        ItemKind kind;
    };
    void itemRow(int r, const ItemCells& c);
    // An item's values as the file writes them, read into its cells.
    struct ItemValues {
        std::string quantity, unit, unitPrice, total;
        std::vector<std::string> components;
    };
    ItemValues readItemValues(XmlNode item, std::string_view id, std::string_view rnoPart);
    void readItemKind(XmlNode item, ItemCells& c, bool& lumpSum, bool& marked);
    void itemNumbers(const ItemValues& v, bool lumpSum, ItemCells& c);
    void groupTextBlock();

    ConverterLayout& L;
    Dialogs& dlg;
    const ConverterOptions& opt;
    std::string path_;
    std::string bytes_;
    bool phase84_ = false;
    RowCursor& rows;
    bool subtotalPending_ = false;  // the item list just read wrote a subtotal formula
    FormulaText f_;
    std::map<std::string, std::string> ids_;             // tender IDs by the number column A shows
    std::map<std::string, TenderPart> parts_;            // the tender's parts, likewise
    std::map<std::string, std::string> descriptionIds_;  // the items' Description IDs, likewise
    std::map<std::string, std::string> complementIds_;   // complement IDs by number "#" MarkLbl
    struct BidderComplement {
        std::string oz, caption, markLbl, entry;  // entry: a bid's ComplBody
    };
    std::vector<BidderComplement> bidder_;
    bool bidderWord_ = true;  // the file names "Bidder" somewhere

    // The category being walked is not applicable (NotApplBoQ), or one it stands in.
    bool notApplicable_ = false;
    // The rows of the item list being read, in order, for the markups that
    // apply to the items before them.
    struct ListEntry {
        int row;
        bool markup;  // a markup item
        bool base;    // its total counts, so a markup may apply to it
        bool marked;  // MarkupIt "Yes": a markup "IdentAsMark" applies to it
    };
    std::vector<ListEntry> list_;
    // Items by their tender ID (a view into the document, which outlives
    // the walk): row and whether a markup may apply to them.
    struct ItemRow {
        int row;
        bool base;
    };
    std::unordered_map<std::string_view, ItemRow> itemRows_;
    struct Markup {
        int row;
        std::string oz;
        bool amountRead = false;                // phase 84 with IT: the amount is the file's
        std::vector<std::pair<int, int>> runs;  // AllInCat / IdentAsMark: rows of the items it applies to
        bool byList = false;                    // ListInSubQty: the items named by ID
        std::vector<std::pair<std::string, std::string>> refs;  // ID, partial quantity ("" for all)
    };
    std::vector<Markup> markups_;
    void markupRuns(Markup& m, const std::string& type);
    void markupCells(int r, const std::string& percent, const std::string& amount, const std::string& base, Markup& m);
};

}  // namespace lv::gaebxml
