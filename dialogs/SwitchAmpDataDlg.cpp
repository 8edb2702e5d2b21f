/*
 * Provides two dialogs that differ only in template and channel count, two or three; the common
 * class holds the row rules and each derived constructor passes its own layout. Layouts, templates
 * and registrations are file-level constants, built in the order they stand here because each
 * takes the one before it.
 */
#include "dialogs/SwitchAmpDataDlg.h"

#include "model/ModulList.h"

using namespace dialogs;

namespace {

BinaryRowsLayout SwitchAmpLayout(UINT idd, int channels) {
    // The last number in the braces is the row count, here the channel count.
    return UniformRowsLayout(idd, "Module Data: Switch Amplifier ", {"Input", "TAG-No. Ch.", "closed contact =", 0, channels},
                             "Input");
}

const BinaryRowsLayout kSwitchAmp2Layout = SwitchAmpLayout(IDD_SWITCH_AMP2, 2);
const BinaryRowsLayout kSwitchAmp3Layout = SwitchAmpLayout(IDD_SWITCH_AMP3, 3);
const plat::DialogTemplate kSwitchAmp2Template = BinaryRowsTemplate(kSwitchAmp2Layout);
const plat::DialogTemplate kSwitchAmp3Template = BinaryRowsTemplate(kSwitchAmp3Layout);
const plat::DialogTemplateRegistration kRegisterSwitchAmp2(kSwitchAmp2Template);
const plat::DialogTemplateRegistration kRegisterSwitchAmp3(kSwitchAmp3Template);

}  // namespace

CSwitchAmpDataDlg::CSwitchAmpDataDlg(const BinaryRowsLayout& layout, CWnd* pParent, CWnd* pOpener,
                                     CModulList* pModulList, CModul* pModul, int focusId)
    : CBinaryRowsDlgOf<CBinChannel>(layout, pParent, pOpener, pModulList, pModul, focusId) {}

CSwitchAmp2DataDlg::CSwitchAmp2DataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                                       CChannel*, int focusId)
    : CSwitchAmpDataDlg(kSwitchAmp2Layout, pParent, pOpener, pModulList, pModul, focusId) {}

CSwitchAmp3DataDlg::CSwitchAmp3DataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                                       CChannel*, int focusId)
    : CSwitchAmpDataDlg(kSwitchAmp3Layout, pParent, pOpener, pModulList, pModul, focusId) {}

void CSwitchAmpDataDlg::UpdateRowRules() {
    // Below firmware 6 the error modes show the channels' values but cannot be changed.
    const BOOL fw6 = m_pModulList != nullptr && m_pModulList->IsFw6Mode();
    // Without a module list fw6 is false, so the error modes are greyed.
    for (int i = 0; i < Rows(); ++i) EnableControl(Row(i).fMode, fw6);
}

unsigned CSwitchAmpDataDlg::GetExtendedOptions(int row) const {
    // The output flag comes from the row's own channel, so rows of one dialog can get different
    // options. The row must have a channel copy: at() checks the index.
    return DigitalOptionsFor(m_pModulList, ExtendedRule::BinaryInput, m_aChannel.at(size_t(row)).IsOutput() != 0);
}
