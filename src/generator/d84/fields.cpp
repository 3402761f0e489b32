#include "generator/d84/fields.hpp"

#include <cstdio>

#include "generator/text.hpp"
#include "platform/codepage.hpp"
#include "platform/timeutil.hpp"

namespace lv::d84 {

std::string satzcount(long n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06ld", n);
    return buf;
}

std::string oz_schema(std::string position) {
    std::size_t levels[4] = {0, 0, 0, 0};
    for (auto& level : levels) {
        auto dot = position.find('.');
        if (dot == std::string::npos) break;
        level = utf8Length(std::string_view(position).substr(0, dot));
        position.erase(0, dot + 1);
    }
    std::size_t rest = utf8Length(position);
    std::string mask;
    const char digits[4] = {'1', '2', '3', '4'};
    for (int i = 0; i < 4; ++i) mask.append(levels[i], digits[i]);
    mask.append(rest, 'P');
    if (mask.size() > 9) mask.resize(9);
    if (mask.size() < 9) {
        bool wasEight = mask.size() == 8;
        mask += 'I';
        if (!wasEight) mask.append(9 - mask.size(), '0');
    }
    return mask;
}

std::string make_posnr(std::string_view posnr) {
    std::string s;
    for (char c : gen::oneLine(posnr))
        if (c != '.') s += c;
    if (gen::isAscii(s)) {
        s.resize(9, ' ');
        return s;
    }
    return encode(gen::padRight(utf8Left(s, 9), 9), CodePage::CP850);
}

std::string textField(std::string_view value, std::size_t width) {
    std::string t = gen::toOem(gen::oneLine(value));
    t.resize(width, ' ');
    return t;
}

std::string dateField(std::time_t t, const RegionalSettings& rs) {
    std::string d = utf8Left(formatDateTime(t, rs.shortDate), 10);
    std::string out;
    for (char c : d)
        if (c != '.') out += c;
    // GAEB 90 has room for DDMMYYYY only; other regional patterns would
    // shift the rest of the record.
    bool eightDigits = out.size() == 8 && out.find_first_not_of("0123456789") == std::string::npos;
    return eightDigits ? out : formatDateTime(t, "ddMMyyyy");
}

namespace {

PriceField priceField(std::string_view cellText, char decimal, int minInt, int decimals, std::size_t width) {
    PriceField f;
    std::string s = gen::leftChars(cellText, 20);
    if (!s.empty() && s[0] == '-') f.sign = '-';
    std::string filtered = gen::keepDigits(s, decimal);
    if (filtered.empty()) {
        f.digits.assign(width, '0');
        return f;
    }
    try {
        gen::Decimal d = gen::parseDecimal(filtered, decimal);
        f.digits = gen::fixedDigits(d, minInt, decimals, "");
        f.value = d;
    } catch (const gen::ConvertError& e) {
        f.digits = filtered;
        f.failure = e.className() + " : " + e.what();
    }
    return f;
}

}  // namespace

PriceField unitPriceField(std::string_view cellText, char decimal) {
    return priceField(cellText, decimal, 8, 3, 11);
}

PriceField totalPriceField(std::string_view cellText, char decimal) {
    return priceField(cellText, decimal, 10, 2, 12);
}

std::string amountField(double v) {
    gen::Decimal d = gen::decimalOf(v);
    std::string s = (d.negative ? "-" : "") + gen::fixedDigits(d, 1, 2, ".");
    if (s == "-0.00") s = "0.00";
    s = s.substr(0, 12);
    auto dot = s.find('.');
    if (dot != std::string::npos) s.erase(dot, 1);
    if (s.size() < 12) s.insert(0, 12 - s.size(), '0');
    return s;
}

std::string vatField(int percent) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d", percent * 100);
    return buf;
}

}  // namespace lv::d84
