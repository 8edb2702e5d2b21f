#include "dialogs/TransmitterSupplyDataDlg.h"

#include <cmath>

#include "dialogKit/DialogLogic.h"
#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/EditFilters.h"
#include "dialogs/ModulDataRules.h"
#include "model/AppState.h"
#include "model/ModulList.h"
#include "modules/analog/Transmitter.h"
#include "platform/ui/Controls.h"

using namespace dialogs;

namespace {

using plat::Ctl;

const char* const kTransmitterSupplyDataDlgScaleEnds[] = {"4095", "50000", "60000"};
// The index is the number of HART secondary variables after the standard value, 4 bytes each.
const char* const kTransferModes[] = {
    "Standard  (2 Byte)",
    "Standard + 1. HART Nebenvariable  (6 Byte)",
    "Standard + 1. + 2. HART Nebenvariable  (10 Byte)",
    "Standard + 1. + 2. + 3. HART Nebenvariable  (14 Byte)",
    "Standard + 1. + 2. + 3. + 4. HART Nebenvariable  (18 Byte)",
};
constexpr int kTransferModeCount = int(std::size(kTransferModes));

const plat::DialogTemplate kTransmitterTemplate = ChannelTabsTemplate(
    IDD_TRANSMITTER_SUPPLY, "Module Data: Transmitter Power Supply / Input Isolator ", {0, 0, 315, 186},
    {
        {Ctl::Static, IDC_STATIC, "TAG-&No.:", {0, 2, 35, 8}},
        {Ctl::Edit, IDC_TS_CHANNEL_TAG, "", {38, 0, 130, 12}, ES_AUTOHSCROLL},
        {Ctl::CheckBox, IDC_TS_CHANNEL_ACTIVE, "channel active", {180, 1, 70, 10}, plat::kHidden},
        {Ctl::Static, IDC_STATIC, "operating mode:", {0, 20, 58, 8}},
        {Ctl::ComboBox, IDC_TS_OPERATING_MODE, "", {60, 18, 80, 60}, WS_VSCROLL},
        {Ctl::Static, IDC_STATIC, "error mode:", {150, 20, 45, 8}},
        {Ctl::ComboBox, IDC_TS_ERROR_MODE, "", {198, 18, 90, 60}, WS_VSCROLL},
        {Ctl::GroupBox, IDC_STATIC, "Scaling in Bits (0...65535)", {0, 36, 150, 62}},
        {Ctl::CheckBox, IDC_TS_WITH_STATUS, "with status      ", {6, 48, 80, 10}},
        {Ctl::Static, IDC_STATIC, "begin. of range:", {6, 64, 60, 8}},
        {Ctl::ComboBox, IDC_TS_SCALE_BEGIN, "", {70, 62, 60, 60}, CBS_DROPDOWN | WS_VSCROLL},
        {Ctl::Static, IDC_STATIC, "full scale:", {6, 80, 60, 8}},
        {Ctl::ComboBox, IDC_TS_SCALE_END, "", {70, 78, 60, 60}, CBS_DROPDOWN | WS_VSCROLL},
        {Ctl::GroupBox, IDC_STATIC, "Line fault detection", {158, 36, 150, 62}},
        {Ctl::CheckBox, IDC_TS_LFD, "&on", {164, 48, 40, 10}},
        {Ctl::Static, IDC_TS_ALARM_LABEL, "alarm point for", {210, 49, 60, 8}},
        {Ctl::Static, IDC_TS_SHORTS_LABEL, "shorts:", {164, 66, 44, 8}},
        {Ctl::Edit, IDC_TS_SHORTS, "", {210, 64, 36, 12}},
        {Ctl::Static, IDC_TS_SHORTS_UNIT, "mA", {250, 66, 16, 8}},
        {Ctl::Static, IDC_TS_LINE_FAULT_LABEL, "line fault:", {164, 82, 44, 8}},
        {Ctl::Edit, IDC_TS_LINE_FAULT, "", {210, 80, 36, 12}},
        {Ctl::Static, IDC_TS_LINE_FAULT_UNIT, "mA", {250, 82, 16, 8}},
        {Ctl::PushButton, IDC_TS_EXTENDED, "Extended...", {0, 104, 70, 14}},
        {Ctl::GroupBox, IDC_STATIC, "Bus specific parameters", {0, 122, 308, 26}},
        {Ctl::Static, IDC_STATIC, "Data transfer mode:", {6, 134, 72, 8}},
        {Ctl::ComboBox, IDC_TS_TRANSFER_MODE, "", {80, 132, 222, 80}, WS_VSCROLL},
        {Ctl::GroupBox, IDC_TS_HART_GROUP, "HART", {0, 152, 308, 30}},
        {Ctl::CheckBox, IDC_TS_HART_ON, "on", {6, 164, 30, 10}},
        {Ctl::CheckBox, IDC_TS_HART_SCAN, "with scan (ID, TAG, Var)", {44, 164, 110, 10}},
        {Ctl::PushButton, IDC_TS_HART_OPTIONS, "Options...", {240, 162, 60, 14}},
    },
    {"Module acti&ve", "Modul - TAG-&No.:"});
const plat::DialogTemplateRegistration kRegisterTransmitter(kTransmitterTemplate);

constexpr double kMaxShorts = 26.0;
constexpr int kAlarmLength = 6;
// The comm unit's function bits: valid (0x8000) with HART (0x0002), HART scan (0x0020) or the
// transfer mode (0x0040) absent.
constexpr int kFunctionsValid = 0x8000;
constexpr int kHartFunction = 0x0002;
constexpr int kScanFunction = 0x0020;
constexpr int kTransferModeFunction = 0x0040;
// Frame operation: the scaling is edited only in this application mode.
constexpr int kScalingApplicationMode = 0x10;
constexpr UINT kBreakLabel[] = {63322};  // "break"

const int kAlarmControls[] = {IDC_TS_ALARM_LABEL, IDC_TS_SHORTS_LABEL,    IDC_TS_LINE_FAULT_LABEL, IDC_TS_SHORTS_UNIT,
                              IDC_TS_LINE_FAULT_UNIT, IDC_TS_SHORTS, IDC_TS_LINE_FAULT};

}  // namespace

