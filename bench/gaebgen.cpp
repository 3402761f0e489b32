#include "gaebgen.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace gaebgen {

namespace {

// A small xorshift generator of its own, because the standard distributions may give different
// values on another library, while here a seed must give the same bill everywhere.
struct Rng {
    std::uint64_t s;
    // The product wraps at 64 bits and spreads small seeds over the whole state. Adding 1 turns
    // seed 0 into state 1; a state of zero would stay zero for ever.
    explicit Rng(std::uint32_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        // Bits 11 to 42 of the state are handed out; the lowest bits are left out.
        return static_cast<std::uint32_t>(s >> 11);
    }
    // Gives 0 to n-1, so n must be positive. The bounds in plan() are written as numbers and must
    // follow the table lengths when an entry is added or removed.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

// Texts in UTF-8; converted per format.
const char* const kShort[] = {
    "Oberboden abtragen und seitlich lagern",  "Baugrube ausheben, Bodenklasse 3-5",
    "Arbeitsraum verfüllen und verdichten",    "Stahlbeton C30/37 für Wände herstellen",
    "Betonstahl B500B liefern und einbauen",   "Mauerwerk KS 17,5 cm, Dünnbettmörtel",
    "Innenputz Kalkzement, Qualitätsstufe Q2", "Zementestrich auf Trittschalldämmung",
    "Bodenfliesen Feinsteinzeug verlegen",     "Fenster aus Kunststoff, Größe 1,26 x 1,51 m",
    "Türzarge Stahl, Maulweite 125 mm",        "Dachabdichtung mit Bitumenbahnen, zweilagig",
};
const char* const kLong[] = {
    "Leistung nach DIN 18300, einschließlich aller Neben-", "arbeiten und Vorhaltung der Geräte. Abrechnung nach",
    "Aufmaß; Mehrmengen sind vorher anzuzeigen. Für die",   "Ausführung gelten die Regeln der Technik und die",
    "Herstellerangaben. Übergänge und Anschlüsse sind",     "mit einzurechnen; Schäden an angrenzenden Bauteilen",
    "sind zu vermeiden. Größe und Lage nach Plan.",         "Oberflächen vor Verschmutzung schützen, Rückstände",
    "täglich beseitigen. Prüfzeugnisse sind vorzulegen.",
};
const char* const kGroup1[] = {"Rohbau", "Ausbau", "Außenanlagen", "Haustechnik", "Dach und Fassade"};
const char* const kGroup2[] = {"Erdarbeiten",     "Beton- und Stahlbetonarbeiten",
                               "Mauerarbeiten",   "Putz- und Stuckarbeiten",
                               "Estricharbeiten", "Fliesenarbeiten",
                               "Trockenbau",      "Malerarbeiten",
                               "Bodenbeläge",     "Tischlerarbeiten"};
// The repeats are weights: seven of twelve entries are NNN, each other kind has one. GAEB 90
// writes the code as it is, GAEB 2000 translates four of them to a letter, and the XML writer
// marks NEN alone.
const char* const kKinds[] = {"NNN", "NNN", "NNN", "NNN", "NNN", "NNN", "NNN", "NEN", "NMN", "GNN", "ANN", "NNL"};
const char* const kUnits[] = {"m2", "m3", "m", "St", "t", "psch", "h", "kg"};

// UTF-8 (only Latin-1 characters occur) to a single-byte code page.
std::string toSingleByte(const std::string& s, bool cp850) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            r += static_cast<char>(c);
            continue;
        }
        unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
        ++i;
        if (!cp850) {
            r += static_cast<char>(cp);  // Latin-1 characters are the same in 1252
            continue;
        }
        switch (cp) {
        case 0xE4: r += '\x84'; break;  // ä
        case 0xF6: r += '\x94'; break;  // ö
        case 0xFC: r += '\x81'; break;  // ü
        case 0xC4: r += '\x8E'; break;  // Ä
        case 0xD6: r += '\x99'; break;  // Ö
        case 0xDC: r += '\x9A'; break;  // Ü
        case 0xDF: r += '\xE1'; break;  // ß
        default: r += '?'; break;
        }
    }
    return r;
}

