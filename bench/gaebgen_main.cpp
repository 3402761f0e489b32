// gaebgen: writes a synthetic GAEB file.
//   gaebgen [--format 90|2000|xml] [--phase 83|84] [--positionen N] [--seed N] DATEI
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "gaebgen.hpp"

int main(int argc, char** argv) {
    gaebgen::Spec sp;
    const char* out = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto val = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--format") {
            std::string f = val();
            sp.format = f == "2000"  ? gaebgen::Format::Gaeb2000
                        : f == "xml" ? gaebgen::Format::Xml
                                     : gaebgen::Format::Gaeb90;
        } else if (a == "--phase")
            sp.phase = std::atoi(val().c_str()) == 84 ? 84 : 83;
        else if (a == "--positionen")
            sp.positions = std::atol(val().c_str());
        else if (a == "--seed")
            sp.seed = static_cast<std::uint32_t>(std::atol(val().c_str()));
        else if (a == "--langtextzeilen")
            sp.longLines = std::atoi(val().c_str());
        else
            out = argv[i];
    }
    if (!out || sp.positions < 1) {
        std::fputs("Aufruf: gaebgen [--format 90|2000|xml] [--phase 83|84] [--positionen N] [--seed N] DATEI\n",
                   stderr);
        return 64;
    }
    std::ofstream(out, std::ios::binary) << gaebgen::generate(sp);
    return 0;
}