BEGIN_MESSAGE_MAP(CTransmitterSupplyDataDlg, CAnalogHartTabsDlg)
ON_BN_CLICKED(IDC_TS_LFD, OnCheckLfd)
ON_CBN_SELCHANGE(IDC_TS_TRANSFER_MODE, OnSelChangeTransferMode)
ON_EN_CHANGE(IDC_TS_SHORTS, OnChangeShorts)
ON_EN_CHANGE(IDC_TS_LINE_FAULT, OnChangeLineFault)
ON_EN_KILLFOCUS(IDC_TS_SHORTS, OnKillFocusShorts)
ON_EN_KILLFOCUS(IDC_TS_LINE_FAULT, OnKillFocusLineFault)
END_MESSAGE_MAP()

CTransmitterSupplyDataDlg::CTransmitterSupplyDataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList,
                                                     CModul* pModul, CChannel* pChannel, int focusId)
    : CAnalogHartTabsDlgOf(IDD_TRANSMITTER_SUPPLY, pParent, pOpener, pModulList, pModul, pChannel, focusId) {
    TakeShownValues();
    m_nAcceptedMode = m_aChannel.at(0).GetMeasurementMethode();
}

void CTransmitterSupplyDataDlg::CopyChannelsFromModul() {
    CAnalogHartTabsDlgOf::CopyChannelsFromModul();
    // A Load brings the module's transfer mode: the one in force from now on.
    m_nAcceptedMode = m_aChannel.at(0).GetMeasurementMethode();
}

void CTransmitterSupplyDataDlg::AssignChannelsToModul() {
    // The mode in force until now, so that the opener can tell a changed configuration.
    if (const CTransmitterChannel* first = ModulChannel(0)) m_pModul->SetLastMode(first->GetMeasurementMethode());
    CAnalogHartTabsDlgOf::AssignChannelsToModul();
}

void CTransmitterSupplyDataDlg::FillOwnLists() {
    FillComboItems(*this, IDC_TS_SCALE_END, kTransmitterSupplyDataDlgScaleEnds);
    FillComboItems(*this, IDC_TS_TRANSFER_MODE, kTransferModes);
}

CAnalogHartTabsDlg::ExtendedSetup CTransmitterSupplyDataDlg::GetExtendedSetup() const {
    // Below firmware 6: filter, minimum and maximum read-only, no substitute value or status;
    // status bits 0 and 1, bit 0 labelled "break".
    // "Simulation Ch%1" and "Fail Safe Ch%1" on either module.
    return {kFilterReadOnly | kMinReadOnly | kMaxReadOnly | kHideSubstituteValue | kHideSubstituteStatus, 0x3,
            kBreakLabel, 63589, 63587};
}

bool CTransmitterSupplyDataDlg::ResetsHartOff(int typ) const {
    const int last = typ % 10;
    return last == 1 || last == 4;
}

void CTransmitterSupplyDataDlg::DoDataExchange(CDataExchange* pDX) {
    // Nothing while the dialog is being cancelled: no message of the exchange then.
    if (IsCancelPending(this)) return;
    CAnalogHartTabsDlgOf::DoDataExchange(pDX);
}

