/*
 * Shows live readings of one module by polling it on a timer: one dialog gives a channel's
 * measured value, the other the LEDs of up to eight binary channels. COnlinePollDlg turns a tick
 * into a posted poll message, calls the derived Poll and owns the closing sequence. A poll finds
 * the active comm unit, checks the module type, then reads records into the shared m_pBuffer and
 * decodes them before another read overwrites them. Messages may run between reads, so a poll asks
 * PollCancelled at these points and leaves through its finish lambda, which restarts the tick.
 */
#include "online/OnlineDlgs.h"

#include <algorithm>

#include "app/App.h"
#include "comm/MainFrameComm.h"
#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include "model/Dpv1Host.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/ModulListDpv1.h"
#include "platform/base/Trace.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageLoop.h"
#include "dialogKit/DialogLogic.h"
#include "platform/ui/OpenWindows.h"

namespace {

// Answer for a control that was not painted yet. A colour made with RGB has a zero top byte, so it
// cannot equal this value.
constexpr COLORREF kNoColour = 0xFFFFFFFFu;
constexpr UINT IDS_COMM_ERROR_CLOSES = 62156;
constexpr UINT IDS_START_COUNTER = 62202;
constexpr UINT IDS_BREAK = 63322;
constexpr UINT IDS_LINE_FAULT = 63323;
constexpr UINT IDS_LINE_BREAK = 63337;
constexpr UINT IDS_SIMULATION_VALUE = 64265;
constexpr UINT IDS_IN = 65090;
constexpr UINT IDS_OUT = 65091;
// Pixels between a status line's LED and its text.
constexpr int kStatusLedOffset = 50;

// The controls marked hidden depend on the module: ShowStatusLines reveals the simulation text and
// the counter controls when the scale kind asks for them. The four status lines need consecutive
// ids because the code reaches them by index.
const plat::DialogTemplate kMessWertTemplate = {
    app::IDD_MESSWERT,
    "Signal / Status of ",
    {0, 0, 262, 214},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, app::IDC_OD_DEVICE, "", {7, 7, 248, 10}},
        {plat::Ctl::Static, IDC_STATIC, "Slot:", {7, 21, 24, 8}},
        {plat::Ctl::Static, app::IDC_OD_SLOT, "", {32, 20, 20, 10}},
        {plat::Ctl::Static, IDC_STATIC, "TAG:", {60, 21, 20, 8}},
        {plat::Ctl::Static, app::IDC_OD_TAG, "", {82, 20, 173, 10}},
        {plat::Ctl::Static, IDC_STATIC, "Channel:", {7, 35, 30, 8}},
        {plat::Ctl::Static, app::IDC_MW_CHANNEL, "", {38, 34, 14, 10}},
        {plat::Ctl::Static, IDC_STATIC, "TAG:", {60, 35, 20, 8}},
        {plat::Ctl::Static, app::IDC_MW_CHANNEL_TAG, "", {82, 34, 173, 10}},
        {plat::Ctl::GroupBox, app::IDC_OD_GROUP, "Module Status", {7, 48, 248, 62}},
        {plat::Ctl::Static, app::IDC_OD_STATE, "", {14, 60, 234, 10}},
        {plat::Ctl::Static, app::IDC_MW_STATUS_LINE1, "", {48, 74, 90, 8}},
        {plat::Ctl::Static, app::IDC_MW_STATUS_LINE1 + 1, "", {48, 85, 90, 8}},
        {plat::Ctl::Static, app::IDC_MW_STATUS_LINE1 + 2, "", {168, 74, 80, 8}},
        {plat::Ctl::Static, app::IDC_MW_STATUS_LINE1 + 3, "", {168, 85, 80, 8}},
        {plat::Ctl::Static, app::IDC_MW_SIMULATION, "", {14, 96, 234, 10}, plat::kHidden},
        {plat::Ctl::Static, IDC_STATIC, "0%", {14, 116, 16, 8}},
        {plat::Ctl::Static, IDC_STATIC, "50%", {119, 116, 20, 8}, SS_CENTER},
        {plat::Ctl::Static, IDC_STATIC, "100%", {226, 116, 22, 8}, SS_RIGHT},
        {plat::Ctl::Static, app::IDC_MW_BAR, "", {14, 126, 234, 12}, SS_SUNKEN},
        {plat::Ctl::Static, app::IDC_MW_RANGE_BOTTOM, "", {14, 141, 50, 10}},
        {plat::Ctl::Static, app::IDC_MW_RANGE_TOP, "", {198, 141, 50, 10}, SS_RIGHT},
        {plat::Ctl::Static, app::IDC_MW_VALUE, "", {70, 143, 100, 22}},
        {plat::Ctl::Static, app::IDC_MW_UNIT, "", {172, 143, 40, 22}},
        {plat::Ctl::Static, app::IDC_OD_ACTIVITY, "", {240, 154, 8, 8}},
        {plat::Ctl::Static, app::IDC_MW_RESET_LABEL, "Reset Counter:", {7, 176, 60, 8}, plat::kHidden},
        {plat::Ctl::PushButton, app::IDC_MW_START_COUNTER, "&Start Counter", {70, 173, 70, 14}, plat::kHidden},
        {plat::Ctl::DefPushButton, IDOK, "&Done", {7, 193, 50, 14}},
        {plat::Ctl::PushButton, ID_HELP, "&Help", {62, 193, 50, 14}},
        {plat::Ctl::PushButton, app::IDC_OD_SET_VALUE, "Set &value", {145, 193, 50, 14}, plat::kHidden},
        {plat::Ctl::PushButton, app::IDC_OD_UNFREEZE, "&Unfreeze", {200, 193, 50, 14}, plat::kHidden},
    }};
const plat::DialogTemplateRegistration kRegisterMessWert(kMessWertTemplate);

