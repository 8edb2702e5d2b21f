#pragma once
// The application object's view of the main window. The frame and its views live in the window
// layer above the shell (ui/); the application creates them from the runtime classes that layer
// registers and reaches the frame only through this interface.

#include "platform/base/CString.h"
#include "platform/base/RuntimeClass.h"

class CModulList;
class CWnd;
namespace comm {
class CMainFrameComm;
}

namespace app {

class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    // The station of the object selected in the tree view; nullptr when nothing is selected.
    virtual CModulList* GetActiveModulList() = 0;
    // The start-up dialog's flag: show the dialog when the program starts.
    virtual int* GetShowStartDialogFlag() = 0;
    // Refills the mode display from the application's state.
    virtual void UpdateModeDisplay() = 0;
    // The application's Runswap option changed: the mode display and the views' pictures show it.
    virtual void RunswapModeChanged() = 0;
    // Updates all views of the document (flags as the frame defines them).
    virtual int UpdateViews(int flags) = 0;
    // Repaints the part of the list view that the user's rights change.
    virtual void InvalidateUserArea() = 0;
    // The communication half; nullptr until the window exists.
    virtual comm::CMainFrameComm* GetComm() const = 0;
    // Opens the file named on the command line: a project file as the project, a station file
    // as a new station of it (failures are shown). TRUE when it was loaded.
    virtual BOOL OpenDocumentFile(const CString& path) = 0;
};

// The classes of the main window: the frame (a CFrameWnd that is an IMainWindow) and the view
// it creates in its client area; the window layer registers them before the application starts.
struct MainWindowClasses {
    CRuntimeClass* frame = nullptr;
    CRuntimeClass* view = nullptr;
    unsigned int resourceId = 128;
};

void SetMainWindowClasses(const MainWindowClasses& classes);
const MainWindowClasses& GetMainWindowClasses();

// The station active in the running program's main window; nullptr without one.
CModulList* MainWindowStation();
// `station`, or without one the main window's (the source and destination choices of a module
// file ask about the station the module is in).
CModulList* StationOrMainWindows(CModulList* station);

}  // namespace app
