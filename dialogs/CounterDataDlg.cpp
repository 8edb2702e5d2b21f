#include "dialogs/CounterDataDlg.h"

#include <algorithm>
#include <cmath>

#include "comm/MainFrameComm.h"
#include "dialogKit/DialogLogic.h"
#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/EditFilters.h"
#include "dialogs/MemberDomains.h"
#include "dialogs/ModulDataRules.h"
#include "model/AppState.h"
#include "model/CounterModes.h"
#include "model/ModulList.h"
#include "modules/counter/CModulCounter.h"
#include "platform/ui/Controls.h"

using namespace dialogs;

namespace {

using plat::Ctl;

// The scaling group and its labels.
constexpr int IDC_CT_SCALING_GROUP = 1868;
constexpr int IDC_CT_SCALE_BEGIN_LABEL = 1869;
constexpr int IDC_CT_SCALE_END_LABEL = 1870;

const char* const kCounterModes[] = {"frequency",
                                     "frequency and rot. direction",
                                     "32-Bit counter",
                                     "32-Bit counter and rot. direction",
                                     "12-Bit counter",
                                     "12-Bit counter and rot. direction",
                                     "28-Bit counter",
                                     "28-Bit counter and rot. direction",
                                     "frequency + 32-Bit counter",
                                     "frequency + 32-Bit counter and rot. direction"};
const char* const kCounterDataDlgScaleBegins[] = {"0", "10000"};
const char* const kCounterScaleEnds[] = {"4095", "50000", "60000"};
constexpr int kModeCount = int(std::size(kCounterModes));

const plat::DialogTemplate kCounterTemplate = ChannelTabsTemplate(
    IDD_COUNTER, "Module Data: Switch Amplifier ", {0, 0, 318, 170},
    {
        {Ctl::Static, IDC_STATIC, "TAG-&No.:", {0, 2, 35, 8}},
        {Ctl::Edit, IDC_CT_CHANNEL_TAG, "", {38, 0, 130, 12}, ES_AUTOHSCROLL},
        {Ctl::CheckBox, IDC_CT_CHANNEL_ACTIVE, "channel active", {180, 1, 70, 10}, plat::kHidden},
        {Ctl::Static, IDC_STATIC, "operating mode:", {0, 20, 58, 8}},
        {Ctl::ComboBox, IDC_CT_OPERATING_MODE, "", {60, 18, 80, 60}, WS_VSCROLL},
        {Ctl::Static, IDC_STATIC, "error mode:", {150, 20, 45, 8}},
        {Ctl::ComboBox, IDC_CT_ERROR_MODE, "", {198, 18, 90, 60}, WS_VSCROLL},
        {Ctl::GroupBox, IDC_CT_SCALING_GROUP, "Scaling in Bits (0...65535)", {0, 36, 150, 62}},
        {Ctl::CheckBox, IDC_CT_WITH_STATUS, "with status      ", {6, 48, 80, 10}},
        {Ctl::Static, IDC_CT_SCALE_BEGIN_LABEL, "begin of range:", {6, 64, 60, 8}},
        {Ctl::ComboBox, IDC_CT_SCALE_BEGIN, "", {70, 62, 60, 60}, CBS_DROPDOWN | WS_VSCROLL},
        {Ctl::Static, IDC_CT_SCALE_END_LABEL, "full scale:", {6, 80, 60, 8}},
        {Ctl::ComboBox, IDC_CT_SCALE_END, "", {70, 78, 60, 60}, CBS_DROPDOWN | WS_VSCROLL},
        {Ctl::GroupBox, IDC_STATIC, "Line fault detection", {158, 36, 150, 44}},
        {Ctl::CheckBox, IDC_CT_LFD, "&on", {164, 48, 40, 10}},
        {Ctl::Static, IDC_CT_LFD_DELAY_LABEL, "LFD delay:", {164, 64, 40, 8}},
        {Ctl::Edit, IDC_CT_LFD_DELAY, "", {206, 62, 30, 12}},
        {Ctl::Static, IDC_CT_LFD_DELAY_UNIT, "cycles", {240, 64, 30, 8}},
        {Ctl::PushButton, IDC_CT_EXTENDED_FREQ, "Extended (freq) ...", {158, 84, 72, 14}},
        {Ctl::PushButton, IDC_CT_EXTENDED_COUNTER, "Extended (counter) ...", {234, 84, 78, 14}},
        {Ctl::Static, IDC_STATIC, "- internal op.-&mode:", {0, 108, 80, 8}},
        {Ctl::ComboBox, IDC_CT_MODE, "", {82, 106, 170, 120}, WS_VSCROLL},
        {Ctl::Static, IDC_CT_PRE_DIVIDER_LABEL, "- pre &divider:", {0, 124, 80, 8}},
        {Ctl::Edit, IDC_CT_PRE_DIVIDER, "", {82, 122, 50, 12}},
        {Ctl::Static, 1337, "- counter &limit:", {170, 124, 60, 8}, plat::kHidden},
        {Ctl::Edit, IDC_CT_COUNTER_LIMIT, "", {232, 122, 60, 12}, plat::kHidden},
        {Ctl::Static, IDC_CT_BEGIN_LABEL, "- begin &of range:", {0, 140, 80, 8}},
        {Ctl::Edit, IDC_CT_BEGIN, "", {82, 138, 50, 12}},
        {Ctl::Static, IDC_CT_BEGIN_UNIT, "", {136, 140, 20, 8}},
        {Ctl::Static, IDC_CT_FULL_SCALE_LABEL, "- full &scale:", {0, 156, 80, 8}},
        {Ctl::Edit, IDC_CT_FULL_SCALE, "", {82, 154, 50, 12}},
        {Ctl::Static, IDC_CT_FULL_SCALE_UNIT, "", {136, 156, 20, 8}},
    },
    {"Acti&ve", "TAG-&No.:"});
const plat::DialogTemplateRegistration kRegisterCounter(kCounterTemplate);

constexpr UINT IDS_HZ = 62122;
// The dialog's own rules within the members' domains: the LFD delay (kMinLfdDelay, kMaxLfdDelay),
// the range up to 15000 Hz with a full scale of at least 0.001 Hz and a begin of at most 0.99 of it.
constexpr double kMinFullScale = 0.001;
constexpr double kMaxFrequency = 15000.0;
constexpr double kRangeShare = 0.99;
// The store parameters of the fields' members.
constexpr UINT kParamSimulation = 63563;   // "Simulation Ch1"
constexpr UINT kParamFailSafe = 63556;     // "Fail Safe Ch1"
constexpr UINT kParamSimulation2 = 63625;  // "Simulation Ch2": the counter value's
constexpr UINT kParamFailSafe2 = 63624;    // "Fail Safe Ch2"
constexpr UINT kParamLfdDelay = 63612;     // "LFD Delay"
constexpr UINT kParamLowerRange = 63614;   // "Lower Range"
constexpr UINT kParamUpperRange = 63615;   // "Upper Range"
// The extended parameters: bits 0, 1 and 3 shown, labelled "switch state", -, "not used",
// "Direction".
constexpr int kExtendedVisibleBits = 0xB;
constexpr UINT kExtendedLabels[] = {63334, 0, 63335, 63332};
constexpr int kBelowFw6Options = kFilterReadOnly | kMinReadOnly | kMaxReadOnly | kHideSubstituteValue |
                                 kHideSubstituteStatus;  // 0x37

// The controls that show the frequency, and those of the counter alone.
const int kFrequencyControls[] = {IDC_CT_FULL_SCALE_LABEL, IDC_CT_FULL_SCALE, IDC_CT_FULL_SCALE_UNIT,
                                  IDC_CT_BEGIN_LABEL,      IDC_CT_BEGIN,      IDC_CT_BEGIN_UNIT,
                                  IDC_CT_SCALING_GROUP,    IDC_CT_WITH_STATUS, IDC_CT_SCALE_BEGIN_LABEL,
                                  IDC_CT_SCALE_BEGIN,      IDC_CT_SCALE_END_LABEL, IDC_CT_SCALE_END,
                                  IDC_CT_EXTENDED_FREQ};
const int kPreDividerControls[] = {IDC_CT_PRE_DIVIDER_LABEL, IDC_CT_PRE_DIVIDER};

// Range values with fewer decimals the larger they are.
CString FormatRange(float value) {
    CString text;
    text.Format(value >= 10000.0f ? "%2.1f" : value >= 1000.0f ? "%3.2f" : "%4.3f", double(value));
    return text;
}

// The frequency modes (0, 1) and the frequency with the counter (8, 9) show the frequency's
// controls; the counter's "Extended" and pre-divider belong to the other modes.
bool ShowsFrequency(int mode) { return mode == 0 || mode == 1 || mode == 8 || mode == 9; }
bool ShowsCounter(int mode) { return mode != 0 && mode != 1; }
// "Hz" beside the range fields.
bool IsFrequencyUnit(int mode) { return mode == 0 || mode == 1 || (mode >= 6 && mode <= 9); }

}  // namespace

