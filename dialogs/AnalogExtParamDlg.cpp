/*
 * Edits nine channel values in a modal dialog without touching the caller's variables until OK has
 * passed its checks. The constructor copies the values behind the pointers into members, the data
 * exchange moves them between members and controls, and OnOK writes them back together. The
 * minimum and maximum are also checked against each other when their fields lose the focus, and
 * once more on OK. Around the dialog, a channel is read into a value struct, the struct is edited,
 * and the caller applies it to a channel if the edit returned true.
 */
#include "dialogs/AnalogExtParamDlg.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "dialogKit/DialogLogic.h"
#include "dialogs/AnalogChannelFields.h"
#include "dialogs/EditFilters.h"
#include "model/AnalogChannel.h"
#include "platform/ui/Controls.h"

using namespace dialogs;

namespace {

using plat::Ctl;

// A UINT, so that std::min can compare it with the maximum member without a cast.
constexpr UINT kMaxRaw = 65535;

// The four bit boxes of a group at x, from y down.
#define QZ_STATUS_BITS(first, x, y, disabled1)                                          \
    {Ctl::CheckBox, (first) + 0, "Bit 0", {x, (y) + 0, 100, 10}},                        \
        {Ctl::CheckBox, (first) + 1, "Data invalid", {x, (y) + 11, 100, 10}, disabled1}, \
        {Ctl::CheckBox, (first) + 2, "Bit 2", {x, (y) + 22, 100, 10}},                   \
        {Ctl::CheckBox, (first) + 3, "Bit 3", {x, (y) + 33, 100, 10}}

// The bit boxes of a group need four consecutive ids, because the code reaches them as first id
// plus bit. Labels whose text is changed at run time have ids of their own. "Data invalid" is
// created disabled in the substitute group only; the simulation group passes 0 and leaves it
// usable.
const plat::DialogTemplate kAnalogExtTemplate = {
    IDD_ANALOG_EXT_PARAM,
    "Extended Parameter Set for Analog Channels",
    {0, 0, 322, 166},
    "MS Sans Serif",
    8,
    0,
    {
        {Ctl::GroupBox, IDC_STATIC, "Substitute Values", {7, 7, 150, 98}},
        {Ctl::Static, IDC_AE_SUBST_LABEL, "Analog Value in %", {13, 22, 68, 8}},
        {Ctl::Edit, IDC_AE_SUBST_VALUE, "", {84, 20, 66, 12}, ES_AUTOHSCROLL},
        {Ctl::CheckBox, IDC_AE_SUBST_WITH_STATUS, "with Status", {13, 38, 80, 10}},
        QZ_STATUS_BITS(IDC_AE_SUBST_BIT0, 25, 52, WS_DISABLED),
        {Ctl::GroupBox, IDC_STATIC, "Simulation Values", {165, 7, 150, 98}},
        {Ctl::Static, IDC_AE_SIM_LABEL, "Analog Value in %", {171, 22, 68, 8}},
        {Ctl::Edit, IDC_AE_SIM_VALUE, "", {242, 20, 66, 12}, ES_AUTOHSCROLL},
        {Ctl::CheckBox, IDC_AE_SIM_WITH_STATUS, "with Status", {171, 38, 80, 10}},
        QZ_STATUS_BITS(IDC_AE_SIM_BIT0, 183, 52, 0),
        {Ctl::Static, 1357, "Analog Filter in %/sec", {7, 114, 90, 8}},
        {Ctl::Edit, IDC_AE_FILTER, "", {100, 112, 50, 12}},
        {Ctl::Static, IDC_STATIC, "min. value in Bits", {7, 130, 90, 8}},
        {Ctl::Edit, IDC_AE_MIN, "", {100, 128, 50, 12}},
        {Ctl::Static, IDC_STATIC, "max. value in Bits", {7, 146, 90, 8}},
        {Ctl::Edit, IDC_AE_MAX, "", {100, 144, 50, 12}},
        {Ctl::DefPushButton, IDOK, "OK", {265, 112, 50, 14}},
        {Ctl::PushButton, IDCANCEL, "Cancel", {265, 130, 50, 14}},
    }};
#undef QZ_STATUS_BITS
// Stands after the template because objects of one source file are constructed in the order of
// their definition, and this one takes the template in its constructor.
const plat::DialogTemplateRegistration kRegisterAnalogExt(kAnalogExtTemplate);

// What each option bit does, in the order the bits are applied.
enum class Effect { ReadOnly, Hide, Disable };
// An entry only views its list of ids and does not own it, so entries belong in a static table
// like the one below.
struct ExtParamOptionEffect {
    unsigned bit;
    Effect effect;
    std::initializer_list<int> ids;
};
// Set bits add up: options 0x030 hide the substitute value, its "with Status" box and its four bit
// boxes. Counter mode has no entry, as it changes labels, ranges and typing filters instead of the
// state of a control. A ReadOnly entry may name edit fields only, since its ids are cast to CEdit.
const ExtParamOptionEffect kExtParamOptionEffects[] = {
    {kFilterReadOnly, Effect::ReadOnly, {IDC_AE_FILTER}},
    {kMinReadOnly, Effect::ReadOnly, {IDC_AE_MIN}},
    {kMaxReadOnly, Effect::ReadOnly, {IDC_AE_MAX}},
    {kHideSubstituteValue, Effect::Hide, {IDC_AE_SUBST_VALUE}},
    {kHideSubstituteStatus,
     Effect::Hide,
     {IDC_AE_SUBST_WITH_STATUS, IDC_AE_SUBST_BIT0, IDC_AE_SUBST_BIT0 + 1, IDC_AE_SUBST_BIT0 + 2, IDC_AE_SUBST_BIT0 + 3}},
    {kSimulationValueReadOnly, Effect::ReadOnly, {IDC_AE_SIM_VALUE}},
    {kDisableSimulationStatus,
     Effect::Disable,
     {IDC_AE_SIM_WITH_STATUS, IDC_AE_SIM_BIT0, IDC_AE_SIM_BIT0 + 1, IDC_AE_SIM_BIT0 + 2, IDC_AE_SIM_BIT0 + 3}},
};

}  // namespace

