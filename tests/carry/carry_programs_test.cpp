// lvtab --preise-aus end to end: a tender and its revision in each tender
// format, the old prices from a priced workbook, a CSV and each bid format;
// the carried workbook, priced further, gives lvbid the bid that typing
// every price by hand gives.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "carry/price_carry.hpp"
#include "converter/gaeb2000_fixture.hpp"
#include "converter/gaeb90_fixture.hpp"
#include "converter/gaebxml_fixture.hpp"
#include "generator/numbers.hpp"
#include "platform/files.hpp"
#include "platform/number_text.hpp"
#include "spreadsheet/xlsx_reader.hpp"
#include "spreadsheet/xlsx_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/test_locale.hpp"
#include "generator/x84_schema.hpp"
#include "support/xml_schema.hpp"

namespace fs = std::filesystem;

namespace {

struct Pos {
    std::string oz;    // "01.01.0010"
    std::string text;  // short text
    std::string qty;   // "120.000"
    std::string unit;
};

// The earlier tender and its revision: quantities changed, 0030 removed,
// 0040 renumbered to 0045 with the same text, 0050's text changed, 0070
// and 0080 added; 0020's text differs only in blanks and letter case.
const std::vector<Pos> kOld = {
    {"01.01.0010", "Oberboden abtragen", "100.000", "m2"},   {"01.01.0020", "Baugrube ausheben", "50.000", "m3"},
    {"01.01.0030", "Fundamente betonieren", "12.000", "m3"}, {"01.01.0040", "Wandschalung glatt", "80.000", "m2"},
    {"01.01.0050", "Mauerwerk 24 cm", "40.000", "m2"},       {"01.01.0060", "Bauzaun stellen", "1.000", "psch"},
};
const std::vector<Pos> kNew = {
    {"01.01.0010", "Oberboden abtragen", "120.000", "m2"},     {"01.01.0020", "BAUGRUBE  ausheben", "55.500", "m3"},
    {"01.01.0045", "Wandschalung glatt", "80.000", "m2"},      {"01.01.0050", "Mauerwerk 30 cm", "42.000", "m2"},
    {"01.01.0060", "Bauzaun stellen", "2.000", "psch"},        {"01.01.0070", "Geruest vorhalten", "1.000", "psch"},
    {"01.01.0080", "Baustrom bereitstellen", "1.000", "psch"},
};
// The bidder's prices of the earlier tender.
const std::map<std::string, double> kOldPrices = {
    {"01.01.0010", 12.5},  {"01.01.0020", 23.45}, {"01.01.0030", 310},
    {"01.01.0040", 41.07}, {"01.01.0050", 55.5},  {"01.01.0060", 1234.56},
};
// What the revision gets: carried by number (0050 with its changed text),
// 0045 by its short text, nothing for the added positions.
const std::map<std::string, double> kCarried = {
    {"01.01.0010", 12.5}, {"01.01.0020", 23.45}, {"01.01.0045", 41.07}, {"01.01.0050", 55.5}, {"01.01.0060", 1234.56},
};
// The prices typed afterwards for the added positions.
const std::map<std::string, double> kFurther = {{"01.01.0070", 880}, {"01.01.0080", 415.25}};

std::string digits(const std::string& oz) {
    std::string d;
    for (char c : oz)
        if (c != '.') d += c;
    return d;
}

// "120.000" as GAEB 90's 11 digits with three implied decimals.
std::string qty11(const std::string& q) {
    std::string d = digits(q);
    return std::string(11 - d.size(), '0') + d;
}

std::string d83(const std::vector<Pos>& ps) {
    using namespace lvtest;
    std::vector<std::string> l = {rec00("83", "1122PPPPI"),
                                  Rec("01").at(3, "LV Rohbau").str(),
                                  Rec("02").at(3, "Neubau Lager").str(),
                                  Rec("03").at(3, "Stadt Musterhausen").str(),
                                  Rec("08").at(3, "EUR   Euro").str(),
                                  rec11("01"),
                                  rec12("Rohbau"),
                                  rec11("0101"),
                                  rec12("Erdarbeiten")};
    for (const Pos& p : ps) {
        l.push_back(rec21(digits(p.oz) + " ", "NNN", qty11(p.qty), p.unit));
        l.push_back(rec25(p.text));
    }
    l.push_back(rec31("0101"));
    l.push_back(rec31("01"));
    return file(l);
}

std::string p83(const std::vector<Pos>& ps) {
    using namespace lvtest2k;
    Lines items;
    for (const Pos& p : ps) items = items + position(digits(p.oz), p.text, {}, {}, p.qty, p.unit);
    return tender(area("01", "Rohbau", area("0101", "Erdarbeiten", items)));
}

std::string x83(const std::vector<Pos>& ps) {
    using namespace lvtest;
    std::string items;
    for (const Pos& p : ps) items += item(p.oz.substr(6), "<Qty>" + p.qty + "</Qty><QU>" + p.unit + "</QU>", p.text);
    return gaebDoc("83", mask2241(), ctgy("01", "Rohbau", ctgy("01", "Erdarbeiten", itemlist(items), "C0101")));
}

struct TenderFormat {
    const char* ext;
    std::string (*make)(const std::vector<Pos>&);
    const char* bidExt;  // the bid lvbid answers it with
};
const TenderFormat kFormats[] = {{"d83", d83, "d84"}, {"p83", p83, "p84"}, {"x83", x83, "x84"}};

struct CarryPrograms : lv::testing::TempDirTest {
    const fs::path& dir = dir_;
    std::string said;

