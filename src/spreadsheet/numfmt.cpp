#include "spreadsheet/numfmt.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/number_text.hpp"

namespace lv::xl {

namespace {

// Decimal digits of a >= 0 as a spreadsheet shows them: the binary value is
// first taken to 15 significant digits (so 2.675 is 2.675, not 2.67499…),
// then rounded half away from zero to `decimals` places. ip has no leading
// zeros ("" for zero), fp has exactly `decimals` digits.
void fixedDigits(double a, int decimals, std::string& ip, std::string& fp) {
    ip.clear();
    fp.assign(static_cast<std::size_t>(decimals), '0');
    if (!(a > 0)) return;
    const SignificantDigits shown = significantDigits(a, 15);
    std::string dg = shown.digits;
    int point = shown.exponent + 1;  // digits before the decimal point
    int keep = point + decimals;
    if (keep < 0) return;
    if (keep < static_cast<int>(dg.size())) {
        bool up = dg[static_cast<std::size_t>(keep)] >= '5';
        dg.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && dg[static_cast<std::size_t>(i)] == '9') dg[static_cast<std::size_t>(i--)] = '0';
            if (i < 0) {
                dg.insert(dg.begin(), '1');
                ++point;
            } else {
                ++dg[static_cast<std::size_t>(i)];
            }
        }
    }
    std::string frac;
    if (point <= 0) {
        frac = std::string(static_cast<std::size_t>(-point), '0') + dg;
    } else if (point >= static_cast<int>(dg.size())) {
        ip = dg + std::string(static_cast<std::size_t>(point) - dg.size(), '0');
    } else {
        ip = dg.substr(0, static_cast<std::size_t>(point));
        frac = dg.substr(static_cast<std::size_t>(point));
    }
    std::size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? std::string() : ip.substr(nz);
    frac.resize(static_cast<std::size_t>(decimals), '0');
    fp = frac;
}

std::string generalText(double v, const RegionalSettings& rs) {
    if (std::isnan(v) || std::isinf(v)) return "#NUM!";
    if (v == 0) return "0";
    bool neg = v < 0;
    double a = std::fabs(v);
    const int e = significantDigits(a, 10).exponent;  // 10 significant digits decide the magnitude
    std::string out;
    if (e >= 10 || e < -9) {
        // d.ddddd, without trailing zeros, and E±XX (at least two digits)
        const SignificantDigits m = significantDigits(a, 6);
        std::string fraction = m.digits.substr(1);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        out = m.digits.substr(0, 1);
        if (!fraction.empty()) out += rs.decimal + fraction;
        const int x = m.exponent < 0 ? -m.exponent : m.exponent;
        out += m.exponent < 0 ? "E-" : "E+";
        if (x < 10) out += '0';
        out += std::to_string(x);
    } else {
        std::string ip, fp;
        fixedDigits(a, 9 - e, ip, fp);
        while (!fp.empty() && fp.back() == '0') fp.pop_back();
        out = ip.empty() ? "0" : ip;
        if (!fp.empty()) {
            out += rs.decimal;
            out += fp;
        }
        if (out == "0") return "0";
    }
    return neg ? "-" + out : out;
}

// Some kinds get their meaning only from their position: a Comma may group or scale, and a Digit
// may belong to the integer part, the fraction, the exponent or fractional seconds. Date covers
// time codes too.
enum class Kind { Literal, Digit, Point, Comma, Percent, Exp, Date, AmPm, Text, General };

struct Tok {
    Kind kind;
    std::string text;  // literal text; date code ("yyyy", "mm", "[h]"); AM/PM form
    char c = 0;        // digit placeholder 0 # ?; exponent sign + -
};

