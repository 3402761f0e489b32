/*
 * Picks the bid format for a run out of one static table with a row per format. The lookups return
 * references or pointers into that table, so two results mean the same format exactly when their
 * addresses are equal. chooseBidFormat ties them together: an explicit name or a known file
 * extension wins, then the tender's own format, then the length of the first position number.
 */
#include "generator/output_formats.hpp"

#include "generator/bid_settings.hpp"
#include "generator/bid_writer.hpp"
#include "generator/d84/d84_writer.hpp"
#include "generator/p84/p84_writer.hpp"
#include "generator/x84/x84_writer.hpp"
#include "platform/text.hpp"

namespace lv {

namespace {

// Gives the writers one common function signature, so a table row can hold its constructor call as
// a plain function pointer.
template <class Writer>
std::unique_ptr<gen::BidWriter> make(const BidSettings& s, const RegionalSettings& rs, Dialogs& d,
                                     gen::RecordSink& out) {
    return std::make_unique<Writer>(s, rs, d, out);
}

}  // namespace

std::span<const OutputFormat> outputFormats() {
    static const OutputFormat formats[] = {
        {OutputKind::D84, "D84", "d84", "Angebotsabgabedatei (*.d84)|*.d84", "Erstelle D84.. ",
         "Bidora Server-Edition - Schritt 4 von 4 (GAEB90)", "TForm4", false, 9, "", make<d84::D84Writer>, "GAEB90",
         "GAEB 90 (.d84)"},
        {OutputKind::P84, "P84", "p84", "Angebotsabgabedatei (*.p84)|*.p84", "Erstelle P84.. ",
         "Bidora Server-Edition - Schritt 4 von 4 (GAEB2000)", "TForm5", true, 100, kP84Notice,
         make<p84::P84Writer>, "GAEB2000", "GAEB 2000 (.p84)"},
        {OutputKind::X84, "X84", "x84", "Angebotsabgabedatei GAEB DA XML (*.x84)|*.x84", "Erstelle X84.. ",
         "Bidora Server-Edition - Schritt 4 von 4 (GAEB DA XML)", "TForm6", true, 0, "", make<x84::X84Writer>,
         "GAEBXML", "GAEB DA XML (.x84)"},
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
            c.error = "Unbekanntes Format \"" + std::string(requested) + "\" (erlaubt: d84, p84, x84).";
            return c;
        }
    }
    const OutputFormat* byName = outputPath.empty() ? nullptr : formatForFileName(outputPath);
    // An extension that no format has leaves byName null and so contradicts nothing: asking for
    // d84 with "bid.txt" yields D84.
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
