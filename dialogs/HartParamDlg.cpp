/*
 * Edits two numbers on behalf of a caller. The constructor copies the caller's values into
 * members, the data exchange moves them between members and edits and checks their ranges, and
 * OnOK writes them back through the pointers. Both pointers are read on construction and written
 * on OK, so they must be non-null and outlive the dialog.
 */
#include "dialogs/HartParamDlg.h"

#include "dialogs/EditFilters.h"
#include "platform/ui/Controls.h"

namespace {

using plat::Ctl;

const plat::DialogTemplate kHartParamTemplate = {dialogs::IDD_HART_PARAM,
                                                 "HART Parameters",
                                                 {0, 0, 170, 62},
                                                 "MS Sans Serif",
                                                 8,
                                                 0,
                                                 {
                                                     {Ctl::Static, 1358, "Preambles:", {7, 10, 45, 8}},
                                                     {Ctl::Edit, dialogs::IDC_HP_PREAMBLES, "", {55, 8, 40, 12}},
                                                     {Ctl::Static, 1359, "Retries:", {7, 28, 45, 8}},
                                                     {Ctl::Edit, dialogs::IDC_HP_RETRIES, "", {55, 26, 40, 12}},
                                                     {Ctl::DefPushButton, IDOK, "OK", {113, 7, 50, 14}},
                                                     {Ctl::PushButton, IDCANCEL, "Cancel", {113, 24, 50, 14}},
                                                 }};
// Stays below the template: objects at namespace scope in one file are initialised in order of
// definition.
const plat::DialogTemplateRegistration kRegisterHartParam(kHartParamTemplate);

// One digit more than 255 needs, so 1000 fits this limit and is left to the range check.
constexpr int kMaxDigits = 4;

}  // namespace

BEGIN_MESSAGE_MAP(CHartParamDlg, CDialog)
ON_EN_CHANGE(dialogs::IDC_HP_PREAMBLES, OnChangePreambles)
ON_EN_CHANGE(dialogs::IDC_HP_RETRIES, OnChangeRetries)
END_MESSAGE_MAP()

CHartParamDlg::CHartParamDlg(CWnd* pParent, UINT* pPreambles, UINT* pRetries)
    : CDialog(dialogs::IDD_HART_PARAM, pParent),
      m_pPreambles(pPreambles),
      m_pRetries(pRetries),
      m_nPreambles(*pPreambles),
      m_nRetries(*pRetries) {}

void CHartParamDlg::DoDataExchange(CDataExchange* pDX) {
    using namespace dialogs;
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_HP_PREAMBLES, m_nPreambles);
    // Each check directly follows its field's transfer, so that a refusal returns the user to that
    // field.
    DDV_MinMaxUInt(pDX, m_nPreambles, 1, 255);
    DDX_Text(pDX, IDC_HP_RETRIES, m_nRetries);
    DDV_MinMaxUInt(pDX, m_nRetries, 0, 255);
}

void CHartParamDlg::OnChangePreambles() { using namespace dialogs; FilterEdit(*this, IDC_HP_PREAMBLES, EditChars::Digits, kMaxDigits); }

void CHartParamDlg::OnChangeRetries() { using namespace dialogs; FilterEdit(*this, IDC_HP_RETRIES, EditChars::Digits, kMaxDigits); }

void CHartParamDlg::OnOK() {
    // With 5 preambles and 300 retries the exchange fails: m_nPreambles is already 5, but neither
    // caller variable changes and the dialog stays open.
    if (!UpdateData(TRUE)) return;
    *m_pPreambles = m_nPreambles;
    *m_pRetries = m_nRetries;
    SetCancelPending();
    EndDialog(IDOK);
}

// Runs no data exchange, so an out-of-range entry cannot hold up Cancel.
void CHartParamDlg::OnCancel() {
    SetCancelPending();
    EndDialog(IDCANCEL);
}