// Typing runs the character filters, and leaving the minimum or maximum runs a range check. The
// substitute value, the simulation value and the analog filter get theirs only in the data
// exchange, which a click on "with Status" or OK starts.
BEGIN_MESSAGE_MAP(CAnalogExtParamDlg, CDialog)
ON_BN_CLICKED(IDC_AE_SUBST_WITH_STATUS, OnSubstituteWithStatus)
ON_BN_CLICKED(IDC_AE_SIM_WITH_STATUS, OnSimulationWithStatus)
ON_EN_CHANGE(IDC_AE_SUBST_VALUE, OnChangeSubstituteValue)
ON_EN_CHANGE(IDC_AE_SIM_VALUE, OnChangeSimulationValue)
ON_EN_CHANGE(IDC_AE_FILTER, OnChangeFilter)
ON_EN_CHANGE(IDC_AE_MIN, OnChangeMin)
ON_EN_CHANGE(IDC_AE_MAX, OnChangeMax)
ON_EN_KILLFOCUS(IDC_AE_MIN, OnKillFocusMin)
ON_EN_KILLFOCUS(IDC_AE_MAX, OnKillFocusMax)
END_MESSAGE_MAP()

CAnalogExtParamDlg::CAnalogExtParamDlg(CWnd* pParent, double* pSimulationValue, double* pFailSafeValue,
                                       UINT* pMinValue, UINT* pMaxValue, UINT* pFilter, int* pFailSafeWithStatus,
                                       int* pSimulationWithStatus, UINT* pFailSafeStatus, UINT* pSimulationStatus,
                                       int options, int visibleStatusBits, const UINT* pLabelIds, int labelCount)
    : CDialog(IDD_ANALOG_EXT_PARAM, pParent),
      m_pSimulationValue(pSimulationValue),
      m_pFailSafeValue(pFailSafeValue),
      m_pMinValue(pMinValue),
      m_pMaxValue(pMaxValue),
      m_pFilter(pFilter),
      m_pFailSafeWithStatus(pFailSafeWithStatus),
      m_pSimulationWithStatus(pSimulationWithStatus),
      m_pFailSafeStatus(pFailSafeStatus),
      m_pSimulationStatus(pSimulationStatus),
      m_nOptions(options),
      m_nVisibleStatusBits(visibleStatusBits),
      m_pLabelIds(pLabelIds),
      m_nLabelCount(labelCount),
      m_dSimulationValue(*pSimulationValue),
      m_dFailSafeValue(*pFailSafeValue),
      m_nMinValue(*pMinValue),
      m_nMaxValue(*pMaxValue),
      m_nFilter(*pFilter),
      m_bFailSafeWithStatus(*pFailSafeWithStatus),
      m_bSimulationWithStatus(*pSimulationWithStatus) {
    // Status 5 sets boxes 0 and 2. Only bits 0 to 3 are taken over, so OnOK writes back a status
    // from 0 to 15.
    for (int bit = 0; bit < 4; ++bit) {
        m_abFailSafeBit[bit] = (*pFailSafeStatus >> bit) & 1;
        m_abSimulationBit[bit] = (*pSimulationStatus >> bit) & 1;
    }
}

