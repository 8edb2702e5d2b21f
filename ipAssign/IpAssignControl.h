#pragma once
// libIpAssignControl.so: the one entry point a host calls to make the IP assignment control on
// its window. Everything else it reaches through the control's interfaces.

#include "ipAssign/MirexInterfaces.h"
#include "platform/ui/UiTypes.h"

// Makes the control as a child of the parent window, at x, y (pixels) of its client area, and
// hands out its IDtmActiveXControl (the host asks it for IMirexDtmEvents when it needs that) and
// its size in pixels, which the host's window makes room for (pSize may be null).
extern "C" HRESULT IpAssignCreateControl(HWND parent, int x, int y, SIZE* pSize, IDtmActiveXControl** ppControl);
