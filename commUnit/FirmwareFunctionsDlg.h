#pragma once
// CFirmwareFunctionsDlg (IDD 304, "firmware depended device functions"): the device functions
// of a PROFIBUS comm unit in a grid (description, lowest firmware) with a check box over column
// 0 of each row. The chosen functions always form the set one firmware level offers: checking a
// function checks every function of its level and below; unchecking one leaves only the
// functions below its level. The minimum firmware field shows the level the boxes give.
//
// OK stores the minimum firmware minor number and the function word 0x8000 | bits (bit n:
// function n chosen); Cancel stores nothing.

#include <vector>

#include "model/DeviceFunctions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace commUnit {

constexpr UINT IDD_FIRMWARE_FUNCTIONS = 304;
constexpr int IDC_FW_FAMILY = 1633;
constexpr int IDC_FW_GRID = 1944;
constexpr int IDC_FW_MINOR = 1946;
constexpr int IDC_FW_BOX0 = 1951;  // box of function i: 1951 + i (1951-1970)
constexpr int kFwBoxCount = 20;
// The word's mark of a valid selection.
constexpr int kFunctionsValid = 0x8000;

}  // namespace commUnit

class CFirmwareFunctionsDlg : public CDialog {
public:
    CFirmwareFunctionsDlg(CWnd* pParent, int* pMinFwRevision, int* pFwSpecFunctions, const CString& fwFamily,
                          BOOL readOnly);
    // The table service without a window.
    explicit CFirmwareFunctionsDlg(const CString& fwFamily);

    // The largest minimum minor number among the functions whose bits are set; 0 when none.
    static unsigned MinorFromFunctions(unsigned bits) { return unsigned(model::MinorFromFunctions(bits)); }
    // The firmware family of a comm unit's type code: x03 "4", x05 "6", x07 "7", x11 "1", else "6".
    static CString FamilyText(int typ);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnFunctionBox(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    void FillRows();

    int* m_pMinFwRevision = nullptr;
    int* m_pFwSpecFunctions = nullptr;
    int m_bReadOnly = 0;
    CString m_strFwFamily;
    CMSFlexGrid m_grid;
    unsigned m_nMinFwMinor = 0;
    std::vector<model::DeviceFunction> m_functions;
};
