#include "converter/input_formats.hpp"

#include "converter/gaeb2000/reader.hpp"
#include "converter/gaeb90/reader.hpp"
#include "converter/gaebxml/reader.hpp"
#include "platform/text.hpp"

namespace lv {

namespace {

constexpr std::string_view kGaeb90Extensions[] = {"d81", "d82", "d83", "d84"};
constexpr std::string_view kGaeb2000Extensions[] = {"p81", "p83", "p84"};
constexpr std::string_view kGaebXmlExtensions[] = {"x80", "x81", "x82", "x83", "x84"};
// Offered by the open dialog after every format's own extensions: the name
// some programs give a GAEB 90 bid.
constexpr std::string_view kAlsoOffered[] = {"off"};

bool marksGaeb2000(std::string_view firstLine) { return containsAsciiNoCase(firstLine, "#begin[GAEB]"); }
bool marksGaebXml(std::string_view firstLine) { return containsAsciiNoCase(firstLine, "<?xml version="); }

constexpr InputFormat kFormats[] = {
    {.kind = InputKind::Gaeb90,
     .name = "GAEB 90",
     .extensions = kGaeb90Extensions,
     .dialogLabel = "d81-d84",
     .helpLabel = ".d81-.d84",
     .marks = nullptr,
     .markText = "ein Eröffnungssatz \"00\" der Phase 81 bis 84",
     .make = gaeb90::makeReader},
    {.kind = InputKind::Gaeb2000,
     .name = "GAEB 2000",
     .extensions = kGaeb2000Extensions,
     .dialogLabel = "p81, p83, p84",
     .helpLabel = ".p81, .p83, .p84",
     .marks = marksGaeb2000,
     .markText = "\"#begin[GAEB]\" in der ersten Zeile",
     .make = gaeb2000::makeReader},
    {.kind = InputKind::GaebXml,
     .name = "GAEB DA XML",
     .extensions = kGaebXmlExtensions,
     .dialogLabel = "x80-84",
     .helpLabel = ".x80-.x84",
     .marks = marksGaebXml,
     .markText = "\"<?xml version=\" in der ersten Zeile",
     .make = gaebxml::makeReader},
};

}  // namespace

std::span<const InputFormat> inputFormats() { return kFormats; }

const InputFormat* inputFormat(InputKind kind) {
    for (const InputFormat& f : kFormats)
        if (f.kind == kind) return &f;
    return nullptr;
}

std::string openDialogFilter() {
    std::string labels, patterns;
    auto add = [&](std::string_view label, std::span<const std::string_view> extensions) {
        if (!labels.empty()) labels += ", ";
        labels += label;
        for (std::string_view e : extensions) {
            if (!patterns.empty()) patterns += ';';
            (patterns += "*.") += e;
        }
    };
    for (const InputFormat& f : kFormats) add(f.dialogLabel, f.extensions);
    for (std::string_view e : kAlsoOffered) add(e, std::span<const std::string_view>(&e, 1));
    return "GAEB-Dateien (" + labels + ")|" + patterns + "|Alle Dateien (*.*)|*.*";
}

std::unique_ptr<ConverterReader> makeReader(InputKind kind, ReaderInput input, Dialogs& dlg) {
    if (const InputFormat* f = inputFormat(kind)) {
        if (f->make) return f->make(std::move(input));
        const std::string name(f->name);
        dlg.error("Die Datei " + input.path + " ist eine " + name + "-Datei.\nDas Einlesen von " + name +
                  " wird von dieser Programmversion noch nicht unterstützt.");
        return nullptr;
    }
    std::string marks;
    for (const InputFormat& f : kFormats) ((((marks += "\n") += f.name) += ": ") += f.markText);
    dlg.error("Die Datei " + input.path + " ist keine GAEB-Datei; keine dieser Kennungen wurde gefunden:" + marks);
    return nullptr;
}

}  // namespace lv
