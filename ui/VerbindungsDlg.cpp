#include "ui/VerbindungsDlg.h"

#include <algorithm>

#include "app/Document.h"
#include "ui/ModulSelectDlg.h"
#include "model/AppState.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/ModulListNotify.h"
#include "model/ModulTypes.h"
#include "platform/base/Trace.h"
#include "platform/com/ComPtr.h"
#include "platform/ui/App.h"
#include "platform/ui/Controls.h"
#include "platform/ui/WaitCursor.h"
#include "ui/TreeStringIds.h"

using namespace ui;
using namespace ui::ids;

namespace {

// A mask, not a value to compare with: an FDT application value of 0x03 passes
// HasConfigurationBit, 0x01 does not.
constexpr int kConnFdtConfiguration = 0x02;
// Used for the list box's stops and again by GetListLine, so both must agree on the same four
// columns. The stops are dialog units counted from the list's left edge at x = 7: the stop at 100
// lies at 107 and its heading starts at 109.
constexpr int kTabStops[] = {15, 100, 200, 220};
// A line shorter than this is an empty slot ("%2d:").
constexpr int kEmptyLineLength = 5;

// The list's styles carry behaviour: LBS_NOTIFY brings the selection and double-click messages,
// LBS_WANTKEYBOARDINPUT brings the keys to OnVKeyToItem, and LBS_USETABSTOPS makes SetTabStops
// work. LBS_SORT must stay out, because AddString would then order the lines by text and break the
// link between line and slot.
const plat::DialogTemplate kConnTemplate = {
    IDD_SYSTEM_CONFIGURATION,
    "System Configuration",
    {0, 0, 372, 262},
    "MS Sans Serif",
    8,
    0,
    {
        // The column heads stand over the list's tab stops (15, 100, 200, 220).
        {plat::Ctl::Static, IDC_STATIC, "Slot:", {8, 6, 16, 8}},
        {plat::Ctl::Static, IDC_STATIC, "TAG-No.:", {24, 6, 80, 8}},
        {plat::Ctl::Static, IDC_STATIC, "Device Description:", {109, 6, 95, 8}},
        {plat::Ctl::Static, IDC_STATIC, "Device:", {209, 6, 26, 8}},
        {plat::Ctl::Static, IDC_STATIC, "Status:", {236, 6, 60, 8}},
        {plat::Ctl::ListBox, IDC_VBIND_LIST, "", {7, 16, 358, 150}, WS_VSCROLL | WS_BORDER | LBS_NOTIFY | LBS_USETABSTOPS | LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT},
        {plat::Ctl::Static, IDC_STATIC, "Selected module", {7, 172, 60, 8}},
        {plat::Ctl::Static, IDC_VBIND_MODUL, " ", {70, 171, 295, 10}},
        {plat::Ctl::Static, IDC_STATIC, "in slot: ", {7, 185, 60, 8}},
        {plat::Ctl::Static, IDC_VBIND_SLOT, " ", {70, 184, 30, 10}},
        {plat::Ctl::Static, IDC_STATIC, "TAG-No.: ", {110, 185, 40, 8}},
        {plat::Ctl::Static, IDC_VBIND_TAG, " ", {150, 184, 90, 10}},
        {plat::Ctl::Static, IDC_STATIC, "Status:", {250, 185, 30, 8}},
        {plat::Ctl::Static, IDC_VBIND_STATUS, " ", {282, 184, 83, 10}},
        {plat::Ctl::PushButton, IDC_VBIND_NEW, "&New", {7, 204, 50, 14}},
        {plat::Ctl::PushButton, IDC_VBIND_COPY, "&Copy", {62, 204, 50, 14}},
        {plat::Ctl::Static, IDC_VBIND_COPY_STATE, " ", {117, 207, 100, 10}},
        {plat::Ctl::PushButton, IDC_VBIND_DELETE, "D&elete", {222, 204, 50, 14}},
        {plat::Ctl::PushButton, IDOK, "&OK", {205, 241, 50, 14}},
        {plat::Ctl::DefPushButton, IDCANCEL, "Cancel", {260, 241, 50, 14}},
        {plat::Ctl::PushButton, ID_HELP, "&Help", {315, 241, 50, 14}},
    }};

const plat::DialogTemplateRegistration kConnRegister(kConnTemplate);

model::IAppState& ConnAppState() { return model::g_appState.Get(); }

CString ConnLoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

// IDOK and IDCANCEL have no entry, so CDialog's own handling closes the dialog for both.
BEGIN_MESSAGE_MAP(CVerbindungsDlg, CDialog)
ON_LBN_SELCHANGE(IDC_VBIND_LIST, OnSelChangeVbindListe)
ON_LBN_DBLCLK(IDC_VBIND_LIST, OnDblclkVbindListe)
ON_BN_CLICKED(IDC_VBIND_NEW, OnVbindNeuKonfig)
ON_BN_CLICKED(IDC_VBIND_COPY, OnVbindKopieren)
ON_BN_CLICKED(IDC_VBIND_DELETE, OnVbindLoeschen)
ON_BN_CLICKED(ID_HELP, OnVbindHilfe)
ON_WM_VKEYTOITEM()
END_MESSAGE_MAP()

CVerbindungsDlg::CVerbindungsDlg(CWnd* pView, CQelRemoteDTMDoc* pDoc, CModulList* pModulList)
    : CDialog(kConnTemplate, pView),
      m_pCatalog(pDoc != nullptr ? pDoc->GetPrototypeList() : nullptr),
      m_pModulList(pModulList),
      m_pDoc(pDoc),
      m_pView(pView) {
    // The module selection offers the modules of the station's product line.
    if (m_pCatalog != nullptr && m_pModulList != nullptr) m_pCatalog->SetZun(m_pModulList->IsZun());
}

// The comm unit is refused twice, by the object and by its class in the type table, and a type
// code without a table row is refused as well. The caller owns the returned object and has to give
// it a slot before adding it to the station, as Paste does.
CModul* CVerbindungsDlg::CopyModul(const CModul* pSource) {
    if (pSource == nullptr || CModulList::IsCommUnit(pSource)) return nullptr;
    const model::ModulTypeInfo* row = model::FindModulType(pSource->GetTyp());
    if (row == nullptr || row->cls == model::ModulClass::CommUnit) return nullptr;
    CModul* copy = model::CopyModul(*pSource, pSource->GetTyp());
    if (copy != nullptr) copy->ClearDataLocked();
    return copy;
}

BOOL CVerbindungsDlg::InFrame() const { return !ConnAppState().IsStandalone(); }
BOOL CVerbindungsDlg::HasConfigurationBit() const { return (ConnAppState().GetFdtApplication() & kConnFdtConfiguration) != 0; }

CListBox* CVerbindungsDlg::List() { return static_cast<CListBox*>(GetDlgItem(IDC_VBIND_LIST)); }

void CVerbindungsDlg::EnableButton(int id, BOOL enable) {
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(enable);
}

// Calls come in pairs around a single store access. FALSE has to come before a message box or
// dialog opens, since the busy state holds the mouse.
void CVerbindungsDlg::SetBusy(BOOL busy) { ShowWaitCursor(this, busy); }

CString CVerbindungsDlg::EmptyLine(int slot) {
    CString text;
    text.Format("%2d:", slot);
    return text;
}

// Decides by text length alone: " 7:" has 3 characters and "100:" has 4, both below 5. A reserved
// line adds a tab and a word to its number and therefore counts as occupied.
BOOL CVerbindungsDlg::LineIsEmpty(int line) {
    CString text;
    List()->GetText(line, text);
    return text.GetLength() < kEmptyLineLength;
}

// Rewrites lines that already exist and adds none, so the list must hold its empty lines
// beforehand. A slot without a line is ignored.
void CVerbindungsDlg::ShowModulLines(const CModul& modul) {
    CListBox* list = List();
    const int line = modul.GetSlot() - 1;
    if (line < 0 || line >= list->GetCount()) return;
    CString text;
    modul.GetListLine(nullptr, text, kTabStops, 4);
    // A line rewritten in place stays selected (deleting a line takes its selection).
    const int selected = list->GetCurSel();
    // A list box cannot change the text of a line, so the line is deleted and inserted again at
    // the same index, which keeps the line count and the other slots' positions.
    list->DeleteString(UINT(line));
    list->InsertString(line, text);
    for (int i = 1; i < modul.GetWidth() && line + i < list->GetCount(); ++i) {
        list->DeleteString(UINT(line + i));
        list->InsertString(line + i, EmptyLine(line + i + 1) + "\t" + ConnLoadText(IDS_VB_RESERVED));
    }
    if (selected >= line && selected < line + modul.GetWidth()) list->SetCurSel(selected);
}

// Takes slot and width instead of a module because FollowSlotChange clears the old place when the
// module already carries its new slot. The selection is not put back here; after a move the
// callers select the module's new line themselves.
void CVerbindungsDlg::ClearModulLines(int slot, int width) {
    CListBox* list = List();
    for (int i = 0; i < width; ++i) {
        const int line = slot - 1 + i;
        if (line < 0 || line >= list->GetCount()) continue;
        list->DeleteString(UINT(line));
        list->InsertString(line, EmptyLine(line + 1));
    }
}

// Repaints the whole list; the module only decides whether anything happens at all.
void CVerbindungsDlg::InvalidateModulRect(const CModul* pModul) {
    if (pModul != nullptr) List()->Invalidate();
}

// MFC sends this message from its idle processing. Sending it directly makes the main window's
// controls update their command states at once, while the dialog is still open.
void CVerbindungsDlg::RefreshCommandStates() {
    if (CWnd* main = AfxGetMainWnd()) main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
}

// Does nothing when standalone, so handlers call it without asking InFrame first.
void CVerbindungsDlg::WriteCfgData() {
    if (!InFrame()) return;
    SetBusy(TRUE);
    m_pModulList->DTMWriteCfgData();
    SetBusy(FALSE);
}

BOOL CVerbindungsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    EnableButton(IDC_VBIND_DELETE, FALSE);
    EnableButton(IDC_VBIND_NEW, FALSE);
    CListBox* list = List();
    int slots = 0;
    if (!m_pModulList->IsEmpty()) {
        slots = m_pModulList->GetSlotCount();
        CModul* selected = m_pModulList->GetFirstSelected();
        if (selected != nullptr && CModulList::IsCommUnit(selected)) selected->SetSelected(FALSE);
    }
    // One empty line per slot has to exist before the modules are shown, because ShowModulLines
    // skips a slot beyond the last line. With an empty station slots stays 0 and the list has no
    // lines.
    for (int slot = 1; slot <= slots; ++slot) list->AddString(EmptyLine(slot));
    list->SetTabStops(4, kTabStops);
    POSITION pos = m_pModulList->GetHeadPosition();
    // The first module returned is dropped on purpose; the loop shows only those that follow it in
    // the list.
    if (pos != nullptr) m_pModulList->GetNextSkipRedundant(pos);
    while (pos != nullptr) ShowModulLines(*m_pModulList->GetNextSkipRedundant(pos));

