// The whole bid step as `lvbid --batch` takes it, from an .xlsx, .ods or CSV
// input (LV_BID_INPUT: the extension): opening the workbook, the first
// position, the numbers and their check, and each of the three writers.
// Oracle: every .x84 written is well-formed XML, and every bid's total is
// the sum of its positions' totals. An .xlsx or .ods input is a package or a
// list of its parts (package_input.hpp).
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generator/bid_writer.hpp"
#include "generator/output_formats.hpp"
#include "generator/wizard.hpp"
#include "package_input.hpp"
#include "platform/files.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path dir = [] {
        char templ[] = "/tmp/lv-fuzz-bid-XXXXXX";
        if (!::mkdtemp(templ)) std::abort();
        return fs::path(templ);
    }();
    return dir;
}

// "12.50", "-3" (GAEB DA XML) or the digits of a fixed field with two
// implied decimals ("-00000002000"): the value in cents.
long long cents(std::string_view s, bool impliedDecimals) {
    bool negative = false;
    long long v = 0;
    int fraction = -1;
    for (char c : s) {
        if (c == '-')
            negative = true;
        else if (c == '.')
            fraction = 0;
        else if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            if (fraction >= 0) ++fraction;
        }
    }
    if (!impliedDecimals)
        for (int f = fraction < 0 ? 0 : fraction; f < 2; ++f) v *= 10;
    return negative ? -v : v;
}

// Whether the table has a position whose total is in no sum.
bool anyUncounted(const lv::PositionTable& t) {
    for (int r = 0; r < t.rowCount(); ++r) {
        const std::string_view kind = t.cell(1, r);
        if (lv::gen::isAlternativeMarker(kind) || kind.find("ohne G-Preis") != std::string_view::npos) return true;
    }
    return false;
}

void checkD84(const std::string& bid) {
    long long sum = 0, total = 0;
    bool closed = false;
    std::size_t at = 0;
    while (at < bid.size()) {
        std::size_t end = bid.find("\r\n", at);
        if (end == std::string::npos) end = bid.size();
        const std::string_view rec(bid.data() + at, end - at);
        if (rec.substr(0, 2) == "23" && rec.size() >= 36)
            sum += (rec[23] == '-' ? -1 : 1) * cents(rec.substr(24, 12), true);
        if (rec.substr(0, 2) == "99" && rec.size() >= 14) {
            total = cents(rec.substr(2, 12), true);
            closed = true;
        }
        at = end + 2;
    }
    if (!closed || sum != total) std::abort();
}

void checkX84(const std::string& bid) {
    pugi::xml_document doc;
    if (!doc.load_buffer(bid.data(), bid.size())) std::abort();
    long long sum = 0;
    // every item and markup item counts (no alternative is in this table)
    for (const pugi::xpath_node& it : doc.select_nodes("//Item/IT | //MarkupItem/IT"))
        sum += cents(it.node().text().get(), false);
    const pugi::xpath_node total = doc.select_node("//BoQ/BoQInfo/Totals/Total");
    if (total && cents(total.node().text().get(), false) != sum) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = lv::fuzz::bytesOf(data, size);
    const std::string extension = LV_BID_INPUT;
    const fs::path workbook = folder() / ("mappe." + extension);
    {
        std::string bytes(in);
        if (extension != "csv" && in.substr(0, 2) != "PK") bytes = lv::fuzz::zipOf(lv::fuzz::partsOf(in));
        std::ofstream(workbook, std::ios::binary | std::ios::trunc) << bytes;
    }
    for (const lv::OutputFormat& format : lv::outputFormats()) {
        lv::fuzz::QuietDialogs dialogs(size & 1);
        lv::BidWizard wizard(dialogs, lv::RegionalSettings::german());
        if (!wizard.choose_xls(workbook.string())) return 0;
        wizard.settings.TenderName = "Neubau";
        wizard.settings.ClientName = "Stadt";
        wizard.settings.BidderName = "Bau GmbH";
        const int row = wizard.firstPositionRow(8);
        if (row == 0 || !wizard.spin_check(row) || !wizard.Weiter3()) return 0;
        wizard.chooseFormat(format.kind);
        const fs::path out = folder() / ("bid." + std::string(format.extension));
        if (!wizard.DateiSpeichern(out.string())) return 0;
        // the table as the run reads it, for which positions count
        bool uncounted = true;
        if (const lv::PositionTable* t = wizard.loadedTable()) uncounted = anyUncounted(*t);
        const lv::BidRunResult r = wizard.run();
        std::error_code ec;
        if (r.status == lv::BidRunResult::Stopped) {
            if (fs::exists(out, ec)) std::abort();  // a stopped run leaves no file
            continue;
        }
        const std::string bid = lv::readFile(out.string());
        fs::remove(out, ec);
        if (format.kind == lv::OutputKind::X84) {
            if (uncounted) {
                pugi::xml_document doc;
                if (!doc.load_buffer(bid.data(), bid.size())) std::abort();
            } else {
                checkX84(bid);
            }
        } else if (format.kind == lv::OutputKind::D84 && !uncounted) {
            checkD84(bid);
        }
    }
    return 0;
}
