/*
 * Runs a dialog in which the user picks a slot, and for flash also a sector and a block, and reads
 * that piece of a comm unit's memory. The controls hold what was typed, while m_logic holds the
 * memory kind, the chosen unit, the valid ranges and the result texts. Typing passes through
 * FilterEdit, leaving the slot or sector edit checks its range, and OnRead checks the fields again
 * before it calls the logic and copies the texts back. Flags for a pending close and an open range
 * message keep focus changes from starting further checks.
 */
#include "online/MemoryViewDlg.h"

#include <cstdlib>
#include <utility>

#include "comm/MainFrameComm.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Controls.h"

namespace {

const plat::DialogTemplate kMemoryViewTemplate = {
    app::IDD_MEMORY_VIEW,
    "DP-RAM- / Flash-Viewer",
    {0, 0, 303, 135},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::CheckBox, app::IDC_MEM_RAM, "&read RAM (otherwise Flash)", {7, 7, 110, 10}},
        {plat::Ctl::RadioButton, app::IDC_MEM_PRIMARY, "primary", {125, 7, 45, 10}, WS_GROUP},
        {plat::Ctl::RadioButton, app::IDC_MEM_SECONDARY, "secondary", {175, 7, 50, 10}},
        {plat::Ctl::GroupBox, IDC_STATIC, "Read Module Memory", {7, 22, 110, 72}},
        {plat::Ctl::Static, IDC_STATIC, "slot:", {13, 36, 30, 8}},
        {plat::Ctl::Edit, app::IDC_MEM_SLOT, "", {45, 34, 25, 12}},
        {plat::Ctl::Static, app::IDC_MEM_SLOT_RANGE, "", {74, 36, 38, 8}},
        {plat::Ctl::Static, IDC_STATIC, "sector:", {13, 54, 30, 8}},
        {plat::Ctl::Edit, app::IDC_MEM_SECTOR, "", {45, 52, 25, 12}},
        {plat::Ctl::Static, app::IDC_MEM_SECTOR_RANGE, "", {74, 54, 38, 8}},
        {plat::Ctl::Static, IDC_STATIC, "block:", {13, 72, 30, 8}},
        {plat::Ctl::Edit, app::IDC_MEM_BLOCK, "", {45, 70, 25, 12}},
        {plat::Ctl::Static, IDC_STATIC, "(0 .. 3)", {74, 72, 38, 8}},
        {plat::Ctl::CheckBox, app::IDC_MEM_PASSIVE, "&passive comm unit", {7, 100, 100, 10}, plat::kHidden},
        {plat::Ctl::GroupBox, IDC_STATIC, "Memory", {125, 22, 171, 106}},
        {plat::Ctl::Static, IDC_STATIC, "slot:", {131, 34, 20, 8}},
        {plat::Ctl::Static, app::IDC_MEM_READ_SLOT, "", {153, 34, 20, 8}},
        {plat::Ctl::Static, IDC_STATIC, "sector:", {178, 34, 25, 8}},
        {plat::Ctl::Static, app::IDC_MEM_READ_SECTOR, "", {205, 34, 20, 8}},
        {plat::Ctl::Static, IDC_STATIC, "block:", {230, 34, 25, 8}},
        {plat::Ctl::Static, app::IDC_MEM_READ_BLOCK, "", {257, 34, 20, 8}},
        {plat::Ctl::Static, IDC_STATIC, "Byte 0 - 7:", {131, 52, 45, 8}},
        {plat::Ctl::Edit, app::IDC_MEM_LINE0, "", {178, 50, 112, 12}, ES_READONLY},
        {plat::Ctl::Static, IDC_STATIC, "Byte 8 - 15:", {131, 68, 45, 8}},
        {plat::Ctl::Edit, app::IDC_MEM_LINE0 + 1, "", {178, 66, 112, 12}, ES_READONLY},
        {plat::Ctl::Static, IDC_STATIC, "Byte 16 - 23:", {131, 84, 45, 8}},
        {plat::Ctl::Edit, app::IDC_MEM_LINE0 + 2, "", {178, 82, 112, 12}, ES_READONLY},
        {plat::Ctl::Static, IDC_STATIC, "Byte 24 - 31:", {131, 100, 45, 8}},
        {plat::Ctl::Edit, app::IDC_MEM_LINE0 + 3, "", {178, 98, 112, 12}, ES_READONLY},
        {plat::Ctl::PushButton, app::IDC_MEM_READ, "Read &Memory", {236, 5, 60, 14}},
        {plat::Ctl::DefPushButton, IDOK, "&Done", {7, 114, 50, 14}},
        {plat::Ctl::PushButton, ID_HELP, "&Help", {62, 114, 50, 14}, WS_DISABLED},
    }};