// Runs in both directions: members to controls when the dialog opens, controls to members on OK
// and on a click on "with Status". Each number is checked here against its own range only; how
// minimum and maximum relate is left to CheckPair.
void CAnalogExtParamDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    const bool counter = (m_nOptions & kCounterMode) != 0;
    const double low = counter ? 0.0 : -25.0;
    // 4294967295 is the largest 32-bit unsigned number, and a double holds it exactly.
    const double high = counter ? 4294967295.0 : 125.0;
    // Hidden and read-only fields keep the caller's values unchecked.
    for (auto [id, value, domain] : {std::tuple{IDC_AE_SUBST_VALUE, &m_dFailSafeValue, &m_domains.failSafe},
                                     {IDC_AE_SIM_VALUE, &m_dSimulationValue, &m_domains.simulation}}) {
        if (!ExchangesField(pDX, id)) continue;
        DDX_Text(pDX, id, *value);
        // The tighter bound wins on each side: a member that holds at most 100 cuts the percent
        // range to -25 to 100.
        DDV_Member(pDX, *value, BoundsWithin(*domain, low, high));
    }
    for (auto [id, value, high] : {std::tuple{IDC_AE_MAX, &m_nMaxValue, UINT(kMaxRaw)},
                                   {IDC_AE_MIN, &m_nMinValue, UINT(kMaxRaw)}, {IDC_AE_FILTER, &m_nFilter, 1000u}}) {
        if (!ExchangesField(pDX, id)) continue;
        DDX_Text(pDX, id, *value);
        DDV_MinMaxUInt(pDX, *value, 0, high);
    }
    DDX_Check(pDX, IDC_AE_SUBST_WITH_STATUS, m_bFailSafeWithStatus);
    DDX_Check(pDX, IDC_AE_SIM_WITH_STATUS, m_bSimulationWithStatus);
    // Hidden and disabled boxes are exchanged as well, so bits the user cannot see or change come
    // back as they were.
    for (int bit = 0; bit < 4; ++bit) {
        DDX_Check(pDX, IDC_AE_SUBST_BIT0 + bit, m_abFailSafeBit[bit]);
        DDX_Check(pDX, IDC_AE_SIM_BIT0 + bit, m_abSimulationBit[bit]);
    }
}

