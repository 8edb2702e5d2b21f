// The comm unit's settings by field: one getter and one setter for every format that stores them.
#include "model/Modul0Fields.h"

#include "model/BkParameter.h"

namespace model::commUnit {

namespace {

// Slots are converted to rows and back with this factor: 24 slots are 3 rows.
constexpr int kRowSlots = 8;

// Both limits belong to the range.
bool Between(long value, long low, long high) { return value >= low && value <= high; }

}  // namespace

// Relies on the order of the enumerators: the text fields come first and DeviceDescription is the
// last of them. A new text field must be placed before it, and also needs a case in GetText and
// SetText.
bool IsText(Field f) { return f <= Field::DeviceDescription; }

// A number field yields an empty string, which looks the same as an empty text, so check with
// IsText first.
CString GetText(CModul0& unit, Field f) {
    switch (f) {
        case Field::TagNo: return unit.GetTagNo();
        case Field::ProjectName: return unit.GetProjectName();
        case Field::Cable: return unit.GetCable();
        case Field::DeviceDescription: return unit.GetDeviceDescription();
        default: return CString();
    }
}

// Number fields are ignored without any sign to the caller.
void SetText(CModul0& unit, Field f, const CString& text) {
    switch (f) {
        case Field::TagNo: unit.SetTagNo(text); break;
        case Field::ProjectName: unit.SetProjectName(text); break;
        case Field::Cable: unit.SetCable(text); break;
        case Field::DeviceDescription: unit.SetDeviceDescription(text); break;
        default: break;
    }
}

// Collects the value from the unit, one of its two CBkParameter objects or the bus parameters. All
// three pointers are dereferenced before the field is looked at, so they must be valid even for a
// field that belongs to the unit alone.
long GetNumber(CModul0& unit, Field f) {
    CBkParameter& c1 = *unit.GetBkParameter1();
    CBkParameter& c2 = *unit.GetBkParameter2();
    CDpBusParameter& dp = *unit.GetDpBusParameter();
    // The ten MinTsdr fields are handled by their distance from the first, so MinTsdr3 reads index
    // 3. Their enumerators must stay consecutive and in order.
    if (f >= Field::MinTsdr0 && f <= Field::MinTsdr9) return dp.GetMinTsdr(int(f) - int(Field::MinTsdr0));
    switch (f) {
        case Field::IsRedundant: return unit.IsRedundant() ? 1 : 0;
        case Field::PowerSupplyType: return unit.GetPowerSupplyType();
        case Field::BackplaneType: return unit.GetBackplaneType();
        case Field::PowerCode: return unit.GetPowerCode();
        case Field::TClass: return unit.GetTClass();
        case Field::Alarm: return unit.GetAlarm();
        case Field::MapOffsetOut: return unit.GetModbusAdressOut();
        case Field::MapOffsetIn: return unit.GetMapOffsetIn();
        case Field::Fbc1Status: return c1.GetStatus();
        case Field::Fbc2Status: return c2.GetStatus();
        case Field::PcBusAddress: return unit.GetPcBusAddress();
        case Field::Fbc1BusAddress: return c1.GetBusAddress();
        case Field::Fbc2BusAddress: return c2.GetBusAddress();
        case Field::BusTimeOut: return unit.GetBusTimeOut();
        case Field::BusTimeRed: return unit.GetBusTimeRed();
        case Field::AddBusCheck: return c1.GetAddBusCheck();
        case Field::PcBaud: return unit.GetPcBaud();
        case Field::Fbc1Baud: return c1.GetBaud();
        case Field::Fbc2Baud: return c2.GetBaud();
        case Field::PcParity: return unit.GetPcParity();
        case Field::Fbc1Parity: return c1.GetParity();
        case Field::Fbc2Parity: return c2.GetParity();
        case Field::Bus: return c1.GetBusMode();
        case Field::PbMode: return c1.GetPbMode();
        case Field::MinFwRevision: return unit.GetMinFwRevision();
        case Field::FwSpecFunctions: return unit.GetFwSpecFunctions();
        case Field::DpMode: return c1.GetDpMode();
        case Field::DpDiag: return c1.GetDpDiag();
        case Field::DiagModulOffset: return c1.GetDiagModulOffset();
        case Field::AddModulDiag: return c1.GetAddModulDiag();
        case Field::DpIdent: return c1.GetDpIdent();
        case Field::IoScaling: return c1.GetIoScalingFactor();
        case Field::IoOffset: return c1.GetIoOffset();
        case Field::OutScaling: return c1.GetOutputScalingFactor();
        case Field::OutOffset: return c1.GetOutputOffset();
        case Field::SpsInOffset: return c1.GetSpsInputOffset();
        case Field::SpsInLength: return c1.GetSpsInputLength();
        case Field::SpsOutOffset: return c1.GetSpsOutputOffset();
        case Field::SpsOutLength: return c1.GetSpsOutputLength();
        case Field::IndicationCount: return dp.GetIndicationCount();
        case Field::IndicationSize: return dp.GetIndicationSize();
        case Field::MaxSap: return dp.GetMaxSap();
        case Field::RunswapTimeoutOutput: return unit.GetRunswapTimeoutOutput();
        case Field::RunswapTimeoutParam: return unit.GetRunswapTimeoutParam();
        // Passes on the number from GetRedundancy unchanged, whereas IsRedundant above reduces the
        // state to 0 or 1.
        case Field::Redundancy: return unit.GetRedundancy();
        case Field::ZunLine: return unit.IsZun() ? 1 : 0;
        // Reads as zero whatever the unit holds, and SetNumber has no case for it.
        case Field::ComDataFormat: return 0;
        // Two settings in one number: the DP mode from bit 0 up and the lowest bit of AddBusCheck
        // as bit 8. Mode 3 with the check on gives 0x103. SetNumber takes the word apart in the
        // same way.
        case Field::DpModeWord: return long(c1.GetDpMode()) | (long(c1.GetAddBusCheck() & 1) << 8);
        // Whole rows only: the integer division drops slots that don't fill a row, so 20 slots
        // would read as 2.
        case Field::ScreenRows: return unit.GetSlotCount() / kRowSlots;
        // The low byte of the stored layout is replaced by the rows of the current slot count, so
        // it stays right after a change through ScreenRows. A layout of 0x0205 with 24 slots reads
        // as 0x0203.
        case Field::Layout: return (unit.GetLayout() & ~0xFF) | (unit.GetSlotCount() / kRowSlots);
        default: return 0;
    }
}

// Stores the value without checking it against InRange; a caller that takes numbers from outside
// has to do that first. Some fields are narrowed on the way, so an oversized value is cut and not
// refused.
void SetNumber(CModul0& unit, Field f, long value) {
    CBkParameter& c1 = *unit.GetBkParameter1();
    CBkParameter& c2 = *unit.GetBkParameter2();
    CDpBusParameter& dp = *unit.GetDpBusParameter();
    const int v = int(value);
    if (f >= Field::MinTsdr0 && f <= Field::MinTsdr9) {
        // The cast keeps the low eight bits: 256 would be stored as 0.
        dp.SetMinTsdr(int(f) - int(Field::MinTsdr0), BYTE(v));
        return;
    }
    switch (f) {
        // Any nonzero value counts as true, so a 2 written here reads back as 1 if the unit takes
        // it over.
        case Field::IsRedundant: unit.SetIsRedundant(v != 0); break;
        case Field::PowerSupplyType: unit.SetPowerSupplyType(v); break;
        case Field::BackplaneType: unit.SetBackplaneType(v); break;
        case Field::PowerCode: unit.SetPowerCode(v); break;
        case Field::TClass: unit.SetTClass(v); break;
        case Field::Alarm: unit.SetAlarm(v); break;
        case Field::MapOffsetOut: unit.SetMapOffsetOut(v); break;
        case Field::MapOffsetIn: unit.SetMapOffsetIn(v); break;
        case Field::Fbc1Status: c1.SetStatus(v); break;
        case Field::Fbc2Status: c2.SetStatus(v); break;
        case Field::PcBusAddress: unit.SetPcBusAddress(v); break;
        // InRange has to see the value before this cast: 300 would turn into 44, which looks like
        // a valid address.
        case Field::Fbc1BusAddress: c1.SetBusAddress(BYTE(v)); break;
        case Field::Fbc2BusAddress: c2.SetBusAddress(BYTE(v)); break;
        case Field::BusTimeOut: unit.SetBusTimeOut(v); break;
        case Field::BusTimeRed: unit.SetBusTimeRed(v); break;
        case Field::AddBusCheck: c1.SetAddBusCheck(v); break;
        case Field::PcBaud: unit.SetPcBaud(v); break;
        case Field::Fbc1Baud: c1.SetBaud(v); break;
        case Field::Fbc2Baud: c2.SetBaud(v); break;
        case Field::PcParity: unit.SetPcParity(v); break;
        case Field::Fbc1Parity: c1.SetParity(v); break;
        case Field::Fbc2Parity: c2.SetParity(v); break;
        case Field::Bus: c1.SetBus(v); break;
        case Field::PbMode: c1.SetPbMode(v); break;
        case Field::MinFwRevision: unit.SetMinFwRevision(v); break;
        case Field::FwSpecFunctions: unit.SetFwSpecFunctions(v); break;
        case Field::DpMode: c1.SetDpMode(BYTE(v)); break;
        case Field::DpDiag: c1.SetDpDiag(v); break;
        case Field::DiagModulOffset: c1.SetDiagModulOffset(v); break;
        case Field::AddModulDiag: c1.SetAddModulDiag(v); break;
        // Keeps 16 bits, so an ident that arrives sign-extended as a negative number is stored as
        // its unsigned word: -1 becomes 0xFFFF.
        case Field::DpIdent: c1.SetDpIdent(v & 0xFFFF); break;
        case Field::IoScaling: c1.SetIoScalingFactor(v); break;
        case Field::IoOffset: c1.SetIoOffset(v); break;
        case Field::OutScaling: c1.SetOutputScalingFactor(v); break;
        case Field::OutOffset: c1.SetOutputOffset(v); break;
        case Field::SpsInOffset: c1.SetSpsInputOffset(v); break;
        case Field::SpsInLength: c1.SetSpsInputLength(v); break;
        case Field::SpsOutOffset: c1.SetSpsOutputOffset(v); break;
        case Field::SpsOutLength: c1.SetSpsOutputLength(v); break;
        case Field::IndicationCount: dp.SetIndicationCount(BYTE(v)); break;
        case Field::IndicationSize: dp.SetIndicationSize(BYTE(v)); break;
        case Field::MaxSap: dp.SetMaxSap(BYTE(v)); break;
        case Field::RunswapTimeoutOutput: unit.SetRunswapTimeoutOutput(v); break;
        case Field::RunswapTimeoutParam: unit.SetRunswapTimeoutParam(v); break;
        case Field::Redundancy: unit.SetRedundant(v); break;
        // Overwrites what DpMode and AddBusCheck set on their own, so for a format that holds both
        // forms the last one written wins. Bits above bit 8 are dropped.
        case Field::DpModeWord:
            c1.SetDpMode(BYTE(v & 0xFF));
            c1.SetAddBusCheck((v >> 8) & 1);
            break;
        // Only the low byte counts as rows: 3 sets 24 slots. A zero would set no slots at all,
        // which InRange rules out.
        case Field::ScreenRows: unit.SetSlotCount(kRowSlots * (v & 0xFF)); break;
        case Field::Layout:
            // The whole word is stored, and its low byte then sets the slot count as well. Both
            // steps are needed, because GetNumber takes the rows from the slot count and only the
            // upper bits from the layout.
            unit.SetLayout(v);
            unit.SetSlotCount(kRowSlots * (v & 0xFF));
            break;
        default: break;  // read-only fields
    }
}

// Tests the full long before SetNumber narrows it. Some limits depend on the unit's present state,
// so IsRedundant must be set before an address is tested against it.
bool InRange(const CModul0& unit, Field f, long value) {
    switch (f) {
        // The upper limit depends on the unit: 3 is accepted normally but refused when IsZun
        // holds.
        case Field::BackplaneType: return Between(value, 0, unit.IsZun() ? 1 : 5);
        case Field::PcBaud:
        case Field::Fbc1Baud:
        case Field::Fbc2Baud: return Between(value, 0, 9);
        case Field::PcParity:
        case Field::Fbc1Parity:
        case Field::Fbc2Parity: return Between(value, 0, 3);
        case Field::PbMode: return Between(value, 0, 3);
        case Field::PcBusAddress:
            // Without redundancy the addresses 1 to 247 and the single value 255 pass; with it the
            // gap closes. So 250 is valid only for a redundant unit, and 0 for neither.
            return unit.IsRedundant() ? Between(value, 1, 255) : Between(value, 1, 247) || value == 255;
        case Field::Fbc1BusAddress:
        // Unlike the PC address, 0 is allowed here and 255 is not.
        case Field::Fbc2BusAddress: return Between(value, 0, 247);
        // One to six rows, which SetNumber turns into 8 to 48 slots.
        case Field::ScreenRows: return Between(value, 1, 6);
        // A coupler is in use or not; the mapping offsets are words of section 0.
        case Field::Fbc1Status:
        case Field::Fbc2Status: return Between(value, 0, 1);
        case Field::MapOffsetOut:
        case Field::MapOffsetIn: return Between(value, 0, 0xFFFF);
        // The word must fit 16 bits and its low byte must be a valid row count, the same 1 to 6 as
        // for ScreenRows. 0x0203 passes, while 0x0200 and 0x0207 fail.
        case Field::Layout: return Between(value, 0, 0xFFFF) && Between(value & 0xFF, 1, 6);
        // Fields without a case accept any number, so a new field with limits needs its own case
        // here.
        default: return true;
    }
}

}  // namespace model::commUnit