// Built in code because the eight channel rows repeat. Both LED ids advance by two per channel and
// the other row ids by one; CMWStatusDlg2 uses the same arithmetic, so a change here must be made
// there too.
plat::DialogTemplate MakeStatusTemplate() {
    plat::DialogTemplate t{app::IDD_MWSTATUS, "Status", {0, 0, 262, 236}, "MS Sans Serif", 8, 0, {}};
    t.controls = {
        {plat::Ctl::Static, app::IDC_OD_DEVICE, "", {7, 7, 248, 10}},
        {plat::Ctl::Static, IDC_STATIC, "Slot:", {7, 21, 24, 8}},
        {plat::Ctl::Static, app::IDC_OD_SLOT, "", {32, 20, 20, 10}},
        {plat::Ctl::Static, IDC_STATIC, "TAG:", {60, 21, 20, 8}},
        {plat::Ctl::Static, app::IDC_OD_TAG, "", {82, 20, 173, 10}},
        {plat::Ctl::GroupBox, app::IDC_OD_GROUP, "Module-Status", {7, 34, 248, 40}},
        {plat::Ctl::Static, app::IDC_OD_STATE, "", {14, 46, 220, 10}},
        {plat::Ctl::Static, app::IDC_OD_ACTIVITY, "", {240, 47, 8, 8}},
    };
    // One row per channel, 14 dialog units apart (21 pixels at the dialog's font).
    for (int i = 0; i < 8; ++i) {
        // Channel 8 has i = 7 and lands at 60 + 98 = 158, above the buttons at 215.
        const int y = 60 + 14 * i;
        t.controls.push_back({plat::Ctl::Static, app::IDC_ST_NUMBER + i, "", {14, y, 12, 8}, plat::kHidden});
        t.controls.push_back({plat::Ctl::Static, app::IDC_ST_LINE_FAULT_LED + 2 * i, "", {30, y, 8, 8}, plat::kHidden});
        t.controls.push_back({plat::Ctl::Static, app::IDC_ST_STATE_LED + 2 * i, "", {42, y, 8, 8}, plat::kHidden});
        t.controls.push_back({plat::Ctl::Static, app::IDC_ST_CHANNEL_TAG + i, "", {56, y, 150, 10}, plat::kHidden});
        t.controls.push_back({plat::Ctl::Static, app::IDC_ST_DIRECTION + i, "", {212, y, 30, 8}, plat::kHidden});
    }
    t.controls.push_back({plat::Ctl::DefPushButton, IDOK, "&Done", {7, 215, 50, 14}});
    t.controls.push_back({plat::Ctl::PushButton, ID_HELP, "&Help", {62, 215, 50, 14}});
    t.controls.push_back({plat::Ctl::PushButton, app::IDC_OD_SET_VALUE, "Set &value", {145, 215, 50, 14}});
    t.controls.push_back({plat::Ctl::PushButton, app::IDC_OD_UNFREEZE, "&Unfreeze", {200, 215, 50, 14}});
    return t;
}
const plat::DialogTemplateRegistration kRegisterStatus(MakeStatusTemplate());

// The running application's main frame, its settings and its station.
class CAppOnlineHost : public app::IOnlineDlgHost {
public:
    CWnd* MainWindow() override { return AfxGetMainWnd(); }
    CModulList* ActiveStation() override { return app::MainWindowStation(); }
    // No application object counts as standalone. IsOnlineFrameApplication relies on this: its
    // GetApp() call is reached only when an object exists.
    BOOL IsStandalone() override { return GetApp() == nullptr || GetApp()->IsStandalone(); }
    BOOL IsOnlineFrameApplication() override {
        return !IsStandalone() && (GetApp()->GetFdtApplication() & (FDT_DIAGNOSIS | FDT_OBSERVE)) != 0;
    }
    int Dpv1ResponseTimeoutMs() override { return GetApp() != nullptr ? GetApp()->GetDpv1ResponseTimeout() : 20000; }
    HRESULT IsCommUnitActive(CModulList* station, int* active) override {
        auto* frame = dynamic_cast<app::IMainWindow*>(AfxGetMainWnd());
        // Without a main window of the expected type, or before it has a transfer object, the
        // question fails instead of answering "inactive".
        if (frame == nullptr || frame->GetComm() == nullptr) return E_FAIL;
        return app::ReadCommUnitActive(AfxGetMainWnd(), *frame->GetComm(), station, active);
    }
};

}  // namespace

namespace app {

IOnlineDlgHost& OnlineDlgHost() {
    // Created at the first call and kept until the program ends; callers get a reference and do
    // not own it.
    static CAppOnlineHost host;
    return host;
}

// Reads the status record of the station's first module through the main window and takes the
// active flag from bit 7 of byte 5 in the transfer buffer. SendMessage returns after the read, so
// the buffer can be looked at straight away. *active is written on success only.
HRESULT ReadCommUnitActive(CWnd* mainWindow, comm::CMainFrameComm& transfer, CModulList* station, int* active) {
    if (mainWindow == nullptr || station == nullptr || active == nullptr || station->IsEmpty()) return E_FAIL;
    CModul* unit = station->GetHead();
    const LRESULT read =
        mainWindow->SendMessage(comm::WM_MAIN_READ_DATA, model::dpv1::kSlotStatus, reinterpret_cast<LPARAM>(static_cast<CObject*>(unit)));
    // Told apart from a failure so that AddressActiveUnit can leave the unit address alone.
    if (read == comm::kReadCollided) return FDT_E_COMM_BUSY;
    // The transfer's own error is preferred because AddressActiveUnit treats a timeout differently
    // from other failures; E_FAIL stands in when the last result holds no error.
    if (read <= 0) return FAILED(transfer.GetLastDpv1ReadResult()) ? transfer.GetLastDpv1ReadResult() : E_FAIL;
    *active = (transfer.GetTransferBuffer(0)[5] & 0x80) != 0 ? 1 : 0;
    return S_OK;
}

}  // namespace app

// ---- the shared poll machine -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(COnlinePollDlg, CDialog)
ON_WM_TIMER()
ON_WM_PAINT()
ON_BN_CLICKED(ID_HELP, OnHelpButton)
END_MESSAGE_MAP()

COnlinePollDlg::COnlinePollDlg(UINT idd, CWnd* pParent, BYTE* transferBuffer, CModul* pModul, const PollTrace& trace)
    : CDialog(idd, pParent), m_pModul(pModul), m_pParentWnd(pParent), m_pBuffer(transferBuffer), m_trace(trace) {}

COnlinePollDlg::~COnlinePollDlg() = default;

// Common opening for both dialogs, called first by their own OnInitDialog. It fetches the window
// and the station that the polls use later and fills the slot, TAG and state texts. It starts no
// timer: the derived class does that once its controls are ready.
BOOL COnlinePollDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pMainWnd = Host().MainWindow();
    m_pStation = Host().ActiveStation();
    // Kept for EndPoll, because AddressActiveUnit may switch the station to the other unit while
    // the dialog is open.
    m_nSavedUnitAddress = m_pStation != nullptr ? m_pStation->GetUnitAddress() : 0;
    CenterDialog(this);
    CString caption;
    GetWindowText(caption);
    SetWindowText(caption + m_pModul->GetTagNo());
    CString slot;
    slot.Format("%u", unsigned(m_pModul->GetSlot()));
    SetDlgItemText(app::IDC_OD_SLOT, slot);
    SetDlgItemText(app::IDC_OD_TAG, m_pModul->GetTagNo());
    GetDlgItem(app::IDC_OD_SET_VALUE)->ShowWindow(SW_HIDE);
    GetDlgItem(app::IDC_OD_UNFREEZE)->ShowWindow(SW_HIDE);
    SetDlgItemText(app::IDC_OD_STATE, m_pModul->GetStateText());
    return TRUE;
}

