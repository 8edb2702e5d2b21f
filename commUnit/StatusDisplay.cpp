/*
 * Reads the status words and diagnostic records of a comm unit and shows them as an error text and
 * as rows of hex bytes. Read sends a synchronous request to the main window and copies the answer
 * out of a shared receive buffer before the next request can replace it. Bit 0x80 of the unit's
 * bus address chooses between primary and secondary; the display changes it on the unit itself, so
 * Finish has to restore the saved address. A block button reads its record, ExtractBlockBytes
 * trims it and a modeless viewer shows it. Viewers ask for refresh and closing by message, and the
 * status dialog owns and deletes them.
 */
#include "commUnit/StatusDisplay.h"

#include <algorithm>

#include "model/AppState.h"
#include "model/Modul0.h"
#include "model/ModulListStringIds.h"
#include "platform/base/Trace.h"
#include "platform/ui/App.h"
#include "platform/ui/Controls.h"
#include "dialogKit/DialogLogic.h"
#include "platform/ui/OpenWindows.h"

namespace {

using model::ids::LoadText;

using namespace commUnit;

constexpr UINT IDS_NO_ERROR = 62700;
constexpr UINT IDS_UNKNOWN_ERROR = 62711;
constexpr UINT IDS_FIELDBUS_ERROR = 62712;
constexpr UINT IDS_ERROR_COUNT = 62713;
constexpr UINT IDS_SLOT_ERROR = 62710;
constexpr UINT IDS_POWER_SUPPLY = 62728;
constexpr UINT IDS_REDUNDANCY_SYNCH = 62724;
constexpr UINT IDS_REDUNDANCY_NOTE = 62603;
constexpr UINT IDS_READ_ERROR = 64703;
constexpr UINT IDS_PASSIVE = 65140;
constexpr UINT IDS_ACTIVE = 65141;
// Set in the bus address for the secondary unit and clear for the primary: address 5 becomes 0x85.
constexpr UINT kSecondaryBit = 0x80;
constexpr WPARAM kOwnAddress = 0x80000000u;

// The diagnostic blocks: record, first index, how the bytes are taken, the viewer's title.
enum class Take { SlaveConfig,
                  // The first byte holds the number of bytes that follow and is not shown itself.
                  // SlaveConfig works the same way, except that its count may stand at byte 2.
                  Counted,
                  All,
                  // A second read continues where the first one ended, and both parts are joined
                  // before they are shown.
                  TwoReads };
struct Block {
    int section;
    int index;
    Take take;
    int titleId;
};
// The position in this table is also the button's distance from IDC_BKS_BLOCK, the index of its
// label and the slot of its viewer. EnableButtons also disables blocks by position, so a new order
// has to be carried through all of these.
constexpr Block kBlocks[kStatusBlockCount] = {
    {123, 0, Take::SlaveConfig, 62729},
    {124, 0, Take::Counted, 62730},
    {125, 0, Take::Counted, 62731},
    {127, 0, Take::All, 62732},
    {128, 0, Take::All, 62733},
    {141, 0, Take::All, 62734},
    {142, 0, Take::All, 62735},
    {102, 0, Take::TwoReads, 62736},
    {101, 1, Take::TwoReads, 62737},
    {133, 0, Take::All, 62738},
};

// The texts of the error code E (bits 8 to 11 of the global status word).
CString CodeText(unsigned code, bool same, unsigned count, bool* synchError) {
    // The zero entries belong to codes 0, 6 and 7, which the switch handles before the table is
    // used.
    static constexpr UINT kTexts[16] = {0, 62701, 62702, 62703, 62704, 62705, 0, 0,
                                        62720, 62721, 62722, 62723, 62724, 62725, 62726, 62727};
    switch (code) {
        // Code 0 gets here with equal status words only if an error bit was set, so it is then
        // reported as unknown and not as no error.
        case 0x0: return LoadText(same ? IDS_UNKNOWN_ERROR : IDS_NO_ERROR);
        case 0x6: {
            CString text = LoadText(IDS_SLOT_ERROR);
            text.AppendFormat("%u", count);
            return text;
        }
        case 0x7: return LoadText(same ? IDS_UNKNOWN_ERROR : IDS_POWER_SUPPLY);
        case 0xC:
            // Tells OnReadStatus to lock the radio button of the other unit.
            if (synchError != nullptr) *synchError = true;
            return LoadText(IDS_REDUNDANCY_SYNCH);
        default: return LoadText(kTexts[code & 0xF]);
    }
}

const plat::DialogTemplate kStatusTemplate = [] {
    plat::DialogTemplate t{IDD_BK_STATUS, "Comm Unit Status Display", {0, 0, 290, 232}, "MS Sans Serif", 8, 0, {}};
    t.controls = {
        {plat::Ctl::Static, IDC_STATIC, "Status of ", {7, 9, 36, 8}},
        {plat::Ctl::RadioButton, IDC_BKS_PRIMARY, "primary", {45, 8, 42, 10}, WS_GROUP},
        {plat::Ctl::RadioButton, IDC_BKS_SECONDARY, "secondary", {89, 8, 48, 10}},
        {plat::Ctl::Static, IDC_STATIC, "Comm Unit", {139, 9, 40, 8}},
        {plat::Ctl::Static, IDC_STATIC, "TAG.:", {7, 24, 24, 8}},
        {plat::Ctl::Static, IDC_BKS_TAG, "", {33, 23, 140, 10}},
        {plat::Ctl::Static, IDC_STATIC, "Global status register:", {7, 39, 90, 8}},
        {plat::Ctl::Edit, IDC_BKS_GLOBAL, "", {99, 37, 40, 12}, ES_READONLY},
        {plat::Ctl::Static, IDC_STATIC, "Comm Unit status register:", {7, 54, 90, 8}},
        {plat::Ctl::Edit, IDC_BKS_COMM_UNIT, "", {99, 52, 40, 12}, ES_READONLY},
        {plat::Ctl::Static, IDC_STATIC, "error:", {7, 69, 24, 8}},
        {plat::Ctl::Edit, IDC_BKS_ERROR, "", {33, 67, 250, 12}, ES_READONLY},
        {plat::Ctl::PushButton, IDC_BKS_READ, "Read status register", {209, 7, 74, 14}},
        {plat::Ctl::PushButton, IDC_BKS_RESET_ALARM, "Reset Collective Alarm", {209, 24, 74, 14}, plat::kHidden},
        {plat::Ctl::GroupBox, IDC_STATIC, "Data-Browser:", {7, 86, 276, 118}},
    };
    // Must stay in the order of kBlocks, because label and button are created from the same index.
    static constexpr const char* kLabels[kStatusBlockCount] = {
        "Slave DP-Config.",
        "Master DP-Config.",
        "DP-Diagnosis",
        "DP-Parameter",
        "DP-Parameter (standby)",
        "Redundancy Status",
        "Redundancy Status (standby)",
        "Status-Register",
        "Type-Register",
        "extended Diagnosis",
    };
    // Two columns of five blocks.
    for (int i = 0; i < kStatusBlockCount; ++i) {
        // Block 7, for example, lands in the right column at x 148 and in the third row at y 99 +
        // 21 * 2 = 141, with its button at x 260.
        const int x = i < 5 ? 12 : 148;
        const int y = 99 + 21 * (i % 5);
        t.controls.push_back({plat::Ctl::Static, IDC_STATIC, kLabels[i], {x, y + 3, 110, 8}});
        t.controls.push_back({plat::Ctl::PushButton, IDC_BKS_BLOCK + i, "...", {x + 112, y, 18, 14}});
    }
    t.controls.push_back({plat::Ctl::DefPushButton, IDOK, "OK", {7, 211, 50, 14}});
    return t;
}();
const plat::DialogTemplateRegistration kRegisterStatus(kStatusTemplate);

// A row of 16 bytes is wider than its list box, which then shows a horizontal scroll bar: each
// box is high enough for the row and the bar below it.
constexpr int kShowRowTop = 16;
// Three units more than the row height, which leaves a gap between the boxes.
constexpr int kShowRowPitch = 24;
constexpr int kShowRowHeight = 21;
// The group box ends this many pixels below the last row in use, the dialog 10 below the group.
constexpr int kShowGroupMargin = 7;

// Lays the window out for the full number of rows; ShowRows later shrinks the group box and the
// dialog to the rows in use. With nine rows the last one ends at 16 + 24 * 8 + 21 = 229.
const plat::DialogTemplate kShowStringsTemplate = [] {
    constexpr int rowsBottom = kShowRowTop + kShowRowPitch * (kShowStringsRows - 1) + kShowRowHeight;
    plat::DialogTemplate t{IDD_SHOW_STRINGS, "Show Strings", {0, 0, 236, rowsBottom + 12}, "MS Sans Serif", 8, 0, {}};
    t.controls = {
        {plat::Ctl::DefPushButton, IDOK, "Return", {179, 7, 50, 14}},
        {plat::Ctl::PushButton, IDC_SHOW_REFRESH, "Refresh", {179, 24, 50, 14}},
        {plat::Ctl::GroupBox, IDC_SHOW_GROUP, "", {7, 4, 166, rowsBottom + 2}},
    };
    static constexpr const char* kLabels[kShowStringsRows] = {
        "Byte 0 - 15:",
        "Byte 16 - 31:",
        "Byte 32 - 47:",
        "Byte 48 - 63:",
        "Byte 64 - 79:",
        "Byte 80 - 95:",
        "Byte 96 - 111:",
        "Byte 112 - 127:",
        "Byte 128 - 143:",
    };
    for (int i = 0; i < kShowStringsRows; ++i) {
        const int y = kShowRowTop + kShowRowPitch * i;
        t.controls.push_back({plat::Ctl::Static, IDC_SHOW_LABEL + i, kLabels[i], {13, y + 2, 50, 8}});
        // The tab stop style is needed for the tabs that FormatViewerRow puts between byte pairs.
        // Without LBS_NOINTEGRALHEIGHT the list box would cut its height to whole lines and lose
        // the room for the scroll bar.
        t.controls.push_back({plat::Ctl::ListBox, IDC_SHOW_ROW + i, "", {64, y, 104, kShowRowHeight},
                              LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT});
    }
    return t;
}();
const plat::DialogTemplateRegistration kRegisterShowStrings(kShowStringsTemplate);

}  // namespace