BEGIN_MESSAGE_MAP(CCounterDataDlg, CChannelTabsDlg)
ON_CBN_SELCHANGE(IDC_CT_MODE, OnModeChange)
ON_BN_CLICKED(IDC_CT_LFD, OnCheckLfd)
ON_BN_CLICKED(IDC_CT_EXTENDED_FREQ, OnExtendedFreq)
ON_BN_CLICKED(IDC_CT_EXTENDED_COUNTER, OnExtendedCounter)
ON_BN_CLICKED(IDC_MD_RESET, OnResetCounter)
ON_EN_CHANGE(IDC_CT_LFD_DELAY, OnChangeLfdDelay)
ON_EN_CHANGE(IDC_CT_PRE_DIVIDER, OnChangePreDivider)
ON_EN_CHANGE(IDC_CT_BEGIN, OnChangeBegin)
ON_EN_CHANGE(IDC_CT_FULL_SCALE, OnChangeFullScale)
ON_EN_KILLFOCUS(IDC_CT_LFD_DELAY, OnKillFocusLfdDelay)
ON_EN_KILLFOCUS(IDC_CT_PRE_DIVIDER, OnKillFocusPreDivider)
ON_EN_KILLFOCUS(IDC_CT_BEGIN, OnKillFocusBegin)
ON_EN_KILLFOCUS(IDC_CT_FULL_SCALE, OnKillFocusFullScale)
END_MESSAGE_MAP()

