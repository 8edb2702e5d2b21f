/*
 * Fills three small dialogs from the caller's data and hands the user's choices back. The two
 * settings dialogs keep a pointer to that data, which must outlive them, and write to it only in
 * OnOK, so cancelling changes nothing. The progress dialog either just shows the percentage set
 * from outside or drives a run itself in a cycle: timer, posted message, one module sent to the
 * owner, timer again. It closes with IDOK even when cancelled, so callers must ask IsCancelled
 * instead of relying on the result of DoModal. The templates are registered during static
 * initialisation, before any dialog can be opened.
 */
#include "online/ComDialogs.h"

#include <algorithm>

#include "model/BkParameter.h"
#include "model/ModulList.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageLoop.h"

namespace {

// Rectangles are x, y, width and height in dialog units: the buttons start at 126 and are 50 wide,
// which leaves a margin of 7 in the width of 183. The list has no sorting style, and OnInitDialog
// and OnOK depend on that, since they use list positions as port indexes.
const plat::DialogTemplate kComPortTemplate = {
    app::IDD_COM_PORT,
    "COM-Port Configuration",
    {0, 0, 183, 94},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, IDC_STATIC, "PC COM-Port Configuration", {7, 7, 110, 8}},
        {plat::Ctl::Static, IDC_STATIC, "&Port:", {7, 22, 30, 8}},
        {plat::Ctl::ListBox, app::IDC_COM_PORT_LIST, "", {7, 32, 50, 55}, WS_VSCROLL | LBS_NOTIFY},
        {plat::Ctl::GroupBox, IDC_STATIC, "Parameter", {65, 20, 55, 67}},
        {plat::Ctl::Static, IDC_STATIC, "Parity:", {71, 32, 40, 8}},
        {plat::Ctl::Edit, app::IDC_COM_PARITY, "", {71, 42, 43, 12}, ES_READONLY},
        {plat::Ctl::Static, IDC_STATIC, "&Baud Rate:", {71, 58, 40, 8}},
        {plat::Ctl::Edit, app::IDC_COM_BAUD, "", {71, 68, 43, 12}, ES_READONLY},
        {plat::Ctl::DefPushButton, IDOK, "&OK", {126, 7, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {126, 24, 50, 14}},
        {plat::Ctl::PushButton, ID_HELP, "&Help", {126, 41, 50, 14}, WS_DISABLED},
    }};
// Must stay below its template: objects at namespace scope are initialised in the order of their
// definition within a file, so the template is complete when it is registered.
const plat::DialogTemplateRegistration kRegisterComPort(kComPortTemplate);

// The combo box height of 90 includes its dropped-down list and may therefore exceed the dialog's
// 53. The parity buttons need consecutive ids, because the code checks and queries them as a
// range.
const plat::DialogTemplate kModbusParamTemplate = {
    app::IDD_MODBUS_PARAM,
    "ModBus Parameters FBC ",
    {0, 0, 141, 53},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, IDC_STATIC, "Baud &Rate:", {7, 7, 40, 8}},
        {plat::Ctl::ComboBox, app::IDC_MODBUS_BAUD, "", {7, 17, 55, 90}, WS_VSCROLL},
        {plat::Ctl::GroupBox, IDC_STATIC, "Parity", {70, 4, 64, 44}},
        {plat::Ctl::RadioButton, app::IDC_MODBUS_PARITY_NONE, "&none", {76, 14, 50, 10}, WS_GROUP},
        {plat::Ctl::RadioButton, app::IDC_MODBUS_PARITY_EVEN, "&even", {76, 25, 50, 10}},
        {plat::Ctl::RadioButton, app::IDC_MODBUS_PARITY_ODD, "&odd", {76, 36, 50, 10}},
        {plat::Ctl::DefPushButton, IDOK, "Return", {7, 34, 55, 14}},
    }};
const plat::DialogTemplateRegistration kRegisterModbusParam(kModbusParamTemplate);

