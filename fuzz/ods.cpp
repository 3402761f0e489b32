// An OpenDocument spreadsheet (.ods) through both sinks of the reading
// core, as lvbid opens one. The input is a package or a list of its parts
// (package_input.hpp).
#include "generator/xlsx_table.hpp"
#include "package_input.hpp"
#include "spreadsheet/ods_reader.hpp"
#include "spreadsheet/xlsx_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lv::fuzz::readPackageBothWays(
        data, size, [](auto&... a) { lv::loadFromOds(a...); },
        [](const std::string& path, const lv::xl::ReadOptions& opt) { return lv::xl::readOds(path, opt); });
}