CCounterDataDlg::CCounterDataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, CChannel*,
                                 int focusId)
    : CModulDataDlgOf(IDD_COUNTER, pParent, pOpener, pModulList, pModul, focusId, 0) {
    CCounterDataDlg::CopyChannelsFromModul();
    TakeChannelFlags();
    m_nAcceptedMode = m_aChannel.at(0).GetMeasurementMethode();
}

CModulCounter& CCounterDataDlg::Counter() const { return *static_cast<CModulCounter*>(m_pModul); }

void CCounterDataDlg::CopyChannelsFromModul() {
    CModulDataDlgOf::CopyChannelsFromModul();
    m_channel2 = Counter().Channel2();
    m_nPreDivider = UINT(Counter().GetPreDivider() + 1);
    OnCopiesTaken();
}

void CCounterDataDlg::TakeOwnValues() {
    const CAdvAnalogChannel& first = m_aChannel.at(0);
    m_nLfdDelay = UINT(first.GetLfdDelay());
    m_fRangeBegin = first.GetLowerRange();
    m_fFullScale = first.GetUpperRange();
}

bool CCounterDataDlg::ChannelsEqualModul() const {
    // The second channel's own values are the counter value's substitute and simulation values;
    // the rest of its copy mirrors the first channel, which is compared already.
    const CAdvAnalogChannel& channel2 = Counter().Channel2();
    return CModulDataDlgOf::ChannelsEqualModul() && channel2.GetFailSafeValue() == m_channel2.GetFailSafeValue() &&
           channel2.GetSimulationValue() == m_channel2.GetSimulationValue();
}

void CCounterDataDlg::AssignChannelsToModul() {
    // The mode in force until now, so that the module can tell a changed mode.
    Counter().SetLastMode(Counter().GetMode());
    CModulDataDlgOf::AssignChannelsToModul();
    *Counter().GetChannel2() = m_channel2;
}

bool CCounterDataDlg::OwnValuesDiffer() const { return Counter().GetPreDivider() != int(m_nPreDivider) - 1; }

void CCounterDataDlg::ApplyOwnValues() { Counter().SetPreDivider(int(m_nPreDivider) - 1); }

// ---- data exchange and controls ---------------------------------------------------------------

namespace {

// The divider the field shows is the module's pre-divider code + 1, within the code's domain.
UINT LowestDivider() { return UINT(CModulCounter::PreDividerDomain().min) + 1; }
UINT HighestDivider() { return UINT(CModulCounter::PreDividerDomain().max) + 1; }

}  // namespace

