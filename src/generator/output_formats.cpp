#include "generator/output_formats.hpp"

#include "generator/bid_settings.hpp"
#include "generator/bid_writer.hpp"
#include "generator/d84/d84_writer.hpp"
#include "generator/p84/p84_writer.hpp"

namespace lv {

namespace {

template <class Writer>
std::unique_ptr<gen::BidWriter> make(const BidSettings& s, const RegionalSettings& rs, Dialogs& d,
                                     gen::RecordSink& out) {
    return std::make_unique<Writer>(s, rs, d, out);
}

}  // namespace

std::span<const OutputFormat> outputFormats() {
    static const OutputFormat formats[] = {
        {OutputKind::D84, "D84", "d84", "Angebotsabgabedatei (*.d84)|*.d84", "Erstelle D84.. ",
         "Bidora Server-Edition - Schritt 4 von 4 (GAEB90)", "TForm4", false, 9, "", make<d84::D84Writer>},
        {OutputKind::P84, "P84", "p84", "Angebotsabgabedatei (*.p84)|*.p84", "Erstelle P84.. ",
         "Bidora Server-Edition - Schritt 4 von 4 (GAEB2000)", "TForm5", true, 100, kP84Notice,
         make<p84::P84Writer>},
    };
    return formats;
}

const OutputFormat& outputFormat(OutputKind kind) {
    for (const OutputFormat& f : outputFormats())
        if (f.kind == kind) return f;
    return outputFormats().front();
}

const OutputFormat& formatForPositionLength(int length) {
    const OutputFormat* widest = &outputFormats().front();
    for (const OutputFormat& f : outputFormats()) {
        if (length <= f.longestFirstPosition) return f;
        if (f.longestFirstPosition > widest->longestFirstPosition) widest = &f;
    }
    return *widest;
}

}  // namespace lv