// The bar is an empty static control that only reserves the place and the sunken frame; OnPaint of
// the dialog draws the filling. Cancel has an id of its own instead of IDCANCEL, so it reaches
// OnCancel through the message map entry for OnCancelButton.
const plat::DialogTemplate kProgressTemplate = {
    app::IDD_TRANSFER_PROGRESS,
    "",
    {0, 0, 188, 112},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, app::IDC_PROGRESS_TEXT, "", {7, 7, 174, 26}, SS_CENTER},
        {plat::Ctl::Static, IDC_STATIC, "0%", {33, 40, 20, 8}},
        {plat::Ctl::Static, IDC_STATIC, "50%", {84, 40, 20, 8}, SS_CENTER},
        {plat::Ctl::Static, IDC_STATIC, "100%", {135, 40, 24, 8}, SS_RIGHT},
        {plat::Ctl::Static, app::IDC_PROGRESS_BAR, "", {41, 50, 105, 10}, SS_SUNKEN},
        {plat::Ctl::Static, app::IDC_PROGRESS_PERCENT, "", {41, 64, 105, 8}, SS_CENTER},
        {plat::Ctl::PushButton, app::IDC_PROGRESS_CANCEL, "Cancel", {69, 86, 50, 14}},
    }};
const plat::DialogTemplateRegistration kRegisterProgress(kProgressTemplate);

constexpr const char* kCancelledText = "Data transfer has been cancled.";
constexpr const char* kAttentionCaption = "! Attention !";

}  // namespace

// ---- COM-Port Configuration ------------------------------------------------------------------

CComPortDlg::CComPortDlg(CComParamBlock* pBlock, CWnd* pParent) : CDialog(app::IDD_COM_PORT, pParent), m_pBlock(pBlock) {}

BOOL CComPortDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    auto* ports = static_cast<CListBox*>(GetDlgItem(app::IDC_COM_PORT_LIST));
    // Names are added in the order of PortNames, so a position in the list is the port index that
    // InitialPort and ApplyOk work with.
    for (const CString& name : comm::CComPortDlgLogic::PortNames()) ports->AddString(name);
    ports->SetCurSel(comm::CComPortDlgLogic::InitialPort(*m_pBlock));
    SetDlgItemText(app::IDC_COM_BAUD, comm::CComPortDlgLogic::BaudText(*m_pBlock));
    SetDlgItemText(app::IDC_COM_PARITY, comm::CComPortDlgLogic::ParityText(*m_pBlock));
    return TRUE;
}

void CComPortDlg::OnOK() {
    const int selected = static_cast<CListBox*>(GetDlgItem(app::IDC_COM_PORT_LIST))->GetCurSel();
    // GetCurSel gives -1 when nothing is selected; the first port is taken then.
    comm::CComPortDlgLogic::ApplyOk(*m_pBlock, selected < 0 ? 0 : selected);
    SetCancelPending();
    EndDialog(IDOK);
}

// ---- ModBus Parameters -----------------------------------------------------------------------

CModbusParamDlg::CModbusParamDlg(CWnd* pParent, CBkParameter* pRecord, const CString& titleSuffix)
    : CDialog(app::IDD_MODBUS_PARAM, pParent), m_pRecord(pRecord), m_strSuffix(titleSuffix) {}

BOOL CModbusParamDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    CString title;
    GetWindowText(title);
    // The suffix is appended to the template's caption, which is read back from the window, so the
    // caption text exists in one place only.
    SetWindowText(title + m_strSuffix);
    static constexpr int kButtons[] = {app::IDC_MODBUS_PARITY_NONE, app::IDC_MODBUS_PARITY_EVEN,
                                       app::IDC_MODBUS_PARITY_ODD};
    // Button() is used as an index into kButtons and so has to return 0, 1 or 2, in the order
    // none, even, odd. CheckRadioButton also clears the other buttons of the range.
    CheckRadioButton(app::IDC_MODBUS_PARITY_NONE, app::IDC_MODBUS_PARITY_ODD,
                     kButtons[comm::CModbusParamLogic::Button(m_pRecord->GetParity())]);
    auto* bauds = static_cast<CComboBox*>(GetDlgItem(app::IDC_MODBUS_BAUD));
    for (const CString& name : comm::CModbusParamLogic::BaudNames()) bauds->AddString(name);
    bauds->SetCurSel(comm::CModbusParamLogic::BaudIndex(m_pRecord->GetBaud()));
    Invalidate();
    return TRUE;
}

