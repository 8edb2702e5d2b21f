#pragma once
// CBinaryModul: the binary module kinds on the family base over CBinChannel (CBinaryModulOf over
// CAdvBinChannel for the outputs with line-fault limits). Everything a kind
// does is told by its descriptor (Kind): the classes of the kinds (CModulSwitchAmp2 ...) only
// name their descriptor, their run-time class and their channel accessors. The binary family adds
// the delay operations and runs the document engines (station file, text record, face, printout).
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
    // The delay operations of data channel d (0 for Ch1).
    void SetDelayOnOf(int d, int ms) { SetDelay(d, true, ms); }
    void SetDelayOffOf(int d, int ms) { SetDelay(d, false, ms); }

    // ---- station picture: the base face, then the kind's LEDs (LedFace.h) ----
    void Draw(CDC* pDC, CFont* pFont, CFont* pVertFont, int dx, int dy, int flags) override;

    // ---- station file: the kind's keys (StationFileKeys.h) ----
    void SaveToStationFile(CString section) override;
    void LoadFromStationFile(CString section, int textsOnly) override;

    // ---- printed module pages: the kind's print table (PrintBlocks.h) ----
    int PrintParameters(CDC* pDC, int y, int flags) override;
    int PrintValues(CDC* pDC, int y, int flags) override;

    // ---- station text export and import: the base part, then the kind's record (TextRecord.h):
    // layout 2 in two lines, any other layout as layout 0 ----
    void ExportToTextFile(CModFile* file, int layout) override;
    // Reads the record after the module number and drops the rest of each of its lines (layout 1:
    // the base fields only). Fields missing at the end of a line keep their values; a number
    // field that holds no number or one out of range is not taken and GetImportProblem names it.
    void ImportFromTextFile(CModFile* file, CString& line, int layout, const int* columns) override;

protected:
    // Data channel d's delay, for the channels the kind has delay operations for.
    void SetDelay(int d, bool on, int ms);
    int GetDelay(int d, bool on) const;
};

using CBinaryModul = CBinaryModulOf<CBinChannel>;
extern template class CBinaryModulOf<CBinChannel>;
extern template class CBinaryModulOf<CAdvBinChannel>;

}  // namespace modules::binary
