#include "generator/output_formats.hpp"

#include "generator/bid_settings.hpp"
#include "generator/bid_writer.hpp"
#include "generator/d84/d84_writer.hpp"
#include "generator/p84/p84_writer.hpp"
#include "generator/x84/x84_writer.hpp"
#include "platform/text.hpp"

namespace lv {

namespace {

template <class Writer> std::unique_ptr<gen::BidWriter> make(const BidSettings& s, const RegionalSettings& rs,
                                                             Dialogs& d, gen::RecordSink& out) {
    return std::make_unique<Writer>(s, rs, d, out);
}

}  // namespace

std::span<const OutputFormat> outputFormats() {
    static const OutputFormat formats[] = {
        {.kind = OutputKind::D84,
         .name = "D84",
         .extension = "d84",
         .dialogFilter = "Angebotsabgabedatei (*.d84)|*.d84",
         .statusPrefix = "Erstelle D84.. ",
         .step4Caption = "Bidora Server-Edition - Schritt 4 von 4 (GAEB90)",
         .step4Window = "TForm4",
         .step4StatusStrip = false,
         .longestFirstPosition = 9,
         .notice = "",
         .makeWriter = make<d84::D84Writer>,
         .tenderFormat = "GAEB90",
         .family = "GAEB 90",
         .title = "GAEB 90 (.d84)"},
        {.kind = OutputKind::P84,
         .name = "P84",
         .extension = "p84",
         .dialogFilter = "Angebotsabgabedatei (*.p84)|*.p84",
         .statusPrefix = "Erstelle P84.. ",
         .step4Caption = "Bidora Server-Edition - Schritt 4 von 4 (GAEB2000)",
         .step4Window = "TForm5",
         .step4StatusStrip = true,
         .longestFirstPosition = 100,
         .notice = kP84Notice,
         .makeWriter = make<p84::P84Writer>,
         .tenderFormat = "GAEB2000",
         .family = "GAEB 2000",
         .title = "GAEB 2000 (.p84)"},
        {.kind = OutputKind::X84,
         .name = "X84",
         .extension = "x84",
         .dialogFilter = "Angebotsabgabedatei GAEB DA XML (*.x84)|*.x84",
         .statusPrefix = "Erstelle X84.. ",
         .step4Caption = "Bidora Server-Edition - Schritt 4 von 4 (GAEB DA XML)",
         .step4Window = "TForm6",
         .step4StatusStrip = true,
         .longestFirstPosition = 0,
         .notice = "",
         .makeWriter = make<x84::X84Writer>,
         .tenderFormat = "GAEBXML",
         .family = "GAEB DA XML",
         .title = "GAEB DA XML (.x84)"},
    };
    return formats;
}

std::string listFormats(std::string (*item)(const OutputFormat&), std::string_view before, std::string_view separator,
                        std::string_view last) {
    std::string text;
    const auto formats = outputFormats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (i > 0) text += i + 1 == formats.size() ? last : separator;
        (text += before) += item(formats[i]);
    }
    return text;
}

std::string extensionList(std::string_view before, std::string_view last) {
    return listFormats([](const OutputFormat& f) { return std::string(f.extension); }, before, ", ", last);
}

const OutputFormat& outputFormat(OutputKind kind) {
    for (const OutputFormat& f : outputFormats())
        if (f.kind == kind) return f;
    return outputFormats().front();
}

const OutputFormat& formatForPositionLength(int length) {
    const OutputFormat* widest = &outputFormats().front();
    for (const OutputFormat& f : outputFormats()) {
        // Rows are tried in table order: length 9 gives D84, length 10 gives P84. Length 101 fits
        // no row, so the loop ends and the row with the widest limit, P84 with 100, is returned.
        if (length <= f.longestFirstPosition) return f;
        if (f.longestFirstPosition > widest->longestFirstPosition) widest = &f;
    }
    return *widest;
}

const OutputFormat* formatForTender(std::string_view tenderFormat) {
    if (tenderFormat.empty()) return nullptr;
    for (const OutputFormat& f : outputFormats())
        if (f.tenderFormat == tenderFormat) return &f;
    return nullptr;
}

const OutputFormat* formatNamed(std::string_view name) {
    for (const OutputFormat& f : outputFormats())
        if (equalsAsciiNoCase(f.extension, name)) return &f;
    return nullptr;
}

const OutputFormat* formatForFileName(std::string_view path) {
    const auto slash = path.find_last_of('/');
    // Cutting off the directory first keeps a point in a folder name from being read as an
    // extension: "v1.2/bid" has none.
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = base.rfind('.');
    // A leading point alone, as in ".d84", does not count as an extension; "out/bid.X84" gives
    // "X84", which formatNamed matches in any letter case.
    if (dot == std::string_view::npos || dot == 0) return nullptr;
    return formatNamed(base.substr(dot + 1));
}

FormatChoice chooseBidFormat(std::string_view requested, std::string_view outputPath, std::string_view tenderFormat,
                             int firstPositionLength) {
    FormatChoice c;
    const OutputFormat* asked = nullptr;
    if (!requested.empty()) {
        asked = formatNamed(requested);
        if (!asked) {
            c.error =
                "Unbekanntes Format \"" + std::string(requested) + "\" (erlaubt: " + extensionList("", ", ") + ").";
            return c;
        }
    }
    const OutputFormat* byName = outputPath.empty() ? nullptr : formatForFileName(outputPath);
    if (asked && byName && asked != byName) {
        c.error = "Das Format " + std::string(asked->extension) + " passt nicht zur Endung der Ausgabedatei " +
                  std::string(outputPath) + ".";
        return c;
    }
    if (asked || byName) {
        c.format = asked ? asked : byName;
    } else if (const OutputFormat* own = formatForTender(tenderFormat)) {
        c.format = own;
    } else {
        c.format = &formatForPositionLength(firstPositionLength);
        c.byNumber = true;
    }
    return c;
}

}  // namespace lv
