// The pointer captured for a wait that takes no input: a click made while it is on acts nowhere,
// also when the program reads it only after the capture has ended; a click is judged by when it
// was made. Clicks made before or after it act, and so do clicks into a window that came up
// during it.

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ButtonCtrl.h"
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
    bool Click() { return plat::ClickWithPointer(m_hWnd, OnButton(), plat::PointerButton::Left); }
    bool ClickLater() { return plat::ClickWithPointerLater(m_hWnd, OnButton(), plat::PointerButton::Left); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == kButton && HIWORD(wParam) == BN_CLICKED) ++clicks;
        return CWnd::OnCommand(wParam, lParam);
    }

private:
    static CPoint OnButton() { return CPoint(70, 35); }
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
