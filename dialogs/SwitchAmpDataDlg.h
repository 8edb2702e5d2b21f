#pragma once
// The module data dialogs of the two- and three-channel switch amplifiers: CSwitchAmp2DataDlg
// (IDD 106) and CSwitchAmp3DataDlg (IDD 107), the frame of CModulDataDlg with one row per
// input channel: channel TAG, input logic ("closed contact =" 1 or 0), operating mode, error
// mode (changeable only in firmware-6 mode), line fault detection and "Extended...", which
// opens the digital channel dialog on the channel's working copy.

#include "dialogs/BinaryRowsDlg.h"

namespace dialogs {
constexpr UINT IDD_SWITCH_AMP2 = 106;
constexpr UINT IDD_SWITCH_AMP3 = 107;
enum SwitchAmpControl : int {
    IDC_SA_INPUT_LABEL = IDC_BR_LABEL,
    IDC_SA_LOGIC_CLOSED_1 = IDC_BR_LOGIC_1,
    IDC_SA_LOGIC_CLOSED_0 = IDC_BR_LOGIC_0,
    IDC_SA_OPERATING_MODE = IDC_BR_OPERATING_MODE,
    IDC_SA_ERROR_MODE = IDC_BR_ERROR_MODE,
};
}  // namespace dialogs

class CSwitchAmpDataDlg : public CBinaryRowsDlgOf<CBinChannel> {
public:
    CSwitchAmpDataDlg(const dialogs::BinaryRowsLayout& layout, CWnd* pParent, CWnd* pOpener, CModulList* pModulList,
                      CModul* pModul, int focusId);

protected:
    void UpdateRowRules() override;
    unsigned GetExtendedOptions(int row) const override;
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