// Empties the queue of this window's timer messages and posts back those that do not belong to the
// poll, one per timer id and at most `keep` of them. With a tick and two counter-button messages
// waiting, one counter-button message survives. The loop takes no more than 21 messages, so a fast
// timer cannot hold it.
void COnlinePollDlg::DrainTimerMessages(size_t keep) {
    std::vector<MSG> kept;
    MSG msg;
    for (int handled = 0; handled <= 20 && ::PeekMessage(&msg, m_hWnd, WM_TIMER, WM_TIMER, PM_REMOVE); ++handled) {
        TraceMessage(m_trace.timerMessageLevel, nullptr, 0, "Timer-Message gefunden Event: Anzahl: %u wParam = %u lParam = %u\r\n",
                     unsigned(kept.size()), unsigned(msg.wParam), unsigned(msg.lParam));
        if (msg.wParam == app::kPollTimer || msg.wParam == app::kPollTickTimer) continue;
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](const MSG& k) { return k.wParam == msg.wParam; });
        if (!seen && kept.size() < keep) kept.push_back(msg);
    }
    // Posted after the loop, since inside it PeekMessage could find the same messages again.
    for (const MSG& k : kept) PostMessage(WM_TIMER, k.wParam, k.lParam);
}

// Works in two steps. The tick timer stops itself and posts a kPollTimer message, and that message
// runs the poll. RestartTick starts the timer anew when the poll is over, so a slow read delays
// the next poll instead of piling ticks up.
void COnlinePollDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == app::kPollTickTimer) {
        // Stays set until RestartTick, so a late tick cannot post a second poll while one is
        // waiting or running.
        if (!m_bPollPosted) {
            KillTimer(app::kPollTickTimer);
            DrainTimerMessages(10);
            m_bPollPosted = TRUE;
            PostMessage(WM_TIMER, app::kPollTimer);
        }
        return;
    }
    if (nIDEvent == app::kPollTimer) {
        // The poll keeps the station between its reads, while it lets messages run: an end of
        // the DTM that arrives meanwhile waits until the poll is over, and then closes the
        // dialog (inside the poll the close would only be posted again and again).
        const model::StationsInUse inUse;
        // While this is set, OnOK and OnCancel post themselves again instead of ending the dialog
        // under the running Poll.
        m_bPollRunning = TRUE;
        Poll();
        m_bPollRunning = FALSE;
        return;
    }
    OnOtherTimer(nIDEvent);
}

// Asked by a poll after steps that may have let messages run. On TRUE the poll must return through
// its finish lambda without reading further.
BOOL COnlinePollDlg::PollCancelled() {
    // Once the end is asked the poll reads no more, and no tick starts another; the end closes
    // the dialog.
    if (plat::WorkEndAsked() && !IsCancelPending()) {
        m_bPollRunning = FALSE;
        return TRUE;
    }
    if (!IsCancelPending()) return FALSE;
    // Cleared before the post, so that the OnOK it brings goes through to EndPoll. The close is
    // posted, not called, which lets Poll return first.
    m_bPollRunning = FALSE;
    PostMessage(WM_COMMAND, IDOK);
    return TRUE;
}

// Asks whether the addressed comm unit is the active one and switches to its partner if not. The
// result says whether the module's records should be read now; on FALSE the polls call ReadFailed,
// so the attempt counts as a failure.
BOOL COnlinePollDlg::AddressActiveUnit() {
    if (m_pStation == nullptr) return TRUE;
    int active = 0;
    const HRESULT hr = Host().IsCommUnitActive(m_pStation, &active);
    // A read that met another one tells nothing about the unit: it stays addressed.
    if (hr == FDT_E_COMM_BUSY) return TRUE;
    if (FAILED(hr) || active == 0) {
        // Bit 7 selects the partner unit: 0x05 becomes 0x85, and a later switch brings back 0x05.
        // A failed read switches as well, so the next poll tries the other unit.
        m_pStation->SetUnitAddress(m_pStation->GetUnitAddress() ^ 0x80);
        m_pStation->SetUnitPresence(m_pStation->GetUnitPresence() | 0x3);
    }
    // In frame operation every read goes over the same channel: one that gave up on a line that
    // answered nothing was told to the frame, and the module's reads would only hang as long and
    // tell it again. A unit read refused or failed otherwise says nothing of the module: its
    // records are read.
    return hr != FDT_E_COMM_TIMEOUT || Host().IsStandalone();
}

// Sends one read request to the main window and waits for its result. A positive result means the
// data is in the buffer, where the callers find it from byte 5 on. After FALSE they look at
// m_bCollided to tell a collision from a failed read.
BOOL COnlinePollDlg::ReadRecord(int record, int need, int indexOffset) {
    if (m_pMainWnd == nullptr) return FALSE;
    // The index offset sits above bit 15, clear of the record number: an offset of 2 adds 0x20000.
    const WPARAM wParam = WPARAM(record) | comm::ReadNeeds(need) | (WPARAM(indexOffset) << 16);
    const LRESULT result =
        m_pMainWnd->SendMessage(comm::WM_MAIN_READ_DATA, wParam, reinterpret_cast<LPARAM>(static_cast<CObject*>(m_pModul)));
    m_bCollided = result == comm::kReadCollided;
    return result > 0;
}

// Makes the main window and its children update their command states at once. ReadType and
// ReadFailed call it when the connection changes, not at each poll.
void COnlinePollDlg::RefreshCommandUi() {
    if (m_pMainWnd == nullptr) return;
    m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE);
}

// Reads the type record and compares its second data byte, byte 6 of the buffer, with the type
// expected for the module. The state is set to match the result, except after a collision, which
// leaves both the state and the failure count as they were.
COnlinePollDlg::TypeCheck COnlinePollDlg::ReadType(int& state) {
    using namespace app::online;
    if (!ReadRecord(app::online::kRecordType, 2)) {
        PaintLed(app::IDC_OD_ACTIVITY, kLedOff);
        if (m_bCollided) {
            if (m_trace.readCollided != nullptr) TraceMessage(7, nullptr, 0, m_trace.readCollided);
            return TypeCheck::Collided;
        }
        return ReadFailed(state);
    }
    if (m_trace.readType != nullptr) TraceMessage(7, nullptr, 0, m_trace.readType);
    // Tested before the count is cleared, so the commands are refreshed at the first good read
    // after a failure and not at later ones.
    if (m_nFailures > 0) RefreshCommandUi();
    m_nFailures = 0;
    const BYTE expected = ExpectedTypeId(m_pModul->GetTyp());
    if (m_pBuffer[6] != expected) {
        state = kStateWrongDevice;
        if (m_trace.wrongType != nullptr) TraceMessage(6, nullptr, 0, m_trace.wrongType, unsigned(expected), unsigned(m_pBuffer[6]));
        return TypeCheck::WrongDevice;
    }
    state = kStateOk;
    return TypeCheck::Ok;
}

// Counts one failed attempt and sets the state to "no connection". Callers also use it without a
// read of their own, when AddressActiveUnit said the module should not be asked. A good type,
// status or value read sets the count back to 0, so failures must follow one another to reach the
// limit.
COnlinePollDlg::TypeCheck COnlinePollDlg::ReadFailed(int& state) {
    using namespace app::online;
    ++m_nFailures;
    // The limit itself is still tolerated; the message comes with the first failure beyond it.
    if (m_nFailures > kMaxFailedReads) {
        MessageBoxIds(this, app::IDS_CAPTION_ERROR, IDS_COMM_ERROR_CLOSES, MB_OK, MB_ICONERROR);
        // The poll ends at its next check and closes the dialog once.
        SetCancelPending();
    }
    state = kStateNoConnection;
    // Only the first failure in a row changes what the commands should show.
    if (m_nFailures == 1) RefreshCommandUi();
    return TypeCheck::Failed;
}

