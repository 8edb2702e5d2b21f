// Process-data items, Modbus entries and frame-description rows from one bit layout (see
// BitLayout.h), and the text helpers of the kind descriptors.
#include "modules/family/BitLayout.h"

#include <algorithm>
#include <string>

#include "model/AnalogChannel.h"
#include "model/AppState.h"
#include "model/ModFile.h"
#include "model/ModulListModbus.h"
#include "model/ModulStringIds.h"
#include "modules/family/FamilyStringIds.h"
#include "platform/base/Trace.h"

namespace modules {

// LoadString's result is not looked at, so a caller learns nothing of an id that has no text.
CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// The text behind id is a template: first replaces %1 and second replaces %2. Both are passed
// every time, so a template that names only %1 simply leaves the second unused.
CString FormatText(UINT id, const CString& first, const CString& second) {
    const LPCTSTR texts[] = {first.GetString(), second.GetString()};
    CString out;
    AfxFormatStrings(out, LoadText(id).GetString(), texts, 2);
    return out;
}

// The numbers become plain decimal text without padding, so 7 is inserted as "7".
CString FormatText(UINT id, int first, int second) {
    return FormatText(id, CString(std::to_string(first)), CString(std::to_string(second)));
}

// The second number is passed as 0, so this form suits templates that name only %1; a %2 in the
// text would show as "0".
CString FormatText(UINT id, int number) { return FormatText(id, number, 0); }

// Both conditions must hold: with the Runswap mode off, a status left in the module has no effect.
// Only the low byte of the status counts, so 0x0100 is not a deletion mark while 0x0101 is.
bool IsRunswapDeleted(const CModul& modul) {
    return model::g_appState.Get().IsRunswapEnabled() && (modul.GetRunswapStatus() & 0xFF) != 0;
}

IoLength IoLengthOf(const CModul& modul, IoLength io) { return IsRunswapDeleted(modul) ? IoLength{} : io; }

// ---- process-data items ------------------------------------------------------------------------

namespace {

// One item: name and index (and value) into the parameter object, written with its description
// through the module's write (which keeps a protected item's stored record and gives it the new
// index); a refused write deletes the old item and tries once more (`retry`).
HRESULT WriteItem(CModul& modul, IFbInstanceData* store, IFdtContext* context, BSTR instanceId, const CString& name,
                  LONG index, const _variant_t* value, bool retry = true) {
    // The parameter object is shared by successive items. Only name, index and, if given, value
    // are put here; size, data type, object type and flags are whatever the caller put last.
    IFdtParameter* p = modul.GetParameterObject();
    const _bstr_t bstrName(name.GetString());
    p->Putm_name(bstrName);
    p->Putm_index(index);
    // Without a value the one already in the parameter object is written again, which is how the
    // bit items share the placeholder that WriteProcessItems puts once.
    if (value != nullptr) p->Putm_value(*value);
    HRESULT hr = modul.DTMWrite(store, context, instanceId, 0);
    // The delete's own result is ignored; the second write alone decides what is answered. With
    // `retry` off, the first refusal is final and the old item stays in the store.
    if (FAILED(hr) && retry) {
        store->raw_DeleteParameter(context, instanceId, bstrName);
        hr = modul.DTMWrite(store, context, instanceId, 0);
    }
    return hr;
}

// The frame of an item write: nothing for a module marked for Runswap deletion (S_FALSE); the
// body writes the items and answers false at its first failure (hr), which is traced (unless the
// body traces its own) and ends the write with the offsets unchanged; otherwise the offsets move
// on by the module's lengths.
template <class Body>
HRESULT WriteItems(CModul& modul, IoLength io, IFbInstanceData* store, IoLength& offsets, Body body,
                   bool traced = true) {
    // This test comes before the store check, so a marked module answers S_FALSE even without a
    // store. S_FALSE passes SUCCEEDED, so a caller that must tell "nothing written" from "written"
    // has to compare for it.
    if (IsRunswapDeleted(modul)) return S_FALSE;
    if (store == nullptr) return E_POINTER;
    // This value is answered if a body succeeds without setting hr, as WriteProcessItems does for
    // an empty layout, where no item is written. The offsets still move on in that case.
    HRESULT hr = E_NOTIMPL;
    try {
        if (!body(hr)) {
            if (traced)
                TraceMessage(5, nullptr, 0, "DTMWriteCfgDataInDatabase: Slot = %u, hr = %X\r\n",
                             unsigned(modul.GetSlot()), unsigned(hr));
            return hr;
        }
        // Reached only once the body has written everything; a failed item or a COM exception
        // leaves the function earlier.
        modul.ResetParameterObject();
    } catch (const _com_error& e) {
        // The Putm_ calls and the variant conversions report errors by throwing _com_error.
        // Catching it here lets the bodies do without a check on each call, and it returns before
        // the offsets move.
        return e.Error();
    }
    // The step is the module's full length, not the space its items cover, so the next module
    // starts behind this one's area even if some bits have no item. With input offset 10 and
    // length 4 it starts at byte 14.
    offsets.input += io.input;
    offsets.output += io.output;
    return hr;
}

}  // namespace

// Works in passes over the channels: input values, fault bits, invalid bits, output values,
// channel numbers. The parameter object keeps its settings between passes, so each pass changes
// only what differs from the one before; moving a pass means moving its settings too.
HRESULT WriteProcessItems(CModul& modul, std::span<const ChannelBits> bits, IoLength io, BSTR instanceId,
                          IFbInstanceData* store, IoLength& offsets) {
    IFdtContext* context = model::g_appState.Get().GetFdtContext();
    const CString prefix = modul.GetParameterPrefix();
    // Offsets count bytes while item indexes count bits. At input offset 3 the module's area
    // starts at bit 24, so a value at bit 2 gets index 26. Both bases are taken before WriteItems
    // moves the offsets on.
    const LONG in = offsets.input * 8;
    const LONG out = offsets.output * 8;
    return WriteItems(modul, io, store, offsets, [&](HRESULT& hr) {
        IFdtParameter* p = modul.GetParameterObject();
        p->Putm_protected(modul.GetDataLocked() != 0 ? VARIANT_TRUE : VARIANT_FALSE);
        p->Putm_private(VARIANT_FALSE);
        p->Putm_mandatory(VARIANT_TRUE);
        p->Putm_objectType(FDT_INPUT_SIGNAL);
        p->Putm_size(1);
        p->Putm_value(_variant_t(SHORT(1)));
        p->Putm_dataType(VT_BOOL);
        // One item; the first failure ends the write.
        auto write = [&](const CString& text, LONG index, const _variant_t* value) {
            hr = WriteItem(modul, store, context, instanceId, prefix + text, index, value);
            return SUCCEEDED(hr);
        };
        // Once a write fails, ok stays false and every later loop and setting is skipped, so hr
        // keeps the result of the item that failed.
        bool ok = true;
        for (size_t k = 0; ok && k < bits.size(); ++k) {
            if (bits[k].valueBit >= 0 && !bits[k].output)
                ok = write(FormatText(bits[k].valueItemId, int(k)), in + bits[k].valueBit, nullptr);
        }
        // The fault items stay Boolean input signals like the values; only the mandatory flag is
        // dropped for them.
        if (ok) p->Putm_mandatory(VARIANT_FALSE);
        for (size_t k = 0; ok && k < bits.size(); ++k) {
            if (bits[k].faultBit >= 0) ok = write(FormatText(bits[k].faultItemId, int(k)), in + bits[k].faultBit, nullptr);
        }
        // A fault bit is written a second time here, under another name and as an invalid bit,
        // with the same index as its fault item.
        if (ok) p->Putm_objectType(FDT_INVALID_BIT);
        for (size_t k = 0; ok && k < bits.size(); ++k) {
            if (bits[k].faultBit >= 0) {
                // A channel gets at most one invalid-bit item, and its fault bit takes precedence.
                // That bit lies in the input area, while outputInvBit is counted from the module's
                // output area, hence the different base.
                ok = write(FormatText(model::ids::kFdtChNInv, int(k)), in + bits[k].faultBit, nullptr);
            } else if (bits[k].outputInvBit >= 0) {
                ok = write(FormatText(model::ids::kFdtChNInv, int(k)), out + bits[k].outputInvBit, nullptr);
            }
        }
        if (ok) {
            p->Putm_mandatory(VARIANT_TRUE);
            p->Putm_objectType(FDT_OUTPUT_SIGNAL);
        }
        for (size_t k = 0; ok && k < bits.size(); ++k) {
            if (bits[k].valueBit >= 0 && bits[k].output)
                ok = write(FormatText(bits[k].valueItemId, int(k)), out + bits[k].valueBit, nullptr);
        }
        // From here on the items are 16-bit unsigned numbers instead of single bits. The mandatory
        // flag set for the outputs still applies.
        if (ok) {
            p->Putm_size(16);
            p->Putm_objectType(FDT_CHANNELNUMBER);
            p->Putm_dataType(VT_UINT);
        }
        for (size_t k = 0; ok && k < bits.size(); ++k) {
            // The channel number travels as the item's value, not as a place in the image: channel
            // 2 is written with value 2 and index 0.
            const _variant_t number = _variant_t(SHORT(k));
            ok = write(FormatText(model::ids::kFdtChNNum, int(k)), 0, &number);
        }
        return ok;
    });
}

// ---- Modbus entries ----------------------------------------------------------------------------

namespace {

// One entry of the channel; what would not fit the table is left out and traced.
void AddEntry(const CModul& modul, CModbusMapEntry* table, int& count, int channel, int address, int position) {
    // Checked before the slot is taken, so count never passes the capacity and the entries already
    // in the table stay as they are.
    if (count >= model::kModbusMapCapacity) {
        TraceMessage(5, nullptr, 0, "AddModbusMapping: table full, slot %u channel %d left out\r\n",
                     unsigned(modul.GetSlot()), channel);
        return;
    }
    CModbusMapEntry& entry = table[count++];
    entry.m_nBitAddress = address;
    entry.m_nSubAddress = 0;
    entry.m_nSlot = modul.GetSlot();
    entry.m_nChannel = channel;
    entry.m_nValue = position;
}

}  // namespace

void AddModbusEntries(const CModul& modul, std::span<const ChannelBits> bits, int kind, CModbusMapEntry* table,
                      int& count, int position) {
    // Bit layouts have no register entries, so kinds other than 3 and 4 leave table and count
    // untouched.
    if (kind != 3 && kind != 4) return;
    if (table == nullptr || count < 0) return;
    const bool output = kind == 4;
    // The address is the first bit of the module's area and is the same for all its channels:
    // offset 5 gives 40 for each. The entries differ by their channel number.
    const int address = (output ? modul.GetModbusAdressOut() : modul.GetMapOffsetIn()) * 8;
    for (size_t k = 0; k < bits.size(); ++k) {
        // valueBit only tells whether the channel has a value; it does not enter the address.
        if (bits[k].valueBit < 0 || bits[k].output != output) continue;
        AddEntry(modul, table, count, int(k), address, position);
    }
}

// ---- frame description -------------------------------------------------------------------------

namespace {

void EndRow(CModFile& file) { file.WriteRaw("\r\n", 2); }

void WriteNumber(CModFile& file, int value) { file.WriteInt(value); }

// Four texts and six empty columns make ten, the same width as a signal row.
void WriteHeaderRow(CModFile& file, int slot, const CString& typeText) {
    CString number;
    number.Format("%d", slot);
    file.WriteString(LoadText(ids::kRowModule), TRUE);
    file.WriteString(FormatText(ids::kRowSlot, number, CString()), TRUE);
    // One-digit slots use a text of their own: slot 9 takes kRowEndPoint0, slot 10 takes
    // kRowEndPoint.
    file.WriteString(FormatText(slot < 10 ? ids::kRowEndPoint0 : ids::kRowEndPoint, number, CString()), TRUE);
    file.WriteString(typeText, TRUE);
    for (int i = 0; i < 6; ++i) file.WriteString("", TRUE);
    EndRow(file);
}

// name, type, byte, bit, length, INV byte, INV bit, "255", "0", status; without an INV bit the
// INV byte is 255 and the INV bit column holds `noInvBit`.
void WriteSignalRow(CModFile& file, const CString& name, UINT typeId, int bit, int position, int invBit,
                    int invPosition, bool status, int length = 1, int noInvBit = 0) {
    file.WriteString(name, TRUE);
    file.WriteString(LoadText(typeId), TRUE);
    // bit counts from the start of the module's area and may exceed 7: bit 11 at position 20
    // becomes byte 21, bit 3. The INV bit is split the same way, from invPosition.
    WriteNumber(file, position + bit / 8);
    WriteNumber(file, bit % 8);
    WriteNumber(file, length);
    WriteNumber(file, invBit < 0 ? 255 : invPosition + invBit / 8);
    WriteNumber(file, invBit < 0 ? noInvBit : invBit % 8);
    WriteNumber(file, 255);
    WriteNumber(file, 0);
    WriteNumber(file, status ? 1 : 0);
    EndRow(file);
}

// Layout 2: the module-list row, and nothing more. Layouts 0 and 1: the module's header row when
// it has data in that section; `answer` is its length there. False when no signal rows follow.
bool FrameRowsHead(const CModul& modul, IoLength io, const CString& typeText, const CString& cfgText, CModFile* file,
                   int layout, int& answer) {
    // Set first, so that a missing file and layout 2 both answer a length of 0.
    answer = 0;
    if (file == nullptr) return false;
    if (layout == 2) {
        file->WriteString(typeText, TRUE);
        file->WriteString(cfgText, TRUE);
        EndRow(*file);
        return false;
    }
    // A module marked for Runswap deletion has zero lengths here, so it gets neither a header row
    // nor signal rows in layouts 0 and 1.
    const IoLength length = IoLengthOf(modul, io);
    answer = (layout & 1) != 0 ? length.output : length.input;
    if (answer == 0) return false;
    WriteHeaderRow(*file, modul.GetSlot(), typeText);
    return true;
}

}  // namespace

// For a module with both directions the layout 0 pass must run before the layout 1 pass, with the
// same inputPosition variable, because the output rows compute their INV byte from it.
int WriteFrameRows(const CModul& modul, std::span<const ChannelBits> bits, IoLength io, const CString& typeText,
                   const CString& cfgText, CModFile* file, int position, int layout, int& inputPosition) {
    int answer = 0;
    if (!FrameRowsHead(modul, io, typeText, cfgText, file, layout, answer)) return answer;
    const bool output = (layout & 1) != 0;
    CString slotText;
    slotText.Format("%d", modul.GetSlot());
    // Set only when the module has input data; otherwise the caller's value stays.
    if (!output) inputPosition = position;
    for (size_t k = 0; k < bits.size(); ++k) {
        const ChannelBits& b = bits[k];
        CString channel;
        channel.Format("%d", int(k));
        if (output) {
            // An output without a line-fault bit names no input byte, but its channel as the INV bit.
            if (b.valueBit >= 0 && b.output)
                WriteSignalRow(*file, FormatText(b.valueRowId, slotText, channel), ids::kWriteBit, b.valueBit, position,
                               b.faultBit, inputPosition, false, 1, int(k));
            continue;
        }
        // Value and fault bit of an input lie in the same area, so position serves for both.
        if (b.valueBit >= 0 && !b.output)
            WriteSignalRow(*file, FormatText(b.valueRowId, slotText, channel), ids::kReadBit, b.valueBit, position,
                           b.faultBit, position, false);
        // Not limited to inputs: an output channel's fault bit also lies in the input area and
        // gets its row in this pass. The row has no INV bit of its own and is marked 1 in the
        // status column.
        if (b.faultBit >= 0)
            WriteSignalRow(*file, FormatText(b.faultRowId, slotText, CString(b.faultRowPrefix) + channel),
                           ids::kReadBit, b.faultBit, position, -1, 0, true);
    }
    return answer;
}

// ---- item tables ---------------------------------------------------------------------------------

LONG CategoryOf(CModul& modul, int channel) {
    // The cast gives null for a missing channel as well as for one that is not a HART channel, so
    // both answer 0.
    const auto* c = dynamic_cast<const CAnalogHartChannel*>(modul.GetChannel(channel));
    return c != nullptr && c->GetHartParam()->GetHartOn() != 0 ? LONG(FDT_HART) : 0;
}

int HartVariablesOf(CModul& modul) {
    const auto* channel = dynamic_cast<const CAnalogChannel*>(modul.GetChannel(0));
    const int m = channel != nullptr ? channel->GetMeasurementMethode() : 0;
    // A method outside the range is no count of variables, so it gives 0 rather than being cut to
    // the maximum.
    return m >= 0 && m <= kMaxHartVariables ? m : 0;
}

// item.channel counts from 0, while item.number already includes the row's numberBase.
CString ItemName(const PlacedItem& item) {
    return item.row->channelAndNumber ? FormatText(item.row->nameId, item.channel, item.number)
                                      : FormatText(item.row->nameId, item.number);
}

// Each result points into `items`, so that table must outlive the returned vector. A row with bit
// 16, channelStride 16 and numberBase 1 on two channels gives number 1 at bit 16 and number 2 at
// bit 32.
std::vector<PlacedItem> PlaceItems(std::span<const ItemSpec> items, int mode, int channels, int hartVariables) {
    std::vector<PlacedItem> placed;
    for (const ItemSpec& row : items) {
        if (!row.InMode(mode)) continue;
        const bool perVariable = row.scope == ItemScope::HartVariable;
        const int count = perVariable ? hartVariables : channels;
        for (int n = 0; n < count; ++n) {
            // A row without a place must keep exactly -1: adding a stride of 16 for channel 1
            // would give 15, which looks like a real bit.
            const int bit = row.bit < 0 ? -1 : row.bit + (perVariable ? n * row.hartStride : n * row.channelStride);
            placed.push_back(PlacedItem{&row, n + row.numberBase, perVariable ? 0 : n, bit});
        }
    }
    return placed;
}

HRESULT WriteItemTable(CModul& modul, std::span<const PlacedItem> items, IoLength io, BSTR instanceId,
                       IFbInstanceData* store, IoLength& offsets, std::span<const TableName> deletesFirst) {
    IFdtContext* context = model::g_appState.Get().GetFdtContext();
    const CString prefix = modul.GetParameterPrefix();
    // With names to delete first every item is written once and traces its own refusal.
    const bool own = !deletesFirst.empty();
    return WriteItems(modul, io, store, offsets, [&](HRESULT& hr) {
        // Makes an empty item list a success instead of the E_NOTIMPL that WriteItems starts with.
        hr = S_OK;
        IFdtParameter* p = modul.GetParameterObject();
        p->Putm_protected(modul.GetDataLocked() != 0 ? VARIANT_TRUE : VARIANT_FALSE);
        p->Putm_private(VARIANT_FALSE);
        // Runs inside the WriteItems frame, so nothing is deleted for a module marked for Runswap
        // deletion or without a store.
        for (const TableName& name : deletesFirst)
            modul.DTMDelete(context, instanceId, name.id, name.flags, name.number, name.second);
        for (const PlacedItem& item : items) {
            const ItemSpec& row = *item.row;
            p->Putm_mandatory(row.mandatory ? VARIANT_TRUE : VARIANT_FALSE);
            p->Putm_objectType(row.objectType);
            p->Putm_size(row.size);
            p->Putm_dataType(row.dataType);
            // Only channel-number and category items carry a meaningful value; the others get 0 as
            // a placeholder.
            const LONG number = row.objectType == FDT_CHANNELNUMBER  ? item.number
                                : row.objectType == FDT_CATEGORY_ID ? CategoryOf(modul, item.channel)
                                                                    : 0;
            // The value starts as a LONG and is converted to the row's placeholder type, so 0
            // becomes VARIANT_FALSE for VT_BOOL. VT_EMPTY means no conversion.
            _variant_t value(number);
            if (row.placeholder != VT_EMPTY) value.ChangeType(row.placeholder);
            const LONG base = (row.output ? offsets.output : offsets.input) * 8;
            // An item without a place gets index 0, not the module's base. The offsets do not
            // change while the body runs, so all items of one direction share one base.
            hr = WriteItem(modul, store, context, instanceId, prefix + ItemName(item),
                           item.bit < 0 ? 0 : base + item.bit, &value, !own);
            if (FAILED(hr)) {
                // The row's writeFailed is itself the trace format and receives hr; a row without
                // one fails untraced.
                if (own && row.writeFailed != nullptr) TraceMessage(5, nullptr, 0, row.writeFailed, unsigned(hr));
                return false;
            }
        }
        return true;
    }, !own);
}

void AddItemModbusEntries(const CModul& modul, std::span<const PlacedItem> items, int kind, CModbusMapEntry* table,
                          int& count, int position) {
    // Kinds 1 and 2 are input and output registers, 3 and 4 input and output bits; the two flags
    // below split the kind into direction and width.
    if (kind < 1 || kind > 4 || table == nullptr || count < 0) return;
    const bool output = kind == 2 || kind == 4;
    const bool bits = kind >= 3;
    const int offset = output ? modul.GetModbusAdressOut() : modul.GetMapOffsetIn();
    int lastChannel = -1;
    for (const PlacedItem& item : items) {
        const ItemSpec& row = *item.row;
        // Leaves out items without a place, of the other direction or of the other width: Boolean
        // items belong to the bit kinds, the rest to the register kinds.
        if (item.bit < 0 || row.output != output || (row.dataType == VT_BOOL) != bits) continue;
        if (row.objectType != FDT_INPUT_SIGNAL && row.objectType != FDT_OUTPUT_SIGNAL) continue;
        // HART variables are all placed with channel 0 and would pass for that channel's own
        // value. The comparison with lastChannel keeps successive items of one channel from adding
        // a second entry.
        if (row.scope != ItemScope::Channel || item.channel == lastChannel) continue;
        lastChannel = item.channel;
        // With a module offset of 70, a bit entry gets address 560 and a register entry gets 5.
        AddEntry(modul, table, count, item.channel, bits ? offset * 8 : offset - 65, position);
    }
}

int WriteItemFrameRows(const CModul& modul, std::span<const PlacedItem> items, IoLength io, const CString& typeText,
                       const CString& cfgText, CModFile* file, int position, int layout) {
    int answer = 0;
    if (!FrameRowsHead(modul, io, typeText, cfgText, file, layout, answer)) return answer;
    const bool output = (layout & 1) != 0;
    CString slotText;
    slotText.Format("%d", modul.GetSlot());
    for (const PlacedItem& item : items) {
        const ItemSpec& row = *item.row;
        // A frameRowId of 0 keeps an item out of the export only; WriteItemTable does not look at
        // it.
        if (row.frameRowId == 0 || item.bit < 0 || row.output != output) continue;
        CString number;
        number.Format("%d", item.number);
        // The INV columns name the invalid bit of the value's channel, when its row has one.
        const int invBit =
            row.frameInvalidBit < 0 ? -1 : row.frameInvalidBit + item.channel * row.channelStride;
        // With frameInvalidBit 32 and channelStride 1, channel 2 has its invalid bit at 34, which
        // at position 10 is written as INV byte 14, bit 2.
        WriteSignalRow(*file, FormatText(row.frameRowId, slotText, number), row.frameTypeId, item.bit, position, invBit,
                       position, false, row.frameLength);
    }
    return answer;
}

}  // namespace modules
