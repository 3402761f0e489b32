// lvbid --batch end to end: without -o the bid goes beside the workbook
// under the extension of the format the first position number chose.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "support/temp_dir.hpp"
#include "support/xml_schema.hpp"
#include "support/test_locale.hpp"

namespace fs = std::filesystem;

namespace {

struct LvbidBatch : lv::testing::TempDirTest {
    const fs::path& dir = dir_;
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    int lvbid(const std::string& workbook, const std::string& more = {}) {
        const std::string cmd = "cd '" + dir.string() + "' && LC_ALL=" + lv::testing::testLocale() +
                                " SOURCE_DATE_EPOCH=1797249600 '" + std::string(LV_BINARY_DIR) + "/lvbid' --batch '" +
                                workbook + "' --bezeichnung Neubau --auftraggeber Stadt --bieter 'Bau GmbH' " + more +
                                " </dev/null >/dev/null 2>/dev/null";
        const int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // The same, with what it says on standard error.
    int lvbid(const std::string& workbook, const std::string& more, std::string& said) {
        const std::string cmd = "cd '" + dir.string() + "' && LC_ALL=" + lv::testing::testLocale() +
                                " SOURCE_DATE_EPOCH=1797249600 '" + std::string(LV_BINARY_DIR) + "/lvbid' --batch '" +
                                workbook + "' --bezeichnung Neubau --auftraggeber Stadt --bieter 'Bau GmbH' " + more +
                                " </dev/null >/dev/null 2>'" + (dir / "said.txt").string() + "'";
        const int st = std::system(cmd.c_str());
        said = lv::readFile((dir / "said.txt").string());
        fs::remove(dir / "said.txt");
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

// The title is row 1, rows 2 to 6 are empty, the column heads are row 7 and the position is row 8.
std::string workbook(const std::string& firstNumber) {
    return "Projektname:;Kita\n\n\n\n\n\nOrdnungszahl;Positionstext;Menge;ME;E-Preis;G-Preis\n" + firstNumber +
           ";Kurztext;1;m;2,00;2,00\n";
}

TEST_F(LvbidBatch, TheChosenFormatNamesTheBidBesideTheWorkbook) {
    // A first number of three parts leads to a .d84 bid, one of four parts to .p84.
    struct Case {
        const char* workbook;
        std::string firstNumber;
        std::vector<std::string> bids;  // after two runs
        std::string begins;
    } cases[] = {
        {"kurz.csv", "01.02.0010", {"kurz (2).d84", "kurz.d84"}, "00        84L"},
        {"lang.csv", "01.02.03.0010", {"lang (2).p84", "lang.p84"}, "#begin[GAEB]\r\n"},
    };
    for (const auto& c : cases) {
        write(c.workbook, workbook(c.firstNumber));
        EXPECT_EQ(lvbid(c.workbook), 0) << c.workbook;
        EXPECT_EQ(lvbid(c.workbook), 0) << c.workbook;  // an existing bid is never replaced
        for (const auto& bid : c.bids) {
            ASSERT_TRUE(fs::exists(dir / bid)) << bid;
            EXPECT_EQ(lv::readFile((dir / bid).string()).substr(0, c.begins.size()), c.begins) << bid;
        }
    }
    // Comparing the whole folder also shows that no temporary file stays behind.
    EXPECT_EQ(files(), (std::vector<std::string>{"kurz (2).d84", "kurz.csv", "kurz.d84", "lang (2).p84", "lang.csv",
                                                 "lang.p84"}));
}

// The exit status says what became of the bid: 0 written, 1 written with
// problems reported, 2 nothing written, 64 a wrong call.
TEST_F(LvbidBatch, ExitStatusAndTheDefaultFirstRow) {
    const std::string head = "Projektname:;Kita\n\n\n\n\n\nOrdnungszahl;Positionstext;Menge;ME;E-Preis;G-Preis\n";
    struct Case {
        const char* name;
        std::string rows;  // from row 8
        std::string more;
        int status;
        std::string bidStart;  // the first position record; empty: no bid
    } cases[] = {
        // Row 8 is a group heading: the first position is looked for from there on.
        {"gruppe.csv", ";LV-Gruppe 01\n;LV-Gruppe 01.02\n01.02.0010;K;1;m;2,00;2,00\n", "-o gruppe.d84", 0,
         "2301020010"},
        {"keine.csv", ";LV-Gruppe 01\n;Text\n", "-o keine.d84", 2, ""},
        {"zeile.csv", ";LV-Gruppe 01\n01.02.0010;K;1;m;2,00;2,00\n", "--zeile 8 -o zeile.d84", 2, ""},
        // a price that is no number: no bid in any format
        {"wort.csv", "01.02.0010;K;1;m;auf Anfrage;2,00\n", "-o wort.d84", 2, ""},
        {"wort.csv", "01.02.03.0010;K;1;m;auf Anfrage;2,00\n", "-o wort.p84", 2, ""},
        {"wort.csv", "01.02.03.0010;K;1;m;auf Anfrage;2,00\n", "-o wort.x84", 2, ""},
        // a total that is not quantity × unit price: no bid either
        {"falsch.csv", "01.02.0010;K;2;m;2,00;2,00\n", "-o falsch.d84", 2, ""},
        // a negative price: the bid, with a warning
        {"minus.csv", "01.02.0010;K;1;m;-2,00;-2,00\n01.02.0020;K;1;m;5,00;5,00\n", "-o minus.d84", 1,
         "2301020010 -00000002000"},
        // a negative quantity: the total has its own sign
        {"menge.csv", "01.02.0010;K;-1;m;2,00;-2,00\n01.02.0020;K;1;m;5,00;5,00\n", "-o menge.d84", 1,
         "2301020010  00000002000-000000000200"},
        {"marke.csv", "01.02.03.0010;K;1;m;2,00;2,00\n;Fuge [end] sauber\n", "-o marke.p84", 2, ""},
        {"marke.csv", "01.02.03.0010;K;1;m;2,00;2,00\n", "--zeile 1 -o marke.p84", 64, ""},
    };
    for (const auto& c : cases) {
        write(c.name, head + c.rows);
        const std::string out = c.more.substr(c.more.rfind(' ') + 1);
        EXPECT_EQ(lvbid(c.name, c.more), c.status) << c.rows;
        if (c.bidStart.empty()) {
            EXPECT_FALSE(fs::exists(dir / out)) << c.rows;
        } else {
            ASSERT_TRUE(fs::exists(dir / out)) << c.rows;
            const std::string bid = lv::readFile((dir / out).string());
            const std::size_t at = c.bidStart[0] == '2' ? bid.find("\r\n23") + 2 : 0;
            EXPECT_EQ(bid.substr(at, c.bidStart.size()), c.bidStart) << c.rows;
        }
        fs::remove(dir / out);
    }
}

// The run closes with what the bid holds; positions without a price are
// named and make it a warning, and so does a first row below positions.
TEST_F(LvbidBatch, TheSummaryIsTheLastLinesAndUnpricedPositionsWarn) {
    const std::string head = "Projektname:;Kita\n\n\n\n\n\nOrdnungszahl;Positionstext;Menge;ME;E-Preis;G-Preis\n";
    auto summary = [](const std::string& priced, const std::string& net, const std::string& vat,
                      const std::string& gross, const std::string& format, const std::string& file) {
        return "Zusammenfassung des Angebots:\nPositionen: 3, davon mit Einzelpreis: " + priced +
               "\nSumme netto: " + net + " Euro\nMehrwertsteuer (19 %): " + vat + " Euro\nSumme brutto: " + gross +
               " Euro\nFormat: " + format + "\nDatei: " + file + "\n\n";
    };
    struct Case {
        std::string rows, more;
        int status;
        std::string warning;  // "" = none
        std::string ends;
    } cases[] = {
        {"01.02.0010;K;2;m;1234,50;2469,00\n01.02.0020;K;1;St;0,00;0,00\n01.02.0030;K;3;m;10,00;30,00\n", "-o bid.d84",
         1, "1 von 3 Positionen hat keinen Einzelpreis (0 oder leer): 01.02.0020 (Zeile 9).\n\n",
         summary("2", "2.499,00", "474,81", "2.973,81", "GAEB 90 (.d84)", "bid.d84")},
        {"01.02.0010;K;2;m;1234,50;2469,00\n01.02.0020;K;1;St;5,00;5,00\n01.02.0030;K;3;m;10,00;30,00\n", "-o bid.x84",
         0, "", summary("3", "2.504,00", "475,76", "2.979,76", "GAEB DA XML (.x84)", "bid.x84")},
        {"01.02.0010;K;2;m;1234,50;2469,00\n01.02.0020;K;1;St;0;0\n01.02.0030;K;3;m;10,00;30,00\n",
         "--format p84 -o bid.p84", 1,
         "1 von 3 Positionen hat keinen Einzelpreis (0 oder leer): 01.02.0020 (Zeile 9).\n\n",
         summary("2", "2.499,00", "474,81", "2.973,81", "GAEB 2000 (.p84)", "bid.p84")},
    };
    for (const auto& c : cases) {
        write("mappe.csv", head + c.rows);
        std::string said;
        EXPECT_EQ(lvbid("mappe.csv", c.more, said), c.status) << c.more << "\n" << said;
        ASSERT_GE(said.size(), c.ends.size()) << said;
        EXPECT_EQ(said.substr(said.size() - c.ends.size()), c.ends) << said;
        if (!c.warning.empty()) {
            EXPECT_NE(said.find(c.warning), std::string::npos) << said;
        }
        EXPECT_EQ(said.find("keinen Einzelpreis") != std::string::npos, !c.warning.empty()) << said;
    }
    // a first row below the first position: the bid leaves out what is above
    write("mappe.csv", head + "01.02.0010;K;2;m;1,00;2,00\n01.02.0020;K;1;St;5,00;5,00\n");
    std::string said;
    EXPECT_EQ(lvbid("mappe.csv", "--zeile 9 -o unten.d84", said), 1) << said;
    EXPECT_NE(said.find("Über der gewählten Zeile 9 steht noch 1 Position (die erste in der Zeile 8); sie ist nicht "
                        "im Angebot.\n\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Positionen: 1, davon mit Einzelpreis: 1\n"), std::string::npos) << said;
}

TEST_F(LvbidBatch, FormatOptionAndOutputExtensionChooseTheFormat) {
    struct Case {
        std::string args;
        int status;
        std::string bid;  // "" = nothing written
        std::string begins;
    } cases[] = {
        {"--format x84", 0, "kurz.x84", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GAEB xmlns="},
        {"--format=P84", 0, "kurz.p84", "#begin[GAEB]\r\n"},
        {"--format d84", 0, "kurz.d84", "00        84L"},
        {"-o angebot.x84", 0, "angebot.x84", "<?xml"},
        {"-o angebot.P84", 0, "angebot.P84", "#begin[GAEB]\r\n"},
        {"--format x84 -o angebot.x84", 0, "angebot.x84", "<?xml"},
        // a bid goes only under a bid format's extension: never over the
        // workbook, the tender or any other file
        {"--format x84 -o angebot.txt", 2, "", ""},
        {"-o angebot.txt", 2, "", ""},
        {"-o kurz.csv", 2, "", ""},
        {"-o ausschreibung.d83", 2, "", ""},
        {"--format d84 -o angebot.x84", 64, "", ""},
        {"-o angebot.p84 --format x84", 64, "", ""},
        {"--format xml", 64, "", ""},
        {"--format", 64, "", ""},
    };
    write("kurz.csv", workbook("01.02.0010"));
    for (const auto& c : cases) {
        for (const auto& f : files())
            if (f != "kurz.csv") fs::remove(dir / f);
        EXPECT_EQ(lvbid("kurz.csv", c.args), c.status) << c.args;
        if (c.bid.empty()) {
            EXPECT_EQ(files(), std::vector<std::string>{"kurz.csv"}) << c.args;
            continue;
        }
        ASSERT_TRUE(fs::exists(dir / c.bid)) << c.args;
        const std::string bid = lv::readFile((dir / c.bid).string());
        EXPECT_EQ(bid.substr(0, c.begins.size()), c.begins) << c.args;
        if (c.begins.rfind("<?xml", 0) == 0) {
            EXPECT_EQ(lv::testing::x84SchemaFaults(bid, c.bid), std::vector<std::string>{}) << c.args;
        }
    }
}

}  // namespace

// Position numbers of more than 9 characters do not fit a .d84: asked for
// by --format or by -o, it is refused (exit 2, nothing written); the
// automatic choice and the other formats take them.
TEST_F(LvbidBatch, ANumberTooLongForTheD84IsRefusedWhicheverWayTheFormatIsAskedFor) {
    const std::string book =
        "Projektname:;Kita\n\n\n\n\n\nOrdnungszahl;Positionstext;Menge;ME;E-Preis;G-Preis\n"
        "01.01.0010;Kurztext;1;m;2,00;2,00\n01.02.01.0020;Kurztext;1;m;2,00;2,00\n";
    write("lang.csv", book);
    struct Case {
        std::string args;
        int status;
        std::string bid;
    } cases[] = {
        {"--format d84", 2, ""},
        {"-o angebot.d84", 2, ""},
        {"--format p84", 0, "lang.p84"},
        {"--format x84", 0, "lang.x84"},
    };
    for (const auto& c : cases) {
        for (const auto& f : files())
            if (f != "lang.csv") fs::remove(dir / f);
        EXPECT_EQ(lvbid("lang.csv", c.args), c.status) << c.args;
        std::vector<std::string> expected{"lang.csv"};
        if (!c.bid.empty()) expected.push_back(c.bid);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files(), expected) << c.args;
    }
}

// The bundled priced XML workbook remembers its tender: without --format and
// -o its bid is GAEB DA XML, byte for byte the bundled example bid.
TEST_F(LvbidBatch, NeverWritesOverItsWorkbookNorWaitsOnAPipe) {
    const std::string priced = workbook("01.02.0010");
    write("kurz.csv", priced);
    fs::create_symlink("kurz.csv", dir / "angebot.d84");  // a bid's name that is the workbook
    EXPECT_EQ(lvbid("kurz.csv", "-o angebot.d84"), 2);
    EXPECT_EQ(lv::readFile((dir / "kurz.csv").string()), priced);
    fs::remove(dir / "angebot.d84");
    ASSERT_EQ(::mkfifo((dir / "rohr.csv").c_str(), 0644), 0);
    EXPECT_EQ(lvbid("rohr.csv"), 2);  // refused at once instead of waiting for a writer
    EXPECT_EQ(files(), (std::vector<std::string>{"kurz.csv", "rohr.csv"}));
}

// Runs at the same time on one workbook each get a bid of their own.
TEST_F(LvbidBatch, RunsAtOnceKeepEveryBid) {
    std::string rows = "Projektname:;Kita\n\n\n\n\n\nOrdnungszahl;Positionstext;Menge;ME;E-Preis;G-Preis\n";
    for (int i = 1; i <= 3000; ++i) {
        char num[16];
        std::snprintf(num, sizeof num, "01.%02d.%04d", i / 1000 + 1, i % 1000 * 10 + 10);
        rows += std::string(num) + ";Mauerwerk " + std::to_string(i) + ";2;m;3,00;6,00\n";
    }
    write("viele.csv", rows);
    // started a little apart: some runs begin while others write, some
    // after a bid already has the first name
    const std::string cmd = "cd '" + dir.string() + "' && for i in 1 2 3 4 5; do LC_ALL=" + lv::testing::testLocale() +
                            " '" + std::string(LV_BINARY_DIR) +
                            "/lvbid' --batch viele.csv --bezeichnung N --auftraggeber S --bieter B "
                            "</dev/null >/dev/null 2>&1 & sleep 0.02; done; wait";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"viele (2).d84", "viele (3).d84", "viele (4).d84", "viele (5).d84",
                                                 "viele.csv", "viele.d84"}));
    for (const char* bid : {"viele.d84", "viele (2).d84", "viele (3).d84", "viele (4).d84", "viele (5).d84"})
        EXPECT_EQ(lv::readFile((dir / bid).string()), lv::readFile((dir / "viele.d84").string())) << bid;
}

TEST_F(LvbidBatch, TheBundledXmlWorkbookIsAnsweredInXmlAsTheExampleBid) {
    const fs::path examples = fs::path(LV_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "angebot_xml_bepreist.xlsx", dir / "mappe.xlsx");
    const std::string cmd = "cd '" + dir.string() + "' && LC_ALL=" + lv::testing::testLocale() +
                            " SOURCE_DATE_EPOCH=1797249600 '" + std::string(LV_BINARY_DIR) +
                            "/lvbid' --batch mappe.xlsx --bezeichnung 'Kita Sonnenblume' "
                            "--auftraggeber 'Stadt Günzburg' --bieter 'Bau GmbH Beispiel' --zeile 11"
                            " </dev/null >/dev/null 2>/dev/null";
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"mappe.x84", "mappe.xlsx"}));
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string bid = read(dir / "mappe.x84");
    EXPECT_FALSE(bid.empty());
    EXPECT_TRUE(bid == read(examples / "angebot_bepreist.x84"));
    EXPECT_EQ(lv::testing::x84SchemaFaults(bid, "mappe.x84"), std::vector<std::string>{});
}
