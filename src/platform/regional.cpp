#include "platform/regional.hpp"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>

namespace lv {

// The member defaults of the struct are already the German values, so only the name is missing.
RegionalSettings RegionalSettings::german() {
    RegionalSettings rs;
    rs.name = "de_DE";
    return rs;
}

RegionalSettings RegionalSettings::english() {
    RegionalSettings rs;
    rs.name = "en_US";
    rs.decimal = '.';
    rs.thousands = ',';
    rs.list = ',';
    rs.shortDate = "M/d/yyyy";
    rs.longTime = "h:mm:ss tt";
    return rs;
}

namespace {

// One table row. The list separator is not stored, because applySeparators derives it from the
// decimal separator.
struct Known {
    const char* prefix;
    char decimal, thousands;
    const char* shortDate;
    const char* longTime;
};

// The desktop defaults of the regions our bidders work in. Matched on the
// longest prefix, so "de_CH" wins over "de".
constexpr Known kKnown[] = {
    {"de_CH", '.', '\'', "dd.MM.yyyy", "HH:mm:ss"}, {"de_LI", '.', '\'', "dd.MM.yyyy", "HH:mm:ss"},
    {"de", ',', '.', "dd.MM.yyyy", "HH:mm:ss"},     {"en_US", '.', ',', "M/d/yyyy", "h:mm:ss tt"},
    {"en_GB", '.', ',', "dd/MM/yyyy", "HH:mm:ss"},  {"en", '.', ',', "dd/MM/yyyy", "HH:mm:ss"},
    {"fr", ',', ' ', "dd/MM/yyyy", "HH:mm:ss"},     {"it", ',', '.', "dd/MM/yyyy", "HH:mm:ss"},
    {"nl", ',', '.', "d-M-yyyy", "HH:mm:ss"},       {"pl", ',', ' ', "dd.MM.yyyy", "HH:mm:ss"},
    {"cs", ',', ' ', "dd.MM.yyyy", "H:mm:ss"},
};

// Reduces a locale name to language and region: "de-CH.UTF-8" and "de_CH@euro" both become
// "de_CH", the spelling used in the table.
std::string baseLocaleName(const std::string& n) {
    std::string s = n;
    auto cut = s.find_first_of(".@");
    if (cut != std::string::npos) s.resize(cut);
    for (auto& c : s)
        if (c == '-') c = '_';
    return s;
}

void applySeparators(RegionalSettings& rs) { rs.list = rs.decimal == ',' ? ';' : ','; }

}  // namespace

RegionalSettings RegionalSettings::forLocale(const std::string& localeName) {
    std::string base = baseLocaleName(localeName);
    if (base.empty() || base == "C" || base == "POSIX") {
        RegionalSettings rs = german();
        return rs;
    }
    const Known* best = nullptr;
    for (const auto& k : kKnown) {
        std::size_t len = std::strlen(k.prefix);
        if (base.compare(0, len, k.prefix) == 0 && (base.size() == len || base[len] == '_'))
            if (!best || std::strlen(best->prefix) < len) best = &k;
    }
    RegionalSettings rs = german();
    rs.name = base;
    if (best) {
        rs.decimal = best->decimal;
        rs.thousands = best->thousands;
        rs.shortDate = best->shortDate;
        rs.longTime = best->longTime;
        applySeparators(rs);
        return rs;
    }
    // Not one of ours: ask the system for the locale's separators.
    locale_t loc = newlocale(LC_NUMERIC_MASK, localeName.c_str(), static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return rs;  // unknown to the system: German
    const char* dp = nl_langinfo_l(RADIXCHAR, loc);
    const char* ts = nl_langinfo_l(THOUSEP, loc);
    // Separators that are not single bytes (e.g. a narrow no-break space)
    // have no place in a one-character field: fall back to a blank.
    if (dp && std::strlen(dp) == 1) rs.decimal = dp[0];
    if (ts) rs.thousands = std::strlen(ts) == 1 ? ts[0] : (ts[0] ? ' ' : '\0');
    if (rs.thousands == rs.decimal) rs.thousands = 0;
    freelocale(loc);
    applySeparators(rs);
    return rs;
}

RegionalSettings RegionalSettings::fromEnvironment() {
    // The order is the POSIX precedence: LC_ALL overrides LC_NUMERIC, which overrides LANG. An
    // empty variable counts as unset.
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return forLocale(v);
    }
    return german();
}

std::string PriceFormat(const RegionalSettings& rs) {
    // Without a thousands separator t is empty and the format closes up to "######0,00" under a
    // decimal comma.
    std::string t = rs.thousands ? std::string(1, rs.thousands) : std::string();
    return "#" + t + "###" + t + "##0" + std::string(1, rs.decimal) + "00";
}

std::string QuantityFormat(const RegionalSettings& rs) { return "#######0" + std::string(1, rs.decimal) + "000"; }

std::string toFileNumberFormat(const std::string& localFormat, const RegionalSettings& rs) {
    std::string out;
    out.reserve(localFormat.size());
    bool quoted = false;
    for (std::size_t i = 0; i < localFormat.size(); ++i) {
        char c = localFormat[i];
        if (c == '"') quoted = !quoted;
        // Quoted text and an escaped character stand as they are; only
        // the separators become the file's.
        if (!quoted && c != '"' && c == '\\' && i + 1 < localFormat.size()) {
            out += c;
            out += localFormat[++i];
        } else if (!quoted && c != '"' && c == rs.decimal) {
            out += '.';
        } else if (!quoted && c != '"' && rs.thousands && c == rs.thousands) {
            out += ',';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace lv