    EnableButton(IDOK, FALSE);
    EnableButton(IDC_VBIND_COPY, FALSE);
    const CModul0* unit = m_pModulList->GetCommUnit();
    const int start = unit != nullptr && unit->GetRedundancy() != 0 ? 2 : 0;
    for (int line = start; line < list->GetCount(); ++line) {
        if (LineIsEmpty(line)) {
            // Selecting from code sends no notification, so SelectionChanged does not run and the
            // buttons keep the disabled state set above. If no line is free, nothing is selected.
            list->SetCurSel(line);
            break;
        }
    }
    // In a frame without the configuration bit the controls that change the station are hidden,
    // not merely disabled, because SelectionChanged goes on enabling and disabling them.
    if (InFrame() && !HasConfigurationBit()) {
        for (int id : {IDC_VBIND_NEW, IDC_VBIND_COPY, IDC_VBIND_COPY_STATE, IDC_VBIND_DELETE}) {
            if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
        }
    }
    UpdateStatusFields();
    return TRUE;
}

void CVerbindungsDlg::OnSelChangeVbindListe() { SelectionChanged(FALSE); }

// Runs for clicks through the list's notification and for keys through OnVKeyToItem. It first sets
// the buttons to a basic state, then releases the old selection, pastes if asked to, and finally
// narrows or widens the buttons according to what the line holds now.
void CVerbindungsDlg::SelectionChanged(BOOL byKeyboard) {
    CListBox* list = List();
    const int line = list->GetCurSel();
    if (line < 0) return;
    const int slot = line + 1;
    EnableButton(IDC_VBIND_NEW, TRUE);
    EnableButton(IDOK, TRUE);
    EnableButton(IDC_VBIND_DELETE, FALSE);
    EnableButton(IDC_VBIND_COPY, FALSE);
    // Leaves before m_pSelModul is touched, so the module selected earlier stays selected and the
    // status fields go on showing it, while New, Copy and Delete are disabled.
    if (m_pModulList->IsReservedSlot(slot)) {
        MessageBoxIds(this, IDS_CAPTION_INFORMATION, IDS_VB_REDUNDANT_SLOTS, MB_OK, MB_ICONINFORMATION);
        EnableButton(IDC_VBIND_NEW, FALSE);
        return;
    }
    // The old module loses its mark before another gets one. Copy mode survives this, because the
    // source is kept separately in m_pCopySource.
    if (m_pSelModul != nullptr) {
        m_pSelModul->SetSelected(FALSE);
        InvalidateModulRect(m_pSelModul);
        m_pSelModul = nullptr;
    }
    BOOL pasted = FALSE;
    // The line is read again after this, not remembered: a successful paste has filled it, and the
    // copy is then selected like any module that was clicked.
    if (LineIsEmpty(line) && m_bCopyMode && !byKeyboard) pasted = Paste(line);
    if (!LineIsEmpty(line)) {
        m_pSelModul = m_pModulList->GetModulAtSlot(slot);
        if (m_pSelModul != nullptr) {
            m_pSelModul->SetSelected(TRUE);
            InvalidateModulRect(m_pSelModul);
            EnableButton(IDC_VBIND_NEW, FALSE);
            const BOOL runswap = ConnAppState().IsRunswapEnabled();
            // The low byte holds the deletion marks, the high byte the insertion marks. A status
            // of 0x0100 gives false here and leaves deletion possible; 0x0001 gives true.
            const bool deleteMarks = (m_pSelModul->GetRunswapStatus() & 0xFF) != 0;
            const bool modulLocked = m_pSelModul->GetDataLocked() != 0;
            const bool stationLocked = m_pModulList->GetDataLocked() != 0;
            // Three cases. Standalone, only a deletion mark under Runswap blocks the buttons and
            // locks do not count. In a frame with Runswap, Copy depends on the deletion marks
            // alone and Delete also on both locks. In a frame without Runswap, a locked station
            // blocks both, and a locked module blocks Delete.
            if (!InFrame()) {
                const BOOL enable = !(runswap && deleteMarks);
                EnableButton(IDC_VBIND_COPY, enable);
                EnableButton(IDC_VBIND_DELETE, enable);
            } else if (runswap) {
                EnableButton(IDC_VBIND_COPY, !deleteMarks);
                EnableButton(IDC_VBIND_DELETE, !deleteMarks && !modulLocked && !stationLocked);
            } else {
                EnableButton(IDC_VBIND_COPY, !stationLocked);
                EnableButton(IDC_VBIND_DELETE, !stationLocked && !modulLocked);
            }
            // Paste has already stored the module itself; the station's configuration data follows
            // once the copy is selected.
            if (pasted) WriteCfgData();
        }
    } else if (InFrame() && m_pModulList->GetDataLocked() != 0) {
        EnableButton(IDC_VBIND_NEW, FALSE);
    }
    UpdateStatusFields();
}