// Turns the controls back into the logic's values. With no button checked GetCheckedRadioButton
// returns 0, which falls through to no parity; a combo box without a selection gives -1 and is
// replaced by the default index.
void CModbusParamDlg::OnOK() {
    const int baud = static_cast<CComboBox*>(GetDlgItem(app::IDC_MODBUS_BAUD))->GetCurSel();
    const int checked = GetCheckedRadioButton(app::IDC_MODBUS_PARITY_NONE, app::IDC_MODBUS_PARITY_ODD);
    const auto parity = checked == app::IDC_MODBUS_PARITY_EVEN  ? comm::CModbusParamLogic::kEven
                        : checked == app::IDC_MODBUS_PARITY_ODD ? comm::CModbusParamLogic::kOdd
                                                                : comm::CModbusParamLogic::kNone;
    comm::CModbusParamLogic::ApplyReturn(*m_pRecord, baud < 0 ? comm::CModbusParamLogic::kDefaultBaudIndex : baud,
                                         parity);
    SetCancelPending();
    EndDialog(IDOK);
}

// ---- Transfer progress -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTransferProgressDlg, CDialog)
ON_WM_PAINT()
ON_WM_TIMER()
ON_BN_CLICKED(app::IDC_PROGRESS_CANCEL, OnCancelButton)
ON_MESSAGE(app::WM_PROGRESS_NEXT_MODUL, OnNextModul)
END_MESSAGE_MAP()

CTransferProgressDlg::CTransferProgressDlg(CWnd* pOwner, CWnd* pView, UINT textId, CModulList* pStation,
                                           BOOL perModule)
    : CDialog(app::IDD_TRANSFER_PROGRESS, pOwner != nullptr ? pOwner : pView),
      m_pOwner(perModule ? pOwner : nullptr),
      m_pView(pView),
      m_nTextId(textId),
      m_logic(pStation, perModule && pOwner != nullptr) {}

// A text given through SetMessageText before the dialog opened takes precedence over the string
// resource. In per-module mode the timer starts the run, so the first module goes out only once
// the message loop is running.
BOOL CTransferProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    CString text = m_strText;
    if (text.IsEmpty()) text.LoadString(m_nTextId);
    SetDlgItemText(app::IDC_PROGRESS_TEXT, text);
    SetDlgItemText(app::IDC_PROGRESS_PERCENT, m_logic.PercentText());
    m_bInitialized = TRUE;
    if (m_logic.IsPerModule()) SetTimer(app::kProgressTimer, app::kProgressTimerMs);
    return TRUE;
}

// Works before the window exists too: the text is kept, and OnInitDialog shows it.
void CTransferProgressDlg::SetMessageText(const CString& text) {
    m_strText = text;
    if (m_hWnd != nullptr) SetDlgItemText(app::IDC_PROGRESS_TEXT, text);
}

// The bar's inner area in client coordinates. GetWindowRect gives screen coordinates, hence the
// conversion; the deflation spares the one-pixel frame, so a control 105 pixels wide leaves 103 to
// fill.
CRect CTransferProgressDlg::BarRect() const {
    CRect rect;
    if (CWnd* bar = GetDlgItem(app::IDC_PROGRESS_BAR)) {
        bar->GetWindowRect(&rect);
        ScreenToClient(&rect);
        rect.DeflateRect(1, 1);
    }
    return rect;
}

