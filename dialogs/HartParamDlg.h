#pragma once
// CHartParamDlg (IDD 207, "HART Parameters"): the number of preambles a HART request to the
// field device carries (1..255) and the number of retries (0..255) of one HART channel. It works
// on the caller's variables: IDOK means both were written, IDCANCEL that they were not touched.

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

namespace dialogs {
constexpr UINT IDD_HART_PARAM = 207;
enum HartParamControl : int {
    IDC_HP_PREAMBLES = 1646,
    IDC_HP_RETRIES = 1647,
};
}  // namespace dialogs

class CHartParamDlg : public CDialog, public CDlgGuard {
public:
    CHartParamDlg(CWnd* pParent, UINT* pPreambles, UINT* pRetries);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnChangePreambles();
    afx_msg void OnChangeRetries();
    DECLARE_MESSAGE_MAP()

private:
    UINT* m_pPreambles;
    UINT* m_pRetries;
    UINT m_nPreambles;
    UINT m_nRetries;
};