void CCounterDataDlg::DoDataExchange(CDataExchange* pDX) {
    // Nothing while the dialog is being cancelled: no message of the exchange then.
    if (IsCancelPending(this)) return;
    CModulDataDlgOf::DoDataExchange(pDX);
}

void CCounterDataDlg::ExchangeOwnFields(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_CT_LFD, m_bLfdOn);
    // A hidden field keeps the value it was filled with, unchecked. The range fields are
    // taken as the members keep them.
    if (ExchangesField(pDX, IDC_CT_FULL_SCALE)) {
        DDX_Text(pDX, IDC_CT_FULL_SCALE, m_fFullScale);
        if (pDX->m_bSaveAndValidate) m_fFullScale = float(FullScaleBounds().domain.Kept(m_fFullScale));
    }
    if (ExchangesField(pDX, IDC_CT_BEGIN)) {
        DDX_Text(pDX, IDC_CT_BEGIN, m_fRangeBegin);
        if (pDX->m_bSaveAndValidate) m_fRangeBegin = float(BeginBounds().domain.Kept(m_fRangeBegin));
    }
    if (ExchangesField(pDX, IDC_CT_PRE_DIVIDER)) {
        DDX_Text(pDX, IDC_CT_PRE_DIVIDER, m_nPreDivider);
        DDV_MinMaxUInt(pDX, m_nPreDivider, LowestDivider(), HighestDivider());
    }
    if (ExchangesField(pDX, IDC_CT_LFD_DELAY)) DDX_Text(pDX, IDC_CT_LFD_DELAY, m_nLfdDelay);
}

BOOL CCounterDataDlg::OnInitDialog() {
    // The lists get their items before the frame fills the controls.
    FillComboItems(*this, IDC_CT_OPERATING_MODE, kOperatingModeItems);
    FillComboItems(*this, IDC_CT_ERROR_MODE, kErrorModeItems);
    FillComboItems(*this, IDC_CT_MODE, kCounterModes);
    FillComboItems(*this, IDC_CT_SCALE_BEGIN, kCounterDataDlgScaleBegins);
    FillComboItems(*this, IDC_CT_SCALE_END, kCounterScaleEnds);
    CModulDataDlgOf::OnInitDialog();
    m_tabs.Fill(*this, m_pModul->GetNumOfAnaChannel());
    const int online = m_pModulList != nullptr ? m_pModulList->GetOnlineState() : CModulList::kOffline;
    if (!IsFrameOperation() && m_pModul->GetState() == 3) {
        // Demo mode: the line-fault state the measured-value display shows.
        m_pModul->SetCounterParam1(Counter().Channel1().GetLfdOn() == 1 ? 1 : 4);
    } else if (online != CModulList::kOffline) {
        Transfer(comm::WM_MAIN_READ_DATA, kStatusSection);
    }
    return FALSE;
}

void CCounterDataDlg::UpdateChannelControls() {
    const bool filling = m_bFilling;
    m_bFilling = true;
    const CAdvAnalogChannel& first = m_aChannel.at(0);
    OnCheckLfd();
    ShowMode(first.GetMeasurementMethode() & 0xFF);
    OnModeChange();
    SetDlgItemText(IDC_CT_BEGIN, FormatRange(m_fRangeBegin));
    SetDlgItemText(IDC_CT_FULL_SCALE, FormatRange(m_fFullScale));
    SelectComboItem(*this, IDC_CT_OPERATING_MODE, first.GetAMode(), int(std::size(kOperatingModeItems)));
    SelectComboItem(*this, IDC_CT_ERROR_MODE, first.GetFMode(), int(std::size(kErrorModeItems)));
    ShowScaleLimits(*this, first);
    const model::IAppState& state = model::g_appState.Get();
    const BOOL scalingEnabled = !IsFrameOperation() || (state.GetApplicationMode() & 0x10) != 0;
    EnableControl(IDC_CT_SCALE_BEGIN, scalingEnabled);
    EnableControl(IDC_CT_SCALE_END, scalingEnabled);
    EnableControl(IDC_CT_WITH_STATUS, m_pModulList != nullptr && m_pModulList->IsFw6Mode());
    ShowControl(IDC_CT_CHANNEL_ACTIVE, FALSE);
    m_bFilling = filling;
}

void CCounterDataDlg::OnCheckLfd() {
    const BOOL on = IsDlgButtonChecked(IDC_CT_LFD) == BST_CHECKED;
    for (int id : {IDC_CT_LFD_DELAY, IDC_CT_LFD_DELAY_LABEL, IDC_CT_LFD_DELAY_UNIT}) ShowControl(id, on);
}