// Stores the value even without a window, so that OnInitDialog can show it. Otherwise it
// invalidates the bar from the leftmost changed point to its right end.
void CTransferProgressDlg::SetPercent(int percent) {
    m_logic.SetPercent(percent);
    if (m_hWnd == nullptr) return;
    SetDlgItemText(app::IDC_PROGRESS_PERCENT, m_logic.PercentText());
    // Only the part that changed since the last painting.
    const CRect bar = BarRect();
    // An empty rectangle means that nothing was painted yet or that the bar was full; both start
    // from the whole bar. Example: the unfilled part was painted from x = 60. A new edge at 80
    // repaints from 60, so the newly filled stretch is included; a new edge at 40 moves the start
    // back to 40.
    CRect changed = m_rectUnfilled.IsRectEmpty() ? bar : m_rectUnfilled;
    const int edge = bar.left + m_logic.FilledWidth(bar.Width());
    if (edge < changed.left) changed.left = edge;
    changed.right = std::max(changed.left, bar.right);
    // No background erase is needed, since OnPaint covers the whole bar with its two rectangles.
    InvalidateRect(&changed, FALSE);
}

void CTransferProgressDlg::OnPaint() {
    CPaintDC dc(this);
    const CRect bar = BarRect();
    const int filled = m_logic.FilledWidth(bar.Width());
    dc.FillSolidRect(bar.left, bar.top, filled, bar.Height(), app::kProgressFilled);
    // Remembered here and not in SetPercent, because it must describe what is on the screen.
    // Several SetPercent calls may come between two paintings, and each has to compare with the
    // last painted state.
    m_rectUnfilled = CRect(bar.left + filled, bar.top, bar.right, bar.bottom);
    dc.FillSolidRect(&m_rectUnfilled, app::kProgressEmpty);
}

void CTransferProgressDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != app::kProgressTimer) return;
    // Makes the timer fire once per module. Left running, it could post another request while the
    // owner is still busy with the current module; OnNextModul starts it again when the run goes
    // on.
    KillTimer(app::kProgressTimer);
    PostMessage(app::WM_PROGRESS_NEXT_MODUL);
}

// One step of the per-module run: sends a module if there is one, updates the bar, then either
// starts the timer again or closes the dialog.
LRESULT CTransferProgressDlg::OnNextModul(WPARAM, LPARAM) {
    if (CWnd* cancel = GetDlgItem(app::IDC_PROGRESS_CANCEL)) cancel->SetFocus();
    if (CModul* modul = m_logic.NextModul()) {
        // A click on Cancel waiting now counts before this module goes: it is the last one sent.
        plat::DispatchPendingInput();
        // SendMessage returns only after the owner has handled the module, so ModulSent below
        // counts it when the work is done. A cancel arriving meanwhile only sets a flag, which
        // ShouldContinue can take into account.
        if (m_pOwner != nullptr) m_pOwner->SendMessage(app::WM_MAIN_DOWNLOAD_MODUL, 0, reinterpret_cast<LPARAM>(modul));
        m_logic.ModulSent();
    }
    SetPercent(m_logic.GetPercent());
    if (m_logic.ShouldContinue()) {
        SetTimer(app::kProgressTimer, app::kProgressTimerMs);
        return 0;
    }
    // Only a cancel by the user is announced; after CancelForToldFailure the user already knows
    // the reason.
    if (m_logic.IsCancelled() && !m_bFailureTold) {
        CWnd::MessageBox(kCancelledText, kAttentionCaption, MB_OK | MB_ICONINFORMATION);
    }
    // Posted, so that this handler has returned before OnOK ends the dialog.
    PostMessage(WM_COMMAND, IDOK);
    return 0;
}

void CTransferProgressDlg::OnCancelButton() { OnCancel(); }

void CTransferProgressDlg::CancelForToldFailure() {
    // Set before OnCancel, so the flag is in place whenever the run sees the cancellation.
    m_bFailureTold = TRUE;
    OnCancel();
}

void CTransferProgressDlg::OnCancel() {
    // The button's messages wait a moment, as they always have.
    Sleep(1);
    // Recorded before the dialog can end, so IsCancelled is already true when DoModal returns to
    // the caller.
    m_logic.Cancel();
    // A per-module run ends after the module being sent.
    if (!m_logic.IsPerModule() && m_bInitialized) EndDialog(IDOK);
}

void CTransferProgressDlg::OnOK() {
    // Stops a tick still to come from asking for another module while the dialog closes.
    KillTimer(app::kProgressTimer);
    m_bInitialized = TRUE;
    EndDialog(IDOK);
}
