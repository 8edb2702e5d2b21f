#pragma once
// "Configuration Mode Settings" (IDD 234): switches the Runswap support (a configuration change
// while the PROFIBUS data exchange runs) and whether the list view shows the analog online values.
//
// Controls: check boxes 1871 (Runswap support) and 1872 (show analog values), the note texts, the
// default button OK and a hidden Cancel button, so that only OK, the close box and Escape remain;
// the last two close the dialog without writing anything.
//
// The dialog starts from the caller's Runswap flag and the application's show-analog-values
// setting. In frame operation with an FDT application of the bits 0xAC (parameterize, diagnosis,
// observe, force) the Runswap box is disabled. OK with Runswap switched off while the project
// holds Runswap marks asks 62282 first (Cancel keeps the dialog open); then it sets the
// application's show-analog-values setting and writes the Runswap flag back to the caller.

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

namespace app {

constexpr UINT IDD_CONFIG_MODE = 234;
constexpr int IDC_CONFIG_RUNSWAP = 1871;
constexpr int IDC_CONFIG_ANALOG_VALUES = 1872;
constexpr int IDC_CONFIG_TYPES = 1873;
constexpr int IDC_CONFIG_STATUS = 1874;
// The FDT applications under which the Runswap box cannot be changed.
constexpr int kNoRunswapChangeApplications = 0xAC;

}  // namespace app

class CConfigModeDlg : public CDialog, public CDlgGuard {
public:
    // pRunswap: the caller's Runswap flag, written on OK. The two values after it are not used;
    // marksPresent: a station of the project holds Runswap marks.
    CConfigModeDlg(CWnd* pParent, int* pRunswap, int* pUnused, int unused, BOOL marksPresent);

    int m_bRunswap = 0;
    int m_bShowAnalogValues = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnClickedBox();
    DECLARE_MESSAGE_MAP()

private:
    int* m_pRunswap;
    BOOL m_bMarksPresent;
};
