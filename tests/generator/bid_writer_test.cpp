// The bid-writer base: the order of a run, its error exits, progress, and
// the helpers every writer uses.
#include "generator/bid_writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/files.hpp"
#include "support/temp_dir.hpp"
#include "writer_support.hpp"

namespace lv {
namespace {

using lv::testing::defaultSettings;
using lv::testing::sheetCsv;
using Kind = RecordingDialogs::Kind;

// The ending the base adds to a message it builds itself; the header failure has a different
// ending and spells it out.
const std::string kAbort = "\n\nProgrammabbruch!";

// A writer that writes "H" as its header and the worksheet row of every
// table row, and fails where a test says.
class ProbeWriter : public gen::BidWriter {
public:
    ProbeWriter(const BidSettings& s, Dialogs& d, gen::RecordSink& out)
        : BidWriter(OutputKind::P84, s, kGerman, d, out) {}
    // HeaderThrows raises an ordinary exception, HeaderStops takes the error exit itself,
    // RowsThrow fails after the last row, and RowReportsProblem warns on each row and carries on.
    enum class Fault { None, HeaderThrows, HeaderStops, RowsThrow, RowReportsProblem };
    Fault fault = Fault::None;

private:
    void writeHeader(const std::string&, std::time_t) override {
        // Written before the fault, so the output proves that the header had been started when the
        // run stopped.
        out_.write("H");
        if (fault == Fault::HeaderThrows) throw std::runtime_error("kaputt");
        if (fault == Fault::HeaderStops) errorExit("eigene Meldung");
    }
    // Supplies just the first part of the message; the test expects the base to append the abort
    // text to it.
    std::string firstPositionMissing(const std::string& firstPosition) const override {
        return "fehlt " + firstPosition;
    }
    void writeRows() override {
        const int rows = table_->rowCount();
        // Continues from the RowIndex it finds and does not reset it: the run has already placed
        // it on the first position. Resetting it would write the heading rows as well.
        for (; RowIndex < rows; ++RowIndex) {
            progress();
            out_.write("|" + rowText());
            if (fault == Fault::RowReportsProblem) reportProblem("Warnung " + rowText());
        }
        // Thrown after the loop, so all rows are already in the sink and the expected output is
        // "H|8|9|10".
        if (fault == Fault::RowsThrow) throw std::out_of_range("zu groß");
    }
    // Static, so it exists before the base constructor is handed a reference to it; an ordinary
    // member would be constructed after the base.
    static inline const RegionalSettings kGerman = RegionalSettings::german();
};

// Members are initialised in the order of declaration, so settings, dialogs and out must stay
// above the writer that is built from them.
struct Probe {
    RecordingDialogs dialogs;
    gen::StringSink out;
    BidSettings settings = defaultSettings();
    ProbeWriter writer{settings, dialogs, out};
    PositionTable table;
    bool stopped = false;

