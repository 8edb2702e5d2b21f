/*
 * Checks the way of a message box from the MessageBox and AfxMessageBox calls to the service
 * installed in g_messageBoxes, and of the button ID back to the caller. ScriptedMessageBoxes is
 * such a service for its own lifetime: it records each request, hands out the queued answers in
 * order and restores the previous service at its end. What goes wrong is passed to a fail
 * function, here a collector whose list the tests examine. With no service installed, the text
 * goes to stderr and the default button answers.
 */
#include "platform/base/MessageBox.h"
#include "testing/platform/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plat {
namespace {

// Collects what the helper reports instead of aborting.
struct Problems {
    std::vector<std::string> list;
    // The returned function keeps a pointer to this object, and the helper may still report from
    // its destructor, so a Problems is declared before the helper that uses it.
    ScriptedMessageBoxes::FailFunction Collector() {
        return [this](const std::string& p) { list.push_back(p); };
    }
};

TEST(MessageBoxTest, ScriptedAnswersComeInOrderAndRequestsAreRecorded) {
    Problems problems;
    {
        // The helper lives in an inner scope because unused answers are reported only when it
        // ends; the list is checked after that.
        ScriptedMessageBoxes boxes(problems.Collector());
        boxes.Answer(IDCANCEL).Answer(IDYES);
        EXPECT_EQ(MessageBox(nullptr, "Remove the module?", "! Attention !",
                             MB_OKCANCEL | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND),
                  IDCANCEL);
        EXPECT_EQ(AfxMessageBox("Save the station?", MB_YESNO), IDYES);

        ASSERT_EQ(boxes.Count(), 2u);
        const MessageBoxRequest& first = boxes.Requests()[0];
        EXPECT_EQ(first.text, "Remove the module?");
        ASSERT_TRUE(first.caption.has_value());
        EXPECT_EQ(*first.caption, "! Attention !");
        EXPECT_EQ(first.type, MB_OKCANCEL | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
        // The type packs the buttons, the icon and further flags into one value, here 0x12011: the
        // low four bits give MB_OKCANCEL (0x1), the next four MB_ICONERROR (0x10).
        EXPECT_EQ(first.type & MB_TYPEMASK, MB_OKCANCEL);
        EXPECT_EQ(first.type & MB_ICONMASK, MB_ICONERROR);
        // AfxMessageBox shows the program's title: no caption of its own.
        EXPECT_FALSE(boxes.Last().caption.has_value());
        EXPECT_EQ(boxes.Last().text, "Save the station?");
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
    }
    EXPECT_TRUE(problems.list.empty());
}

TEST(MessageBoxTest, EmptyCaptionStaysEmptyAndNullCaptionMeansTheProgramTitle) {
    Problems problems;
    ScriptedMessageBoxes boxes(problems.Collector());
    boxes.Answer(IDOK).Answer(IDOK);
    MessageBox(nullptr, "text", "", MB_OK);
    MessageBox(nullptr, "text", nullptr, MB_OK);
    ASSERT_EQ(boxes.Count(), 2u);
    ASSERT_TRUE(boxes.Requests()[0].caption.has_value());
    EXPECT_EQ(*boxes.Requests()[0].caption, "");
    EXPECT_FALSE(boxes.Requests()[1].caption.has_value());
}

TEST(MessageBoxTest, TextFromTheStringTableWithItsIdAsHelpId) {
    Problems problems;
    ScriptedMessageBoxes boxes(problems.Collector());
    boxes.Answer(IDOK).Answer(IDOK);
    // The unsigned argument selects the overload that takes a string ID. Without a third argument
    // that ID is also the help ID; the 7 below replaces it.
    AfxMessageBox(61000u, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(boxes.Last().text, "Plain text");
    EXPECT_EQ(boxes.Last().helpId, 61000u);
    AfxMessageBox(61000u, MB_OK, 7u);
    EXPECT_EQ(boxes.Last().helpId, 7u);
}

TEST(MessageBoxTest, UnexpectedBoxIsReportedAndAnsweredWithTheDefaultButton) {
    Problems problems;
    {
        ScriptedMessageBoxes boxes(problems.Collector());
        // No answer is queued, so the second button of Yes/No, which MB_DEFBUTTON2 makes the
        // default, is returned. The box is recorded all the same.
        EXPECT_EQ(MessageBox(nullptr, "Delete?", "x", MB_YESNO | MB_DEFBUTTON2), IDNO);
        EXPECT_EQ(boxes.Count(), 1u);
    }
    ASSERT_EQ(problems.list.size(), 1u);
    EXPECT_NE(problems.list[0].find("unexpected message box \"Delete?\""), std::string::npos)
        << problems.list[0];
}

TEST(MessageBoxTest, AnswerThatIsNoButtonOfTheBoxIsReported) {
    Problems problems;
    ScriptedMessageBoxes boxes(problems.Collector());
    boxes.Answer(IDYES);
    // A box with only OK cannot return the queued IDYES: the mismatch is reported and the caller
    // gets the default, IDOK.
    EXPECT_EQ(MessageBox(nullptr, "Done", nullptr, MB_OK), IDOK);
    ASSERT_EQ(problems.list.size(), 1u);
    EXPECT_NE(problems.list[0].find("IDYES"), std::string::npos);
}

TEST(MessageBoxTest, UnusedAnswersAreReportedWhenTheHelperEnds) {
    Problems problems;
    {
        ScriptedMessageBoxes boxes(problems.Collector());
        boxes.Answer(IDOK);
    }
    ASSERT_EQ(problems.list.size(), 1u);
    EXPECT_NE(problems.list[0].find("never used"), std::string::npos);
}

TEST(MessageBoxDeathTest, DefaultFailureAbortsLoudly) {
    // The statement runs in a child process, so the abort does not end the test program; the text
    // is matched against what the child writes to stderr.
    EXPECT_DEATH(
        {
            ScriptedMessageBoxes boxes;
            MessageBox(nullptr, "nobody expects this", nullptr, MB_OK);
        },
        "unexpected message box \"nobody expects this\"");
}

TEST(MessageBoxTest, HelpersNestAndRestoreThePreviousService) {
    Problems problems;
    ScriptedMessageBoxes outer(problems.Collector());
    {
        ScriptedMessageBoxes inner(problems.Collector());
        EXPECT_EQ(g_messageBoxes.Installed(), &inner);
    }
    EXPECT_EQ(g_messageBoxes.Installed(), &outer);
}

TEST(MessageBoxTest, WithoutServiceTheTextGoesToStderrAndTheDefaultButtonAnswers) {
    // An installed service would take the boxes and leave stderr empty, so the test stops here if
    // an earlier one left its service behind.
    ASSERT_EQ(g_messageBoxes.Installed(), nullptr);
    ::testing::internal::CaptureStderr();
    const int a = MessageBox(nullptr, "No station found", "Search", MB_OKCANCEL | MB_DEFBUTTON2);
    const int b = AfxMessageBox("Saved", MB_OK);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(a, IDCANCEL);
    EXPECT_EQ(b, IDOK);
    EXPECT_NE(err.find("No station found"), std::string::npos) << err;
    EXPECT_NE(err.find("Search"), std::string::npos) << err;
    EXPECT_NE(err.find("Saved"), std::string::npos) << err;
}

struct DefaultCase {
    UINT type;
    int answer;
};

TEST(MessageBoxTest, DefaultButtonPerType) {
    // The MB_DEFBUTTON flag counts along the buttons of the type: the third of Yes/No/Cancel is
    // Cancel, the third of Abort/Retry/Ignore is Ignore. Icon and modality flags must not change
    // the answer.
    const DefaultCase cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK},  // beyond the buttons: the first
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_RETRYCANCEL | MB_TASKMODAL, IDRETRY},
    };
    for (const DefaultCase& c : cases) {
        EXPECT_EQ(MessageBoxDefaultAnswer(c.type), c.answer) << std::hex << c.type;
    }
}

}  // namespace
}  // namespace plat
