// The comm unit dialog: members, initialisation, tab pages, the identification and address
// fields, the apply routine and the buttons.

#include "commUnit/CommUnitDlg.h"

#include <algorithm>
#include <cctype>

#include "users/AccessLevel.h"
#include "online/ComDialogs.h"
#include "commUnit/CommUnitHost.h"
#include "commUnit/CommUnitText.h"
#include "commUnit/DataDestinationDlg.h"
#include "commUnit/DpParameterDlg.h"
#include "commUnit/FirmwareFunctionsDlg.h"
#include "model/AppState.h"
#include "model/MirexFile.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ProfileFile.h"
#include "model/Station.h"
#include "model/StationFile.h"
#include "platform/base/Trace.h"
#include "platform/ui/App.h"
#include "platform/ui/StdDialogs.h"
#include "platform/base/NumberText.h"

using namespace commUnit;

namespace {

// The controls of each tab page; a page's first control goes to the anchor.
const std::vector<int> kPageControls[kPageCount] = {
    {IDC_CU_BACKPLANE_LABEL, IDC_CU_BACKPLANE, IDC_CU_EXTENSIONS_LABEL, IDC_CU_EXTENSIONS, IDC_CU_SUPPLY_INFO},
    {IDC_CU_SUPPLY_LABEL, IDC_CU_SUPPLY, IDC_CU_SUPPLY_GROUP, IDC_CU_P1, IDC_CU_P2, IDC_CU_P3, IDC_CU_P4, IDC_CU_P5,
     IDC_CU_P6},
    {IDC_CU_REDUNDANCY, IDC_CU_REDUNDANCY_TYPE, IDC_CU_APP_REDUNDANCY, IDC_CU_LINE_REDUNDANCY,
     IDC_CU_TIMEOUT_RED_LABEL, IDC_CU_TIMEOUT_RED, IDC_CU_TIMEOUT_RED_SPIN},
    {IDC_CU_SERVICE_BUS_LABEL, IDC_CU_SERVICE_BUS},
    {IDC_CU_BUS_ADDRESS_LABEL, IDC_CU_BUS_ADDRESS, IDC_CU_OUTPUT_TIMEOUT, IDC_CU_TIMEOUT_OUT,
     IDC_CU_TIMEOUT_OUT_SPIN, IDC_CU_DP_PARAMETER, IDC_CU_IP_LABEL, IDC_CU_IP},
    {IDC_CU_TCLASS_LABEL, IDC_CU_T4, IDC_CU_T6, IDC_CU_FORMAT_GROUP, IDC_CU_FORMAT1, IDC_CU_FORMAT2, IDC_CU_FORMAT3},
};
// Indexed by page number like kPageControls, so the order of both tables must match. InitControls
// replaces the caption of page 4 by kModbusPageCaption when bit 1 of m_nBusMode is clear.
constexpr UINT kPageCaptions[kPageCount] = {63860, 63861, 63862, 63863, 63864, 63865};
constexpr UINT kModbusPageCaption = 63867;
constexpr UINT kAdvancedText = 62214;
constexpr UINT kQelPrefix = 61084;
constexpr UINT kZunPrefix = 61085;
constexpr UINT kFrameTitlePrefix = 63502;
constexpr UINT kModuleFileFilter = 63123;
constexpr UINT kDefinitionFile = 62003;
constexpr UINT kAddressUsed = 62311;
constexpr UINT kStoreOffer = 62179;
constexpr UINT kDownloadFailed = 62613;
constexpr UINT kStoreWriteFailed = 62985;

constexpr int kOfflineState = CModulList::kOffline;
// FDT application bits of the online applications (parameterisation, diagnosis, observation,
// force) and of the configuration.
constexpr int kOnlineApplications = 0xAC;
// The FDT applications that hold the station's data (parameterise, diagnose, observe, force, and
// the value 1): the device functions are shown read-only under them.
constexpr int kDataHoldingApplications = 0xAD;
// Inside a frame the redundancy box stays enabled only under an application that has this bit, see
// OnInitDialog.
constexpr int kConfigurationApplication = 0x02;
// Upper limit of both time-outs, used by the data exchange, the kill-focus checks and the spin
// steps alike.
constexpr int kMaxTimeout = 60000;
// Lower limit of the redundancy time-out. The time-out for outputs starts at 0 instead, because 0
// there stands for the unchecked box.
constexpr int kMinRedundancyTimeout = 500;
constexpr int kDefaultRedundancyTimeout = 1000;

// Returns -1 for a control that belongs to no tab page, such as the Save button. ShowControl
// relies on this to show such controls whatever page is current.
int PageOf(int id) {
    for (int page = 0; page < kPageCount; ++page) {
        const auto& ids = kPageControls[page];
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) return page;
    }
    return -1;
}

CString Decimal(int value) {
    CString text;
    text.Format("%d", value);
    return text;
}

}  // namespace

// Gives the class the run-time information that ApplyChanges needs to recognise a parent of this
// type with IsKindOf.
IMPLEMENT_DYNAMIC(CCommUnitDlg, CDialog)

BEGIN_MESSAGE_MAP(CCommUnitDlg, CDialog)
ON_NOTIFY(TCN_SELCHANGE, IDC_CU_TAB, OnSelchangeTab)
ON_EN_CHANGE(IDC_CU_TAG, OnChangeTag)
ON_EN_CHANGE(IDC_CU_PROJECT, OnChangeProject)
ON_EN_CHANGE(IDC_CU_MODULE_DATA, OnChangeModuleData)
ON_EN_CHANGE(IDC_CU_SERVICE_BUS, OnChangeServiceBus)
ON_EN_CHANGE(IDC_CU_BUS_ADDRESS, OnChangeBusAddress)
ON_EN_CHANGE(IDC_CU_TIMEOUT_OUT, OnChangeTimeoutOut)
ON_EN_CHANGE(IDC_CU_TIMEOUT_RED, OnChangeTimeoutRed)
ON_EN_KILLFOCUS(IDC_CU_SERVICE_BUS, OnKillfocusServiceBus)
ON_EN_KILLFOCUS(IDC_CU_BUS_ADDRESS, OnKillfocusBusAddress)
ON_EN_KILLFOCUS(IDC_CU_TIMEOUT_OUT, OnKillfocusTimeoutOut)
ON_EN_KILLFOCUS(IDC_CU_TIMEOUT_RED, OnKillfocusTimeoutRed)
ON_NOTIFY(UDN_DELTAPOS, IDC_CU_TIMEOUT_OUT_SPIN, OnDeltaposTimeoutOut)
ON_NOTIFY(UDN_DELTAPOS, IDC_CU_TIMEOUT_RED_SPIN, OnDeltaposTimeoutRed)
ON_BN_CLICKED(IDC_CU_OUTPUT_TIMEOUT, OnOutputTimeout)
ON_NOTIFY(IPN_FIELDCHANGED, IDC_CU_IP, OnFieldchangedIp)
ON_BN_CLICKED(IDC_CU_HELP, OnHelpButton)
ON_BN_CLICKED(IDC_CU_DP_PARAMETER, OnDpParameter)
ON_BN_CLICKED(IDC_CU_EXTENDED, OnExtendedFunctions)
ON_BN_CLICKED(IDC_CU_SAVE, OnSave)
ON_CBN_SELCHANGE(IDC_CU_BACKPLANE, OnSelchangeBackplane)
ON_CBN_SELCHANGE(IDC_CU_EXTENSIONS, OnSelchangeExtensions)
ON_CBN_SELCHANGE(IDC_CU_SUPPLY, OnSelchangePowerSupply)
ON_BN_CLICKED(IDC_CU_P1, OnPowerBox)
ON_BN_CLICKED(IDC_CU_P2, OnPowerBox)
ON_BN_CLICKED(IDC_CU_P3, OnPowerBox)
ON_BN_CLICKED(IDC_CU_P4, OnPowerBox)
ON_BN_CLICKED(IDC_CU_P5, OnPowerBox)
ON_BN_CLICKED(IDC_CU_P6, OnPowerBox)
ON_BN_CLICKED(IDC_CU_T4, OnT4)
ON_BN_CLICKED(IDC_CU_T6, OnT6)
ON_BN_CLICKED(IDC_CU_REDUNDANCY, OnRedundancy)
ON_BN_CLICKED(IDC_CU_APP_REDUNDANCY, OnRedundancyType)
ON_BN_CLICKED(IDC_CU_LINE_REDUNDANCY, OnRedundancyType)
ON_BN_CLICKED(IDC_CU_RED_UNIT, OnRedCommUnit)
END_MESSAGE_MAP()

