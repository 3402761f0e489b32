#include "generator/bid_writer.hpp"

#include "generator/text.hpp"
#include "platform/codepage.hpp"

namespace lv::gen {

const std::string kAbort = "\n\nProgrammabbruch!";

namespace {

// Each holds "***", "LV-" or "Unterbereich" (see mayHoldMarker).
constexpr std::string_view kAreaMarker = "LV-Bereich";
constexpr std::string_view kShortTextMarkers[] = {
    "*** Normalposition",    "*** Bedarfsposition", "*** Alternativposition", "*** Grundposition",
    "*** Leitende Position", "LV-Gruppe",           "Unterbereich",
    // the kinds of GAEB DA XML items beside those
    "*** Angebotsposition", "*** Pauschalposition", "*** Stundenlohnposition", "*** Nicht angebotene Position",
    "*** Zuschlagsposition"};
constexpr std::string_view kMarkupMarker = "*** Zuschlagsposition";

}  // namespace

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
    lastPercent_ = percent;
    dialogs_.setProgress(percent, 100);
    dialogs_.setStatus(std::string(statusPrefix_) + std::to_string(percent) + "%");
    dialogs_.pump();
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
    RowIndex = first;
    try {
        writeRows();
    } catch (const RunStopped&) {
        throw;
    } catch (const DateiFehler&) {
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