namespace commUnit {

// Picks the text in stages: first whether the two words agree in bits 8 to 14, then the error
// bits, and the code only at the end. With a comm unit word of 0, a global word of 0x2683 has bits
// 0x2000 and 0x80 set and gives the error count 3, while 0x2603 falls through to code 6 and gives
// the slot error text with 3.
CString StatusErrorText(unsigned global, unsigned commUnit, bool* synchError) {
    // Cleared first, so that the caller gets a defined value on every early return too.
    if (synchError != nullptr) *synchError = false;
    const unsigned code = (global & 0x0F00) >> 8;
    const unsigned count = global & 0x3F;
    // Bit 15, which OnReadStatus shows as active or passive, and the low byte do not take part:
    // 0xA600 and 0x2603 count as the same.
    const bool same = (global & 0x7F00) == (commUnit & 0x7F00);
    if (same) {
        if ((global & 0x3000) == 0) return LoadText(IDS_NO_ERROR);
        if (global & 0x1000) return LoadText(IDS_FIELDBUS_ERROR);
    } else {
        if ((global & 0x2000) == 0) return LoadText(IDS_NO_ERROR);
        if (global & 0x80) {
            CString text = LoadText(IDS_ERROR_COUNT);
            text.AppendFormat("%u", count);
            return text;
        }
    }
    return CodeText(code, same, count, synchError);
}

// Writes the bytes in pairs, each followed by a tab; an odd last byte gets a column of its own.
// The bytes 01 AB 7F become "01 ab", tab, "7f ", tab, and a count of 0 gives an empty row.
CString FormatViewerRow(const BYTE* bytes, int count) {
    CString row;
    for (int i = 0; i + 1 < count; i += 2) row.AppendFormat("%02x %02x\t", unsigned(bytes[i]), unsigned(bytes[i + 1]));
    if (count % 2 != 0) row.AppendFormat("%02x \t", unsigned(bytes[count - 1]));
    return row;
}

// Cuts a record down to the bytes worth showing. For a counted block the data 3, 10, 11, 12, 13
// gives 10, 11, 12. An unknown block, or data too short to hold the count byte, gives an empty
// result.
std::vector<BYTE> ExtractBlockBytes(int block, int variant, const std::vector<BYTE>& data) {
    if (block < 0 || block >= kStatusBlockCount) return {};
    size_t start = 0;
    size_t n = data.size();
    const Take take = kBlocks[block].take;
    if (take == Take::SlaveConfig || take == Take::Counted) {
        // From variant 5 on, the count of the slave configuration stands at byte 2 and its data
        // starts at byte 3.
        const size_t at = take == Take::SlaveConfig && variant >= 5 ? 2 : 0;
        if (data.size() <= at) return {};
        start = at + 1;
        // The count comes from the device, so it is limited to the bytes that really arrived.
        n = std::min<size_t>(data[at], data.size() - start);
    }
    return std::vector<BYTE>(data.begin() + long(start), data.begin() + long(start + n));
}

}  // namespace commUnit

