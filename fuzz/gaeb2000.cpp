// The GAEB 2000 reader on the bytes detection keeps for a tagged file.
#include "converter/gaeb2000/reader.hpp"
#include "converter_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lv::fuzz::QuietDialogs dlg(size & 1);
    lv::fuzz::convert(
        lv::gaeb2000::makeReader(lv::ReaderInput{"fuzz.p83", std::string(lv::fuzz::bytesOf(data, size)), {}}), dlg,
        size);
    return 0;
}
