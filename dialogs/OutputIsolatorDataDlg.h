#pragma once
// COutputIsolatorDataDlg (IDD 239): the module data dialog of the analog output isolators
// CModulOutputIsolatorA (one channel) and CModulOutputIsolatorB (four channels). The tabbed
// analog HART dialog (AnalogHartTabsDlg.h) with line-fault detection on one-channel modules
// only and the minimum current (0 to 4 mA).
//
// A minimum current outside 0 to 4 mA, or a field without a number, is refused as the field
// loses the focus and at every store, in one box: the refusal keeps the store of the shown channel back (tab, OK, Save; the tab stays)
// until it is corrected. Outside firmware-6 mode "with Status" and HART on are greyed and "with
// Scan" is hidden, while "Options..." stays usable. Reset turns HART off on the variants whose
// type code ends in 1, 3 or 4. Every channel keeps its own LFD flag, also the shown one of a
// four-channel module after a Load.

#include "dialogs/AnalogHartTabsDlg.h"

namespace dialogs {
constexpr UINT IDD_OUTPUT_ISOLATOR = 239;
enum OutputIsolatorControl : int {
    IDC_OI_CHANNEL_TAG = IDC_AH_CHANNEL_TAG,
    IDC_OI_CHANNEL_ACTIVE = IDC_AH_CHANNEL_ACTIVE,
    IDC_OI_OPERATING_MODE = IDC_AH_OPERATING_MODE,
    IDC_OI_ERROR_MODE = IDC_AH_ERROR_MODE,
    IDC_OI_EXTENDED = IDC_AH_EXTENDED,
    IDC_OI_WITH_STATUS = IDC_AH_WITH_STATUS,
    IDC_OI_SCALE_BEGIN = IDC_SCALE_BEGIN,
    IDC_OI_SCALE_END = IDC_SCALE_END,
    IDC_OI_LFD = IDC_AH_LFD,
    IDC_OI_MIN_CURRENT_LABEL = 1341,
    IDC_OI_MIN_CURRENT = 1596,
    IDC_OI_MIN_CURRENT_UNIT = 1288,
    IDC_OI_HART_GROUP = IDC_AH_HART_GROUP,
    IDC_OI_HART_ON = IDC_AH_HART_ON,
    IDC_OI_HART_SCAN = IDC_AH_HART_SCAN,
    IDC_OI_HART_OPTIONS = IDC_AH_HART_OPTIONS,
};
}  // namespace dialogs

class COutputIsolatorDataDlg : public CAnalogHartTabsDlgOf<CCurrentOutputChannel> {
public:
    // pChannel: the channel whose tab is shown first (0 or none of the module's: the first).
    COutputIsolatorDataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, CChannel* pChannel,
                           int focusId);

protected:
    void FillOwnLists() override;
    ExtendedSetup GetExtendedSetup() const override;
    bool ResetsHartOff(int typ) const override;
    void HartOnRule() override;
    void ExchangeFamilyFields(CDataExchange* pDX) override;
    void TakeFamilyValues() override;
    BOOL CheckShownChannel() override;
    BOOL StoreFamilyValues(CAnalogHartChannel& copy) override;
    void UpdateOwnControls() override;

    afx_msg void OnCheckLfd();
    afx_msg void OnChangeMinCurrent();
    afx_msg void OnKillFocusMinCurrent();
    DECLARE_MESSAGE_MAP()

private:
    BOOL CheckMinCurrent();

    float m_fMinCurrent = 1.0f;
};
