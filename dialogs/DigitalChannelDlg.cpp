/*
 * Edits the delays, substitute values and simulation values of one binary channel on behalf of a
 * caller who passes pointers to its own variables. The delays and limits are copied into members
 * by the constructors, while values and statuses go straight from the pointers into radio buttons
 * in OnInitDialog. Option bits then take controls away or bring in the limits. The spin buttons
 * and the focus checks run the delays through UpdateData, and so through the range check in
 * DoDataExchange. OnOK alone writes to the caller, after that check has passed, so the pointers
 * must stay valid while the dialog is open.
 */
#include "dialogs/DigitalChannelDlg.h"

#include <algorithm>

#include "dialogs/EditFilters.h"
#include "dialogs/ModulDataRules.h"
#include "platform/ui/Controls.h"

namespace {

using plat::Ctl;

// The limit controls start hidden and appear only under kShowLfdLimits. The substitute status
// radios start disabled and are not enabled in this class, so they only display the status.
// WS_GROUP on the first radio of each pair keeps the four pairs independent for the arrow keys.
const plat::DialogTemplate kDigitalChannelTemplate = {
    dialogs::IDD_DIGITAL_CHANNEL,
    "Digital channel",
    {0, 0, 250, 160},
    "MS Sans Serif",
    8,
    0,
    {
        {Ctl::Static, dialogs::IDC_DC_DELAY_ON_LABEL, "ON delay in ms", {7, 9, 70, 8}},
        {Ctl::Edit, dialogs::IDC_DC_DELAY_ON, "", {80, 7, 45, 12}, ES_NUMBER},
        {Ctl::Spin, dialogs::IDC_DC_DELAY_ON_SPIN, "", {125, 7, 10, 12}},
        {Ctl::Static, dialogs::IDC_DC_DELAY_OFF_LABEL, "OFF delay in ms", {7, 25, 70, 8}},
        {Ctl::Edit, dialogs::IDC_DC_DELAY_OFF, "", {80, 23, 45, 12}, ES_NUMBER},
        {Ctl::Spin, dialogs::IDC_DC_DELAY_OFF_SPIN, "", {125, 23, 10, 12}},
        {Ctl::GroupBox, IDC_STATIC, "Substitute Values", {7, 42, 115, 52}},
        {Ctl::Static, IDC_STATIC, "Data:", {13, 55, 25, 8}},
        {Ctl::RadioButton, dialogs::IDC_DC_SUBST_DATA0, "0", {42, 54, 25, 10}, WS_GROUP},
        {Ctl::RadioButton, dialogs::IDC_DC_SUBST_DATA1, "1", {70, 54, 25, 10}},
        {Ctl::Static, IDC_STATIC, "Status:", {13, 70, 25, 8}},
        {Ctl::RadioButton, dialogs::IDC_DC_SUBST_OK, "Data OK", {42, 69, 75, 10}, WS_GROUP | WS_DISABLED},
        {Ctl::RadioButton, dialogs::IDC_DC_SUBST_INVALID, "Data invalid", {42, 80, 75, 10}, WS_DISABLED},
        {Ctl::GroupBox, IDC_STATIC, "Simulation Values", {128, 42, 115, 52}},
        {Ctl::Static, IDC_STATIC, "Data:", {134, 55, 25, 8}},
        {Ctl::RadioButton, dialogs::IDC_DC_SIM_DATA0, "0", {163, 54, 25, 10}, WS_GROUP},
        {Ctl::RadioButton, dialogs::IDC_DC_SIM_DATA1, "1", {191, 54, 25, 10}},
        {Ctl::Static, IDC_STATIC, "Status:", {134, 70, 25, 8}},
        {Ctl::RadioButton, dialogs::IDC_DC_SIM_OK, "Data OK", {163, 69, 75, 10}, WS_GROUP},
        {Ctl::RadioButton, dialogs::IDC_DC_SIM_INVALID, "Data invalid", {163, 80, 75, 10}},
        {Ctl::GroupBox, dialogs::IDC_DC_LFD_GROUP, "LFD Limits ", {7, 99, 175, 52}, plat::kHidden},
        {Ctl::Static, dialogs::IDC_DC_BREAK_LABEL, "line break (mA):", {13, 114, 70, 8}, plat::kHidden},
        {Ctl::Edit, dialogs::IDC_DC_BREAK, "", {88, 112, 45, 12}, plat::kHidden},
        {Ctl::Spin, dialogs::IDC_DC_BREAK_SPIN, "", {133, 112, 10, 12}, plat::kHidden},
        {Ctl::Static, dialogs::IDC_DC_SHORT_LABEL, "short circuit (mA):", {13, 132, 70, 8}, plat::kHidden},
        {Ctl::Edit, dialogs::IDC_DC_SHORT, "", {88, 130, 45, 12}, plat::kHidden},
        {Ctl::Spin, dialogs::IDC_DC_SHORT_SPIN, "", {133, 130, 10, 12}, plat::kHidden},
        {Ctl::DefPushButton, IDOK, "OK", {193, 7, 50, 14}},
        {Ctl::PushButton, IDCANCEL, "Cancel", {193, 24, 50, 14}},
    }};
const plat::DialogTemplateRegistration kRegisterDigitalChannel(kDigitalChannelTemplate);

// What each option bit does, in the order the bits are applied.
struct OptionEffect {
    unsigned bit;
    bool hide;  // else disable
    std::initializer_list<int> ids;
};
// These bits only take controls away, so options 0 leaves the template as it is. kShowLfdLimits
// works the other way round and is therefore handled apart in OnInitDialog. A disabled delay edit
// takes its label along, while its spin button has a bit of its own.
const OptionEffect kOptionEffects[] = {
    {dialogs::kHideSubstituteData0, true, {dialogs::IDC_DC_SUBST_DATA0}},
    {dialogs::kHideSubstituteData1, true, {dialogs::IDC_DC_SUBST_DATA1}},
    {dialogs::kHideSubstituteStatusOk, true, {dialogs::IDC_DC_SUBST_OK}},
    {dialogs::kHideSubstituteStatusInvalid, true, {dialogs::IDC_DC_SUBST_INVALID}},
    {dialogs::kDisableSimulationData0, false, {dialogs::IDC_DC_SIM_DATA0}},
    {dialogs::kDisableSimulationData1, false, {dialogs::IDC_DC_SIM_DATA1}},
    {dialogs::kHideSimulationStatusOk, true, {dialogs::IDC_DC_SIM_OK}},
    {dialogs::kHideSimulationStatusInvalid, true, {dialogs::IDC_DC_SIM_INVALID}},
    {dialogs::kDisableDelayOnSpin, false, {dialogs::IDC_DC_DELAY_ON_SPIN}},
    {dialogs::kDisableDelayOnEdit, false, {dialogs::IDC_DC_DELAY_ON, dialogs::IDC_DC_DELAY_ON_LABEL}},
    {dialogs::kDisableDelayOffSpin, false, {dialogs::IDC_DC_DELAY_OFF_SPIN}},
    {dialogs::kDisableDelayOffEdit, false, {dialogs::IDC_DC_DELAY_OFF, dialogs::IDC_DC_DELAY_OFF_LABEL}},
};

// The radio of a value 0 or 1 (anything else counts as the nearer of the two) and of a
// status 0 (data OK) or 2 (data invalid).
int ValueIndex(double value) { return std::clamp(int(value), 0, 1); }
// Integer division maps 0 and 1 to the first radio and 2 and 3 to the second; the clamp brings a 6
// (6 / 2 = 3) down to 1. OnOK writes back twice the index, so an incoming 3 returns as 2.
int StatusIndex(int status) { return std::clamp(status / 2, 0, 1); }

}  // namespace

