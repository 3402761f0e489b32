// Helper of the LibreOffice integration tests.
//   schema_check FILE...
// Validates each workbook (.xlsx) part by part and each GAEB DA XML file
// (.x83, .x84) against the published schemas (libxml2). Prints every fault
// on standard error; exit status 0 when all files are valid, 1 when not, 64
// on wrong usage.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "support/xml_schema.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "Aufruf: schema_check DATEI...\n";
        return 64;
    }
    int faulty = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
        std::vector<std::string> faults;
        if (ext == "xlsx") {
            faults = lv::testing::workbookSchemaFaults(path);
        } else if (ext == ".x83" || ext == ".x84") {
            std::ifstream in(path, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), {}};
            faults = lv::testing::gaebXmlSchemaFaults(bytes, ext == ".x83" ? 83 : 84, path);
        } else {
            faults.push_back(path + ": keine Prüfung für diese Dateiart");
        }
        for (const auto& f : faults) std::cerr << (ext == "xlsx" ? path + ": " : "") << f << '\n';
        if (!faults.empty()) ++faulty;
    }
    return faulty ? 1 : 0;
}
