#pragma once
// The GAEB 2000 bid file (.p84): tagged lines in code page 1252.
#include <ctime>
#include <string>
#include <string_view>

#include "generator/bid_writer.hpp"

namespace lv::p84 {

// Level lengths of a position number: seven area levels and the position.
using Levels = gen::Levels;
Levels oz_schema(std::string_view position);
// The position number without points, at most 100 characters.
std::string make_posnr(std::string_view posnr);

class P84Writer : public gen::BidWriter {
public:
    P84Writer(const BidSettings& settings, const RegionalSettings& rs, Dialogs& dialogs, gen::RecordSink& out);

    void GAEBInfo(std::time_t now);
    void PrjInfo();
    void Vergabe(const std::string& firstPosition);
    void createPosition();
    void createKurztexte();
    void createLangtexte();

private:
    void writeHeader(const std::string& firstPosition, std::time_t now) override;
    std::string firstPositionMissing(const std::string& firstPosition) const override;
    void writeRows() override;
    void line(const std::string& utf8);
    // Stops the run when the value holds one of the format's markers;
    // `what` names the value.
    void refuseMarkers(std::string_view value, const std::string& what);

    // Counts the position for the bid's summary, with its values as written.
    void noteWritten(const std::string& unitPrice, const std::string& total);

    std::string date_;
    long long netCents_ = 0;  // the sum of the totals written (no alternatives)
};

}  // namespace lv::p84
