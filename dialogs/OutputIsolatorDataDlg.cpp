#include "dialogs/OutputIsolatorDataDlg.h"

#include "dialogKit/DialogLogic.h"
#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/EditFilters.h"
#include "modules/analog/OutputIsolator.h"
#include "platform/ui/Controls.h"

using namespace dialogs;

namespace {

using plat::Ctl;

const char* const kScaleEnds[] = {"4096", "50000", "60000"};

const plat::DialogTemplate kIsolatorTemplate = ChannelTabsTemplate(
    IDD_OUTPUT_ISOLATOR, "Module Data: Output Isolator", {0, 0, 315, 164},
    {
        {Ctl::Static, IDC_STATIC, "TAG-&No.:", {0, 2, 35, 8}},
        {Ctl::Edit, IDC_OI_CHANNEL_TAG, "", {38, 0, 130, 12}, ES_AUTOHSCROLL},
        {Ctl::CheckBox, IDC_OI_CHANNEL_ACTIVE, "channel active", {180, 1, 70, 10}, plat::kHidden},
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

}  // namespace

BEGIN_MESSAGE_MAP(COutputIsolatorDataDlg, CAnalogHartTabsDlg)
ON_BN_CLICKED(IDC_OI_LFD, OnCheckLfd)
ON_EN_CHANGE(IDC_OI_MIN_CURRENT, OnChangeMinCurrent)
ON_EN_KILLFOCUS(IDC_OI_MIN_CURRENT, OnKillFocusMinCurrent)
END_MESSAGE_MAP()

COutputIsolatorDataDlg::COutputIsolatorDataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                                               CChannel* pChannel, int focusId)
    : CAnalogHartTabsDlgOf(IDD_OUTPUT_ISOLATOR, pParent, pOpener, pModulList, pModul, pChannel, focusId) {
    // A four-channel module's hidden LFD box keeps each channel's own flag.
    TakeShownValues();
    m_bRefreshAfterDownload = true;
}

void COutputIsolatorDataDlg::FillOwnLists() { FillComboItems(*this, IDC_OI_SCALE_END, kScaleEnds); }

CAnalogHartTabsDlg::ExtendedSetup COutputIsolatorDataDlg::GetExtendedSetup() const {
    // Below firmware 6: filter, minimum and maximum read-only, no substitute status (the
    // substitute value stays editable); only status bit 1 is offered.
    // "Simulation Ch1" and "Fail Safe Ch1" on the one-channel module, "Simulation Ch%1" and
    // "Fail Safe Ch%1" on the four-channel one.
    const bool four = m_aChannel.size() > 1;
    return {kFilterReadOnly | kMinReadOnly | kMaxReadOnly | kHideSubstituteStatus, 0x2, {}, four ? 63589u : 63563u,
            four ? 63587u : 63556u};
}

bool COutputIsolatorDataDlg::ResetsHartOff(int typ) const {
    const int last = typ % 10;
    return last == 1 || last == 3 || last == 4;
}

void COutputIsolatorDataDlg::TakeFamilyValues() { m_fMinCurrent = Shown().GetMinCurrent(); }

void COutputIsolatorDataDlg::ExchangeFamilyFields(CDataExchange* pDX) {
    // Its range is the field check's (CheckMinCurrent): one message, whichever way it is reached.
    DDX_Text(pDX, IDC_OI_MIN_CURRENT, m_fMinCurrent);
}

void COutputIsolatorDataDlg::UpdateOwnControls() {
    // Unlike the transmitter supply's, the scaling stays enabled in frame operation.
    if (m_pModul->IsHartCapable()) HartOnRule();
    if (m_aChannel.size() > 1) ShowControl(IDC_OI_LFD, FALSE);
    OnCheckLfd();
    if (!IsFw6()) {
        EnableControl(IDC_OI_WITH_STATUS, FALSE);
        ShowControl(IDC_OI_HART_SCAN, FALSE);
    }
}

// ---- the channel on the tab -------------------------------------------------------------------

BOOL COutputIsolatorDataDlg::CheckShownChannel() {
    if (IsCancelPending(this)) return TRUE;
    return CheckMinCurrent();
}

// Typing takes no sign, but a value from the device or a file may have one. A field without a
// number is refused as one out of range.
BOOL COutputIsolatorDataDlg::CheckMinCurrent() {
    const double mA = app::NumberInField(*this, IDC_OI_MIN_CURRENT);
    if (0.0 <= mA && mA <= double(kMaxMinCurrent)) return Accept();
    return Refuse(IDC_OI_MIN_CURRENT, AFX_IDP_PARSE_REAL_RANGE, 0.0, double(kMaxMinCurrent), false);
}

void COutputIsolatorDataDlg::OnKillFocusMinCurrent() {
    if (UserCanChange(*this, IDC_OI_MIN_CURRENT) && !IsFieldCheckSkipped()) CheckMinCurrent();
}

BOOL COutputIsolatorDataDlg::StoreFamilyValues(CAnalogHartChannel& copy) {
    static_cast<CCurrentOutputChannel&>(copy).SetMinCurrent(m_fMinCurrent);
    return TRUE;
}

// ---- check boxes --------------------------------------------------------------------------------

void COutputIsolatorDataDlg::OnCheckLfd() {
    // Nothing is shown or hidden by it: the box's value is taken.
    m_bLfdOn = IsDlgButtonChecked(IDC_OI_LFD) == BST_CHECKED ? 1 : 0;
}

void COutputIsolatorDataDlg::HartOnRule() {
    if (IsFw6()) {
        m_bHartOn = IsDlgButtonChecked(IDC_OI_HART_ON) == BST_CHECKED ? 1 : 0;
        EnableControl(IDC_OI_HART_OPTIONS, m_bHartOn);
    } else {
        // Below firmware 6 HART on shows the channel's value only; the options stay usable.
        EnableControl(IDC_OI_HART_OPTIONS, TRUE);
        EnableControl(IDC_OI_HART_ON, FALSE);
    }
}

// ---- typing -------------------------------------------------------------------------------------

void COutputIsolatorDataDlg::OnChangeMinCurrent() {
    if (!m_bFilling) FilterEdit(*this, IDC_OI_MIN_CURRENT, EditChars::Decimal, kMinCurrentLength);
}
