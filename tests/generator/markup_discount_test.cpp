// Markup items and a discount on the bid, in every bid format.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <functional>

#include "generator/price_check.hpp"
#include "generator/wizard.hpp"
#include "generator/x84/x84_writer.hpp"
#include "writer_support.hpp"
#include "x84_schema.hpp"

namespace lv {
namespace {

using lv::testing::defaultSettings;
using lv::testing::runWriter;
using lv::testing::sheetCsv;
using lv::testing::WriterRun;
using ::testing::HasSubstr;

enum class Fmt { D84, P84, X84 };
const char* name(Fmt f) { return f == Fmt::D84 ? "d84" : f == Fmt::P84 ? "p84" : "x84"; }

void runAs(Fmt f, WriterRun& r, const std::string& csv, const BidSettings& s = defaultSettings()) {
    if (f == Fmt::D84)
        runWriter<d84::D84Writer>(r, csv, s, "01.02.0010");
    else if (f == Fmt::P84)
        runWriter<p84::P84Writer>(r, csv, s, "01.02.0010");
    else
        runWriter<x84::X84Writer>(r, csv, s, "01.02.0010");
    if (f == Fmt::X84 && !r.stopped) {
        EXPECT_EQ(testing::x84FileFaults(r.out.data), std::vector<std::string>{}) << csv;
    }
}

// The line of the file that carries the total of position `posnr`
// (without points), as the format writes it.
std::string totalOf(Fmt f, const WriterRun& r, const std::string& posnr) {
    const auto lines = r.lines();
    if (f == Fmt::D84) {
        for (const auto& l : lines)
            if (l.substr(0, 2) == "23" && l.substr(2, 8) == posnr) return l.substr(23, 13);
        return "none";
    }
    if (f == Fmt::P84) {
        const auto at = std::find(lines.begin(), lines.end(), "[OZ]" + posnr + "[end]");
        return at == lines.end() || at + 2 >= lines.end() ? "none" : *(at + 2);
    }
    pugi::xml_document doc;
    doc.load_string(r.out.data.c_str());
    const std::string part = posnr.substr(4);
    const pugi::xml_node n = doc.find_node([&](pugi::xml_node e) {
        return (std::string(e.name()) == "Item" || std::string(e.name()) == "MarkupItem") &&
               part == e.attribute("RNoPart").value();
    });
    return n ? std::string(n.name()) + ":" + n.child("IT").text().get() : "none";
}

std::string bill(const std::string& markupRow) {
    return sheetCsv(
        "01.02.0010;*** Normalposition;4;m;25;100\n;Mauerwerk\n"
        "01.02.0020;*** Normalposition;2;m;11,725;23,45\n;Putz\n" +
        markupRow + ";Zuschlag Winterbau\n" + "01.02.0040;*** Normalposition;1;St;7;7\n;Pumpe\n");
}

TEST(Markups, EveryFormatCarriesTheAmountAndCountsItInTheTotals) {
    struct Case {
        std::string row;
        long long net;              // cents, every format
        std::string d84, p84, x84;  // the markup's total as written
        std::string shortText;      // the short text of GAEB 90 and 2000
    } cases[] = {
        // 2.5 % of 123.45: 3.08625, rounded to the cent by the workbook
        {"01.02.0030;*** Zuschlagsposition;123,45;%;2,5;3,09\n", 13354, " 000000000309", "[GB]0000000003,09[end]",
         "MarkupItem:3.09", "Zuschlag 2,5 % auf 123,45"},
        // a markup that is not applicable is written, and counted nowhere
        {"01.02.0030;*** Zuschlagsposition (entfällt);123,45;%;10;12,35\n", 13045, " 000000001235",
         "[GB]0000000012,35[end]", "MarkupItem:12.35", "Zuschlag 10 % auf 123,45"},
        // a workbook of an earlier lvtab: no sum in column C
        {"01.02.0030;*** Zuschlagsposition;;%;10;12,35\n", 14280, " 000000001235", "[GB]0000000012,35[end]",
         "MarkupItem:12.35", "Zuschlag 10 %"},
        // no percentage entered: 0, and the markup counts as unpriced
        {"01.02.0030;*** Zuschlagsposition;123,45;%;0;0\n", 13045, " 000000000000", "[GB]0000000000,00[end]",
         "MarkupItem:0.00", "Zuschlag 0 % auf 123,45"},
    };
    for (const Case& c : cases) {
        for (Fmt f : {Fmt::D84, Fmt::P84, Fmt::X84}) {
            SCOPED_TRACE(std::string(name(f)) + " " + c.row);
            WriterRun r;
            runAs(f, r, bill(c.row));
            ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
            EXPECT_FALSE(r.problems) << ::testing::PrintToString(r.messages());
            EXPECT_EQ(r.summary.netCents, c.net);
            EXPECT_EQ(r.summary.positions, 4);
            const bool zero = c.row.find(";0;0\n") != std::string::npos;
            EXPECT_EQ(r.summary.priced, zero ? 3 : 4);
            EXPECT_EQ(totalOf(f, r, "01020030"), f == Fmt::D84 ? c.d84 : f == Fmt::P84 ? c.p84 : c.x84);
            // the markup's own text goes with it, the converter's marker never
            EXPECT_THAT(r.out.data, HasSubstr("Zuschlag Winterbau"));
            EXPECT_EQ(r.out.data.find("***"), std::string::npos);
            if (f != Fmt::X84) {
                EXPECT_THAT(r.out.data, HasSubstr(c.shortText));
            }
        }
    }
}

TEST(Markups, TheXmlMarkupKeepsTheTendersIdAndStatesSumAndPercentage) {
    BidSettings s = defaultSettings();
    s.Tender.ids = {{"01.", "C1"},        {"01.02.", "C12"},    {"01.02.0010", "I1"},
                    {"01.02.0020", "I2"}, {"01.02.0030", "M1"}, {"01.02.0040", "I4"}};
    WriterRun r;
    runAs(Fmt::X84, r, bill("01.02.0030;*** Zuschlagsposition;123,45;%;2,125;2,62\n"), s);
    ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(r.out.data.c_str()));
    const pugi::xml_node m = doc.find_node([](pugi::xml_node e) { return std::string(e.name()) == "MarkupItem"; });
    ASSERT_TRUE(m);
    EXPECT_STREQ(m.attribute("ID").value(), "M1");
    EXPECT_STREQ(m.child("ITMarkup").text().get(), "123.45");
    EXPECT_STREQ(m.child("Markup").text().get(), "2.125000");
    EXPECT_STREQ(m.child("IT").text().get(), "2.62");
    // the markup between its items, in the order of the sheet
    std::vector<std::string> order;
    for (pugi::xml_node n : m.parent().children()) order.push_back(std::string(n.name()) + n.attribute("ID").value());
    EXPECT_EQ(order, (std::vector<std::string>{"ItemI1", "ItemI2", "MarkupItemM1", "ItemI4"}));
    EXPECT_STREQ(
        doc.child("GAEB").child("Award").child("BoQ").child("BoQInfo").child("Totals").child("Total").text().get(),
        "133.07");
}

TEST(Markups, ThePriceCheckWantsTheAmountOfThePercentage) {
    struct Case {
        std::string row;
        bool refused;
        std::string message;
        bool warned = false;  // a warning names the row
    } cases[] = {
        {"01.02.0030;*** Zuschlagsposition;123,45;%;2,5;3,09\n", false, ""},
        // an amount without the sum it applies to cannot be checked: said so
        {"01.02.0030;*** Zuschlagsposition;;%;10;12,35\n", false, "Zeile 12: Betrag 12,35", true},
        {"01.02.0030;*** Zuschlagsposition;;%;;0\n", false, ""},
        {"01.02.0030;*** Zuschlagsposition;1x3,45;%;;7,04\n", true,
         "Zeile 12: die Summe \"1x3,45\", auf die sich der Zuschlag bezieht, ist keine Zahl."},
        {"01.02.0030;*** Zuschlagsposition;123,45;%;2,123456;2,62\n", false, ""},  // six decimals fit
        {"01.02.0030;*** Zuschlagsposition;123,45;%;2,5;3,08\n", true,
         "Zeile 12: der Betrag 3,08 des Zuschlags ist nicht 2,5 % von 123,45, das ergibt 3,09."},
        {"01.02.0030;*** Zuschlagsposition;123,45;%;2,1234567;2,62\n", true,
         "Zeile 12: der Zuschlag 2,1234567 hat mehr als 6 Nachkommastellen"},
    };
    for (const Case& c : cases) {
        PositionTable t;
        loadFromCsv(t, bill(c.row), ';');
        RecordingDialogs d;
        const gen::PriceCheckResult res = gen::checkPrices(t, 0, ',', '.', d);
        EXPECT_EQ(res.refused, c.refused) << c.row << ::testing::PrintToString(d.messages());
        EXPECT_EQ(res.warned, c.warned) << c.row << ::testing::PrintToString(d.messages());
        if (c.refused || c.warned) {
            ASSERT_FALSE(d.messages().empty());
            EXPECT_THAT(d.messages().front(), HasSubstr(c.message));
        } else {
            EXPECT_TRUE(d.messages().empty()) << c.row << ::testing::PrintToString(d.messages());
        }
    }
}

// The bill of 130.45 with the discount rows lvtab writes below it.
std::string discounted(const std::string& percent, const std::string& amount) {
    return sheetCsv(
        "01.02.0010;*** Normalposition;4;m;25;100\n;Mauerwerk\n"
        "01.02.0020;*** Normalposition;2;m;15,225;30,45\n;Putz\n"
        ";;;;;\n"
        "Summe vor Nachlass:;;;;;130,45\n"
        "Nachlass in %:;;;;;" +
        percent +
        "\n"
        "Nachlass als Betrag:;;;;;" +
        amount +
        "\n"
        "Summe nach Nachlass:;;;;;0\n");
}

TEST(Discount, TheXmlBillStatesItAndTheOtherFormatsSayTheyCannot) {
    struct Case {
        std::string percent, amount;
        std::string element, value;  // in the .x84's Totals
        long long discount, after, vat;
    } cases[] = {
        {"3", "0", "DiscountPcnt", "3.000000", 391, 12654, 2404},  // 3 % of 130.45 = 3.9135
        {"2,5", "", "DiscountPcnt", "2.500000", 326, 12719, 2417},
        {"", "12,34", "DiscountAmt", "12.34", 1234, 11811, 2244},
        {"0", "130,45", "DiscountAmt", "130.45", 13045, 0, 0},  // the whole sum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent + "|" + c.amount);
        WriterRun x;
        runAs(Fmt::X84, x, discounted(c.percent, c.amount));
        ASSERT_FALSE(x.stopped) << ::testing::PrintToString(x.messages());
        EXPECT_FALSE(x.problems);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(x.out.data.c_str()));
        const pugi::xml_node totals = doc.child("GAEB").child("Award").child("BoQ").child("BoQInfo").child("Totals");
        std::vector<std::string> names;
        for (pugi::xml_node n : totals.children()) names.push_back(n.name());
        EXPECT_EQ(names, (std::vector<std::string>{"Total", c.element, "TotAfterDisc", "VAT", "TotalNet", "VATAmount",
                                                   "TotalGross"}));
        EXPECT_STREQ(totals.child("Total").text().get(), "130.45");
        EXPECT_EQ(totals.child(c.element.c_str()).text().get(), c.value);
        auto cents = [](long long v) {
            const long long a = v < 0 ? -v : v;
            return std::string(v < 0 ? "-" : "") + std::to_string(a / 100) + "." + (a % 100 < 10 ? "0" : "") +
                   std::to_string(a % 100);
        };
        EXPECT_EQ(totals.child("TotAfterDisc").text().get(), cents(c.after));
        EXPECT_EQ(totals.child("TotalNet").text().get(), cents(c.after));
        EXPECT_EQ(totals.child("VATAmount").text().get(), cents(c.vat));
        EXPECT_EQ(totals.child("TotalGross").text().get(), cents(c.after + c.vat));
        // the summary agrees with the file
        EXPECT_TRUE(x.summary.discountCarried);
        EXPECT_EQ(x.summary.beforeDiscountCents, 13045);
        EXPECT_EQ(x.summary.discountCents, c.discount);
        EXPECT_EQ(x.summary.discountShown, c.element == "DiscountPcnt" ? c.percent + " %" : "");
        EXPECT_EQ(x.summary.netCents, c.after);
        EXPECT_EQ(x.summary.vatCents, c.vat);
        // the discount rows are no items and no texts of the last one
        EXPECT_EQ(x.out.data.find("Nachlass"), std::string::npos);

        for (Fmt f : {Fmt::D84, Fmt::P84}) {
            WriterRun r;
            runAs(f, r, discounted(c.percent, c.amount));
            ASSERT_FALSE(r.stopped) << ::testing::PrintToString(r.messages());
            EXPECT_TRUE(r.problems) << name(f);
            EXPECT_THAT(r.messages(), ::testing::Contains(HasSubstr("hat kein Feld für einen Nachlass")));
            EXPECT_EQ(r.summary.netCents, 13045) << name(f);
            EXPECT_TRUE(r.summary.discountGiven);
            EXPECT_FALSE(r.summary.discountCarried);
            EXPECT_EQ(r.out.data.find("Nachlass"), std::string::npos);
            EXPECT_EQ(r.summary.positions, 2);
        }
    }
}

