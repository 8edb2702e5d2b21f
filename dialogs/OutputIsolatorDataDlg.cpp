#include "dialogs/OutputIsolatorDataDlg.h"

#include <cstdlib>

#include "comm/MainFrameComm.h"
#include "dialogKit/DialogLogic.h"
#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/EditFilters.h"
#include "dialogs/HartParamDlg.h"
#include "model/ModulList.h"
#include "modules/analog/OutputIsolator.h"
#include "platform/ui/Controls.h"

using namespace dialogs;

namespace {

using plat::Ctl;
constexpr DWORD kHidden = plat::kHidden;

const char* const kScaleBegins[] = {"0", "10000"};
const char* const kScaleEnds[] = {"4096", "50000", "60000"};

const plat::DialogTemplate kIsolatorTemplate = ChannelTabsTemplate(
    IDD_OUTPUT_ISOLATOR, "Module Data: Output Isolator", {0, 0, 315, 164},
    {
        {Ctl::Static, IDC_STATIC, "TAG-&No.:", {0, 2, 35, 8}},
        {Ctl::Edit, IDC_OI_CHANNEL_TAG, "", {38, 0, 130, 12}, ES_AUTOHSCROLL},
        {Ctl::CheckBox, IDC_OI_CHANNEL_ACTIVE, "channel active", {180, 1, 70, 10}, kHidden},
        {Ctl::Static, IDC_STATIC, "operating mode:", {0, 20, 58, 8}},
        {Ctl::ComboBox, IDC_OI_OPERATING_MODE, "", {60, 18, 80, 60}, WS_VSCROLL},
        {Ctl::Static, IDC_STATIC, "error mode:", {150, 20, 45, 8}},
        {Ctl::ComboBox, IDC_OI_ERROR_MODE, "", {198, 18, 90, 60}, WS_VSCROLL},
        {Ctl::GroupBox, IDC_STATIC, "Scaling in Bits (0...65535)", {0, 36, 150, 62}},
        {Ctl::CheckBox, IDC_OI_WITH_STATUS, "with Status      ", {6, 48, 80, 10}},
        {Ctl::Static, IDC_STATIC, "begin. of range:", {6, 64, 60, 8}},
        {Ctl::ComboBox, IDC_OI_SCALE_BEGIN, "", {70, 62, 60, 60}, CBS_DROPDOWN | WS_VSCROLL},
        {Ctl::Static, IDC_STATIC, "full scale:", {6, 80, 60, 8}},
        {Ctl::ComboBox, IDC_OI_SCALE_END, "", {70, 78, 60, 60}, CBS_DROPDOWN | WS_VSCROLL},
        {Ctl::GroupBox, IDC_STATIC, "Line fault detection (LFD)", {158, 36, 150, 26}},
        {Ctl::CheckBox, IDC_OI_LFD, "&on", {164, 48, 40, 10}},
        {Ctl::GroupBox, IDC_STATIC, "Special", {158, 66, 150, 32}},
        {Ctl::Static, IDC_OI_MIN_CURRENT_LABEL, "min. current:", {164, 80, 48, 8}},
        {Ctl::Edit, IDC_OI_MIN_CURRENT, "", {214, 78, 30, 12}},
        {Ctl::Static, IDC_OI_MIN_CURRENT_UNIT, "mA", {248, 80, 20, 8}},
        {Ctl::PushButton, IDC_OI_EXTENDED, "Extended...", {0, 104, 70, 14}},
        {Ctl::GroupBox, IDC_OI_HART_GROUP, "HART", {0, 124, 308, 34}},
        {Ctl::CheckBox, IDC_OI_HART_ON, "on", {6, 138, 30, 10}},
        {Ctl::CheckBox, IDC_OI_HART_SCAN, "with Scan (ID, TAG, Var)", {44, 138, 110, 10}},
        {Ctl::PushButton, IDC_OI_HART_OPTIONS, "Options...", {240, 136, 60, 14}},
    });
const plat::DialogTemplateRegistration kRegisterIsolator(kIsolatorTemplate);

constexpr float kMaxMinCurrent = 4.0f;
constexpr int kMinCurrentLength = 3;
// The extended parameters below firmware 6: filter, minimum and maximum read-only, no
// substitute status (the substitute value stays editable); only status bit 1 is offered.
constexpr int kBelowFw6Options = kFilterReadOnly | kMinReadOnly | kMaxReadOnly | kHideSubstituteStatus;  // 0x27
constexpr int kExtendedVisibleBits = 0x2;
// Reset turns HART off on the variants whose type code ends in one of these.
bool ResetsHartOff(int typ) {
    const int last = typ % 10;
    return last == 1 || last == 3 || last == 4;
}

}  // namespace