BOOL CVerbindungsDlg::Paste(int line) {
    const int slot = line + 1;
    // SelectionChanged has just disabled Copy. It is enabled again before the checks so that the
    // user can still leave copy mode with it when the paste is refused and the line stays empty.
    EnableButton(IDC_VBIND_COPY, TRUE);
    if (m_pCopySource == nullptr || !m_pModulList->CanPlaceModul(slot, m_pCopySource->GetWidth())) {
        MessageBoxIds(this, IDS_CAPTION_ATTENTION, IDS_VB_NEEDS_MORE_SPACE, MB_OK, MB_ICONINFORMATION);
        return FALSE;
    }
    CModul* copy = CopyModul(m_pCopySource);
    if (copy == nullptr) return FALSE;
    copy->SetSlot(slot);
    // From here on the copy belongs to the list. CheckStation may take it out itself and reports
    // that in removed; the position is then no longer valid and must not be passed to DeleteAt.
    const POSITION at = m_pModulList->AddTail(copy);
    BOOL removed = FALSE;
    if (!m_pModulList->CheckStation(m_hWnd, copy, &removed)) {
        // The check refused the copy: it never stays in the station.
        if (!removed) m_pModulList->DeleteAt(at);
        m_pModulList->SetConfigChanged();
        return FALSE;
    }
    // Comes after the station check, so a refused copy never gets as far as its Modbus addresses.
    m_pModulList->EditModbusAddresses(this, copy);
    RefreshCommandStates();
    // The insertion mark is set before the line is shown and the module stored, so both steps work
    // with the marked module.
    if (ConnAppState().IsRunswapEnabled() && !m_pModulList->IsFw6Mode()) copy->SetRunswapInsertBit(1, 0);
    ShowModulLines(*copy);
    List()->SetCurSel(line);
    if (InFrame()) {
        TraceMessage(7, nullptr, 0, "CVerbindungsDlg::OnSelchangeVbindListe: Calling pModul->DTMWriteModulInDatabase\r\n");
        CWaitCursor wait;
        const _bstr_t instanceId(ConnAppState().GetInstanceID().GetString());
        copy->DTMWriteModulInDatabase(m_pView, instanceId, ConnAppState().GetFdtContext(), 0, 0);
    }
    m_pModulList->SetConfigChanged();
    return TRUE;
}

