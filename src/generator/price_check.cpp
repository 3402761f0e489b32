#include "generator/price_check.hpp"

#include <algorithm>
#include <vector>

#include "generator/bid_settings.hpp"
#include "generator/numbers.hpp"
#include "generator/bid_writer.hpp"
#include "platform/text.hpp"

namespace lv::gen {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A decimal with at most this many digits is exact in the cent arithmetic
// below (the product of two stays inside 128 bits).
constexpr std::size_t kMaxDigits = 18;

using Int = gen::WideCents;

Int power10(std::size_t n) {
    Int p = 1;
    while (n--) p *= 10;
    return p;
}

// The digits of d as an integer scaled by 10^fracDigits.
Int scaled(const Decimal& d) {
    Int v = 0;
    for (char c : d.intDigits) v = v * 10 + (c - '0');
    for (char c : d.fracDigits) v = v * 10 + (c - '0');
    return d.negative ? -v : v;
}

// v / 10^scale rounded to cents, half away from zero.
Int toCents(Int v, std::size_t scale) {
    const bool negative = v < 0;
    if (negative) v = -v;
    Int cents;
    if (scale <= 2) {
        cents = v * power10(2 - scale);
    } else {
        const Int unit = power10(scale - 2);
        cents = v / unit;
        if ((v % unit) * 2 >= unit) ++cents;
    }
    return negative ? -cents : cents;
}

std::string centsText(Int cents, char decimal) {
    const bool negative = cents < 0;
    if (negative) cents = -cents;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(cents % 10)));
        cents /= 10;
    } while (cents > 0);
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    digits.insert(digits.end() - 2, decimal);
    return (negative ? "-" : "") + digits;
}

bool tooLong(const Decimal& d) { return d.intDigits.size() + d.fracDigits.size() > kMaxDigits; }

void stripTrailingZeros(Decimal& d) {
    while (!d.fracDigits.empty() && d.fracDigits.back() == '0') d.fracDigits.pop_back();
}

bool isZero(const Decimal& d) {
    return d.intDigits.find_first_not_of('0') == std::string::npos &&
           d.fracDigits.find_first_not_of('0') == std::string::npos;
}

// At most this many rows are named in one message; the rest are counted.
constexpr std::size_t kNamedRows = 10;

std::string listed(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < kNamedRows; ++i) text += "\n" + lines[i];
    if (lines.size() > kNamedRows) text += "\n… und " + std::to_string(lines.size() - kNamedRows) + " weitere Zeilen.";
    return text;
}

}  // namespace

std::optional<Decimal> readPriceNumber(std::string_view text, char decimal, char thousands) {
    text = trimmed(text);
    // a CSV field in quotes keeps them (LoadFromCSV's rule)
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = trimmed(text.substr(1, text.size() - 2));
    Decimal d;
    std::size_t i = 0;
    if (!text.empty() && text[0] == '-') {
        d.negative = true;
        i = 1;
    }
    bool digit = false, fraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
            if (fraction)
                d.fracDigits += c;
            else if (!(d.intDigits.empty() && c == '0'))
                d.intDigits += c;
        } else if (c == decimal && !fraction) {
            fraction = true;
        } else if (thousands != 0 && c == thousands && !fraction && digit && i + 1 < text.size() &&
                   text[i + 1] >= '0' && text[i + 1] <= '9') {
            // between digits of the integer part only
        } else {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    return d;
}

