// The reader factory: one line per input format.
#include <string_view>

#include "converter/gaeb2000/reader.hpp"
#include "converter/gaeb90/reader.hpp"
#include "converter/gaebxml/reader.hpp"
#include "converter/reader.hpp"

namespace lv {

namespace {

struct Format {
    InputKind kind;
    std::string_view name;  // as messages name the format
    ReaderMaker make;       // none: this version does not read the format yet
};

constexpr Format kFormats[] = {
    {InputKind::Gaeb90, "GAEB 90", gaeb90::makeReader},
    {InputKind::Gaeb2000, "GAEB 2000", gaeb2000::makeReader},
    {InputKind::GaebXml, "GAEB DA XML", gaebxml::makeReader},
};

}  // namespace

std::unique_ptr<ConverterReader> makeReader(InputKind kind, ReaderInput input, Dialogs& dlg) {
    for (const Format& f : kFormats) {
        if (f.kind != kind) continue;
        if (f.make) return f.make(std::move(input));
        const std::string name(f.name);
        dlg.error("Die Datei " + input.path + " ist eine " + name + "-Datei.\nDas Einlesen von " + name +
                  " wird von dieser Programmversion noch nicht unterstützt.");
        return nullptr;
    }
    dlg.error("Die Datei " + input.path +
              " ist keine GAEB-Datei:\nweder ein GAEB-90-Eröffnungssatz \"00\" noch die Kennung einer GAEB-2000- "
              "oder GAEB-DA-XML-Datei wurde gefunden.");
    return nullptr;
}

}  // namespace lv