BEGIN_MESSAGE_MAP(COutputIsolatorDataDlg, CModulDataDlgOf<CCurrentOutputChannel>)
ON_NOTIFY(TCN_SELCHANGE, IDC_CHANNEL_TABS, OnSelChangeTab)
ON_BN_CLICKED(IDC_OI_LFD, OnCheckLfd)
ON_BN_CLICKED(IDC_OI_HART_ON, OnCheckHartOn)
ON_BN_CLICKED(IDC_OI_HART_SCAN, OnCheckHartScan)
ON_BN_CLICKED(IDC_OI_EXTENDED, OnExtendedChannel)
ON_BN_CLICKED(IDC_OI_HART_OPTIONS, OnHartOptions)
ON_BN_CLICKED(IDC_MD_RESET, OnResetIsolator)
ON_EN_CHANGE(IDC_OI_MIN_CURRENT, OnChangeMinCurrent)
ON_EN_CHANGE(IDC_OI_CHANNEL_TAG, OnChangeChannelTag)
ON_CBN_EDITCHANGE(IDC_OI_SCALE_BEGIN, OnChangeScaleBegin)
ON_CBN_EDITCHANGE(IDC_OI_SCALE_END, OnChangeScaleEnd)
ON_CBN_KILLFOCUS(IDC_OI_SCALE_BEGIN, OnKillFocusScaleBegin)
ON_CBN_KILLFOCUS(IDC_OI_SCALE_END, OnKillFocusScaleEnd)
END_MESSAGE_MAP()

COutputIsolatorDataDlg::COutputIsolatorDataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                                               CChannel* pChannel, int focusId)
    : CModulDataDlgOf(IDD_OUTPUT_ISOLATOR, pParent, pOpener, pModulList, pModul, focusId, 0),
      m_pInitialChannel(pChannel) {
    // The copies of the first channels the module has as analog channels, and the values of
    // the first one, LFD included: a four-channel module's hidden LFD box keeps each channel's
    // own flag.
    COutputIsolatorDataDlg::CopyChannelsFromModul();
    TakeChannelFlags();
    m_bRefreshAfterDownload = true;
}

bool COutputIsolatorDataDlg::IsFw6() const { return m_pModulList != nullptr && m_pModulList->IsFw6Mode(); }

void COutputIsolatorDataDlg::CopyChannelsFromModul() {
    CModulDataDlgOf::CopyChannelsFromModul();
    if (m_aChannel.empty()) m_aChannel.emplace_back();
    TakeShownValues();
}

void COutputIsolatorDataDlg::TakeShownValues() {
    const CCurrentOutputChannel& copy = Shown();
    m_bWithStatus = copy.GetScaleStatus();
    m_bChannelActive = copy.IsActive();
    m_strChannelTag = copy.GetTagNo();
    m_bLfdOn = copy.GetLfdOn();
    m_fMinCurrent = copy.GetMinCurrent();
    m_bHartOn = copy.GetHartParam()->GetHartOn();
    m_bWithScan = copy.GetHartParam()->GetInternalScan();
}

void COutputIsolatorDataDlg::AssignChannelsToModul() {
    CModulDataDlgOf::AssignChannelsToModul();
    // A variant without HART keeps HART off whatever the copies say.
    if (auto* isolator = dynamic_cast<CModulOutputIsolatorBase*>(m_pModul)) isolator->KeepHartRule();
}

void COutputIsolatorDataDlg::DoDataExchange(CDataExchange* pDX) {
    // The texts a fill writes are no typing: neither filtered nor a change of the module.
    const bool filling = m_bFilling;
    if (!pDX->m_bSaveAndValidate) m_bFilling = true;
    CModulDataDlgOf::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_OI_CHANNEL_TAG, m_strChannelTag);
    DDV_MaxChars(pDX, m_strChannelTag, kMaxTagLength);
    DDX_Check(pDX, IDC_OI_LFD, m_bLfdOn);
    DDX_Check(pDX, IDC_OI_WITH_STATUS, m_bWithStatus);
    DDX_Check(pDX, IDC_OI_CHANNEL_ACTIVE, m_bChannelActive);
    DDX_Check(pDX, IDC_OI_HART_ON, m_bHartOn);
    DDX_Check(pDX, IDC_OI_HART_SCAN, m_bWithScan);
    DDX_Text(pDX, IDC_OI_MIN_CURRENT, m_fMinCurrent);
    DDV_MinMaxFloat(pDX, m_fMinCurrent, 0.0f, kMaxMinCurrent);
    if (!pDX->m_bSaveAndValidate) {
        // One character beyond the limit, which the change handler takes out with the beep.
        if (CWnd* edit = GetDlgItem(IDC_OI_CHANNEL_TAG)) {
            ::SendMessage(edit->GetSafeHwnd(), EM_LIMITTEXT, WPARAM(kMaxTagLength + 1), 0);
        }
    }
    m_bFilling = filling;
}

