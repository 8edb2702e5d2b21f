// The comm unit dialog's redundant second unit: switching it on and off, the redundancy type,
// the second unit's own dialog, and keeping the second unit in line with the first.

#include "commUnit/CommUnitDlg.h"
#include "commUnit/CommUnitHost.h"
#include "commUnit/CommUnitText.h"
#include "model/AppState.h"
#include "model/Modul0.h"
#include "model/ModulList.h"

namespace {

constexpr UINT kAcceptChanges = 62053;
constexpr UINT kAddressBelow128 = 62061;
constexpr UINT kEraseSlots = 62052;
constexpr UINT kWriteProtected = 64701;
constexpr UINT kStoreRefusedDelete = 64780;
constexpr UINT kCommUnitDlgRedundancyMinRedundancyTimeout = 62063;
constexpr UINT kRedundancyOff = 62216;

void Recalculate(CModul* modul) {
    const CRect rect = modul->CalcSlotRect(modul->GetSlot(), 0);
    modul->SetRect(rect.left, rect.top, rect.right, rect.bottom);
}

}  // namespace

// Looks only at the second place of the list, so it relies on the list being sorted by slot with
// the first unit at the head. The entry counts only when it is a comm unit in slot 0: with slots
// 0, 0, 3 it is found, with 0, 3 the result is null. The IsCommUnit check also justifies the cast.
CModul0* CCommUnitDlg::SecondUnit() const {
    if (m_pModulList == nullptr || m_pModulList->GetCount() < 2) return nullptr;
    POSITION pos = m_pModulList->GetHeadPosition();
    m_pModulList->GetNext(pos);
    CModul* modul = m_pModulList->GetAt(pos);
    if (!CModulList::IsCommUnit(modul) || modul->GetSlot() != 0) return nullptr;
    return static_cast<CModul0*>(modul);
}

void CCommUnitDlg::SetServiceBusLabel() {
    using namespace commUnit;
    SetDlgItemText(IDC_CU_SERVICE_BUS_LABEL, Text(commUnit::kBusAddressText) + " (1...119)");
    m_nMaxServiceBusAddress = 119;
}

// Inside a frame the redundancy type follows the fieldbus: PROFIBUS line, Modbus application.
void CCommUnitDlg::RedundancyTypeFollowsBus() {
    using namespace commUnit;
    if (!IsFrameOperation() || m_bInitializing) return;
    const BOOL profibus = (m_pCommUnit->GetBkParameter1()->GetBusMode() & 2) != 0;
    // Bit 0 of the bus mode is the redundancy type (1 line, 0 application), the bit with value 2
    // tells the fieldbus. Only bit 0 is replaced here: with PROFIBUS 2 becomes 3, without it 1
    // becomes 0.
    m_nBusMode = (m_nBusMode & ~1) | (profibus ? 1 : 0);
    CheckRadioButton(IDC_CU_APP_REDUNDANCY, IDC_CU_LINE_REDUNDANCY, profibus ? IDC_CU_LINE_REDUNDANCY : IDC_CU_APP_REDUNDANCY);
}

void CCommUnitDlg::ShowRedundancyControls(BOOL show) {
    using namespace commUnit;
    for (int id : {IDC_CU_REDUNDANCY_TYPE, IDC_CU_RED_UNIT, IDC_CU_APP_REDUNDANCY, IDC_CU_LINE_REDUNDANCY}) ShowControl(id, show);
    BOOL timeout = show;
    if (show && m_pModulList != nullptr && m_pModulList->IsFw6Mode()) timeout = (m_nBusMode & 2) == 0;
    for (int id : {IDC_CU_TIMEOUT_RED_LABEL, IDC_CU_TIMEOUT_RED, IDC_CU_TIMEOUT_RED_SPIN}) ShowControl(id, timeout);
    if (!show) return;
    // In a frame the type is not the user's choice, so both buttons are locked and the bus
    // decides. Otherwise application redundancy is open to the user, and line redundancy only when
    // the coupler record's bus mode has the bit with value 2.
    if (IsFrameOperation()) {
        EnableControl(IDC_CU_APP_REDUNDANCY, FALSE);
        EnableControl(IDC_CU_LINE_REDUNDANCY, FALSE);
        RedundancyTypeFollowsBus();
    } else {
        EnableControl(IDC_CU_APP_REDUNDANCY, TRUE);
        EnableControl(IDC_CU_LINE_REDUNDANCY, (m_pCommUnit->GetBkParameter1()->GetBusMode() & 2) != 0);
    }
}