// Works as a switch: in copy mode a click ends it, whichever module is selected now, otherwise the
// selected module becomes the source. The source is a pointer and not a snapshot, so later pastes
// take over the module's data as it is then.
void CVerbindungsDlg::OnVbindKopieren() {
    if (m_bCopyMode) {
        m_bCopyMode = FALSE;
        m_pCopySource = nullptr;
    } else if (m_pSelModul != nullptr) {
        m_bCopyMode = TRUE;
        m_pCopySource = m_pSelModul;
    }
    UpdateStatusFields();
}

BOOL CVerbindungsDlg::FollowSlotChange(CModul& modul, int oldSlot) {
    if (modul.GetSlot() == oldSlot) return FALSE;
    InvalidateModulRect(&modul);
    ClearModulLines(oldSlot, modul.GetWidth());
    const POSITION at = m_pModulList->Find(&modul);
    // RemoveAt only unlinks the entry. The object lives on and is added again on the next line.
    if (at != nullptr) m_pModulList->RemoveAt(at);
    const POSITION tail = m_pModulList->AddTail(&modul);
    m_pModulList->RemoveModulesAtSlot(&modul, tail);
    m_pModulList->EditModbusAddresses(this, &modul);
    InvalidateModulRect(&modul);
    return TRUE;
}

