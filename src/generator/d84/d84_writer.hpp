#pragma once
// The GAEB 90 bid file (.d84): header records 00 to 08, a record 23 per
// position with a record 26 for its short text, records 26 for text rows,
// and the closing record 99 with the totals.
#include <ctime>
#include <string>
#include <string_view>

#include "generator/bid_settings.hpp"
#include "generator/position_table.hpp"
#include "generator/run.hpp"
#include "platform/regional.hpp"
#include "ui/dialogs.hpp"

namespace lv::d84 {

class D84Writer {
public:
    D84Writer(const BidSettings& settings, const RegionalSettings& rs, Dialogs& dialogs, gen::RecordSink& out);

    // The whole run. After a fatal fault the message has been shown and
    // gen::RunStopped is thrown.
    void run(const PositionTable& table, const std::string& firstPosition, std::time_t now);

    // Whether a problem was reported while the run went on.
    bool problemsReported() const { return problems_; }
    double TotalNet = 0;
    long RecordNo = 0;

    // Single steps, for the run and for tests.
    void create0csv(const std::string& firstPosition);
    void create1csv(std::time_t now);
    void create2csv();
    void create3csv();
    void create4csv();
    void create8csv();
    void create23csv();
    void create26csv();
    void LangText26(std::string_view text);
    void create99csv();

    int RowIndex = 0;
    int FaultKind = 0;

private:
    [[noreturn]] void errorExit(const std::string& message);
    void record(std::string_view body, long number);
    void finishRecord(long number);
    void textRecord(std::string_view oemSegment);
    void progress();
    std::string rowText() const;

    const BidSettings& s_;
    const RegionalSettings& rs_;
    Dialogs& dialogs_;
    gen::RecordSink& out_;
    const PositionTable* table_ = nullptr;
    bool problems_ = false;
    long long netCents_ = 0;  // TotalNet in whole cents, summed exactly
    int lastPercent_ = -1;
    std::string rec_;  // the record being built
};

// Marker texts of the converter that never go into the bid file.
bool isShortTextMarker(std::string_view text);
bool isTextRowMarker(std::string_view text);

}  // namespace lv::d84
