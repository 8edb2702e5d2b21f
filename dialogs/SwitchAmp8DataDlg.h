#pragma once
// CSwitchAmp8DataDlg (IDD 208): the module data dialog of the eight-channel switch amplifier.
// Eight input rows, each with a contact mode list ("Initiator", "24 Volt", "5 Volt") before the
// input logic; a row's LFD check box is shown only while its contact mode is "Initiator"
// (hiding it leaves the flag as it is). Below firmware 6 the error modes are greyed; the digital
// channel dialog offers every control.

#include "dialogs/BinaryRowsDlg.h"

namespace dialogs {
constexpr UINT IDD_SWITCH_AMP8 = 208;
}  // namespace dialogs

class CSwitchAmp8DataDlg : public CBinaryRowsDlgOf<CBinChannel> {
public:
    CSwitchAmp8DataDlg(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, CChannel* pChannel,
                       int focusId);

protected:
    void UpdateRowRules() override;
    unsigned GetExtendedOptions(int row) const override;

    afx_msg void OnContactModeChange(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    // The contact mode rule of row i.
    void ShowLfdByContactMode(int row);
};
