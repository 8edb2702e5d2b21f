/*
 * Lets the user set two polling intervals, or pick one text from a list, in modal dialogs. The
 * polling dialog works in whole seconds on its own members. It reads the caller's millisecond
 * variables in the constructor and writes them only when OK has passed the range check. Both a
 * radio button and the start-up test take their values from GetPollingPreset, so the two agree on
 * what counts as a preset. The selection dialog keeps the chosen text in a member, which the
 * caller can still read after the window has closed.
 */
#include "commUnit/SmallDialogs.h"

#include "online/LinkDialogs.h"
#include "model/AppState.h"
#include "platform/gdi/Dc.h"
#include "platform/ui/Controls.h"
#include "dialogKit/DialogLogic.h"
#include "commUnit/CommUnitText.h"

namespace {

constexpr UINT IDS_NO_SPACE_LEFT = 62079;
// Upper limit for both the check on leaving a field and the exchange on OK: 60 passes, 61 is
// refused.
constexpr unsigned kMaxSeconds = 60;
constexpr COLORREF kRed = RGB(255, 0, 0);

// The three radio buttons must keep consecutive ids in the order of the modes 0, 1 and 2, because
// OnInitDialog finds the button to check by adding the mode to the first id.
const plat::DialogTemplate kPollingTemplate = {
    commUnit::IDD_POLLING_TIME,
    "Online polling time set",
    {0, 0, 222, 96},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::RadioButton, commUnit::IDC_POLL_OBSERVATION, "Observation without parametrization", {7, 7, 208, 10}, WS_GROUP},
        {plat::Ctl::RadioButton, commUnit::IDC_POLL_ONLINE, "Online parametrization", {7, 20, 208, 10}},
        {plat::Ctl::RadioButton, commUnit::IDC_POLL_USER, "User defined: Check register each x seconds. ", {7, 33, 208, 10}},
        {plat::Ctl::Static, IDC_STATIC, "Channels:", {19, 52, 36, 8}},
        {plat::Ctl::Edit, commUnit::IDC_POLL_CHANNELS, "", {57, 50, 30, 12}, ES_AUTOHSCROLL},
        {plat::Ctl::Static, IDC_STATIC, "Module:", {109, 52, 32, 8}},
        {plat::Ctl::Edit, commUnit::IDC_POLL_MODULE, "", {143, 50, 30, 12}, ES_AUTOHSCROLL},
        {plat::Ctl::DefPushButton, IDOK, "OK", {7, 75, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {62, 75, 50, 14}},
    }};
const plat::DialogTemplateRegistration kRegisterPolling(kPollingTemplate);

const plat::DialogTemplate kSlotSelectTemplate = {
    commUnit::IDD_SLOT_SELECT,
    "Selection",
    {0, 0, 170, 70},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, commUnit::IDC_SELECT_NOTE, "Please make a selection.", {7, 7, 156, 10}},
        {plat::Ctl::Static, commUnit::IDC_SELECT_LABEL, "Slot:", {7, 27, 30, 8}},
        {plat::Ctl::ComboBox, commUnit::IDC_SELECT_COMBO, "", {40, 25, 60, 90}, WS_VSCROLL},
        {plat::Ctl::DefPushButton, IDOK, "OK", {7, 49, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {62, 49, 50, 14}},
    }};
const plat::DialogTemplateRegistration kRegisterSlotSelect(kSlotSelectTemplate);

BOOL IsStandalone() { return model::g_appState.Get().IsStandalone(); }

}  // namespace

namespace commUnit {

// Any mode other than 1 yields the first pair, so callers have to handle the user-defined mode 2
// themselves. Mode 1 gives 5 s and 8 s stand-alone, but 10 s and 15 s in a frame.
PollingPreset GetPollingPreset(int mode, BOOL standalone) {
    static constexpr PollingPreset kStandalone[] = {{1, 2}, {5, 8}};
    static constexpr PollingPreset kFrame[] = {{5, 10}, {10, 15}};
    const int i = mode == 1 ? 1 : 0;
    return standalone ? kStandalone[i] : kFrame[i];
}

}  // namespace commUnit