// ---- Show Strings ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CShowStringsDlg, CDialog)
ON_BN_CLICKED(IDC_SHOW_REFRESH, OnRefresh)
END_MESSAGE_MAP()

CShowStringsDlg::CShowStringsDlg(CWnd* pParent, const BYTE* bytes, int length, int titleId, const CString& suffix)
    : CDialog(IDD_SHOW_STRINGS, pParent), m_pParent(pParent), m_nTitleId(titleId), m_strSuffix(suffix), m_bModeless(FALSE) {
    // The bytes are copied, so the caller's buffer may be reused afterwards. Anything beyond the
    // capacity of the rows is dropped, and a null pointer or a length of 0 leaves the viewer
    // empty.
    if (bytes != nullptr && length > 0) m_bytes.assign(bytes, bytes + std::min(length, kShowStringsBytes));
}

// The modeless form starts without bytes; its owner creates the window and then supplies them
// through SetData.
CShowStringsDlg::CShowStringsDlg(CWnd* pParent, int titleId, const CString& suffix)
    : CDialog(IDD_SHOW_STRINGS, pParent), m_pParent(pParent), m_nTitleId(titleId), m_strSuffix(suffix), m_bModeless(TRUE) {}

BOOL CShowStringsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    SetWindowText("Show Strings" + m_strSuffix);
    // A title id of -1 leaves the group box without a title.
    if (m_nTitleId != -1) SetDlgItemText(IDC_SHOW_GROUP, LoadText(UINT(m_nTitleId)));
    for (int i = 0; i < kShowStringsRows; ++i) static_cast<CListBox*>(GetDlgItem(IDC_SHOW_ROW + i))->SetTabStops(25);
    // Without bytes the full template size stays until SetData arrives.
    if (!m_bytes.empty()) ShowRows();
    // Only a modeless viewer has an owner that can read the block again; the modal form shows a
    // fixed copy.
    GetDlgItem(IDC_SHOW_REFRESH)->EnableWindow(m_bModeless);
    return TRUE;
}