BEGIN_MESSAGE_MAP(CDigitalChannelDlg, CDialog)
ON_NOTIFY(UDN_DELTAPOS, dialogs::IDC_DC_DELAY_ON_SPIN, OnDeltaposDelayOn)
ON_NOTIFY(UDN_DELTAPOS, dialogs::IDC_DC_DELAY_OFF_SPIN, OnDeltaposDelayOff)
ON_EN_KILLFOCUS(dialogs::IDC_DC_DELAY_ON, OnKillfocusDelay)
ON_EN_KILLFOCUS(dialogs::IDC_DC_DELAY_OFF, OnKillfocusDelay)
END_MESSAGE_MAP()

CDigitalChannelDlg::CDigitalChannelDlg(CWnd* pParent, double* pSimulationValue, double* pFailSafeValue,
                                       unsigned* pDelayOn, unsigned* pDelayOff, int* pSimulationStatus,
                                       int* pFailSafeStatus, unsigned options)
    : CDialog(dialogs::IDD_DIGITAL_CHANNEL, pParent),
      m_pSimulationValue(pSimulationValue),
      m_pFailSafeValue(pFailSafeValue),
      m_pDelayOn(pDelayOn),
      m_pDelayOff(pDelayOff),
      m_pSimulationStatus(pSimulationStatus),
      m_pFailSafeStatus(pFailSafeStatus),
      m_nOptions(options & ~unsigned(dialogs::kShowLfdLimits)),
      m_nDelayOn(*pDelayOn),
      m_nDelayOff(*pDelayOff) {}