// One position, free of any format. The pointers refer to the static tables above, so copying a
// Pos copies no text. Quantity and price are whole thousandths, which keeps rounding errors of
// floating point out of the output.
struct Pos {
    int g1, g2, n;
    const char* kind;
    long qtyMilli;
    const char* unit;
    const char* shortText;
    std::vector<const char*> longs;
    long priceMilli;  // unit price in 1/1000
};

// The writers read pos alone and rely on its order: positions of one level-2 group stand together,
// so comparing with the previous group numbers is enough to find a boundary.
struct Bill {
    int groups1 = 0;
    // Holds the last level-2 number given out in each level-1 group, at index g1 - 1.
    std::vector<int> groups2;  // per level-1 group
    std::vector<Pos> pos;
};

Bill plan(const Spec& sp) {
    Rng r(sp.seed);
    Bill b;
    const long perG2 = 20;
    long g2count = (sp.positions + perG2 - 1) / perG2;
    if (g2count < 1) g2count = 1;
    b.groups1 = static_cast<int>(std::min<long>(99, (g2count + 9) / 10));
    b.groups2.assign(static_cast<std::size_t>(b.groups1), 0);
    long made = 0;
    for (long g = 0; g < g2count && made < sp.positions; ++g) {
        int g1 = static_cast<int>(g % b.groups1) + 1;
        int g2 = ++b.groups2[static_cast<std::size_t>(g1 - 1)];
        if (g2 > 99) continue;
        for (int n = 1; n <= perG2 && made < sp.positions; ++n, ++made) {
            Pos p{g1,
                  g2,
                  n,
                  kKinds[r.below(12)],
                  1000L * (1 + r.below(2000)) + r.below(1000),
                  kUnits[r.below(8)],
                  kShort[r.below(12)],
                  {},
                  1000L * (1 + r.below(500)) + 10 * r.below(100)};
            int lines = sp.longLines > 0 ? r.below(2 * sp.longLines + 1) : 0;
            for (int k = 0; k < lines; ++k) p.longs.push_back(kLong[r.below(9)]);
            b.pos.push_back(std::move(p));
        }
    }
    return b;
}

// ---------------------------------------------------------------- GAEB 90

class Records {
public:
    std::string out;
    long no = 0;
    // Writes one record of 80 bytes plus CR LF. Columns count from 1, and a later field overwrites
    // an earlier one where they overlap. Texts must already be single-byte, or each umlaut would
    // push the rest of its field one column on.
    void add(const char* type, std::initializer_list<std::pair<int, std::string>> fields) {
        char line[81];
        std::fill(line, line + 80, ' ');
        line[0] = type[0];
        line[1] = type[1];
        for (const auto& [col, text] : fields)
            for (std::size_t i = 0; i < text.size() && col - 1 + i < 74; ++i) line[col - 1 + i] = text[i];
        // Columns 75 to 80 carry the running number, which is why fields stop at 74. The
        // terminating zero lands in the 81st byte and is not copied. After 999999 the number goes
        // on with 000000, keeping its six digits.
        std::snprintf(line + 74, 7, "%06lu", static_cast<unsigned long>(++no) % 1000000UL);
        out.append(line, 80);
        out += "\r\n";
    }
};

// The width is a minimum: a longer value is not cut and would run into the next field, so callers
// choose widths that hold the largest planned value.
std::string num(long v, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*ld", width, v);
    return b;
}