BOOL CAnalogExtParamDlg::OnInitDialog() {
    // The base call fills the controls from the members, so it comes before the steps that
    // relabel, hide or lock them.
    CDialog::OnInitDialog();
    // The cap keeps a longer label list from running past the four boxes of a group into other
    // control ids.
    for (int i = 0; i < std::min(m_nLabelCount, 4); ++i) {
        // Bit 1 keeps "Data invalid".
        if (m_pLabelIds == nullptr || m_pLabelIds[i] == 0 || i == 1) continue;
        CString label;
        label.LoadString(m_pLabelIds[i]);
        SetDlgItemText(IDC_AE_SUBST_BIT0 + i, label);
        SetDlgItemText(IDC_AE_SIM_BIT0 + i, label);
    }
    for (int bit = 0; bit < 4; ++bit) {
        for (int first : {IDC_AE_SUBST_BIT0, IDC_AE_SIM_BIT0}) GetDlgItem(first + bit)->ShowWindow(SW_HIDE);
    }
    // The controls hold the caller's values: the groups show their bits as checked.
    ShowStatusBits(IDC_AE_SIM_BIT0, m_bSimulationWithStatus);
    ShowStatusBits(IDC_AE_SUBST_BIT0, m_bFailSafeWithStatus);
    // Follows the display of the status bits, because ShowStatusBits would make boxes visible
    // again that an option has just hidden.
    for (const ExtParamOptionEffect& option : kExtParamOptionEffects) {
        if ((unsigned(m_nOptions) & option.bit) == 0) continue;
        for (int id : option.ids) {
            CWnd* control = GetDlgItem(id);
            switch (option.effect) {
                case Effect::ReadOnly: static_cast<CEdit*>(control)->SetReadOnly(TRUE); break;
                case Effect::Hide: control->ShowWindow(SW_HIDE); break;
                case Effect::Disable: control->EnableWindow(FALSE); break;
            }
        }
    }
    if (m_nOptions & kCounterMode) {
        CString label;
        label.LoadString(IDS_COUNTER_VALUE);
        SetDlgItemText(IDC_AE_SUBST_LABEL, label);
        SetDlgItemText(IDC_AE_SIM_LABEL, label);
    }
    // TRUE lets the system put the focus on the first control that can take it.
    return TRUE;
}