void CTransmitterSupplyDataDlg::ExchangeFamilyFields(CDataExchange* pDX) {
    // Hidden while line fault detection is off: the alarm points keep their values then.
    if (ExchangesField(pDX, IDC_TS_SHORTS)) DDX_Text(pDX, IDC_TS_SHORTS, m_fShorts);
    if (ExchangesField(pDX, IDC_TS_LINE_FAULT)) DDX_Text(pDX, IDC_TS_LINE_FAULT, m_fLineFault);
}

void CTransmitterSupplyDataDlg::TakeFamilyValues() {
    m_fShorts = Shown().GetUpperAlarmLimit();
    m_fLineFault = Shown().GetLowerAlarmLimit();
}

// ---- rules of the controls ----------------------------------------------------------------------

bool CTransmitterSupplyDataDlg::HartAllowed() const {
    const int f = m_pModulList != nullptr ? m_pModulList->GetFwSpecFunctions() : 0;
    return (f & (kFunctionsValid | kHartFunction)) != kFunctionsValid;
}

bool CTransmitterSupplyDataDlg::ScanAllowed() const {
    const int f = m_pModulList != nullptr ? m_pModulList->GetFwSpecFunctions() : 0;
    return HartAllowed() && (f & (kFunctionsValid | kScanFunction)) != kFunctionsValid;
}

bool CTransmitterSupplyDataDlg::TransferModeChangeable() const {
    if (!IsFrameOperation()) return m_pModulList == nullptr || m_pModulList->GetOnlineState() == CModulList::kOffline;
    return !FrameLocksCyclicData(model::g_appState.Get().GetFdtApplication(), *m_pModul, m_pModulList);
}

bool CTransmitterSupplyDataDlg::TransferModeEditable() const {
    if (m_pModulList == nullptr || !IsFw6() || !TransferModeChangeable() || m_pModul->GetTyp() % 100 != 2) return false;
    const CModul* commUnit = m_pModulList->GetHead();
    const int f = m_pModulList->GetFwSpecFunctions();
    return (commUnit == nullptr || commUnit->GetTyp() % 10 != 7) &&
           (f & (kFunctionsValid | kTransferModeFunction)) != kFunctionsValid;
}

void CTransmitterSupplyDataDlg::UpdateOwnControls() {
    SelectComboItem(*this, IDC_TS_TRANSFER_MODE, Shown().GetMeasurementMethode(), kTransferModeCount);
    if (IsFrameOperation() && (model::g_appState.Get().GetApplicationMode() & kScalingApplicationMode) == 0) {
        EnableControl(IDC_TS_SCALE_BEGIN, FALSE);
        EnableControl(IDC_TS_SCALE_END, FALSE);
    }
    if (m_pModul->IsHartCapable()) {
        HartOnRule();
        EnableControl(IDC_TS_HART_ON, HartAllowed());
        EnableControl(IDC_TS_HART_SCAN, ScanAllowed());
    }
    LfdRule();
    EnableControl(IDC_TS_TRANSFER_MODE, FALSE);
    if (!IsFw6()) {
        EnableControl(IDC_TS_WITH_STATUS, FALSE);
        ShowControl(IDC_TS_HART_SCAN, FALSE);
    } else {
        ShowControl(IDC_TS_HART_OPTIONS, FALSE);
        if (TransferModeEditable()) EnableControl(IDC_TS_TRANSFER_MODE, TRUE);
    }
}

void CTransmitterSupplyDataDlg::LfdRule() {
    m_bLfdOn = IsDlgButtonChecked(IDC_TS_LFD) == BST_CHECKED ? 1 : 0;
    for (int id : kAlarmControls) ShowControl(id, m_bLfdOn);
}

void CTransmitterSupplyDataDlg::OnCheckLfd() { LfdRule(); }

void CTransmitterSupplyDataDlg::HartOnRule() {
    m_bHartOn = IsDlgButtonChecked(IDC_TS_HART_ON) == BST_CHECKED ? 1 : 0;
    if (IsFw6()) {
        // "with scan" follows HART on; the comm unit's function bits decide it only when the
        // controls are filled.
        EnableControl(IDC_TS_HART_SCAN, m_bHartOn);
    } else {
        EnableControl(IDC_TS_HART_OPTIONS, m_bHartOn);
    }
}

// ---- the transfer mode --------------------------------------------------------------------------