std::string gaeb90(const Spec& sp) {
    Bill b = plan(sp);
    Records R;
    // An estimate to avoid regrowing: 82 bytes a record, and for each position the average long
    // text plus four more records.
    R.out.reserve(static_cast<std::size_t>(sp.positions) * 82 * (4 + sp.longLines));
    auto oem = [](const std::string& s) { return toSingleByte(s, true); };
    // Any phase other than 84 is written as a tender; the other two writers decide the same way.
    const bool bid = sp.phase == 84;
    R.add("00", {{11, bid ? "84L" : "83"}, {63, "1122PPPPI"}, {72, "90"}});
    R.add("01", {{3, bid ? oem("Angebot von Bau GmbH Müller") : oem("LV Neubau Bürogebäude")}, {43, "15032025"}});
    R.add("02", {{3, oem("Neubau Bürogebäude Hauptstraße 12")}});
    R.add("03", {{3, oem("Stadtwerke Musterstadt GmbH, Gebäudemanagement")}});
    R.add("08", {{3, "EUR"}, {8, "Euro"}});
    if (!bid) {
        R.add("20", {});
        R.add("26", {{6, oem("Vorbemerkungen: Die Baustelle ist frei zugänglich.")}});
    }
    int cur1 = 0, cur2 = 0;
    long totalCents = 0;
    for (const Pos& p : b.pos) {
        // The ordinal grows by level: group 3, subgroup 7, position 2 give 03, 0307 and 03070020.
        const std::string g1 = num(p.g1, 2), g2 = g1 + num(p.g2, 2);
        if (p.g1 != cur1 || p.g2 != cur2) {
            // Zero means that nothing is open yet, as group numbers start at 1. Going from 1/1 to
            // 2/1 writes 31 for 0101, 31 for 01, then 11 and 12 for 02 and again for 0201. A bid
            // has no group records, its groups show in the ordinals alone.
            if (!bid && cur2) R.add("31", {{3, num(cur1, 2) + num(cur2, 2)}});
            if (!bid && cur1 && p.g1 != cur1) R.add("31", {{3, num(cur1, 2)}});
            if (!bid && p.g1 != cur1) {
                R.add("11", {{3, g1}});
                R.add("12", {{3, oem(kGroup1[(p.g1 - 1) % 5])}});
            }
            if (!bid) {
                R.add("11", {{3, g2}});
                R.add("12", {{3, oem(kGroup2[(p.g2 - 1) % 10])}});
            }
            cur1 = p.g1;
            cur2 = p.g2;
        }
        const std::string oz = g2 + num(p.n * 10, 4);
        if (!bid) {
            R.add("21", {{3, oz}, {12, p.kind}, {24, num(p.qtyMilli, 11)}, {35, p.unit}});
            R.add("25", {{3, oem(p.shortText)}});
            for (const char* l : p.longs) R.add("26", {{6, oem(l)}});
        } else {
            const long cents = (p.qtyMilli / 10) * (p.priceMilli / 10) / 10000;
            totalCents += cents;
            R.add("23", {{3, oz}, {12, " " + num(p.priceMilli, 11)}, {24, " " + num(cents, 12)}});
            // Cut after the conversion, so 55 counts characters and no UTF-8 sequence is split.
            R.add("26", {{6, oem(p.shortText).substr(0, 55)}});
        }
    }
    // The loop closes a group when the next one begins, so the last pair is closed here; an empty
    // bill has none.
    if (!bid && cur2) {
        R.add("31", {{3, num(cur1, 2) + num(cur2, 2)}});
        R.add("31", {{3, num(cur1, 2)}});
    }
    R.add("99", {{3, num(totalCents, 12)}});
    // A member is not moved implicitly on return; without the move the whole text would be copied.
    return std::move(R.out);
}

// ---------------------------------------------------------------- GAEB 2000