// Must stay below the template: objects of one source file are initialised in the order of their
// definition.
const plat::DialogTemplateRegistration kRegisterMemoryView(kMemoryViewTemplate);

constexpr const char* kAttention = "! Attention !";

}  // namespace

// The block edit has no kill-focus entry, so its range is checked by OnRead alone.
BEGIN_MESSAGE_MAP(CMemoryViewDlg, CDialog)
ON_BN_CLICKED(app::IDC_MEM_RAM, OnRam)
ON_BN_CLICKED(app::IDC_MEM_PRIMARY, OnPrimary)
ON_BN_CLICKED(app::IDC_MEM_SECONDARY, OnSecondary)
ON_BN_CLICKED(app::IDC_MEM_READ, OnRead)
ON_EN_CHANGE(app::IDC_MEM_SLOT, OnChangeSlot)
ON_EN_CHANGE(app::IDC_MEM_SECTOR, OnChangeSector)
ON_EN_CHANGE(app::IDC_MEM_BLOCK, OnChangeBlock)
ON_EN_KILLFOCUS(app::IDC_MEM_SLOT, OnKillFocusSlot)
ON_EN_KILLFOCUS(app::IDC_MEM_SECTOR, OnKillFocusSector)
END_MESSAGE_MAP()

CMemoryViewDlg::CMemoryViewDlg(CWnd* pParent, comm::CMainFrameComm& comm, BOOL standalone, int address,
                               BOOL redundant, int presence)
    : CDialog(app::IDD_MEMORY_VIEW, pParent), m_comm(comm), m_bStandalone(standalone), m_logic(address, redundant, presence) {}

BOOL CMemoryViewDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    SetDlgItemText(app::IDC_MEM_SLOT, "1");
    SetDlgItemText(app::IDC_MEM_SECTOR, "0");
    SetDlgItemText(app::IDC_MEM_BLOCK, "0");
    CheckDlgButton(app::IDC_MEM_RAM, m_logic.IsRam() ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(app::IDC_MEM_PRIMARY, app::IDC_MEM_SECONDARY,
                     m_logic.IsPrimaryChosen() ? app::IDC_MEM_PRIMARY : app::IDC_MEM_SECONDARY);
    GetDlgItem(app::IDC_MEM_PRIMARY)->EnableWindow(m_logic.AreUnitButtonsEnabled());
    GetDlgItem(app::IDC_MEM_SECONDARY)->EnableWindow(m_logic.AreUnitButtonsEnabled());
    // Called directly, without a click, so that the enabled fields and both range texts match the
    // check box from the start.
    OnRam();
    return TRUE;
}

// Takes the check box as the source, stores it in the logic, and derives from there which fields
// are enabled and which ranges are shown. Sector and block apply to flash only.
void CMemoryViewDlg::OnRam() {
    m_logic.SetRam(IsDlgButtonChecked(app::IDC_MEM_RAM) == BST_CHECKED);
    const BOOL flash = m_logic.AreSectorAndBlockEnabled();
    for (int id : {app::IDC_MEM_SECTOR, app::IDC_MEM_BLOCK, app::IDC_MEM_READ_SECTOR, app::IDC_MEM_READ_BLOCK}) {
        GetDlgItem(id)->EnableWindow(flash);
    }
    SetDlgItemText(app::IDC_MEM_SLOT_RANGE, m_logic.SlotRangeText());
    ShowSectorRange();
}

void CMemoryViewDlg::ShowSectorRange() {
    BOOL ok = FALSE;
    const int slot = int(GetDlgItemInt(app::IDC_MEM_SLOT, &ok, FALSE));
    // A slot edit without a usable number, such as an empty one, shows the sector range of slot 1.
    SetDlgItemText(app::IDC_MEM_SECTOR_RANGE, m_logic.SectorRangeText(ok ? slot : 1));
}

void CMemoryViewDlg::FilterEdit(int id) {
    auto* edit = static_cast<CEdit*>(GetDlgItem(id));
    CString text;
    edit->GetWindowText(text);
    int start = 0;
    int caret = 0;
    edit->GetSel(start, caret);
    const CString filtered = comm::CMemoryViewLogic::FilterDigits(text, caret, id == app::IDC_MEM_BLOCK);
    // This return also ends the recursion: SetWindowText below raises another change notification,
    // and that nested call finds text that needs no filtering. With "1x" the outer call writes "1"
    // and beeps, the inner one leaves here.
    if (filtered == text) return;
    edit->SetWindowText(filtered);
    edit->SetSel(caret, caret);
    MessageBeep(MB_ICONHAND);
}