void CCounterDataDlg::ShowMode(int mode) { SelectComboItem(*this, IDC_CT_MODE, mode, kModeCount); }

void CCounterDataDlg::ShowModeControls() {
    const int mode = static_cast<CComboBox*>(GetDlgItem(IDC_CT_MODE))->GetCurSel();
    for (int id : kFrequencyControls) ShowControl(id, ShowsFrequency(mode));
    ShowControl(IDC_CT_EXTENDED_COUNTER, ShowsCounter(mode));
    for (int id : kPreDividerControls) ShowControl(id, !ShowsFrequency(mode));
    CString unit;
    if (IsFrequencyUnit(mode)) unit.LoadString(IDS_HZ);
    // The labels show the unit themselves; drawn over them again it would stand twice.
    for (int id : {IDC_CT_BEGIN_UNIT, IDC_CT_FULL_SCALE_UNIT}) SetDlgItemText(id, unit);
}

// ---- the operating mode ---------------------------------------------------------------------

void CCounterDataDlg::OnModeChange() {
    const int chosen = static_cast<CComboBox*>(GetDlgItem(IDC_CT_MODE))->GetCurSel();
    const int accepted = m_nAcceptedMode;
    // A mode without an item stays as it is.
    if (chosen < 0) {
        ShowModeControls();
        return;
    }
    if (chosen / 2 == 3) {
        ShowMode(accepted);
        MessageBoxIds(this, IDS_CAPTION_ATTENTION, IDS_MODE_NOT_SUPPORTED, MB_OK, MB_ICONHAND);
        ShowModeControls();
        return;
    }
    const bool otherPair = chosen / 2 != accepted / 2;
    const bool modulLocked = m_pModul->GetDataLocked() != 0;
    if (IsFrameOperation() &&
        FrameLocksCyclicData(model::g_appState.Get().GetFdtApplication(), *m_pModul, m_pModulList)) {
        // The PROFIBUS frame cannot change: only the direction signal may.
        if (otherPair) {
            ShowMode(accepted);
            MessageBoxIds(this, IDS_CAPTION_ATTENTION, modulLocked ? IDS_MODE_PROTECTED : IDS_MODE_FRAME_DENIED, MB_OK,
                          MB_ICONHAND);
        } else {
            m_nAcceptedMode = chosen;
        }
    } else if (otherPair && m_pModulList != nullptr && m_pModulList->IsModbusStation()) {
        // The larger input area needs free registers behind the module's offset; a module that
        // uses the largest area already has them.
        if (m_pModul->GetIoLength().input < 6) {
            if (FitsModbusInputs(*m_pModulList, *this, *m_pModul, model::CounterModeOf(chosen).io.input)) {
                m_nAcceptedMode = chosen;
            } else {
                ShowMode(accepted);
            }
        }
    } else if (otherPair) {
        // The station's PROFIBUS limits with the module in the new mode; the module keeps its
        // own mode afterwards.
        if (FitsDpLimits(m_pModulList, *this, *Counter().GetChannel1(), chosen)) {
            m_nAcceptedMode = chosen;
        } else {
            ShowMode(accepted);
        }
    }
    ShowModeControls();
}

// ---- the channel on the tab -------------------------------------------------------------------

BOOL CCounterDataDlg::CheckShownChannel() {
    return CheckLfdDelay() && CheckPreDivider() && CheckFullScale() && CheckBegin();
}

BOOL CCounterDataDlg::StoreOwnValues(CAnalogChannel&) {
    CAdvAnalogChannel& first = m_aChannel.at(0);
    first.SetLfdDelay(int(m_nLfdDelay));
    first.SetLowerRange(m_fRangeBegin);
    first.SetUpperRange(m_fFullScale);
    first.SetMeasurementMethode(SelectedComboItem(*this, IDC_CT_MODE, first.GetMeasurementMethode()));
    // The second channel mirrors the first but for the counter value's substitute and
    // simulation values.
    const double failSafe = m_channel2.GetFailSafeValue();
    const double simulation = m_channel2.GetSimulationValue();
    m_channel2 = first;
    m_channel2.SetFailSafeValue(failSafe);
    m_channel2.SetSimulationValue(simulation);
    OnCheckLfd();
    return TRUE;
}