void CAnalogExtParamDlg::ShowStatusBits(int firstBitId, int withStatus) {
    for (int bit = 0; bit < 4; ++bit) {
        // With a mask of 0x0B, a set flag shows boxes 0, 1 and 3 and keeps box 2 hidden; a cleared
        // flag hides all four.
        const bool shown = withStatus != 0 && (m_nVisibleStatusBits & (1 << bit)) != 0;
        GetDlgItem(firstBitId + bit)->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
}

// The flag comes by reference because UpdateData rewrites the member behind it: a copy would still
// hold the state from before the click. If a field's content is refused, the function returns
// early and the bit boxes stay as they were.
void CAnalogExtParamDlg::OnWithStatus(int firstBitId, const int& withStatus) {
    if (!UpdateData(TRUE)) return;
    ShowStatusBits(firstBitId, withStatus);
}

void CAnalogExtParamDlg::OnSubstituteWithStatus() { OnWithStatus(IDC_AE_SUBST_BIT0, m_bFailSafeWithStatus); }

void CAnalogExtParamDlg::OnSimulationWithStatus() { OnWithStatus(IDC_AE_SIM_BIT0, m_bSimulationWithStatus); }

// Limits characters and length, not the value: eleven digits can exceed the counter range and
// seven characters can read 999, so the data exchange still has to check the bounds.
void CAnalogExtParamDlg::FilterValue(int id) {
    const bool counter = (m_nOptions & kCounterMode) != 0;
    FilterEdit(*this, id, counter ? EditChars::Digits : EditChars::SignedValue, counter ? 11 : 7);
}

void CAnalogExtParamDlg::OnChangeSubstituteValue() { FilterValue(IDC_AE_SUBST_VALUE); }

void CAnalogExtParamDlg::OnChangeSimulationValue() { FilterValue(IDC_AE_SIM_VALUE); }

// Four digits are needed for the highest value, 1000; entries from 1001 to 9999 can be typed and
// are refused by the data exchange.
void CAnalogExtParamDlg::OnChangeFilter() { FilterEdit(*this, IDC_AE_FILTER, EditChars::Digits, 4); }

void CAnalogExtParamDlg::OnChangeMin() { FilterEdit(*this, IDC_AE_MIN, EditChars::Digits, 5); }

void CAnalogExtParamDlg::OnChangeMax() { FilterEdit(*this, IDC_AE_MAX, EditChars::Digits, 5); }

// The qualifier is needed: inside the class the plain name finds this member and hides the
// function of the namespace.
BOOL CAnalogExtParamDlg::SkipFieldCheck() const { return dialogs::SkipFieldCheck(*this, *this); }

// The stored minimum is the lower bound, so with a minimum of 100 the field takes 100 to 65535,
// both ends included. The value is only judged here; storing it is up to the caller.
BOOL CAnalogExtParamDlg::CheckMax(double value) {
    if (value >= m_nMinValue && value <= kMaxRaw) return TRUE;
    app::PlayErrorBeep();
    ErrorBoxTwoValues(app::IDS_CAPTION_ATTENTION, AFX_IDP_PARSE_INT_RANGE, m_nMinValue, kMaxRaw, this);
    GotoDlgCtrl(GetDlgItem(IDC_AE_MAX));
    return FALSE;
}

void CAnalogExtParamDlg::OnKillFocusMax() {
    if (SkipFieldCheck() || !UserCanChange(*this, IDC_AE_MAX)) return;
    const double value = app::NumberInField(*this, IDC_AE_MAX);
    // Only an accepted number reaches the member, since CheckMin uses it as its upper bound. The
    // cast drops a fraction.
    if (CheckMax(value)) m_nMaxValue = UINT(value);
}

BOOL CAnalogExtParamDlg::CheckMin(double value) {
    // A read-only maximum is not range-checked in the exchange and may lie above 65535; the cap
    // then keeps the minimum within 16 bits. A maximum of 70000 gives the bound 65535, one of 400
    // gives 400.
    const UINT maximum = std::min(m_nMaxValue, kMaxRaw);
    if (value >= 0 && value <= maximum) return TRUE;
    app::PlayErrorBeep();
    ErrorBoxTwoValues(app::IDS_CAPTION_ATTENTION, AFX_IDP_PARSE_INT_RANGE, 0, maximum, this);
    GotoDlgCtrl(GetDlgItem(IDC_AE_MIN));
    return FALSE;
}

void CAnalogExtParamDlg::OnKillFocusMin() {
    if (SkipFieldCheck() || !UserCanChange(*this, IDC_AE_MIN)) return;
    const double value = app::NumberInField(*this, IDC_AE_MIN);
    if (CheckMin(value)) m_nMinValue = UINT(value);
}

BOOL CAnalogExtParamDlg::CheckPair() {
    // The field the user can change tells (the maximum before the minimum); read-only fields keep
    // the caller's pair.
    if (m_nMinValue <= m_nMaxValue) return TRUE;
    // With minimum 500 and maximum 400, a changeable maximum is refused with the bounds 500 to
    // 65535. If only the minimum can be changed, it is refused with 0 to 400.
    if (UserCanChange(*this, IDC_AE_MAX)) return CheckMax(m_nMaxValue);
    if (UserCanChange(*this, IDC_AE_MIN)) return CheckMin(m_nMinValue);
    // With both fields locked the user could not correct the pair, so it does not block OK.
    return TRUE;
}

void CAnalogExtParamDlg::OnOK() {
    // Every way of confirming leaves the field being edited first, so that its minimum/maximum
    // check runs (and tells the user) once; the pair is checked again as the fields hold it, as
    // a field may have been left while another window had the focus (its check stayed silent).
    if (!LeaveFieldFor(this, IDOK) || !UpdateData(TRUE) || !CheckPair()) return;
    *m_pFailSafeValue = m_dFailSafeValue;
    *m_pSimulationValue = m_dSimulationValue;
    *m_pMaxValue = m_nMaxValue;
    *m_pMinValue = m_nMinValue;
    *m_pFilter = m_nFilter;
    // Reverses the constructor's unpacking: boxes 0 and 2 checked give 1 | 4 = 5. Any nonzero
    // check state counts as one set bit.
    UINT failSafe = 0;
    UINT simulation = 0;
    for (int bit = 0; bit < 4; ++bit) {
        failSafe |= UINT(m_abFailSafeBit[bit] != 0) << bit;
        simulation |= UINT(m_abSimulationBit[bit] != 0) << bit;
    }
    *m_pFailSafeStatus = failSafe;
    *m_pSimulationStatus = simulation;
    *m_pFailSafeWithStatus = m_bFailSafeWithStatus;
    *m_pSimulationWithStatus = m_bSimulationWithStatus;
    // Marked before EndDialog, because closing can take the focus from the minimum or maximum and
    // so call their kill-focus handlers.
    SetCancelPending();
    EndDialog(IDOK);
}

// Neither reads the controls nor writes through the pointers, so an entry that OK would refuse
// does not keep the dialog open.
void CAnalogExtParamDlg::OnCancel() {
    SetCancelPending();
    EndDialog(IDCANCEL);
}

namespace dialogs {

// Takes a snapshot that the dialog can edit while the channel stays as it is; ApplyExtValues is
// the way back.
AnalogExtValues ExtValuesOf(const CAnalogChannel& channel) {
    AnalogExtValues v;
    v.simulation = channel.GetSimulationValue();
    v.failSafe = channel.GetFailSafeValue();
    v.minimum = UINT(channel.GetLowerValueLimit());
    v.maximum = UINT(channel.GetUpperValueLimit());
    v.filter = UINT(channel.GetFilter());
    v.failSafeWithStatus = channel.GetFailSafeWithStatus();
    v.simulationWithStatus = channel.GetSimulationWithStatus();
    v.failSafeStatus = UINT(channel.GetFailSafeStatus());
    v.simulationStatus = UINT(channel.GetSimulationStatus());
    return v;
}

// Writes all nine values, changed or not. The ranges of the editable fields, 65535 for the limits
// and 1000 for the filter, fit an int, so those casts lose nothing.
void ApplyExtValues(const AnalogExtValues& values, CAnalogChannel& channel) {
    channel.SetSimulationValue(values.simulation);
    channel.SetFailSafeValue(values.failSafe);
    channel.SetFilter(int(values.filter));
    channel.SetUpperValueLimit(int(values.maximum));
    channel.SetLowerValueLimit(int(values.minimum));
    channel.SetFailSafeStatus(int(values.failSafeStatus));
    channel.SetSimulationStatus(int(values.simulationStatus));
    channel.SetFailSafeWithStatus(values.failSafeWithStatus);
    channel.SetSimulationWithStatus(values.simulationWithStatus);
}

// The dialog keeps pointers into the values and the label ids, so both must live until DoModal
// returns. An empty label span gives a count of 0 and leaves the template's texts in place.
bool EditAnalogExt(CWnd* parent, AnalogExtValues& v, int options, int visibleStatusBits,
                   std::span<const UINT> labelIds, const AnalogExtDomains& domains) {
    CAnalogExtParamDlg dialog(parent, &v.simulation, &v.failSafe, &v.minimum, &v.maximum, &v.filter,
                              &v.failSafeWithStatus, &v.simulationWithStatus, &v.failSafeStatus, &v.simulationStatus,
                              options, visibleStatusBits, labelIds.data(), int(labelIds.size()));
    // Set before DoModal, as the data exchange narrows its ranges by these domains; without them
    // it would use the default, kAnyNumber.
    dialog.SetValueDomains(domains);
    return dialog.DoModal() == IDOK;
}

}  // namespace dialogs