CCommUnitDlg::CCommUnitDlg(CWnd* pParent, CModulList* pModulList, CModul0* pCommUnit, int focusId,
                           BOOL serviceBusEditable)
    : CDialog(CommUnitTemplate(), pParent),
      m_pModulList(pModulList),
      m_pCommUnit(pCommUnit),
      m_bServiceBusEditable(serviceBusEditable),
      m_nFocusId(focusId),
      m_pParent(pParent) {
    // Fills the members from the unit before the window exists; the first data exchange then
    // carries them into the controls.
    LoadFromCommUnit();
    // The supply type at opening. ApplyChanges compares the choice with it, and OnCancel puts it
    // back into the unit.
    m_nOrigPowerSupplyType = m_nPowerSupplyType;
    // A value outside 500 to 60000, for example a stored 0, is replaced by 1000. The data exchange
    // checks this field even while it is hidden, so an invalid value would make UpdateData(TRUE)
    // fail over a field the user may not see.
    if (m_nBusTimeRed < unsigned(kMinRedundancyTimeout) || m_nBusTimeRed > unsigned(kMaxTimeout)) {
        m_nBusTimeRed = kDefaultRedundancyTimeout;
    }
    // Taken after the replacement above, so that ApplyChanges can tell a substituted default from
    // a value the user typed.
    m_nShownBusTimeRed = m_nBusTimeRed;
    m_nMaxServiceBusAddress = IsSecondUnit() ? 247 : 119;
    // Comes last, so the dialog starts without a change mark whatever loading did.
    ClearChanged();
}

// ---- values between the comm unit and the dialog ---------------------------------------------

void CCommUnitDlg::LoadFromCommUnit() {
    CModul0& unit = *m_pCommUnit;
    m_nTClass = unit.GetTClass();
    m_nPcBaud = unit.GetPcBaud();
    m_nPcParity = unit.GetPcParity();
    m_bkParameter = *unit.GetBkParameter1();
    // Bit 1 set selects the PROFIBUS DP side of the dialog, clear the Modbus side. Bit 0 selects
    // the redundancy type: 0 is application redundancy, 1 is line redundancy.
    m_nBusMode = m_bkParameter.GetBusMode() & 3;
    // Inside a frame the type starts as line redundancy whatever the record says.
    if (IsFrameOperation()) m_nBusMode |= 1;
    if (m_pModulList != nullptr) {
        m_nMinFwRevision = m_pModulList->GetMinFwRevision();
        m_nFwSpecFunctions = m_pModulList->GetFwSpecFunctions();
    }
    m_nBackplaneType = unit.GetBackplaneType();
    m_nPowerSupplyType = unit.GetPowerSupplyType();
    // Needs m_nBackplaneType, which must therefore be loaded first.
    const int base = CModulList::GetBaseSlotCount(unit.IsZun(), m_nBackplaneType);
    // The count of extensions follows from the slot count. With a base of 8, 8 slots give 7 / 8 =
    // 0 extensions and 16 slots give 15 / 8 = 1. A base of 0 gives 0 instead of a division by
    // zero. ApplyChanges uses the same formula to detect a change and the inverse one to store the
    // result.
    m_nExtensions = base > 0 ? (unit.GetSlotCount() - 1) / base : 0;
    // Bit 7 is rebuilt from the unit's role and not taken from the stored address: 5 stays 5 for
    // the first unit and becomes 133 for the second.
    m_nServiceBusAddress = (unit.GetPcBusAddress() & 0x7F) | (unit.IsRedundant() ? 0x80 : 0);
    m_strTagNo = unit.GetTagNo();
    m_strProjectTitle = unit.GetProjectName();
    m_strModuleData = unit.GetDeviceDescription();
    m_nBusAddress = m_bkParameter.GetBusAddress();
    m_bRedundancy = unit.GetRedundancy() != 0 ? 1 : 0;
    m_strConfigVersion = unit.GetFileVersion();
    m_strFirmwareInt = unit.GetPicVersion();
    m_strFirmwareExt = unit.GetFirmwareVersion();
    m_strHwIndex = unit.GetVersionText2();
    // An identification value of -1 means there is no serial number, and the field stays empty.
    m_strSerialNo = unit.GetIdentValue1() == -1 ? CString() : Decimal(unit.GetIdentValue1());
    m_strRevisionCounter = Decimal(unit.GetRevisionCounter());
    // A negative time-out becomes 0 before the conversion; as an unsigned number it would turn
    // into a huge value.
    m_nBusTimeOut = unsigned(std::max(0, unit.GetBusTimeOut()));
    m_nBusTimeRed = unsigned(std::max(0, unit.GetBusTimeRed()));
    // The meaning of the power code depends on the line and the backplane, so this too has to
    // follow the loading of m_nBackplaneType.
    m_abPowerSupply = BoxesFromPowerCode(unit.IsZun(), m_nBackplaneType, unit.GetPowerCode());
    // There is no stored flag for the box: a time-out other than 0 means checked. ApplyChanges
    // keeps to this by storing 0 when the box is unchecked.
    m_bOutputTimeout = m_nBusTimeOut != 0 ? 1 : 0;
}

// Puts the user's settings back over what the identification read decoded. The device's own
// values (serial number, HW index, versions, revision counter) stay as read.
void CCommUnitDlg::StoreToCommUnit() {
    CModul0& unit = *m_pCommUnit;
    unit.SetTagNo(m_strTagNo);
    unit.SetProjectName(m_strProjectTitle);
    unit.SetDeviceDescription(m_strModuleData);
    unit.SetBusTimeOut(int(m_nBusTimeOut));
    unit.SetBusTimeRed(int(m_nBusTimeRed));
    unit.SetTClass(m_nTClass);
    unit.SetPcBaud(m_nPcBaud);
    unit.SetPcParity(m_nPcParity);
    // Works on a copy of the record, so m_bkParameter itself is not altered here.
    CBkParameter record = m_bkParameter;
    record.SetBusAddress(BYTE(m_nBusAddress));
    unit.SetBkParameter1(record);
    unit.SetRedundant(m_bRedundancy);
}

// ---- data exchange ----------------------------------------------------------------------------

int CCommUnitDlg::ServiceBusLow() const { return IsSecondUnit() ? 129 : 1; }
// The second unit's address is the first unit's with bit 7 and is not edited in its dialog: a
// first unit at 120 to 127 (from a file or the device) gives it 248 to 255.
int CCommUnitDlg::ServiceBusHigh() const { return IsSecondUnit() ? 255 : 119; }

// Runs in both directions: members to controls with UpdateData(FALSE), controls to members with
// UpdateData(TRUE). The DDV check of a field has to follow the DDX call of that field directly,
// since a failed check puts the focus on the control exchanged last.
void CCommUnitDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CU_IP, m_ipAddress);
    DDX_Control(pDX, IDC_CU_EXTENSIONS, m_cbExtensions);
    DDX_Control(pDX, IDC_CU_SUPPLY, m_cbPowerSupply);
    DDX_Control(pDX, IDC_CU_BACKPLANE, m_cbBackplane);
    DDX_Control(pDX, IDC_CU_TAB, m_tab);
    DDX_Text(pDX, IDC_CU_SERVICE_BUS, m_nServiceBusAddress);
    DDV_MinMaxInt(pDX, m_nServiceBusAddress, ServiceBusLow(), ServiceBusHigh());
    DDX_Text(pDX, IDC_CU_TAG, m_strTagNo);
    // The same 32 characters that FilterField allows while typing.
    DDV_MaxChars(pDX, m_strTagNo, 32);
    DDV_FileText(pDX, m_strTagNo);
    DDX_Text(pDX, IDC_CU_PROJECT, m_strProjectTitle);
    DDV_MaxChars(pDX, m_strProjectTitle, 32);
    DDV_FileText(pDX, m_strProjectTitle);
    DDX_Text(pDX, IDC_CU_MODULE_DATA, m_strModuleData);
    DDV_FileText(pDX, m_strModuleData);
    DDX_Text(pDX, IDC_CU_BUS_ADDRESS, m_nBusAddress);
    // The upper limit is 126 for PROFIBUS DP and 247 for Modbus, set by InitControls.
    DDV_MinMaxInt(pDX, m_nBusAddress, 1, m_nMaxBusAddress);
    DDX_Check(pDX, IDC_CU_REDUNDANCY, m_bRedundancy);
    DDX_Text(pDX, IDC_CU_CONFIG_VERSION, m_strConfigVersion);
    DDX_Text(pDX, IDC_CU_FIRMWARE_INT, m_strFirmwareInt);
    DDX_Text(pDX, IDC_CU_FIRMWARE_EXT, m_strFirmwareExt);
    DDX_Text(pDX, IDC_CU_HW_INDEX, m_strHwIndex);
    DDX_Text(pDX, IDC_CU_SERIAL_NO, m_strSerialNo);
    DDX_Text(pDX, IDC_CU_REVISION, m_strRevisionCounter);
    // With its box unchecked the time-out for outputs is 0 whatever the hidden field holds.
    if (!pDX->m_bSaveAndValidate || m_bOutputTimeout) {
        DDX_Text(pDX, IDC_CU_TIMEOUT_OUT, m_nBusTimeOut);
        DDV_MinMaxUInt(pDX, m_nBusTimeOut, 0, kMaxTimeout);
    }
    DDX_Text(pDX, IDC_CU_TIMEOUT_RED, m_nBusTimeRed);
    // Checked whether or not redundancy is on, which is why the constructor brings the value into
    // range.
    DDV_MinMaxUInt(pDX, m_nBusTimeRed, kMinRedundancyTimeout, kMaxTimeout);
    static constexpr int kBoxes[6] = {IDC_CU_P1, IDC_CU_P2, IDC_CU_P3, IDC_CU_P4, IDC_CU_P5, IDC_CU_P6};
    // The ids stand in the order of the array elements; m_abPowerSupply must not have more
    // elements than there are ids.
    for (size_t i = 0; i < m_abPowerSupply.size(); ++i) DDX_Check(pDX, kBoxes[i], m_abPowerSupply[i]);
    // Comes after the exchange of the time-out, so the condition above works with the state
    // OnOutputTimeout recorded at the last click, not with a value read in this pass.
    DDX_Check(pDX, IDC_CU_OUTPUT_TIMEOUT, m_bOutputTimeout);
}