// The other constructor runs first and clears kShowLfdLimits, so the options must be assigned
// again here in full for the limits to show. It also reads both delays through their pointers,
// which therefore may not be null; the two limit pointers may be, and then count as 0.0.
CDigitalChannelDlg::CDigitalChannelDlg(CWnd* pParent, double* pSimulationValue, double* pFailSafeValue,
                                       unsigned* pDelayOn, unsigned* pDelayOff, int* pSimulationStatus,
                                       int* pFailSafeStatus, unsigned options, double* pLineBreakLimit,
                                       double* pShortCircuitLimit)
    : CDigitalChannelDlg(pParent, pSimulationValue, pFailSafeValue, pDelayOn, pDelayOff, pSimulationStatus,
                         pFailSafeStatus, options) {
    m_nOptions = options;
    m_pLineBreakLimit = pLineBreakLimit;
    m_pShortCircuitLimit = pShortCircuitLimit;
    m_dLineBreakLimit = pLineBreakLimit != nullptr ? *pLineBreakLimit : 0.0;
    m_dShortCircuitLimit = pShortCircuitLimit != nullptr ? *pShortCircuitLimit : 0.0;
}

// Each range check follows the exchange of its own field, because a failed check returns the focus
// to the field exchanged last. A delay above kMaxDelayMs makes UpdateData(TRUE) return FALSE, on
// which Step and OnOK give up.
void CDigitalChannelDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, dialogs::IDC_DC_DELAY_ON, m_nDelayOn);
    DDV_MinMaxUInt(pDX, m_nDelayOn, 0, unsigned(modules::kMaxDelayMs));
    DDX_Text(pDX, dialogs::IDC_DC_DELAY_OFF, m_nDelayOff);
    DDV_MinMaxUInt(pDX, m_nDelayOff, 0, unsigned(modules::kMaxDelayMs));
    // The limits are shown only: they go back to the caller exactly as they came.
    if (!pDX->m_bSaveAndValidate) {
        DDX_Text(pDX, dialogs::IDC_DC_BREAK, m_dLineBreakLimit);
        DDX_Text(pDX, dialogs::IDC_DC_SHORT, m_dShortCircuitLimit);
    }
}

void CDigitalChannelDlg::Show(int id, BOOL show) {
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CDigitalChannelDlg::Enable(int id, BOOL enable) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable);
}

BOOL CDigitalChannelDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Values and statuses out of their ranges pick the nearer radio of their own group.
    CheckRadioButton(dialogs::IDC_DC_SUBST_DATA0, dialogs::IDC_DC_SUBST_DATA1, dialogs::IDC_DC_SUBST_DATA0 + ValueIndex(*m_pFailSafeValue));
    CheckRadioButton(dialogs::IDC_DC_SIM_DATA0, dialogs::IDC_DC_SIM_DATA1, dialogs::IDC_DC_SIM_DATA0 + ValueIndex(*m_pSimulationValue));
    // Adding the index to the first id works only while the two ids of a pair are consecutive:
    // status 2 gives 1156 + 1 = 1157, the "Data invalid" radio. OnOK relies on the same when it
    // subtracts the first id.
    CheckRadioButton(dialogs::IDC_DC_SUBST_OK, dialogs::IDC_DC_SUBST_INVALID, dialogs::IDC_DC_SUBST_OK + StatusIndex(*m_pFailSafeStatus));
    CheckRadioButton(dialogs::IDC_DC_SIM_OK, dialogs::IDC_DC_SIM_INVALID, dialogs::IDC_DC_SIM_OK + StatusIndex(*m_pSimulationStatus));
    for (const OptionEffect& effect : kOptionEffects) {
        if ((m_nOptions & effect.bit) == 0) continue;
        // Hidden or disabled radios keep their check mark, so OnOK still reads them and returns
        // the value they were filled with.
        for (int id : effect.ids) effect.hide ? Show(id, FALSE) : Enable(id, FALSE);
    }
    if (m_nOptions & dialogs::kShowLfdLimits) {
        for (int id : {dialogs::IDC_DC_LFD_GROUP, dialogs::IDC_DC_BREAK_LABEL, dialogs::IDC_DC_BREAK, dialogs::IDC_DC_BREAK_SPIN, dialogs::IDC_DC_SHORT_LABEL,
                       dialogs::IDC_DC_SHORT, dialogs::IDC_DC_SHORT_SPIN}) {
            Show(id, TRUE);
        }
        // Only the edits and spin buttons are disabled; the group box and labels keep their normal
        // look.
        for (int id : {dialogs::IDC_DC_BREAK, dialogs::IDC_DC_BREAK_SPIN, dialogs::IDC_DC_SHORT, dialogs::IDC_DC_SHORT_SPIN}) Enable(id, FALSE);
    }
    // Puts the delays and limits from the members into the edits.
    UpdateData(FALSE);
    return TRUE;
}

