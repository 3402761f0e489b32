#include "converter/gaebxml/items.hpp"

#include <charconv>
#include <string>

#include "converter/convert.hpp"

namespace lv::gaebxml {

namespace {

bool equalsUpper(std::string_view s, std::string_view upper) {
    if (s.size() != upper.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

// Exactly one digit from 1 to 9 counts, so an absent value, "0", "10" and " 1" all give false.
bool isAlternative(std::optional<std::string_view> aln) {
    return aln && aln->size() == 1 && (*aln)[0] >= '1' && (*aln)[0] <= '9';
}

}  // namespace

ItemKind itemKind(std::optional<std::string_view> provis, std::optional<std::string_view> alnSerNo, bool phase84,
                  const ItemMarks& marks) {
    const bool alt = isAlternative(alnSerNo);
    ItemKind k;
    k.alternative = alt;
    std::string main;
    bool named[3] = {false, false, false};  // hourIt, lumpSum, notOffered named by the kind
    if (provis) {
        if (equalsUpper(*provis, "WITHTOTAL")) {
            main = "Bedarfsposition mit G-Preis";
        } else if (equalsUpper(*provis, "WITHOUTTOTAL")) {
            main = "Bedarfsposition ohne G-Preis";
            k.NoTotal = true;
        } else {
            return k;  // a kind the reader does not know: no marker
        }
    } else if (marks.notOffered) {
        main = "Nicht angebotene Position";
        named[2] = true;
    } else if (marks.hourIt) {
        main = "Stundenlohnposition";
        named[0] = true;
    } else if (marks.lumpSum) {
        main = "Pauschalposition";
        named[1] = true;
    } else {
        main = phase84 && !alt ? "Angebotsposition" : "Normalposition";
    }
    k.TypeLabel = "*** " + main;
    if (marks.hourIt && !named[0]) k.TypeLabel += ", Stundenlohn";
    if (marks.lumpSum && !named[1]) k.TypeLabel += ", pauschal";
    if (marks.notOffered && !named[2]) k.TypeLabel += ", nicht angeboten";
    // a need item without total has no total to leave out of the sums
    if (alt && !k.NoTotal) k.TypeLabel += " (Alternative)";
    if (marks.notApplicable) k.TypeLabel += " (entfällt)";
    return k;
}

std::string markupKind(bool notApplicable) {
    return notApplicable ? "*** Zuschlagsposition (entfällt)" : "*** Zuschlagsposition";
}

bool isYes(std::optional<std::string_view> value) { return value && equalsUpper(*value, "YES"); }

double xmlNumber(std::string_view text) {
    std::string_view t = text;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!t.empty() && space(t.front())) t.remove_prefix(1);
    while (!t.empty() && space(t.back())) t.remove_suffix(1);
    // Only sign, digits, one point and an exponent: from_chars alone would
    // also take "inf", "nan" and hexadecimal forms.
    std::size_t i = 0, digits = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t numberStart = i;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else if (t[i] == '.' && !point)
            point = true;
        else
            break;
    }
    bool ok = digits > 0;
    if (ok && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t e = 0;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++e;
        ok = e > 0;
    }
    double v = 0;
    if (ok && i == t.size()) {
        const char* first = t.data() + numberStart;
        auto r = std::from_chars(first, t.data() + t.size(), v);
        ok = r.ec == std::errc() && r.ptr == t.data() + t.size();
        if (ok && numberStart == 1 && t[0] == '-') v = -v;
    } else {
        ok = false;
    }
    if (!ok) throw EConvertError("'" + std::string(text) + "' ist kein gültiger Gleitkommawert");
    return v;
}

}  // namespace lv::gaebxml
