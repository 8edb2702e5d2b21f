// The binary module kinds on the family framework (see BinaryModul.h).
#include "modules/binary/BinaryModul.h"

#include "modules/family/TextRecord.h"

namespace modules::binary {

template <class Ch>
CBinaryModulOf<Ch>::~CBinaryModulOf() = default;

template <class Ch>
void CBinaryModulOf<Ch>::SetDelay(int d, bool on, int ms) {
    Ch* c = d < this->m_kind.delayChannels ? this->GetDataChannel(d) : nullptr;
    if (c == nullptr) return;
    const int value = DelayFromImport(ms);
    if (on) {
        c->SetDelayOn(value);
    } else {
        c->SetDelayOff(value);
    }
}

template <class Ch>
int CBinaryModulOf<Ch>::GetDelay(int d, bool on) const {
    const Ch* c = d < this->m_kind.delayChannels ? const_cast<CBinaryModulOf*>(this)->GetDataChannel(d) : nullptr;
    if (c == nullptr) return 0;
    return on ? c->GetDelayOn() : c->GetDelayOff();
}

// The text record's delays: read from the channel; taken through the delay operations where the
// kind has them (their rules apply), else stored as read.
template <class Ch>
TextDelays CBinaryModulOf<Ch>::TextRecordDelays() {
    return TextDelays{
        [this](int d, bool on) {
            const Ch& c = *this->GetDataChannel(d);
            return on ? c.GetDelayOn() : c.GetDelayOff();
        },
        [this](int d, bool on, int ms) {
            if (d < this->m_kind.delayChannels) {
                SetDelay(d, on, ms);
                return;
            }
            Ch& c = *this->GetDataChannel(d);
            if (on) {
                c.SetDelayOn(ms);
            } else {
                c.SetDelayOff(ms);
            }
        }};
}

template class CBinaryModulOf<CBinChannel>;
template class CBinaryModulOf<CAdvBinChannel>;

}  // namespace modules::binary