void CVerbindungsDlg::OnVbindNeuKonfig() {
    CListBox* list = List();
    const int line = list->GetCurSel();
    // Repeated here because the double click calls this method directly, without passing through
    // the New button and its enabled state.
    if (line < 0 || !LineIsEmpty(line) || m_pDoc == nullptr) return;
    const int slot = line + 1;
    m_pModulList->SetConfigChanged();
    CModulSelectDlg select(this, *m_pDoc, *m_pModulList);
    CModul* modul = nullptr;
    if (select.DoModal() == IDOK) modul = select.CreateSelectedModul();
    m_pModulList->SetConfigChanged();
    if (modul != nullptr && !m_pModulList->CanPlaceModul(slot, modul->GetWidth())) {
        MessageBoxIds(this, IDS_CAPTION_ATTENTION, IDS_VB_NEEDS_MORE_SPACE, MB_OK, MB_ICONINFORMATION);
        // The module is not in the station yet, so it still belongs to this method and has to be
        // deleted here. After AddTail, removal goes through the list instead.
        delete modul;
        modul = nullptr;
    }
    if (modul != nullptr) {
        modul->SetSlot(slot);
        modul->SetSelected(TRUE);
        const POSITION at = m_pModulList->AddTail(modul);
        m_pModulList->RemoveModulesAtSlot(modul, at);
        BOOL removed = FALSE;
        if (!m_pModulList->CheckStation(m_hWnd, modul, &removed)) {
            if (!removed) m_pModulList->DeleteAt(at);
            modul = nullptr;
        }
    }
    if (modul != nullptr) {
        m_pModulList->EditModbusAddresses(this, modul);
        RefreshCommandStates();
        if (ConnAppState().IsRunswapEnabled() && !m_pModulList->IsFw6Mode()) modul->SetRunswapInsertBit(1, 0);
        if (InFrame()) {
            SetBusy(TRUE);
            const _bstr_t instanceId(ConnAppState().GetInstanceID().GetString());
            // The module is in the frame's store before its data dialog opens; the configuration
            // data waits until the dialog is closed and the slot is final.
            modul->DTMWriteModulInDatabase(m_pView, instanceId, ConnAppState().GetFdtContext(), 0, 0);
            SetBusy(FALSE);
        }
        InvalidateModulRect(modul);
        modul->EditModulData(this, m_pView, m_pModulList, modul, nullptr, 1);
        m_pSelModul = modul;
        // The data dialog may have changed the slot, so the slot chosen at the start is handed
        // over as the old one. The line selected below comes from the module's slot for the same
        // reason.
        FollowSlotChange(*modul, slot);
        WriteCfgData();
        ShowModulLines(*modul);
        list->SetCurSel(modul->GetSlot() - 1);
        EnableButton(IDC_VBIND_DELETE, TRUE);
        EnableButton(IDC_VBIND_COPY, TRUE);
        UpdateStatusFields();
    }
    EnableButton(IDC_VBIND_NEW, FALSE);
}