// ---- the field checks ---------------------------------------------------------------------------

FieldBounds CCounterDataDlg::FullScaleBounds() const {
    return BoundsWithin(MemberDomainOf(*m_pModul, kParamUpperRange), kMinFullScale, kMaxFrequency);
}

FieldBounds CCounterDataDlg::BeginBounds() const {
    return BoundsWithin(MemberDomainOf(*m_pModul, kParamLowerRange), 0.0, kMaxFrequency);
}

BOOL CCounterDataDlg::CheckLfdDelay() {
    if (!UserCanChange(*this, IDC_CT_LFD_DELAY)) return TRUE;
    const FieldBounds bounds = BoundsWithin(MemberDomainOf(*m_pModul, kParamLfdDelay), kMinLfdDelay, kMaxLfdDelay);
    double delay = app::NumberInField(*this, IDC_CT_LFD_DELAY);
    if (!bounds.Take(delay)) return Refuse(IDC_CT_LFD_DELAY, AFX_IDP_PARSE_REAL_RANGE, bounds.low, bounds.high, true);
    return Accept();
}

BOOL CCounterDataDlg::CheckPreDivider() {
    if (!UserCanChange(*this, IDC_CT_PRE_DIVIDER)) return TRUE;
    const double divider = app::NumberInField(*this, IDC_CT_PRE_DIVIDER);
    if (!(divider >= LowestDivider() && divider <= HighestDivider()))
        return Refuse(IDC_CT_PRE_DIVIDER, AFX_IDP_PARSE_REAL_RANGE, LowestDivider(), HighestDivider(), true);
    return Accept();
}

// The range fields hold their values as the members keep them (thousandths, single precision).
// The modes without the frequency hide both: then neither is checked. Each bounds the other as
// its field stands; a field without a number (its own check refuses it) bounds nothing.
BOOL CCounterDataDlg::CheckFullScale() {
    if (!UserCanChange(*this, IDC_CT_FULL_SCALE)) return TRUE;
    const FieldBounds bounds = FullScaleBounds();
    const double full = bounds.domain.Kept(app::NumberInField(*this, IDC_CT_FULL_SCALE));
    const double begin = app::NumberInField(*this, IDC_CT_BEGIN);
    const double least = std::isnan(begin) ? 0.0 : BeginBounds().domain.Kept(begin) / kRangeShare;
    const double highest = bounds.domain.Kept(bounds.high);
    if (!(full >= bounds.domain.Kept(bounds.low) && full <= highest) || (least > full && least < highest)) {
        return Refuse(IDC_CT_FULL_SCALE, AFX_IDP_PARSE_REAL_RANGE, std::max(std::min(least, bounds.high), bounds.low),
                      bounds.high, false);
    }
    return Accept();
}

BOOL CCounterDataDlg::CheckBegin() {
    if (!UserCanChange(*this, IDC_CT_BEGIN)) return TRUE;
    const FieldBounds bounds = BeginBounds();
    const double highestFull = FullScaleBounds().high;
    const double typedFull = app::NumberInField(*this, IDC_CT_FULL_SCALE);
    const double full = std::isnan(typedFull) ? highestFull : FullScaleBounds().domain.Kept(typedFull);
    const double begin = bounds.domain.Kept(app::NumberInField(*this, IDC_CT_BEGIN));
    if (!(begin >= bounds.domain.Kept(bounds.low) && begin <= kRangeShare * std::min(full, highestFull))) {
        return Refuse(IDC_CT_BEGIN, AFX_IDP_PARSE_REAL_RANGE, bounds.low,
                      std::clamp(kRangeShare * full, bounds.low, kRangeShare * highestFull), false);
    }
    return Accept();
}

void CCounterDataDlg::OnKillFocusLfdDelay() {
    if (!IsFieldCheckSkipped()) CheckLfdDelay();
}

void CCounterDataDlg::OnKillFocusPreDivider() {
    if (!IsFieldCheckSkipped()) CheckPreDivider();
}

void CCounterDataDlg::OnKillFocusFullScale() {
    if (!IsFieldCheckSkipped(IDC_CT_BEGIN)) CheckFullScale();
}

void CCounterDataDlg::OnKillFocusBegin() {
    if (!IsFieldCheckSkipped(IDC_CT_FULL_SCALE)) CheckBegin();
}

// ---- typing --------------------------------------------------------------------------------------