void CCommUnitDlg::OnRedundancy() { RedundancyChanged(false); }

// With initializing set, this only brings the controls in line with m_bRedundancy and raises a
// timeout that is too small. Otherwise it carries out the user's click in stages: questions and
// checks, deletions, ApplyChanges, then the changes to the pair. A refusal up to and including
// ApplyChanges ends in keep, which puts the member and the check box back.
void CCommUnitDlg::RedundancyChanged(bool initializing) {
    using namespace commUnit;
    if (!initializing) {
        const int before = m_bRedundancy;
        const int now = IsDlgButtonChecked(IDC_CU_REDUNDANCY) == BST_CHECKED ? 1 : 0;
        auto keep = [&] {
            m_bRedundancy = before;
            CheckDlgButton(IDC_CU_REDUNDANCY, before ? BST_CHECKED : BST_UNCHECKED);
        };
        if (MessageBoxIds(this, app::IDS_CAPTION_ATTENTION, kAcceptChanges, MB_YESNO, MB_ICONHAND) != IDYES) return keep();
        SetChanged();
        m_bRedundancy = now;
        if (m_bRedundancy) {
            const int address = FieldValue(IDC_CU_SERVICE_BUS);
            if (address >= 128) {
                MessageBoxIds(this, app::IDS_CAPTION_ATTENTION, kAddressBelow128, MB_OK, MB_ICONHAND);
                CString text;
                // The second unit gets the first one's service bus address with 0x80 set, so the
                // first must stay below 128. Masking turns 130 into 2; 128 would become 0 and is
                // given 127 instead.
                text.Format("%d", address == 128 ? 127 : (address & 0x7F));
                SetDlgItemText(IDC_CU_SERVICE_BUS, text);
            }
        }
        // Every question and every deletion in the frame's store comes before the changes so far
        // are applied (and written to the store with the new redundancy): a refusal leaves the
        // comm unit and its stored data as they were.
        if (!UpdateData(TRUE)) return keep();
        // Invalid input has ended the method by now, before anything is deleted. Switching on
        // clears slots 1 and 2; switching off deletes just the second unit's stored data, and the
        // unit itself leaves the list later in RemoveSecondUnit.
        if (m_bRedundancy ? !RemoveSlotOneAndTwo() : !DeleteSecondUnitData()) return keep();
        if (!ApplyChanges()) return keep();
    }
    if (m_bRedundancy) {
        if (!initializing) {
            // The first unit is marked not redundant while the copy is made and
            // OnSelchangePowerSupply runs; it gets the mark further down. A second unit already in
            // the list is kept, so no further copy is added.
            m_pCommUnit->SetRedundant(0);
            if (SecondUnit() == nullptr) AddSecondUnit();
            OnSelchangePowerSupply();
        }
        ShowRedundancyControls(TRUE);
        SetServiceBusLabel();
        if (!initializing) {
            m_pCommUnit->SetRedundant(1);
            if (ICommUnitHost* host = g_commUnitHost.Installed()) {
                host->SetPrintRedundancy(TRUE);
                Recalculate(m_pCommUnit);
                if (CWnd* view = host->GetListView()) {
                    view->SendMessage(WM_MAIN_OBJECT_CHANGED, kObjectChanged, reinterpret_cast<LPARAM>(m_pCommUnit));
                }
            } else {
                Recalculate(m_pCommUnit);
            }
        }
        // This check runs during initialization too. A value under 500 is replaced by 1000, not by
        // the minimum: 499 becomes 1000, 500 stays. Member and field are both set so that they
        // agree.
        if (m_nBusTimeRed < 500) {
            ErrorBoxValue(app::IDS_CAPTION_ATTENTION, kCommUnitDlgRedundancyMinRedundancyTimeout, 500, this);
            m_nBusTimeRed = 1000;
            SetDlgItemText(IDC_CU_TIMEOUT_RED, "1000");
        }
    } else {
        if (!initializing) RemoveSecondUnit();
        ShowRedundancyControls(FALSE);
        if (!initializing) {
            RedundancyTypeFollowsBus();
            MessageBoxIds(this, app::IDS_CAPTION_INFORMATION, kRedundancyOff, MB_OK, MB_ICONINFORMATION);
        }
        SetServiceBusLabel();
    }
    if (initializing) return;
    if (!IsSecondUnit() && !IsModbusTcpUnit()) {
        // The type code brings its variant's presets again; the module data text stays as the
        // changes so far left it.
        const CString description = m_pCommUnit->GetDeviceDescription();
        m_pCommUnit->SetTyp(WORD(NewTypeCode(m_pCommUnit->GetTyp(), IsZunLine(), m_pModulList != nullptr && m_pModulList->IsFw6Mode())));
        m_pCommUnit->SetDeviceDescription(description);
    }
    UpdateCaption();
    UpdatePowerSupplyBoxes();
}