// ---- Online polling time set -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPollingTimeDlg, CDialog)
ON_BN_CLICKED(commUnit::IDC_POLL_OBSERVATION, OnObservation)
ON_BN_CLICKED(commUnit::IDC_POLL_ONLINE, OnOnline)
ON_BN_CLICKED(commUnit::IDC_POLL_USER, OnUserDefined)
ON_EN_CHANGE(commUnit::IDC_POLL_CHANNELS, OnChangeChannels)
ON_EN_CHANGE(commUnit::IDC_POLL_MODULE, OnChangeModule)
ON_EN_KILLFOCUS(commUnit::IDC_POLL_CHANNELS, OnKillFocusChannels)
ON_EN_KILLFOCUS(commUnit::IDC_POLL_MODULE, OnKillFocusModule)
END_MESSAGE_MAP()

CPollingTimeDlg::CPollingTimeDlg(CWnd* pParent, unsigned* pValuesMs, unsigned* pStatusMs)
    : CDialog(commUnit::IDD_POLLING_TIME, pParent),
      m_pValuesMs(pValuesMs),
      m_pStatusMs(pStatusMs),
      m_nChannelsSec(*pStatusMs / 1000),
      m_nModuleSec(*pValuesMs / 1000) {}

BOOL CPollingTimeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    // User defined is the fallback when neither preset fits.
    int mode = 2;
    for (int preset : {0, 1}) {
        const commUnit::PollingPreset p = commUnit::GetPollingPreset(preset, IsStandalone());
        // Both values must match. Stand-alone, 5 and 8 select preset 1, while 5 and 9 stay user
        // defined. The constructor's division drops fractions, so 5900 ms also counts as 5 s here.
        if (m_nChannelsSec == p.channelsSec && m_nModuleSec == p.moduleSec) mode = preset;
    }
    Preset(mode);
    // Preset does not touch the radio buttons, so the matching one is checked separately.
    CheckRadioButton(commUnit::IDC_POLL_OBSERVATION, commUnit::IDC_POLL_USER, commUnit::IDC_POLL_OBSERVATION + mode);
    return TRUE;
}

// Each DDV call has to follow the DDX call of its own field directly, because a failed check puts
// the focus back on the control that was exchanged last.
void CPollingTimeDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, commUnit::IDC_POLL_CHANNELS, m_nChannelsSec);
    DDV_MinMaxUInt(pDX, m_nChannelsSec, 1, kMaxSeconds);
    DDX_Text(pDX, commUnit::IDC_POLL_MODULE, m_nModuleSec);
    DDV_MinMaxUInt(pDX, m_nModuleSec, 1, kMaxSeconds);
}

// Modes 0 and 1 overwrite the seconds with the preset and lock the fields; mode 2 keeps the
// seconds and opens the fields for typing.
void CPollingTimeDlg::Preset(int mode) {
    m_nMode = mode;
    const BOOL user = mode == 2;
    if (!user) {
        const commUnit::PollingPreset p = commUnit::GetPollingPreset(mode, IsStandalone());
        m_nChannelsSec = p.channelsSec;
        m_nModuleSec = p.moduleSec;
    }
    // Copies the members into the edit fields and so replaces any text typed there that has not
    // been saved.
    UpdateData(FALSE);
    GetDlgItem(commUnit::IDC_POLL_CHANNELS)->EnableWindow(user);
    GetDlgItem(commUnit::IDC_POLL_MODULE)->EnableWindow(user);
}

void CPollingTimeDlg::OnObservation() { Preset(0); }

void CPollingTimeDlg::OnOnline() { Preset(1); }

// Leaves the field texts alone, so the preset shown last is the starting point for typing. Going
// through Preset(2) would write the older member values over typed text if the button were clicked
// again.
void CPollingTimeDlg::OnUserDefined() {
    m_nMode = 2;
    GetDlgItem(commUnit::IDC_POLL_CHANNELS)->EnableWindow(TRUE);
    GetDlgItem(commUnit::IDC_POLL_MODULE)->EnableWindow(TRUE);
}

void CPollingTimeDlg::OnChangeChannels() { app::FilterNumberEdit(this, commUnit::IDC_POLL_CHANNELS); }

void CPollingTimeDlg::OnChangeModule() { app::FilterNumberEdit(this, commUnit::IDC_POLL_MODULE); }

