#pragma once
// CCounterDataDlg (IDD 108): the module data dialog of the counter / frequency converter
// CModulCounter (1003, 1103, 1203, 1303). The frame of CModulDataDlg with a tab per analog
// channel (the counter has one) holding the input's settings: operating and error mode,
// scaling in bits with status, line-fault detection with its delay, the internal operating mode
// (the first channel's measurement method), the pre-divider (the module keeps it minus 1) and
// the begin of range and full scale of the frequency, and two "Extended" buttons that open the
// extended analog parameters of the frequency value (the first channel) and of the counter value
// (the second channel's substitute and simulation values).
//
// A new operating mode is checked when it leads into another pair of modes (0/1, 2/3, 4/5,
// 8/9): the 28-bit modes 6 and 7 are refused; under an online frame application or a data lock
// no other pair is allowed; on a Modbus station the larger input area must be free; elsewhere
// the station's PROFIBUS limits must hold. A refused mode puts the last accepted one back.
// Typing into the LFD delay, pre-divider, range, full scale and channel TAG marks the module
// modified. The working copies are stored from the controls only on a tab change, OK and Save;
// the second channel mirrors the first but for its own substitute and simulation values.

#include "dialogs/AnalogChannelFields.h"
#include "dialogs/ChannelTabs.h"
#include "dialogs/MemberDomains.h"
#include "dialogs/ModulDataDlg.h"
#include "model/AnalogChannel.h"

class CModulCounter;

namespace dialogs {
constexpr UINT IDD_COUNTER = 108;
enum CounterControl : int {
    IDC_CT_CHANNEL_TAG = 1023,
    IDC_CT_CHANNEL_ACTIVE = 1908,
    IDC_CT_OPERATING_MODE = 1801,
    IDC_CT_ERROR_MODE = 1810,
    IDC_CT_WITH_STATUS = 1758,
    IDC_CT_SCALE_BEGIN = IDC_SCALE_BEGIN,
    IDC_CT_SCALE_END = IDC_SCALE_END,
    IDC_CT_LFD = 1048,
    IDC_CT_LFD_DELAY_LABEL = 1248,
    IDC_CT_LFD_DELAY = 1585,
    IDC_CT_LFD_DELAY_UNIT = 1249,
    IDC_CT_EXTENDED_FREQ = 1544,
    IDC_CT_EXTENDED_COUNTER = 1545,
    IDC_CT_MODE = 1064,
    IDC_CT_PRE_DIVIDER_LABEL = 1338,
    IDC_CT_PRE_DIVIDER = 1038,
    IDC_CT_BEGIN_LABEL = 1335,
    IDC_CT_BEGIN = 1027,
    IDC_CT_BEGIN_UNIT = 1245,
    IDC_CT_FULL_SCALE_LABEL = 1336,
    IDC_CT_FULL_SCALE = 1026,
    IDC_CT_FULL_SCALE_UNIT = 1198,
    IDC_CT_COUNTER_LIMIT = 1037,
};
constexpr UINT IDS_MODE_NOT_SUPPORTED = 62065;  // "This mode would not be supported."
constexpr UINT IDS_MODE_PROTECTED = 64702;      // "The operating mode cannot be altered. ..."
constexpr UINT IDS_MODE_FRAME_DENIED = 64704;   // "It is NOT possible to change the operating mode ..."
}  // namespace dialogs

class CCounterDataDlg : public CModulDataDlgOf<CAdvAnalogChannel, CChannelTabsDlg> {
public:
    CCounterDataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, CChannel* pChannel,
                    int focusId);

protected:
    // Every tab shows the first channel.
    CAdvAnalogChannel& ShownCopy() override { return m_aChannel.at(0); }
    void TakeOwnValues() override;
    // The field checks, in the order LFD delay, pre-divider, full scale, begin of range.
    BOOL CheckShownChannel() override;
    BOOL StoreOwnValues(CAnalogChannel& copy) override;
    void DoDataExchange(CDataExchange* pDX) override;
    void ExchangeOwnFields(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void UpdateChannelControls() override;
    void CopyChannelsFromModul() override;
    bool ChannelsEqualModul() const override;
    void AssignChannelsToModul() override;
    bool OwnValuesDiffer() const override;
    void ApplyOwnValues() override;

    afx_msg void OnModeChange();
    afx_msg void OnCheckLfd();
    afx_msg void OnExtendedFreq();
    afx_msg void OnExtendedCounter();
    afx_msg void OnResetCounter();
    afx_msg void OnChangeLfdDelay();
    afx_msg void OnChangePreDivider();
    afx_msg void OnChangeBegin();
    afx_msg void OnChangeFullScale();
    afx_msg void OnKillFocusLfdDelay();
    afx_msg void OnKillFocusPreDivider();
    afx_msg void OnKillFocusBegin();
    afx_msg void OnKillFocusFullScale();
    DECLARE_MESSAGE_MAP()

private:
    CModulCounter& Counter() const;
    // The mode combo shows the mode (no selection for a mode without an item).
    void ShowMode(int mode);
    // Shows and hides the controls of the mode the combo shows, and the unit labels.
    void ShowModeControls();
    // The field checks, each as on leaving its field: FALSE (message shown, focus back, the
    // error flag set) when refused.
    BOOL CheckLfdDelay();
    BOOL CheckPreDivider();
    BOOL CheckFullScale();
    BOOL CheckBegin();
    // The bounds of the range fields: the members' domains within the dialog's rules.
    dialogs::FieldBounds FullScaleBounds() const;
    dialogs::FieldBounds BeginBounds() const;
    void MarkModified();

    CAdvAnalogChannel m_channel2;  // working copy of the module's second channel
    float m_fFullScale = 0.0f;
    float m_fRangeBegin = 0.0f;
    UINT m_nPreDivider = 1;
    UINT m_nLfdDelay = 0;
    int m_nAcceptedMode = 0;
};
