/*
 * Builds one dialog for eight binary inputs from a shared row layout and registers its template
 * during static initialisation. The class adds two row rules to its base: the LFD box follows the
 * row's contact mode, the error mode follows firmware-6 mode. UpdateRowRules applies both to each
 * row; a changed contact mode list re-applies only the LFD rule of its own row.
 */
#include "dialogs/SwitchAmp8DataDlg.h"

#include "model/ModulList.h"
#include "platform/ui/Controls.h"

using namespace dialogs;

namespace {

// 499 x 263 dialog units: the header in its "Device Data" box, the rows in the "Input" box
// below it, the LFD column under its heading.
BinaryRowsLayout SwitchAmp8Layout() {
    BinaryRowsLayout layout = UniformRowsLayout(IDD_SWITCH_AMP8, "Module Data: Binary Input 8-channel",
                                                {"Input", "TAG-No. Ch.", "closed contact =", 0, kMaxRows}, "Input", true);
    layout.deviceGroup = "Device Data";
    layout.lfdHead = "line fault detection (LFD)";
    layout.tagWidth = 70;
    layout.width = 499;
    return layout;
}
const BinaryRowsLayout kSwitchAmp8Layout = SwitchAmp8Layout();
const plat::DialogTemplate kSwitchAmp8Template = BinaryRowsTemplate(kSwitchAmp8Layout);
const plat::DialogTemplateRegistration kRegisterSwitchAmp8(kSwitchAmp8Template);

}  // namespace

BEGIN_MESSAGE_MAP(CSwitchAmp8DataDlg, CModulDataDlg)
ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_BR_CONTACT_MODE, IDC_BR_CONTACT_MODE + kMaxRows - 1, OnContactModeChange)
END_MESSAGE_MAP()

CSwitchAmp8DataDlg::CSwitchAmp8DataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                                       CChannel*, int focusId)
    : CBinaryRowsDlgOf<CBinChannel>(kSwitchAmp8Layout, pParent, pOpener, pModulList, pModul, focusId) {}

void CSwitchAmp8DataDlg::UpdateRowRules() {
    const BOOL fw6 = m_pModulList != nullptr && m_pModulList->IsFw6Mode();
    for (int i = 0; i < Rows(); ++i) {
        ShowLfdByContactMode(i);
        EnableControl(Row(i).fMode, fw6);
    }
}

unsigned CSwitchAmp8DataDlg::GetExtendedOptions(int) const { return DigitalOptionsFor(m_pModulList, ExtendedRule::Every, false); }

void CSwitchAmp8DataDlg::OnContactModeChange(UINT id) {
    // The ids of the contact mode lists are consecutive, so base + 3 is row 3. The message map
    // covers kMaxRows ids, hence the check against Rows().
    const int row = int(id) - IDC_BR_CONTACT_MODE;
    if (row >= 0 && row < Rows()) ShowLfdByContactMode(row);
}

void CSwitchAmp8DataDlg::ShowLfdByContactMode(int row) {
    const auto* list = static_cast<CComboBox*>(GetDlgItem(Row(row).contactMode));
    // No selection gives -1 and hides the box, as a missing list does.
    ShowControl(Row(row).lfd, list != nullptr && list->GetCurSel() == 0);
}