void COnlinePollDlg::DispatchWaiting() {
    // One round of what is waiting now (a close request, another window's timer); what it
    // posts waits for the next round.
    plat::DispatchPending();
}

void COnlinePollDlg::RestartTick() {
    using namespace app::online;
    // The coloured texts again: a repaint of the dialog since the last poll took them away.
    const auto texts = m_texts;
    // Goes through a copy because PaintText searches and writes m_texts itself.
    for (const auto& [id, colour] : texts) PaintText(id, colour);
    PaintLed(app::IDC_OD_ACTIVITY, kLedOff);
    // From here on OnTimer accepts a tick again, so this comes before the timer is started.
    m_bPollPosted = FALSE;
    // No new tick when the dialog is about to close; otherwise a poll could start between the
    // request and EndPoll.
    if (!IsCancelPending() && !plat::WorkEndAsked()) {
        m_nTimerId = SetTimer(app::kPollTickTimer, Host().IsStandalone() ? app::kPollTickMs : app::kPollTickFrameMs);
    }
}

// The one place that ends the dialog, reached from OnOK and OnCancel when no poll is running.
void COnlinePollDlg::EndPoll(int result) {
    // A close the poll posted after the person's own is late: the dialog has ended.
    if (m_bEnded) return;
    m_bEnded = TRUE;
    // Undoes the unit switches made by the polls, so the station leaves the dialog with the
    // address it came with.
    if (m_pStation != nullptr) m_pStation->SetUnitAddress(m_nSavedUnitAddress);
    EndDialog(result);
}

// May run several times for one close. It marks the end as pending, stops the ticks and then ends
// the dialog, or, with a poll still running, posts itself again until PollCancelled or OnTimer has
// cleared m_bPollRunning.
void COnlinePollDlg::OnOK() {
    if (m_bEnded) return;
    if (m_trace.ok != nullptr) TraceMessage(7, nullptr, 0, m_trace.ok);
    SetCancelPending();
    if (m_nTimerId != 0) {
        KillTimer(app::kPollTickTimer);
        // Drops ticks already in the queue, which KillTimer does not remove.
        DrainTimerMessages(1);
    }
    if (m_bPollRunning) {
        PostMessage(WM_COMMAND, IDOK);
        return;
    }
    EndPoll(IDOK);
}

// Same sequence as OnOK with IDCANCEL as the result. If a poll is running, PollCancelled posts
// IDOK too, and whichever message reaches EndPoll first decides the result.
void COnlinePollDlg::OnCancel() {
    if (m_bEnded) return;
    if (m_trace.cancelStart != nullptr) TraceMessage(7, nullptr, 0, m_trace.cancelStart);
    SetCancelPending();
    if (m_nTimerId != 0) {
        if (m_trace.cancelKilltimer != nullptr) TraceMessage(7, nullptr, 0, m_trace.cancelKilltimer, unsigned(m_nTimerId));
        KillTimer(app::kPollTickTimer);
        DrainTimerMessages(1);
    }
    if (m_bPollRunning) {
        PostMessage(WM_COMMAND, IDCANCEL);
        return;
    }
    EndPoll(IDCANCEL);
}

void COnlinePollDlg::OnPaint() {
    // Validates only: the LEDs, the bar and the coloured texts are drawn by the opening and
    // the polls.
    CPaintDC dc(this);
}

void COnlinePollDlg::OnHelpButton() {
    // The module type serves as the help topic.
    if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(app::WM_COMMANDHELP, m_pModul->GetTyp(), 0);
}

// Returns the colour last asked for, even if the LED was hidden at that time and nothing was
// drawn.
COLORREF COnlinePollDlg::GetLedColor(int id) const {
    for (const Led& led : m_leds) {
        if (led.id == id) return led.colour;
    }
    return kNoColour;
}

COLORREF COnlinePollDlg::GetTextColor(int id) const {
    for (const auto& [textId, colour] : m_texts) {
        if (textId == id) return colour;
    }
    return kNoColour;
}

// Notes the colour first and draws only if the control is visible, so GetLedColor also works for
// hidden LEDs. The circle is drawn on the dialog, not in the control, which merely supplies the
// position and, by its height, the diameter.
void COnlinePollDlg::PaintLed(int id, COLORREF colour, int offsetX) {
    auto it = std::find_if(m_leds.begin(), m_leds.end(), [id](const Led& led) { return led.id == id; });
    if (it == m_leds.end()) {
        m_leds.push_back({id, colour, offsetX});
    } else {
        it->colour = colour;
    }
    CWnd* control = GetDlgItem(id);
    if (control == nullptr || m_hWnd == nullptr || !control->IsWindowVisible()) return;
    CRect rect;
    control->GetWindowRect(&rect);
    ScreenToClient(&rect);
    const int d = rect.Height();
    CClientDC dc(this);
    CBrush brush(colour);
    CBrush* oldBrush = dc.SelectObject(&brush);
    // The offset moves the circle to the left of a text: a line starting at x = 72 with an offset
    // of 50 gets its LED at x = 22.
    dc.Ellipse(rect.left - offsetX, rect.top, rect.left - offsetX + d, rect.top + d);
    // The old brush goes back before `brush` is destroyed, as a GDI object must not be deleted
    // while it is selected.
    dc.SelectObject(oldBrush);
}

// Notes the background for RestartTick and draws the control's present text on it. Callers
// therefore set the text and show the control before they call this.
void COnlinePollDlg::PaintText(int id, COLORREF background) {
    auto it = std::find_if(m_texts.begin(), m_texts.end(), [id](const auto& t) { return t.first == id; });
    if (it == m_texts.end()) {
        m_texts.emplace_back(id, background);
    } else {
        it->second = background;
    }
    CWnd* control = GetDlgItem(id);
    if (control == nullptr || m_hWnd == nullptr || !control->IsWindowVisible()) return;
    CString text;
    control->GetWindowText(text);
    DrawStatusText(this, id, text, FALSE, FALSE, background);
}

// ---- the measured-value dialog ---------------------------------------------------------------

namespace {

// The entries that are nullptr switch that trace off; the base class tests them before use.
const COnlinePollDlg::PollTrace kMessWertTrace{
    5,
    "CMessWertDlg::OnTimer: ReadTyp\r\n",
    "CMessWertDlg::OnTimer: ReadTyp met another read, not counted\r\n",
    nullptr,
    "CMessWertDlg::OnOK\r\n",
    "CMessWertDlg::OnCancel\r\n",
    "--> CMessWertDlg::OnCancel: Killtimer = %u\r\n",
};

}  // namespace