std::string gaeb2000(const Spec& sp) {
    Bill b = plan(sp);
    std::string o;
    auto ansi = [](const std::string& s) { return toSingleByte(s, false); };
    // Values are converted here, while the structure lines are appended directly and must
    // therefore stay ASCII.
    auto key = [&](const char* k, const std::string& v) { o += std::string("  [") + k + "]" + ansi(v) + "[end]\r\n"; };
    o += "#begin[GAEB]\r\n#begin[GAEBInfo]\r\n  [Version]1.2[end]\r\n#end[GAEBInfo]\r\n";
    o += "#begin[PrjInfo]\r\n";
    key("Bez", "Neubau Bürogebäude Hauptstraße 12");
    o += "#end[PrjInfo]\r\n#begin[Vergabe]\r\n";
    key("DP", sp.phase == 84 ? "84" : "83");
    o += "#begin[VergabeInfo]\r\n";
    key("Datum", "15.03.2025");
    o += "#end[VergabeInfo]\r\n#begin[AG]\r\n#begin[Adresse]\r\n";
    key("Name1", "Stadtwerke Musterstadt GmbH");
    o += "#end[Adresse]\r\n#end[AG]\r\n#begin[LV]\r\n#begin[LVInfo]\r\n";
    key("Bez", "LV Neubau Bürogebäude");
    // The declared lengths 2, 2 and 4 must match the digits of the ordinals written below.
    o += "#begin[LVGlied]\r\n  [Typ]LVStufe[end]\r\n  [Laenge]2[end]\r\n#end[LVGlied]\r\n";
    o += "#begin[LVGlied]\r\n  [Typ]LVStufe[end]\r\n  [Laenge]2[end]\r\n#end[LVGlied]\r\n";
    o += "#begin[LVGlied]\r\n  [Typ]Position[end]\r\n  [Laenge]4[end]\r\n#end[LVGlied]\r\n#end[LVInfo]\r\n";
    int cur1 = 0, cur2 = 0;
    auto closeArea2 = [&] { o += "#end[LVBereich]\r\n"; };
    for (const Pos& p : b.pos) {
        char oz1[8], oz2[8], ozp[16];
        std::snprintf(oz1, sizeof oz1, "%02d", p.g1);
        std::snprintf(oz2, sizeof oz2, "%02d%02d", p.g1, p.g2);
        std::snprintf(ozp, sizeof ozp, "%02d%02d%04d", p.g1, p.g2, p.n * 10);
        if (p.g1 != cur1 || p.g2 != cur2) {
            // Both levels end with the same line, so only the number of closings tells a reader
            // which level has ended.
            if (cur2) closeArea2();
            if (cur1 && p.g1 != cur1) o += "#end[LVBereich]\r\n";
            if (p.g1 != cur1) {
                o += "#begin[LVBereich]\r\n";
                key("OZ", oz1);
                key("Bez", kGroup1[(p.g1 - 1) % 5]);
            }
            o += "#begin[LVBereich]\r\n";
            key("OZ", oz2);
            key("Bez", kGroup2[(p.g2 - 1) % 10]);
            cur1 = p.g1;
            cur2 = p.g2;
        }
        o += "#begin[Position]\r\n";
        key("OZ", ozp);
        // the kind as GAEB 2000 writes it: E need, M need with total, G base, A alternative
        const std::string kind = p.kind;
        if (kind == "NEN") key("Bedarf", "E");
        if (kind == "NMN") key("Bedarf", "M");
        if (kind == "GNN") key("Bedarf", "G");
        if (kind == "ANN") key("Bedarf", "A");
        char q[32];
        // Thousandths with a decimal comma: 12045 becomes 12,045. The padding keeps the zero after
        // the comma.
        std::snprintf(q, sizeof q, "%ld,%03ld", p.qtyMilli / 1000, p.qtyMilli % 1000);
        key("Menge", q);
        key("ME", p.unit);
        if (sp.phase == 84) {
            std::snprintf(q, sizeof q, "%ld,%02ld", p.priceMilli / 1000, (p.priceMilli % 1000) / 10);
            key("EP", q);
            // total = quantity x unit price, in cents, rounded half up
            const long long cents = (static_cast<long long>(p.qtyMilli) * (p.priceMilli / 10) + 500) / 1000;
            // For 12.345 at 10.50 the sum is 12345 x 1050 + 500 = 12962750, which gives 12962
            // cents and is written as 129,62.
            std::snprintf(q, sizeof q, "%lld,%02lld", cents / 100, cents % 100);
            key("GB", q);
        }
        o += "#begin[Beschreibung]\r\n";
        key("Kurztext", p.shortText);
        if (!p.longs.empty()) {
            // The space after each control word ends it and is not text. Umlauts go in as plain
            // bytes of the code page, and the texts may hold no braces or backslashes, which RTF
            // would read as markup.
            std::string lt = "{\\rtf1\\ansi ";
            for (const char* l : p.longs) lt += std::string(l) + "\\par ";
            lt += "}";
            key("Langtext", lt);
        }
        o += "#end[Beschreibung]\r\n#end[Position]\r\n";
    }
    if (cur2) closeArea2();
    if (cur1) o += "#end[LVBereich]\r\n";
    o += "#end[LV]\r\n#end[Vergabe]\r\n#end[GAEB]\r\n";
    return o;
}

// ---------------------------------------------------------------- GAEB DA XML

