#pragma once
// The GAEB 90 bid file (.d84): header records 00 to 08, a record 23 per
// position with a record 26 for its short text, records 26 for text rows,
// and the closing record 99 with the totals.
#include <ctime>
#include <string>
#include <string_view>

#include "generator/bid_writer.hpp"

namespace lv::d84 {

class D84Writer : public gen::BidWriter {
public:
    D84Writer(const BidSettings& settings, const RegionalSettings& rs, Dialogs& dialogs, gen::RecordSink& out);

    double TotalNet = 0;
    long RecordNo = 0;
    long Positions = 0;  // records 23 written

    // Single steps, for the run and for tests.
    void create0csv(const std::string& firstPosition);
    void create1csv(std::time_t now);
    void create2csv();
    void create3csv();
    void create4csv();
    void create8csv();
    void create23csv();
    // Refuses position numbers of more than 9 characters, naming the longest.
    void refuseLongNumbers();
    void create26csv();
    void LangText26(std::string_view text);
    void create99csv();

    int FaultKind = 0;

private:
    void writeHeader(const std::string& firstPosition, std::time_t now) override;
    std::string firstPositionMissing(const std::string& firstPosition) const override;
    void writeRows() override;
    void record(std::string_view body, long number);
    void finishRecord(long number);
    void textRecord(std::string_view oemSegment);
    // The text of the workbook's "LV-Datum:" cell; empty when it has none.
    std::string billDateText() const;

    std::string firstPosition_;

    long long netCents_ = 0;  // TotalNet in whole cents, summed exactly
    std::string rec_;         // the record being built
};

}  // namespace lv::d84