void CMemoryViewDlg::OnChangeSlot() {
    FilterEdit(app::IDC_MEM_SLOT);
    // The sector range depends on the slot, so it is worked out again once the slot text is
    // filtered.
    ShowSectorRange();
}

void CMemoryViewDlg::OnChangeSector() { FilterEdit(app::IDC_MEM_SECTOR); }

void CMemoryViewDlg::OnChangeBlock() { FilterEdit(app::IDC_MEM_BLOCK); }

BOOL CMemoryViewDlg::IsLeaving() const {
    // Escape, the close box or "&Done" close the viewer without a range message; while one
    // message is up, the other field does not bring its own.
    return m_bRangeMessage || IsCancelPending(this) || GetFocus() == GetDlgItem(IDOK);
}

void CMemoryViewDlg::OnKillFocusSlot() {
    if (IsLeaving()) return;
    int low = 0;
    int high = 0;
    m_logic.SlotRange(low, high);
    int slot = 0;
    // The value itself is dropped here; the call is made for its range message and for taking the
    // focus back.
    TakeValue(app::IDC_MEM_SLOT, low, high, slot);
}

void CMemoryViewDlg::OnKillFocusSector() {
    if (IsLeaving() || m_logic.IsRam()) return;
    BOOL ok = FALSE;
    const int slot = int(GetDlgItemInt(app::IDC_MEM_SLOT, &ok, FALSE));
    int low = 0;
    int high = 0;
    m_logic.SectorRange(ok ? slot : 1, low, high);
    int sector = 0;
    TakeValue(app::IDC_MEM_SECTOR, low, high, sector);
}

void CMemoryViewDlg::OnOK() {
    // "&Done" reads nothing: the field that still has the focus is not checked when it loses it
    // as the viewer closes.
    SetCancelPending();
    CDialog::OnOK();
}

void CMemoryViewDlg::OnCancel() {
    SetCancelPending();
    CDialog::OnCancel();
}

void CMemoryViewDlg::OnPrimary() { m_logic.ChooseUnit(TRUE); }

void CMemoryViewDlg::OnSecondary() { m_logic.ChooseUnit(FALSE); }

BOOL CMemoryViewDlg::TakeValue(int id, int low, int high, int& value) {
    CString text;
    GetDlgItemText(id, text);
    text = comm::CMemoryViewLogic::FilterDigits(text, id == app::IDC_MEM_BLOCK);
    // An empty field becomes -1, which lies below a lower bound of 0 and so cannot pass as a typed
    // 0 in the block edit.
    value = text.IsEmpty() ? -1 : std::atoi(text);
    const CString message = comm::CMemoryViewLogic::RangeMessage(value, low, high);
    if (message.IsEmpty()) return TRUE;
    // The flag covers both the message box and the SetFocus after it, since each moves the focus
    // and would start the check of another field. The former value is put back instead of FALSE,
    // so a nested call does not clear the flag of the outer one.
    const BOOL before = std::exchange(m_bRangeMessage, TRUE);
    CWnd::MessageBox(message, kAttention, MB_OK | MB_ICONEXCLAMATION);
    GetDlgItem(id)->SetFocus();
    m_bRangeMessage = before;
    return FALSE;
}

// Checks the fields in the order slot, sector, block, because the sector range is computed from
// the accepted slot. The first field out of range ends the read, so one message appears at most.
// In RAM mode sector and block are passed as 0 whatever their edits contain.
void CMemoryViewDlg::OnRead() {
    int low = 0;
    int high = 0;
    int slot = 0;
    int sector = 0;
    int block = 0;
    m_logic.SlotRange(low, high);
    if (!TakeValue(app::IDC_MEM_SLOT, low, high, slot)) return;
    if (!m_logic.IsRam()) {
        m_logic.SectorRange(slot, low, high);
        if (!TakeValue(app::IDC_MEM_SECTOR, low, high, sector) || !TakeValue(app::IDC_MEM_BLOCK, 0, 3, block)) return;
    }
    m_logic.Read(m_comm, m_bStandalone, slot, sector, block);
    ShowResult();
}

void CMemoryViewDlg::ShowResult() {
    SetDlgItemText(app::IDC_MEM_READ_SLOT, m_logic.GetSlotText());
    SetDlgItemText(app::IDC_MEM_READ_SECTOR, m_logic.GetSectorText());
    SetDlgItemText(app::IDC_MEM_READ_BLOCK, m_logic.GetBlockText());
    // Relies on the four line edits having consecutive ids, 1041 to 1044, in the order of the
    // logic's lines.
    for (int i = 0; i < 4; ++i) SetDlgItemText(app::IDC_MEM_LINE0 + i, m_logic.Lines()[size_t(i)]);
}