// Splits at semicolons outside quotes, brackets and escapes, so 0;"a;b" gives two sections. Quotes
// and backslashes are kept because tokenize still has to interpret them. The result has at least
// one element, even for an empty string, which formatNumber relies on when it takes sections[0].
std::vector<std::string> splitSections(const std::string& f) {
    std::vector<std::string> out(1);
    bool quoted = false, bracket = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (quoted) {
            if (c == '"') quoted = false;
        } else if (bracket) {
            if (c == ']') bracket = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            bracket = true;
        } else if (c == '\\' && i + 1 < f.size()) {
            // The backslash and its character are copied together, so an escaped quote, bracket or
            // semicolon does not change the state or end the section.
            out.back() += c;
            c = f[++i];
        } else if (c == ';') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

bool startsWithNoCase(const std::string& s, std::size_t i, const char* word) {
    for (std::size_t k = 0; word[k]; ++k) {
        if (i + k >= s.size()) return false;
        char a = s[i + k], b = word[k];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<Tok> tokenize(const std::string& s) {
    std::vector<Tok> t;
    auto lit = [&t](const std::string& x) {
        if (!t.empty() && t.back().kind == Kind::Literal)
            t.back().text += x;
        else
            t.push_back({Kind::Literal, x, 0});
    };
    bool seenPoint = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        char lc = lower(c);
        if (c == '"') {
            std::size_t j = s.find('"', i + 1);
            if (j == std::string::npos) j = s.size();
            lit(s.substr(i + 1, j - i - 1));
            i = j;
        } else if (c == '\\') {
            if (i + 1 < s.size()) lit(std::string(1, s[++i]));
        } else if (c == '_') {
            if (i + 1 < s.size()) ++i;
            lit(" ");
        } else if (c == '*') {
            if (i + 1 < s.size()) ++i;
        } else if (c == '[') {
            std::size_t j = s.find(']', i + 1);
            if (j == std::string::npos) j = s.size();
            std::string in = s.substr(i + 1, j - i - 1);
            std::string lin;
            for (char x : in) lin += lower(x);
            if (!in.empty() && in[0] == '$') {
                std::size_t dash = in.find('-');
                lit(in.substr(1, dash == std::string::npos ? std::string::npos : dash - 1));
            } else if (!lin.empty() && lin.find_first_not_of(lin[0]) == std::string::npos &&
                       (lin[0] == 'h' || lin[0] == 'm' || lin[0] == 's')) {
                t.push_back({Kind::Date, "[" + lin + "]", 0});
            }
            // colours and conditions change nothing in the text
            i = j;
        } else if (c == '0' || c == '#' || c == '?') {
            t.push_back({Kind::Digit, {}, c});
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            t.push_back({Kind::Point, {}, 0});
        } else if (c == ',') {
            t.push_back({Kind::Comma, {}, 0});
        } else if (c == '%') {
            t.push_back({Kind::Percent, {}, 0});
        } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            t.push_back({Kind::Exp, {}, s[++i]});
        } else if (startsWithNoCase(s, i, "general")) {
            t.push_back({Kind::General, {}, 0});
            i += 6;
        } else if (c == '@') {
            t.push_back({Kind::Text, {}, 0});
        } else if (startsWithNoCase(s, i, "am/pm")) {
            t.push_back({Kind::AmPm, "AM/PM", 0});
            i += 4;
        } else if (startsWithNoCase(s, i, "a/p")) {
            t.push_back({Kind::AmPm, "A/P", 0});
            i += 2;
        } else if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's') {
            std::size_t j = i;
            while (j < s.size() && lower(s[j]) == lc) ++j;
            t.push_back({Kind::Date, std::string(j - i, lc), 0});
            i = j - 1;
        } else {
            lit(std::string(1, c));
        }
    }
    return t;
}

// Only the first two letters of the settings name count. Any other language gets the German month
// and day names.
bool englishNames(const RegionalSettings& rs) {
    return rs.name.size() >= 2 && lower(rs.name[0]) == 'e' && lower(rs.name[1]) == 'n';
}

