#pragma once
// What every bid writer shares: where the bytes go, the order of a run and
// its error exit, progress, the row a message names, the position-number
// helpers and the converter's marker texts that never go into a bid.
#include <ctime>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "generator/bid_settings.hpp"
#include "generator/output_formats.hpp"
#include "generator/position_table.hpp"
#include "platform/files.hpp"
#include "platform/regional.hpp"
#include "ui/dialogs.hpp"

namespace lv::gen {

// Receives the bytes of the bid file in order.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// Collects the bid in memory (tests, small runs).
class StringSink : public RecordSink {
public:
    void write(std::string_view bytes) override { data.append(bytes); }
    std::string data;
};

// Writes into a temporary file that becomes the bid file only when the run
// completes; buffered, so a long bid costs few system calls. The buffer has
// one size from the start: grown by doubling, it would touch (and copy) fresh
// memory at every step, which costs a small bid more than its writing.
class FileSink : public RecordSink {
public:
    static constexpr std::size_t kBuffer = 64 << 10;
    explicit FileSink(AtomicFile& file) : file_(file) { buf_.reserve(kBuffer); }
    void write(std::string_view bytes) override {
        if (buf_.size() + bytes.size() > kBuffer) flush();
        if (bytes.size() >= kBuffer)
            file_.write(bytes);
        else
            buf_.append(bytes);
    }
    void flush() {
        if (!buf_.empty()) file_.write(buf_);
        buf_.clear();
    }

private:
    AtomicFile& file_;
    std::string buf_;
};

// Thrown once the error exit has shown its message: the run is over and
// nothing of it is kept.
class RunStopped : public std::exception {
public:
    const char* what() const noexcept override { return "Programmabbruch"; }
};

// The end of every message that stops a run.
extern const std::string kAbort;

// Character counts of a position number's levels: up to seven area levels,
// each ended by a point, then the rest (points in it counted too).
struct Levels {
    int area[7] = {0, 0, 0, 0, 0, 0, 0};
    int position = 0;
};
Levels positionLevels(std::string_view position, int areaLevels);

// The position number on one line, without its points.
std::string withoutPoints(std::string_view posnr);

// The converter's marker texts in column B: a text row holding any of them
// is no text of the bid; a short text is dropped for the markers of kinds,
// groups and sub-areas (an area heading "LV-Bereich" stays a short text).
bool isTextRowMarker(std::string_view text);
bool isShortTextMarker(std::string_view text);
// False for a text that holds none of the marker texts, most texts: every
// marker holds "***", "LV-" or "Unterbereich".
bool mayHoldMarker(std::string_view text);
// Whether the note in column B of a position row marks a position whose
// total is in no bid sum: an alternative (priced instead of another one), or
// one that is not applicable.
bool isAlternativeMarker(std::string_view text);
// Whether the note in column B of a row marks a markup item (a percentage on
// other items): column C holds the sum it applies to, E its percentage and
// F its amount.
bool isMarkupMarker(std::string_view text);
// Whether table row r is a markup item (a number and the marker).
bool isMarkupRow(const PositionTable& table, int r);
// The short text of a markup where the bid file has no markup record: what
// it is, its percentage and, when known, the sum it applies to, e.g.
// "Zuschlag 5 % auf 1234,56" (numbers as the cells give them).
std::string markupShortText(std::string_view percent, std::string_view base);

// The discount the bidder gives on the whole bid: the rows below the bill
// in "Positionsteil", labelled in column A, the values in column F.
inline constexpr std::string_view kDiscountBeforeLabel = "Summe vor Nachlass:";
inline constexpr std::string_view kDiscountPercentLabel = "Nachlass in %:";
inline constexpr std::string_view kDiscountAmountLabel = "Nachlass als Betrag:";
inline constexpr std::string_view kDiscountAfterLabel = "Summe nach Nachlass:";
struct DiscountCells {
    int start = -1;  // table row of the first discount row; -1: none
    int percentRow = -1, amountRow = -1;
    std::string_view percent, amount;  // the cells' texts, trimmed
};
DiscountCells findDiscountCells(const PositionTable& table);
// The rows of the bill: up to the discount rows, or all.
int billRowCount(const PositionTable& table);

// A discount as the bid carries it: a percentage (in millionths of a
// percent, as the XML value has six decimals) or an amount in cents.
struct Discount {
    bool given = false;
    bool byPercent = false;
    long long micros = 0;  // the percentage × 10^6
    long long cents = 0;   // the amount given, or found from the percentage
    std::string shown;     // "3 %" or "150,00", for messages
    // The discount on a net sum, in cents: the amount, or the percentage of
    // the sum rounded half away from zero.
    long long on(long long netCents) const;
};
// Whether table row r is a lump sum: a number and a price, column B naming a
// lump sum ("*** Pauschalposition", ", pauschal") or column D a lump-sum
// unit ("psch", "pauschal"). Its quantity is 1 where the workbook leaves it
// (or its unit) empty: one price for the whole item.
bool isLumpSumRow(const PositionTable& table, int r);

// What a bid holds, as its writer wrote it: the positions, how many carry a
// unit price, the first few without one, and the sums the file carries (or,
// where the format carries none, the sum of the totals written).
struct BidSummary {
    struct Unpriced {
        long worksheetRow = 0;
        std::string position;
    };
    static constexpr std::size_t kListed = 5;  // unpriced positions named
    long positions = 0;
    long priced = 0;
    std::vector<Unpriced> unpriced;        // the first kListed of them
    long long netCents = 0, vatCents = 0;  // net: after the discount, if the file carries one
    bool totalsKnown = false;
    // A discount the bidder gave: carried (the file states it, net is the
    // sum after it) or not (the format has no field for it).
    bool discountGiven = false, discountCarried = false;
    std::string discountShown;  // a percentage ("3 %"); empty for an amount
    long long beforeDiscountCents = 0, discountCents = 0;
    long unpricedCount() const { return positions - priced; }
    long long grossCents() const { return netCents + vatCents; }
};

class BidWriter {
public:
    virtual ~BidWriter() = default;
    BidWriter(const BidWriter&) = delete;
    BidWriter& operator=(const BidWriter&) = delete;

