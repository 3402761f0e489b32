#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace lv {

// "2 Min : 5 Sek" for 125 seconds: the elapsed-time display of both programs.
std::string elapsedText(std::int64_t seconds);

// Monotonic milliseconds, for elapsed time only.
std::int64_t tickMs();

// Wall-clock time for texts written into files; honours SOURCE_DATE_EPOCH so
// that builds and tests give reproducible files.
std::time_t now();

// Local date/time texts in a Windows-style pattern ("dd.MM.yyyy", "HH:mm:ss",
// also d, M, yy, H, h, m, s, tt). Under SOURCE_DATE_EPOCH UTC is used.
std::string formatDateTime(std::time_t t, const std::string& pattern);

}  // namespace lv
