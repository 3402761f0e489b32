#pragma once
// Small helpers for the bid-writer tests: a table from CSV text, a run of a
// writer into memory, the file split into its lines.
#include <cstdlib>
#include <string>
#include <vector>

#include "generator/bid_settings.hpp"
#include "generator/d84/d84_writer.hpp"
#include "generator/p84/p84_writer.hpp"
#include "generator/position_table.hpp"
#include "generator/bid_writer.hpp"
#include "ui/dialogs.hpp"

namespace lv::testing {

inline constexpr std::time_t kNoon14Dec2026 = 1797249600;

// Rows 1 to 7 of the converter workbook, then the given rows from row 8.
inline std::string sheetCsv(const std::string& rowsFrom8) {
    // These are exactly seven lines, the sixth empty, so that rowsFrom8 begins in row 8.
    return "Projektname:;Kita\nLV-Bezeichnung:;Rohbau\nLV-Datum:;01.12.2026\nAuftraggeber:;Stadt\n"
           "OZ-Maske:;1122PPPPI\n\nOrdnungszahl;Positionstext;Menge;ME;E-Preis;G-Preis\n" +
           rowsFrom8;
}

inline BidSettings defaultSettings() {
    BidSettings s;
    s.TenderName = "Neubau Kindergarten Nord";
    s.ClientName = "Stadt Musterstadt";
    s.BidderName = "Bau GmbH";
    return s;
}

// A last line without CR LF gets a visible mark, so a missing line end makes a comparison fail.
// Data ending in CR LF gives no extra empty line.
inline std::vector<std::string> splitLines(const std::string& data) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t p; (p = data.find("\r\n", start)) != std::string::npos; start = p + 2)
        out.push_back(data.substr(start, p - start));
    if (start < data.size()) out.push_back(data.substr(start) + "<no CR LF>");
    return out;
}

struct WriterRun {
    RecordingDialogs dialogs;
    gen::StringSink out;
    bool stopped = false;
    bool problems = false;
    gen::BidSummary summary;
    std::vector<std::string> lines() const { return splitLines(out.data); }
    std::vector<std::string> messages() const { return dialogs.messages(); }
};

template <class Writer> void runWriter(WriterRun& r, const std::string& csv, const BidSettings& s,
                                       const std::string& firstPosition,
                                       const RegionalSettings& rs = RegionalSettings::german()) {
    ::setenv("SOURCE_DATE_EPOCH", "1797249600", 1);
    PositionTable t;
    loadFromCsv(t, csv, rs.list);
    Writer w(s, rs, r.dialogs, r.out);
    try {
        w.run(t, firstPosition, kNoon14Dec2026);
    } catch (const gen::RunStopped&) {
        r.stopped = true;
    }
    r.problems = w.problemsReported();
    r.summary = w.summary();
    ::unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace lv::testing
