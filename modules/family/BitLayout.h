#pragma once
// One bit-layout table per kind (ChannelBits, one per channel) feeds the three views of a
// module's cyclic data, so they cannot disagree:
//   - the process-data items in the frame's store (bit offsets in the station's image),
//   - the entries of the station's Modbus address list,
//   - the rows of the frame-description export.

#include <span>

#include "modules/family/KindDescriptor.h"

class CModbusMapEntry;
class CModFile;

namespace modules {

// The module is marked for deletion in a Runswap reconfiguration while the mode is on: it has no
// cyclic data then.
bool IsRunswapDeleted(const CModul& modul);
// The kind's lengths, or {0, 0} while the module is marked for Runswap deletion.
IoLength IoLengthOf(const CModul& modul, IoLength io);

// The process-data items of the module at the running offsets (input and output byte of the
// module's area), written with their descriptions through the module's parameter object into
// `store` (an item refused once is deleted and written again). S_FALSE (nothing written, offsets
// unchanged) for a module marked for Runswap deletion; the first failure ends the write (offsets
// unchanged); otherwise the offsets move on by the module's lengths and the last write's result
// is answered.
HRESULT WriteProcessItems(CModul& modul, std::span<const ChannelBits> bits, IoLength io, BSTR instanceId,
                          IFbInstanceData* store, IoLength& offsets);

// Kind 3 (binary inputs): one entry per input channel at the module's input offset × 8; kind 4
// (binary outputs): one per output channel at its output offset × 8. The table holds at most
// model::kModbusMapCapacity entries: what would not fit is left out and traced.
void AddModbusEntries(const CModul& modul, std::span<const ChannelBits> bits, int kind, CModbusMapEntry* table,
                      int& count, int position);

// The rows of layout 0 (inputs, at byte `position`), 1 (outputs) or 2 (the module-list row);
// answers the bytes the module takes in that section. The output rows point their invalid bit
// into the input area, whose first byte the input pass keeps in `inputPosition`.
int WriteFrameRows(const CModul& modul, std::span<const ChannelBits> bits, IoLength io, const CString& typeText,
                   const CString& cfgText, CModFile* file, int position, int layout, int& inputPosition);

}  // namespace modules
