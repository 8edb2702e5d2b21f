#pragma once
// CDpParameterDlg (IDD 183, "DP-Parameter"): the PROFIBUS DP settings of a comm unit's coupler
// record: the DP mode bits, the advanced bus control and the advanced diagnosis parameters of
// firmware 6.19 and later. OK writes the record; Cancel leaves it as it was.
//
// Forced at construction: inside an FDT frame the DP mode bits 0 (module status area) and 1
// (status/command) are 0; always bit 2 (local control) and bit 4 (packed data) 0, bit 5 (by
// module) 1. OK writes bit 6 always set and keeps bit 7.

#include <array>

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

class CBkParameter;

namespace commUnit {

constexpr UINT IDD_DP_PARAMETER = 183;
constexpr int IDC_DP_MODE_BIT0 = 1733;  // bit n: 1733 + n, n = 0..6
constexpr int IDC_DP_DIAG_ON_ERROR = 1740;
constexpr int IDC_DP_ADVANCED_BUS_CONTROL = 1746;
constexpr int IDC_DP_ADV_DIAG_GROUP = 1937;
constexpr int IDC_DP_ADD_MODUL_DIAG = 1938;
constexpr int IDC_DP_DIAG_OFFSET_LABEL = 1939;
constexpr int IDC_DP_DIAG_OFFSET_SPIN = 1940;
constexpr int IDC_DP_DIAG_OFFSET = 1941;
constexpr int IDC_DP_IDENT_LABEL = 1386;
constexpr int IDC_DP_LOCAL_CONTROL_BUTTON = 1541;

}  // namespace commUnit

class CDpParameterDlg : public CDialog, public CDlgGuard {
public:
    CDpParameterDlg(CWnd* pParent, CBkParameter* pBkParameter);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDeltaposOffset(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    CBkParameter* m_pBkParameter;
    std::array<int, 4> m_anAreaOffsets{};  // integer input and output offsets
    std::array<int, 4> m_anAreaLengths{};  // integer input and output lengths
    std::array<int, 7> m_abDpMode{};
    int m_bAdvancedBusControl = 0;
    int m_bDiagOnErrorOnly = 0;
    int m_nDiagModulOffset = 0;
    int m_bAddModulDiag = 0;
};