// A Qel station keeps slots 1 and 2 for the second unit: modules there are removed after the
// user agreed. FALSE: the user said no, a module is write protected, or the frame's store refused
// to delete one (it stays, with its data written back; the ones removed before it are gone).
BOOL CCommUnitDlg::RemoveSlotOneAndTwo() {
    using namespace commUnit;
    if (IsZunLine() || m_pModulList == nullptr) return TRUE;
    // Only the entry right behind the head is examined. With the list sorted by slot, each
    // deletion moves the next candidate there: with slots 0, 1, 2, 5 the loop deletes 1, then 2,
    // and stops at 5. A second comm unit in that place ends the search as well. The position is
    // handed out for DeleteAt.
    auto atSlotOneOrTwo = [this](POSITION& pos) -> CModul* {
        if (m_pModulList->GetCount() < 2) return nullptr;
        pos = m_pModulList->GetHeadPosition();
        m_pModulList->GetNext(pos);
        CModul* modul = m_pModulList->GetAt(pos);
        if (CModulList::IsCommUnit(modul) || (modul->GetSlot() != 1 && modul->GetSlot() != 2)) return nullptr;
        return modul;
    };
    POSITION pos = nullptr;
    if (atSlotOneOrTwo(pos) == nullptr) return TRUE;
    if (MessageBoxIds(this, app::IDS_CAPTION_ATTENTION, kEraseSlots, MB_YESNO, MB_ICONHAND) != IDYES) return FALSE;
    bool removed = false;
    while (CModul* modul = atSlotOneOrTwo(pos)) {
        if (IsFrameOperation()) {
            // A lock on the module or on the whole station stops the removal before the store is
            // asked, and the list lets go of a module only after the store has.
            const bool locked = modul->GetDataLocked() != 0 || m_pModulList->GetDataLocked() != 0;
            if (locked) MessageBoxIds(this, app::IDS_CAPTION_ATTENTION, kWriteProtected, MB_OK, MB_ICONHAND);
            if (locked || !DeleteFromStore(modul)) {
                // The store's configuration follows the modules that went before this one.
                if (removed) m_pModulList->DTMWriteCfgData();
                return FALSE;
            }
        }
        m_pModulList->DeleteAt(pos);
        removed = true;
    }
    if (removed && IsFrameOperation()) {
        ShowWaitCursor(this, TRUE);
        m_pModulList->DTMWriteCfgData();
        ShowWaitCursor(this, FALSE);
    }
    return TRUE;
}

