#pragma once
// The two ways a user confirms a dialog at once, the focus still in the field just typed into:
// Return in the field, and the mouse on OK (press and release through the input queue). A table
// of them lets a test ask that both end alike.
#include <functional>
#include <vector>

#include "platform/ui/MessageLoop.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Wnd.h"

namespace qz::testing {

struct ConfirmWay {
    const char* what;
    std::function<void(plat::DialogDriver&, int field)> confirm;
};

inline const std::vector<ConfirmWay>& ConfirmWays() {
    static const std::vector<ConfirmWay> ways = {
        {"Return", [](plat::DialogDriver& d, int field) { d.Key(field, VK_RETURN); }},
        {"mouse on OK",
         [](plat::DialogDriver& d, int) {
             d.PostClick(IDOK);
             plat::DispatchPending();
         }},
    };
    return ways;
}

// The third way in a dialog with tabs or pages: the mouse on another caption of the tab control
// (the second one, or the first when the second is shown; a dialog of one tab gets the click on
// its own caption, which leaves the field just the same).
inline ConfirmWay MouseOnAnotherTab(int tabs) {
    return {"mouse on another tab", [tabs](plat::DialogDriver& d, int) {
                d.PostSelect(tabs, d.Selection(tabs) == 1 ? 0 : 1);
                plat::DispatchPending();
            }};
}

// A button beside OK that leaves the field before it acts (Save), as the mouse on OK.
inline ConfirmWay MouseOn(const char* what, int button) {
    return {what, [button](plat::DialogDriver& d, int) {
                d.PostClick(button);
                plat::DispatchPending();
            }};
}

// The focus moved to another control, as Tab or a letter does that OK shares with another
// control (Alt+O beside an "&on" box moves the focus there and presses nothing): the field is left.
inline ConfirmWay FocusTo(int id) {
    return {"the focus to another control", [id](plat::DialogDriver& d, int) { d.Focus(id); }};
}

// After the confirmation: the dialog is still open with the focus in the field.
inline bool OpenOnField(const plat::DialogDriver& d, int field) {
    if (!d.IsOpen()) return false;
    const CWnd* focus = CWnd::GetFocus();
    return focus != nullptr && focus->GetDlgCtrlID() == field;
}

}  // namespace qz::testing
