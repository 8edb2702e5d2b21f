#pragma once
// COutputIsolatorDataDlg (IDD 239): the module data dialog of the analog output isolators
// CModulOutputIsolatorA (one channel) and CModulOutputIsolatorB (four channels). The frame of
// CModulDataDlg with a tab per channel over one set of channel controls: channel TAG, operating
// and error mode, "Extended..." (the extended analog parameters), scaling in bits with status,
// line-fault detection (one-channel modules only), the minimum current (0 to 4 mA) and HART on,
// "with Scan" and "Options..." (preambles and retries) on HART variants.
//
// Leaving a tab, OK and Save store the shown channel into its working copy; a minimum current
// above 4 mA refuses that store (the tab stays) until it is corrected. The scale limits go into
// the shown copy as their fields lose the focus. Outside firmware-6 mode "with Status" and HART
// on are greyed and "with Scan" is hidden, while "Options..." stays usable. Reset turns HART off
// on the variants whose type code ends in 1, 3 or 4. Every channel keeps its own LFD flag, also
// the shown one of a four-channel module after a Load.

#include "dialogs/AnalogChannelFields.h"
#include "dialogs/ChannelTabs.h"
#include "dialogs/ModulDataDlg.h"
#include "model/AnalogChannel.h"

namespace dialogs {
constexpr UINT IDD_OUTPUT_ISOLATOR = 239;
enum OutputIsolatorControl : int {
    IDC_OI_CHANNEL_TAG = 1023,
    IDC_OI_CHANNEL_ACTIVE = 1908,
    IDC_OI_OPERATING_MODE = 1801,
    IDC_OI_ERROR_MODE = 1810,
    IDC_OI_EXTENDED = 1544,
    IDC_OI_WITH_STATUS = 1758,
    IDC_OI_SCALE_BEGIN = IDC_SCALE_BEGIN,
    IDC_OI_SCALE_END = IDC_SCALE_END,
    IDC_OI_LFD = 1048,
    IDC_OI_MIN_CURRENT_LABEL = 1341,
    IDC_OI_MIN_CURRENT = 1596,
    IDC_OI_MIN_CURRENT_UNIT = 1288,
    IDC_OI_HART_GROUP = 1931,
    IDC_OI_HART_ON = 1930,
    IDC_OI_HART_SCAN = 1932,
    IDC_OI_HART_OPTIONS = 1554,
};
}  // namespace dialogs

class COutputIsolatorDataDlg : public CModulDataDlgOf<CCurrentOutputChannel> {
public:
    // pChannel: the channel whose tab is shown first (0 or none of the module's: the first).
    COutputIsolatorDataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, CChannel* pChannel,
                           int focusId);

    // Direction 1: checks the minimum current and stores the controls into the shown channel's
    // copy (FALSE when refused); 0: the controls from the shown channel's copy.
    BOOL ExchangeChannel(int direction);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void UpdateChannelControls() override;
    BOOL StoreShownChannel() override;
    void CopyChannelsFromModul() override;
    void AssignChannelsToModul() override;

    afx_msg void OnSelChangeTab(NMHDR* header, LRESULT* result);
    afx_msg void OnCheckLfd();
    afx_msg void OnCheckHartOn();
    afx_msg void OnCheckHartScan();
    afx_msg void OnExtendedChannel();
    afx_msg void OnHartOptions();
    afx_msg void OnResetIsolator();
    afx_msg void OnChangeMinCurrent();
    afx_msg void OnChangeChannelTag();
    afx_msg void OnChangeScaleBegin();
    afx_msg void OnChangeScaleEnd();
    afx_msg void OnKillFocusScaleBegin();
    afx_msg void OnKillFocusScaleEnd();
    DECLARE_MESSAGE_MAP()

private:
    CCurrentOutputChannel& Shown() { return m_aChannel.at(size_t(m_tabs.Shown())); }
    // The values of the controls bound to the shown copy, from it.
    void TakeShownValues();
    bool IsFw6() const;

    dialogs::CChannelTabs m_tabs;
    CChannel* m_pInitialChannel;
    CString m_strChannelTag;
    int m_bLfdOn = 1;
    int m_bWithStatus = 0;
    int m_bChannelActive = 1;
    int m_bHartOn = 0;
    int m_bWithScan = 0;
    float m_fMinCurrent = 1.0f;
    bool m_bFilling = false;
};