namespace {

// What the check finds, row by row.
struct PriceFindings {
    std::vector<std::string> faults, negatives, unchecked;
};

// The check of the priced position in table row r (see checkPrices).
void checkRow(const PositionTable& t, int r, char decimal, char thousands, PriceFindings& found) {
    // A markup: column E its percentage (six decimals in a bid), F the
    // amount on the sum in C.
    const bool markup = isMarkupMarker(t.cell(1, r));
    const std::size_t upDecimals = markup ? 6 : static_cast<std::size_t>(kUnitPriceDecimals);
    const std::string_view qtyText = trimmed(t.cell(2, r)), upText = trimmed(t.cell(4, r)),
                           itText = trimmed(t.cell(5, r));
    if (upText.empty() && itText.empty()) return;  // not priced: nothing to check
    const std::string row = std::to_string(t.worksheetRow(r));
    std::optional<Decimal> up, it;
    bool readable = true;
    if (!upText.empty() && !(up = readPriceNumber(upText, decimal, thousands))) {
        found.faults.push_back("Zeile " + row + ": der Einzelpreis \"" + std::string(upText) + "\" ist keine Zahl.");
        readable = false;
    }
    if (!itText.empty() && !(it = readPriceNumber(itText, decimal, thousands))) {
        found.faults.push_back("Zeile " + row + ": der Gesamtpreis \"" + std::string(itText) + "\" ist keine Zahl.");
        readable = false;
    }
    if (!readable) return;
    if (up) stripTrailingZeros(*up);
    if (it) stripTrailingZeros(*it);
    if (up && up->fracDigits.size() > upDecimals) {
        found.faults.push_back("Zeile " + row + (markup ? ": der Zuschlag " : ": der Einzelpreis ") +
                               std::string(upText) + " hat mehr als " + std::to_string(upDecimals) +
                               " Nachkommastellen, die Angebotsdatei trägt nur " + std::to_string(upDecimals) +
                               "; bitte in der Mappe runden.");
        return;
    }
    const bool negativeUp = up && up->negative && !isZero(*up), negativeIt = it && it->negative && !isZero(*it);
    if (negativeUp || negativeIt)
        found.negatives.push_back("Zeile " + row + ": " +
                                  (negativeUp ? "Einzelpreis " + std::string(upText) : std::string()) +
                                  (negativeUp && negativeIt ? ", " : "") +
                                  (negativeIt ? "Gesamtpreis " + std::string(itText) : std::string()));
    // The total follows from quantity and unit price only where the row
    // has both (a lump sum without quantity, a subtotal: no product).
    // A position without a total (priced by unit only) has no product.
    const std::optional<Decimal> qty = readPriceNumber(qtyText, decimal, thousands);
    // A markup's amount follows from the sum it applies to: a sum that
    // is no number is a fault, a missing one leaves the amount unchecked.
    if (markup && !qty && it && !isZero(*it)) {
        if (!qtyText.empty()) {
            found.faults.push_back("Zeile " + row + ": die Summe \"" + std::string(qtyText) +
                                   "\", auf die sich der Zuschlag bezieht, ist keine Zahl.");
            return;
        }
        found.unchecked.push_back("Zeile " + row + ": Betrag " + std::string(itText));
    }
    if (!qty || itText.empty()) return;
    const Decimal unit = up.value_or(Decimal{});
    const Decimal total = it.value_or(Decimal{});
    if (tooLong(*qty) || tooLong(unit) || tooLong(total)) return;  // beyond every bid field anyway
    const Int expected =
        toCents(scaled(*qty) * scaled(unit), qty->fracDigits.size() + unit.fracDigits.size() + (markup ? 2 : 0));
    const Int shown = toCents(scaled(total), total.fracDigits.size());
    const std::string unitShown = upText.empty() ? std::string("0") : std::string(upText);
    if (expected != shown && markup)
        found.faults.push_back("Zeile " + row + ": der Betrag " + std::string(itText) + " des Zuschlags ist nicht " +
                               unitShown + " % von " + std::string(qtyText) + ", das ergibt " +
                               centsText(expected, decimal) + ".");
    else if (expected != shown)
        found.faults.push_back("Zeile " + row + ": der Gesamtpreis " + std::string(itText) +
                               " ist nicht Menge × Einzelpreis: " + std::string(qtyText) + " × " + unitShown +
                               " ergibt " + centsText(expected, decimal) + ".");
}

}  // namespace