void CVerbindungsDlg::OnVbindLoeschen() {
    CWnd* button = GetDlgItem(IDC_VBIND_DELETE);
    // The Delete key sends the button's command whether or not the button is enabled, so the state
    // is tested here.
    if (button == nullptr || !button->IsWindowEnabled() || m_pSelModul == nullptr) return;
    CModul* modul = m_pSelModul;
    // The locks are tested again because inserting a new module enables Delete without asking for
    // them.
    if (InFrame() && (modul->GetDataLocked() != 0 || m_pModulList->GetDataLocked() != 0)) {
        MessageBoxIds(this, IDS_CAPTION_ATTENTION, IDS_VB_WRITE_PROTECTED, MB_OK, MB_ICONERROR);
        return;
    }
    m_pModulList->SetConfigChanged();
    InvalidateModulRect(modul);
    EnableButton(IDC_VBIND_DELETE, FALSE);
    EnableButton(IDC_VBIND_COPY, FALSE);
    const _bstr_t instanceId(ConnAppState().GetInstanceID().GetString());
    IFdtContext* context = ConnAppState().GetFdtContext();
    // Separates the two kinds of deletion under Runswap: a module with status 0x0100 is itself a
    // pending insertion and is removed outright, one with 0x0000 is only marked. In Fw6 mode or
    // without Runswap, removal is always outright.
    const bool insertMarks = (modul->GetRunswapStatus() & 0xFF00) != 0;
    if (ConnAppState().IsRunswapEnabled() && !insertMarks && !m_pModulList->IsFw6Mode()) {
        // Only marked: the module stays (with its store data) until the marks are made final.
        modul->SetRunswapDeleteBit(1, 0);
        EndCopyOf(modul);
        if (InFrame()) {
            CWaitCursor wait;
            modul->DTMDeleteModulFromDatabase(instanceId, context, 1);
            modul->DTMWriteRunswapParamInDatabase(instanceId, context, 0);
        }
        if (model::IMainWindowNotify* notify = model::g_mainWindowNotify.Installed()) notify->ModulChanged(modul);
        ShowModulLines(*modul);
    } else {
        if (InFrame()) {
            SetBusy(TRUE);
            // The store comes first, the station second. If the store fails, the module, its lines
            // and m_pSelModul are all still in place.
            const HRESULT hr = modul->DTMDeleteModulOrWriteBack(instanceId, context);
            SetBusy(FALSE);
            if (FAILED(hr)) {
                // The frame keeps the module's data: the module stays.
                MessageBoxIds(this, IDS_CAPTION_ATTENTION, IDS_TREE_STORE_DELETE_FAILED, MB_OK, MB_ICONERROR);
                EnableButton(IDC_VBIND_DELETE, TRUE);
                return;
            }
        }
        // From here to DeleteAt the order matters: slot and width are read from the module, and
        // EndCopyOf may refresh the status fields, which read m_pSelModul. Both need the object
        // alive, so the pointers are dropped first and the object goes last.
        ClearModulLines(modul->GetSlot(), modul->GetWidth());
        EndCopyOf(modul);
        m_pSelModul = nullptr;
        // DeleteAt tells the main window first (WM_USER+9 with wParam 1).
        if (const POSITION at = m_pModulList->Find(modul)) m_pModulList->DeleteAt(at);
    }
    m_pModulList->CheckPowerBudget(m_hWnd, nullptr, -1);
    RefreshCommandStates();
    WriteCfgData();
    UpdateStatusFields();
}

