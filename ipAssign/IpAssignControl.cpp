// libIpAssignControl.so: the control's module and its entry point.
#include "ipAssign/IpAssignControl.h"

#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/Res.h"

namespace {
plat::com::ComModule g_module(nullptr, 0, nullptr);
}
QZ_COM_MODULE(g_module)

extern "C" __attribute__((visibility("default"))) HRESULT IpAssignCreateControl(HWND parent, int x, int y, SIZE* pSize,
                                                                                IDtmActiveXControl** ppControl) {
    const HRESULT hr = ipassign::CreateQelZunIPAdmin(CWnd::FromHandle(parent), x, y, ppControl);
    // Zeroed first, so that a failed creation still leaves the host a defined size.
    if (pSize != nullptr) {
        *pSize = SIZE{0, 0};
        // The control pointer is used just after success.
        if (SUCCEEDED(hr)) {
            CRect r;
            // An unchecked downcast: it relies on CreateQelZunIPAdmin handing out a QelZunIPAdmin
            // through the interface pointer.
            static_cast<ipassign::QelZunIPAdmin*>(*ppControl)->GetWindowRect(&r);
            *pSize = SIZE{r.Width(), r.Height()};
        }
    }
    return hr;
}