void CPollingTimeDlg::CheckRange(int id, UINT lowest) {
    // A user who is already leaving the dialog must not be held back by a message about the field.
    if (IsCancelPending(this)) return;
    CString text;
    GetDlgItemText(id, text);
    // Empty or non-numeric text converts to 0 and is therefore refused in the same way as a typed
    // zero.
    const unsigned long value = std::strtoul(text.GetString(), nullptr, 10);
    if (value != 0 && value <= kMaxSeconds) return;
    MessageBeep(MB_ICONHAND);
    ErrorBoxTwoValues(app::IDS_CAPTION_ATTENTION, AFX_IDP_PARSE_INT_RANGE, lowest, kMaxSeconds, this);
    // The focus returns to the field only after the message box has closed, so the user can
    // correct the value at once.
    GotoDlgCtrl(GetDlgItem(id));
}

void CPollingTimeDlg::OnKillFocusChannels() { CheckRange(commUnit::IDC_POLL_CHANNELS, 1); }

void CPollingTimeDlg::OnKillFocusModule() { CheckRange(commUnit::IDC_POLL_MODULE, 2); }

void CPollingTimeDlg::OnOK() {
    // Set before the exchange, so that focus changes while the dialog is closing do not bring up
    // the range message of CheckRange as well.
    SetCancelPending();
    if (!UpdateData(TRUE)) {
        // The dialog stays open, so the field checks have to work again. The caller's intervals
        // have not been touched at this point.
        m_nFlags &= ~kCancelPending;
        return;
    }
    *m_pValuesMs = m_nModuleSec * 1000;
    *m_pStatusMs = m_nChannelsSec * 1000;
    // Ends the dialog directly, because CDialog::OnOK would run the data exchange a second time.
    EndDialog(IDOK);
}

void CPollingTimeDlg::OnCancel() {
    // Must come before the base call, which closes the window and may take the focus from a field
    // with a bad value.
    SetCancelPending();
    CDialog::OnCancel();
}

// ---- Selection -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSlotSelectDlg, CDialog)
ON_CBN_SELCHANGE(commUnit::IDC_SELECT_COMBO, OnSelChangeCombo)
ON_WM_PAINT()
END_MESSAGE_MAP()

CSlotSelectDlg::CSlotSelectDlg(CWnd* pParent, const std::vector<CString>* pChoices, const CString& caption,
                               const CString& label)
    : CDialog(commUnit::IDD_SLOT_SELECT, pParent), m_strCaption(caption), m_strLabel(label), m_pChoices(pChoices) {}

BOOL CSlotSelectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
    SetDlgItemText(commUnit::IDC_SELECT_LABEL, m_strLabel);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(commUnit::IDC_SELECT_COMBO));
    // With no choices the selection text stays empty, and the disabled OK button keeps the user
    // from confirming it.
    if (IsEmpty()) {
        CString note;
        note.LoadString(IDS_NO_SPACE_LEFT);
        SetDlgItemText(commUnit::IDC_SELECT_NOTE, note);
        combo->EnableWindow(FALSE);
        GetDlgItem(IDOK)->EnableWindow(FALSE);
    } else {
        for (const CString& choice : *m_pChoices) combo->AddString(choice);
        combo->SetCurSel(0);
        // SetCurSel sends no selection-change notification, so the first text is stored by hand;
        // otherwise OK without touching the list would return an empty string.
        m_strSelection = m_pChoices->front();
    }
    return TRUE;
}

void CSlotSelectDlg::OnSelChangeCombo() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(commUnit::IDC_SELECT_COMBO));
    const int selected = combo->GetCurSel();
    // An index below zero means that nothing is selected; the previous text is then kept.
    if (selected >= 0) combo->GetLBText(selected, m_strSelection);
}

COLORREF CSlotSelectDlg::GetNoteColor() const { return IsEmpty() ? kRed : RGB(0, 0, 0); }

void CSlotSelectDlg::OnPaint() {
    // Has to be created even when nothing is drawn, because it validates the window's update
    // region; without it Windows would keep sending WM_PAINT.
    CPaintDC paint(this);
    if (!IsEmpty()) return;
    // The note of an empty list in red on the dialog's own background.
    CWnd* note = GetDlgItem(commUnit::IDC_SELECT_NOTE);
    if (note == nullptr) return;
    CString text;
    note->GetWindowText(text);
    // The note is a window of its own, so drawing through its device context lets its client
    // rectangle be used without conversion to dialog coordinates.
    CClientDC dc(note);
    CRect client;
    note->GetClientRect(&client);
    dc.SetTextColor(kRed);
    app::PaintStatusText(dc, client, note->GetFont(), text, FALSE, FALSE, GetSysColor(COLOR_BTNFACE));
}
