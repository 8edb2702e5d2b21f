#include "ui/ProgramWiring.h"

#include "dtm/DtmRegistration.h"
#include "online/OnlineDlgs.h"
#include "commUnit/CommUnitDialogs.h"
#include "dialogs/ModulDataDialogs.h"
#include "modules/Registration.h"
#include "modules/analog/OutputIsolator.h"
#include "modules/binary/CModulBinOut.h"
#include "modules/binary/CModulSwitchAmp2.h"
#include "modules/binary/CModulSwitchAmp3.h"
#include "modules/binary/CModulSwitchAmp8.h"
#include "modules/binary/CModulValveDriver.h"
#include "modules/counter/CModulCounter.h"
#include "modules/family/ModulDialogs.h"
#include "ui/CommUnitHostAdapter.h"
#include "ui/MainFrame.h"

namespace {

// The binary modules' status display: their state and a line-fault and state LED per channel.
void ShowBinaryStatus(CWnd* pView, BYTE* transferBuffer, CModul& modul, CChannel*) {
    CMWStatusDlg2 dialog(pView, transferBuffer, &modul);
    dialog.DoModal();
}

// The measured-value dialog: the counter's frequency or count, the line-fault state and the
// counter command; the output isolators' output values and channel states.
void ShowMeasuredValues(CWnd* pView, BYTE* transferBuffer, CModul& modul, CChannel* pChannel) {
    CMessWertDlg dialog(pView, transferBuffer, &modul, pChannel);
    dialog.DoModal();
}

}  // namespace

void ui::WireProgram() {
    static bool wired = false;
    if (wired) return;
    wired = true;
    RegisterMainWindow();
    commUnit::InstallCommUnitDialogs();
    InstallCommUnitHost();
    modules::RegisterModulFamilies();
    dialogs::InstallModulDataDialogs();
    for (const CRuntimeClass* cls :
         {RUNTIME_CLASS(CModulSwitchAmp2), RUNTIME_CLASS(CModulSwitchAmp3), RUNTIME_CLASS(CModulSwitchAmp8),
          RUNTIME_CLASS(CModulValveDriver), RUNTIME_CLASS(CModulBinOutA), RUNTIME_CLASS(CModulBinOutB),
          RUNTIME_CLASS(CModulBinOutC), RUNTIME_CLASS(CModulBinOutD), RUNTIME_CLASS(CModulBinOutE),
          RUNTIME_CLASS(CModulBinOutF), RUNTIME_CLASS(CModulBinOutGroupA), RUNTIME_CLASS(CModulBinOutGroupB),
          RUNTIME_CLASS(CModulBinOutGroupC), RUNTIME_CLASS(CModulBinOutGroupD), RUNTIME_CLASS(CModulBinOutGroupE),
          RUNTIME_CLASS(CModulBinOutGroupF)}) {
        modules::ModulDialogLaunchers launchers = modules::FindModulDialogs(cls);
        launchers.showSignalStatus = &ShowBinaryStatus;
        modules::InstallModulDialogs(cls, launchers);
    }
    modules::ModulDialogLaunchers counter = modules::FindModulDialogs(RUNTIME_CLASS(CModulCounter));
    counter.showSignalStatus = &ShowMeasuredValues;
    modules::InstallModulDialogs(RUNTIME_CLASS(CModulCounter), counter);
    for (const CRuntimeClass* cls : {RUNTIME_CLASS(CModulOutputIsolatorA), RUNTIME_CLASS(CModulOutputIsolatorB)}) {
        modules::ModulDialogLaunchers launchers = modules::FindModulDialogs(cls);
        launchers.showSignalStatus = &ShowMeasuredValues;
        modules::InstallModulDialogs(cls, launchers);
    }
}

ui::ProgramSetup::ProgramSetup()
    : m_services((WireProgram(), app::DtmShellServices())), m_install(app::g_shellServices, m_services) {}