// ---- small helpers ------------------------------------------------------------------------------

BOOL CCommUnitDlg::IsSecondUnit() const { return m_pCommUnit->IsRedundant(); }
BOOL CCommUnitDlg::IsFrameOperation() const { return !model::g_appState.Get().IsStandalone(); }
// True for a frame application with one of the online bits. The configuration application alone
// does not count: 0x02 & 0xAC is 0.
BOOL CCommUnitDlg::IsOnlineFrameApplication() const {
    return IsFrameOperation() && (model::g_appState.Get().GetFdtApplication() & kOnlineApplications) != 0;
}
BOOL CCommUnitDlg::IsZunLine() const { return m_pCommUnit->IsZun(); }
BOOL CCommUnitDlg::IsModbusUnit() const {
    // The last two digits of the type code give the variant, whichever line the unit belongs to:
    // 8107 and 8207 both give 7.
    const int variant = m_pCommUnit->GetTyp() % 100;
    return variant == 7 || variant == 11;
}
BOOL CCommUnitDlg::IsModbusTcpUnit() const { return m_pCommUnit->GetTyp() % 100 == 11; }

CWnd* CCommUnitDlg::MainWindow() const { return AfxGetMainWnd(); }

void CCommUnitDlg::Beep() {
    ++m_nBeeps;
    MessageBeep(MB_ICONHAND);
}