// Names COnlinePollDlg as its base, so timer, paint and help messages are still handled there.
BEGIN_MESSAGE_MAP(CMessWertDlg, COnlinePollDlg)
ON_BN_CLICKED(app::IDC_MW_START_COUNTER, OnStartCounter)
ON_BN_CLICKED(app::IDC_OD_UNFREEZE, OnUnfreeze)
END_MESSAGE_MAP()

CMessWertDlg::CMessWertDlg(CWnd* pParent, BYTE* transferBuffer, CModul* pModul, CChannel* pChannel)
    : COnlinePollDlg(app::IDD_MESSWERT, pParent, transferBuffer, pModul, kMessWertTrace) {
        using namespace app::online;
    // A channel that is not analog, or no channel at all, is replaced by the module's first one.
    // That one may be missing too, which is why later code tests m_pChannel for null.
    m_pChannel = dynamic_cast<CAnalogChannel*>(pChannel) != nullptr ? pChannel : pModul->GetChannel(0);
    // The index is looked up only for a channel that was accepted as given; a negative answer from
    // the lookup becomes 0.
    if (pChannel == m_pChannel && pChannel != nullptr) m_nChannelIndex = std::max(0, pModul->GetChannelIndex(pChannel));
    // Comes last because the scale is derived from the channel chosen above.
    m_scale = ScaleFor(*pModul, m_pChannel);
}

