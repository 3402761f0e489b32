#include "generator/d84/fields.hpp"

#include <charconv>
#include <cstdio>

#include "generator/bid_writer.hpp"
#include "generator/text.hpp"
#include "platform/codepage.hpp"
#include "platform/file_text.hpp"
#include "platform/timeutil.hpp"

namespace lv::d84 {

std::string satzcount(long n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06ld", n);
    return buf;
}

std::string oz_schema(std::string_view position) {
    const gen::Levels l = gen::positionLevels(position, 4);
    std::string mask;
    const char digits[4] = {'1', '2', '3', '4'};
    for (int i = 0; i < 4; ++i) mask.append(static_cast<std::size_t>(l.area[i]), digits[i]);
    mask.append(static_cast<std::size_t>(l.position), 'P');
    if (mask.size() > 9) mask.resize(9);
    if (mask.size() < 9) {
        bool wasEight = mask.size() == 8;
        mask += 'I';
        if (!wasEight) mask.append(9 - mask.size(), '0');
    }
    return mask;
}

std::string make_posnr(std::string_view posnr) {
    std::string s = gen::withoutPoints(posnr);
    if (gen::isPlainAscii(s)) {
        s.resize(9, ' ');
        return s;
    }
    return encode(fileText(gen::padRight(utf8Left(s, 9), 9)), CodePage::CP850);
}

std::string textField(std::string_view value, std::size_t width) {
    // The conversion comes before the resize; cutting the UTF-8 text by bytes could split a
    // character and make the field too short.
    std::string t = gen::toOem(gen::oneLine(value));
    t.resize(width, ' ');
    return t;
}

std::string dateField(std::time_t t) { return formatDateTime(t, "dd.MM.yy"); }

std::string billDateField(std::string_view text) {
    std::string t(trimBlanksAndControls(text));
    // Without points, as some tenders give it: DDMMYYYY.
    if (t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos)
        t = t.substr(0, 2) + "." + t.substr(2, 2) + "." + t.substr(4);
    int part[3] = {0, 0, 0}, digits[3] = {0, 0, 0}, k = 0;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            part[k] = part[k] * 10 + (c - '0');
            // Stopping at a fifth digit also keeps the part from overflowing on a long run of
            // digits.
            if (++digits[k] > 4) return {};
        } else if (c == '.' && k < 2) {
            ++k;
        } else {
            return {};
        }
    }
    // Exactly two points are needed, with one or two digits for day and month and two or four for
    // the year.
    if (k != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 ||
        (digits[2] != 2 && digits[2] != 4))
        return {};
    if (part[0] < 1 || part[0] > 31 || part[1] < 1 || part[1] > 12) return {};
    char buf[16];
    // Taking the year modulo 100 makes 2024 and 24 both come out as "24".
    std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", part[0], part[1], part[2] % 100);
    return buf;
}

std::string currencyCode(std::string_view shortName) {
    std::string name(trimBlanksAndControls(shortName));
    std::string upper;
    for (char c : name) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == "EURO" || upper == "EUR") return "EUR";
    return name;
}

namespace {

// The common case without any allocation: "[-]digits[<decimal>digits]",
// rounded half away from zero into exactly `width` digits. False when the
// text is anything else or does not fit; the general path then decides.
bool plainPrice(std::string_view s, char decimal, int decimals, std::size_t width, PriceField& f) {
    // Bounds what goes into the local buffers. Longer texts go to the general path, which reads
    // their first 20 characters.
    if (s.size() > 20) return false;
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    char buf[48];
    std::size_t n = 0, fracSeen = 0;
    bool sep = false, roundUp = false, any = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (!sep) {
                buf[n++] = c;
            } else if (fracSeen < static_cast<std::size_t>(decimals)) {
                buf[n++] = c;
                ++fracSeen;
            } else if (fracSeen++ == static_cast<std::size_t>(decimals)) {
                // Only the first digit beyond the kept decimals decides the rounding; later ones
                // are checked but otherwise ignored.
                roundUp = c >= '5';
            }
        } else if (c == decimal && !sep) {
            sep = true;
        } else {
            return false;
        }
    }
    if (!any) return false;
    while (fracSeen < static_cast<std::size_t>(decimals)) buf[n++] = '0', ++fracSeen;
    // With three decimals "12,3456" leaves 12345 in the buffer and rounds up to 12346, written as
    // "00000012346" in 11 digits.
    if (roundUp) {
        std::size_t k = n;
        while (k > 0 && buf[k - 1] == '9') buf[--k] = '0';
        if (k == 0) return false;  // a carry into a new digit: leave it to the general path
        ++buf[k - 1];
    }
    std::size_t lead = 0;
    while (lead < n && buf[lead] == '0') ++lead;
    if (n - lead > width) return false;
    // The result is touched only after the last rejection, so the general path starts with an
    // untouched field.
    f.sign = s[0] == '-' ? '-' : ' ';
    f.digits.assign(width - (n - lead), '0');
    f.digits.append(buf + lead, n - lead);
    // The amount (without sign) for the running total.
    char num[32];
    std::size_t m = 0;
    for (std::size_t k = s[0] == '-' ? 1 : 0; k < s.size(); ++k) num[m++] = s[k] == decimal ? '.' : s[k];
    std::from_chars(num, num + m, f.amount);
    f.read = true;
    return true;
}

PriceField priceField(std::string_view cellText, char decimal, int minInt, int decimals, std::size_t width) {
    PriceField f;
    if (plainPrice(cellText, decimal, decimals, width, f)) return f;
    std::string s = gen::leftChars(cellText, 20);
    if (!s.empty() && s[0] == '-') f.sign = '-';
    // Drops grouping points, blanks and currency signs: with a decimal comma "1.234,50 EUR"
    // becomes "1234,50". The minus is dropped too, so the sign is taken beforehand.
    std::string filtered = gen::keepDigits(s, decimal);
    // Neither a digit nor a separator was found: the field gets zeros and read stays false, which
    // lets the caller report it.
    if (filtered.empty()) {
        f.digits.assign(width, '0');
        return f;
    }
    try {
        gen::Decimal d = gen::parseDecimal(filtered, decimal);
        f.digits = gen::fixedDigits(d, minInt, decimals, "");
        f.value = d;
        f.amount = gen::toDouble(d);
        f.read = true;
    } catch (const gen::ConvertError& e) {
        // Reached for example by "1,2,3", whose second separator is no valid number.
        f.digits = filtered;
        f.failure = e.className() + " : " + e.what();
    }
    return f;
}

}  // namespace

PriceField unitPriceField(std::string_view cellText, char decimal) { return priceField(cellText, decimal, 8, 3, 11); }

PriceField totalPriceField(std::string_view cellText, char decimal) { return priceField(cellText, decimal, 10, 2, 12); }

// 1234.5 becomes "1234.50", then "123450", then "000000123450".
std::string amountField(double v) {
    gen::Decimal d = gen::decimalOf(v);
    std::string s = (d.negative ? "-" : "") + gen::fixedDigits(d, 1, 2, ".");
    if (s == "-0.00") s = "0.00";
    // The point still counts in these 12 characters, which leaves room for nine integer digits.
    s = s.substr(0, 12);
    auto dot = s.find('.');
    if (dot != std::string::npos) s.erase(dot, 1);
    if (s.size() < 12) s.insert(0, 12 - s.size(), '0');
    return s;
}

std::string vatField(int percent) {
    char buf[32];
    // 7 becomes "0700" and 19 becomes "1900".
    std::snprintf(buf, sizeof buf, "%04d", percent * 100);
    return buf;
}

}  // namespace lv::d84