std::string xmlEscape(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '&')
            r += "&amp;";
        else if (c == '<')
            r += "&lt;";
        else if (c == '>')
            r += "&gt;";
        else
            r += c;
    }
    return r;
}

std::string xml(const Spec& sp) {
    Bill b = plan(sp);
    std::string o;
    const std::string dp = sp.phase == 84 ? "84" : "83";
    o += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GAEB xmlns=\"http://www.gaeb.de/GAEB_DA_XML/DA" + dp +
         "/3.2\">\n <GAEBInfo><Version>3.2</Version></GAEBInfo>\n";
    o += " <PrjInfo><NamePrj>Neubau Bürogebäude</NamePrj><LblPrj>Hauptstraße 12, Musterstadt</LblPrj></PrjInfo>\n";
    o += " <Award><DP>" + dp + "</DP><OWN><Address><Name1>Stadtwerke Musterstadt GmbH</Name1></Address></OWN>\n";
    o += "  <BoQ ID=\"B1\"><BoQInfo><LblBoQ>LV Neubau Bürogebäude</LblBoQ>"
         "<BoQBkdn><Type>BoQLevel</Type><Length>2</Length></BoQBkdn>"
         "<BoQBkdn><Type>BoQLevel</Type><Length>2</Length></BoQBkdn>"
         "<BoQBkdn><Type>Item</Type><Length>4</Length></BoQBkdn></BoQInfo>\n   <BoQBody>\n";
    int cur1 = 0, cur2 = 0;
    long id = 0;
    for (const Pos& p : b.pos) {
        if (p.g1 != cur1 || p.g2 != cur2) {
            if (cur2) o += "      </Itemlist></BoQBody></BoQCtgy>\n";
            if (cur1 && p.g1 != cur1) o += "    </BoQBody></BoQCtgy>\n";
            if (p.g1 != cur1)
                o += "    <BoQCtgy ID=\"C" + std::to_string(++id) + "\" RNoPart=\"" + std::to_string(p.g1) +
                     "\"><LblTx><p><span>" + kGroup1[(p.g1 - 1) % 5] + "</span></p></LblTx><BoQBody>\n";
            o += "     <BoQCtgy ID=\"C" + std::to_string(++id) + "\" RNoPart=\"" + std::to_string(p.g2) +
                 "\"><LblTx><p><span>" + xmlEscape(kGroup2[(p.g2 - 1) % 10]) +
                 "</span></p></LblTx><BoQBody><Itemlist>\n";
            cur1 = p.g1;
            cur2 = p.g2;
        }
        o += "      <Item ID=\"I" + std::to_string(++id) + "\" RNoPart=\"" + std::to_string(p.n * 10) + "\">";
        if (std::string(p.kind) == "NEN") o += "<Provis>WithoutTotal</Provis>";
        char q[64];
        std::snprintf(q, sizeof q, "<Qty>%ld.%03ld</Qty><QU>%s</QU>", p.qtyMilli / 1000, p.qtyMilli % 1000, p.unit);
        o += q;
        if (sp.phase == 84) {
            std::snprintf(q, sizeof q, "<UP>%ld.%02ld</UP>", p.priceMilli / 1000, (p.priceMilli % 1000) / 10);
            o += q;
        }
        o += "<Description><CompleteText><DetailTxt><Text>";
        for (const char* l : p.longs) o += std::string("<p><span>") + l + "</span></p>";
        o += std::string("</Text></DetailTxt><OutlineText><OutlTxt><TextOutlTxt><p><span>") + p.shortText +
             "</span></p></TextOutlTxt></OutlTxt></OutlineText></CompleteText></Description></Item>\n";
    }
    if (cur2) o += "      </Itemlist></BoQBody></BoQCtgy>\n";
    if (cur1) o += "    </BoQBody></BoQCtgy>\n";
    o += "   </BoQBody>\n  </BoQ>\n </Award>\n</GAEB>\n";
    return o;
}

}  // namespace

std::string generate(const Spec& spec) {
    switch (spec.format) {
    case Format::Gaeb2000: return gaeb2000(spec);
    case Format::Xml: return xml(spec);
    default: return gaeb90(spec);
    }
}

}  // namespace gaebgen
