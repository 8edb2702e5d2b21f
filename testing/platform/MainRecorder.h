#pragma once
// A main window for dialog tests: it records every message the dialogs send or post it (the
// program's own messages from WM_USER on, and WM_COMMANDHELP), in the order it gets them, and
// answers each with 0 unless the test gives an answer function.
//
//     plat::MainRecorder main;
//     main.CreateEx(0, nullptr, "main", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0);
//     app.m_pMainWnd = &main;
//     ... the dialog runs ...
//     EXPECT_EQ(main.Of(WM_USER + 15).size(), 1u);

#include <functional>
#include <vector>

#include "platform/ui/Wnd.h"

namespace plat {

// One message the window got.
struct SentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const SentMessage&) const = default;
};

class MainRecorder : public CWnd {
public:
    static constexpr UINT kCommandHelp = 0x0365;

    std::vector<SentMessage> sent;
    // The answer to a recorded message (0 without one).
    std::function<LRESULT(const SentMessage&)> answer;

    std::vector<SentMessage> Of(UINT message) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace plat