void CShowStringsDlg::SetData(const BYTE* bytes, int length) {
    m_bytes.clear();
    if (bytes != nullptr && length > 0) m_bytes.assign(bytes, bytes + std::min(length, kShowStringsBytes));
    // Before the window exists the bytes are only stored, and OnInitDialog shows them later.
    if (m_hWnd != nullptr) ShowRows();
}

void CShowStringsDlg::ShowRows() {
    const int n = int(m_bytes.size());
    // Rounds up to whole rows and keeps at least one: 0 and 16 bytes need one row, 17 bytes need
    // two.
    const int rows = std::max(1, (n + 15) / 16);
    // The group box holds the rows in use; the dialog ends 10 pixels below it.
    CWnd* group = GetDlgItem(IDC_SHOW_GROUP);
    CRect box;
    group->GetWindowRect(&box);
    // GetWindowRect returns screen coordinates, but MoveWindow places a child window in its
    // parent's client coordinates.
    ScreenToClient(&box);
    CRect last;
    GetDlgItem(IDC_SHOW_ROW + rows - 1)->GetWindowRect(&last);
    ScreenToClient(&last);
    const int groupBottom = last.bottom + kShowGroupMargin;
    group->MoveWindow(box.left, box.top, box.Width(), groupBottom - box.top);
    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    // Height of caption and borders. SetWindowPos takes the outer size, while groupBottom is
    // measured in the client area.
    const int frame = window.Height() - client.Height();
    SetWindowPos(nullptr, 0, 0, window.Width(), groupBottom + 10 + frame, SWP_NOMOVE | SWP_NOZORDER);
    for (int i = 0; i < kShowStringsRows; ++i) {
        const int show = i < rows ? SW_SHOW : SW_HIDE;
        GetDlgItem(IDC_SHOW_LABEL + i)->ShowWindow(show);
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SHOW_ROW + i));
        list->ShowWindow(show);
        // The viewer is filled again on every refresh, so the old line has to go first, in hidden
        // rows as well.
        list->ResetContent();
        // With no data the first row is still visible, but it gets no text.
        if (i < rows && 16 * i < n) {
            // The last row may be short: of 20 bytes, row 1 receives the remaining 4.
            list->AddString(commUnit::FormatViewerRow(m_bytes.data() + 16 * i, std::min(16, n - 16 * i)));
        }
    }
}

