#pragma once
// CDigitalChannelDlg (IDD 203, "Digital channel"): the extended parameters of one binary
// channel: ON and OFF delay (0..60000 ms, spin buttons in 5 ms steps), the substitute and the
// simulation value and status, and for channels that have them the line-fault limits, shown
// but not edited. It works on the caller's variables: IDOK means they were written, IDCANCEL
// that they were not touched. The option bits (dialogs::DigitalOption) hide or disable controls.

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

namespace dialogs {
constexpr UINT IDD_DIGITAL_CHANNEL = 203;
enum DigitalChannelControl : int {
    IDC_DC_DELAY_ON_LABEL = 1875,
    IDC_DC_DELAY_ON = 1625,
    IDC_DC_DELAY_ON_SPIN = 1830,
    IDC_DC_DELAY_OFF_LABEL = 1876,
    IDC_DC_DELAY_OFF = 1626,
    IDC_DC_DELAY_OFF_SPIN = 1833,
    IDC_DC_SUBST_DATA0 = 1150,
    IDC_DC_SUBST_DATA1 = 1151,
    IDC_DC_SUBST_OK = 1156,
    IDC_DC_SUBST_INVALID = 1157,
    IDC_DC_SIM_DATA0 = 1152,
    IDC_DC_SIM_DATA1 = 1153,
    IDC_DC_SIM_OK = 1154,
    IDC_DC_SIM_INVALID = 1155,
    IDC_DC_LFD_GROUP = 1936,
    IDC_DC_BREAK_LABEL = 1877,
    IDC_DC_BREAK = 1627,
    IDC_DC_BREAK_SPIN = 1831,
    IDC_DC_SHORT_LABEL = 1878,
    IDC_DC_SHORT = 1628,
    IDC_DC_SHORT_SPIN = 1834,
};
}  // namespace dialogs

class CDigitalChannelDlg : public CDialog, public CDlgGuard {
public:
    // Without line-fault limits (option bit 0x8000 is cleared).
    CDigitalChannelDlg(CWnd* pParent, double* pSimulationValue, double* pFailSafeValue, unsigned* pDelayOn,
                       unsigned* pDelayOff, int* pSimulationStatus, int* pFailSafeStatus, unsigned options);
    // With the limits (mA), shown under option bit 0x8000 and written back unchanged.
    CDigitalChannelDlg(CWnd* pParent, double* pSimulationValue, double* pFailSafeValue, unsigned* pDelayOn,
                       unsigned* pDelayOff, int* pSimulationStatus, int* pFailSafeStatus, unsigned options,
                       double* pLineBreakLimit, double* pShortCircuitLimit);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnDeltaposDelayOn(NMHDR* header, LRESULT* result);
    afx_msg void OnDeltaposDelayOff(NMHDR* header, LRESULT* result);
    afx_msg void OnKillfocusDelay();
    DECLARE_MESSAGE_MAP()

private:
    void Step(unsigned& delay, NMHDR* header, LRESULT* result);
    void Show(int id, BOOL show);
    void Enable(int id, BOOL enable);

    double* m_pSimulationValue;
    double* m_pFailSafeValue;
    unsigned* m_pDelayOn;
    unsigned* m_pDelayOff;
    int* m_pSimulationStatus;
    int* m_pFailSafeStatus;
    double* m_pLineBreakLimit = nullptr;
    double* m_pShortCircuitLimit = nullptr;
    unsigned m_nOptions;
    unsigned m_nDelayOn;
    unsigned m_nDelayOff;
    double m_dLineBreakLimit = 0.0;
    double m_dShortCircuitLimit = 0.0;
};