// Fills the fixed texts, then the fonts, then the colours, and starts the timer at the end.
// Colours must follow the texts and fonts, because PaintText draws what the control holds at that
// moment.
BOOL CMessWertDlg::OnInitDialog() {
    using namespace app::online;
    COnlinePollDlg::OnInitDialog();
    for (int id : {app::IDC_MW_RESET_LABEL, app::IDC_MW_START_COUNTER, app::IDC_OD_UNFREEZE, app::IDC_OD_SET_VALUE,
                   app::IDC_MW_SIMULATION}) {
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    SetDlgItemText(app::IDC_OD_DEVICE, ShortDescription(m_pModul->GetDeviceDescription()) + "  / Typ: " + m_pModul->GetDevice());
    SetDlgItemText(app::IDC_MW_CHANNEL_TAG, m_pChannel != nullptr ? m_pChannel->GetTagNo() : CString());
    CString text;
    text.Format("%d", m_nChannelIndex + 1);
    SetDlgItemText(app::IDC_MW_CHANNEL, text);
    text.Format("%6.2f", double(m_scale.bottom));
    SetDlgItemText(app::IDC_MW_RANGE_BOTTOM, text);
    text.Format("%6.2f", double(m_scale.top));
    SetDlgItemText(app::IDC_MW_RANGE_TOP, text);
    SetDlgItemText(app::IDC_MW_UNIT, m_scale.unit);
    // Runs after the hiding loop, as it shows some of those controls again, and after the range
    // texts, which it rewrites for some counters.
    ShowStatusLines();

    CRect valueRect;
    GetDlgItem(app::IDC_MW_VALUE)->GetClientRect(&valueRect);
    // Both fonts are members because a control goes on using the font given to it; a local one
    // would be destroyed when this method returns.
    m_valueFont.CreateFont(valueRect.Height() - 5, 0, 0, 0, FW_HEAVY, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    m_symbolFont.CreateFont(valueRect.Height() - 10, 0, 0, 0, 1000, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Symbol");
    GetDlgItem(app::IDC_MW_VALUE)->SetFont(&m_valueFont);
    GetDlgItem(app::IDC_MW_UNIT)->SetFont(m_scale.symbolFont ? &m_symbolFont : &m_valueFont);
    // An Ohm sign where the symbol font is not installed.
    if (m_scale.symbolFont) SetDlgItemText(app::IDC_MW_UNIT, "\xCE\xA9");

    for (int id : {app::IDC_OD_DEVICE, app::IDC_OD_SLOT, app::IDC_OD_TAG, app::IDC_MW_CHANNEL}) PaintText(id, kLightGreen);
    for (int id : {app::IDC_MW_RANGE_BOTTOM, app::IDC_MW_RANGE_TOP}) PaintText(id, kLavender);
    PaintText(app::IDC_OD_STATE, kLightYellow);
    PaintText(app::IDC_MW_VALUE, kGreen);
    PaintLed(app::IDC_OD_ACTIVITY, kLedOff);
    m_nTimerId = SetTimer(app::kPollTickTimer, app::kPollTickMs);
    return TRUE;
}

// Decides from the scale kind which status lines exist and what they say. The choice is made once:
// Poll later paints an LED for a line only if it finds that line visible.
void CMessWertDlg::ShowStatusLines() {
    using namespace app::online;
    // Zero marks a line that is not used and will be hidden.
    UINT lines[4] = {0, 0, 0, 0};
    switch (m_scale.kind) {
        case Kind::Resistance:
        case Kind::Thermocouple:
        case Kind::OutputIsolator:
        case Kind::Counter: lines[0] = IDS_LINE_FAULT; break;
        case Kind::Transmitter: {
            lines[0] = IDS_LINE_FAULT;
            auto* first = dynamic_cast<CTransmitterChannel*>(m_pModul->GetChannel(0));
            // The second line reads IDS_LINE_BREAK with several analog channels, or with a single
            // one whose lower alarm limit is above 3.6; a limit of exactly 3.6 gives IDS_BREAK.
            const bool lineBreak = m_pModul->GetNumOfAnaChannel() != 1 || (first != nullptr && first->GetLowerAlarmLimit() > 3.6f);
            lines[1] = lineBreak ? IDS_LINE_BREAK : IDS_BREAK;
            CWnd* group = GetDlgItem(app::IDC_OD_GROUP);
            CRect rect;
            group->GetWindowRect(&rect);
            ScreenToClient(&rect);
            // The box becomes a quarter taller, for example 100 pixels grow to 125.
            group->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height() * 5 / 4);
            break;
        }
        case Kind::Voltage:
        case Kind::Other: break;
    }
    for (int i = 0; i < 4; ++i) {
        CWnd* line = GetDlgItem(app::IDC_MW_STATUS_LINE1 + i);
        if (lines[i] == 0) {
            line->ShowWindow(SW_HIDE);
            continue;
        }
        line->SetWindowText(Text(lines[i]));
        line->ShowWindow(SW_SHOW);
        PaintLed(app::IDC_MW_STATUS_LINE1 + i, kLedOff, kStatusLedOffset);
    }
    if (m_scale.kind == Kind::OutputIsolator && m_pChannel != nullptr && m_pChannel->GetAMode() == 1) {
        CString text;
        // Turns a percentage into a current from 4 to 20 mA: 50 gives 0.5 * 16 + 4 = 12.00 mA.
        text.Format("%s:\t%4.2f %s", (LPCTSTR)Text(IDS_SIMULATION_VALUE), m_pChannel->GetSimulationValue() / 100.0 * 16.0 + 4.0, "mA");
        SetDlgItemText(app::IDC_MW_SIMULATION, text);
        GetDlgItem(app::IDC_MW_SIMULATION)->ShowWindow(SW_SHOW);
        PaintText(app::IDC_MW_SIMULATION, kYellow);
    }
    if (m_scale.kind == Kind::Counter) {
        const int mode = m_scale.counterMode;
        // The low three bits are tested before bit 3. Mode 2 shows the start button and
        // whole-number range ends; mode 8 has its low bits at 0 and shows the button with the
        // reset label.
        if ((mode & 7) > 1) {
            GetDlgItem(app::IDC_MW_START_COUNTER)->ShowWindow(SW_SHOW);
            CString text;
            text.Format("%10.0f ", double(m_scale.bottom));
            SetDlgItemText(app::IDC_MW_RANGE_BOTTOM, text);
            text.Format("%10.0f ", double(m_scale.top));
            SetDlgItemText(app::IDC_MW_RANGE_TOP, text);
        } else if ((mode & 0x8) != 0) {
            GetDlgItem(app::IDC_MW_START_COUNTER)->ShowWindow(SW_SHOW);
            GetDlgItem(app::IDC_MW_RESET_LABEL)->ShowWindow(SW_SHOW);
        }
    }
}

// One round of reading and drawing. A wrong type or a collision ends it early, while a failed type
// read does not: the LEDs are painted from the last status and the value is still asked for, so a
// good answer can clear the failure count.
void CMessWertDlg::Poll() {
    using namespace app::online;
    TraceMessage(7, nullptr, 0, "--> CMessWertDlg::OnTimer: Start\r\n");
    int state = m_pModul->GetState();
    KillTimer(app::kPollTickTimer);
    PaintLed(app::IDC_OD_ACTIVITY, kYellow);
    // Each exit goes through here, as nothing else restarts the tick. It captures by reference and
    // so sees the state as it is at the exit. The state is stored in the module before its text is
    // shown.
    const auto finish = [&] {
        RestartTick();
        TraceMessage(7, nullptr, 0, "<-- CMessWertDlg::OnTimer: Ende\r\n");
        m_pModul->SetState(state);
        ShowStateText(state, m_nStatus);
    };
    TypeCheck type = TypeCheck::Ok;
    if (Host().IsOnlineFrameApplication()) {
        // In an online frame application no type record is read. The module's stored type id is
        // put into byte 6, where the record would have it, and compared in the same way.
        m_pBuffer[6] = m_pModul->GetDeviceTypeId();
        TraceMessage(7, nullptr, 0, "CMessWertDlg::OnTimer: ReadTyp Reading from Internal Register %X\r\n", unsigned(m_pBuffer[6]));
        TraceMessage(7, nullptr, 0, kMessWertTrace.readType);
        state = m_pBuffer[6] == ExpectedTypeId(m_pModul->GetTyp()) ? kStateOk : kStateWrongDevice;
        type = state == kStateOk ? TypeCheck::Ok : TypeCheck::WrongDevice;
    } else {
        const bool unitRead = AddressActiveUnit();
        if (PollCancelled()) return finish();
        type = unitRead ? ReadType(state) : ReadFailed(state);
    }
    if (PollCancelled()) return finish();
    if (type == TypeCheck::WrongDevice || type == TypeCheck::Collided) return finish();
    if (type == TypeCheck::Ok) {
        DispatchWaiting();
        // The messages just handled may have included a close request, so this is asked again
        // before the next read.
        if (PollCancelled()) return finish();
        ReadStatus(state, m_nStatus);
        if (PollCancelled()) return finish();
    }
    const BOOL lfdOn = m_pChannel != nullptr ? m_pChannel->GetLfdOn() : FALSE;
    const ValueLeds leds = LedsFor(m_scale.kind, m_nStatus, m_nChannelIndex, lfdOn);
    // A hidden line has no LED. PaintLed would not notice this itself for a line within a hidden
    // parent's layout, so the loop asks first and leaves such ids out of m_leds.
    for (int i = 0; i < 4; ++i) {
        if (GetDlgItem(app::IDC_MW_STATUS_LINE1 + i)->IsWindowVisible()) {
            PaintLed(app::IDC_MW_STATUS_LINE1 + i, leds.colour[size_t(i)], kStatusLedOffset);
        }
    }
    // A negative status means that there is nothing to store for the channel.
    if (leds.channelStatus >= 0 && m_pChannel != nullptr) m_pChannel->SetStatus(leds.channelStatus);
    if (m_scale.kind == Kind::Counter) {
        CounterHandling(m_nStatus);
        if (PollCancelled()) return finish();
    }
    if (state != kStateWrongDevice) {
        DispatchWaiting();
        if (PollCancelled()) return finish();
        ReadValue(state);
        if (PollCancelled()) return finish();
    }
    // Also drawn after a failed or collided value read; it then shows the last value that was
    // read.
    ShowValue();
    finish();
}

// Fetches the status word for the channel, from the module's stored words in an online frame
// application and from the status record otherwise. Two channels share a word: index 0 and 1 need
// 2 bytes, index 2 and 3 need 4. `status` changes on success only, so a failed read keeps the last
// one.
void CMessWertDlg::ReadStatus(int& state, unsigned& status) {
    using namespace app::online;
    if (Host().IsOnlineFrameApplication()) {
        const int word1 = m_pModul->GetStatusWord1();
        // Lays the word out high byte first, as the record does: 0x1234 gives 0x12 in byte 5 and
        // 0x34 in byte 6. ChannelStatusWord can then decode both sources alike.
        m_pBuffer[5] = BYTE(word1 >> 8);
        m_pBuffer[6] = BYTE(word1);
        if (m_nChannelIndex >= 2) m_pBuffer[8] = BYTE(m_pModul->GetStatusWord2());
        TraceMessage(7, nullptr, 0, "CMessWertDlg::OnTimer: ReadStatus Reading from Internal Register Hi%X, Lo%X\r\n",
                     unsigned(m_pBuffer[5]), unsigned(m_pBuffer[6]));
    } else if (!ReadRecord(kRecordStatus, 2 + 2 * (m_nChannelIndex / 2))) {
        PaintLed(app::IDC_OD_ACTIVITY, kLedOff);
        // A collision with another read says nothing about the connection, so the state stays.
        if (!m_bCollided) state = kStateNoConnection;
        return;
    }
    TraceMessage(7, nullptr, 0, "CMessWertDlg::OnTimer: ReadStatus\r\n");
    m_nFailures = 0;
    status = ChannelStatusWord(m_pBuffer, m_nChannelIndex);
    state = StateFromValueStatus(status);
}

// Reads the counter where the mode calls for it, sets the button's caption and passes the start
// command and a parameter to the module. Modes with bit 3 set show the count itself as the
// caption.
void CMessWertDlg::CounterHandling(unsigned status) {
    using namespace app::online;
    const int mode = m_scale.counterMode;
    CString text;
    const auto readCounter = [&] {
        if (ReadRecord(kRecordCounter, 4)) {
            // Four bytes, highest first: 00 00 01 2C gives 300. A failed read leaves the previous
            // count.
            m_nCounterValue = BigEndianDword(m_pBuffer + 5);
        }
    };
    if ((mode & 0xFF) > 1 && (mode & 0x8) == 0) {
        text = Text(IDS_START_COUNTER);
        m_pModul->SetCounterCommand(1);
        // The start caption and the command apply to further modes too, but the count is read in
        // this branch only when the low three bits are 2 or 3.
        if ((mode & 7) == 2 || (mode & 7) == 3) readCounter();
    } else if ((mode & 0x8) != 0) {
        readCounter();
        text.Format("%u", m_nCounterValue);
    }
    SetDlgItemText(app::IDC_MW_START_COUNTER, text);
    CChannel* first = m_pModul->GetChannel(0);
    // With LfdOn set on the first channel the parameter is bit 1 of the status, so 0 or 2;
    // otherwise it is 4.
    m_pModul->SetCounterParam1(first != nullptr && first->GetLfdOn() ? int(status & 0x2) : 4);
}

// Locates the channel's value by module type, number of analog channels and index, then reads and
// scales it. On failure the former raw value stays in place for ShowValue.
void CMessWertDlg::ReadValue(int& state) {
    using namespace app::online;
    const ValueRecord where = ValueRecordFor(m_pModul->GetTyp(), m_pModul->GetNumOfAnaChannel(), m_nChannelIndex);
    if (!ReadRecord(where.record, where.wordOffset + 2, where.indexOffset)) {
        if (!m_bCollided) state = kStateNoConnection;
        return;
    }
    m_nFailures = 0;
    // wordOffset counts bytes: with 4 the read asks for 6 bytes and the value is taken from bytes
    // 9 and 10 of the buffer.
    const unsigned raw = BigEndianWord(m_pBuffer + 5 + where.wordOffset);
    // Scales that count directly take the raw number as it is; the others are normalised between
    // the raw ends of their range.
    m_nRawValue = m_scale.CountsDirectly() ? raw : Normalise(raw, m_scale.rawBottom, m_scale.rawTop);
}

// Draws the number and the bar from the values kept in the members. The bar is painted straight
// onto its control and OnPaint does not redraw it, so after being covered it comes back with the
// next poll.
void CMessWertDlg::ShowValue() {
    using namespace app::online;
    SetDlgItemText(app::IDC_MW_VALUE, ValueText(m_scale, m_nRawValue, m_nCounterValue));
    PaintText(app::IDC_MW_VALUE, kGreen);
    m_bar = Bar(m_scale, m_nRawValue);
    CWnd* strip = GetDlgItem(app::IDC_MW_BAR);
    CRect rect;
    strip->GetClientRect(&rect);
    if (!m_bar.empty) {
        const bool crossed = (m_bar.level < m_scale.redLevel && m_nLastLevel >= m_scale.redLevel) ||
                             (m_bar.level >= m_scale.redLevel && m_nLastLevel < m_scale.redLevel);
        if (crossed) m_rectLastBar.SetRectEmpty();
    }
    const int filled = m_bar.FilledWidth(rect.Width());
    CClientDC dc(strip);
    dc.FillSolidRect(rect.left, rect.top, filled, rect.Height(), m_bar.empty ? kRed : m_bar.colour);
    // The rest of the strip is painted white, which wipes a longer bar from the poll before: with
    // 50 of 200 pixels filled, white covers 50 to 200.
    m_rectLastBar = CRect(rect.left + filled, rect.top, rect.right, rect.bottom);
    dc.FillSolidRect(&m_rectLastBar, kWhite);
    m_nLastLevel = m_bar.level;
}

// Picks the text in order of precedence: the connection text while the station is offline, then
// the module's text for a simulated channel, two particular status codes or no channel, and
// otherwise the channel's own status.
void CMessWertDlg::ShowStateText(int state, unsigned status) {
    using namespace app::online;
    CString text;
    // Keeps bits 8 to 13, so 0x6105 is compared as 0x2100.
    const unsigned device = status & 0x3F00;
    if (m_pStation != nullptr && m_pStation->GetOnlineState() < 0) {
        text = m_pStation->GetConnectionText(0);
    } else if ((m_pChannel != nullptr && m_pChannel->GetAMode() == 1) || device == 0x2100 || device == 0x2900 ||
               m_pChannel == nullptr) {
        text = m_pModul->GetStateText();
    } else {
        text = m_pChannel->GetStatusText();
    }
    SetDlgItemText(app::IDC_OD_STATE, text);
    const bool simulated = m_pChannel != nullptr && m_pChannel->GetAMode() == 1;
    // A fault comes before anything else. A frozen state turns blue only for a simulated channel
    // and is otherwise shown like a normal one.
    PaintText(app::IDC_OD_STATE, state == kStateFault                 ? kRed
                                 : state == kStateFrozen && simulated ? kBlue
                                                                      : kLightYellow);
}

// Sends the start request and blocks the button for a while against repeated clicks.
// kCounterButtonTimer enables it again through OnOtherTimer; DrainTimerMessages posts that timer's
// message back if it meets it.
void CMessWertDlg::OnStartCounter() {
    GetDlgItem(app::IDC_MW_START_COUNTER)->EnableWindow(FALSE);
    if (m_pMainWnd != nullptr) {
        m_pMainWnd->SendMessage(app::WM_MAIN_START_COUNTER, 0, reinterpret_cast<LPARAM>(static_cast<CObject*>(m_pModul)));
    }
    // Takes the focus off the button, which was just disabled and would otherwise hold the
    // keyboard input.
    SetFocus();
    // Clicks on the button queued meanwhile would start the counter again.
    plat::DiscardPendingMouseInput(GetDlgItem(app::IDC_MW_START_COUNTER)->GetSafeHwnd());
    SetTimer(app::kCounterButtonTimer, app::kCounterButtonMs);
}

void CMessWertDlg::OnOtherTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != app::kCounterButtonTimer) return;
    // A window timer repeats until it is killed, and this one is needed once.
    KillTimer(app::kCounterButtonTimer);
    GetDlgItem(app::IDC_MW_START_COUNTER)->EnableWindow(TRUE);
}