// Does nothing for a module other than the copy source, so callers need not check for copy mode.
void CVerbindungsDlg::EndCopyOf(const CModul* modul) {
    if (m_pCopySource != modul) return;
    m_bCopyMode = FALSE;
    m_pCopySource = nullptr;
    UpdateStatusFields();
}

void CVerbindungsDlg::OnDblclkVbindListe() {
    CListBox* list = List();
    const int line = list->GetCurSel();
    if (line < 0) return;
    const int slot = line + 1;
    m_pModulList->SetConfigChanged();
    if (!LineIsEmpty(line)) {
        CModul* modul = m_pModulList->GetModulAtSlot(slot);
        if (modul == nullptr) return;
        if (modul->IsRedundant()) {
            MessageBoxIds(this, IDS_CAPTION_INFORMATION, IDS_VB_SECONDARY_COMM_UNIT, MB_OK, MB_ICONINFORMATION);
            return;
        }
        const int oldSlot = modul->GetSlot();
        // Taken before the dialog opens, so that the configuration data is written only when the
        // edit moved the module or changed something that data depends on.
        const model::ModulCfgState before = model::CfgStateOfModul(*modul);
        modul->EditModulData(this, m_pView, m_pModulList, modul, nullptr, 1);
        if (FollowSlotChange(*modul, oldSlot) || model::CfgDataMustFollow(before, *modul)) WriteCfgData();
        ShowModulLines(*modul);
        list->SetCurSel(modul->GetSlot() - 1);
        UpdateStatusFields();
        return;
    }
    const CModul0* unit = m_pModulList->GetCommUnit();
    if (!m_pModulList->IsZun() && unit != nullptr && unit->GetRedundancy() != 0 && slot <= 2) {
        MessageBoxIds(this, IDS_CAPTION_INFORMATION, IDS_VB_REDUNDANT_SLOTS, MB_OK, MB_ICONINFORMATION);
        return;
    }
    // Inserting is allowed when standalone, or in a frame that grants configuration and whose
    // station is not locked.
    if (!InFrame() || (HasConfigurationBit() && m_pModulList->GetDataLocked() == 0)) {
        OnVbindNeuKonfig();
        return;
    }
    // If the configuration bit is set, the lock must have been the obstacle, so access is denied;
    // without the bit, the engineering text applies.
    MessageBoxIds(this, IDS_CAPTION_ATTENTION, HasConfigurationBit() ? IDS_VB_ACCESS_DENIED : IDS_VB_ENGINEERING_ONLY,
                  MB_OK, MB_ICONERROR);
}