// A control of a tab page is shown only while its page is the current one; hiding always works.
void CCommUnitDlg::ShowControl(int id, BOOL show) {
    CWnd* control = GetDlgItem(id);
    if (control == nullptr) return;
    // A control on no page has page -1 and passes the test below. A request to show a control of
    // another page is dropped, so ShowPageDetails has to repeat the decision when that page comes
    // up.
    const int page = PageOf(id);
    if (show && page >= 0 && page != m_nCurrentTab) return;
    control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CCommUnitDlg::EnableControl(int id, BOOL enable) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

// Reads the leading digits of the field. An empty field or one that starts with another character
// gives 0, which the address checks refuse because their ranges start at 1 or higher.
int CCommUnitDlg::FieldValue(int id) const {
    CString text;
    GetDlgItemText(id, text);
    long value = 0;
    // The bound on value ends the loop after nine significant digits at most, so the result stays
    // below 1000000000 and fits an int.
    for (int i = 0; i < text.GetLength() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000000; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return int(value);
}

// Runs on each EN_CHANGE of a field, drops the characters that are not allowed and cuts the rest
// to maxLength. With digits only and a length of 4, "12a45" becomes "1245" without a beep, and
// "12345" becomes "1234" with one.
void CCommUnitDlg::FilterField(int id, int maxLength, bool digitsOnly) {
    // Writing the text back raises EN_CHANGE again; the flag stops that nested call.
    if (m_bFiltering) return;
    m_bFiltering = true;
    CString text;
    GetDlgItemText(id, text);
    CString kept;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (!digitsOnly || std::isdigit(static_cast<unsigned char>(text[i]))) kept += text[i];
    }
    const bool tooLong = kept.GetLength() > maxLength;
    if (tooLong) kept = kept.Left(maxLength);
    // Text that needs no correction is not written back, because setting it would move the caret
    // while the user types in the middle of the field.
    if (kept != text) {
        SetDlgItemText(id, kept);
        // Setting the text puts the caret at the start, so it is moved behind the last character
        // for typing to go on.
        if (auto* edit = static_cast<CEdit*>(GetDlgItem(id))) edit->SetSel(kept.GetLength(), kept.GetLength());
    }
    if (tooLong) Beep();
    m_bFiltering = false;
}

BOOL CCommUnitDlg::SkipFieldCheck() const {
    // Another window (a message box) taking the focus for a while is no leaving of the field,
    // nor is going to Cancel.
    CWnd* now = CWnd::GetFocus();
    CWnd* nowTop = now != nullptr ? now->GetTopLevelParent() : nullptr;
    // When the focus is in this dialog, or no window of this thread has it, the pending cancel
    // alone decides.
    if (now != nullptr && (nowTop == nullptr || nowTop->GetSafeHwnd() != m_hWnd)) return TRUE;
    return IsCancelPending(this);
}

// Reports a value out of range and sends the user back to the field. The flag it sets makes
// OnSelchangeTab take back a tab change, and the stored id lets OnOutputTimeout drop a refusal
// whose field has been hidden. asNumber selects which of the two message forms fits the resource
// text.
void CCommUnitDlg::RefuseField(int id, UINT textId, int low, int high, bool asNumber) {
    Beep();
    if (asNumber) {
        ErrorBoxTwoFloats(app::IDS_CAPTION_ATTENTION, textId, low, high, this);
    } else {
        ErrorBoxTwoValues(app::IDS_CAPTION_ATTENTION, textId, UINT(low), UINT(high), this);
    }
    // Follows the message box, since closing the box gives the focus back to the control that had
    // it before.
    GotoDlgCtrl(GetDlgItem(id));
    m_bValidationFailed = 1;
    m_nRefusedField = id;
}

// Clears only the flag; m_nRefusedField keeps the id of the last refused field.
void CCommUnitDlg::AcceptField() { m_bValidationFailed = 0; }

// ---- initialisation -------------------------------------------------------------------------------

BOOL CCommUnitDlg::OnInitDialog() {
    // The base class runs the first data exchange, which attaches the control members. Nothing
    // before this call may use m_tab or the combo boxes.
    CDialog::OnInitDialog();
    UpdateCaption();
    CenterDialog(this);
    if (CWnd* focus = GetDlgItem(m_nFocusId)) GotoDlgCtrl(focus);
    // A user at monitor level cannot save; OnOK makes no store offer at that level either.
    EnableControl(IDC_CU_SAVE, app::g_userSession.Get().GetAccessLevel() != app::kLevelMonitor);
    if (m_bRedundancy && !IsSecondUnit()) {
        // Remembers the second unit's fieldbus address while it is still unchanged; OnCancel
        // writes it back.
        if (CModul0* second = SecondUnit()) m_nTwinBusAddress = second->GetBkParameter1()->GetBusAddress();
    }
    InitControls();
    // Opened online inside a frame for a first unit whose identification has not been read yet,
    // the dialog reads it from the device now and waits for the result.
    if (IsOnlineFrameApplication() && !m_pCommUnit->IsIdentRead() && !IsSecondUnit()) {
        ShowWaitCursor(this, TRUE);
        // The read also overwrites settings in the unit. StoreToCommUnit therefore has to run
        // before LoadFromCommUnit; in the other order the values the user had set would be lost.
        m_pCommUnit->DTMReadSectionSync(m_pCommUnit->GetSlot(), -1);
        StoreToCommUnit();
        ShowWaitCursor(this, FALSE);
        // Loads the merged state: the user's settings from before the read together with the
        // identification values of the device. UpdateData(FALSE) further down brings it into the
        // controls.
        LoadFromCommUnit();
    }
    // The second unit's dialog covers the first one's; otherwise the area of the page controls
    // below the tab control is cut off.
    CRect self;
    GetWindowRect(&self);
    if (m_pParent != nullptr && m_pParent->IsKindOf(RUNTIME_CLASS(CDialog))) {
        CRect parent;
        m_pParent->GetWindowRect(&parent);
        // Client area for client area: the window layer adds the frame of a window once it shows.
        CRect parentClient;
        // The new size is the parent's client size plus this window's own frame. With a parent
        // client width of 400, a window width of 416 and a client width of 400, the result is 400
        // + 416 - 400 = 416.
        m_pParent->GetClientRect(&parentClient);
        CRect client;
        GetClientRect(&client);
        SetWindowPos(nullptr, parent.left, parent.top, parentClient.Width() + self.Width() - client.Width(),
                     parentClient.Height() + self.Height() - client.Height(), SWP_NOZORDER);
    } else {
        CRect client;
        GetClientRect(&client);
        CRect tab;
        m_tab.GetWindowRect(&tab);
        ScreenToClient(&tab);
        const int frame = self.Height() - client.Height();
        // The lower edge ends 15 pixels below the tab control. With the control's bottom at 300
        // and a frame height of 30, the window becomes 345 high.
        SetWindowPos(nullptr, 0, 0, self.Width(), tab.bottom + 15 + frame, SWP_NOMOVE | SWP_NOZORDER);
    }
    // Needed again after the base class call because the identification read may have reloaded the
    // members.
    UpdateData(FALSE);
    if (IsFrameOperation() && !IsSecondUnit()) {
        const int application = model::g_appState.Get().GetFdtApplication();
        const BOOL locked = m_pCommUnit->GetDataLocked() != 0 || (m_pModulList != nullptr && m_pModulList->GetDataLocked() != 0);
        // Inside a frame redundancy can be switched only under the configuration application and
        // while neither the unit nor the module list is locked.
        if ((application & kConfigurationApplication) == 0 || locked) EnableControl(IDC_CU_REDUNDANCY, FALSE);
    }
    // The extended functions exist for variant 5, which NewTypeCode gives to units in firmware 6
    // mode.
    ShowControl(IDC_CU_EXTENDED, m_pCommUnit->GetTyp() % 100 == 5);
    // Taken after InitControls has applied the page's rules to the boxes, since it has to match
    // what the user sees. ApplyChanges treats boxes that still give this code as unchanged.
    m_nShownPowerCode = PowerCodeFromBoxes(IsZunLine(), m_nBackplaneType, m_abPowerSupply);
    // Cleared at the very end: until then ApplyChanges sets no change marks and starts no
    // download.
    m_bInitializing = 0;
    // FALSE keeps the focus set above; TRUE would let the dialog manager move it to the first
    // control.
    return FALSE;
}

// Sets up the controls in a fixed order: pages first, then lists and boxes, then the restrictions
// of the unit's role. Later steps disable or hide what earlier ones enabled or showed, so the
// second unit's restrictions have to follow the filling of the lists.
void CCommUnitDlg::InitControls() {
    // 1. The pages; the fieldbus page by the bus.
    for (int page = 0; page < kPageCount; ++page) {
        UINT caption = kPageCaptions[page];
        if (page == 4) {
            if (m_nBusMode & 2) {
                // Together with the 247 below, this is the limit that the data exchange and
                // OnKillfocusBusAddress check against.
                m_nMaxBusAddress = 126;
            } else {
                caption = kModbusPageCaption;
                m_nMaxBusAddress = 247;
                SetDlgItemText(IDC_CU_DP_PARAMETER, Text(kAdvancedText));
                SetDlgItemText(IDC_CU_BUS_ADDRESS_LABEL, Text(kBusAddressText) + " (1...247)");
            }
        }
        m_tab.InsertItem(page, Text(caption));
        // Tells the tab control which controls belong to the page, so that ShowTabPage can switch
        // them as a group.
        m_tab.SetPageControls(page, kPageControls[page]);
    }
    m_tab.SetCurSel(0);
    m_nCurrentTab = 0;
    ShowTabPage(TRUE, 0);

    // 2. Radio groups and the fields' modes.
    CheckRadioButton(IDC_CU_T4, IDC_CU_T6, IDC_CU_T4 + (m_nTClass != 0 ? 1 : 0));
    // The clamp keeps an unexpected format value inside the three buttons.
    CheckRadioButton(IDC_CU_FORMAT1, IDC_CU_FORMAT3, IDC_CU_FORMAT1 + std::clamp(m_nDataFormat, 0, 2));
    CheckRadioButton(IDC_CU_APP_REDUNDANCY, IDC_CU_LINE_REDUNDANCY, IDC_CU_APP_REDUNDANCY + (m_nBusMode & 1));
    // The temperature class can be chosen only in the dialog of a first unit of the Zun line.
    if (!IsZunLine() || IsSecondUnit()) {
        for (int id : {IDC_CU_T4, IDC_CU_T6, IDC_CU_TCLASS_LABEL}) ShowControl(id, FALSE);
    }
    static_cast<CEdit*>(GetDlgItem(IDC_CU_SERVICE_BUS))->SetReadOnly(!m_bServiceBusEditable);
    for (int id : {IDC_CU_FORMAT1, IDC_CU_FORMAT2, IDC_CU_FORMAT3}) EnableControl(id, FALSE);

    // 3. Backplane, extensions, power supplies, IP address.
    FillBackplaneList();
    SetPowerBoxCaptions();
    // The selection has to follow the filling of the list.
    m_cbBackplane.SetCurSel(m_nBackplaneType);
    FillPowerSupplyList();
    FillExtensionList();
    // Called by hand because setting the selection from the program sends no CBN_SELCHANGE.
    OnSelchangeBackplane();
    UpdatePowerSupplyBoxes();
    m_ipAddress.SetAddress(m_bkParameter.GetIpAddress());

    // 4. The second unit's dialog, or the redundancy switch of the first unit.
    if (IsSecondUnit()) {
        // The second unit follows the first, so what the two share can be seen here but not
        // edited.
        for (int id : {IDC_CU_P1, IDC_CU_P2, IDC_CU_P3, IDC_CU_P4, IDC_CU_P5, IDC_CU_P6, IDC_CU_EXTENSIONS, IDC_CU_SUPPLY,
                       IDC_CU_BACKPLANE, IDC_CU_APP_REDUNDANCY, IDC_CU_LINE_REDUNDANCY, IDC_CU_FORMAT1, IDC_CU_FORMAT2,
                       IDC_CU_TIMEOUT_OUT_SPIN, IDC_CU_TIMEOUT_RED_SPIN, IDC_CU_OUTPUT_TIMEOUT, IDC_CU_SAVE,
                       IDC_CU_DP_PARAMETER, IDC_CU_FACTORY}) {
            EnableControl(id, FALSE);
        }
        ShowControl(IDC_CU_REDUNDANCY, FALSE);
        ShowControl(IDC_CU_RED_UNIT, FALSE);
        // Read-only and not disabled, so the text can still be selected and copied.
        for (int id : {IDC_CU_TIMEOUT_OUT, IDC_CU_TIMEOUT_RED, IDC_CU_SERVICE_BUS, IDC_CU_PROJECT}) {
            static_cast<CEdit*>(GetDlgItem(id))->SetReadOnly(TRUE);
        }
        SetDlgItemText(IDC_CU_SERVICE_BUS_LABEL, Text(kBusAddressText) + " (129...247)");
        m_nMaxServiceBusAddress = 247;
    } else {
        RedundancyChanged(true);
        // Redundancy is hidden for firmware below 1.3, for example 1.2. A result of 0 counts as an
        // unknown version and hides nothing.
        const double firmware = plat::ParseLeadingNumber(m_strFirmwareInt.GetString());
        if (firmware != 0.0 && firmware < 1.3) {
            ShowControl(IDC_CU_REDUNDANCY, FALSE);
            ShowControl(IDC_CU_RED_UNIT, FALSE);
        }
    }

    // 5. The fieldbus address is the frame's inside a frame.
    const BOOL busAddressFixed = IsFrameOperation() || (IsSecondUnit() && (m_nBusMode & 1) != 0);
    // A second unit under line redundancy shows its address without letting the user change it.
    // Under application redundancy outside a frame it stays editable.
    static_cast<CEdit*>(GetDlgItem(IDC_CU_BUS_ADDRESS))->SetReadOnly(busAddressFixed);

    // 6. Supplies, output time-out, the information text, line redundancy only for PROFIBUS.
    OnSelchangePowerSupply();
    // Reads the check box, which the first data exchange has already set. Page 0 is current here,
    // so the call can hide the time-out fields but not show them; ShowPageDetails calls it again
    // for page 4.
    OnOutputTimeout();
    ShowSupplyInfo();
    if ((m_nBusMode & 2) == 0) EnableControl(IDC_CU_LINE_REDUNDANCY, FALSE);

    // 7. Modbus TCP shows the IP address instead of the fieldbus address.
    const BOOL tcp = IsModbusTcpUnit();
    // While page 0 is current only the hiding takes effect. ShowPageDetails repeats both loops
    // when page 4 is opened.
    for (int id : {IDC_CU_DP_PARAMETER, IDC_CU_BUS_ADDRESS_LABEL, IDC_CU_BUS_ADDRESS}) ShowControl(id, !tcp);
    for (int id : {IDC_CU_IP, IDC_CU_IP_LABEL}) ShowControl(id, tcp);
}

// Replaces a designation already in the caption by that of this unit. If neither prefix is found,
// the designation is appended to the caption as it stands.
void CCommUnitDlg::UpdateCaption() {
    CString caption;
    GetWindowText(caption);
    // An earlier designation: a line prefix followed by a model number beginning with 8.
    for (UINT prefixId : {kQelPrefix, kZunPrefix}) {
        const CString prefix = Text(prefixId) + "8";
        const int at = caption.Find(prefix);
        if (at >= 0) {
            // Drops the old designation and whatever follows it.
            caption = caption.Left(at);
            break;
        }
    }
    caption += Text(IsZunLine() ? kZunPrefix : kQelPrefix) + m_pCommUnit->GetDevice();
    SetWindowText(caption);
}

// ---- tab pages ----------------------------------------------------------------------------------

void CCommUnitDlg::ShowTabPage(BOOL show, int page) {
    // The anchor control marks where a page begins. Its screen rectangle is converted to client
    // coordinates, in which the tab control places the page's controls.
    CRect anchor;
    GetDlgItem(IDC_CU_PAGE_ANCHOR)->GetWindowRect(&anchor);
    ScreenToClient(&anchor);
    const POINT at{anchor.left, anchor.top};
    m_tab.ShowPage(page, show, &at);
}

// The tab control took the focus when it was clicked, so a field being edited has run its
// kill-focus check already.
void CCommUnitDlg::OnSelchangeTab(NMHDR*, LRESULT* result) {
    // A field on the old page was refused, so the tab goes back to that page. Clearing the flag
    // lets the next tab change through unless the field is refused again. SetCurSel sends no
    // TCN_SELCHANGE, so this does not call the handler again.
    if (m_bValidationFailed) {
        m_tab.SetCurSel(m_nCurrentTab);
        m_bValidationFailed = 0;
        *result = 0;
        return;
    }
    ShowTabPage(FALSE, m_nCurrentTab);
    // Must be set before ShowPageDetails runs, because ShowControl shows only controls of the page
    // in m_nCurrentTab.
    m_nCurrentTab = m_tab.GetCurSel();
    ShowTabPage(TRUE, m_nCurrentTab);
    // ShowTabPage brings up the page's controls as a whole; this call then takes away those that
    // do not apply to the unit.
    ShowPageDetails(m_nCurrentTab);
    *result = 0;
}

// Applies the rules for the contents of a page after it has been shown. A rule that hides a
// control of a page belongs here as well as in InitControls, because changing the tab shows the
// whole page again.
void CCommUnitDlg::ShowPageDetails(int page) {
    switch (page) {
        case 0: ShowSupplyInfo(); break;
        case 1:
            // The list and the boxes depend on choices made on other pages, such as the backplane,
            // and are therefore built afresh on each visit.
            FillPowerSupplyList();
            UpdatePowerSupplyBoxes();
            break;
        case 2: {
            if ((m_nBusMode & 2) == 0) EnableControl(IDC_CU_LINE_REDUNDANCY, FALSE);
            // In firmware 6 mode the redundancy time-out is offered for Modbus but not for
            // PROFIBUS DP.
            if (m_pModulList != nullptr && m_pModulList->IsFw6Mode()) {
                const BOOL modbus = (m_nBusMode & 2) == 0;
                for (int id : {IDC_CU_TIMEOUT_RED_LABEL, IDC_CU_TIMEOUT_RED, IDC_CU_TIMEOUT_RED_SPIN}) ShowControl(id, modbus);
            }
            // Comes after the firmware 6 rule, so that a first unit without redundancy ends up
            // with the check box alone even if that rule has just shown the time-out.
            if (!m_bRedundancy && !IsSecondUnit()) {
                for (int id : {IDC_CU_REDUNDANCY_TYPE, IDC_CU_APP_REDUNDANCY, IDC_CU_LINE_REDUNDANCY,
                               IDC_CU_TIMEOUT_RED_LABEL, IDC_CU_TIMEOUT_RED, IDC_CU_TIMEOUT_RED_SPIN}) {
                    ShowControl(id, FALSE);
                }
            }
            if (IsSecondUnit()) ShowControl(IDC_CU_REDUNDANCY, FALSE);
            break;
        }
        case 4: {
            const BOOL tcp = IsModbusTcpUnit();
            for (int id : {IDC_CU_DP_PARAMETER, IDC_CU_BUS_ADDRESS_LABEL, IDC_CU_BUS_ADDRESS}) ShowControl(id, !tcp);
            for (int id : {IDC_CU_IP, IDC_CU_IP_LABEL}) ShowControl(id, tcp);
            // Shows or hides the time-out field and its spin button by the state of the box.
            OnOutputTimeout();
            break;
        }
        case 5:
            if (IsZunLine()) {
                // The Zun line has the temperature class but no data format; other units have
                // neither and see an empty page.
                for (int id : {IDC_CU_FORMAT_GROUP, IDC_CU_FORMAT1, IDC_CU_FORMAT2, IDC_CU_FORMAT3}) ShowControl(id, FALSE);
                if (IsSecondUnit()) {
                    EnableControl(IDC_CU_T4, FALSE);
                    EnableControl(IDC_CU_T6, FALSE);
                }
            } else {
                for (int id : kPageControls[5]) ShowControl(id, FALSE);
            }
            break;
        default: break;
    }
}

// ---- fields ---------------------------------------------------------------------------------------

void CCommUnitDlg::OnChangeTag() { FilterField(IDC_CU_TAG, 32, false); }
void CCommUnitDlg::OnChangeProject() { FilterField(IDC_CU_PROJECT, 32, false); }
// 25 characters is the length the field accepts while typing.
void CCommUnitDlg::OnChangeModuleData() { FilterField(IDC_CU_MODULE_DATA, 25, false); }
// Four digits let a value such as 1200 be typed; the range itself is checked when the field is
// left.
void CCommUnitDlg::OnChangeServiceBus() { FilterField(IDC_CU_SERVICE_BUS, 4, true); }
void CCommUnitDlg::OnChangeBusAddress() { FilterField(IDC_CU_BUS_ADDRESS, 4, true); }
// Five digits are enough for the maximum of 60000.
void CCommUnitDlg::OnChangeTimeoutOut() { FilterField(IDC_CU_TIMEOUT_OUT, 5, true); }
void CCommUnitDlg::OnChangeTimeoutRed() { FilterField(IDC_CU_TIMEOUT_RED, 5, true); }

// Each check that takes the field's value clears a refusal still pending, so the next tab
// change is not undone for a field corrected since.
void CCommUnitDlg::OnKillfocusServiceBus() {
    // Leaving the field for another window or for Cancel changes nothing, not even a refusal that
    // is still pending.
    if (SkipFieldCheck()) return;
    const int value = FieldValue(IDC_CU_SERVICE_BUS);
    // An empty field reads as 0 and is refused here, since both ranges start above 0.
    if (value < ServiceBusLow() || value > ServiceBusHigh()) {
        RefuseField(IDC_CU_SERVICE_BUS, AFX_IDP_PARSE_REAL_RANGE, ServiceBusLow(), ServiceBusHigh(), true);
        return;
    }
    AcceptField();
}

void CCommUnitDlg::OnKillfocusBusAddress() {
    if (SkipFieldCheck()) return;
    const int value = FieldValue(IDC_CU_BUS_ADDRESS);
    if (value < 1 || value > m_nMaxBusAddress) {
        RefuseField(IDC_CU_BUS_ADDRESS, AFX_IDP_PARSE_REAL_RANGE, 1, m_nMaxBusAddress, true);
        return;
    }
    AcceptField();
    // Keeps the working record up to date, so that the parameter dialogs opened from this page get
    // it with the new address. The unit itself receives it in ApplyChanges.
    m_bkParameter.SetBusAddress(BYTE(value));
}

void CCommUnitDlg::OnKillfocusTimeoutOut() {
    // The field the box hides (it loses the focus as it goes) is not checked.
    if (SkipFieldCheck() || !m_bOutputTimeout) return;
    // An empty field is no 0: it is refused as a value out of range.
    const double value = app::NumberInField(*this, IDC_CU_TIMEOUT_OUT);
    // Written as a negated range test so that a value that is not a number is refused too:
    // comparisons with NaN are false.
    if (!(value >= 0 && value <= kMaxTimeout)) {
        RefuseField(IDC_CU_TIMEOUT_OUT, AFX_IDP_PARSE_INT_RANGE, 0, kMaxTimeout, false);
        return;
    }
    AcceptField();
}

void CCommUnitDlg::OnKillfocusTimeoutRed() {
    if (SkipFieldCheck()) return;
    const double value = app::NumberInField(*this, IDC_CU_TIMEOUT_RED);
    // The same negated form as for the time-out for outputs, here with the lower limit of 500.
    if (!(value >= kMinRedundancyTimeout && value <= kMaxTimeout)) {
        RefuseField(IDC_CU_TIMEOUT_RED, AFX_IDP_PARSE_INT_RANGE, kMinRedundancyTimeout, kMaxTimeout, false);
        return;
    }
    AcceptField();
}

// A spin step: a negative delta is up. Values off the 10 ms grid go to the grid line below (up:
// the one above); at or below the floor a step down gives the floor.
void CCommUnitDlg::SpinStep(int id, unsigned& value, int delta, int floor) {
    // With floor 0, 1234 goes up to 1240 and down to 1230, and 1230 with a delta of -1 goes to
    // 1240. With floor 500, a step down from 500 stays at 500.
    const bool up = delta < 0;
    long v = FieldValue(id);
    if (v <= floor && !up) {
        v = floor;
    } else if (v % 10 != 0) {
        // Integer division finds the grid line below; a step up adds 10. The size of the delta has
        // no influence on this first step.
        v = v / 10 * 10 + (up ? 10 : 0);
    } else {
        v -= 10L * delta;
    }
    // Catches what the steps above leave outside the range: up from 60000 gives 60010 and is
    // brought back to 60000, and up from 3 with floor 500 gives 10 and is raised to 500.
    value = unsigned(std::clamp(v, long(floor), long(kMaxTimeout)));
    SetDlgItemText(id, Decimal(int(value)));
}

void CCommUnitDlg::OnDeltaposTimeoutOut(NMHDR* header, LRESULT* result) {
    SpinStep(IDC_CU_TIMEOUT_OUT, m_nBusTimeOut, reinterpret_cast<NMUPDOWN*>(header)->iDelta, 0);
    *result = 0;
}

void CCommUnitDlg::OnDeltaposTimeoutRed(NMHDR* header, LRESULT* result) {
    SpinStep(IDC_CU_TIMEOUT_RED, m_nBusTimeRed, reinterpret_cast<NMUPDOWN*>(header)->iDelta, kMinRedundancyTimeout);
    *result = 0;
}

// Serves as the click handler and is also called by InitControls and ShowPageDetails, so it takes
// the state from the check box and must be harmless when repeated.
void CCommUnitDlg::OnOutputTimeout() {
    m_bOutputTimeout = IsDlgButtonChecked(IDC_CU_OUTPUT_TIMEOUT) == BST_CHECKED ? 1 : 0;
    ShowControl(IDC_CU_TIMEOUT_OUT, m_bOutputTimeout);
    ShowControl(IDC_CU_TIMEOUT_OUT_SPIN, m_bOutputTimeout);
    // A refused time-out the box hides can no longer be corrected: its refusal lapses.
    if (!m_bOutputTimeout && m_nRefusedField == IDC_CU_TIMEOUT_OUT) AcceptField();
    // A checked box with a time-out of 0 would read as unchecked the next time the unit is loaded,
    // so switching it on proposes 1000.
    if (m_bOutputTimeout && FieldValue(IDC_CU_TIMEOUT_OUT) == 0) {
        m_nBusTimeOut = 1000;
        SetDlgItemText(IDC_CU_TIMEOUT_OUT, Decimal(1000));
    }
}

void CCommUnitDlg::OnFieldchangedIp(NMHDR* header, LRESULT* result) {
    auto* notice = reinterpret_cast<NMIPADDRESS*>(header);
    // Limits the first number of the address to 224; the control takes over the value changed in
    // the notification.
    if (notice->iField == 0 && notice->iValue > 224) notice->iValue = 224;
    *result = 0;
}

// ---- buttons --------------------------------------------------------------------------------------

void CCommUnitDlg::OnHelpButton() {
    if (CWnd* main = MainWindow()) main->SendMessage(WM_MAIN_COMMANDHELP, m_pCommUnit->GetTyp(), 0);
}

void CCommUnitDlg::OnDpParameter() {
    // Both dialogs get a pointer to the working record, not to the unit's own, so what they set
    // reaches the unit only through ApplyChanges.
    if (m_nBusMode & 2) {
        CDpParameterDlg dlg(this, &m_bkParameter);
        dlg.DoModal();
    } else {
        CModbusParamDlg dlg(this, &m_bkParameter, " 1");
        dlg.DoModal();
    }
}

void CCommUnitDlg::OnExtendedFunctions() {
    BOOL readOnly = FALSE;
    // Outside a frame the functions can be edited only while the module list is offline. Inside a
    // frame the application and the data locks decide.
    if (!IsFrameOperation()) {
        readOnly = m_pModulList != nullptr && m_pModulList->GetOnlineState() != kOfflineState;
    } else {
        const BOOL locked = m_pCommUnit->GetDataLocked() != 0 || (m_pModulList != nullptr && m_pModulList->GetDataLocked() != 0);
        readOnly = (model::g_appState.Get().GetFdtApplication() & kDataHoldingApplications) != 0 || locked;
    }
    // The dialog gets pointers to this dialog's copies of the revision and the functions. The
    // module list receives them in ApplyChanges.
    CFirmwareFunctionsDlg dlg(this, &m_nMinFwRevision, &m_nFwSpecFunctions,
                              CFirmwareFunctionsDlg::FamilyText(m_pCommUnit->GetTyp()), readOnly);
    // Extended diagnosis is on if at least one of the bits 2 and 3 is set: 0x04 gives 1, 0x03
    // gives 0. After Cancel the record stays as it was.
    if (dlg.DoModal() == IDOK) m_bkParameter.SetExtDiag((m_nFwSpecFunctions & 0x0C) != 0 ? 1 : 0);
}

// ---- apply ----------------------------------------------------------------------------------------

int CCommUnitDlg::NewTypeCode(int currentTyp, BOOL zun, BOOL fw6Mode) {
    // Builds the code from line and variant. 8103 for the Zun line in firmware 6 mode becomes
    // 8205, 8107 for the other line stays 8107, and a unit of variant 11 keeps its code unchanged.
    const int variant = currentTyp % 100;
    if (variant == 11) return currentTyp;
    const int line = 8000 + 100 * (zun ? 2 : 1);
    if (variant == 7) return line + 7;
    return line + (fw6Mode ? 5 : 3);
}

void CCommUnitDlg::WriteToStore(CModul* modul, int listMode) {
    model::IAppState& state = model::g_appState.Get();
    ShowWaitCursor(this, TRUE);
    _bstr_t id(state.GetInstanceID().GetString());
    const HRESULT hr = modul->DTMWriteModulInDatabase(nullptr, id, state.GetFdtContext(), listMode, 0);
    ShowWaitCursor(this, FALSE);
    if (FAILED(hr)) {
        // The module keeps its modified flag, so the station's next store write takes it again.
        modul->SetModified();
        CString hex;
        hex.Format("0x%08X", unsigned(hr));
        CString text;
        text.FormatMessage(kStoreWriteFailed, hex.GetString());
        ::MessageBox(GetSafeHwnd(), text, Text(app::IDS_CAPTION_ERROR), MB_OK | MB_ICONHAND | MB_TASKMODAL | MB_SETFOREGROUND);
        return;
    }
    // Reached only after a successful write, so the modified flag shows what the store still
    // lacks.
    modul->ClearModified();
}

BOOL CCommUnitDlg::ApplyChanges() {
    // Reads and checks the fields first. If one is refused, the unit has not been touched and the
    // callers stop.
    if (!UpdateData(TRUE)) return FALSE;
    CModul0& unit = *m_pCommUnit;
    const BOOL zun = unit.IsZun();
    // Without a checked button the difference is negative, and std::max turns it into format 0.
    m_nDataFormat = std::max(0, GetCheckedRadioButton(IDC_CU_FORMAT1, IDC_CU_FORMAT3) - IDC_CU_FORMAT1);
    m_nTClass = GetCheckedRadioButton(IDC_CU_T4, IDC_CU_T6) == IDC_CU_T6 ? 1 : 0;
    const int redundancyType = GetCheckedRadioButton(IDC_CU_APP_REDUNDANCY, IDC_CU_LINE_REDUNDANCY) == IDC_CU_LINE_REDUNDANCY ? 1 : 0;

    // The unit's present record, used for comparison until SetBkParameter1 hands over the new one.
    CBkParameter& stored = *unit.GetBkParameter1();
    // Bit 1 follows the unit's type, bit 0 the chosen redundancy type: a DP unit with line
    // redundancy gives 3, a Modbus unit with application redundancy gives 0. Without redundancy
    // the stored bit 0 is kept, so it causes no change by itself.
    const int busMode = (IsModbusUnit() ? 0 : 2) | (m_bRedundancy ? redundancyType : (stored.GetBusMode() & 1));
    m_bkParameter.SetStatus(1);
    m_bkParameter.SetBus(busMode);
    m_bkParameter.SetBusAddress(BYTE(m_nBusAddress));
    DWORD ip = 0;
    m_ipAddress.GetAddress(ip);
    m_bkParameter.SetIpAddress(ip);

    // The extensions the comm unit has, counted as the dialog counted them when it opened.
    const int baseSlots = CModulList::GetBaseSlotCount(zun, unit.GetBackplaneType());
    // With a base of 8 and 16 slots the unit has 1 extension; a choice of 2 then counts as a
    // change.
    const BOOL extensionsChanged = (baseSlots > 0 ? (unit.GetSlotCount() - 1) / baseSlots : 0) != m_nExtensions;
    // With the box unchecked the data exchange skipped the field, so the member may still hold an
    // earlier time-out.
    if (!m_bOutputTimeout) m_nBusTimeOut = 0;
    const int powerCode = PowerCodeFromBoxes(zun, m_nBackplaneType, m_abPowerSupply);
    // The boxes show what the page's rules make of the stored code (a redundant station stores
    // every supply, the boxes of a unit not fitted are cleared): boxes as they were shown are no
    // change.
    const BOOL powerCodeChanged = powerCode != unit.GetPowerCode() && powerCode != m_nShownPowerCode;
    // The second unit's address is shown and kept with its bit 7.
    const int serviceBus = m_nServiceBusAddress;
    // Worked out before SetTagNo, after which the two texts would be equal.
    const BOOL tagChanged = m_strTagNo != unit.GetTagNo();
    // A stored redundancy time-out outside its range is shown as the default: left so, no change.
    const BOOL timeRedChanged = int(m_nBusTimeRed) != unit.GetBusTimeRed() && m_nBusTimeRed != m_nShownBusTimeRed;

    // Compares the dialog with the unit field by field and also counts a change mark set earlier.
    // After a Save the mark is still there, so a following OK applies the values again and can
    // offer the download.
    const bool changed =
        tagChanged || m_strProjectTitle != unit.GetProjectName() || serviceBus != unit.GetPcBusAddress() ||
        m_strModuleData != unit.GetDeviceDescription() || int(m_nBusTimeOut) != unit.GetBusTimeOut() ||
        timeRedChanged || !m_bkParameter.IsEqual(stored) ||
        m_bRedundancy != (unit.GetRedundancy() != 0 ? 1 : 0) || m_nTClass != unit.GetTClass() ||
        powerCodeChanged || m_nBackplaneType != unit.GetBackplaneType() ||
        m_nPowerSupplyType != m_nOrigPowerSupplyType || extensionsChanged || IsChanged() ||
        (m_pModulList != nullptr && (m_nMinFwRevision != m_pModulList->GetMinFwRevision() ||
                                     m_nFwSpecFunctions != m_pModulList->GetFwSpecFunctions()));

    if (!changed) {
        ClearChanged();
    } else {
        if (!m_bInitializing) {
            SetChanged();
            // A change in the second unit's dialog marks the first unit's dialog as well, because
            // the store offer is made there.
            if (m_pParent != nullptr && m_pParent->IsKindOf(RUNTIME_CLASS(CCommUnitDlg))) {
                static_cast<CCommUnitDlg*>(m_pParent)->SetChanged();
            }
        }
        unit.SetModified();
        unit.SetPcParity(m_nPcParity);
        unit.SetPcBaud(m_nPcBaud);
        unit.SetBusTimeOut(int(m_nBusTimeOut));
        unit.SetBusTimeRed(int(m_nBusTimeRed));
        unit.SetTagNo(m_strTagNo);
        if (tagChanged) {
            // The message is posted and handled later, so the unit must still exist at that time.
            if (CWnd* main = MainWindow()) main->PostMessage(WM_MAIN_OBJECT_CHANGED, kObjectChanged, reinterpret_cast<LPARAM>(&unit));
            if (ICommUnitHost* host = g_commUnitHost.Installed()) host->UpdateFrameTitle(Text(kFrameTitlePrefix));
        }
        unit.SetProjectName(m_strProjectTitle);
        unit.SetPcBusAddress(serviceBus & 0xFF);
        // The list holds the station's address without bit 7 and takes it from the first unit
        // alone.
        if (!IsSecondUnit() && m_pModulList != nullptr) m_pModulList->SetServiceBusAddress(unit.GetPcBusAddress() & 0x7F);
        // Compared before the new text is stored; the result is needed below, after the type code
        // has been set.
        const BOOL descriptionEdited = m_strModuleData != unit.GetDeviceDescription();
        unit.SetDeviceDescription(m_strModuleData);
        if (m_pModulList != nullptr) {
            m_pModulList->SetMinFwRevision(m_nMinFwRevision);
            m_pModulList->SetFwSpecFunctions(m_nFwSpecFunctions);
        }
        if (model::g_appState.Get().IsRunswapEnabled()) {
            // Change-in-run marks of the DP mode bits 0 (module status area) and 1 (status/command).
            for (int bit = 0; bit < 2; ++bit) {
                // A change that takes back a marked one removes that mark instead of adding the
                // opposite one. Insert marks sit in bits 8 and 9, delete marks in bits 0 and 1.
                // Switching bit 0 on sets mark 0x100; switching it off again clears that mark, and
                // nothing is left.
                const int was = (stored.GetDpMode() >> bit) & 1;
                const int now = (m_bkParameter.GetDpMode() >> bit) & 1;
                if (was == now) continue;
                const int marks = unit.GetRunswapStatus();
                if (marks & (1 << (8 + bit))) {
                    unit.SetRunswapInsertBit(0, bit);
                } else if (marks & (1 << bit)) {
                    unit.SetRunswapDeleteBit(0, bit);
                } else if (now) {
                    unit.SetRunswapInsertBit(1, bit);
                } else {
                    unit.SetRunswapDeleteBit(1, bit);
                }
            }
        }
        // Has to follow the run marks, which compare the old record with the new one.
        unit.SetBkParameter1(m_bkParameter);
        unit.SetRedundant(m_bRedundancy);
        unit.SetTClass(m_nTClass);
        // The second unit and Modbus TCP units keep their type code.
        if (!IsSecondUnit() && !IsModbusTcpUnit()) {
            const int typ = NewTypeCode(unit.GetTyp(), zun, m_pModulList != nullptr && m_pModulList->IsFw6Mode());
            const BOOL typeChanged = typ != unit.GetTyp();
            unit.SetTyp(WORD(typ));
            // The type code brings its variant's description; a text the user gave stays.
            if (!typeChanged || descriptionEdited) unit.SetDeviceDescription(m_strModuleData);
        }
        unit.SetBackplaneType(m_nBackplaneType);
        unit.SetPowerSupplyType(m_nPowerSupplyType);
        // The inverse of the formula in LoadFromCommUnit: with a base of 8, 1 extension gives 16
        // slots, which load as 1 again.
        unit.SetSlotCount((m_nExtensions + 1) * CModulList::GetBaseSlotCount(zun, m_nBackplaneType));
        unit.SetPowerCode(powerCode);
        // Runs after the first unit has received its new values, since the second unit is brought
        // in line with them.
        if (!IsSecondUnit() && m_bRedundancy) BringSecondUnitInLine();
        if (IsFrameOperation()) {
            WriteToStore(&unit, 1);
            // Inside a frame an online change goes to the device at once. A failed download is
            // reported, but the values stay in the unit and the function still returns TRUE.
            if (!IsSecondUnit() && !m_bInitializing && IsOnlineFrameApplication() && m_pModulList != nullptr) {
                ShowWaitCursor(this, TRUE);
                const HRESULT hr = m_pModulList->DTMDownloadModul(&unit, 1);
                ShowWaitCursor(this, FALSE);
                if (FAILED(hr)) MessageBoxIds(this, app::IDS_CAPTION_ERROR, kDownloadFailed, MB_OK, MB_ICONHAND);
            }
        }
    }
    if (!IsSecondUnit() && m_pModulList != nullptr) {
        // The budget and limit checks also run when nothing was changed, so an OK or a Save
        // reports a station that is over its limits.
        m_pModulList->SetPowerLimits(-1);
        m_pModulList->CheckPowerBudget(GetSafeHwnd(), nullptr, -1);
        m_pModulList->CheckDpLimits(GetSafeHwnd(), nullptr);
    }
    return TRUE;
}

// ---- OK, Save, Cancel -------------------------------------------------------------------------------

BOOL CCommUnitDlg::DownloadUnits() {
    CWnd* main = MainWindow();
    if (main == nullptr) return FALSE;
    // An answer of 0 means the unit was not sent; the second unit is then not tried.
    if (main->SendMessage(WM_MAIN_DOWNLOAD_MODUL, 0, reinterpret_cast<LPARAM>(m_pCommUnit)) == 0) return FALSE;
    CModul0* second = m_bRedundancy ? SecondUnit() : nullptr;
    // Without redundancy, or without a second unit, sending the first one is the whole job.
    if (second == nullptr) return TRUE;
    // The second unit is the selected one while it is sent.
    const BOOL firstSelected = m_pCommUnit->IsSelected();
    m_pCommUnit->SetSelected(FALSE);
    second->SetSelected(TRUE);
    const BOOL sent = main->SendMessage(WM_MAIN_DOWNLOAD_MODUL, 0, reinterpret_cast<LPARAM>(second)) != 0;
    // The selection is restored whether or not the second unit could be sent.
    second->SetSelected(FALSE);
    m_pCommUnit->SetSelected(firstSelected);
    return sent;
}

void CCommUnitDlg::TakeUnitAddress() {
    if (IsSecondUnit() || m_pModulList == nullptr) return;
    // Takes the low seven bits from the list and bit 7 from the unit: 5 in the list and a unit
    // address with bit 7 set give 133. List and unit then hold the same address.
    const int unitAddress = (m_pModulList->GetServiceBusAddress() & 0x7F) | (m_pCommUnit->GetPcBusAddress() & 0x80);
    m_pModulList->SetUnitAddress(unitAddress);
    m_pCommUnit->SetPcBusAddress(unitAddress);
}

void CCommUnitDlg::OnOK() {
    // Return leaves the field being edited too: its check runs as for a click on OK, and a field
    // it refused keeps the focus and the dialog open (the check has told the user).
    if (CWnd* ok = GetDlgItem(IDOK)) {
        GotoDlgCtrl(ok);
        if (::GetFocus() != ok->GetSafeHwnd()) return;
    }
    // A refused field keeps the dialog open. From here on the unit holds the new values.
    if (!ApplyChanges()) return;
    if (!IsSecondUnit()) {
        CStationList* stations = nullptr;
        if (ICommUnitHost* host = g_commUnitHost.Installed()) stations = host->GetStationList();
        // Answering No returns to the dialog so that another address can be entered. Without a
        // host there is no station list and the question is left out.
        if (stations != nullptr && m_pModulList != nullptr && stations->IsServiceBusAddressUsed(m_pModulList) &&
            MessageBoxIds(this, app::IDS_CAPTION_ATTENTION, kAddressUsed, MB_YESNO, MB_ICONHAND) == IDNO) {
            return;
        }
    }
    // Offers to send the change to the device. The conditions hold together: first unit, more than
    // monitor level, list not offline, something changed or a failed store still owed, no frame,
    // configuration otherwise unchanged, and a dialog opened with OK as the focus control.
    const BOOL offer = !IsSecondUnit() && app::g_userSession.Get().GetAccessLevel() != app::kLevelMonitor &&
                       m_pModulList != nullptr && m_pModulList->GetOnlineState() != kOfflineState &&
                       (IsChanged() || m_bStoreOwed) && !IsFrameOperation() && !m_pModulList->IsConfigChanged() &&
                       m_nFocusId == IDOK;
    if (offer && MessageBoxIds(this, app::IDS_CAPTION_INFORMATION, kStoreOffer, MB_YESNO, MB_ICONINFORMATION) == IDYES) {
        ShowWaitCursor(this, TRUE);
        // The end of the download only follows sections that all arrived: a half-written comm
        // unit is not restarted.
        ICommUnitHost* host = g_commUnitHost.Installed();
        // The evaluation stops at the first failure, so the end command follows only if the units
        // were sent. Without a host the download alone counts as success.
        const BOOL stored = DownloadUnits() && (host == nullptr || host->WriteCommandF1(m_pModulList));
        ShowWaitCursor(this, FALSE);
        // The unit address changes after the transfer has ended, whatever its result.
        TakeUnitAddress();
        // The failure has been told; the dialog stays for another OK or Cancel.
        m_bStoreOwed = stored == FALSE;
        if (m_bStoreOwed) return;
    }
    // Set before the dialog closes, so that a field losing the focus on the way out runs no check.
    SetCancelPending();
    EndDialog(IDOK);
}

BOOL CCommUnitDlg::SaveToFile(const CString& path, const CString& section, BOOL readFirst) {
    // The profile file object is shared by the program; SetFile points it at the path before
    // anything is read or written.
    CProfileFile& file = model::g_profileFile.Get();
    file.SetFile(path);
    // The definition file holds the defaults of every kind: its other sections stay, so one that
    // is there but cannot be read whole, or may have been cut, is not written over.
    if (readFirst && !model::LoadDefinitionFile(file, GetSafeHwnd(), model::DefinitionUse::Save)) {
        TraceMessage(5, nullptr, 0, "CCommUnitDlg::SaveToFile: '%s' cannot be read whole, not written\r\n",
                     path.GetString());
        return FALSE;
    }
    // Writes the unit's values into the named section of the file object; SaveFile then brings
    // them to disk, and its result decides about success.
    m_pCommUnit->SaveCommonToStationFile(section);
    return file.SaveFile();
}

void CCommUnitDlg::OnSave() {
    // The field being edited is left and every field checked before the destination is asked: a
    // refused field is told once, keeps the focus, and nothing is applied or sent.
    if (!LeaveFieldFor(this, IDC_CU_SAVE) || !UpdateData(TRUE)) return;
    CDataDestinationDlg destination(this, m_pModulList);
    BOOL saved = TRUE;
    // Nothing is applied if the user leaves the destination dialog with Cancel.
    if (destination.DoModal() == IDOK && ApplyChanges()) {
        switch (destination.GetChoice()) {
            case CDataDestinationDlg::kDeviceData: {
                CFileDialog dialog(FALSE, "m8x", "*.m8x", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, Text(kModuleFileFilter), this);
                // The module description names the section. Leaving the file dialog with Cancel
                // leaves saved at TRUE and does not count as a failure.
                if (dialog.DoModal() == IDOK) saved = SaveToFile(dialog.GetPathName(), m_pCommUnit->GetDeviceDescription(), FALSE);
                break;
            }
            case CDataDestinationDlg::kCommUnit:
                // OK and Cancel are locked during the transfer, so the dialog is not closed by
                // them while it still uses the unit.
                EnableControl(IDOK, FALSE);
                EnableControl(IDCANCEL, FALSE);
                DownloadUnits();
                EnableControl(IDOK, TRUE);
                EnableControl(IDCANCEL, TRUE);
                break;
            case CDataDestinationDlg::kDefaultData:
                // The section is named by the unit's kind here, and the file is read first so that
                // the defaults of other kinds survive.
                saved = SaveToFile(CMirexFile::GetWindowsDir() + Text(kDefinitionFile), m_pCommUnit->GetKindText(), TRUE);
                break;
            default: break;
        }
    }
    if (!saved) {
        // The file layer told the user why; the comm unit stays as applied and the user may choose
        // another file.
        TraceMessage(5, nullptr, 0, "CCommUnitDlg::OnSave: the comm unit was not saved\r\n");
    }
    TakeUnitAddress();
    SetFocus();
}

void CCommUnitDlg::OnCancel() {
    // Comes first, so that the field losing the focus is not checked while the dialog is being
    // given up.
    SetCancelPending();
    if (m_pModulList != nullptr) {
        // Puts back the supply type the unit had at opening and sets the module list's limits to
        // match. Edits held only in the dialog's members need no such step.
        if (m_pCommUnit->GetPowerSupplyType() != m_nOrigPowerSupplyType) {
            m_pCommUnit->SetPowerSupplyType(m_nOrigPowerSupplyType);
            m_pModulList->SetPowerLimits(m_nOrigPowerSupplyType);
        }
        // Goes by the class stored in the unit, not by the one selected in the dialog.
        SetTClassLimits(m_pCommUnit->GetTClass());
        if (m_pCommUnit->GetRedundancy() != 0 && !IsSecondUnit()) {
            // Restores the address that OnInitDialog remembered for the second unit.
            if (CModul0* second = SecondUnit()) second->GetBkParameter1()->SetBusAddress(BYTE(m_nTwinBusAddress));
        }
    }
    EndDialog(IDCANCEL);
}
