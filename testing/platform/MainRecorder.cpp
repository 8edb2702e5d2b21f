/*
 * Keeps the program's own messages for the test to look at and leaves the rest to CWnd.
 */
#include "testing/platform/MainRecorder.h"

namespace plat {

std::vector<SentMessage> MainRecorder::Of(UINT message) const {
    std::vector<SentMessage> out;
    for (const SentMessage& s : sent) {
        if (s.message == message) out.push_back(s);
    }
    return out;
}

LRESULT MainRecorder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // kCommandHelp (0x0365) lies below WM_USER (0x0400), so it has to be let through by name.
    if (message < WM_USER && message != kCommandHelp) return CWnd::WindowProc(message, wParam, lParam);
    const SentMessage got{message, wParam, lParam};
    sent.push_back(got);
    return answer ? answer(got) : 0;
}

}  // namespace plat