BOOL COutputIsolatorDataDlg::OnInitDialog() {
    FillComboItems(*this, IDC_OI_OPERATING_MODE, kOperatingModeItems);
    FillComboItems(*this, IDC_OI_ERROR_MODE, kErrorModeItems);
    FillComboItems(*this, IDC_OI_SCALE_BEGIN, kScaleBegins);
    FillComboItems(*this, IDC_OI_SCALE_END, kScaleEnds);
    CModulDataDlgOf::OnInitDialog();
    m_tabs.Fill(*this, int(m_aChannel.size()));
    const int online = m_pModulList != nullptr ? m_pModulList->GetOnlineState() : CModulList::kOffline;
    if (online != CModulList::kOffline && (IsFrameOperation() || m_pModul->GetState() != 3)) {
        Transfer(comm::WM_MAIN_READ_DATA, kStatusSection);
    }
    if (m_pInitialChannel != nullptr) {
        m_tabs.Select(*this, CChannelTabs::InitialTab(*m_pModul, m_pInitialChannel));
        ExchangeChannel(0);
    }
    return FALSE;
}

void COutputIsolatorDataDlg::UpdateChannelControls() {
    const bool filling = m_bFilling;
    m_bFilling = true;
    const CCurrentOutputChannel& copy = Shown();
    SelectComboItem(*this, IDC_OI_OPERATING_MODE, copy.GetAMode(), int(std::size(kOperatingModeItems)));
    SelectComboItem(*this, IDC_OI_ERROR_MODE, copy.GetFMode(), int(std::size(kErrorModeItems)));
    // Unlike the transmitter supply's, the scaling stays enabled in frame operation.
    ShowScaleLimits(*this, copy);
    if (m_pModul->IsHartCapable()) {
        OnCheckHartOn();
    } else {
        for (int id : {IDC_OI_HART_OPTIONS, IDC_OI_HART_GROUP, IDC_OI_HART_ON, IDC_OI_HART_SCAN}) ShowControl(id, FALSE);
    }
    if (m_aChannel.size() > 1) ShowControl(IDC_OI_LFD, FALSE);
    OnCheckLfd();
    if (!IsFw6()) {
        EnableControl(IDC_OI_WITH_STATUS, FALSE);
        ShowControl(IDC_OI_HART_SCAN, FALSE);
    }
    ShowControl(IDC_OI_CHANNEL_ACTIVE, FALSE);
    m_bFilling = filling;
}

// ---- the channel on the tab -------------------------------------------------------------------

BOOL COutputIsolatorDataDlg::ExchangeChannel(int direction) {
    if (direction == 0) {
        TakeShownValues();
        UpdateData(FALSE);
        UpdateControls();
        return TRUE;
    }
    if (!IsCancelPending(this)) {
        CString text;
        GetDlgItemText(IDC_OI_MIN_CURRENT, text);
        if (std::strtod(text.GetString(), nullptr) > double(kMaxMinCurrent)) {
            Beep();
            ErrorBoxTwoFloats(IDS_CAPTION_ATTENTION, IDS_NUMBER_RANGE, 0.0, double(kMaxMinCurrent), this);
            GotoDlgCtrl(GetDlgItem(IDC_OI_MIN_CURRENT));
            return FALSE;
        }
    }
    // An entry the data exchange cannot take (it said so) is not stored either.
    if (!UpdateData(TRUE)) return FALSE;
    CCurrentOutputChannel& copy = Shown();
    copy.SetAMode(SelectedComboItem(*this, IDC_OI_OPERATING_MODE, copy.GetAMode()));
    copy.SetFMode(SelectedComboItem(*this, IDC_OI_ERROR_MODE, copy.GetFMode()));
    copy.SetLfdOn(m_bLfdOn);
    copy.SetScaleStatus(m_bWithStatus);
    copy.SetActive(m_bChannelActive);
    copy.SetTagNo(m_strChannelTag);
    copy.SetMinCurrent(m_fMinCurrent);
    copy.GetHartParam()->SetHartOn(m_bHartOn);
    copy.GetHartParam()->SetInternalScan(m_bWithScan);
    return TRUE;
}