const char* const kMonthsDe[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                 "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const char* const kMonthsEn[] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
// Index 0 is Sunday in both day tables, matching the weekday number that dateText computes. The
// month tables are indexed by month - 1.
const char* const kDaysDe[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
const char* const kDaysEn[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// First n characters of an ASCII-or-UTF-8 name.
std::string leftChars(const char* s, std::size_t n) {
    std::string out;
    std::size_t count = 0;
    for (const char* p = s; *p; ++p) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a cut
        // never splits one: three characters of "März" are four bytes, "Mär".
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
            if (count == n) break;
            ++count;
        }
        out += *p;
    }
    return out;
}

std::string pad2(long v) {
    char b[32];
    std::snprintf(b, sizeof b, "%02ld", v);
    return b;
}

// A moment of an Excel serial date, cut into what the codes show.
struct DateParts {
    long long totalMs = 0;  // the whole value in milliseconds
    int year = 0, month = 0, day = 0, weekday = 0;
    long hour = 0, minute = 0, second = 0, ms = 0;
};

// Excel serial dates (1900 system, with its phantom 29 February 1900).
DateParts dateParts(double v, bool hasFrac) {
    DateParts p;
    long long totalMs = std::llround(v * 86400000.0);
    if (!hasFrac) totalMs = (totalMs + 500) / 1000 * 1000;
    p.totalMs = totalMs;
    long long days = totalMs / 86400000;
    long long msOfDay = totalMs % 86400000;
    if (days == 60) {
        p.year = 1900, p.month = 2, p.day = 29, p.weekday = 3;
    } else {
        long long z = days < 60 ? days + 1 : days;            // days since 1899-12-30, past the phantom day
        long long d = z - 25569;                              // days since 1970-01-01
        p.weekday = static_cast<int>(((d % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
        d += 719468;
        long long era = (d >= 0 ? d : d - 146096) / 146097;
        long long doe = d - era * 146097;
        long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        long long y = yoe + era * 400;
        long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        long long mp = (5 * doy + 2) / 153;
        p.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        p.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        p.year = static_cast<int>(y + (p.month <= 2));
    }
    long secs = static_cast<long>(msOfDay / 1000);
    p.ms = static_cast<long>(msOfDay % 1000);
    p.hour = secs / 3600, p.minute = secs / 60 % 60, p.second = secs % 60;
    return p;
}

// "m" means minutes right after an hour or right before a seconds code.
bool isMinutes(const std::vector<Tok>& toks, const std::vector<int>& dateIdx, std::size_t i) {
    bool minutes = false;
    auto pos = std::find(dateIdx.begin(), dateIdx.end(), static_cast<int>(i)) - dateIdx.begin();
    if (pos > 0) {
        const std::string& prev = toks[static_cast<std::size_t>(dateIdx[static_cast<std::size_t>(pos) - 1])].text;
        if (prev[0] == 'h' || prev == "[h]") minutes = true;
    }
    if (static_cast<std::size_t>(pos) + 1 < dateIdx.size()) {
        const std::string& next = toks[static_cast<std::size_t>(dateIdx[static_cast<std::size_t>(pos) + 1])].text;
        if (next[0] == 's') minutes = true;
    }
    return minutes;
}

// One date or time code ("yyyy", "dd", "h", "[m]", ...) of the moment.
void appendDateCode(std::string& out, const std::string& c, bool minutes, const DateParts& p, bool ampm, bool en) {
    if (c[0] == '[') {
        long long total = p.totalMs / 1000;
        if (c[1] == 'h')
            out += std::to_string(total / 3600);
        else if (c[1] == 'm')
            out += std::to_string(total / 60);
        else
            out += std::to_string(total);
        return;
    }
    std::size_t n = c.size();
    switch (c[0]) {
    case 'y': out += n <= 2 ? pad2(p.year % 100) : std::to_string(p.year); break;
    case 'd':
        if (n == 1)
            out += std::to_string(p.day);
        else if (n == 2)
            out += pad2(p.day);
        else {
            const char* name = (en ? kDaysEn : kDaysDe)[p.weekday];
            out += n == 3 ? leftChars(name, en ? 3 : 2) : std::string(name);
        }
        break;
    case 'h': {
        long h = p.hour;
        if (ampm) h = h % 12 == 0 ? 12 : h % 12;
        out += n == 1 ? std::to_string(h) : pad2(h);
        break;
    }
    case 's': out += n == 1 ? std::to_string(p.second) : pad2(p.second); break;
    case 'm': {
        if (minutes && n <= 2) {
            out += n == 1 ? std::to_string(p.minute) : pad2(p.minute);
        } else if (n == 1) {
            out += std::to_string(p.month);
        } else if (n == 2) {
            out += pad2(p.month);
        } else {
            const char* name = (en ? kMonthsEn : kMonthsDe)[p.month - 1];
            out += n == 3 ? leftChars(name, 3) : n == 5 ? leftChars(name, 1) : std::string(name);
        }
        break;
    }
    }
}

std::string dateText(double v, const std::vector<Tok>& toks, const RegionalSettings& rs) {
    if (v < 0 || v > 2958465.99999999) return generalText(v, rs);  // beyond 9999-12-31
    bool hasFrac = false;
    for (std::size_t i = 0; i + 1 < toks.size(); ++i)
        if (toks[i].kind == Kind::Point && toks[i + 1].kind == Kind::Digit) hasFrac = true;
    const DateParts p = dateParts(v, hasFrac);
    long ms = p.ms;
    bool ampm = false;
    for (const Tok& t : toks)
        if (t.kind == Kind::AmPm) ampm = true;
    bool en = englishNames(rs);
    std::vector<int> dateIdx;
    for (std::size_t i = 0; i < toks.size(); ++i)
        if (toks[i].kind == Kind::Date) dateIdx.push_back(static_cast<int>(i));
    std::string out;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const Tok& t = toks[i];
        switch (t.kind) {
        case Kind::Literal: out += t.text; break;
        case Kind::Point:  // a decimal point only before fractional seconds
            out += (i + 1 < toks.size() && toks[i + 1].kind == Kind::Digit) ? rs.decimal : '.';
            break;
        case Kind::Comma: out += ','; break;
        case Kind::Percent: out += '%'; break;
        case Kind::Digit:
            if (t.c == '0') {  // fractional seconds after "ss."
                out += static_cast<char>('0' + ms / 100);
                ms = ms % 100 * 10;
            }
            break;
        case Kind::AmPm:
            if (t.text == "A/P")
                out += p.hour < 12 ? "A" : "P";
            else
                out += p.hour < 12 ? "AM" : "PM";
            break;
        case Kind::Date:
            appendDateCode(out, t.text, t.text[0] == 'm' && isMinutes(toks, dateIdx, i), p, ampm, en);
            break;
        default: break;
        }
    }
    return out;
}

// The Windows short-date pattern (d, M, y) as a file format code.
std::string shortDateCode(const RegionalSettings& rs) {
    std::string code;
    for (char c : rs.shortDate) code += c == 'M' ? 'm' : c;
    return code.empty() ? "dd.mm.yyyy" : code;
}

// Where a number format's integer part, fraction and exponent lie, and
// what its placeholders ask for.
struct NumberLayout {
    std::size_t n = 0, pointAt = 0, expAt = 0, intEnd = 0;
    bool grouping = false, intHash = false;
    int scale = 0, percent = 0, intPh = 0, fracPh = 0, expPh = 0;
};

NumberLayout numberLayout(const std::vector<Tok>& toks) {
    NumberLayout l;
    const std::size_t n = l.n = toks.size();
    l.pointAt = n, l.expAt = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (toks[i].kind == Kind::Exp && l.expAt == n) l.expAt = i;
        if (toks[i].kind == Kind::Point && l.pointAt == n && i < l.expAt) l.pointAt = i;
    }
    l.intEnd = std::min(l.pointAt, l.expAt);
    int lastIntDigit = -1;
    for (std::size_t i = 0; i < l.intEnd; ++i)
        if (toks[i].kind == Kind::Digit) lastIntDigit = static_cast<int>(i);
    for (std::size_t i = 0; i < n; ++i) {
        const Tok& t = toks[i];
        if (t.kind == Kind::Percent) ++l.percent;
        if (t.kind == Kind::Digit) {
            if (i < l.intEnd) {
                ++l.intPh;
                if (t.c == '#') l.intHash = true;
            } else if (i < l.expAt) {
                ++l.fracPh;
            } else {
                ++l.expPh;
            }
        }
        if (t.kind == Kind::Comma && i < l.intEnd) {
            std::size_t j = i + 1;
            while (j < n && toks[j].kind == Kind::Comma) ++j;
            if (static_cast<int>(i) < lastIntDigit && j < n && toks[j].kind == Kind::Digit)
                l.grouping = true;
            else if (static_cast<int>(i) > lastIntDigit && lastIntDigit >= 0)
                ++l.scale;
        }
        if (t.kind == Kind::Comma && i >= l.intEnd && i < l.expAt && lastIntDigit < 0) ++l.scale;
    }
    return l;
}

// The integer and fraction digits of a (already scaled), and the exponent
// when the format has one.
long numberDigits(double a, const NumberLayout& l, std::string& ip, std::string& fp) {
    long exponent = 0;
    if (l.expAt < l.n) {
        int width = std::max(l.intPh, 1);
        if (a > 0) {
            const long e = significantDigits(a, 15).exponent;
            if (l.intHash && l.intPh > 1) {
                exponent = e >= 0 ? e / l.intPh * l.intPh : -((-e + l.intPh - 1) / l.intPh) * l.intPh;
            } else {
                exponent = e - (width - 1);
            }
            for (int pass = 0; pass < 2; ++pass) {
                fixedDigits(a / std::pow(10.0, static_cast<double>(exponent)), l.fracPh, ip, fp);
                if (static_cast<int>(ip.size()) <= (l.intHash && l.intPh > 1 ? l.intPh : width)) break;
                exponent += l.intHash && l.intPh > 1 ? l.intPh : 1;
            }
        } else {
            fixedDigits(0, l.fracPh, ip, fp);
        }
    } else {
        fixedDigits(a, l.fracPh, ip, fp);
    }
    return exponent;
}

// Integer part: digits fill the placeholders from the right; the leftmost
// placeholder takes every remaining digit.
std::string integerText(double a, const std::string& ip, const std::vector<Tok>& toks, const NumberLayout& l,
                        const RegionalSettings& rs) {
    std::string rev;  // built right to left
    int digitsOut = 0;
    std::size_t left = ip.size();
    int phSeen = 0;
    auto putDigit = [&](char d) {
        if (l.grouping && rs.thousands && digitsOut > 0 && digitsOut % 3 == 0) rev += rs.thousands;
        rev += d;
        ++digitsOut;
    };
    for (std::size_t i = l.intEnd; i-- > 0;) {
        const Tok& t = toks[i];
        if (t.kind == Kind::Digit) {
            ++phSeen;
            if (phSeen == l.intPh) {
                if (left > 0) {
                    while (left > 0) putDigit(ip[--left]);
                } else if (t.c == '0') {
                    putDigit('0');
                } else if (t.c == '?') {
                    rev += ' ';
                }
            } else if (left > 0) {
                putDigit(ip[--left]);
            } else if (t.c == '0') {
                putDigit('0');
            } else if (t.c == '?') {
                rev += ' ';
            }
        } else if (t.kind == Kind::Literal) {
            rev.append(t.text.rbegin(), t.text.rend());
        } else if (t.kind == Kind::Percent) {
            rev += '%';
        } else if (t.kind == Kind::Text || t.kind == Kind::General) {
            std::string g = generalText(a, rs);
            rev.append(g.rbegin(), g.rend());
        }
    }
    if (l.intPh == 0 && !ip.empty()) {
        // formats without integer placeholders (".00") still show the integer digits
        rev.append(ip.rbegin(), ip.rend());
    }
    return std::string(rev.rbegin(), rev.rend());
}

// Fraction and exponent, left to right.
void appendFractionAndExponent(std::string& out, const std::string& fp, long exponent, const std::vector<Tok>& toks,
                               const NumberLayout& l, const RegionalSettings& rs) {
    const std::size_t n = l.n;
    std::size_t lastNonZero = fp.find_last_not_of('0');
    int fk = 0;
    for (std::size_t i = l.intEnd; i < n; ++i) {
        const Tok& t = toks[i];
        if (t.kind == Kind::Point) {
            out += rs.decimal;
        } else if (t.kind == Kind::Digit && i < l.expAt) {
            std::size_t k = static_cast<std::size_t>(fk++);
            if (lastNonZero != std::string::npos && k <= lastNonZero)
                out += fp[k];
            else if (t.c == '0')
                out += '0';
            else if (t.c == '?')
                out += ' ';
        } else if (t.kind == Kind::Exp) {
            out += 'E';
            if (exponent < 0)
                out += '-';
            else if (t.c == '+')
                out += '+';
            std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
            while (static_cast<int>(e.size()) < l.expPh) e.insert(e.begin(), '0');
            out += e;
            while (i + 1 < n && toks[i + 1].kind == Kind::Digit) ++i;
        } else if (t.kind == Kind::Literal) {
            out += t.text;
        } else if (t.kind == Kind::Percent) {
            out += '%';
        }
    }
}

std::string numberText(double a, bool minus, const std::vector<Tok>& toks, const RegionalSettings& rs) {
    const NumberLayout l = numberLayout(toks);
    for (int k = 0; k < l.percent; ++k) a *= 100;
    for (int k = 0; k < l.scale; ++k) a /= 1000;
    std::string ip, fp;
    const long exponent = numberDigits(a, l, ip, fp);
    std::string out = integerText(a, ip, toks, l, rs);
    appendFractionAndExponent(out, fp, exponent, toks, l, rs);
    return minus ? "-" + out : out;
}

}  // namespace

std::string formatNumber(double v, const std::string& fileFormat, const RegionalSettings& rs) {
    if (std::isnan(v) || std::isinf(v)) return "#NUM!";
    if (fileFormat.empty()) return generalText(v, rs);
    if (fileFormat == "mm-dd-yy") return formatNumber(v, shortDateCode(rs), rs);
    if (fileFormat == "m/d/yy h:mm") return formatNumber(v, shortDateCode(rs) + " h:mm", rs);

    std::vector<std::string> sections = splitSections(fileFormat);
    std::size_t count = sections.size();
    const std::string* sec = &sections[0];
    bool minus = false;
    double a = v;
    if (v < 0) {
        if (count >= 2) {
            sec = &sections[1];
            a = -v;
        } else {
            minus = true;
            a = -v;
        }
    } else if (v == 0 && count >= 3) {
        sec = &sections[2];
    }
    if (v == 0) a = 0;  // no "-0" from negative zero
    std::vector<Tok> toks = tokenize(*sec);
    if (toks.empty()) return {};

    bool date = false, digits = false, general = false, text = false;
    for (const Tok& t : toks) {
        if (t.kind == Kind::Date || t.kind == Kind::AmPm) date = true;
        if (t.kind == Kind::Digit) digits = true;
        if (t.kind == Kind::General) general = true;
        if (t.kind == Kind::Text) text = true;
    }
    if (date) return dateText(minus ? v : a, toks, rs);
    if (!digits && (general || text)) {
        // "General" or "@" with optional literals around it
        std::string out;
        for (const Tok& t : toks) {
            if (t.kind == Kind::Literal)
                out += t.text;
            else if (t.kind == Kind::General || t.kind == Kind::Text)
                out += generalText(a, rs);
        }
        return minus ? "-" + out : out;
    }
    if (!digits) {
        // Only literals: the section's text replaces the number.
        std::string out;
        for (const Tok& t : toks) {
            if (t.kind == Kind::Literal)
                out += t.text;
            else if (t.kind == Kind::Percent)
                out += '%';
        }
        return minus ? "-" + out : out;
    }
    return numberText(a, minus, toks, rs);
}

// Maps built-in format ids to their codes. Id 0 and any id not listed give an empty string, which
// formatNumber shows as General.
std::string builtinNumberFormat(int id) {
    switch (id) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    // The _) in the first section leaves a space where the negative form has its closing
    // parenthesis, so the digits of both line up on the right.
    case 5: return "\"$\"#,##0_);\\(\"$\"#,##0\\)";
    case 6: return "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)";
    case 7: return "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)";
    case 8: return "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/?\?";
    case 14: return "mm-dd-yy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yy h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    // Here mm means minutes because a seconds code follows, and .0 adds tenths: 1 minute 2.5
    // seconds gives 0102, the decimal sign and 5.
    case 47: return "mmss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return "";
    }
}

}  // namespace lv::xl
