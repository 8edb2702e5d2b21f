/*
 * Sets up the output module dialog's template at start-up and supplies the rules in which the
 * module types differ. The row base class fills and reads the controls and calls the overrides
 * here, which decide by the type code's last two digits and by the input-data flag read in the
 * constructor. The layout, the template built from it and its registration depend on one another
 * in that order.
 */
#include "dialogs/BinOutDataDlg.h"

#include "modules/binary/CModulBinOut.h"

using namespace dialogs;

namespace {

const BinaryRowsLayout kBinOutLayout =
    UniformRowsLayout(IDD_BIN_OUT, "Ger\xC3\xA4tedaten: Binary Output Type ",
                      {"Digital Outputs", "TAG-No. Kanal:", "energize on", 0, kMaxRows}, "Output");
// Holds pointers into the label strings of kBinOutLayout, so the layout has to be defined above it
// and live as long.
const plat::DialogTemplate kBinOutTemplate = BinaryRowsTemplate(kBinOutLayout);
const plat::DialogTemplateRegistration kRegisterBinOut(kBinOutTemplate);

// The last two digits of the type code: 1 the two-channel relay, 10 to 15 the group variants.
int Variant(const CModul& modul) { return modul.GetTyp() % 100; }
bool IsGroupVariant(int v) { return v >= 10 && v <= 15; }

}  // namespace

template <class TChannel>
CBinOutDataDlgOf<TChannel>::CBinOutDataDlgOf(CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul,
                                             CChannel*, int focusId)
    : CBinaryRowsDlgOf<TChannel>(kBinOutLayout, pParent, pOpener, pModulList, pModul, focusId) {
    const CModulBinOutBase* output = CModulBinOutBase::Of(pModul);
    m_bHasInputData = output != nullptr ? output->HasInputData() : 0;
    this->m_bTypingMarksModul = false;
    this->m_bRefreshAfterDownload = true;
}

template <class TChannel>
void CBinOutDataDlgOf<TChannel>::UpdateRowRules() {
    // With v 5 the logic radios are enabled and the LFD boxes hidden; v 8 with input data has
    // both.
    const int v = Variant(*this->m_pModul);
    const bool lfdShown = m_bHasInputData != 0 && (v == 8 || IsGroupVariant(v));
    const bool logicEnabled = v == 5 || v == 6 || v == 8 || IsGroupVariant(v);
    for (int i = 0; i < this->Rows(); ++i) {
        this->ShowControl(this->Row(i).lfd, lfdShown);
        this->EnableControl(this->Row(i).logic1, logicEnabled);
        this->EnableControl(this->Row(i).logic0, logicEnabled);
    }
}

template <class TChannel>
void CBinOutDataDlgOf<TChannel>::TakeChannelControls() {
    CBinaryRowsDlgOf<TChannel>::TakeChannelControls();
    // Only a module that sends input data can detect line faults.
    if (m_bHasInputData == 0) {
        for (int i = 0; i < this->Rows(); ++i) this->m_abLfdOn[size_t(i)] = 0;
    }
}

template <class TChannel>
unsigned CBinOutDataDlgOf<TChannel>::GetExtendedOptions(int row) const {
    const ExtendedRule rule = Variant(*this->m_pModul) == 1 ? ExtendedRule::RelayOutput : ExtendedRule::BinaryOutput;
    return DigitalOptionsFor(this->m_pModulList, rule, this->m_aChannel.at(size_t(row)).IsOutput() != 0);
}

// The qualified call runs CBinChannel's own version even where TChannel overrides it.
template <class TChannel>
void CBinOutDataDlgOf<TChannel>::ResetChannelCopies() {
    // The binary part only: the limits of the channels with line-fault limits stay.
    for (TChannel& copy : this->m_aChannel) copy.CBinChannel::SetDefaults();
}

template <class TChannel>
CModulFileInfo CBinOutDataDlgOf<TChannel>::GetModulFileInfo() const {
    return model::GetBinOutDialogFileInfo(this->m_pModul->GetTyp());
}

// The header declares these two extern, so a further channel class needs its line in both places.
template class CBinOutDataDlgOf<CBinChannel>;
template class CBinOutDataDlgOf<CAdvBinChannel>;
