#pragma once
// What the comm unit's dialogs need of the main window beyond its messages. The main frame
// (ui/) implements the interface and installs it in commUnit::g_commUnitHost while it exists;
// tests install their own. With nothing installed the dialogs find no other stations, rename
// nothing and leave the printout alone.
//
// Messages the dialogs send straight to the main window (AfxGetMainWnd):
//   WM_USER+9  (wParam 0 changed, 1 about to be deleted, 2 selection changed; lParam the module)
//   WM_USER+15 (wParam 0, lParam the comm unit: download it to the device)
//   WM_COMMANDHELP (869, wParam the comm unit's type code)

#include "platform/base/CString.h"
#include "platform/base/Seam.h"
#include "platform/base/Types.h"
#include "platform/ui/Wnd.h"

class CModulList;
class CStationList;
class CWnd;

namespace commUnit {

constexpr UINT WM_MAIN_OBJECT_CHANGED = WM_USER + 9;
constexpr UINT WM_MAIN_DOWNLOAD_MODUL = WM_USER + 15;
constexpr UINT WM_MAIN_COMMANDHELP = 869;
// wParam values of WM_MAIN_OBJECT_CHANGED.
constexpr WPARAM kObjectChanged = 0;
constexpr WPARAM kObjectDeleting = 1;
constexpr WPARAM kObjectSelection = 2;

class ICommUnitHost {
public:
    virtual ~ICommUnitHost() = default;
    // The project's stations (the document's station list); nullptr when there is none.
    virtual CStationList* GetStationList() = 0;
    // The list view, which the dialogs tell about the comm unit's redundancy (WM_USER+9);
    // nullptr when there is none.
    virtual CWnd* GetListView() = 0;
    // Rebuilds the main window's title behind the prefix ("MMI-Qel/Zun Remote I/O:").
    virtual void UpdateFrameTitle(const CString& prefix) = 0;
    // The printout's redundancy flag (the station documentation draws both comm units).
    virtual void SetPrintRedundancy(BOOL redundant) = 0;
    // The comm unit's command F1 to the station after a download (stand-alone); FALSE, the user
    // told, when it did not reach the device.
    virtual BOOL WriteCommandF1(CModulList* station) = 0;
};

extern plat::Seam<ICommUnitHost> g_commUnitHost;

}  // namespace commUnit
