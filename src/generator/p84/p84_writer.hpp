#pragma once
// The GAEB 2000 bid file (.p84): tagged lines in code page 1252.
#include <ctime>
#include <string>
#include <vector>

#include "generator/bid_settings.hpp"
#include "generator/position_table.hpp"
#include "generator/run.hpp"
#include "platform/regional.hpp"
#include "ui/dialogs.hpp"

namespace lv::p84 {

// Level lengths of a position number: seven area levels and the position.
struct Levels {
    int area[7] = {0, 0, 0, 0, 0, 0, 0};
    int position = 0;
};
Levels oz_schema(std::string position);
// The position number without points, at most 100 characters.
std::string make_posnr(std::string_view posnr);

class P84Writer {
public:
    P84Writer(const BidSettings& settings, const RegionalSettings& rs, Dialogs& dialogs, gen::RecordSink& out);

    // The whole run; after a fatal fault the message has been shown and
    // gen::RunStopped is thrown.
    void run(const PositionTable& table, const std::string& firstPosition, std::time_t now);
    bool problemsReported() const { return problems_; }

    void GAEBInfo(std::time_t now);
    void PrjInfo();
    void Vergabe(const std::string& firstPosition);
    void createPosition();
    void createKurztexte();
    void createLangtexte();

    int RowIndex = 0;

private:
    [[noreturn]] void errorExit(const std::string& message);
    void line(const std::string& utf8);
    void progress();
    std::string rowText() const;

    const BidSettings& s_;
    const RegionalSettings& rs_;
    Dialogs& dialogs_;
    gen::RecordSink& out_;
    const PositionTable* table_ = nullptr;
    std::string date_;
    bool problems_ = false;
    int lastPercent_ = -1;
};

bool isTextMarker(std::string_view text);

}  // namespace lv::p84
