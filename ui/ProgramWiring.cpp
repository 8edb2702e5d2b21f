/*
 * Connects the program's layers at start-up by calling their install functions and by assigning a
 * status dialog to module classes. WireProgram does this work once per process. Its table maps a
 * runtime class to one of two launcher functions, which build a modal dialog over the caller's
 * transfer buffer and module. ProgramSetup runs the same wiring first, then holds the shell
 * services and their installation for as long as it lives.
 */
#include "ui/ProgramWiring.h"

#include <utility>

#include "dtm/DtmRegistration.h"
#include "online/OnlineDlgs.h"
#include "commUnit/CommUnitDialogs.h"
#include "dialogs/ModulDataDialogs.h"
#include "modules/Registration.h"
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
#include "ui/CommUnitHostAdapter.h"
#include "ui/MainFrame.h"

namespace {

// The binary modules' status display: their state and a line-fault and state LED per channel.
void ShowBinaryStatus(CWnd* pView, BYTE* transferBuffer, CModul& modul, CChannel*) {
    // The dialog lives on the stack and holds for the length of DoModal. The channel argument
    // stays unnamed because this dialog covers the module as a whole.
    CMWStatusDlg2 dialog(pView, transferBuffer, &modul);
    dialog.DoModal();
}

// The measured-value dialog: the counter's frequency or count, the line-fault state and the
// counter command; the output isolators' output values and channel states; the temperature
// converters' and the transmitter supplies' measured values with their scale and status.
void ShowMeasuredValues(CWnd* pView, BYTE* transferBuffer, CModul& modul, CChannel* pChannel) {
    CMessWertDlg dialog(pView, transferBuffer, &modul, pChannel);
    dialog.DoModal();
}

}  // namespace

void ui::WireProgram() {
    // The flag is set before the install calls, so a nested call made during the wiring would
    // return at once instead of starting it again.
    static bool wired = false;
    if (wired) return;
    wired = true;
    RegisterMainWindow();
    commUnit::InstallCommUnitDialogs();
    InstallCommUnitHost();
    modules::RegisterModulFamilies();
    dialogs::InstallModulDataDialogs();
    // The status dialog of each module class.
    const std::pair<const CRuntimeClass*, decltype(modules::ModulDialogLaunchers::showSignalStatus)> statusDialogs[] = {
        {RUNTIME_CLASS(CModulSwitchAmp2), &ShowBinaryStatus},   {RUNTIME_CLASS(CModulSwitchAmp3), &ShowBinaryStatus},
        {RUNTIME_CLASS(CModulSwitchAmp8), &ShowBinaryStatus},   {RUNTIME_CLASS(CModulValveDriver), &ShowBinaryStatus},
        {RUNTIME_CLASS(CModulBinOutA), &ShowBinaryStatus},      {RUNTIME_CLASS(CModulBinOutB), &ShowBinaryStatus},
        {RUNTIME_CLASS(CModulBinOutC), &ShowBinaryStatus},      {RUNTIME_CLASS(CModulBinOutD), &ShowBinaryStatus},
        {RUNTIME_CLASS(CModulBinOutE), &ShowBinaryStatus},      {RUNTIME_CLASS(CModulBinOutF), &ShowBinaryStatus},
        {RUNTIME_CLASS(CModulBinOutGroupA), &ShowBinaryStatus}, {RUNTIME_CLASS(CModulBinOutGroupB), &ShowBinaryStatus},
        {RUNTIME_CLASS(CModulBinOutGroupC), &ShowBinaryStatus}, {RUNTIME_CLASS(CModulBinOutGroupD), &ShowBinaryStatus},
        {RUNTIME_CLASS(CModulBinOutGroupE), &ShowBinaryStatus}, {RUNTIME_CLASS(CModulBinOutGroupF), &ShowBinaryStatus},
        {RUNTIME_CLASS(CModulTempA), &ShowMeasuredValues},       {RUNTIME_CLASS(CModulTempB), &ShowMeasuredValues},
        {RUNTIME_CLASS(CModulTempC), &ShowMeasuredValues},       {RUNTIME_CLASS(CModulTempD), &ShowMeasuredValues},
        {RUNTIME_CLASS(CModulTempE), &ShowMeasuredValues},      {RUNTIME_CLASS(CModulCounter), &ShowMeasuredValues},
        {RUNTIME_CLASS(CModulOutputIsolatorA), &ShowMeasuredValues}, {RUNTIME_CLASS(CModulOutputIsolatorB), &ShowMeasuredValues},
        {RUNTIME_CLASS(CModulTransmitterA), &ShowMeasuredValues}, {RUNTIME_CLASS(CModulTransmitterB), &ShowMeasuredValues},
    };
    // A class missing from the table keeps the launchers it had before this loop.
    for (const auto& [cls, show] : statusDialogs) {
        // This is a local copy of the entry found for the class. Only showSignalStatus is replaced
        // and the whole set is installed again, so launchers found there for other dialogs are
        // carried over. Installing a fresh set would drop them.
        modules::ModulDialogLaunchers launchers = modules::FindModulDialogs(cls);
        launchers.showSignalStatus = show;
        modules::InstallModulDialogs(cls, launchers);
    }
}

// The comma operator makes WireProgram finish before DtmShellServices is called. m_services is
// declared before m_install, so it exists when the installation is made and is destroyed only
// after the installation has ended.
ui::ProgramSetup::ProgramSetup()
    : m_services((WireProgram(), app::DtmShellServices())), m_install(app::g_shellServices, m_services) {}