BOOL COutputIsolatorDataDlg::StoreShownChannel() {
    if (!ExchangeChannel(1)) return FALSE;
    TakeChannelFlags();
    return TRUE;
}

void COutputIsolatorDataDlg::OnSelChangeTab(NMHDR*, LRESULT* result) {
    *result = 0;
    m_tabs.OnSelChange(*this, [this] { return ExchangeChannel(1); }, [this] { ExchangeChannel(0); });
}

// ---- check boxes and buttons --------------------------------------------------------------------

void COutputIsolatorDataDlg::OnCheckLfd() {
    // Nothing is shown or hidden by it: the box's value is taken.
    m_bLfdOn = IsDlgButtonChecked(IDC_OI_LFD) == BST_CHECKED ? 1 : 0;
}

void COutputIsolatorDataDlg::OnCheckHartOn() {
    if (IsFw6()) {
        m_bHartOn = IsDlgButtonChecked(IDC_OI_HART_ON) == BST_CHECKED ? 1 : 0;
        EnableControl(IDC_OI_HART_OPTIONS, m_bHartOn);
    } else {
        // Below firmware 6 HART on shows the channel's value only; the options stay usable.
        EnableControl(IDC_OI_HART_OPTIONS, TRUE);
        EnableControl(IDC_OI_HART_ON, FALSE);
    }
}

void COutputIsolatorDataDlg::OnCheckHartScan() {}

void COutputIsolatorDataDlg::OnExtendedChannel() {
    CCurrentOutputChannel& copy = Shown();
    AnalogExtValues values = ExtValuesOf(copy);
    if (EditAnalogExt(this, values, IsFw6() ? 0 : kBelowFw6Options, kExtendedVisibleBits, {})) {
        ApplyExtValues(values, copy);
    }
}

void COutputIsolatorDataDlg::OnHartOptions() {
    CHartParam& hart = *Shown().GetHartParam();
    UINT preambles = UINT(hart.GetPreambles());
    UINT retries = UINT(hart.GetRetry());
    CHartParamDlg dialog(this, &preambles, &retries);
    if (dialog.DoModal() != IDOK) return;
    hart.SetPreambles(int(preambles));
    hart.SetRetry(int(retries));
}

void COutputIsolatorDataDlg::OnResetIsolator() {
    // Every value the controls hold is replaced, so none is read from them first (an entry the
    // data exchange would refuse does not stop the Reset that corrects it).
    if (!ConfirmReset()) return;
    ResetChannelCopies();
    if (ResetsHartOff(m_pModul->GetTyp())) {
        for (CCurrentOutputChannel& copy : m_aChannel) copy.GetHartParam()->SetHartOn(0);
    }
    TakeChannelFlags();
    TakeShownValues();
    m_bActive = 1;
    m_strRemark.Empty();
    m_strTagNo.Empty();
    UpdateData(FALSE);
    UpdateControls();
}

// ---- typing and leaving the scale fields ------------------------------------------------------

void COutputIsolatorDataDlg::OnChangeMinCurrent() {
    if (!m_bFilling) FilterEdit(*this, IDC_OI_MIN_CURRENT, EditChars::Decimal, kMinCurrentLength);
}

void COutputIsolatorDataDlg::OnChangeChannelTag() {
    if (m_bFilling) return;
    LimitEdit(IDC_OI_CHANNEL_TAG, kMaxTagLength);
    m_pModul->SetModified();
}

void COutputIsolatorDataDlg::OnChangeScaleBegin() { FilterScaleField(*this, IDC_OI_SCALE_BEGIN); }

void COutputIsolatorDataDlg::OnChangeScaleEnd() { FilterScaleField(*this, IDC_OI_SCALE_END); }

void COutputIsolatorDataDlg::OnKillFocusScaleBegin() {
    if (!SkipFieldCheck(*this, *this)) LeaveScaleBegin(*this, Shown());
}

void COutputIsolatorDataDlg::OnKillFocusScaleEnd() {
    if (!SkipFieldCheck(*this, *this)) LeaveScaleEnd(*this, Shown());
}