// ---- the module status dialog ----------------------------------------------------------------

namespace {

// The wrong-type text takes two numbers, the expected and the received type, in the order in which
// ReadType passes them.
const COnlinePollDlg::PollTrace kStatusTrace{
    7,
    nullptr,
    "CMWStatusDlg2::OnTimer: ReadTyp met another read, not counted\r\n",
    "CMWStatusDlg2::OnTimer    Falscher Typ: Soll %X: Ist %X \r\n",
    nullptr,
    "--> CMWStatusDlg2::OnCancel: Start\r\n",
    "--> CMWStatusDlg2::OnCancel: Killtimer = %u\r\n",
};

}  // namespace

BEGIN_MESSAGE_MAP(CMWStatusDlg2, COnlinePollDlg)
ON_BN_CLICKED(app::IDC_OD_UNFREEZE, OnUnfreeze)
END_MESSAGE_MAP()

CMWStatusDlg2::CMWStatusDlg2(CWnd* pParent, BYTE* transferBuffer, CModul* pModul)
    : COnlinePollDlg(app::IDD_MWSTATUS, pParent, transferBuffer, pModul, kStatusTrace),
      m_bDemo(pModul->GetState() == app::online::kStateDemo),
      m_row(app::online::BinaryLedsFor(pModul->GetTyp())) {
    // Channels of other kinds are kept as nullptr instead of being skipped, so an index still
    // matches the module's channel and its row of controls.
    for (int i = 0; i < 8; ++i) {
        CChannel* channel = pModul->GetChannel(i);
        m_apChannels[i] = dynamic_cast<CBinChannel*>(channel) != nullptr ? channel : nullptr;
    }
}

