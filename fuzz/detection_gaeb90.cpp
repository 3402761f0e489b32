// Format detection and whatever reader it picks (mostly GAEB 90, whose
// records only detection normalises).
#include "converter/detection.hpp"
#include "converter_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lv::fuzz::QuietDialogs dlg(size & 1);
    lv::Detection d = lv::detectBytes(std::string(lv::fuzz::bytesOf(data, size)), dlg);
    if (!d.opened || d.PhaseRefused) return 0;
    lv::fuzz::convert(lv::makeReader(d.InputKind, lv::ReaderInput{"fuzz.d83", std::move(d.bytes), {}}, dlg), dlg, size);
    return 0;
}