void CVerbindungsDlg::OnVbindHilfe() {
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_COMMANDHELP, kVbindHelpContext, 0);
}

// The return value steers the list box: -2 means the key is fully handled, -1 leaves it to the
// list's default action. Moves return -2 because the list's own move would send LBN_SELCHANGE,
// which counts as a click and would paste in copy mode.
int CVerbindungsDlg::OnVKeyToItem(UINT nKey, CWnd*, UINT nIndex) {
    CListBox* list = List();
    const int count = list->GetCount();
    int target = -1;
    switch (nKey) {
        case VK_DELETE:
            // The same as "D&elete", which does nothing while it is disabled.
            SendMessage(WM_COMMAND, MAKEWPARAM(IDC_VBIND_DELETE, BN_CLICKED), 0);
            return -1;
        case VK_RETURN:
            // Enter on an empty line pastes in copy mode, as a click does.
            if (m_bCopyMode && list->GetCurSel() >= 0) {
                SelectionChanged(FALSE);
                return -2;
            }
            return -1;
        case VK_UP: target = int(nIndex) - 1; break;
        case VK_DOWN: target = int(nIndex) + 1; break;
        case VK_PRIOR: target = int(nIndex) - 10; break;
        case VK_NEXT: target = int(nIndex) + 10; break;
        case VK_HOME: target = 0; break;
        case VK_END: target = count - 1; break;
        default: return -1;
    }
    // A move with the keyboard selects the line but never pastes.
    target = std::clamp(target, 0, std::max(count - 1, 0));
    if (count > 0 && target != list->GetCurSel()) {
        list->SetCurSel(target);
        SelectionChanged(TRUE);
    }
    return -2;
}

void CVerbindungsDlg::UpdateStatusFields() {
    CString modul = " ";
    CString slot = " ";
    CString tag = " ";
    CString status = " ";
    CString copyState = " ";
    // Without a selected module all five fields are blank, the copy state included, even while
    // copy mode is on.
    if (m_pSelModul != nullptr) {
        modul = m_pSelModul->GetDeviceDescription() + "  / Typ: " + m_pSelModul->GetDevice();
        slot.Format("%2d", int(m_pSelModul->GetSlot()));
        tag = m_pSelModul->GetTagNo();
        status = m_pSelModul->GetStateText();
        copyState = ConnLoadText(m_bCopyMode ? IDS_VB_COPYING_ON : IDS_VB_COPYING_OFF);
    }
    SetDlgItemText(IDC_VBIND_MODUL, modul);
    SetDlgItemText(IDC_VBIND_SLOT, slot);
    SetDlgItemText(IDC_VBIND_TAG, tag);
    SetDlgItemText(IDC_VBIND_STATUS, status);
    SetDlgItemText(IDC_VBIND_COPY_STATE, copyState);
    // The five fields as coloured status texts.
    for (int id : {IDC_VBIND_MODUL, IDC_VBIND_SLOT, IDC_VBIND_TAG, IDC_VBIND_STATUS, IDC_VBIND_COPY_STATE}) {
        CWnd* control = GetDlgItem(id);
        // A hidden field must not be painted, such as the copy state in a frame without the
        // configuration bit.
        if (control == nullptr || !control->IsWindowVisible()) continue;
        CString text;
        control->GetWindowText(text);
        DrawStatusText(this, id, text, FALSE, FALSE, 0);
    }
}