// Reveals the rows of the binary channels and leaves the others hidden as the template has them.
// Within a row the controls are shown before they are painted, because PaintLed and PaintText draw
// nothing on a hidden control.
BOOL CMWStatusDlg2::OnInitDialog() {
    using namespace app::online;
    COnlinePollDlg::OnInitDialog();
    SetDlgItemText(app::IDC_OD_DEVICE, ShortDescription(m_pModul->GetDeviceDescription()) + " / Typ: " + m_pModul->GetDevice());
    int channels = 0;
    for (int i = 0; i < 8; ++i) {
        CChannel* channel = m_apChannels[i];
        if (channel == nullptr) continue;
        ++channels;
        CString number;
        number.Format("%d", i + 1);
        SetDlgItemText(app::IDC_ST_NUMBER + i, number);
        SetDlgItemText(app::IDC_ST_CHANNEL_TAG + i, channel->GetTagNo());
        SetDlgItemText(app::IDC_ST_DIRECTION + i, Text(channel->IsOutput() ? IDS_OUT : IDS_IN));
        for (int id : {app::IDC_ST_NUMBER + i, app::IDC_ST_CHANNEL_TAG + i, app::IDC_ST_STATE_LED + 2 * i, app::IDC_ST_DIRECTION + i}) {
            GetDlgItem(id)->ShowWindow(SW_SHOW);
        }
        // The line-fault LED appears only with LfdOn set; ShowLeds uses the same test before
        // painting it.
        if (channel->GetLfdOn()) {
            GetDlgItem(app::IDC_ST_LINE_FAULT_LED + 2 * i)->ShowWindow(SW_SHOW);
            PaintLed(app::IDC_ST_LINE_FAULT_LED + 2 * i, kLedOff);
        }
        PaintLed(app::IDC_ST_STATE_LED + 2 * i, kLedOff);
        PaintText(app::IDC_ST_CHANNEL_TAG + i, channel->GetAMode() == 1 ? kBlue : kLightGreen);
    }
    // The group box grows by one row (21 pixels) for every channel after the first.
    CWnd* group = GetDlgItem(app::IDC_OD_GROUP);
    CRect rect;
    group->GetWindowRect(&rect);
    ScreenToClient(&rect);
    // Three channels add 42 pixels. std::max keeps the box from shrinking by a row when there is
    // no binary channel.
    group->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height() + 21 * std::max(0, channels - 1));
    PaintText(app::IDC_OD_STATE, kLightYellow);
    PaintLed(app::IDC_OD_ACTIVITY, kLedOff);
    m_nTimerId = SetTimer(app::kPollTickTimer, app::kPollTickMs);
    return TRUE;
}

// One round for the module: find the active unit, check the type, read the status, paint the LEDs.
// After a failed type read the status read is left out, and the LEDs are painted from the last
// status received.
void CMWStatusDlg2::Poll() {
    using namespace app::online;
    int state = m_pModul->GetState();
    PaintLed(app::IDC_OD_ACTIVITY, kYellow);
    // All exits pass through here, since it restarts the tick and stores the state before the text
    // is fetched.
    const auto finish = [&] {
        RestartTick();
        m_pModul->SetState(state);
        const bool offline = m_pStation != nullptr && m_pStation->GetOnlineState() < 0;
        SetDlgItemText(app::IDC_OD_STATE, offline ? m_pStation->GetConnectionText(0) : m_pModul->GetStateText());
        PaintText(app::IDC_OD_STATE, state == kStateFault ? kRed : state == kStateFrozen ? kBlue
                                                                                         : kLightYellow);
        TraceMessage(7, nullptr, 0, "<-- CMWStatusDlg2::OnTimer: Ende\r\n");
    };
    if (PollCancelled()) return finish();
    const bool unitRead = AddressActiveUnit();
    if (PollCancelled()) return finish();
    const TypeCheck type = unitRead ? ReadType(state) : ReadFailed(state);
    if (PollCancelled() || type == TypeCheck::WrongDevice || type == TypeCheck::Collided) return finish();
    if (type == TypeCheck::Ok) {
        DispatchWaiting();
        if (PollCancelled()) return finish();
        if (!ReadRecord(kRecordStatus, 2)) {
            if (!m_bCollided) state = kStateNoConnection;
        } else {
            m_nFailures = 0;
            const unsigned word1 = BigEndianWord(m_pBuffer + 5);
            const unsigned word2 = BigEndianWord(m_pBuffer + 7);
            // The first word goes into the low half and the second into the high half: 0x4001 and
            // 0x0002 give 0x00024001. ShowLeds splits them again.
            m_nStatus = word1 | (word2 << 16);
            state = StateFromModulStatus(word1);
        }
        if (PollCancelled()) return finish();
    }
    // Tested on the stored status, so a module last seen frozen is still shown as frozen when this
    // round's read failed.
    if ((m_nStatus & 0x4000) != 0) state = kStateFrozen;
    ShowLeds();
    // The state was "demo" when the dialog was created, and the reads above may have replaced it.
    // Putting it back last keeps finish from storing another state in the module.
    if (m_bDemo) state = kStateDemo;
    finish();
}

void CMWStatusDlg2::ShowLeds() {
    using namespace app::online;
    // Limited by the module's channel count and by the eight entries of m_apChannels.
    for (int i = 0; i < m_row.channels && i < 8; ++i) {
        CChannel* channel = m_apChannels[i];
        const BOOL lfdOn = channel != nullptr ? channel->GetLfdOn() : FALSE;
        auto* binary = dynamic_cast<CBinChannel*>(channel);
        const BinaryChannelLook look =
            BinaryChannel(m_row, i, m_nStatus & 0xFFFF, m_nStatus >> 16, lfdOn, binary != nullptr ? binary->GetContactMode() : 0);
        // Each LED is painted only if the module's row has that kind; a negative status below
        // leaves the channel's stored one unchanged.
        if (m_row.lineFaultLeds && lfdOn) PaintLed(app::IDC_ST_LINE_FAULT_LED + 2 * i, look.lineFault);
        if (m_row.stateLeds) PaintLed(app::IDC_ST_STATE_LED + 2 * i, look.state);
        if (look.status >= 0 && channel != nullptr) channel->SetStatus(look.status);
    }
}