void CShowStringsDlg::Close() {
    if (m_bModeless) {
        // The parent destroys the window and deletes this object before SendMessage returns, so no
        // member may be used after this call.
        if (m_pParent != nullptr) m_pParent->SendMessage(commUnit::WM_VIEWER_CLOSED, 0, reinterpret_cast<LPARAM>(this));
    } else {
        EndDialog(IDOK);
    }
}

// OK and Cancel both go through Close, because the base versions call EndDialog, which does not
// destroy a modeless window.
void CShowStringsDlg::OnOK() { Close(); }

void CShowStringsDlg::OnCancel() { Close(); }

// The parent reads the block again and calls SetData on this viewer while the message is still
// being handled.
void CShowStringsDlg::OnRefresh() {
    if (m_pParent != nullptr) m_pParent->SendMessage(commUnit::WM_VIEWER_REFRESH, 0, reinterpret_cast<LPARAM>(this));
}

// ---- Comm Unit Status Display ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgBkStatus, CDialog)
ON_BN_CLICKED(IDC_BKS_PRIMARY, OnPrimary)
ON_BN_CLICKED(IDC_BKS_SECONDARY, OnSecondary)
ON_BN_CLICKED(IDC_BKS_READ, OnReadStatus)
ON_CONTROL_RANGE(BN_CLICKED, IDC_BKS_BLOCK, IDC_BKS_BLOCK + kStatusBlockCount - 1, OnBlock)
ON_MESSAGE(WM_VIEWER_CLOSED, OnViewerClosed)
ON_MESSAGE(WM_VIEWER_REFRESH, OnViewerRefresh)
END_MESSAGE_MAP()

CDlgBkStatus::CDlgBkStatus(CWnd* pParent, BYTE* receiveBuffer, CModul0* pCommUnit)
    : CDialog(IDD_BK_STATUS, pParent),
      m_pParent(pParent),
      m_pBuffer(receiveBuffer),
      m_pUnit(pCommUnit),
      m_nPrimary((pCommUnit->GetPcBusAddress() & kSecondaryBit) == 0 ? 1 : 0),
      m_nSavedAddress(pCommUnit->GetPcBusAddress()) {}

// Covers the case that the dialog goes away without OK or Cancel. After Finish it finds only null
// pointers and does nothing.
CDlgBkStatus::~CDlgBkStatus() { CloseViewers(); }

bool CDlgBkStatus::IsRedundantStation() const { return m_pUnit->GetRedundancy() != 0 || m_pUnit->IsRedundant(); }

// The last two digits of the type: a type of 511 gives variant 11.
int CDlgBkStatus::Variant() const { return m_pUnit->GetTyp() % 100; }