PriceCheckResult checkPrices(const PositionTable& t, int first, char decimal, char thousands, Dialogs& dialogs) {
    PriceCheckResult result;
    PriceFindings found;
    const int rows = billRowCount(t);
    for (int r = first < 0 ? 0 : first; r < rows; ++r)
        if (qualifiesAsPosition(t.cell(0, r))) checkRow(t, r, decimal, thousands, found);
    const auto& faults = found.faults;
    if (!faults.empty()) {
        dialogs.error("Das Angebot wird nicht erstellt: " +
                      std::string(faults.size() == 1 ? "eine Zeile der Mappe hat einen Preis, der nicht stimmt."
                                                     : std::to_string(faults.size()) +
                                                           " Zeilen der Mappe haben Preise, die nicht stimmen.") +
                      listed(faults) + "\n\nBitte die Preise in der Mappe berichtigen." + kAbort);
        result.refused = true;
        return result;
    }
    if (const auto& negatives = found.negatives; !negatives.empty()) {
        dialogs.warning(std::string(negatives.size() == 1
                                        ? "Eine Position hat einen negativen Preis:"
                                        : std::to_string(negatives.size()) + " Positionen haben negative Preise:") +
                        listed(negatives) + "\n\nDas Angebot wird mit diesen Preisen erstellt.");
        result.warned = true;
    }
    if (const auto& unchecked = found.unchecked; !unchecked.empty()) {
        dialogs.warning(std::string(unchecked.size() == 1 ? "Ein Zuschlag nennt keine Summe (Spalte C), auf die er "
                                                            "sich bezieht; sein Betrag ist ungeprüft:"
                                                          : std::to_string(unchecked.size()) +
                                                                " Zuschläge nennen keine Summe (Spalte C), auf die sie "
                                                                "sich beziehen; ihre Beträge sind ungeprüft:") +
                        listed(unchecked) + "\n\nDas Angebot wird mit diesen Beträgen erstellt.");
        result.warned = true;
    }
    return result;
}

std::optional<char> csvDecimal(const PositionTable& t, char regional, std::string& why) {
    // a cell that shows its decimal separator, per separator
    std::string point, comma, unclear;
    long pointRow = 0, commaRow = 0, unclearRow = 0;
    const int rows = t.rowCount();
    for (int r = 0; r < rows; ++r) {
        if (!qualifiesAsPosition(t.cell(0, r))) continue;
        for (int col : {2, 4, 5}) {
            std::string_view s = trimmed(t.cell(col, r));
            if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = trimmed(s.substr(1, s.size() - 2));
            if (!s.empty() && s[0] == '-') s.remove_prefix(1);
            if (s.empty() || s.find_first_not_of("0123456789.,") != std::string_view::npos) continue;
            const std::size_t points = std::count(s.begin(), s.end(), '.'),
                              commas = std::count(s.begin(), s.end(), ',');
            char shows = 0;
            if (points > 0 && commas > 0) {
                shows = s.find_last_of(".,") == s.rfind('.') ? '.' : ',';
            } else if (points + commas > 1) {
                shows = points > 1 ? ',' : '.';  // a separator used twice groups thousands
            } else if (points + commas == 1) {
                const char c = points ? '.' : ',';
                const std::size_t at = s.find(c);
                // three digits after it group thousands only behind one to
                // three digits that do not start with 0
                if (s.size() - at - 1 != 3 || at == 0 || at > 3 || s[0] == '0')
                    shows = c;
                else if (unclear.empty()) {
                    unclear = std::string(t.cell(col, r));
                    unclearRow = t.worksheetRow(r);
                }
            }
            if (shows == '.' && point.empty()) {
                point = std::string(t.cell(col, r));
                pointRow = t.worksheetRow(r);
            } else if (shows == ',' && comma.empty()) {
                comma = std::string(t.cell(col, r));
                commaRow = t.worksheetRow(r);
            }
        }
    }
    if (!point.empty() && !comma.empty()) {
        why = "Die Zahlen der CSV-Datei sind mit Punkt und mit Komma als Dezimalzeichen geschrieben (Zeile " +
              std::to_string(pointRow) + ": \"" + point + "\", Zeile " + std::to_string(commaRow) + ": \"" + comma +
              "\"); welche Zahl was bedeutet, ist nicht zu erkennen.";
        return std::nullopt;
    }
    if (!point.empty()) return '.';
    if (!comma.empty()) return ',';
    if (!unclear.empty()) {
        why = "In der CSV-Datei ist nicht zu erkennen, ob der Punkt oder das Komma das Dezimalzeichen ist (Zeile " +
              std::to_string(unclearRow) + ": \"" + unclear +
              "\"). Bitte die Mappe mit Nachkommastellen bei Menge und Preisen speichern.";
        return std::nullopt;
    }
    return regional;
}

}  // namespace lv::gen
