// rtfToText and the removal of picture groups on any text.
#include "converter/gaeb2000/rtf.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = lv::fuzz::bytesOf(data, size);
    try {
        (void)lv::gaeb2000::rtfToText(text);
    } catch (const lv::gaeb2000::RtfError&) {
        // refused as documented (groups nested too deep)
    }
    (void)lv::gaeb2000::removePictureGroups(text);
    return 0;
}
