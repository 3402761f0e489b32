#pragma once
// Regional settings: the separators and date/time patterns a Windows desktop
// would take from its control panel. Here they come from the process locale.
#include <string>

namespace lv {

struct RegionalSettings {
    std::string name;                      // locale name they were taken from, e.g. "de_DE"
    char decimal = ',';                    // decimal separator
    char thousands = '.';                  // thousands separator (0 = none)
    char list = ';';                       // list separator (CSV)
    std::string shortDate = "dd.MM.yyyy";  // Windows-style pattern
    std::string longTime = "HH:mm:ss";     // Windows-style pattern

    // German settings: what applies under the C/POSIX locale.
    static RegionalSettings german();
    static RegionalSettings english();
    // Settings for a locale name such as "de_DE.UTF-8", "en_US", "C".
    // Unknown names fall back to the system's own data for that locale,
    // and to the German settings when the system has none.
    static RegionalSettings forLocale(const std::string& localeName);
    // From the process environment (LC_ALL, LC_NUMERIC, LANG).
    static RegionalSettings fromEnvironment();
};

// Number formats in the local notation, as the program shows and builds them
// ("#.###.##0,00" and "#######0,000" under German settings).
std::string PriceFormat(const RegionalSettings& rs);
std::string QuantityFormat(const RegionalSettings& rs);

// A number format in local notation turned into the notation of the .xlsx
// file format ("." decimal, "," thousands), which every spreadsheet
// application then shows in its own user's notation.
std::string toFileNumberFormat(const std::string& localFormat, const RegionalSettings& rs);

// Same formats directly in the file format's notation.
inline std::string PriceFormatFile() { return "#,###,##0.00"; }
inline std::string QuantityFormatFile() { return "#######0.000"; }

}  // namespace lv