TEST(Discount, NoneGivenLeavesTheBillAsItWas) {
    WriterRun plain, empty;
    runAs(Fmt::X84, plain,
          sheetCsv("01.02.0010;*** Normalposition;4;m;25;100\n;Mauerwerk\n"
                   "01.02.0020;*** Normalposition;2;m;15,225;30,45\n;Putz\n"));
    runAs(Fmt::X84, empty, discounted("0", ""));
    ASSERT_FALSE(plain.stopped);
    ASSERT_FALSE(empty.stopped);
    EXPECT_EQ(plain.out.data, empty.out.data);
    EXPECT_FALSE(empty.summary.discountGiven);
    for (Fmt f : {Fmt::D84, Fmt::P84}) {
        WriterRun r;
        runAs(f, r, discounted("", "0,00"));
        EXPECT_FALSE(r.problems) << name(f) << ::testing::PrintToString(r.messages());
    }
}

TEST(Discount, AFaultyDiscountStopsTheRunNamingTheRow) {
    const std::string abort = "\n\nProgrammabbruch!";
    struct Case {
        std::string percent, amount, message;
    } cases[] = {
        {"3", "10",
         "In den Zeilen 14 und 15 ist ein Nachlass in Prozent und einer als Betrag angegeben; bitte nur "
         "einen von beiden." +
             abort},
        {"drei", "", "Der Nachlass in Prozent \"drei\" in der Zeile 14 ist keine Zahl." + abort},
        {"-3", "", "Der Nachlass in Prozent in der Zeile 14 ist negativ." + abort},
        {"100,5", "", "Der Nachlass in der Zeile 14 ist größer als 100 %." + abort},
    };
    for (const Case& c : cases)
        for (Fmt f : {Fmt::D84, Fmt::P84, Fmt::X84}) {
            WriterRun r;
            runAs(f, r, discounted(c.percent, c.amount));
            EXPECT_TRUE(r.stopped) << name(f) << c.percent;
            EXPECT_THAT(r.messages(), ::testing::Contains(c.message)) << name(f);
        }
    // more than the sum: a bid below zero (the other formats do not carry it)
    WriterRun r;
    runAs(Fmt::X84, r, discounted("", "1.000,00"));
    EXPECT_TRUE(r.stopped);
    EXPECT_THAT(r.messages(),
                ::testing::Contains("Der Nachlass 1000,00 ist größer als die Angebotssumme 130,45." + abort));
}