// Fetches one record from the unit at its current bus address. On failure it returns false with
// data left empty, so callers never see bytes of an earlier read.
bool CDlgBkStatus::Read(int section, int index, std::vector<BYTE>& data) {
    data.clear();
    // Once the end is asked the display reads no more: its next read is not started.
    if (plat::WorkEndAsked()) return false;
    CWnd* main = m_pMainWnd != nullptr ? m_pMainWnd : AfxGetMainWnd();
    if (main == nullptr || m_pBuffer == nullptr) return false;
    // Packs the request into one value, with the record number in the low word and the index from
    // bit 16 up. Record 102 with index 49 becomes 0x80310066.
    const WPARAM code = kOwnAddress | (WPARAM(index) << 16) | WPARAM(section);
    // SendMessage returns only when the request has been handled, so the buffer can be evaluated
    // right after it. A result of zero or less means failure.
    if (main->SendMessage(WM_MAIN_READ_DATA, code, reinterpret_cast<LPARAM>(static_cast<CModul*>(m_pUnit))) <= 0) return false;
    // Byte 2 of the answer counts two bytes more than the data: a value of 12 leaves 10 data
    // bytes, starting at byte 5. With the limit of 250 the receive buffer must hold at least 255
    // bytes.
    const int count = std::clamp(int(m_pBuffer[2]) - 2, 0, 250);
    data.assign(m_pBuffer + 5, m_pBuffer + 5 + count);
    return true;
}

// Switches all buttons first and then takes back those that do not apply to this unit, so the
// order matters. Without redundancy the two standby blocks stay off.
void CDlgBkStatus::EnableButtons(BOOL enable) {
    for (int id = IDC_BKS_BLOCK; id < IDC_BKS_BLOCK + kStatusBlockCount; ++id) GetDlgItem(id)->EnableWindow(enable);
    GetDlgItem(IDC_BKS_READ)->EnableWindow(enable);
    if (!IsRedundantStation()) {
        GetDlgItem(IDC_BKS_BLOCK + 4)->EnableWindow(FALSE);
        GetDlgItem(IDC_BKS_BLOCK + 6)->EnableWindow(FALSE);
    }
    const int variant = Variant();
    if (variant > 4) GetDlgItem(IDC_BKS_BLOCK + 9)->EnableWindow(FALSE);
    // These variants lose the first five blocks in addition to the last one, which the test above
    // has already disabled.
    if (variant == 7 || variant == 11) {
        for (int i = 0; i <= 4; ++i) GetDlgItem(IDC_BKS_BLOCK + i)->EnableWindow(FALSE);
    }
}

// Checking a radio button from code does not run its click handler, so the handler that sets the
// address is called here.
void CDlgBkStatus::SelectUnit(bool secondary) {
    CheckRadioButton(IDC_BKS_PRIMARY, IDC_BKS_SECONDARY, secondary ? IDC_BKS_SECONDARY : IDC_BKS_PRIMARY);
    if (secondary) {
        OnSecondary();
    } else {
        OnPrimary();
    }
}

