#pragma once
// One bit-layout table per kind (ChannelBits, one per channel) feeds the three views of a
// module's cyclic data, so they cannot disagree:
//   - the process-data items in the frame's store (bit offsets in the station's image),
//   - the entries of the station's Modbus address list,
//   - the rows of the frame-description export.

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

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

// ---- item tables (the analog families) ----

// One item of a module: its row, the number %1 of its name and its bit in the module's area
// (-1: no place).
struct PlacedItem {
    const ItemSpec* row;
    int number;
    int channel;
    int bit;
};

// The HART variables in the cyclic data: channel 0's measurement method when the module's
// channels are analog and it lies in 0..4; 0 otherwise.
int HartVariablesOf(CModul& modul);

// The category of a channel's FDT_CATEGORY_ID item: FDT_HART for a HART channel with HART on,
// else 0.
LONG CategoryOf(CModul& modul, int channel);

// The HART variables of the kind's module: the kind's own count, or channel 0's method.
template <class Ch>
int HartVariablesOfKind(CModul& modul, const KindDescriptor<Ch>& kind) {
    return kind.hartVariablesOf != nullptr ? kind.hartVariablesOf(modul) : HartVariablesOf(modul);
}

// The name of an item (without the module's prefix).
CString ItemName(const PlacedItem& item);

// The module's items in table order: the rows of the mode, each for every channel (or HART
// variable) the module has.
std::vector<PlacedItem> PlaceItems(std::span<const ItemSpec> items, int mode, int channels, int hartVariables);

// The items of the module's kind in its current mode.
template <class Ch>
std::vector<PlacedItem> ItemsOf(CModul& modul, const KindDescriptor<Ch>& kind) {
    return PlaceItems(kind.items, kind.ShapeOf(modul).mode, kind.channels, HartVariablesOfKind(modul, kind));
}

// The items in the order the store gets them: the table's, or with StoreSteps::itemsByChannel
// channel by channel (each channel's rows in table order), each HART variable's rows after them.
template <class Ch>
std::vector<PlacedItem> StoreItemsOf(CModul& modul, const KindDescriptor<Ch>& kind) {
    std::vector<PlacedItem> items = ItemsOf(modul, kind);
    if (kind.steps.itemsByChannel) {
        auto key = [](const PlacedItem& item) {
            const bool perVariable = item.row->scope == ItemScope::HartVariable;
            return std::pair(item.channel, perVariable ? item.number : -1);
        };
        std::stable_sort(items.begin(), items.end(),
                         [&](const PlacedItem& a, const PlacedItem& b) { return key(a) < key(b); });
    }
    return items;
}

// The items at the running offsets, as WriteProcessItems does for a bit layout: each row with
// its data type, size, object type, mandatory flag and placeholder value; S_FALSE for a module
// marked for Runswap deletion; the first failure ends the write with the offsets unchanged.
// `deletesFirst` (StoreSteps::itemDeletes) are deleted before the items.
HRESULT WriteItemTable(CModul& modul, std::span<const PlacedItem> items, IoLength io, BSTR instanceId,
                       IFbInstanceData* store, IoLength& offsets, std::span<const TableName> deletesFirst = {});

// Kinds 3 and 4 as AddModbusEntries for the bit items; kinds 1 (inputs) and 2 (outputs): one
// register entry per channel that has a word or float item there, at the module's input or output
// offset − 65.
void AddItemModbusEntries(const CModul& modul, std::span<const PlacedItem> items, int kind, CModbusMapEntry* table,
                          int& count, int position);

// The frame-description rows of the items with a row name (layouts 0 and 1), as WriteFrameRows
// does for a bit layout, with the row's type text and length; an input row's INV columns name
// the invalid-bit item (FDT_INVALID_BIT) of its channel when the kind has one.
int WriteItemFrameRows(const CModul& modul, std::span<const PlacedItem> items, IoLength io, const CString& typeText,
                       const CString& cfgText, CModFile* file, int position, int layout);

}  // namespace modules