    void run(ProbeWriter::Fault fault, const std::string& firstPosition = "01.0010") {
        // The three lines land in worksheet rows 8 to 10, below the heading rows that sheetCsv
        // puts on top.
        loadFromCsv(table, sheetCsv("01.0010;K;1;m;2;2\n;Text\n01.0020;K;1;m;2;2\n"), ';');
        writer.fault = fault;
        try {
            // Catches RunStopped alone; another exception type escapes and fails the test.
            writer.run(table, firstPosition, lv::testing::kNoon14Dec2026);
        } catch (const gen::RunStopped&) {
            stopped = true;
        }
    }
};

TEST(BidWriter, RunWritesHeaderThenRowsFromTheFirstPosition) {
    Probe p;
    p.run(ProbeWriter::Fault::None);
    EXPECT_FALSE(p.stopped);
    // The expected percentages count table rows from 0: worksheet row 8 is table row 7 of 10,
    // hence 70%, followed by 80% and 90%.
    EXPECT_EQ(p.out.data, "H|8|9|10");
    EXPECT_TRUE(p.dialogs.messages().empty());
    EXPECT_FALSE(p.writer.problemsReported());
    // Progress in the format's status line, once per whole percent, and full at the end.
    EXPECT_EQ(p.dialogs.statuses(),
              (std::vector<std::string>{"Erstelle P84.. 70%", "Erstelle P84.. 80%", "Erstelle P84.. 90%"}));
    ASSERT_FALSE(p.dialogs.calls.empty());
    EXPECT_EQ(p.dialogs.calls.back().kind, Kind::Progress);
    EXPECT_EQ(p.dialogs.calls.back().position, 100);
    EXPECT_EQ(p.dialogs.calls.back().maximum, 100);
}

TEST(BidWriter, EveryFaultEndsThroughTheErrorExitWithItsMessage) {
    struct Case {
        ProbeWriter::Fault fault;
        std::string firstPosition;
        std::string message;
        std::string written;
    } cases[] = {
        {ProbeWriter::Fault::HeaderThrows, "01.0010", "Fehler beim Erstellen von Kopfdaten!\rProgrammabbruch", "H"},
        // A header that has shown its own message is not reported twice.
        {ProbeWriter::Fault::HeaderStops, "01.0010", "eigene Meldung", "H"},
        {ProbeWriter::Fault::None, "09.0010", "fehlt 09.0010" + kAbort, "H"},
        {ProbeWriter::Fault::RowsThrow, "01.0010", "ERangeError : zu groß" + kAbort, "H|8|9|10"},
    };
    for (const auto& c : cases) {
        // A fresh probe for each case, as messages, output and the stopped flag accumulate.
        Probe p;
        p.run(c.fault, c.firstPosition);
        EXPECT_TRUE(p.stopped) << c.message;
        EXPECT_EQ(p.dialogs.messages(), std::vector<std::string>{c.message});
        // Also shows that a stopped run never goes on to the closing 100% progress call.
        EXPECT_EQ(p.dialogs.calls.back().kind, Kind::Message) << c.message;  // nothing after the message
        EXPECT_EQ(p.dialogs.calls.back().messageKind, MessageKind::Error);
        EXPECT_EQ(p.out.data, c.written);
    }
}

TEST(BidWriter, ReportedProblemsAreWarningsAndTheRunGoesOn) {
    Probe p;
    p.run(ProbeWriter::Fault::RowReportsProblem);
    EXPECT_FALSE(p.stopped);
    EXPECT_TRUE(p.writer.problemsReported());
    EXPECT_EQ(p.dialogs.messages(), (std::vector<std::string>{"Warnung 8", "Warnung 9", "Warnung 10"}));
    for (const auto& c : p.dialogs.calls) {
        if (c.kind != Kind::Message) continue;
        EXPECT_EQ(c.messageKind, MessageKind::Warning);
    }
}

TEST(PositionLevels, AreaLevelsUpToTheLimitThenTheRest) {
    struct Case {
        const char* number;
        int areas;
        // Length of each area level, with 0 for unused ones. "1.2.3.4.5.6" with a limit of 4 fills
        // four levels of length 1 and leaves "5.6", 3 characters, as the position.
        std::vector<int> area;
        int position;
    } cases[] = {
        {"01.02.0010", 4, {2, 2, 0, 0}, 4},
        {"1.2.3.4.5.6", 4, {1, 1, 1, 1}, 3},  // the rest keeps its points
        {"1.2.3.4.5.6", 7, {1, 1, 1, 1, 1, 0, 0}, 1},
        {"0010", 7, {0, 0, 0, 0, 0, 0, 0}, 4},
        {"", 4, {0, 0, 0, 0}, 0},
        {"Ä1.22.", 4, {2, 2, 0, 0}, 0},  // characters, not bytes
    };
    for (const auto& c : cases) {
        const gen::Levels l = gen::positionLevels(c.number, c.areas);
        // Compares as many levels as the case lists; entries beyond that are not checked.
        for (std::size_t i = 0; i < c.area.size(); ++i) EXPECT_EQ(l.area[i], c.area[i]) << c.number << " " << i;
        EXPECT_EQ(l.position, c.position) << c.number;
    }
}

TEST(PositionNumber, OnOneLineWithoutPoints) {
    EXPECT_EQ(gen::withoutPoints("01.02.0010"), "01020010");
    // The point goes, and the CR LF pair becomes a single blank.
    EXPECT_EQ(gen::withoutPoints("01.\r\n02"), "01 02");
    EXPECT_EQ(gen::withoutPoints("..."), "");
}

TEST(Markers, ShortTextsKeepAreaHeadingsTextRowsDropEveryMarkerAlternativesByKind) {
    struct Case {
        const char* text;
        bool shortText, textRow;
        bool alternative = false;
    } cases[] = {
        {"*** Normalposition, Typ NNN", true, true},
        {"*** Bedarfsposition ohne G-Preis, Typ NEN", true, true},
        {"*** Alternativposition", true, true, true},
        {"*** Alternativposition, Typ ANN", true, true, true},
        {"*** Normalposition (Alternative)", true, true, true},
        {"*** Bedarfsposition mit G-Preis (Alternative)", true, true, true},
        {"Alternative (Alternative)", false, false},
        {"*** Grundposition", true, true},
        {"*** Leitende Position", true, true},
        {"LV-Gruppe 01", true, true},
        {"Unterbereich 01.02", true, true},
        {"LV-Bereich 01.03 Ausbau", false, true},
        {"Mauerwerk aus Kalksandstein", false, false},
        {"*** Angebotsposition", true, true},
        {"*** Pauschalposition", true, true},
        {"*** Stundenlohnposition, pauschal", true, true},
        {"*** Nicht angebotene Position", true, true},
        {"*** Bedarfsposition mit G-Preis, Stundenlohn", true, true},
        {"*** Zuschlagsposition", true, true},
        {"*** Normalposition (entfällt)", true, true, true},
        {"Der Bereich (entfällt)", false, false},
        {"*** Sonderposition", false, false},
        {"LV-Nummer", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gen::isShortTextMarker(c.text), c.shortText) << c.text;
        EXPECT_EQ(gen::isTextRowMarker(c.text), c.textRow) << c.text;
        EXPECT_EQ(gen::isAlternativeMarker(c.text), c.alternative) << c.text;
        EXPECT_EQ(gen::isMarkupMarker(c.text), std::string_view(c.text).find("Zuschlag") != std::string_view::npos)
            << c.text;
    }
}

TEST(FileSink, PiecesOfEverySizeReachTheFileInOrder) {
    // below, at and above the buffer, and pieces that just overflow it
    const std::size_t k = gen::FileSink::kBuffer;
    // Neighbouring sizes matter too: k - 6 and 7 add up to k + 1, one over the buffer, while 1 and
    // k - 1 fill it exactly.
    const std::size_t sizes[] = {10, k + 7000, 5, k, k - 6, 7, 1, k - 1, 2};
    lv::testing::TempDir dir("filesink");
    const std::string path = dir.file("angebot.d84");
    std::string expected;
    {
        AtomicFile file(path, false);
        gen::FileSink sink(file);
        char c = 'a';
        for (std::size_t n : sizes) {
            const std::string piece(n, c);
            // Each piece has its own letter, so swapped, lost or repeated pieces change the
            // content even where the total length stays the same.
            c = c == 'z' ? 'a' : static_cast<char>(c + 1);
            sink.write(piece);
            expected += piece;
        }
        // Must come before commit, or bytes still held in the sink's buffer would be missing from
        // the committed file.
        sink.flush();
        file.commit();
    }
    // Compared as a bool, so a failure does not print both long contents.
    EXPECT_TRUE(readFile(path) == expected);
}

}  // namespace
}  // namespace lv
