// The module data dialog frame: working copies, header, take-over, OK, Save, Load, Reset,
// Reactivate, MODBUS addr., Help, the edit limits and the slot check.

#include "dialogs/ModulDataDlg.h"

#include "app/MainWindow.h"
#include "comm/MainFrameComm.h"
#include "comm/Online.h"
#include "commUnit/CommUnitHost.h"
#include "commUnit/DataDestinationDlg.h"
#include "dialogKit/DialogLogic.h"
#include "dialogs/DataSourceDlg.h"
#include "dialogs/EditFilters.h"
#include "dialogs/ModulDataRules.h"
#include "model/AppState.h"
#include "model/Channel.h"
#include "model/MirexFile.h"
#include "model/MirexFileKinds.h"
#include "model/ModulList.h"
#include "model/ModulListModbus.h"
#include "model/ProfileFile.h"
#include "model/StationFile.h"
#include "platform/base/Trace.h"
#include "platform/base/UserFiles.h"
#include "platform/ui/App.h"
#include "platform/ui/StdDialogs.h"
#include "users/AccessLevel.h"
#include "users/PasswordInput.h"

namespace {

constexpr UINT kQelPrefix = 61084;
constexpr UINT kZunPrefix = 61085;
constexpr int kOnlineApplications = 0xAC;  // parameterise, diagnose, observe, force

CString Text(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CModulDataDlg, CDialog)
ON_BN_CLICKED(dialogs::IDC_MD_LOAD, OnLoad)
ON_BN_CLICKED(dialogs::IDC_MD_SAVE, OnSave)
ON_BN_CLICKED(dialogs::IDC_MD_RESET, OnReset)
ON_BN_CLICKED(dialogs::IDC_MD_REACTIVATE, OnReactivate)
ON_BN_CLICKED(dialogs::IDC_MD_MODBUS, OnModbusAddress)
ON_BN_CLICKED(dialogs::IDC_MD_HELP, OnHelp)
ON_WM_PAINT()
ON_EN_CHANGE(dialogs::IDC_MD_TAG, OnChangeTagNo)
ON_EN_CHANGE(dialogs::IDC_MD_SLOT, OnChangeSlot)
ON_CONTROL_RANGE(EN_CHANGE, dialogs::IDC_MD_CHANNEL_TAG, dialogs::IDC_MD_CHANNEL_TAG + dialogs::kMaxRows - 1, OnChangeChannelTagNo)
ON_EN_KILLFOCUS(dialogs::IDC_MD_SLOT, OnKillFocusSlot)
ON_CONTROL_RANGE(BN_CLICKED, dialogs::IDC_MD_EXTENDED, dialogs::IDC_MD_EXTENDED + dialogs::kMaxRows - 1, OnExtendedButton)
END_MESSAGE_MAP()

CModulDataDlg::CModulDataDlg(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                             int focusId, int rowCount)
    : CDialog(idd, pParent),
      m_pModul(pModul),
      m_pModulList(pModulList),
      m_pOpener(pOpener),
      m_nFocusId(focusId),
      m_nRows(rowCount),
      m_strRemark(pModul->GetRemark()),
      m_nSlot(pModul->GetSlot()),
      m_strTagNo(pModul->GetTagNo()),
      m_bActive(pModul->IsActive() ? 1 : 0) {}

void CModulDataDlg::TakeChannelFlags() {
    m_abLfdOn.clear();
    m_astrChannelTagNo.clear();
    for (int i = 0; i < ChannelCount(); ++i) {
        m_abLfdOn.push_back(ChannelCopy(i).GetLfdOn());
        m_astrChannelTagNo.push_back(ChannelCopy(i).GetTagNo());
    }
}

void CModulDataDlg::RefreshFromModul() {
    m_strRemark = m_pModul->GetRemark();
    m_nSlot = m_pModul->GetSlot();
    m_strTagNo = m_pModul->GetTagNo();
    m_bActive = m_pModul->IsActive() ? 1 : 0;
    CopyChannelsFromModul();
    TakeChannelFlags();
}

// ---- helpers ------------------------------------------------------------------------------------

CModulDataDlg::RowIds CModulDataDlg::GetRowIds(int row) const {
    using namespace dialogs;
    return {IDC_MD_CHANNEL_TAG + row, IDC_MD_LFD + row, IDC_MD_EXTENDED + row};
}

CString CModulDataDlg::GetDescriptionText() const { return m_pModul->GetDeviceDescription(); }

BOOL CModulDataDlg::IsFrameOperation() const { return !model::g_appState.Get().IsStandalone(); }

CWnd* CModulDataDlg::MainWindow() const { return AfxGetMainWnd(); }

void CModulDataDlg::ShowControl(int id, BOOL show) {
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CModulDataDlg::EnableControl(int id, BOOL enable) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

BOOL CModulDataDlg::IsFieldCheckSkipped(int otherField) const {
    const CWnd* now = CWnd::GetFocus();
    if (otherField != 0 && now != nullptr && now->GetDlgCtrlID() == otherField) return TRUE;
    return dialogs::SkipFieldCheck(*this, *this);
}

BOOL CModulDataDlg::RefuseField(int id, UINT textId, double low, double high, bool integers) {
    using namespace dialogs;
    Beep();
    if (integers) {
        ErrorBoxTwoValues(IDS_CAPTION_ATTENTION, textId, UINT(low), UINT(high), this);
    } else {
        ErrorBoxTwoFloats(IDS_CAPTION_ATTENTION, textId, low, high, this);
    }
    GotoDlgCtrl(GetDlgItem(id));
    return FALSE;
}

void CModulDataDlg::Beep() {
    ++m_nBeeps;
    app::PlayErrorBeep();
}

void CModulDataDlg::LimitEdit(int id, int maxLength) {
    CWnd* edit = GetDlgItem(id);
    if (edit == nullptr || m_bLimiting) return;
    m_bLimiting = true;
    CString text;
    edit->GetWindowText(text);
    if (app::FieldLength(text) > maxLength) {
        // A backspace takes the character just typed out again (a pasted text loses its end).
        for (int guard = app::FieldLength(text); guard > maxLength; --guard) {
            ::SendMessage(edit->GetSafeHwnd(), WM_CHAR, WPARAM('\b'), 1);
        }
        Beep();
    }
    m_bLimiting = false;
}

LRESULT CModulDataDlg::Transfer(UINT message, WPARAM wParam) {
    CWnd* main = MainWindow();
    return main != nullptr ? main->SendMessage(message, wParam, reinterpret_cast<LPARAM>(m_pModul)) : 0;
}

// ---- data exchange and controls -------------------------------------------------------------

void CModulDataDlg::DoDataExchange(CDataExchange* pDX) {
    using namespace dialogs;
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_MD_ACTIVE, m_bActive);
    DDX_Text(pDX, IDC_MD_SLOT, m_nSlot);
    DDV_MinMaxInt(pDX, m_nSlot, 1, 48);
    DDX_Text(pDX, IDC_MD_TAG, m_strTagNo);
    DDV_MaxChars(pDX, m_strTagNo, kMaxTagLength);
    DDV_FileText(pDX, m_strTagNo);
    DDX_Text(pDX, IDC_MD_REMARK, m_strRemark);
    DDV_FileText(pDX, m_strRemark);
    const int rows = std::min<int>(m_nRows, int(m_abLfdOn.size()));
    for (int i = 0; i < rows; ++i) {
        const RowIds ids = GetRowIds(i);
        DDX_Text(pDX, ids.tag, m_astrChannelTagNo[size_t(i)]);
        DDV_MaxChars(pDX, m_astrChannelTagNo[size_t(i)], kMaxTagLength);
        DDV_FileText(pDX, m_astrChannelTagNo[size_t(i)]);
        DDX_Check(pDX, ids.lfd, m_abLfdOn[size_t(i)]);
    }
    if (!pDX->m_bSaveAndValidate) {
        // The TAG edits take one character beyond the limit, which the change handlers take out
        // again with the error beep, so that the user hears why the text ends.
        for (int i = -1; i < rows; ++i) {
            if (CWnd* edit = GetDlgItem(i < 0 ? IDC_MD_TAG : GetRowIds(i).tag)) {
                ::SendMessage(edit->GetSafeHwnd(), EM_LIMITTEXT, WPARAM(kMaxTagLength + 1), 0);
            }
        }
    }
}

BOOL CModulDataDlg::OnInitDialog() {
    using namespace dialogs;
    CDialog::OnInitDialog();
    CString caption;
    GetWindowText(caption);
    SetWindowText(caption + Text(m_pModul->IsZun() ? kZunPrefix : kQelPrefix) + m_pModul->GetDevice());
    SetDlgItemText(IDC_MD_DEVICE, m_pModul->GetDevice());
    SetDlgItemText(IDC_MD_DESCRIPTION, GetDescriptionText());

    // Over the top-left corner of the main window's client area, the top on an even pixel. On a
    // screen of 640 x 480 or less the dialog takes the screen's width and height; on a larger
    // one its own width and the height that holds the Remarks edit.
    const CSize size = SizeOnScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (CWnd* main = MainWindow(); main != nullptr && main->GetSafeHwnd() != nullptr) {
        CRect client;
        main->GetClientRect(&client);
        main->ClientToScreen(&client);
        SetWindowPos(nullptr, client.left, client.top - client.top % 2, size.cx, size.cy, SWP_NOZORDER);
    } else {
        SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        CenterDialog(this);
    }

    for (int i = ChannelCount(); i < m_nRows; ++i) {
        const RowIds ids = GetRowIds(i);
        for (int id : {ids.tag, ids.lfd, ids.extended}) ShowControl(id, FALSE);
    }
    UpdateData(FALSE);
    UpdateControls();
    if (CWnd* focus = GetDlgItem(m_nFocusId)) GotoDlgCtrl(focus);
    static_cast<CEdit*>(GetDlgItem(IDC_MD_SLOT))->SetReadOnly(TRUE);
    DrawTypeLabels();
    return FALSE;
}

CSize CModulDataDlg::SizeOnScreen(int screenWidth, int screenHeight) const {
    using namespace dialogs;
    CRect window;
    GetWindowRect(&window);
    CRect extent = window;
    if (CWnd* remark = GetDlgItem(IDC_MD_REMARK)) {
        CRect edit;
        remark->GetWindowRect(&edit);
        extent.UnionRect(&window, &edit);
    }
    return CSize(screenWidth > kSmallScreenWidth ? window.Width() : screenWidth,
                 screenHeight > kSmallScreenHeight ? extent.Height() : screenHeight);
}

void CModulDataDlg::UpdateControls() {
    using namespace dialogs;
    const model::IAppState& state = model::g_appState.Get();
    const HeaderState header = GetHeaderState(state.IsStandalone() != FALSE, app::g_userSession.Get().GetAccessLevel(),
                                              state.IsRunswapEnabled() != FALSE, m_pModulList, *m_pModul);
    ShowControl(IDC_MD_REACTIVATE, header.reactivateVisible);
    SetDlgItemText(IDC_MD_REMARK, m_strRemark);
    ShowControl(IDC_MD_MODBUS, header.modbusVisible);
    ShowControl(IDC_MD_LOAD, header.loadSaveVisible);
    ShowControl(IDC_MD_SAVE, header.loadSaveVisible);
    EnableControl(IDC_MD_SAVE, header.saveEnabled);
    UpdateChannelControls();
}

void CModulDataDlg::OnPaint() {
    // Validates only: the two type labels are status texts of their own (DrawTypeLabels).
    CPaintDC paint(this);
}

void CModulDataDlg::DrawTypeLabels() {
    using namespace dialogs;
    DrawStatusText(this, IDC_MD_DESCRIPTION, GetDescriptionText(), FALSE, FALSE, 0);
    const CString device = m_pModul->GetDevice();
    DrawStatusText(this, IDC_MD_DEVICE, device.IsEmpty() ? CString(" ") : device, FALSE, FALSE, 0);
}

// ---- edit limits and the slot check ---------------------------------------------------------

void CModulDataDlg::OnChangeTagNo() {
    using namespace dialogs;
    LimitEdit(IDC_MD_TAG, kMaxTagLength);
    if (m_bTypingMarksModul) m_pModul->SetModified();
}

void CModulDataDlg::OnChangeSlot() {
    using namespace dialogs;
    LimitEdit(IDC_MD_SLOT, 3);
    if (m_bTypingMarksModul) m_pModul->SetModified();
}

void CModulDataDlg::OnChangeChannelTagNo(UINT id) { using namespace dialogs; LimitEdit(int(id), kMaxTagLength); }

void CModulDataDlg::OnKillFocusSlot() {
    using namespace dialogs;
    if (dialogs::SkipFieldCheck(*this, *this)) return;
    CString text;
    GetDlgItemText(IDC_MD_SLOT, text);
    const SlotVerdict verdict = CheckSlot(m_pModulList, *m_pModul, plat::ToInt(text));
    if (verdict == SlotVerdict::Free) return;
    if (verdict == SlotVerdict::Refused) {
        MessageBoxIds(this, IDS_CAPTION_INFORMATION, IDS_SLOT_NOT_AVAILABLE, MB_OK, MB_ICONHAND);
    } else {
        MessageBoxIds(this, IDS_CAPTION_ATTENTION, IDS_SLOT_NO_SPACE, MB_OK, MB_ICONINFORMATION);
    }
    CString slot;
    slot.Format("%d", int(m_pModul->GetSlot()));
    if (slot != text) {
        m_bLimiting = true;
        SetDlgItemText(IDC_MD_SLOT, slot);
        m_bLimiting = false;
    }
}

// ---- take-over ------------------------------------------------------------------------------------

int CModulDataDlg::ApplyData() {
    using namespace dialogs;
    // The shown channel's field checks first: a field they refuse is told in its check's box, never
    // in the data exchange's.
    if (!StoreShownChannel() || !UpdateData(TRUE)) return 0;
    TakeChannelControls();
    for (int i = 0; i < ChannelCount(); ++i) ChannelCopy(i).SetLfdOn(m_abLfdOn[size_t(i)]);

    CModul& modul = *m_pModul;
    const model::IAppState& state = model::g_appState.Get();
    const CommonChanges changes =
        CompareCommonData(modul, {m_strRemark, m_nSlot, m_strTagNo, m_bActive != 0, m_astrChannelTagNo});
    if (IsFrameOperation() && changes.slot) {
        // The parameters under the old slot leave the store before the module moves.
        _bstr_t id(state.GetInstanceID().GetString());
        modul.DTMDeleteModulFromDatabase(id, state.GetFdtContext(), 0);
    }
    if (ChannelsEqualModul() && !changes.Any() && !OwnValuesDiffer()) {
        ClearChanged();
        return 1;
    }

    SetChanged();
    modul.SetModified();
    AssignChannelsToModul();
    if (CWnd* main = MainWindow()) {
        const auto lParam = reinterpret_cast<LPARAM>(static_cast<CObject*>(&modul));
        if (changes.slot) main->SendMessage(commUnit::WM_MAIN_OBJECT_CHANGED, commUnit::kObjectChanged, lParam);
        // Posted: the views refresh once this handler has ended.
        if (changes.tag) main->PostMessage(commUnit::WM_MAIN_OBJECT_CHANGED, commUnit::kObjectChanged, lParam);
    }
    modul.SetTagNo(m_strTagNo);
    if (changes.slot) modul.SetSlot(m_nSlot);
    modul.SetRemark(m_strRemark);
    modul.SetActive(m_bActive != 0);
    for (int i = 0; i < ChannelCount(); ++i) {
        if (CChannel* channel = modul.GetChannel(i)) channel->SetTagNo(m_astrChannelTagNo[size_t(i)]);
    }
    ApplyOwnValues();
    if (IsFrameOperation()) WriteToStore();
    return 1;
}

BOOL CModulDataDlg::WriteToStore() {
    using namespace dialogs;
    const model::IAppState& state = model::g_appState.Get();
    _bstr_t id(state.GetInstanceID().GetString());
    ShowWaitCursor(this, TRUE);
    const HRESULT hr = m_pModul->DTMWriteModulInDatabase(m_pOpener, id, state.GetFdtContext(), 1, 0);
    ShowWaitCursor(this, FALSE);
    if (FAILED(hr)) {
        // The module keeps its modified flag, so the station's next store write takes it again;
        // nothing is downloaded that the frame does not hold.
        m_pModul->SetModified();
        CString hex;
        hex.Format("0x%08X", unsigned(hr));
        CString text;
        text.FormatMessage(IDS_MODUL_NOT_STORED, hex.GetString());
        ::MessageBox(GetSafeHwnd(), text, Text(IDS_CAPTION_ERROR), MB_OK | MB_ICONHAND | MB_TASKMODAL | MB_SETFOREGROUND);
        return FALSE;
    }
    if ((state.GetFdtApplication() & kOnlineApplications) != 0 && m_pModulList != nullptr) {
        ShowWaitCursor(this, TRUE);
        const HRESULT download = m_pModulList->DTMDownloadModul(m_pModul, 1);
        ShowWaitCursor(this, FALSE);
        if (FAILED(download)) MessageBoxIds(this, IDS_CAPTION_ERROR, IDS_DOWNLOAD_FAILED, MB_OK, MB_ICONHAND);
    }
    return TRUE;
}

// ---- OK and Cancel ----------------------------------------------------------------------------------

void CModulDataDlg::OnOK() {
    using namespace dialogs;
    // A field being edited is checked as it loses the focus; a field its check refused keeps the
    // focus, and the dialog stays open for the user to correct it (the check has told him).
    if (!LeaveFieldFor(IDOK) || !ApplyData()) return;
    const BOOL standalone = model::g_appState.Get().IsStandalone();
    if (OffersStoreInCommUnit(standalone != FALSE, app::g_userSession.Get().GetAccessLevel(), m_pModulList,
                              IsChanged() != FALSE || m_bStoreOwed) &&
        MessageBoxIds(this, IDS_CAPTION_INFORMATION, IDS_STORE_QUESTION, MB_YESNO, MB_ICONQUESTION) == IDYES) {
        ShowWaitCursor(this, TRUE);
        const LRESULT stored = Transfer(comm::WM_MAIN_DOWNLOAD_MODUL, 0);
        ShowWaitCursor(this, FALSE);
        // The download has told the user why; the dialog stays for another OK or Cancel.
        m_bStoreOwed = stored == 0;
        if (m_bStoreOwed) return;
    }
    SetCancelPending();
    EndDialog(IDOK);
}

BOOL CModulDataDlg::LeaveFieldFor(int buttonId) { return CDlgGuard::LeaveFieldFor(this, buttonId); }

void CModulDataDlg::OnCancel() {
    SetCancelPending();
    EndDialog(IDCANCEL);
}

// ---- Reset, Reactivate, MODBUS addr., Help ----------------------------------------------------

BOOL CModulDataDlg::ConfirmReset() {
    using namespace dialogs;
    return MessageBox(Text(IDS_RESET_QUESTION), Text(IDS_CAPTION_ATTENTION), MB_YESNO | MB_ICONHAND) == IDYES;
}

void CModulDataDlg::OnReset() {
    if (!ConfirmReset() || !UpdateData(TRUE)) return;
    m_bActive = 1;
    m_strRemark.Empty();
    m_strTagNo.Empty();
    ResetChannelCopies();
    TakeChannelFlags();
    for (int& lfd : m_abLfdOn) lfd = 1;
    UpdateData(FALSE);
    UpdateControls();
}

void CModulDataDlg::OnReactivate() {
    using namespace dialogs;
    ShowControl(IDC_MD_REACTIVATE, FALSE);
    m_pModul->SetRunswapDeleteBit(0, 0);
    if (IsFrameOperation()) {
        const model::IAppState& state = model::g_appState.Get();
        _bstr_t id(state.GetInstanceID().GetString());
        m_pModul->DTMWriteSharedDataAndGroupsInDatabase(this, id, state.GetFdtContext(), 0);
        m_pModul->DTMWriteRunswapParamInDatabase(id, state.GetFdtContext(), 0);
        if (m_pModulList != nullptr) m_pModulList->DTMWriteCfgData();
    }
    OnReactivated();
    UpdateData(FALSE);
}

void CModulDataDlg::OnModbusAddress() {
    model::IModbusAddressDialog* dialog = model::g_modbusAddressDialog.Installed();
    if (dialog == nullptr || m_pModulList == nullptr) return;
    int mode = 0;
    dialog->DoModal(this, *m_pModulList, m_pModul, mode);
}

void CModulDataDlg::OnHelp() {
    if (CWnd* main = MainWindow()) main->SendMessage(commUnit::WM_MAIN_COMMANDHELP, m_pModul->GetTyp(), 0);
}

void CModulDataDlg::OnExtendedButton(UINT id) {
    for (int row = 0; row < std::min(m_nRows, ChannelCount()); ++row) {
        if (GetRowIds(row).extended == int(id)) OnExtended(row);
    }
}

// ---- Save -------------------------------------------------------------------------------------------

void CModulDataDlg::OnSave() {
    using namespace dialogs;
    // As OK: the field being edited is left first, its check told once.
    if (!LeaveFieldFor(IDC_MD_SAVE) || !StoreShownChannel() || !UpdateData(TRUE)) return;
    if (m_nSlot != m_pModul->GetSlot() && m_pModulList != nullptr) m_pModulList->SetConfigChanged();
    // The module's own station decides whether the comm unit is a choice.
    CDataDestinationDlg destination(this, m_pModulList);
    if (destination.DoModal() != IDOK) return;
    if (!ApplyData()) return;
    switch (destination.GetChoice()) {
        case CDataDestinationDlg::kDeviceData: SaveToModulFile(); break;
        case CDataDestinationDlg::kCommUnit:
            ShowWaitCursor(this, TRUE);
            Transfer(comm::WM_MAIN_DOWNLOAD_MODUL, 0);
            if (m_pModul->GetState() != 3) Transfer(comm::WM_MAIN_READ_DATA, kStatusSection);
            ShowWaitCursor(this, FALSE);
            if (m_bRefreshAfterDownload) RefreshFromModul();
            break;
        case CDataDestinationDlg::kDefaultData: SaveDefaultData(); break;
        default: break;
    }
    SetFocus();
}

CModulFileInfo CModulDataDlg::GetModulFileInfo() const { return model::GetModulFileInfo(m_pModul->GetTyp()); }

void CModulDataDlg::SaveToModulFile() {
    const CModulFileInfo info = GetModulFileInfo();
    CFileDialog dialog(FALSE, info.m_strDefExt, info.m_strFileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       info.m_strFilter, this);
    if (dialog.DoModal() != IDOK) return;
    CProfileFile& file = model::g_profileFile.Get();
    // A new file with the one section: written to a temporary file and renamed into place, so a
    // failed write (shown by SaveFile) leaves the old file as it was.
    file.SetFile(dialog.GetPathName());
    m_pModul->SaveCommonToStationFile(info.m_strSection);
    file.SaveFile();
}

void CModulDataDlg::SaveDefaultData() {
    using namespace dialogs;
    const CString path = CMirexFile::GetWindowsDir() + Text(IDS_DEFAULT_DATA_FILE);
    CProfileFile& file = model::g_profileFile.Get();
    file.SetFile(path);
    // The file holds the defaults of every kind: its other sections stay, so a file that is
    // there but cannot be read whole, or may have been cut, is not written over.
    if (!model::LoadDefinitionFile(file, GetSafeHwnd(), model::DefinitionUse::Save)) {
        TraceMessage(5, nullptr, 0, "CModulDataDlg::SaveDefaultData: '%s' cannot be read whole, not written\r\n",
                     path.GetString());
        return;
    }
    m_pModul->SaveCommonToStationFile(m_pModul->GetDefaultDataSection());
    // A user's first default data: the settings folder is made for them.
    plat::EnsurePrivateDirectory(CMirexFile::GetWindowsDir().Str());
    // The document's prototype of the class takes the defaults once they are in the file.
    if (file.SaveFile()) Transfer(comm::WM_MAIN_ASSIGN_PROTOTYPE, 0);
}

// ---- Load -------------------------------------------------------------------------------------------

void CModulDataDlg::OnLoad() {
    CDataSourceDlg source(this, m_pModulList);
    if (source.DoModal() != IDOK) return;
    if (source.GetChoice() == CDataSourceDlg::kCommUnit) {
        LoadFromCommUnit();
    } else {
        LoadFromModulFile();
    }
    SetFocus();
}

void CModulDataDlg::LoadFromCommUnit() {
    using namespace dialogs;
    ShowWaitCursor(this, TRUE);
    Transfer(comm::WM_MAIN_LOAD_MODUL, 0);
    Transfer(comm::WM_MAIN_READ_DATA, kStatusSection);
    ShowWaitCursor(this, FALSE);
    // Whatever the transfer's outcome (it reported its own errors).
    RefreshFromModul();
    UpdateData(FALSE);
    UpdateControls();
}

void CModulDataDlg::LoadFromModulFile() {
    const CModulFileInfo info = GetModulFileInfo();
    CFileDialog dialog(TRUE, info.m_strDefExt, info.m_strFileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       info.m_strFilter, this);
    if (dialog.DoModal() != IDOK) return;
    CProfileFile& file = model::g_profileFile.Get();
    file.SetFile(dialog.GetPathName());
    // A file that cannot be read or holds another kind of module changes nothing.
    CString section;
    if (!model::CheckModulFile(file, m_pModul->GetTyp(), GetSafeHwnd(), &section)) return;
    model::LoadModulFileKeepingPlace(*m_pModul, section);
    m_pModul->SetModified();
    RefreshFromModul();
    UpdateData(FALSE);
    UpdateControls();
}