void CCounterDataDlg::MarkModified() {
    if (!m_bFilling) m_pModul->SetModified();
}

void CCounterDataDlg::OnChangeLfdDelay() {
    FilterEdit(*this, IDC_CT_LFD_DELAY, EditChars::Digits, 3);
    MarkModified();
}

void CCounterDataDlg::OnChangePreDivider() {
    FilterEdit(*this, IDC_CT_PRE_DIVIDER, EditChars::Digits, 5);
    MarkModified();
}

void CCounterDataDlg::OnChangeBegin() {
    FilterEdit(*this, IDC_CT_BEGIN, EditChars::Decimal, 8);
    MarkModified();
}

void CCounterDataDlg::OnChangeFullScale() {
    FilterEdit(*this, IDC_CT_FULL_SCALE, EditChars::Decimal, 8);
    MarkModified();
}

// ---- Extended and Reset ------------------------------------------------------------------------

void CCounterDataDlg::OnExtendedFreq() {
    if (!UpdateData(TRUE)) return;
    CAdvAnalogChannel& first = m_aChannel.at(0);
    AnalogExtValues values = ExtValuesOf(first);
    const int options = m_pModulList != nullptr && m_pModulList->IsFw6Mode() ? 0 : kBelowFw6Options;
    const AnalogExtDomains domains{MemberDomainOf(*m_pModul, kParamSimulation), MemberDomainOf(*m_pModul, kParamFailSafe)};
    if (EditAnalogExt(this, values, options, kExtendedVisibleBits, kExtendedLabels, domains)) {
        ApplyExtValues(values, first);
    }
}

void CCounterDataDlg::OnExtendedCounter() {
    if (!UpdateData(TRUE)) return;
    CAdvAnalogChannel& first = m_aChannel.at(0);
    AnalogExtValues values = ExtValuesOf(first);
    values.simulation = m_channel2.GetSimulationValue();
    values.failSafe = m_channel2.GetFailSafeValue();
    const int mode = static_cast<CComboBox*>(GetDlgItem(IDC_CT_MODE))->GetCurSel();
    int options = kCounterMode | kFilterReadOnly | kMinReadOnly | kMaxReadOnly;  // 0x107
    if (mode < 4 || mode > 7) options |= kHideSubstituteStatus | kDisableSimulationStatus;  // 0x1A7
    if (m_pModulList == nullptr || !m_pModulList->IsFw6Mode()) options |= kBelowFw6Options;
    // The counter value's members: whole counts the section carries in 32 signed bits.
    const AnalogExtDomains domains{MemberDomainOf(*m_pModul, kParamSimulation2),
                                   MemberDomainOf(*m_pModul, kParamFailSafe2)};
    if (!EditAnalogExt(this, values, options, kExtendedVisibleBits, kExtendedLabels, domains)) return;
    // The counter value's values into the second channel, the status settings into the first.
    m_channel2.SetSimulationValue(values.simulation);
    m_channel2.SetFailSafeValue(values.failSafe);
    first.SetFailSafeStatus(int(values.failSafeStatus));
    first.SetSimulationStatus(int(values.simulationStatus));
    first.SetFailSafeWithStatus(values.failSafeWithStatus);
    first.SetSimulationWithStatus(values.simulationWithStatus);
}

void CCounterDataDlg::OnResetCounter() {
    if (!ConfirmReset() || !UpdateData(TRUE)) return;
    CAdvAnalogChannel& first = m_aChannel.at(0);
    first.SetDefaults();
    m_channel2.SetDefaults();
    m_bWithStatus = first.GetScaleStatus();
    m_bChannelActive = first.IsActive();
    m_bLfdOn = 1;
    m_bActive = 1;
    m_strChannelTag = first.GetTagNo();
    CheckDlgButton(IDC_CT_LFD, BST_CHECKED);
    OnCheckLfd();
    // "frequency", with the checks of a mode change; a refused one leaves the mode in force.
    ShowMode(0);
    OnModeChange();
    first.SetMeasurementMethode(SelectedComboItem(*this, IDC_CT_MODE, m_nAcceptedMode));
    m_strRemark.Empty();
    m_strTagNo.Empty();
    m_fRangeBegin = 0.0f;
    m_fFullScale = 10000.0f;
    m_nPreDivider = 1;
    m_nLfdDelay = 10;
    OnCopiesReset();
    UpdateData(FALSE);
    UpdateControls();
}