void CCommUnitDlg::AddSecondUnit() {
    using namespace commUnit;
    if (m_pModulList == nullptr) return;
    POSITION added = nullptr;
    if (m_pModulList->AddModulCopy(m_pCommUnit, added, IsZunLine()) == nullptr) return;
    // SecondUnit finds the copy only in the second place, so the list is sorted before the lookup.
    m_pModulList->SortBySlot();
    CModul0* second = SecondUnit();
    if (second == nullptr) return;
    second->SetSelected(FALSE);
    second->SetIsRedundant(TRUE);
    // Both units share the lower seven bits and 0x80 tells them apart: 5 in the first unit gives
    // 133 in the second.
    second->SetPcBusAddress((m_pCommUnit->GetPcBusAddress() & 0x7F) | 0x80);
    // OnRedundancyType gives this fieldbus address back when the type returns to application
    // redundancy.
    m_nTwinBusAddress = second->GetBkParameter1()->GetBusAddress();
    Recalculate(second);
    if (CWnd* main = MainWindow()) main->SendMessage(WM_MAIN_OBJECT_CHANGED, kObjectChanged, reinterpret_cast<LPARAM>(second));
    if (IsFrameOperation()) WriteToStore(second, 0);
}

BOOL CCommUnitDlg::DeleteFromStore(CModul* modul) {
    using namespace commUnit;
    model::IAppState& state = model::g_appState.Get();
    // The wait cursor covers just the store call and is taken back before the message box opens. A
    // refusal is reported here, so callers need only stop.
    ShowWaitCursor(this, TRUE);
    _bstr_t id(state.GetInstanceID().GetString());
    const HRESULT hr = modul->DTMDeleteModulOrWriteBack(id, state.GetFdtContext());
    ShowWaitCursor(this, FALSE);
    if (FAILED(hr)) MessageBoxIds(this, app::IDS_CAPTION_ATTENTION, kStoreRefusedDelete, MB_OK, MB_ICONHAND);
    return SUCCEEDED(hr);
}

BOOL CCommUnitDlg::DeleteSecondUnitData() {
    CModul0* second = SecondUnit();
    // A second unit the store keeps stays in the station too, and the pair stays redundant.
    return second == nullptr || !IsFrameOperation() || DeleteFromStore(second);
}

void CCommUnitDlg::RemoveSecondUnit() {
    using namespace commUnit;
    CModul0* second = SecondUnit();
    if (second == nullptr) return;
    // RemoveAt takes the unit out of the list, but the object lives on until DeleteModul at the
    // end, because the main window may still be handed its pointer. SendMessage returns only after
    // the window has handled the message; deleting earlier would pass on a dangling pointer.
    m_pModulList->RemoveAt(m_pModulList->Find(second));
    CWnd* main = MainWindow();
    if (main != nullptr) {
        if (IsZunLine()) {
            main->SendMessage(WM_MAIN_OBJECT_CHANGED, kObjectChanged, reinterpret_cast<LPARAM>(m_pCommUnit));
        } else {
            main->SendMessage(WM_MAIN_OBJECT_CHANGED, kObjectDeleting, reinterpret_cast<LPARAM>(second));
        }
    }
    if (ICommUnitHost* host = g_commUnitHost.Installed()) host->SetPrintRedundancy(FALSE);
    m_pCommUnit->SetRedundant(0);
    Recalculate(m_pCommUnit);
    if (main != nullptr) main->SendMessage(WM_MAIN_OBJECT_CHANGED, kObjectChanged, reinterpret_cast<LPARAM>(m_pCommUnit));
    CModulList::DeleteModul(second);
}

