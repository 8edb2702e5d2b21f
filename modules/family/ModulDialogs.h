#pragma once
// The dialogs of the module families, by run-time class. The module families cannot open
// windows themselves: the dialog layer (or the program) installs, for a module class, what opens
// its module-data dialog and its status dialog. A class with nothing installed falls back to
// CModul's behaviour (no module-data dialog; the status request says it is not supported).
//
//   modules::InstallModulDialogs(RUNTIME_CLASS(CModulSwitchAmp3), {&EditSwitchAmp3, &ShowStatus});
//
// The launchers run modally and return when the dialog is closed. One GUI thread: no lock.

#include "platform/base/RuntimeClass.h"
#include "platform/base/Types.h"

class CChannel;
class CModul;
class CModulList;
class CWnd;

namespace modules {

struct ModulDialogLaunchers {
    // The module-data dialog with the arguments of CModul::EditModulData (parent, target window,
    // station, the module, a channel, the control to start at).
    void (*editModulData)(CWnd* pParent, CWnd* pTarget, CModulList* pStation, CModul& modul, CChannel* pChannel,
                          int focus) = nullptr;
    // The status dialog with the arguments of CModul::ShowSignalStatus (view, transfer buffer,
    // channel).
    void (*showSignalStatus)(CWnd* pView, BYTE* transferBuffer, CModul& modul, CChannel* pChannel) = nullptr;
};

// Installs (replaces) the launchers of a class; answers the ones installed before.
ModulDialogLaunchers InstallModulDialogs(const CRuntimeClass* cls, ModulDialogLaunchers launchers);
// The launchers of the class; empty ones when nothing is installed.
ModulDialogLaunchers FindModulDialogs(const CRuntimeClass* cls);

// Installs launchers while it lives, then puts back what was installed before.
class ScopedModulDialogs {
public:
    ScopedModulDialogs(const CRuntimeClass* cls, ModulDialogLaunchers launchers)
        : m_cls(cls), m_previous(InstallModulDialogs(cls, launchers)) {}
    ~ScopedModulDialogs() { InstallModulDialogs(m_cls, m_previous); }
    ScopedModulDialogs(const ScopedModulDialogs&) = delete;
    ScopedModulDialogs& operator=(const ScopedModulDialogs&) = delete;

private:
    const CRuntimeClass* m_cls;
    ModulDialogLaunchers m_previous;
};

}  // namespace modules
