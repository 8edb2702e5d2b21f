#pragma once
// CBinOutDataDlg (IDD 132): the module data dialog of every binary output module, the relays
// and active outputs CModulBinOutA to F and the group variants. Eight output rows, of which the
// module's channel count are shown. The working copies are of the module's own channel class
// (CBinOutDataDlgOf<CAdvBinChannel> for the modules with line-fault limits, which the digital
// channel dialog shows and every copy, comparison and assignment keeps).
//
// By the type code's last two digits v: the "energize on" radios can be changed for v 5, 6, 8
// and 10 to 15; the LFD boxes are shown for v 8 and 10 to 15 when the module sends input data,
// and without input data OK clears every LFD flag. Reset sets the copies' binary part to its
// defaults and keeps their limits. Typing into TAG or Slot does not mark the module.

#include "dialogs/BinaryRowsDlg.h"

namespace dialogs {
constexpr UINT IDD_BIN_OUT = 132;
}  // namespace dialogs

template <class TChannel>
class CBinOutDataDlgOf : public CBinaryRowsDlgOf<TChannel> {
public:
    CBinOutDataDlgOf(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, CChannel* pChannel,
                     int focusId);

protected:
    void UpdateRowRules() override;
    void TakeChannelControls() override;
    unsigned GetExtendedOptions(int row) const override;
    void ResetChannelCopies() override;
    CModulFileInfo GetModulFileInfo() const override;

    int m_bHasInputData;
};

extern template class CBinOutDataDlgOf<CBinChannel>;
extern template class CBinOutDataDlgOf<CAdvBinChannel>;
