// Messages, command routing, timers and the loops that pump them.

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/App.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/platform/ScriptedMessageBoxes.h"

namespace {

using uitest::UiTest;

// Follows messages, commands, timers and quits from their sender to a window's handlers. The
// handlers of a recording window append lines to its log, and tests compare that log with the
// expected order. A sent message runs its handler before SendMessage returns; posted messages and
// due timers wait until the test pumps with PumpMessages, DispatchOne or the application's Run.
// Time comes from the fixture's virtual clock, which moves when a test advances it or pumps for a
// length of time; only the test of Run installs a real clock.
constexpr UINT ID_CMD_SAVE = 32771;
constexpr UINT ID_CMD_OTHER = 32772;
constexpr UINT WM_STEP = WM_USER + 1;
constexpr UINT WM_NEXT = WM_USER + 2;
constexpr UINT WM_LAST = WM_USER + 3;

// A window that writes down what reaches it.
class RecordingWnd : public CWnd {
public:
    std::vector<std::string> log;
    bool saveEnabled = true;
    bool hasUpdateHandler = true;
    bool failStep = false;  // the step's handler throws

    BOOL CreateHidden() { return CreateEx(0, nullptr, "recorder", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0); }

protected:
    afx_msg void OnSave() { log.push_back("save"); }
    afx_msg void OnOther() { log.push_back("other"); }
    afx_msg void OnUpdateSave(CCmdUI* ui) { ui->Enable(saveEnabled); }
    // The two posts stand between the "begins" and "ends" lines, so the log would show it if
    // posting ran a handler inline. The result 42 differs from the 0 that a failed or
    // undeliverable send gives.
    afx_msg LRESULT OnStep(WPARAM w, LPARAM) {
        // Throws before anything is logged or posted, so a failed step leaves both the log and the
        // queue as they were.
        if (failStep) throw std::runtime_error("step " + std::to_string(w) + " failed");
        log.push_back("step " + std::to_string(w) + " begins");
        PostMessage(WM_NEXT, w);
        PostMessage(WM_LAST, w);
        log.push_back("step " + std::to_string(w) + " ends");
        return 42;
    }
    afx_msg LRESULT OnNext(WPARAM w, LPARAM) {
        log.push_back("next " + std::to_string(w));
        return 0;
    }
    afx_msg LRESULT OnLast(WPARAM w, LPARAM) {
        log.push_back("last " + std::to_string(w));
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR id) { log.push_back("timer " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

// ID_CMD_OTHER has a handler but no update entry, so its state rests on the handler alone, while
// ID_CMD_SAVE asks OnUpdateSave.
BEGIN_MESSAGE_MAP(RecordingWnd, CWnd)
ON_COMMAND(ID_CMD_SAVE, OnSave)
ON_COMMAND(ID_CMD_OTHER, OnOther)
ON_UPDATE_COMMAND_UI(ID_CMD_SAVE, OnUpdateSave)
ON_MESSAGE(WM_STEP, OnStep)
ON_MESSAGE(WM_NEXT, OnNext)
ON_MESSAGE(WM_LAST, OnLast)
ON_WM_TIMER()
END_MESSAGE_MAP()

class MessagesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A failed creation is fatal here, so the test bodies can use the window without checking
        // it again.
        ASSERT_TRUE(wnd_.CreateHidden());
    }
    RecordingWnd wnd_;
};

// A handler that throws ends its own message, not the program: the sender gets 0, the failure
// is shown in an error box, and the window handles the next message as before.
TEST_F(MessagesTest, AHandlerThatThrowsEndsItsMessageOnly) {
    plat::ScriptedMessageBoxes boxes([](const std::string& problem) { ADD_FAILURE() << problem; });
    // The answer is queued before the send because the error box opens while SendMessage is still
    // running.
    boxes.Answer(IDOK);
    wnd_.failStep = true;
    EXPECT_EQ(wnd_.SendMessage(WM_STEP, 1), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "The action could not be completed: step 1 failed");
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(wnd_.log.empty());
    wnd_.failStep = false;
    EXPECT_EQ(wnd_.SendMessage(WM_STEP, 2), 42);
    EXPECT_EQ(wnd_.log.front(), "step 2 begins");
}

// One way of issuing ID_CMD_SAVE: posted or sent, with OnUpdateSave reporting it enabled or not,
// and the whole log expected afterwards.
struct CommandCase {
    const char* name;
    bool post;
    bool enabled;
    std::vector<std::string> expected;
};

class CommandRoutingTest : public MessagesTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(CommandRoutingTest, DisabledCommandIsDroppedWhetherSentOrPosted) {
    const CommandCase& c = GetParam();
    wnd_.saveEnabled = c.enabled;
    if (c.post) {
        EXPECT_TRUE(wnd_.PostMessage(WM_COMMAND, ID_CMD_SAVE, 0));
        EXPECT_TRUE(wnd_.log.empty()) << "a posted command waits for the loop";
        // A length of 0 delivers what already waits without moving the clock; true means that no
        // quit ended the pump.
        EXPECT_TRUE(plat::PumpMessages(0));
    } else {
        wnd_.SendMessage(WM_COMMAND, ID_CMD_SAVE, 0);
    }
    EXPECT_EQ(wnd_.log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    SendAndPost, CommandRoutingTest,
    testing::Values(CommandCase{"SentEnabled", false, true, {"save"}}, CommandCase{"SentDisabled", false, false, {}},
                    CommandCase{"PostedEnabled", true, true, {"save"}}, CommandCase{"PostedDisabled", true, false, {}}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

TEST_F(MessagesTest, CommandWithoutUpdateHandlerRunsAndStateIsQueried) {
    wnd_.SendMessage(WM_COMMAND, ID_CMD_OTHER, 0);
    EXPECT_EQ(wnd_.log, std::vector<std::string>{"other"});

    // The flag is read by OnUpdateSave at each query, so flipping it changes the next answer with
    // no message in between.
    wnd_.saveEnabled = false;
    EXPECT_FALSE(plat::QueryCommandState(&wnd_, ID_CMD_SAVE).enabled);
    wnd_.saveEnabled = true;
    EXPECT_TRUE(plat::QueryCommandState(&wnd_, ID_CMD_SAVE).enabled);
}

// A command that no handler on the route carries shows disabled, as a menu shows it; one with a
// handler and no update rule shows enabled.
TEST_F(MessagesTest, ACommandNoHandlerCarriesIsDisabled) {
    constexpr UINT kNobodysCommand = 0x7E00;
    EXPECT_FALSE(plat::QueryCommandState(&wnd_, kNobodysCommand).enabled);
    EXPECT_TRUE(plat::QueryCommandState(&wnd_, ID_CMD_OTHER).enabled);
}

TEST_F(MessagesTest, PostedMessagesArriveInOrderAfterTheSenderReturns) {
    EXPECT_EQ(wnd_.SendMessage(WM_STEP, 1), 42) << "SendMessage answers the handler's result at once";
    EXPECT_EQ(plat::PostedMessageCount(), 2u);
    // The queue now holds next 1, last 1 and step 2. The first pump runs these three, and step 2
    // posts next 2 and last 2, which the second pump delivers.
    wnd_.PostMessage(WM_STEP, 2);
    EXPECT_TRUE(plat::PumpMessages(0));
    // Messages posted while the round ran wait for the next round.
    EXPECT_TRUE(plat::PumpMessages(0));
    EXPECT_EQ(wnd_.log, (std::vector<std::string>{"step 1 begins", "step 1 ends", "next 1", "last 1", "step 2 begins",
                                                  "step 2 ends", "next 2", "last 2"}));
}

TEST_F(MessagesTest, MessagesForADestroyedWindowAreDropped) {
    // The checks after DestroyWindow address the window by its old handle, so it is saved while
    // the window still exists.
    const HWND h = wnd_.m_hWnd;
    // This post succeeds while the window lives, so it tests that an already queued message is
    // dropped too, not just that later posts are refused.
    wnd_.PostMessage(WM_NEXT, 7);
    wnd_.SetTimer(1, 100);
    wnd_.DestroyWindow();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(::PostMessage(h, WM_NEXT, 8, 0));
    EXPECT_EQ(::SendMessage(h, WM_STEP, 9, 0), 0);
    // Five intervals of the 100 ms timer pass, so a timer that outlived its window would be due by
    // now.
    clock_.Advance(500);
    EXPECT_TRUE(plat::PumpMessages(0));
    EXPECT_TRUE(wnd_.log.empty());
    EXPECT_EQ(plat::NextTimerDueIn(), -1) << "the window's timers died with it";
}

TEST_F(MessagesTest, TimerFiresOnTheVirtualClockAfterItsInterval) {
    ASSERT_EQ(wnd_.SetTimer(5, 1000), 5u);
    // The virtual clock starts at 1000, so the timer is due at 2000 and this stops at 1999.
    clock_.Advance(999);
    EXPECT_TRUE(plat::PumpMessages(0));
    EXPECT_TRUE(wnd_.log.empty()) << "not before the interval";
    clock_.Advance(1);
    EXPECT_TRUE(plat::PumpMessages(0));
    EXPECT_EQ(wnd_.log, std::vector<std::string>{"timer 5"});

    // Three intervals without a loop give one WM_TIMER, and the interval starts again then.
    wnd_.log.clear();
    // The clock goes from 2000 to 5000. The due times at 3000 and 4000 are not made up for, and
    // the next one is 6000, counted from this delivery.
    clock_.Advance(3000);
    EXPECT_TRUE(plat::PumpMessages(0));
    EXPECT_EQ(wnd_.log, std::vector<std::string>{"timer 5"});
    // Now 5999, one millisecond short of the next due time.
    clock_.Advance(999);
    EXPECT_TRUE(plat::PumpMessages(0));
    EXPECT_EQ(wnd_.log.size(), 1u);

    // Pumping for a while fires it at each interval (at 6000, 7000 and 8000).
    wnd_.log.clear();
    // Pumping for a length moves the virtual clock itself, here from 5999 to 8999, and stops at
    // each due time on the way.
    EXPECT_TRUE(plat::PumpMessages(3000));
    EXPECT_EQ(wnd_.log, (std::vector<std::string>{"timer 5", "timer 5", "timer 5"}));

    EXPECT_TRUE(wnd_.KillTimer(5));
    // The second call finds no timer with this id and says so.
    EXPECT_FALSE(wnd_.KillTimer(5));
    wnd_.log.clear();
    clock_.Advance(5000);
    EXPECT_TRUE(plat::PumpMessages(0));
    EXPECT_TRUE(wnd_.log.empty());
}

TEST_F(MessagesTest, SettingATimerAgainRestartsItAndHandPostedTimerMessagesReachOnTimer) {
    wnd_.SetTimer(2, 500);
    clock_.Advance(400);
    // Setting the same id at 400 moves the due time from 500 to 900, so nothing fires at 800.
    wnd_.SetTimer(2, 500);
    clock_.Advance(400);
    EXPECT_TRUE(plat::PumpMessages(0));
    EXPECT_TRUE(wnd_.log.empty());
    // No timer 9 was set: OnTimer gets its id from the message's wParam, whoever posted it.
    wnd_.PostMessage(WM_TIMER, 9);
    EXPECT_TRUE(plat::PumpMessages(0));
    EXPECT_EQ(wnd_.log, std::vector<std::string>{"timer 9"});
}

TEST_F(MessagesTest, TimerWithoutWindowCallsItsProcedure) {
    // A lambda used as a plain timer procedure cannot capture, so the count is static, and it is
    // reset because a static keeps its value if the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    // Without a window the id passed in is ignored and a new one is returned; KillTimer needs that
    // one.
    const UINT_PTR id = ::SetTimer(nullptr, 0, 50, [](HWND, UINT msg, UINT_PTR, DWORD) {
        if (msg == WM_TIMER) ++calls;
    });
    ASSERT_NE(id, 0u);
    // 120 ms hold two due times, 50 and 100; the third would be at 150.
    EXPECT_TRUE(plat::PumpMessages(120));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(::KillTimer(nullptr, id));
}

TEST_F(MessagesTest, QuitStopsThePumpAndStaysForTheOuterLoop) {
    wnd_.PostMessage(WM_NEXT, 1);
    PostQuitMessage(3);
    wnd_.PostMessage(WM_NEXT, 2);  // posted after the quit: the quit still comes after it
    // The quit is held back until no posted message waits, so both messages run before the pump
    // returns false.
    EXPECT_FALSE(plat::PumpMessages(10000));
    EXPECT_EQ(wnd_.log, (std::vector<std::string>{"next 1", "next 2"}));
    EXPECT_TRUE(plat::QuitPending());
    EXPECT_LT(GetTickCount(), 1000u + 10000u) << "the pump ended at the quit, not at its time";

    MSG msg;
    // Taking WM_QUIT off the queue by hand is what clears the pending quit; the pump above left it
    // there.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(plat::QuitPending());
}

TEST_F(MessagesTest, DispatchOneTakesOneMessageAndLeavesTheQuitPending) {
    wnd_.PostMessage(WM_NEXT, 1);
    wnd_.PostMessage(WM_NEXT, 2);
    PostQuitMessage(4);
    // True means that no quit was met, not that a message ran: the last call of this test also
    // gets true from an empty queue.
    EXPECT_TRUE(plat::DispatchOne());
    EXPECT_EQ(wnd_.log, std::vector<std::string>{"next 1"});
    EXPECT_TRUE(plat::DispatchOne());
    EXPECT_FALSE(plat::DispatchOne()) << "the quit";
    EXPECT_FALSE(plat::DispatchOne()) << "posted again for the outer loop";
    EXPECT_EQ(wnd_.log, (std::vector<std::string>{"next 1", "next 2"}));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 4u);
    EXPECT_TRUE(plat::DispatchOne()) << "nothing waits";
}

TEST_F(MessagesTest, QueuedTimerMessagesCanBeRemovedWithoutDispatching) {
    wnd_.SetTimer(1, 100);
    wnd_.PostMessage(WM_TIMER, 4);
    wnd_.PostMessage(WM_NEXT, 5);
    // The timer comes due exactly now. The clock then stands still, so it cannot come due again
    // while the loop below removes messages.
    clock_.Advance(100);
    MSG msg;
    int removed = 0;
    while (PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ++removed;
    EXPECT_EQ(removed, 2) << "the posted one and the due one";
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(wnd_.log, std::vector<std::string>{"next 5"});
}

// The application's loop: runs until a timer handler quits, and answers the exit code.
class QuittingApp : public CWinApp {
public:
    QuittingApp() : CWinApp("quitting") {}
};

// Its own map entry for WM_TIMER is found before the one of RecordingWnd, so this OnTimer replaces
// the base handler although it is not virtual.
class QuittingWnd : public RecordingWnd {
protected:
    afx_msg void OnTimer(UINT_PTR id) {
        log.push_back("tick " + std::to_string(id));
        // The test for equality posts the quit once, at the third tick; a later tick would only
        // lengthen the log.
        if (log.size() == 3) PostQuitMessage(7);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(QuittingWnd, RecordingWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(MessagesTest, ApplicationRunEndsWithTheQuitCode) {
    // The loop waits for real events, so this one runs on the real clock (three 10 ms ticks).
    plat::RealClock real;
    // The clock is declared before its installation, so it is still alive when the installation is
    // undone at the end of the test.
    plat::ScopedInstall<plat::IClock> useReal(plat::g_clock, real);
    QuittingApp app;
    QuittingWnd wnd;
    ASSERT_TRUE(wnd.CreateHidden());
    wnd.SetTimer(1, 10);
    EXPECT_EQ(app.Run(), 7);
    // A fourth entry would mean that the loop went on after the quit.
    EXPECT_EQ(wnd.log.size(), 3u);
    EXPECT_FALSE(plat::QuitPending());
}

TEST_F(MessagesTest, DestroyingTheMainWindowQuits) {
    QuittingApp app;
    auto* main = new RecordingWnd;
    ASSERT_TRUE(main->CreateHidden());
    // The application must know its main window before the window is destroyed, since that link is
    // what turns the destruction into a quit.
    app.m_pMainWnd = main;
    main->DestroyWindow();
    // Destroying the window leaves the C++ object alive, so the test deletes it itself.
    delete main;
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_TRUE(plat::QuitPending());
    // The quit already waits, so Run returns at once, with the exit code 0.
    EXPECT_EQ(app.Run(), 0);
}

}  // namespace