BOOL CDlgBkStatus::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    const BOOL standalone = model::g_appState.Get().IsStandalone();
    if (!IsRedundantStation()) {
        GetDlgItem(IDC_BKS_BLOCK + 4)->EnableWindow(FALSE);
        GetDlgItem(IDC_BKS_BLOCK + 6)->EnableWindow(FALSE);
    } else if (!standalone) {
        MessageBoxIds(this, app::IDS_CAPTION_INFORMATION, IDS_REDUNDANCY_NOTE, MB_OK, MB_ICONINFORMATION);
    } else if (m_pUnit->IsZun()) {
        // Flips the choice of unit before the first read: 0x85 becomes 0x05, and 0x05 becomes
        // 0x85.
        m_pUnit->SetPcBusAddress(m_pUnit->GetPcBusAddress() ^ kSecondaryBit);
    }

    // Which unit is active: its redundancy status block says so.
    std::vector<BYTE> data;
    const auto setSecondaryBit = [this] { m_pUnit->SetPcBusAddress(m_pUnit->GetPcBusAddress() | kSecondaryBit); };
    // The branches below look at bytes 0 and 2, so an answer of fewer than three bytes is treated
    // like a failed read.
    if (!Read(141, 0, data) || data.size() < 3) {
        setSecondaryBit();
        // The second attempt goes to the secondary unit. If that fails too, the primary is
        // selected, which also clears the address bit again.
        SelectUnit(Read(141, 0, data));
    } else if (standalone && (data[0] & 0x80) == 0) {
        setSecondaryBit();
        if (Read(141, 0, data)) SelectUnit(true);
    } else if (standalone || (data[2] & 0x40) != 0) {
        // In a frame, bit 0x40 of byte 2 decides: set means the primary is active, clear means the
        // secondary is.
        TraceMessage(8, nullptr, 0, "CDlgBkStatus::OnInitDialog Primary active : %2X", unsigned(data[2] & 0x40));
        SelectUnit(false);
    } else {
        TraceMessage(8, nullptr, 0, "CDlgBkStatus::OnInitDialog Secondary active");
        SelectUnit(true);
    }
    // In a frame the unit found above stays selected and the user cannot switch.
    if (!standalone) {
        GetDlgItem(IDC_BKS_PRIMARY)->EnableWindow(FALSE);
        GetDlgItem(IDC_BKS_SECONDARY)->EnableWindow(FALSE);
    }
    // Has to come after the selection, because it reads from the address chosen there.
    OnReadStatus();
    return TRUE;
}

// Only redirects later reads and updates the tag. The registers on display keep their old values
// until the status is read again.
void CDlgBkStatus::OnPrimary() {
    m_pUnit->SetPcBusAddress(m_pUnit->GetPcBusAddress() & ~int(kSecondaryBit));
    SetDlgItemText(IDC_BKS_TAG, m_pUnit->GetTagNo());
}

void CDlgBkStatus::OnSecondary() {
    m_pUnit->SetPcBusAddress(m_pUnit->GetPcBusAddress() | int(kSecondaryBit));
    SetDlgItemText(IDC_BKS_TAG, m_pUnit->GetTagNo());
}

// Leaves the global register on display when only the second read failed. It also enables the
// buttons again, which OnReadStatus had switched off before reading.
void CDlgBkStatus::ShowReadError(bool both) {
    SetDlgItemText(IDC_BKS_ERROR, LoadText(IDS_READ_ERROR));
    if (both) SetDlgItemText(IDC_BKS_GLOBAL, "");
    SetDlgItemText(IDC_BKS_COMM_UNIT, "");
    EnableButtons(TRUE);
}

void CDlgBkStatus::OnReadStatus() {
    EnableButtons(FALSE);
    // An earlier synchronisation error may have locked one of the two buttons, so a new read frees
    // both.
    if (model::g_appState.Get().IsStandalone()) {
        GetDlgItem(IDC_BKS_PRIMARY)->EnableWindow(TRUE);
        GetDlgItem(IDC_BKS_SECONDARY)->EnableWindow(TRUE);
    }
    std::vector<BYTE> data;
    if (!Read(102, 0, data) || data.size() < 2) return ShowReadError(true);
    // The high byte comes first: 0x26 and 0x03 give 0x2603.
    m_nGlobalStatus = unsigned(data[0] << 8 | data[1]);
    CString text;
    text.Format("%.4X", m_nGlobalStatus);
    SetDlgItemText(IDC_BKS_GLOBAL, text);
    if (!Read(102, 49, data) || data.size() < 2) return ShowReadError(false);
    m_nCommUnitStatus = unsigned(data[0] << 8 | data[1]);
    text.Format("%.4X", m_nCommUnitStatus);
    SetDlgItemText(IDC_BKS_COMM_UNIT, text);

    bool synchError = false;
    SetDlgItemText(IDC_BKS_ERROR, commUnit::StatusErrorText(m_nGlobalStatus, m_nCommUnitStatus, &synchError));
    if (synchError) {
        const bool secondary = IsDlgButtonChecked(IDC_BKS_SECONDARY) == BST_CHECKED;
        // The button of the unit not being shown stays locked until a later status read frees it.
        GetDlgItem(secondary ? IDC_BKS_PRIMARY : IDC_BKS_SECONDARY)->EnableWindow(FALSE);
    }

    CString caption;
    GetWindowText(caption);
    const int colon = caption.Find(':');
    // Cuts off the state added by the previous read; otherwise the caption would grow with each
    // one.
    if (colon >= 0) caption = caption.Left(colon);
    caption += ":   " + LoadText((m_nGlobalStatus & 0x8000) ? IDS_ACTIVE : IDS_PASSIVE);
    SetWindowText(caption);
    EnableButtons(TRUE);
}

