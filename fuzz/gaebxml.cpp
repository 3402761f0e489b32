// The GAEB DA XML reader on the bytes detection keeps for a tagged file.
#include "converter/gaebxml/reader.hpp"
#include "converter_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lv::fuzz::QuietDialogs dlg(size & 1);
    lv::fuzz::convert(
        lv::gaebxml::makeReader(lv::ReaderInput{"fuzz.x83", std::string(lv::fuzz::bytesOf(data, size)), {}}), dlg,
        size);
    return 0;
}
