#pragma once
// Synthetic bills of quantities for benchmarks and load tests: GAEB 90,
// GAEB 2000 and GAEB DA XML, phase 83 (tender) or 84 (bid), any number of
// positions, German texts with umlauts. Deterministic for a given seed.
#include <cstdint>
#include <string>

namespace gaebgen {

enum class Format { Gaeb90, Gaeb2000, Xml };

struct Spec {
    Format format = Format::Gaeb90;
    int phase = 83;         // 83 or 84
    long positions = 1000;  // positions in total
    int longLines = 3;      // long-text lines per position (average)
    std::uint32_t seed = 1;
};

// The file's bytes: GAEB 90 in code page 850 with CR LF, GAEB 2000 in
// code page 1252 with CR LF, XML in UTF-8.
std::string generate(const Spec& spec);

}  // namespace gaebgen
