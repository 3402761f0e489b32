// How the main window drives a conversion: when the reader starts and with
// which progress, the program to the front before every message, and the
// window's ending by what happened.
#include "gui/lvtab_run.hpp"
#include "gui_support.hpp"
#include "ui/dialogs.hpp"

using namespace lvtest;
using End = lv::gui::LvtabRunResult::End;

TEST(LvtabRun, ReaderStartProgressAndEndingByWhatHappened) {
    struct Case {
        const char* name;
        std::string bytes;
        int starts;  // times the reader-start hook ran
        End end;
        std::size_t messages;
        bool moving = false;  // the reader shows a moving bar instead of steps
    };
    // the smallest tenders with one position each
    const std::string d83 = "00        83" + std::string(50, ' ') + "11PPPP  I\r\n21012345   NNN" +
                            std::string(9, ' ') + "00000001000St\r\n99\r\n";
    const std::string p83 =
        "#begin[GAEB]\r\n[DP]83[end]\r\n#begin[LVInfo]\r\n#begin[LVGlied]\r\n[Typ]Position[end]\r\n"
        "[Laenge]4[end]\r\n#end[LVGlied]\r\n#end[LVInfo]\r\n#begin[Position]\r\n[OZ]0010[end]\r\n"
        "[Menge]1[end]\r\n#end[Position]\r\n#end[GAEB]\r\n";
    const std::string x84 =
        "<?xml version=\"1.0\"?><GAEB><Award><DP>84</DP><BoQ><BoQInfo><BoQBkdn><Type>Item</Type>"
        "<Length>2</Length></BoQBkdn></BoQInfo><BoQBody><Itemlist><Item ID=\"a\" RNoPart=\"1\">"
        "<Qty>1</Qty><UP>1</UP><IT>1</IT></Item></Itemlist></BoQBody></BoQ></Award></GAEB>";
    const Case cases[] = {
        {"lv.d83", d83, 1, End::Saved, 1},                       // the closing message
        {"alt.d83", "00        85\r\n", 0, End::NotStarted, 1},  // detection refuses the phase
        {"lv.p83", p83, 1, End::Saved, 1},
        {"alt.p83", "#begin[GAEB]\r\n", 1, End::OnlyQuit, 1},  // the reader refuses the phase
        // the XML reader refuses a missing exchange phase: only quitting is left
        {"lv.x83", "<?xml version=\"1.0\"?><GAEB/>", 1, End::OnlyQuit, 1, true},
        {"lv.x84", x84, 1, End::Saved, 1, true},
        {"leer.d83", "", 0, End::NotStarted, 1},  // no GAEB file
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string input = dir.write(c.name, c.bytes);
        lv::RecordingDialogs dlg;
        int starts = 0, showMe = 0;
        bool movingBar = true;
        std::string elapsed;
        lv::gui::LvtabRunHooks hooks;
        hooks.readerStarts = [&](bool moving, std::function<std::string()> clock) {
            ++starts;
            movingBar = moving;
            elapsed = clock();
            EXPECT_EQ(dlg.count(lv::RecordingDialogs::Kind::Progress), 0) << "before the first progress step";
        };
        hooks.showMe = [&] { ++showMe; };
        int finishing = 0;
        std::size_t messagesBeforeFinishing = 0;
        hooks.finishing = [&] {
            ++finishing;
            messagesBeforeFinishing = dlg.messages().size();
        };
        const lv::gui::LvtabRunResult r = lv::gui::runLvtabConversion(input, lv::ConverterOptions{}, dlg, hooks);
        EXPECT_EQ(starts, c.starts) << c.name;
        EXPECT_EQ(r.end, c.end) << c.name;
        EXPECT_EQ(dlg.messages().size(), c.messages) << c.name;
        EXPECT_EQ(showMe, static_cast<int>(c.messages)) << c.name;
        if (c.starts) {
            EXPECT_EQ(movingBar, c.moving) << c.name;  // GAEB 90 and GAEB 2000 step the bar, XML moves it
            EXPECT_EQ(elapsed, "0 Min : 0 Sek") << c.name;
        }
        // The window leaves its running state once the workbook is saved, before the final message.
        EXPECT_EQ(finishing, c.end == End::Saved ? 1 : 0) << c.name;
        if (finishing) {
            EXPECT_EQ(messagesBeforeFinishing, c.messages - 1) << c.name;
        }
        if (c.end == End::Saved) {
            EXPECT_EQ(r.workbook, dir.file("lv.xlsx")) << c.name;
            EXPECT_EQ(r.exitCode, 0) << c.name;
        } else {
            EXPECT_TRUE(r.workbook.empty()) << c.name;
            EXPECT_EQ(r.exitCode, 2) << c.name;
        }
    }
}
