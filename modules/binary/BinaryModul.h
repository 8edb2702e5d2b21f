#pragma once
// CBinaryModul: the binary module kinds on the family base over CBinChannel (CBinaryModulOf over
// CAdvBinChannel for the outputs with line-fault limits). Everything a kind
// does is told by its descriptor (Kind): the classes of the kinds (CModulSwitchAmp2 ...) only
// name their descriptor, their run-time class and their channel accessors. The binary family adds
// the delay operations, which the text record's delay fields go through.
//
// Channels: one CBinChannel per channel, in object order (GetChannel, data sections, process data,
// face, printout); the kind's data order (store, station file, text record, delay operations)
// walks the same channels in another order where the kind says so. Every per-channel setting
// lives in the channels.

#include "model/Channel.h"
#include "modules/binary/BinaryTables.h"
#include "modules/family/FamilyModul.h"

namespace modules::binary {

template <class Ch>
class CBinaryModulOf : public CFamilyModul<Ch> {
public:
    using Kind = KindDescriptor<Ch>;

    explicit CBinaryModulOf(const Kind& kind) : CFamilyModul<Ch>(kind) {}
    CBinaryModulOf(const CBinaryModulOf& src) = default;
    ~CBinaryModulOf() override;

    // ---- delays of data channels 1 to 3 (only the channels the kind has them for) ----
    void SetDelayOnCh3(int ms) override { SetDelay(2, true, ms); }
    void SetDelayOnCh2(int ms) override { SetDelay(1, true, ms); }
    void SetDelayOnCh1(int ms) override { SetDelay(0, true, ms); }
    void SetDelayOffCh3(int ms) override { SetDelay(2, false, ms); }
    void SetDelayOffCh2(int ms) override { SetDelay(1, false, ms); }
    void SetDelayOffCh1(int ms) override { SetDelay(0, false, ms); }
    int GetDelayOnCh3() const override { return GetDelay(2, true); }
    int GetDelayOnCh2() const override { return GetDelay(1, true); }
    int GetDelayOnCh1() const override { return GetDelay(0, true); }
    int GetDelayOffCh3() const override { return GetDelay(2, false); }
    int GetDelayOffCh2() const override { return GetDelay(1, false); }
    int GetDelayOffCh1() const override { return GetDelay(0, false); }

protected:
    // The text record's delays: taken through the delay operations where the kind has them.
    TextDelays TextRecordDelays() override;

    // Data channel d's delay, for the channels the kind has delay operations for.
    void SetDelay(int d, bool on, int ms);
    int GetDelay(int d, bool on) const;
};

using CBinaryModul = CBinaryModulOf<CBinChannel>;
extern template class CBinaryModulOf<CBinChannel>;
extern template class CBinaryModulOf<CAdvBinChannel>;

}  // namespace modules::binary
