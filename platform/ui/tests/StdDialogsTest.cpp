// Message boxes and file dialogs answered by the test driver, the wait cursor, and the
// scripted driver's own checks.

#include <QCursor>
#include <QGuiApplication>

#include <string>
#include <vector>

#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/StdDialogs.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/platform/ScriptedUi.h"

namespace {

using uitest::UiTest;

// Opens message boxes, file dialogs and the wait cursor as the program does and checks what
// callers get back. The modal calls do not return until the box is answered, so a test first
// queues handlers on a ScriptedUi, or installs a driver of its own, and only then makes the call.
// The handler runs while the box is open, checks what it shows and answers it; the test then
// checks the returned button or path. Problems the scripted driver finds go to the callback given
// at its construction.
class StdDialogsTest : public UiTest {
protected:
    // AfxMessageBox takes its caption from this title, so the caption check depends on this text.
    CWinApp app_{"Station Tool"};
};

// In four of the six cases the answer differs from the default button, so a box that merely
// returned its default would fail there. The buttons are compared as a vector, so their order
// counts too.
struct BoxCase {
    UINT type;
    std::vector<int> buttons;
    int defaultButton;
    int answer;
};

class MessageBoxTest : public StdDialogsTest, public testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxTest, ShownBoxIsAnsweredByTheDriver) {
    const BoxCase& c = GetParam();
    plat::ScriptedUi ui(Fail());
    ui.OnMessageBox([&](plat::MessageBoxDriver& box) {
        EXPECT_TRUE(box.IsOpen());
        EXPECT_EQ(box.Text(), "Save the station?\nIt was changed.");
        EXPECT_EQ(box.Caption(), "! Attention !");
        EXPECT_EQ(box.Buttons(), c.buttons);
        EXPECT_EQ(box.DefaultButton(), c.defaultButton);
        // The press closes the box at once, while the handler is still running; the check after it
        // relies on that.
        box.Press(c.answer);
        EXPECT_FALSE(box.IsOpen());
    });
    EXPECT_EQ(MessageBox(nullptr, "Save the station?\nIt was changed.", "! Attention !", c.type), c.answer);
}

// MB_DEFBUTTON2 moves the default to the second button: of OK and Cancel it is Cancel. The cases
// without such a flag expect the first button.
INSTANTIATE_TEST_SUITE_P(
    Types, MessageBoxTest,
    testing::Values(BoxCase{MB_OK | MB_ICONINFORMATION, {IDOK}, IDOK, IDOK},
                    BoxCase{MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDOK},
                    BoxCase{MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES, IDNO},
                    BoxCase{MB_YESNOCANCEL | MB_ICONWARNING, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL},
                    BoxCase{MB_RETRYCANCEL | MB_ICONERROR | MB_TASKMODAL, {IDRETRY, IDCANCEL}, IDRETRY, IDRETRY},
                    BoxCase{MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDABORT, IDIGNORE}));

// Offscreen with no driver nobody can press a button: the box does not wait, its text goes to
// stderr and it answers its default button.
TEST_P(MessageBoxTest, OffscreenWithoutADriverAnswersTheDefault) {
    // An assertion, not an expectation: on another platform the box could wait for a person and
    // the test would hang.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    const BoxCase& c = GetParam();
    testing::internal::CaptureStderr();
    const int answer = MessageBox(nullptr, "Save the station?", "! Attention !", c.type);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.defaultButton);
    EXPECT_NE(said.find("Save the station?"), std::string::npos) << said;
}

TEST_F(StdDialogsTest, AfxMessageBoxHasTheProgramTitleAndCancelStandsForOkInAnOkBox) {
    plat::ScriptedUi ui(Fail());
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Caption(), "Station Tool");
        box.Press(IDCANCEL);  // Escape on a box with only OK
    });
    // Handlers are used in the order they were queued, so this one gets the "Really?" box. It must
    // still press No at the end, or the box would count as left open.
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        box.Press(IDCANCEL);
        EXPECT_TRUE(box.IsOpen()) << "a yes/no box cannot be cancelled";
        box.Press(IDNO);
    });
    EXPECT_EQ(AfxMessageBox("Done.", MB_OK), IDOK);
    EXPECT_EQ(AfxMessageBox("Really?", MB_YESNO), IDNO);
    EXPECT_EQ(ui.PendingHandlers(), 0u);
}

