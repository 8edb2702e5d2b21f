#pragma once
// The module data dialogs of the two- and three-channel switch amplifiers: CSwitchAmp2DataDlg
// (IDD 106) and CSwitchAmp3DataDlg (IDD 107), the frame of CModulDataDlg with one row per
// input channel: channel TAG, input logic ("closed contact =" 1 or 0), operating mode, error
// mode (changeable only in firmware-6 mode), line fault detection and "Extended...", which
// opens the digital channel dialog on the channel's working copy.

#include "dialogs/ModulDataDlg.h"
#include "model/Channel.h"

namespace dialogs {
constexpr UINT IDD_SWITCH_AMP2 = 106;
constexpr UINT IDD_SWITCH_AMP3 = 107;
enum SwitchAmpControl : int {
    IDC_SA_INPUT_LABEL = 1371,     // + i: "Input 1 (K0):" ...
    IDC_SA_LOGIC_CLOSED_1 = 1132,  // + 2i: a closed contact reads 1 (input logic 0)
    IDC_SA_LOGIC_CLOSED_0 = 1133,  // + 2i: a closed contact reads 0 (input logic 1)
    IDC_SA_OPERATING_MODE = 1801,  // + i
    IDC_SA_ERROR_MODE = 1810,      // + i
};
}  // namespace dialogs

class CSwitchAmpDataDlg : public CModulDataDlgOf<CBinChannel> {
public:
    CSwitchAmpDataDlg(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, int focusId,
                      int channels);

protected:
    BOOL OnInitDialog() override;
    void UpdateChannelControls() override;
    void TakeChannelControls() override;
    void OnExtended(int channel) override;
};

class CSwitchAmp2DataDlg : public CSwitchAmpDataDlg {
public:
    CSwitchAmp2DataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, CChannel* pChannel,
                       int focusId);
};

class CSwitchAmp3DataDlg : public CSwitchAmpDataDlg {
public:
    CSwitchAmp3DataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, CChannel* pChannel,
                       int focusId);
};
