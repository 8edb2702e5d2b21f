#pragma once
// What the station model tells the main window about structural changes (the window message
// WM_USER+9 of the main frame). The main window implements the interface and installs it in
// model::g_mainWindowNotify while it exists; tests install a recorder. With nothing installed the notifications go nowhere,
// which is also how the model learns that no main window exists.

#include "platform/base/Seam.h"

class CObject;
class CModul;

namespace model {

class IMainWindowNotify {
public:
    virtual ~IMainWindowNotify() = default;
    // WM_USER+9 with wParam 1: the module or station is about to be deleted; the views drop it.
    virtual void ObjectDeleting(CObject* object) = 0;
    // WM_USER+9 with wParam 0: the module changed; the views redraw it.
    virtual void ModulChanged(CModul* modul) = 0;
};

// The main window; nothing is installed while there is none.
extern plat::Seam<IMainWindowNotify> g_mainWindowNotify;

}  // namespace model
