#include "generator/bid_writer.hpp"

#include "generator/numbers.hpp"
#include "generator/price_check.hpp"
#include "generator/text.hpp"
#include "platform/codepage.hpp"

namespace lv::gen {

const std::string kAbort = "\n\nProgrammabbruch!";

namespace {

// Each holds "***", "LV-" or "Unterbereich" (see mayHoldMarker).
constexpr std::string_view kAreaMarker = "LV-Bereich";
constexpr std::string_view kShortTextMarkers[] = {
    "*** Normalposition", "*** Bedarfsposition", "*** Alternativposition", "*** Grundposition", "*** Leitende Position",
    "LV-Gruppe", "Unterbereich",
    // the kinds of GAEB DA XML items beside those
    "*** Angebotsposition", "*** Pauschalposition", "*** Stundenlohnposition", "*** Nicht angebotene Position",
    "*** Zuschlagsposition"};
constexpr std::string_view kMarkupMarker = "*** Zuschlagsposition";

}  // namespace

// For "1.02.0010" and four area levels this gives areas 1, 2, 0, 0 and position 4. Lengths count
// characters, not bytes.
Levels positionLevels(std::string_view position, int areaLevels) {
    Levels l;
    for (int i = 0; i < areaLevels && i < 7; ++i) {
        const auto dot = position.find('.');
        if (dot == std::string_view::npos) break;
        l.area[i] = static_cast<int>(utf8Length(position.substr(0, dot)));
        position.remove_prefix(dot + 1);
    }
    l.position = static_cast<int>(utf8Length(position));
    return l;
}

std::string withoutPoints(std::string_view posnr) {
    std::string s;
    for (char c : oneLine(posnr))
        if (c != '.') s += c;
    return s;
}

bool mayHoldMarker(std::string_view text) {
    return text.find("***") != std::string_view::npos || text.find("LV-") != std::string_view::npos ||
           text.find("Unterbereich") != std::string_view::npos;
}

bool isShortTextMarker(std::string_view text) {
    if (!mayHoldMarker(text)) return false;
    for (auto m : kShortTextMarkers)
        if (text.find(m) != std::string_view::npos) return true;
    return false;
}

bool isAlternativeMarker(std::string_view text) {
    // GAEB 90 and GAEB 2000 tenders name the kind; a GAEB DA XML tender marks
    // the alternatives of its item kinds with "(Alternative)", and the items
    // of what is not applicable with "(entfällt)".
    if (text.find("*** Alternativposition") != std::string_view::npos) return true;
    return text.find("***") != std::string_view::npos &&
           (text.find("(Alternative)") != std::string_view::npos || text.find("(entfällt)") != std::string_view::npos);
}

bool isMarkupMarker(std::string_view text) { return text.find(kMarkupMarker) != std::string_view::npos; }

bool isMarkupRow(const PositionTable& table, int r) {
    return !trimBlanksAndControls(table.cell(0, r)).empty() && isMarkupMarker(table.cell(1, r));
}

std::string markupShortText(std::string_view percent, std::string_view base) {
    percent = trimBlanksAndControls(percent);
    base = trimBlanksAndControls(base);
    std::string text = "Zuschlag " + std::string(percent.empty() ? std::string_view("0") : percent) + " %";
    if (!base.empty()) text += " auf " + std::string(base);
    return text;
}

DiscountCells findDiscountCells(const PositionTable& table) {
    DiscountCells d;
    // The rows stand at the end of the sheet: only its last rows are looked at.
    const int rows = table.rowCount();
    for (int r = rows - 1; r >= 0 && r >= rows - 8; --r) {
        const std::string_view label = trimBlanksAndControls(table.cell(0, r));
        if (label == kDiscountBeforeLabel)
            d.start = r;
        else if (label == kDiscountPercentLabel)
            d.percentRow = r;
        else if (label == kDiscountAmountLabel)
            d.amountRow = r;
    }
    if (d.start < 0 || d.percentRow < d.start || d.amountRow < d.start) return DiscountCells{};
    d.percent = trimBlanksAndControls(table.cell(5, d.percentRow));
    d.amount = trimBlanksAndControls(table.cell(5, d.amountRow));
    return d;
}

int billRowCount(const PositionTable& table) {
    const DiscountCells d = findDiscountCells(table);
    return d.start >= 0 ? d.start : table.rowCount();
}

long long Discount::on(long long netCents) const {
    if (!given) return 0;
    if (!byPercent) return cents;
    const WideCents v = static_cast<WideCents>(netCents) * micros;  // cents × 10^8
    const WideCents m = v < 0 ? -v : v;
    const gen::WideCents r = (m + 50'000'000) / 100'000'000;
    return static_cast<long long>(v < 0 ? -r : r);
}

bool isLumpSumRow(const PositionTable& table, int r) {
    if (table.cell(0, r).empty() || trimBlanksAndControls(table.cell(4, r)).empty()) return false;
    const std::string_view kind = table.cell(1, r);
    if (kind.find("*** Pauschalposition") != std::string_view::npos ||
        (kind.find("***") != std::string_view::npos && kind.find(", pauschal") != std::string_view::npos))
        return true;
    std::string unit;
    for (char c : trimBlanksAndControls(table.cell(3, r)))
        if (c != '.') unit += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return unit == "psch" || unit == "pschl" || unit == "pausch" || unit == "pauschal" || unit == "pauschale";
}

bool isTextRowMarker(std::string_view text) {
    return isShortTextMarker(text) || text.find(kAreaMarker) != std::string_view::npos;
}

BidWriter::BidWriter(OutputKind kind, const BidSettings& settings, const RegionalSettings& rs, Dialogs& dialogs,
                     RecordSink& out)
    : s_(settings), rs_(rs), dialogs_(dialogs), out_(out), statusPrefix_(outputFormat(kind).statusPrefix) {}

void BidWriter::errorExit(const std::string& message) {
    dialogs_.error(message);
    throw RunStopped();
}

std::string BidWriter::rowText() const { return std::to_string(table_ ? table_->worksheetRow(RowIndex) : 0); }

void BidWriter::showProgress(int percent) {
    // Remembered so that progress() stays quiet until the whole percentage changes.
    lastPercent_ = percent;
    dialogs_.setProgress(percent, 100);
    dialogs_.setStatus(std::string(statusPrefix_) + std::to_string(percent) + "%");
    dialogs_.pump();
}

void BidWriter::readDiscount() {
    discount_ = Discount{};
    const DiscountCells cells = findDiscountCells(*table_);
    if (cells.start < 0) return;
    // A cell's value in units of 10^-places, rounded half away from zero;
    // an empty cell is 0.
    auto read = [&](std::string_view text, int row, int places, const char* what) -> long long {
        if (text.empty()) return 0;
        const std::optional<Decimal> d = readPriceNumber(text, rs_.decimal, rs_.thousands);
        RowIndex = row;
        if (!d)
            errorExit("Der " + std::string(what) + " \"" + std::string(text) + "\" in der Zeile " + rowText() +
                      " ist keine Zahl." + kAbort);
        if (d->negative)
            errorExit("Der " + std::string(what) + " in der Zeile " + rowText() + " ist negativ." + kAbort);
        if (d->intDigits.size() > 11)
            errorExit("Der " + std::string(what) + " in der Zeile " + rowText() + " ist zu groß." + kAbort);
        long long v = 0;
        for (char c : d->intDigits) v = v * 10 + (c - '0');
        for (int i = 0; i < places; ++i)
            v = v * 10 + (static_cast<std::size_t>(i) < d->fracDigits.size()
                              ? d->fracDigits[static_cast<std::size_t>(i)] - '0'
                              : 0);
        if (d->fracDigits.size() > static_cast<std::size_t>(places) &&
            d->fracDigits[static_cast<std::size_t>(places)] >= '5')
            ++v;
        return v;
    };
    const long long micros = read(cells.percent, cells.percentRow, 6, "Nachlass in Prozent");
    const long long cents = read(cells.amount, cells.amountRow, 2, "Nachlass als Betrag");
    if (micros > 100'000'000) {
        RowIndex = cells.percentRow;
        errorExit("Der Nachlass in der Zeile " + rowText() + " ist größer als 100 %." + kAbort);
    }
    if (micros != 0 && cents != 0) {
        RowIndex = cells.percentRow;
        errorExit("In den Zeilen " + rowText() + " und " + std::to_string(table_->worksheetRow(cells.amountRow)) +
                  " ist ein Nachlass in Prozent und einer als Betrag angegeben; bitte nur einen von beiden." + kAbort);
    }
    if (micros == 0 && cents == 0) return;
    discount_.given = true;
    discount_.byPercent = micros != 0;
    discount_.micros = micros;
    discount_.cents = cents;
    discount_.shown =
        std::string(discount_.byPercent ? cells.percent : cells.amount) + (discount_.byPercent ? " %" : "");
    summary_.discountGiven = true;
    // the summary shows a percentage as given, an amount as money
    if (discount_.byPercent)
        summary_.discountShown = discount_.shown;
    else
        summary_.discountCents = cents;
}

void BidWriter::reportDiscountDropped(std::string_view formatName) {
    reportProblem("Die " + std::string(formatName) +
                  " hat kein Feld für einen Nachlass auf das Angebot: der Nachlass (" + discount_.shown +
                  ") wird nicht übergeben, die Summen der Datei sind die ohne Nachlass. "
                  "Für ein Angebot mit Nachlass bitte das Format X84 (GAEB DA XML) wählen.");
}

void BidWriter::notePosition(bool priced) {
    ++summary_.positions;
    if (priced) {
        ++summary_.priced;
    } else if (summary_.unpriced.size() < BidSummary::kListed) {
        summary_.unpriced.push_back(
            {table_ ? table_->worksheetRow(RowIndex) : 0, table_ ? oneLine(table_->cell(0, RowIndex)) : std::string()});
    }
}

void BidWriter::run(const PositionTable& table, const std::string& firstPosition, std::time_t now) {
    table_ = &table;
    summary_ = BidSummary{};
    RowIndex = 0;
    if (fails([&] { writeHeader(firstPosition, now); }))
        errorExit("Fehler beim Erstellen von Kopfdaten!\rProgrammabbruch");
    const int first = FindFirstPosition(table, firstPosition);
    if (first < 0) errorExit(firstPositionMissing(firstPosition) + kAbort);
    billRows_ = billRowCount(table);
    readDiscount();
    RowIndex = first;
    try {
        writeRows();
    } catch (const RunStopped&) {
        throw;
    } catch (const FileError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // A bid without its closing records is no bid: stop instead of
        // leaving a truncated file.
        errorExit(failureText("", e) + kAbort);
    }
    dialogs_.setProgress(100, 100);
}

}  // namespace lv::gen
