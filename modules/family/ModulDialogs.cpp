// The dialog launchers of the module classes (see ModulDialogs.h).
#include "modules/family/ModulDialogs.h"

#include <map>

namespace modules {
namespace {

// A static inside the function is built on first use, so launchers can be installed even during
// static initialisation. The key is the class pointer itself, so a base class's launchers are not
// found for a derived class.
std::map<const CRuntimeClass*, ModulDialogLaunchers>& Table() {
    static std::map<const CRuntimeClass*, ModulDialogLaunchers> table;
    return table;
}

}  // namespace

ModulDialogLaunchers InstallModulDialogs(const CRuntimeClass* cls, ModulDialogLaunchers launchers) {
    // Read before the table changes, because ScopedModulDialogs later hands this value back.
    ModulDialogLaunchers previous = FindModulDialogs(cls);
    // Two null launchers remove the entry, so restoring an empty previous state leaves nothing
    // behind.
    if (launchers.editModulData == nullptr && launchers.showSignalStatus == nullptr) {
        Table().erase(cls);
    } else {
        Table()[cls] = launchers;
    }
    return previous;
}

ModulDialogLaunchers FindModulDialogs(const CRuntimeClass* cls) {
    const auto it = Table().find(cls);
    return it != Table().end() ? it->second : ModulDialogLaunchers{};
}

}  // namespace modules