// Reads the block, trims it and shows it in the block's own viewer, which is created on first use
// and filled again afterwards.
void CDlgBkStatus::OnBlock(UINT id) {
    const int block = int(id) - IDC_BKS_BLOCK;
    if (block < 0 || block >= kStatusBlockCount) return;
    const Block& b = kBlocks[block];
    EnableButtons(FALSE);
    std::vector<BYTE> data;
    bool ok = Read(b.section, b.index, data);
    if (ok && b.take == Take::TwoReads) {
        std::vector<BYTE> second;
        // The index advances by one for every two bytes: after 240 bytes from index 1 the second
        // read starts at 121.
        ok = Read(b.section, b.index + int(data.size()) / 2, second);
        data.insert(data.end(), second.begin(), second.end());
    }
    if (!ok) {
        // A viewer that is already open keeps the bytes of its last successful read.
        SetDlgItemText(IDC_BKS_ERROR, LoadText(IDS_READ_ERROR));
        EnableButtons(TRUE);
        return;
    }
    const std::vector<BYTE> bytes = commUnit::ExtractBlockBytes(block, Variant(), data);
    // A reference to the slot, so that a new viewer is stored there and can be found again for
    // refresh, closing and deletion.
    CShowStringsDlg*& viewer = m_apViewers[size_t(block)];
    if (viewer == nullptr) {
        viewer = new CShowStringsDlg(this, b.titleId, "");
        viewer->Create(IDD_SHOW_STRINGS, this);
        viewer->ShowWindow(SW_SHOW);
    }
    // Follows Create, so the rows are filled and the window is resized at once.
    viewer->SetData(bytes.data(), int(bytes.size()));
    EnableButtons(TRUE);
}

LRESULT CDlgBkStatus::OnViewerClosed(WPARAM, LPARAM lParam) {
    for (CShowStringsDlg*& viewer : m_apViewers) {
        // The message carries the viewer's address, which is only compared with the stored
        // pointers.
        if (viewer != nullptr && reinterpret_cast<LPARAM>(viewer) == lParam) {
            viewer->DestroyWindow();
            delete viewer;
            // An empty slot makes the next click on the block create a new viewer.
            viewer = nullptr;
        }
    }
    return 0;
}

LRESULT CDlgBkStatus::OnViewerRefresh(WPARAM, LPARAM lParam) {
    for (size_t i = 0; i < m_apViewers.size(); ++i) {
        if (m_apViewers[i] != nullptr && reinterpret_cast<LPARAM>(m_apViewers[i]) == lParam) {
            // Acts as a click on the block's button, so a refresh takes the same path through
            // OnBlock and reuses the open viewer.
            SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BKS_BLOCK + int(i), BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(IDC_BKS_BLOCK + int(i))->m_hWnd));
        }
    }
    return 0;
}

// Empties each slot after deleting its viewer, so Finish and the destructor can both call it.
void CDlgBkStatus::CloseViewers() {
    for (CShowStringsDlg*& viewer : m_apViewers) {
        if (viewer == nullptr) continue;
        if (viewer->m_hWnd != nullptr) viewer->DestroyWindow();
        delete viewer;
        viewer = nullptr;
    }
}

void CDlgBkStatus::Finish() {
    CloseViewers();
    // Without this the unit would keep the primary or secondary address chosen for viewing, and
    // later access would go there.
    m_pUnit->SetPcBusAddress(m_nSavedAddress);
}

// Both ways out run Finish, because switching units here is only meant for viewing and OK does not
// make it permanent.
void CDlgBkStatus::OnOK() {
    Finish();
    EndDialog(IDOK);
}

void CDlgBkStatus::OnCancel() {
    Finish();
    EndDialog(IDCANCEL);
}
