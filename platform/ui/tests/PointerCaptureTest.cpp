// The pointer captured for a wait that takes no input: a click made while it is on acts nowhere,
// also when the program reads it only after the capture has ended; a click is judged by when it
// was made. Clicks made before or after it act, and so do clicks into a window that came up
// during it. The capture is one: begun and ended, or set and released as the window system's
// capture is, the same clicks act nowhere, and neither ends the other.

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/ButtonCtrl.h"
#include "platform/ui/Internal.h"
#include "platform/ui/PointerCapture.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/platform/PointerInput.h"

namespace {

// A window with one button whose clicks it counts.
class ButtonWindow : public CWnd {
public:
    static constexpr UINT kButton = 1001;
    int clicks = 0;

    BOOL Make(int left) {
        if (!CreateEx(0, nullptr, "window", WS_POPUP, CRect(left, 0, left + 200, 100), nullptr, 0)) return FALSE;
        if (!m_button.Create("&Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(20, 20, 120, 50), this, kButton)) return FALSE;
        ShowWindow(SW_SHOW);
        QCoreApplication::processEvents();
        return TRUE;
    }
    // The person clicks the button: at once, or read when the program's loop next runs.
    bool Click() { return plat::ClickWithPointer(m_hWnd, Point(), plat::PointerButton::Left); }
    bool ClickLater() { return plat::ClickWithPointerLater(m_hWnd, Point(), plat::PointerButton::Left); }
    // The window system hands the program a press or a release of the left button on the button.
    bool Hand(bool press, uint64_t stamp) { return plat::HandPointerEvent(m_hWnd, Point(), plat::PointerButton::Left, press, stamp); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == kButton && HIWORD(wParam) == BN_CLICKED) ++clicks;
        return CWnd::OnCommand(wParam, lParam);
    }

private:
    static CPoint Point() { return CPoint(70, 35); }
    CButton m_button;
};

class PointerCaptureTest : public uitest::UiTest {
protected:
    void TearDown() override {
        for (auto& w : windows_) w->DestroyWindow();
        windows_.clear();
        UiTest::TearDown();
    }
    ButtonWindow& NewWindow() {
        windows_.push_back(std::make_unique<ButtonWindow>());
        EXPECT_TRUE(windows_.back()->Make(int(windows_.size()) * 220));
        return *windows_.back();
    }
    // The program waits with the pointer captured by the window; time passes before and after.
    void Begin(CWnd& owner) {
        clock_.Advance(100);
        plat::BeginPointerCapture(owner.m_hWnd);
        clock_.Advance(100);
    }
    void End() {
        clock_.Advance(100);
        plat::EndPointerCapture();
        clock_.Advance(100);
    }
    // The same as the window system's capture is set and released (the callers of those names).
    void Set(CWnd& owner) {
        clock_.Advance(100);
        ::SetCapture(owner.m_hWnd);
        clock_.Advance(100);
    }
    void Release() {
        clock_.Advance(100);
        ::ReleaseCapture();
        clock_.Advance(100);
    }
    // The program's loop runs: what was read late reaches it now.
    static void Loop() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    std::vector<std::unique_ptr<ButtonWindow>> windows_;
};

TEST_F(PointerCaptureTest, AClickMadeWhileTheCaptureIsOnActsNowhere) {
    const struct {
        const char* name;
        std::function<int()> clicks;  // the steps; the clicks that acted
        int expected;
    } cases[] = {
        {"made before it",
         [this] {
             ButtonWindow& w = NewWindow();
             EXPECT_TRUE(w.Click());
             Begin(w);
             End();
             return w.clicks;
         },
         1},
        {"made during it",
         [this] {
             ButtonWindow& w = NewWindow();
             Begin(w);
             EXPECT_TRUE(w.Click());
             End();
             Loop();
             return w.clicks;
         },
         0},
        {"made during it, read after its end",
         [this] {
             ButtonWindow& w = NewWindow();
             Begin(w);
             EXPECT_TRUE(w.ClickLater());
             End();
             Loop();
             return w.clicks;
         },
         0},
        {"in another window of the program, made during it, read after its end",
         [this] {
             ButtonWindow& owner = NewWindow();
             ButtonWindow& other = NewWindow();
             Begin(owner);
             EXPECT_TRUE(other.ClickLater());
             End();
             Loop();
             return owner.clicks + other.clicks;
         },
         0},
        {"made before it, read during it",
         [this] {
             ButtonWindow& w = NewWindow();
             EXPECT_TRUE(w.ClickLater());
             Begin(w);
             Loop();
             End();
             return w.clicks;
         },
         1},
        {"made after its end",
         [this] {
             ButtonWindow& w = NewWindow();
             Begin(w);
             End();
             EXPECT_TRUE(w.Click());
             EXPECT_TRUE(w.ClickLater());
             Loop();
             return w.clicks;
         },
         2},
        {"into a window that came up during it (a box the wait shows)",
         [this] {
             ButtonWindow& owner = NewWindow();
             Begin(owner);
             ButtonWindow& box = NewWindow();
             EXPECT_TRUE(box.Click());
             End();
             return box.clicks;
         },
         1},
        {"while an inner capture has ended and the outer is on",
         [this] {
             ButtonWindow& w = NewWindow();
             Begin(w);
             Begin(w);
             End();
             EXPECT_TRUE(w.Click());
             End();
             return w.clicks;
         },
         0},
        {"set and released as the window system's capture, made during it, read after it",
         [this] {
             ButtonWindow& w = NewWindow();
             Set(w);
             EXPECT_EQ(::GetCapture(), w.m_hWnd);
             EXPECT_TRUE(w.ClickLater());
             Release();
             EXPECT_EQ(::GetCapture(), nullptr);
             Loop();
             return w.clicks;
         },
         0},
        {"set twice (the window activated again), released once, made after the release",
         [this] {
             ButtonWindow& w = NewWindow();
             Set(w);
             Set(w);
             Release();
             EXPECT_EQ(::GetCapture(), nullptr);
             EXPECT_TRUE(w.Click());
             return w.clicks;
         },
         1},
        {"set and released inside a begun capture, made after the release, before the end",
         [this] {
             ButtonWindow& w = NewWindow();
             Begin(w);
             Set(w);
             Release();
             EXPECT_EQ(::GetCapture(), w.m_hWnd);
             EXPECT_TRUE(w.ClickLater());
             End();
             Loop();
             return w.clicks;
         },
         0},
        {"begun and ended while set, made after the end, before the release",
         [this] {
             ButtonWindow& w = NewWindow();
             Set(w);
             Begin(w);
             End();
             EXPECT_TRUE(w.ClickLater());
             Release();
             Loop();
             return w.clicks;
         },
         0},
        {"made after a press dropped in it whose release reached no window (a press that acts "
         "starts its button afresh)",
         [this] {
             ButtonWindow& w = NewWindow();
             Begin(w);
             EXPECT_TRUE(w.Hand(true, plat::InputClockMs()));
             End();
             EXPECT_TRUE(w.Click());
             return w.clicks;
         },
         1},
        {"made in it, read after its end, the first click the program reads since the keys reached "
         "the wait (the window system's clock runs far from the program's)",
         [this] {
             plat::RealClock real;
             const plat::ScopedInstall<plat::IClock> useReal{plat::g_clock, real};
             // The window system's clock: 200 s ahead of the program's, or wrapped far behind
             // it; either way apart from every offset learnt before.
             const uint64_t start = plat::InputClockMs();
             const auto stamp = [start, server = start % 1'000'000'000 + 200'000](uint64_t t) { return server + (t - start); };
             plat::InputStampToClock(stamp(plat::InputClockMs()));  // a key, seen as it is made
             ButtonWindow& w = NewWindow();
             const auto tick = [](uint64_t after) {
                 for (int i = 0; i < 1000 && plat::InputClockMs() <= after; ++i) ::Sleep(1);
                 return plat::InputClockMs();
             };
             plat::BeginPointerCapture(w.m_hWnd);
             const uint64_t made = tick(plat::InputClockMs());
             tick(made);
             plat::EndPointerCapture();
             tick(plat::InputClockMs());
             EXPECT_TRUE(w.Hand(true, stamp(made)));
             EXPECT_TRUE(w.Hand(false, stamp(made)));
             return w.clicks;
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.clicks(), c.expected);
        for (auto& w : windows_) w->DestroyWindow();
        windows_.clear();
    }
    // An end without a begin changes nothing.
    plat::EndPointerCapture();
    ButtonWindow& w = NewWindow();
    EXPECT_TRUE(w.Click());
    EXPECT_EQ(w.clicks, 1);
}

}  // namespace
