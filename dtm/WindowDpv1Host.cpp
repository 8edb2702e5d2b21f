#include "dtm/WindowDpv1Host.h"

#include "model/Modul.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Wnd.h"

namespace app {

namespace {
constexpr UINT WM_MAIN_OBJECT_REMOVED = WM_USER + 9;
}

BOOL WindowDpv1Host::PumpTimersAndCalls(int) {
    // One round of the loop: Qt paints, and timers and the frame's calls run too.
    return plat::DispatchPending() ? TRUE : FALSE;
}

BOOL WindowDpv1Host::PumpOne() { return plat::DispatchOne() ? TRUE : FALSE; }

void WindowDpv1Host::UpdateCommandUi() {
    if (CWnd* window = HostWindow()) {
        window->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        window->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
}

void WindowDpv1Host::CommUnitStatusChanged(CModul* commUnit) {
    if (CWnd* window = HostWindow()) {
        window->SendMessage(WM_MAIN_OBJECT_REMOVED, 2, reinterpret_cast<LPARAM>(static_cast<CObject*>(commUnit)));
    }
}

}  // namespace app