    int run(const std::string& program, const std::string& args) {
        const std::string err = (dir / "said.txt").string();
        const std::string cmd = "cd '" + dir.string() + "' && LC_ALL=" + lv::testing::testLocale() +
                                " SOURCE_DATE_EPOCH=1797249600 '" + std::string(LV_BINARY_DIR) + "/" + program + "' " +
                                args + " </dev/null >/dev/null 2>'" + err + "'";
        const int st = std::system(cmd.c_str());
        said = lv::readFile(err);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    int lvbid(const std::string& workbook, const std::string& out) {
        return run("lvbid", "--batch '" + workbook +
                                "' --bezeichnung Neubau --auftraggeber Stadt --bieter 'Bau GmbH' -o '" + out + "'");
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

// Types prices into the input cells (Basispreis) of the positions named, as a bidder does.
void typePrices(const std::string& from, const std::string& to, const std::map<std::string, double>& prices) {
    lv::xl::Workbook wb = lv::xl::readXlsx(from);
    lv::xl::Worksheet& ws = wb.sheet(std::string_view("Positionsteil"));
    int typed = 0;
    for (int r = 8; r <= ws.lastRow(); ++r) {
        const auto oz = ws.textAt(r, 1);
        if (!oz) continue;
        if (const auto it = prices.find(std::string(*oz)); it != prices.end()) {
            ws.setNumber(r, 7, it->second);
            ++typed;
        }
    }
    ASSERT_EQ(typed, static_cast<int>(prices.size())) << from;
    lv::xl::saveXlsx(wb, to);
}

std::size_t firstDifference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

std::map<std::string, double> merged(std::map<std::string, double> a, const std::map<std::string, double>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// A CSV of the priced rows as a spreadsheet application saves "Positionsteil".
std::string csvOf(const std::vector<Pos>& ps) {
    std::string s = "Projektname:;Neubau Lager\n\n\n\n\n\nOrdnungszahl;Positionstext;Menge;ME;E-Preis;G-Preis\n";
    for (const Pos& p : ps) {
        std::string price = lv::gen::plainNumber(kOldPrices.at(p.oz), ',');
        std::string q = p.qty;
        q[q.find('.')] = ',';
        s += p.oz + ";*** Normalposition, Typ NNN;" + q + ";" + p.unit + ";" + price + ";\n;" + p.text + ";;;;\n";
    }
    return s;
}

}  // namespace

TEST_F(CarryPrograms, TheRevisionGetsThePricesOfEveryKindOfOldFileAndGivesTheBidOfTypedPrices) {
    for (const TenderFormat& f : kFormats) {
        SCOPED_TRACE(f.ext);
        const std::string ext = f.ext;
        std::ofstream(path("alt." + ext), std::ios::binary) << f.make(kOld);
        std::ofstream(path("neu." + ext), std::ios::binary) << f.make(kNew);
        ASSERT_EQ(run("lvtab", "--batch -o alt.xlsx alt." + ext), 0) << said;
        typePrices(path("alt.xlsx"), path("alt_bepreist.xlsx"), kOldPrices);

        // The bid typing every price by hand gives.
        ASSERT_EQ(run("lvtab", "--batch -o hand.xlsx neu." + ext), 0) << said;
        typePrices(path("hand.xlsx"), path("hand_bepreist.xlsx"), merged(kCarried, kFurther));
        ASSERT_EQ(lvbid("hand_bepreist.xlsx", "hand." + std::string(f.bidExt)), 0) << said;
        const std::string handBid = lv::readFile(path("hand." + std::string(f.bidExt)));
        ASSERT_FALSE(handBid.empty());

        // The old prices as every kind of file they may come from.
        std::vector<std::string> olds = {"alt_bepreist.xlsx", "alt.csv"};
        std::ofstream(path("alt.csv"), std::ios::binary) << csvOf(kOld);
        for (const char* bid : {"d84", "p84", "x84"}) {
            ASSERT_EQ(lvbid("alt_bepreist.xlsx", std::string("alt.") + bid), 0) << bid << said;
            olds.push_back(std::string("alt.") + bid);
        }
        for (const std::string& old : olds) {
            SCOPED_TRACE(old);
            const std::string carried = "neu_" + old + ".xlsx";
            // one position of the new tender without a price: done with problems
            ASSERT_EQ(run("lvtab", "--preise-aus '" + old + "' -o '" + carried + "' neu." + ext), 1) << said;
            EXPECT_NE(said.find("Preise übernommen aus " + old +
                                ":\n5 Positionen mit übernommenem Preis, 2 Positionen ohne Preis; 1 Position der alten "
                                "Mappe nicht verwendet."),
                      std::string::npos)
                << said;

            EXPECT_EQ(lv::testing::workbookSchemaFaults(path(carried)), std::vector<std::string>{});
            lv::xl::ReadOptions styles;
            styles.valuesOnly = false;
            lv::xl::Workbook wb = lv::xl::readXlsx(path(carried), styles);
            const lv::xl::Worksheet& ws = wb.sheet(std::string_view("Positionsteil"));
            EXPECT_EQ(wb.activeSheet().name(), "Positionsteil");
            std::map<std::string, double> base, qty;
            std::map<std::string, int> fill;
            for (int r = 8; r <= ws.lastRow(); ++r) {
                const auto oz = ws.textAt(r, 1);
                if (!oz) continue;
                base[std::string(*oz)] = ws.cell(r, 7).value.number;
                qty[std::string(*oz)] = ws.cell(r, 3).value.number;
                fill[std::string(*oz)] = ws.cell(r, 1).style ? ws.cell(r, 1).style->fillIndex : 0;
                EXPECT_EQ(ws.cell(r, 5).formula, "=ROUND($G$" + std::to_string(r) + "*$H$" + std::to_string(r) + ",2)");
            }
            ASSERT_EQ(base.size(), kNew.size());
            for (const Pos& p : kNew) {
                const auto c = kCarried.find(p.oz);
                EXPECT_EQ(base[p.oz], c == kCarried.end() ? 0 : c->second) << p.oz;
                EXPECT_EQ(qty[p.oz], *lv::decimalNumber(p.qty))
                    << p.oz;  // the quantity of the revision, never the old one
                EXPECT_EQ(fill[p.oz], c == kCarried.end() ? lv::carry::kUnpricedFill : 0) << p.oz;
            }

            // The list: every new position, then the old one without a place, then the counts.
            const lv::xl::Worksheet& list = wb.sheet(std::string_view("Preisübernahme"));
            auto row = [&](int r) {
                std::vector<std::string> v;
                for (int c : {1, 3, 4}) {
                    const auto t = list.textAt(r, c);
                    v.push_back(t ? std::string(*t) : std::string());
                }
                return v;
            };
            using Row = std::vector<std::string>;
            EXPECT_EQ(row(2), (Row{"01.01.0010", "übernommen", "01.01.0010"}));
            EXPECT_EQ(row(3), (Row{"01.01.0020", "übernommen", "01.01.0020"}));
            EXPECT_EQ(row(4), (Row{"01.01.0045", "über den Kurztext", "01.01.0040"}));
            EXPECT_EQ(row(5), (Row{"01.01.0050", "Text geändert", "01.01.0050"}));
            EXPECT_EQ(row(6), (Row{"01.01.0060", "übernommen", "01.01.0060"}));
            EXPECT_EQ(row(7), (Row{"01.01.0070", "neu, ohne Preis", ""}));
            EXPECT_EQ(row(8), (Row{"01.01.0080", "neu, ohne Preis", ""}));
            EXPECT_EQ(row(9), (Row{"", "entfallen", "01.01.0030"}));
            EXPECT_EQ(list.cell(4, 5).value.number, 41.07);  // old unit price
            EXPECT_EQ(list.cell(4, 6).value.number, 41.07);  // carried, as the workbook computes it
            EXPECT_EQ(list.cell(2, 7).value.number, 100);    // old quantity
            EXPECT_EQ(list.cell(2, 8).value.number, 120);    // new quantity
            std::map<std::string, double> counts;
            for (int r = 11; r <= list.lastRow(); ++r)
                if (const auto t = list.textAt(r, 2)) counts[std::string(*t)] = list.cell(r, 3).value.number;
            EXPECT_EQ(counts, (std::map<std::string, double>{{"übernommen", 3},
                                                             {"Text geändert", 1},
                                                             {"Einheit geändert", 0},
                                                             {"Text und Einheit geändert", 0},
                                                             {"über den Kurztext", 1},
                                                             {"mehrdeutig, nicht übernommen", 0},
                                                             {"alte Position ohne Preis", 0},
                                                             {"neu, ohne Preis", 2},
                                                             {"entfallen", 1}}));

            // Priced further and sent through lvbid: the bid of the prices typed by hand, byte for byte.
            typePrices(path(carried), path("weiter.xlsx"), kFurther);
            ASSERT_EQ(lvbid("weiter.xlsx", "weiter." + std::string(f.bidExt)), 0) << said;
            const std::string bid = lv::readFile(path("weiter." + std::string(f.bidExt)));
            EXPECT_TRUE(bid == handBid) << "the bids differ from byte " << firstDifference(bid, handBid) << ":\n"
                                        << bid.substr(firstDifference(bid, handBid), 200);
            fs::remove(path("weiter." + std::string(f.bidExt)));
        }
        // every .x84 written here (the bid of typed prices, which the carried ones equal, and the old one)
        if (std::string(f.bidExt) == "x84") {
            EXPECT_EQ(lv::testing::x84SchemaFaults(handBid), std::vector<std::string>{});
        }
        EXPECT_EQ(lv::testing::x84SchemaFaults(lv::readFile(path("alt.x84"))), std::vector<std::string>{});
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    }
}

TEST_F(CarryPrograms, EveryPositionPricedEndsWithZeroAndAnOldFileThatCannotBeReadWritesNothing) {
    std::ofstream(path("neu.p83"), std::ios::binary) << p83(kNew);
    ASSERT_EQ(run("lvtab", "--batch -o neu.xlsx neu.p83"), 0) << said;
    typePrices(path("neu.xlsx"), path("alles.xlsx"), merged(kCarried, kFurther));
    // the same tender again: every position finds its price
    EXPECT_EQ(run("lvtab", "--preise-aus alles.xlsx -o wieder.xlsx neu.p83"), 0) << said;
    EXPECT_NE(said.find("7 Positionen mit übernommenem Preis, 0 Positionen ohne Preis; 0 Positionen der alten Mappe "
                        "nicht verwendet."),
              std::string::npos)
        << said;
    ASSERT_TRUE(fs::exists(path("wieder.xlsx")));

    struct Case {
        std::string args;
        std::string says;
    } cases[] = {
        {"--preise-aus fehlt.xlsx -o a.xlsx neu.p83",
         "Die Preise können nicht aus der Datei fehlt.xlsx übernommen werden.\n"
         "Die Datei wurde nicht gefunden."},
        {"--preise-aus neu.p83 -o a.xlsx neu.p83", "oder einem Angebot (.d84, .p84, .x84) übernommen."},
        {"--preise-aus alles.xlsx -o alles.xlsx --ueberschreiben neu.p83",
         "Die Ausgabedatei alles.xlsx ist die Datei mit den zu übernehmenden Preisen; sie wird nicht überschrieben."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto before = lv::readFile(path("alles.xlsx"));
        EXPECT_EQ(run("lvtab", c.args), 2);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(path("a.xlsx")));
        EXPECT_EQ(lv::readFile(path("alles.xlsx")), before);
    }
    EXPECT_EQ(run("lvtab", "--preise-aus alles.xlsx neu.p83 neu.p83"), 64);
    EXPECT_EQ(run("lvtab", "--preise-aus"), 64);
}