void CCommUnitDlg::OnRedundancyType() {
    using namespace commUnit;
    const BOOL line = IsDlgButtonChecked(IDC_CU_LINE_REDUNDANCY) == BST_CHECKED;
    m_nBusMode = (m_nBusMode & ~1) | (line ? 1 : 0);
    // The type bit is noted in any case, but the address below changes only for a redundant pair
    // and not from the second unit's own dialog. Line redundancy gives the second unit the address
    // in the field, application redundancy the remembered one: with 12 in the field and 20
    // remembered, it gets 12 or 20.
    if (m_pCommUnit->GetRedundancy() == 0 || IsSecondUnit()) return;
    if (CModul0* second = SecondUnit()) {
        second->GetBkParameter1()->SetBusAddress(BYTE(line ? FieldValue(IDC_CU_BUS_ADDRESS) : m_nTwinBusAddress));
    }
}

void CCommUnitDlg::OnRedCommUnit() {
    using namespace commUnit;
    if (!ApplyChanges()) return;
    CModul0* second = SecondUnit();
    if (second == nullptr) return;
    CWnd* main = MainWindow();
    auto announce = [&] {
        if (main == nullptr) return;
        main->SendMessage(WM_MAIN_OBJECT_CHANGED, kObjectSelection, reinterpret_cast<LPARAM>(second));
        main->SendMessage(WM_MAIN_OBJECT_CHANGED, kObjectSelection, reinterpret_cast<LPARAM>(m_pCommUnit));
    };
    // The selection moves to the second unit for as long as the modal dialog is open and back
    // afterwards. Both units are announced each time, since the mark changes on both.
    m_pCommUnit->SetSelected(FALSE);
    second->SetSelected(TRUE);
    announce();
    second->SetDialogOpen();
    {
        CCommUnitDlg dlg(this, m_pModulList, second, IDOK, TRUE);
        dlg.DoModal();
    }
    second->ClearDialogOpen();
    second->SetSelected(FALSE);
    m_pCommUnit->SetSelected(TRUE);
    announce();
}

// The second unit takes the first unit's settings; with application redundancy it keeps its
// own fieldbus and IP address.
void CCommUnitDlg::BringSecondUnitInLine() {
    CModul0* second = SecondUnit();
    if (second == nullptr) return;
    const CModul0& first = *m_pCommUnit;
    second->SetPcBusAddress((first.GetPcBusAddress() & 0x7F) | 0x80);
    second->SetModified();
    second->SetPcParity(m_nPcParity);
    second->SetPcBaud(m_nPcBaud);
    second->SetBusTimeOut(int(m_nBusTimeOut));
    second->SetBusTimeRed(int(m_nBusTimeRed));
    second->SetProjectName(m_strProjectTitle);
    // The type code first: it presets parts of the coupler record.
    second->SetTyp(first.GetTyp());
    second->SetIsRedundant(TRUE);
    // The whole coupler record is overwritten below, so the unit's own addresses are read out
    // first.
    const BYTE ownAddress = second->GetBkParameter1()->GetBusAddress();
    const DWORD ownIp = second->GetBkParameter1()->GetIpAddress();
    second->SetBkParameter1(m_bkParameter);
    // A clear bit 0 means application redundancy: with 12 in the dialog's record and 20 in the
    // second unit's, 20 is put back. With the bit set 12 stays, and both units share the address.
    if ((m_bkParameter.GetBusMode() & 1) == 0) {
        second->GetBkParameter1()->SetBusAddress(ownAddress);
        second->GetBkParameter1()->SetIpAddress(ownIp);
    }
    second->SetTClass(first.GetTClass());
    second->SetBackplaneType(first.GetBackplaneType());
    second->SetPowerSupplyType(first.GetPowerSupplyType());
    second->SetSlotCount(first.GetSlotCount());
    second->SetPowerCode(first.GetPowerCode());
    if (IsFrameOperation()) WriteToStore(second, 1);
}
