#pragma once
// CAnalogExtParamDlg (IDD 206, "Extended Parameter Set for Analog Channels"): the extended
// parameters of one analog channel: the substitute and the simulation value (in %, or counts in
// counter mode), each with its "with Status" flag and four status bits, the analog filter and
// the minimum and maximum analog value in bits. It works on the caller's variables: IDOK means
// they were written, IDCANCEL that they were not touched. The option bits
// (dialogs::AnalogExtOption) make controls read-only, hidden or disabled; the visible status
// bits choose which bit boxes a checked "with Status" shows; the label ids replace the texts of
// the bit boxes (bit 1 always reads "Data invalid").

#include <span>

#include "dialogKit/DlgGuard.h"
#include "dialogs/MemberDomains.h"
#include "platform/ui/Dialog.h"

class CAnalogChannel;

namespace dialogs {
constexpr UINT IDD_ANALOG_EXT_PARAM = 206;
enum AnalogExtControl : int {
    IDC_AE_FILTER = 1650,
    IDC_AE_MIN = 1651,
    IDC_AE_MAX = 1652,
    IDC_AE_SUBST_LABEL = 1342,
    IDC_AE_SUBST_VALUE = 1648,
    IDC_AE_SUBST_WITH_STATUS = 1753,
    IDC_AE_SUBST_BIT0 = 1754,  // + bit
    IDC_AE_SIM_LABEL = 1343,
    IDC_AE_SIM_VALUE = 1649,
    IDC_AE_SIM_WITH_STATUS = 1759,
    IDC_AE_SIM_BIT0 = 1760,  // + bit
};
enum AnalogExtOption : unsigned {
    kFilterReadOnly = 0x001,
    kMinReadOnly = 0x002,
    kMaxReadOnly = 0x004,
    kHideSubstituteValue = 0x010,
    kHideSubstituteStatus = 0x020,  // "with Status" and its bits
    kSimulationValueReadOnly = 0x040,
    kDisableSimulationStatus = 0x080,  // "with Status" and its bits
    kCounterMode = 0x100,              // "Counter value:", 0..4294967295 (as far as the member holds
                                       // it), digits only, 11 characters
};
constexpr UINT IDS_COUNTER_VALUE = 62904;  // "Counter value:"

// The nine values of an analog channel the dialog edits.
struct AnalogExtValues {
    double simulation = 0.0;
    double failSafe = 0.0;
    UINT minimum = 0;
    UINT maximum = 0;
    UINT filter = 0;
    int failSafeWithStatus = 0;
    int simulationWithStatus = 0;
    UINT failSafeStatus = 0;
    UINT simulationStatus = 0;
    bool operator==(const AnalogExtValues&) const = default;
};
AnalogExtValues ExtValuesOf(const CAnalogChannel& channel);
// The members the substitute and the simulation value go into: the dialog takes a value as the
// member keeps it, within the member's bounds and its own.
struct AnalogExtDomains {
    modules::MemberDomain simulation = kAnyNumber;
    modules::MemberDomain failSafe = kAnyNumber;
};
// All nine values into the channel.
void ApplyExtValues(const AnalogExtValues& values, CAnalogChannel& channel);
// Runs the dialog on the values: true when OK wrote them.
bool EditAnalogExt(CWnd* parent, AnalogExtValues& values, int options, int visibleStatusBits,
                   std::span<const UINT> labelIds, const AnalogExtDomains& domains = {});
}  // namespace dialogs

class CAnalogExtParamDlg : public CDialog, public CDlgGuard {
public:
    CAnalogExtParamDlg(CWnd* pParent, double* pSimulationValue, double* pFailSafeValue, UINT* pMinValue,
                       UINT* pMaxValue, UINT* pFilter, int* pFailSafeWithStatus, int* pSimulationWithStatus,
                       UINT* pFailSafeStatus, UINT* pSimulationStatus, int options, int visibleStatusBits,
                       const UINT* pLabelIds, int labelCount);

    void SetValueDomains(const dialogs::AnalogExtDomains& domains) { m_domains = domains; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnSubstituteWithStatus();
    afx_msg void OnSimulationWithStatus();
    afx_msg void OnChangeSubstituteValue();
    afx_msg void OnChangeSimulationValue();
    afx_msg void OnChangeFilter();
    afx_msg void OnChangeMin();
    afx_msg void OnChangeMax();
    afx_msg void OnKillFocusMin();
    afx_msg void OnKillFocusMax();
    DECLARE_MESSAGE_MAP()

private:
    // The bit boxes of the group from the first id: the visible ones shown while the flag is set.
    void ShowStatusBits(int firstBitId, int withStatus);
    void OnWithStatus(int firstBitId, const int& withStatus);
    void FilterValue(int id);
    BOOL SkipFieldCheck() const;
    // The minimum/maximum checks of the fields: FALSE after the box that says why, the focus back
    // on the field. NaN (a field without a number) is refused as a value out of range.
    BOOL CheckMax(double value);
    BOOL CheckMin(double value);
    // The pair as the fields hold it after the data exchange, told by the same checks.
    BOOL CheckPair();

    double* m_pSimulationValue;
    double* m_pFailSafeValue;
    UINT* m_pMinValue;
    UINT* m_pMaxValue;
    UINT* m_pFilter;
    int* m_pFailSafeWithStatus;
    int* m_pSimulationWithStatus;
    UINT* m_pFailSafeStatus;
    UINT* m_pSimulationStatus;
    int m_nOptions;
    int m_nVisibleStatusBits;
    const UINT* m_pLabelIds;
    int m_nLabelCount;
    dialogs::AnalogExtDomains m_domains;

    double m_dSimulationValue;
    double m_dFailSafeValue;
    UINT m_nMinValue;
    UINT m_nMaxValue;
    UINT m_nFilter;
    int m_bFailSafeWithStatus;
    int m_bSimulationWithStatus;
    int m_abFailSafeBit[4];
    int m_abSimulationBit[4];
};
