#pragma once
// What the DTM object asks of the main window while the frame runs an application on a
// station. The main frame (ui/) implements it beside app::IMainWindow; the DTM object reaches
// it through the application's main window and does without it where it is missing.

#include "platform/base/CString.h"
#include "platform/base/Seam.h"
#include "platform/base/Types.h"
#include "platform/com/ComTypes.h"

class CModul;
class CModulList;
class CWnd;

namespace app {

// Commands of the main window's menus that the DTM object sends or posts to the list view, defined
// here for it and for the window (ui/MainMenus.h and ui/FileCommandIds.h name them in namespace
// ui). It also sends "&Signal / Status" (comm::ID_SIGNAL_STATUS) and "Print Pre&view"
// (ID_FILE_PRINT_PREVIEW).
inline constexpr UINT ID_EDIT_MODUL_DATA = 32854;      // "&Edit Module Data": the module data window
inline constexpr UINT ID_RETURN_TO_MAIN_MENU = 32790;  // "Return to &Main Menu"
inline constexpr UINT ID_FILE_EDIT_COMM_UNIT = 32809;  // the comm unit's own dialog, as its tree item opens it
inline constexpr UINT ID_FILE_EDIT_MODUL = 32812;      // "E&dit module ": edit the selected module

class IDtmWindow {
public:
    virtual ~IDtmWindow() = default;
    // The list view: the target of the commands and timers above and the parent of the station
    // checks' messages; nullptr while there is none.
    virtual CWnd* GetListViewWnd() = 0;
    // Imports a station text file into the project; S_OK when the station was taken.
    virtual HRESULT ImportStation(const CString& path) = 0;
    // The station picture of the list view: product line, redundancy and power-supply type of
    // the comm unit.
    virtual void SetStationDrawing(BOOL zun, int redundancy, int powerSupplyType) = 0;
    // The window's title (text 63502 and the station).
    virtual void SetDtmTitle(const CString& title) = 0;
    // Observation and diagnosis: the station joins the online stations and the polling timers
    // 2, 3 and 4 start with 1000, 2000 and 3000 ms.
    virtual void StartObservation(CModulList* station) = 0;
    // The module data window's menu is shown.
    virtual BOOL IsModulDataMenu() = 0;
    // The list view selects the module's row and no other, so that the commands posted for a
    // module the frame named act on it; nothing when the list shows no row of it.
    virtual void SelectModulRow(const CModul* modul) = 0;
};

// The DTM behind the window, as the window sees it under a frame: the DTM object installs it
// while it lives. Without one no object of the program is alive: the application may end, and
// there is no DTM to end.
class IDtmSession {
public:
    virtual ~IDtmSession() = default;
    // Whether no COM object of the program is alive any more.
    virtual BOOL CanExitApp() = 0;
    // The window ends the DTM (the main window's close box, the list view's ExitDTM): the
    // application's ExitDTM with the station.
    virtual void ExitDTM(CModulList* station) = 0;
};
extern plat::Seam<IDtmSession> g_dtmSession;

}  // namespace app