void CTransmitterSupplyDataDlg::OnSelChangeTransferMode() {
    const int chosen = static_cast<CComboBox*>(GetDlgItem(IDC_TS_TRANSFER_MODE))->GetCurSel();
    CTransmitterChannel* first = ModulChannel(0);
    if (chosen < 0 || first == nullptr) return;
    // The station's limits with the module in the new mode: free registers behind the module's
    // input offset on a Modbus station, the PROFIBUS limits elsewhere. The module keeps its own
    // mode, the copy takes the choice with the next store.
    bool fits = false;
    if (m_pModulList != nullptr && m_pModulList->IsModbusStation()) {
        const int own = first->GetMeasurementMethode();
        first->SetMeasurementMethode(chosen);
        const int bytes = m_pModul->GetIoLength().input;
        first->SetMeasurementMethode(own);
        fits = FitsModbusInputs(*m_pModulList, *this, *m_pModul, bytes);
    } else {
        fits = FitsDpLimits(m_pModulList, *this, *first, chosen);
    }
    if (fits) {
        m_nAcceptedMode = chosen;
    } else {
        SelectComboItem(*this, IDC_TS_TRANSFER_MODE, m_nAcceptedMode, kTransferModeCount);
    }
}

// ---- storing the shown channel ------------------------------------------------------------------

BOOL CTransmitterSupplyDataDlg::CheckShownChannel() {
    if (IsCancelPending(this)) return TRUE;
    // The alarm points count only while line fault detection shows them.
    if (!UserCanChange(*this, IDC_TS_SHORTS)) return TRUE;
    return CheckShorts() && CheckLineFault();
}

BOOL CTransmitterSupplyDataDlg::StoreFamilyValues(CAnalogHartChannel& copy) {
    auto& channel = static_cast<CTransmitterChannel&>(copy);
    channel.SetMeasurementMethode(SelectedComboItem(*this, IDC_TS_TRANSFER_MODE, channel.GetMeasurementMethode()));
    channel.SetUpperAlarmLimit(m_fShorts);
    channel.SetLowerAlarmLimit(m_fLineFault);
    LfdRule();
    return TRUE;
}

void CTransmitterSupplyDataDlg::AfterResetCopies() {
    // While the PROFIBUS frame cannot change, the module keeps the transfer mode in force.
    if (!TransferModeChangeable()) {
        m_aChannel.at(0).SetMeasurementMethode(m_nAcceptedMode);
    } else {
        m_nAcceptedMode = m_aChannel.at(0).GetMeasurementMethode();
    }
}

// ---- the alarm points ---------------------------------------------------------------------------

// Each alarm point bounds the other as its field stands; a field without a number (its own check
// refuses it) bounds nothing.
BOOL CTransmitterSupplyDataDlg::CheckShorts() {
    const double shorts = app::NumberInField(*this, IDC_TS_SHORTS);
    const double lineFault = app::NumberInField(*this, IDC_TS_LINE_FAULT);
    const double lowest = std::isnan(lineFault) ? 0.0 : lineFault;
    if (lowest < shorts && shorts <= kMaxShorts) return Accept();
    return Refuse(IDC_TS_SHORTS, AFX_IDP_PARSE_REAL_RANGE, lowest, kMaxShorts, false);
}

BOOL CTransmitterSupplyDataDlg::CheckLineFault() {
    const double shorts = app::NumberInField(*this, IDC_TS_SHORTS);
    const double lineFault = app::NumberInField(*this, IDC_TS_LINE_FAULT);
    const double highest = std::isnan(shorts) ? kMaxShorts : shorts;
    if (0.0 <= lineFault && lineFault < highest) return Accept();
    return Refuse(IDC_TS_LINE_FAULT, AFX_IDP_PARSE_REAL_RANGE, 0.0, highest, false);
}

// A field hidden with line-fault detection off (the focus leaves it as it hides) counts no more.
void CTransmitterSupplyDataDlg::OnKillFocusShorts() {
    if (UserCanChange(*this, IDC_TS_SHORTS) && !IsFieldCheckSkipped(IDC_TS_LINE_FAULT)) CheckShorts();
}

void CTransmitterSupplyDataDlg::OnKillFocusLineFault() {
    if (UserCanChange(*this, IDC_TS_LINE_FAULT) && !IsFieldCheckSkipped(IDC_TS_SHORTS)) CheckLineFault();
}

void CTransmitterSupplyDataDlg::OnChangeShorts() {
    if (!m_bFilling) FilterEdit(*this, IDC_TS_SHORTS, EditChars::Decimal, kAlarmLength);
}

void CTransmitterSupplyDataDlg::OnChangeLineFault() {
    if (!m_bFilling) FilterEdit(*this, IDC_TS_LINE_FAULT, EditChars::Decimal, kAlarmLength);
}
