/*
 * Connects module classes with the dialogs that edit their data. InstallModulDataDialogs goes
 * through the run-time classes and hands each one an edit function, which Install puts into the
 * launcher set registered for that class. When called, that function builds the dialog on the
 * stack, runs it modally and then selects the module. Most classes have their dialog fixed here,
 * while the binary outputs choose theirs at opening time from the module's channels.
 */
#include "dialogs/ModulDataDialogs.h"

#include "dialogs/BinOutDataDlg.h"
#include "dialogs/CounterDataDlg.h"
#include "dialogs/OutputIsolatorDataDlg.h"
#include "dialogs/SwitchAmp8DataDlg.h"
#include "dialogs/SwitchAmpDataDlg.h"
#include "dialogs/TempTransmitterDlg.h"
#include "dialogs/TransmitterSupplyDataDlg.h"
#include "dialogs/ValveDriverDataDlg.h"
#include "modules/analog/OutputIsolator.h"
#include "modules/analog/Transmitter.h"
#include "modules/binary/CModulBinOut.h"
#include "modules/binary/CModulSwitchAmp2.h"
#include "modules/binary/CModulSwitchAmp3.h"
#include "modules/binary/CModulSwitchAmp8.h"
#include "modules/binary/CModulValveDriver.h"
#include "modules/counter/CModulCounter.h"
#include "modules/family/ModulDialogs.h"
#include "modules/temperature/CModulTemp.h"

namespace dialogs {
namespace {

// The module's edit operation around the dialog: the dialog writes everything it takes over;
// afterwards the module is the selected one.
template <class Dialog>
void EditWith(CWnd* pParent, CWnd* pTarget, CModulList* pStation, CModul& modul, CChannel* pChannel, int focus) {
    Dialog dialog(pParent, pTarget, pStation, &modul, pChannel, focus);
    // The result is not looked at: the module becomes the selected one after Cancel as well as
    // after OK.
    dialog.DoModal();
    modul.SetSelected(TRUE);
}

// The binary output dialog over the class of the module's channels (copies of what they are).
void EditBinOut(CWnd* pParent, CWnd* pTarget, CModulList* pStation, CModul& modul, CChannel* pChannel, int focus) {
    // Channel 0 stands for all channels of the module. If there is none, the cast of a null
    // pointer gives null and the CBinChannel dialog opens.
    if (dynamic_cast<CAdvBinChannel*>(modul.GetChannel(0)) != nullptr) {
        EditWith<CBinOutDataDlgOf<CAdvBinChannel>>(pParent, pTarget, pStation, modul, pChannel, focus);
    } else {
        EditWith<CBinOutDataDlgOf<CBinChannel>>(pParent, pTarget, pStation, modul, pChannel, focus);
    }
}

// The edit parameter has the launcher field's own type, so a function whose signature does not fit
// is refused at compile time.
void Install(const CRuntimeClass* cls, decltype(modules::ModulDialogLaunchers::editModulData) edit) {
    // The set is fetched, changed in one field and installed again whole. Installing a fresh set
    // with just the edit launcher would lose the others registered for the class, so launchers
    // installed earlier must already be there when this runs.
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
    Install(RUNTIME_CLASS(CModulCounter), &EditWith<CCounterDataDlg>);
    // Classes that share a dialog still get an entry each, because the launchers are registered
    // per run-time class.
    Install(RUNTIME_CLASS(CModulOutputIsolatorA), &EditWith<COutputIsolatorDataDlg>);
    Install(RUNTIME_CLASS(CModulOutputIsolatorB), &EditWith<COutputIsolatorDataDlg>);
    Install(RUNTIME_CLASS(CModulTransmitterA), &EditWith<CTransmitterSupplyDataDlg>);
    Install(RUNTIME_CLASS(CModulTransmitterB), &EditWith<CTransmitterSupplyDataDlg>);
    // These classes can share one launcher because EditBinOut decides by channel type, not by
    // module class.
    for (const CRuntimeClass* cls :
         {RUNTIME_CLASS(CModulBinOutA), RUNTIME_CLASS(CModulBinOutB), RUNTIME_CLASS(CModulBinOutC),
          RUNTIME_CLASS(CModulBinOutD), RUNTIME_CLASS(CModulBinOutE), RUNTIME_CLASS(CModulBinOutF),
          RUNTIME_CLASS(CModulBinOutGroupA), RUNTIME_CLASS(CModulBinOutGroupB), RUNTIME_CLASS(CModulBinOutGroupC),
          RUNTIME_CLASS(CModulBinOutGroupD), RUNTIME_CLASS(CModulBinOutGroupE), RUNTIME_CLASS(CModulBinOutGroupF)}) {
        Install(cls, &EditBinOut);
    }
    // The letters pair up as A with C and B with D, so neighbouring letters do not share a dialog;
    // E stands alone.
    Install(RUNTIME_CLASS(CModulTempA), &EditWith<CRtdTransmitterDlg>);
    Install(RUNTIME_CLASS(CModulTempC), &EditWith<CRtdTransmitterDlg>);
    Install(RUNTIME_CLASS(CModulTempB), &EditWith<CThermoTransmitterDlg>);
    Install(RUNTIME_CLASS(CModulTempD), &EditWith<CThermoTransmitterDlg>);
    Install(RUNTIME_CLASS(CModulTempE), &EditWith<CVoltageTransmitterDlg>);
}

}  // namespace dialogs
