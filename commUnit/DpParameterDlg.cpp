/*
 * Edits one coupler record through a modal dialog that works on member copies. The constructor
 * reads the record into the members and forces some mode bits, DoDataExchange moves the members to
 * and from the controls, and OnOK alone writes them back. OnInitDialog locks the boxes whose
 * values the constructor fixed, so the display and the stored value agree. The spin handler keeps
 * the offset edit and its member in step.
 */
#include "commUnit/DpParameterDlg.h"

#include <algorithm>

#include "model/AppState.h"
#include "model/BkParameter.h"
#include "platform/ui/Controls.h"

namespace {

using plat::Ctl;

// The bit 6 box and the diagnosis-on-error box share one rectangle and are both hidden. They still
// take part in DoDataExchange, so they must exist for their members to survive an UpdateData.
const plat::DialogTemplate kDpParameterTemplate = {
    commUnit::IDD_DP_PARAMETER,
    "DP-Parameter",
    {0, 0, 262, 170},
    "MS Sans Serif",
    8,
    0,
    {
        {Ctl::Static, commUnit::IDC_DP_IDENT_LABEL, "Profibus-DP ID = ", {7, 7, 150, 8}},
        {Ctl::CheckBox, commUnit::IDC_DP_MODE_BIT0, "module status area", {7, 22, 180, 10}},
        {Ctl::CheckBox, commUnit::IDC_DP_MODE_BIT0 + 1, "status/command", {7, 34, 180, 10}},
        {Ctl::CheckBox, commUnit::IDC_DP_MODE_BIT0 + 2, "use local control", {7, 46, 160, 10}},
        {Ctl::PushButton, commUnit::IDC_DP_LOCAL_CONTROL_BUTTON, "...", {170, 45, 14, 12}},
        {Ctl::CheckBox, commUnit::IDC_DP_MODE_BIT0 + 3, "Suppress \"Clear\"", {7, 58, 180, 10}},
        {Ctl::CheckBox, commUnit::IDC_DP_MODE_BIT0 + 4, "packed data from XChange", {7, 70, 180, 10}},
        {Ctl::CheckBox, commUnit::IDC_DP_MODE_BIT0 + 5, "by module", {7, 82, 180, 10}},
        {Ctl::CheckBox, commUnit::IDC_DP_MODE_BIT0 + 6, "Data Format (Motorola-HI-LO/Intel-LO-HI)", {7, 94, 180, 10}, plat::kHidden},
        {Ctl::CheckBox, commUnit::IDC_DP_ADVANCED_BUS_CONTROL, "Advanced Bus Control", {7, 106, 180, 10}},
        {Ctl::CheckBox, commUnit::IDC_DP_DIAG_ON_ERROR, "extended Diagnosis on error only", {7, 94, 180, 10}, plat::kHidden},
        {Ctl::GroupBox, commUnit::IDC_DP_ADV_DIAG_GROUP, "Adv. diagnosis parameters (>= FW 6.19)", {7, 120, 190, 44}},
        {Ctl::CheckBox, commUnit::IDC_DP_ADD_MODUL_DIAG, "use additional module related diag.", {14, 132, 170, 10}},
        {Ctl::Edit, commUnit::IDC_DP_DIAG_OFFSET, "", {14, 146, 24, 12}},
        {Ctl::Spin, commUnit::IDC_DP_DIAG_OFFSET_SPIN, "", {38, 146, 10, 12}},
        {Ctl::Static, commUnit::IDC_DP_DIAG_OFFSET_LABEL, "diagnosis module offset", {54, 148, 130, 8}},
        {Ctl::DefPushButton, IDOK, "OK", {205, 7, 50, 14}},
        {Ctl::PushButton, IDCANCEL, "Cancel", {205, 24, 50, 14}},
    }};
// Must stay below the template: objects of one source file are constructed in the order of their
// definition.
const plat::DialogTemplateRegistration kRegisterDpParameter(kDpParameterTemplate);

BOOL IsFrameOperation() { return !model::g_appState.Get().IsStandalone(); }

}  // namespace

BEGIN_MESSAGE_MAP(CDpParameterDlg, CDialog)
ON_NOTIFY(UDN_DELTAPOS, commUnit::IDC_DP_DIAG_OFFSET_SPIN, OnDeltaposOffset)
END_MESSAGE_MAP()

CDpParameterDlg::CDpParameterDlg(CWnd* pParent, CBkParameter* pBkParameter)
    : CDialog(commUnit::IDD_DP_PARAMETER, pParent), m_pBkParameter(pBkParameter) {
    // The area offsets and lengths have no controls here; OnOK writes them back as they were read.
    const CBkParameter& record = *pBkParameter;
    m_anAreaOffsets = {record.GetSpsInputOffset(), record.GetSpsOutputOffset(), 0, 0};
    m_anAreaLengths = {record.GetSpsInputLength(), record.GetSpsOutputLength(), 0, 0};
    // Bit n goes to entry n: a mode of 0x2A gives 1 in entries 1, 3 and 5. Bit 7 has no entry, so
    // OnOK takes it from the record again.
    for (size_t bit = 0; bit < m_abDpMode.size(); ++bit) m_abDpMode[bit] = (record.GetDpMode() >> bit) & 1;
    if (IsFrameOperation()) m_abDpMode[0] = m_abDpMode[1] = 0;
    m_abDpMode[2] = 0;
    m_abDpMode[4] = 0;
    m_abDpMode[5] = 1;
    // The sense is inverted: a stored 0 shows as a checked box, and OnOK turns a checked box back
    // into 0.
    m_bAdvancedBusControl = record.GetAddBusCheck() == 0 ? 1 : 0;
    m_bDiagOnErrorOnly = (record.GetDpDiag() >> 15) & 1;
    m_nDiagModulOffset = record.GetDiagModulOffset();
    m_bAddModulDiag = record.GetAddModulDiag();
}

void CDpParameterDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    for (size_t bit = 0; bit < m_abDpMode.size(); ++bit) DDX_Check(pDX, commUnit::IDC_DP_MODE_BIT0 + int(bit), m_abDpMode[bit]);
    DDX_Check(pDX, commUnit::IDC_DP_ADVANCED_BUS_CONTROL, m_bAdvancedBusControl);
    DDX_Check(pDX, commUnit::IDC_DP_DIAG_ON_ERROR, m_bDiagOnErrorOnly);
    DDX_Check(pDX, commUnit::IDC_DP_ADD_MODUL_DIAG, m_bAddModulDiag);
    DDX_Text(pDX, commUnit::IDC_DP_DIAG_OFFSET, m_nDiagModulOffset);
    // Has to follow the DDX_Text of the same field, because it judges the number just read. A
    // value such as 2 makes UpdateData fail.
    DDV_MinMaxInt(pDX, m_nDiagModulOffset, 0, 1);
}

BOOL CDpParameterDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    GetDlgItem(commUnit::IDC_DP_LOCAL_CONTROL_BUTTON)->ShowWindow(SW_HIDE);
    CString label;
    GetDlgItemText(commUnit::IDC_DP_IDENT_LABEL, label);
    CString ident;
    // The mask keeps a negative value to four hex digits: -1 shows as ffff, not ffffffff. Leading
    // zeros are not shown, so 0x0B75 reads b75.
    ident.Format("%x", unsigned(m_pBkParameter->GetDpIdent()) & 0xFFFFu);
    SetDlgItemText(commUnit::IDC_DP_IDENT_LABEL, label + ident);
    if (IsFrameOperation()) {
        GetDlgItem(commUnit::IDC_DP_MODE_BIT0)->EnableWindow(FALSE);
        GetDlgItem(commUnit::IDC_DP_MODE_BIT0 + 1)->EnableWindow(FALSE);
    }
    // The constructor fixed these three bits, so their boxes only show the value.
    for (int bit : {5, 4, 2}) GetDlgItem(commUnit::IDC_DP_MODE_BIT0 + bit)->EnableWindow(FALSE);
    if (m_pBkParameter->GetExtDiag() == 0) {
        for (int id : {commUnit::IDC_DP_ADV_DIAG_GROUP, commUnit::IDC_DP_ADD_MODUL_DIAG, commUnit::IDC_DP_DIAG_OFFSET_LABEL}) GetDlgItem(id)->EnableWindow(FALSE);
    }
    return TRUE;
}

// The offset takes 0 or 1; a negative step is up.
void CDpParameterDlg::OnDeltaposOffset(NMHDR* header, LRESULT* result) {
    const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
    CString text;
    GetDlgItemText(commUnit::IDC_DP_DIAG_OFFSET, text);
    const int value = std::atoi(text.GetString());
    int next = 0;
    // An up step from 0 gives 1, and from 1 it stays 1 through the clamp. A down step from a typed
    // 5 takes the other branch and lands on 1, from -3 on 0. Empty text counts as 0.
    if ((value >= 0 && value <= 1) || delta < 0) {
        next = std::clamp(value - delta, 0, 1);
    } else {
        next = value >= 2 ? 1 : 0;
    }
    m_nDiagModulOffset = next;
    text.Format("%d", next);
    SetDlgItemText(commUnit::IDC_DP_DIAG_OFFSET, text);
    *result = 0;
}

void CDpParameterDlg::OnOK() {
    // A failed validation leaves the dialog open and the record untouched.
    if (!UpdateData(TRUE)) return;
    if (IsFrameOperation()) GetDlgItem(commUnit::IDC_DP_MODE_BIT0 + 5)->EnableWindow(FALSE);
    // UpdateData has just refilled the array from the boxes, so the fixed zeros are set again.
    m_abDpMode[2] = 0;
    m_abDpMode[4] = 0;
    CBkParameter& record = *m_pBkParameter;
    record.SetDpDiag(m_bDiagOnErrorOnly << 15);
    record.SetAddBusCheck(m_bAdvancedBusControl ? 0 : 1);
    // With bits 0 and 5 chosen and 0x80 in the old mode this gives 1 + 32 + 0x40 + 0x80 = 0xE1.
    // The old mode must be read before SetDpMode replaces it.
    const int mode = m_abDpMode[0] + 2 * m_abDpMode[1] + 8 * m_abDpMode[3] + 32 * m_abDpMode[5] + 0x40 + (record.GetDpMode() & 0x80);
    record.SetDpMode(BYTE(mode));
    record.SetSpsInputOffset(m_anAreaOffsets[0]);
    record.SetSpsOutputOffset(m_anAreaOffsets[1]);
    record.SetSpsInputLength(m_anAreaLengths[0]);
    record.SetSpsOutputLength(m_anAreaLengths[1]);
    record.SetDiagModulOffset(m_nDiagModulOffset);
    record.SetAddModulDiag(m_bAddModulDiag);
    SetCancelPending();
    EndDialog(IDOK);
}
