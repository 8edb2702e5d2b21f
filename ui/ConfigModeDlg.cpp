/*
 * Lets the user change the caller's Runswap flag and the application's switch for analog values.
 * The constructor copies both into members, the data exchange moves them between members and check
 * boxes, and OnOK writes them out once the input is accepted. Only the address of the caller's
 * flag is kept, so the flag must outlive the dialog.
 */
#include "ui/ConfigModeDlg.h"

#include "app/App.h"
#include "ui/TreeStringIds.h"

namespace {

constexpr UINT IDS_RUNSWAP_OFF_COMMITS = 62282;

const plat::DialogTemplate kConfigModeTemplate = {
    app::IDD_CONFIG_MODE,
    "Configuration Mode Settings",
    {0, 0, 262, 150},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::CheckBox, app::IDC_CONFIG_RUNSWAP,
         "Running-Swap (Runswap) support. configuration for commisioning Profibus without stopping data exchange "
         "(Comm Units Firmware >= 4.30)",
         {10, 10, 242, 26},
         BS_MULTILINE},
        {plat::Ctl::Static, IDC_STATIC,
         "Note: Runswap capabillities vary with the Master DCS.\nFor ONLINE config. via service bus follow handling "
         "instructions.",
         {22, 40, 230, 20}},
        {plat::Ctl::CheckBox, app::IDC_CONFIG_ANALOG_VALUES,
         "Show analog online value in the list view (right). The refresh rate could be 15 up to 60 (depends on the "
         "system)",
         {10, 68, 242, 26},
         BS_MULTILINE},
        {plat::Ctl::Static, app::IDC_CONFIG_STATUS, "", {22, 96, 230, 8}},
        {plat::Ctl::Static, app::IDC_CONFIG_TYPES, "types: 1Y08, 6Y05, 6Y06,and 6Y08 \n(with Comm Units firmware >= 5.00)", {22, 96, 230, 18}, plat::kHidden},
        {plat::Ctl::DefPushButton, IDOK, "OK", {75, 126, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {137, 126, 50, 14}, plat::kHidden},
    }};

// Stands after the template because objects of one source file are initialised in the order of
// their definition.
const plat::DialogTemplateRegistration kRegisterConfigMode(kConfigModeTemplate);

}  // namespace

BEGIN_MESSAGE_MAP(CConfigModeDlg, CDialog)
ON_BN_CLICKED(app::IDC_CONFIG_RUNSWAP, OnClickedBox)
ON_BN_CLICKED(app::IDC_CONFIG_ANALOG_VALUES, OnClickedBox)
END_MESSAGE_MAP()

CConfigModeDlg::CConfigModeDlg(CWnd* pParent, int* pRunswap, int*, int, BOOL marksPresent)
    : CDialog(app::IDD_CONFIG_MODE, pParent), m_pRunswap(pRunswap), m_bMarksPresent(marksPresent) {
    // Brings the flag to 0 or 1, the two states of a plain check box: a caller's 4 becomes 1, and
    // a null pointer counts as off.
    m_bRunswap = pRunswap != nullptr && *pRunswap != 0 ? 1 : 0;
    const CQelRemoteDTMApp* app = GetApp();
    m_bShowAnalogValues = app != nullptr && app->GetShowAnalogValues() ? 1 : 0;
}

void CConfigModeDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, app::IDC_CONFIG_RUNSWAP, m_bRunswap);
    DDX_Check(pDX, app::IDC_CONFIG_ANALOG_VALUES, m_bShowAnalogValues);
}

BOOL CConfigModeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CenterDialog(this);
    OnClickedBox();
    const CQelRemoteDTMApp* app = GetApp();
    // One common bit is enough to lock the box: 0x04 & 0xAC gives 0x04 and disables it, while 0x01
    // & 0xAC gives 0 and leaves it usable. Stand-alone the mask is not looked at.
    if (app != nullptr && !app->IsStandalone() && (app->GetFdtApplication() & app::kNoRunswapChangeApplications) != 0) {
        if (CWnd* box = GetDlgItem(app::IDC_CONFIG_RUNSWAP)) box->EnableWindow(FALSE);
    }
    return TRUE;
}

void CConfigModeDlg::OnClickedBox() { UpdateData(TRUE); }

void CConfigModeDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    // Switching Runswap off makes the marks final: the user confirms it first.
    if (m_bRunswap == 0 && m_bMarksPresent &&
        MessageBoxIds(this, ui::ids::IDS_CAPTION_ATTENTION, IDS_RUNSWAP_OFF_COMMITS, MB_OKCANCEL, MB_ICONERROR) == IDCANCEL) {
        // Leaves before the first write, so neither the application nor the caller sees a
        // half-accepted change.
        return;
    }
    if (CQelRemoteDTMApp* app = GetApp()) app->SetShowAnalogValues(m_bShowAnalogValues);
    // With a null pointer the Runswap choice is dropped, but the setting for analog values has
    // still been stored.
    if (m_pRunswap != nullptr) *m_pRunswap = m_bRunswap;
    EndDialog(IDOK);
}