// The delay is a reference to the member that UpdateData(TRUE) fills, so the step starts from what
// the user has typed and not from the last accepted number: after typing 250 over 100, the step is
// taken from 250. Both delays are checked on the way, so an invalid OFF delay also stops a step of
// the ON delay, and the typed text stays. The result 0 lets the spin control go on with its own
// position change.
void CDigitalChannelDlg::Step(unsigned& delay, NMHDR* header, LRESULT* result) {
    *result = 0;
    if (!UpdateData(TRUE)) return;
    delay = dialogs::StepDelay(delay, reinterpret_cast<NMUPDOWN*>(header)->iDelta);
    UpdateData(FALSE);
}

void CDigitalChannelDlg::OnDeltaposDelayOn(NMHDR* header, LRESULT* result) { Step(m_nDelayOn, header, result); }

void CDigitalChannelDlg::OnDeltaposDelayOff(NMHDR* header, LRESULT* result) { Step(m_nDelayOff, header, result); }

// Serves both delay fields. Leaving for Cancel or another window must not bring up a range
// message, so the check is skipped then.
void CDigitalChannelDlg::OnKillfocusDelay() {
    if (!dialogs::SkipFieldCheck(*this, *this)) UpdateData(TRUE);
}

void CDigitalChannelDlg::OnOK() {
    // A refused delay ends here, before the first write, so the caller never gets a half-updated
    // set. Below, a pair without a checked radio returns 0 as its id; the difference, such as 0 -
    // 1150, is negative and max turns it into 0.
    if (!UpdateData(TRUE)) return;
    *m_pFailSafeValue = std::max(0, GetCheckedRadioButton(dialogs::IDC_DC_SUBST_DATA0, dialogs::IDC_DC_SUBST_DATA1) - dialogs::IDC_DC_SUBST_DATA0);
    *m_pSimulationValue = std::max(0, GetCheckedRadioButton(dialogs::IDC_DC_SIM_DATA0, dialogs::IDC_DC_SIM_DATA1) - dialogs::IDC_DC_SIM_DATA0);
    *m_pFailSafeStatus = 2 * std::max(0, GetCheckedRadioButton(dialogs::IDC_DC_SUBST_OK, dialogs::IDC_DC_SUBST_INVALID) - dialogs::IDC_DC_SUBST_OK);
    *m_pSimulationStatus = 2 * std::max(0, GetCheckedRadioButton(dialogs::IDC_DC_SIM_OK, dialogs::IDC_DC_SIM_INVALID) - dialogs::IDC_DC_SIM_OK);
    *m_pDelayOn = m_nDelayOn;
    *m_pDelayOff = m_nDelayOff;
    // Null after the constructor without limits. The members were never read back from the edits,
    // so the caller gets its exact number and not one rounded by the display.
    if (m_pLineBreakLimit != nullptr) *m_pLineBreakLimit = m_dLineBreakLimit;
    if (m_pShortCircuitLimit != nullptr) *m_pShortCircuitLimit = m_dShortCircuitLimit;
    // Must come before EndDialog: closing can take the focus from a delay field, and
    // SkipFieldCheck then finds the flag set and keeps the check silent.
    SetCancelPending();
    EndDialog(IDOK);
}

// Does not call UpdateData, so an invalid delay cannot hold the dialog open, and the caller's
// variables stay untouched.
void CDigitalChannelDlg::OnCancel() {
    SetCancelPending();
    EndDialog(IDCANCEL);
}