// A window whose posted message answers the open message box.
class Answerer : public CWnd {
public:
    HWND box = nullptr;
    int ticks = 0;

protected:
    // The posted WPARAM is the button's id. Sent on as WM_COMMAND with a zero high word, it reads
    // as a click on that button.
    afx_msg LRESULT OnAnswer(WPARAM answer, LPARAM) {
        ::SendMessage(box, WM_COMMAND, answer, 0);
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR) { ++ticks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Answerer, CWnd)
ON_MESSAGE(WM_USER + 30, OnAnswer)
ON_WM_TIMER()
END_MESSAGE_MAP()

// Leaves the box open and lets a posted message answer it from the box's own loop.
class PostingDriver : public plat::IUiDriver {
public:
    explicit PostingDriver(Answerer& a) : answerer(a) {}
    void DialogOpened(plat::DialogDriver&) override {}
    void FileDialogOpened(plat::FileDialogDriver&) override {}
    // Returns without pressing anything, so the box can only be answered if its own loop delivers
    // the posted message. The window is stored before posting because OnAnswer sends to it.
    void MessageBoxOpened(plat::MessageBoxDriver& box) override {
        answerer.box = box.Window();
        answerer.PostMessage(WM_USER + 30, IDNO);
    }
    // Not owned: the window must outlive the driver, so the test declares it first.
    Answerer& answerer;
    plat::ScopedInstall<plat::IUiDriver> install{plat::g_uiDriver, this};
};

TEST_F(StdDialogsTest, PostedMessagesAndTimersRunWhileAMessageBoxWaits) {
    Answerer answerer;
    ASSERT_TRUE(answerer.CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // The clock moves the full 100 before the box opens, so the timer is already due but has not
    // run. The single tick therefore comes from the box's loop.
    answerer.SetTimer(1, 100);
    clock_.Advance(100);
    PostingDriver driver(answerer);
    EXPECT_EQ(AfxMessageBox("Go on?", MB_YESNO), IDNO);
    EXPECT_EQ(answerer.ticks, 1) << "the due timer ran in the box's loop";
}

TEST_F(StdDialogsTest, FileFilterInThePlatformForm) {
    // Names and patterns alternate between the bars. The space after the semicolon in "*.txt;
    // *.csv" is dropped, and the closing double bar adds no fourth filter.
    const std::vector<plat::FileFilter> filters =
        plat::ParseFileFilter("Station files (*.rsx)|*.rsx|Texts (*.txt;*.csv)|*.txt; *.csv|All files|*.*||");
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0].name, "Station files (*.rsx)");
    EXPECT_EQ(filters[0].patterns, std::vector<CString>{"*.rsx"});
    EXPECT_EQ(filters[1].patterns, (std::vector<CString>{"*.txt", "*.csv"}));
    EXPECT_EQ(filters[2].name, "All files");
    EXPECT_TRUE(plat::ParseFileFilter(nullptr).empty());
    // A name whose pattern part is empty yields no filter at all.
    EXPECT_EQ(plat::ParseFileFilter("No patterns|").size(), 0u);
}

struct FileCase {
    const char* answer;
    const char* path;
    const char* title;
    const char* ext;
};

class FileDialogTest : public StdDialogsTest, public testing::WithParamInterface<FileCase> {};

TEST_P(FileDialogTest, AnswerGetsTheDefaultExtensionWhenItHasNone) {
    const FileCase& c = GetParam();
    CFileDialog dlg(FALSE, "rsx", "*.rsx", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "Station files (*.rsx)|*.rsx|All files|*.*||");
    dlg.m_ofn.lpstrTitle = "Save station";
    plat::ScriptedUi ui(Fail());
    ui.OnFileDialog([&](plat::FileDialogDriver& d) {
        EXPECT_FALSE(d.Request().open);
        EXPECT_EQ(d.Request().title, "Save station");
        EXPECT_EQ(d.Request().fileName, "*.rsx");
        EXPECT_EQ(d.Request().defaultExt, "rsx");
        EXPECT_EQ(d.Request().filters.size(), 2u);
        EXPECT_TRUE(d.Request().flags & OFN_OVERWRITEPROMPT);
        d.Answer(c.answer);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), c.path);
    EXPECT_EQ(dlg.GetFileTitle(), c.title);
    EXPECT_EQ(dlg.GetFileExt(), c.ext);
}

// Only a dot in the last path part counts as an extension. In "/data/v1.2/unit7" the dot belongs
// to the folder, so ".rsx" is added; "unit7.bak" keeps its own.
INSTANTIATE_TEST_SUITE_P(Names, FileDialogTest,
                         testing::Values(FileCase{"/data/plant/unit7", "/data/plant/unit7.rsx", "unit7", "rsx"},
                                         FileCase{"/data/plant/unit7.bak", "/data/plant/unit7.bak", "unit7", "bak"},
                                         FileCase{"/data/v1.2/unit7", "/data/v1.2/unit7.rsx", "unit7", "rsx"}));

TEST_F(StdDialogsTest, CancelledFileDialogAnswersCancel) {
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "Texts|*.txt||");
    plat::ScriptedUi ui(Fail());
    ui.CancelFileDialog();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetPathName(), "");
}

TEST_F(StdDialogsTest, WaitCursorIsCountedOverTheProgram) {
    EXPECT_EQ(plat::WaitCursorCount(), 0);
    {
        CWaitCursor outer;
        // With no override cursor set, the arrow stands in, so the check fails instead of
        // dereferencing null.
        EXPECT_EQ(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                  Qt::WaitCursor);
        // The count goes from 1 to 2 and back to 1: an inner pair must not take away the outer
        // wait cursor.
        app_.BeginWaitCursor();
        app_.EndWaitCursor();
        EXPECT_EQ(plat::WaitCursorCount(), 1);
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(plat::WaitCursorCount(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    app_.EndWaitCursor();  // an end without a begin does nothing
    EXPECT_EQ(plat::WaitCursorCount(), 0);
}

TEST_F(StdDialogsTest, ScriptedDriverReportsWhatNobodyExpected) {
    // Declared outside the block because the driver's last report comes when it is destroyed.
    std::vector<std::string> problems;
    {
        plat::ScriptedUi ui([&](const std::string& p) { problems.push_back(p); });
        ui.OnMessageBox([](plat::MessageBoxDriver&) {});  // leaves the box open
        // The second box finds this file dialog handler next in the queue. That gives three
        // reports: the wrong kind of window, the box left open, and, at the end, the handler never
        // used. With the first box left open, that makes four.
        ui.OnFileDialog([](plat::FileDialogDriver&) {});
        EXPECT_EQ(AfxMessageBox("First", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL) << "closed with its default";
        EXPECT_EQ(AfxMessageBox("Second", MB_OK), IDOK);
    }
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_NE(problems[0].find("left open"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("another kind of window"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("left open"), std::string::npos) << problems[2];
    EXPECT_NE(problems[3].find("never used"), std::string::npos) << problems[3];
}

}  // namespace