    // The whole run: header, the rows from the first position on, the
    // closing records. After a fatal fault the message has been shown and
    // RunStopped is thrown.
    void run(const PositionTable& table, const std::string& firstPosition, std::time_t now);

    // Whether a problem was reported while the run went on.
    bool problemsReported() const { return problems_; }
    // The positions and sums of the run so far (complete after run()).
    const BidSummary& summary() const { return summary_; }

    int RowIndex = 0;

protected:
    BidWriter(OutputKind kind, const BidSettings& settings, const RegionalSettings& rs, Dialogs& dialogs,
              RecordSink& out);

    // The header; a failure ends the run with "Fehler beim Erstellen von Kopfdaten!".
    virtual void writeHeader(const std::string& firstPosition, std::time_t now) = 0;
    // The message (before kAbort) when the table holds no first position.
    virtual std::string firstPositionMissing(const std::string& firstPosition) const = 0;
    // The rows from RowIndex (the first position) to the end, then the close.
    virtual void writeRows() = 0;

    // Shows the message and stops the run.
    [[noreturn]] void errorExit(const std::string& message);
    // A problem the run goes on after: a warning, and exit status 1.
    void reportProblem(const std::string& message) {
        problems_ = true;
        dialogs_.warning(message);
    }
    // A price cell whose text holds no number: the field gets 0, and the
    // bidder hears of it ("Einzelpreis", "Gesamtpreis").
    void reportNoNumber(std::string_view what, std::string_view cellText) {
        reportProblem("In der Zeile " + rowText() + " ist der " + std::string(what) + " \"" + std::string(cellText) +
                      "\" keine Zahl; er wird als 0 übergeben.");
    }
    // Counts the position of RowIndex for the summary; priced: its unit
    // price as written is not 0.
    void notePosition(bool priced);
    // The sums as the file carries them, in cents.
    void noteTotals(long long netCents, long long vatCents) {
        summary_.netCents = netCents;
        summary_.vatCents = vatCents;
        summary_.totalsKnown = true;
    }
    // The discount the file carries: the sum before it and the discount.
    void noteDiscount(long long beforeCents, long long discountCents) {
        summary_.discountCarried = true;
        summary_.beforeDiscountCents = beforeCents;
        summary_.discountCents = discountCents;
    }
    // A discount the format cannot take: said once, the run ends with a warning.
    void reportDiscountDropped(std::string_view formatName);
    // The bidder's discount (read and checked before the rows).
    const Discount& discount() const { return discount_; }
    // The table rows of the bill (up to the discount rows), found once per run.
    int billRows() const { return billRows_; }
    // Runs one step; true when it failed with anything but the error exit,
    // which goes on up.
    template <class Step> static bool fails(Step&& step) {
        try {
            step();
            return false;
        } catch (const RunStopped&) {
            throw;
        } catch (const FileError&) {
            throw;  // the file cannot take the bid: no record fault, the run is over
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            return true;
        }
    }
    // The worksheet row of RowIndex, as messages name it.
    std::string rowText() const;
    // The share of the table done, in whole percents: shown when it changes.
    void progress() {
        const int p = percentDone();
        if (p != lastPercent_) showProgress(p);
    }

    const BidSettings& s_;
    const RegionalSettings& rs_;
    Dialogs& dialogs_;
    RecordSink& out_;
    const PositionTable* table_ = nullptr;

private:
    int percentDone() const {
        const long used = table_ ? table_->rowCount() : 0;
        return used > 0 ? static_cast<int>(static_cast<long long>(RowIndex) * 100 / used) : 0;
    }
    void showProgress(int percent);

    void readDiscount();

    std::string_view statusPrefix_;
    BidSummary summary_;
    Discount discount_;
    int billRows_ = 0;
    bool problems_ = false;
    int lastPercent_ = -1;
};

}  // namespace lv::gen
