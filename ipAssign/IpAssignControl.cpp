// libIpAssignControl.so: the control's module and its entry point.
#include "ipAssign/IpAssignControl.h"

#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/Res.h"

namespace {
plat::com::ComModule g_module(nullptr, 0, nullptr);
}
QZ_COM_MODULE(g_module)

extern "C" __attribute__((visibility("default"))) HRESULT IpAssignCreateControl(HWND parent, int x, int y,
                                                                                IDtmActiveXControl** ppControl) {
    return ipassign::CreateQelZunIPAdmin(CWnd::FromHandle(parent), x, y, ppControl);
}