TEST(Discount, TheSummaryShowsTheSumsBeforeAndAfterIt) {
    gen::BidSummary s;
    s.positions = s.priced = 2;
    s.totalsKnown = true;
    s.discountGiven = s.discountCarried = true;
    s.discountShown = "3 %";
    s.beforeDiscountCents = 13045;
    s.discountCents = 391;
    s.netCents = 12654;
    s.vatCents = 2404;
    BidSettings b = defaultSettings();
    b.Currency = "EUR";
    b.OutputPath = "/tmp/a.x84";
    b.Kind = OutputKind::X84;
    const auto lines = summaryLines(s, b, RegionalSettings::german());
    EXPECT_THAT(lines, ::testing::IsSupersetOf({"Summe vor Nachlass: 130,45 EUR", "Nachlass (3 %): 3,91 EUR",
                                                "Summe nach Nachlass: 126,54 EUR", "Summe netto: 126,54 EUR",
                                                "Summe brutto: 150,58 EUR"}));
    s.discountCarried = false;
    s.netCents = 13045;
    const auto dropped = summaryLines(s, b, RegionalSettings::german());
    EXPECT_THAT(dropped, ::testing::Contains("Nachlass 3 %: nicht übergeben, das Format hat kein Feld dafür"));
    EXPECT_THAT(dropped, ::testing::Not(::testing::Contains(HasSubstr("nach Nachlass"))));
    // an amount is shown as money
    s.discountShown.clear();
    s.discountCents = 1234;
    EXPECT_THAT(summaryLines(s, b, RegionalSettings::german()),
                ::testing::Contains("Nachlass 12,34 EUR: nicht übergeben, das Format hat kein Feld dafür"));
    s.discountCarried = true;
    EXPECT_THAT(summaryLines(s, b, RegionalSettings::german()), ::testing::Contains("Nachlass: 12,34 EUR"));
}

}  // namespace
}  // namespace lv
