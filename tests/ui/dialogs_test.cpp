#include <gtest/gtest.h>

#include <sstream>

#include "platform/files.hpp"
#include "ui/dialogs.hpp"

// Line breaks inside a message stay as they are, and "\n\n" is added after each one. Only the
// error sets the problem flag here, not the information before it.
TEST(ConsoleDialogs, MessagesStandExactlyAsPassedOneParagraphEach) {
    std::ostringstream err;
    lv::ConsoleDialogs d(err);
    d.info("Konvertierung abgeschlossen.\n\nDas Programm wird jetzt beendet.");
    EXPECT_FALSE(d.problemsReported());
    d.error("x kann nicht geöffnet werden!");
    EXPECT_TRUE(d.problemsReported());
    EXPECT_EQ(err.str(),
              "Konvertierung abgeschlossen.\n\nDas Programm wird jetzt beendet.\n\n"
              "x kann nicht geöffnet werden!\n\n");
}

// The callback picks the answer from the question's text: only the first contains "Regelungen", so
// it yields true and "Ja", the second false and "Nein".
TEST(ConsoleDialogs, QuestionsFollowThePolicy) {
    std::ostringstream err;
    lv::ConsoleDialogs yes(err, [](const std::string& q) { return q.find("Regelungen") != std::string::npos; });
    EXPECT_TRUE(yes.askYesNo("Regelungen exportieren?"));
    EXPECT_FALSE(yes.askYesNo("Excel schliessen?"));
    EXPECT_EQ(err.str(), "Regelungen exportieren?\nJa\n\nExcel schliessen?\nNein\n\n");
}

// Only a "\r" without a "\n" after it is replaced: the one before "Das" becomes "\n", while the
// "\r\n" before "Ende" stays whole.
TEST(ConsoleDialogs, LoneCarriageReturnsBreakTheLineOnTheTerminal) {
    std::ostringstream err;
    lv::ConsoleDialogs d(err);
    d.warning("Es wurden fehlerhafte Sätze gefunden.\rDas Programm wird jetzt beendet.\r\nEnde");
    EXPECT_EQ(err.str(), "Es wurden fehlerhafte Sätze gefunden.\nDas Programm wird jetzt beendet.\r\nEnde\n\n");
}

TEST(ConsoleDialogs, StatusOnlyWhenVerbose) {
    std::ostringstream quiet, loud;
    // The third argument turns status output on; a status line ends in one "\n", without the blank
    // line that follows a message.
    lv::ConsoleDialogs q(quiet), l(loud, nullptr, true);
    q.setStatus("Layout-Formatierung..");
    l.setStatus("Layout-Formatierung..");
    EXPECT_EQ(quiet.str(), "");
    EXPECT_EQ(loud.str(), "Layout-Formatierung..\n");
}

TEST(RecordingDialogs, RecordsOrderAndAnswersFromQueue) {
    lv::RecordingDialogs d;
    d.answers = {true};
    d.setStatus("a");
    EXPECT_TRUE(d.askYesNo("q1"));
    EXPECT_FALSE(d.askYesNo("q2"));  // queue empty: default answer
    d.warning("w");
    d.beep();
    // Status, two questions, warning and beep make five, which puts the warning at index 3. ASSERT
    // stops the test before a shorter list is indexed.
    ASSERT_EQ(d.calls.size(), 5u);
    EXPECT_EQ(d.calls[3].messageKind, lv::MessageKind::Warning);
    EXPECT_EQ(d.messages(), std::vector<std::string>{"w"});
    EXPECT_EQ(d.questions(), (std::vector<std::string>{"q1", "q2"}));
    EXPECT_EQ(d.count(lv::RecordingDialogs::Kind::Beep), 1);
}

TEST(Failures, ContextClassNameAndMessage) {
    lv::FileError e("kaputt");
    EXPECT_EQ(lv::failureText("Prozedur sa21\n\n", e), "Prozedur sa21\n\nEDateiFehler : kaputt");
    std::out_of_range r("zu groß");
    EXPECT_EQ(lv::failureText("", r), "ERangeError : zu groß");
}

TEST(ForwardingDialogs, PassesEveryCallOnInOrderAndNotesProblems) {
    lv::RecordingDialogs target;
    target.answers = {true, false};
    lv::ForwardingDialogs d(target);
    d.setStatus("Lese..");
    d.setProgress(3, 10);
    d.info("Hinweis");
    d.setWaitBox("Bitte warten");
    EXPECT_FALSE(d.problemsReported());  // information is no problem
    EXPECT_TRUE(d.askYesNo("q1"));       // the target's answers come back
    EXPECT_FALSE(d.askYesNo("q2"));
    EXPECT_FALSE(d.problemsReported());  // nor is a question
    d.warning("w");
    EXPECT_TRUE(d.problemsReported());
    d.beep();
    d.pump();
    using K = lv::RecordingDialogs::Kind;
    const K kinds[] = {K::Status,   K::Progress, K::Message, K::WaitBox, K::Question,
                       K::Question, K::Message,  K::Beep,    K::Pump};
    ASSERT_EQ(target.calls.size(), std::size(kinds));
    for (std::size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(target.calls[i].kind, kinds[i]) << i;
    EXPECT_EQ(target.calls[1].position, 3);
    EXPECT_EQ(target.calls[1].maximum, 10);
    EXPECT_EQ(target.calls[2].messageKind, lv::MessageKind::Information);
    EXPECT_EQ(target.calls[6].messageKind, lv::MessageKind::Warning);
    EXPECT_EQ(target.statuses(), std::vector<std::string>{"Lese.."});
    EXPECT_EQ(target.messages(), (std::vector<std::string>{"Hinweis", "w"}));
    EXPECT_EQ(target.calls[3].text, "Bitte warten");

    lv::RecordingDialogs other;
    lv::ForwardingDialogs e(other);
    e.error("x");
    EXPECT_TRUE(e.problemsReported());
    EXPECT_EQ(other.messages(), std::vector<std::string>{"x"});
}
