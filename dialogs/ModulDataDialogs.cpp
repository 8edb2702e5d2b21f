#include "dialogs/ModulDataDialogs.h"

#include "dialogs/SwitchAmp8DataDlg.h"
#include "dialogs/SwitchAmpDataDlg.h"
#include "dialogs/ValveDriverDataDlg.h"
#include "modules/binary/CModulSwitchAmp2.h"
#include "modules/binary/CModulSwitchAmp3.h"
#include "modules/binary/CModulSwitchAmp8.h"
#include "modules/binary/CModulValveDriver.h"
#include "modules/family/ModulDialogs.h"

namespace dialogs {
namespace {

// The module's edit operation around the dialog: the dialog writes everything it takes over;
// afterwards the module is the selected one.
template <class Dialog>
void EditWith(CWnd* pParent, CWnd* pTarget, CModulList* pStation, CModul& modul, CChannel* pChannel, int focus) {
    Dialog dialog(pParent, pTarget, pStation, &modul, pChannel, focus);
    dialog.DoModal();
    modul.SetSelected(TRUE);
}

void Install(const CRuntimeClass* cls, decltype(modules::ModulDialogLaunchers::editModulData) edit) {
    modules::ModulDialogLaunchers launchers = modules::FindModulDialogs(cls);
    launchers.editModulData = edit;
    modules::InstallModulDialogs(cls, launchers);
}

}  // namespace

void InstallModulDataDialogs() {
    Install(RUNTIME_CLASS(CModulSwitchAmp2), &EditWith<CSwitchAmp2DataDlg>);
    Install(RUNTIME_CLASS(CModulSwitchAmp3), &EditWith<CSwitchAmp3DataDlg>);
    Install(RUNTIME_CLASS(CModulSwitchAmp8), &EditWith<CSwitchAmp8DataDlg>);
    // Every variant reports this run-time class.
    Install(RUNTIME_CLASS(CModulValveDriver), &EditWith<CValveDriverDataDlg>);
}

}  // namespace dialogs
