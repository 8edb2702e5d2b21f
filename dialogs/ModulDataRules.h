#pragma once
// The rules of the module data dialogs that need no window: where a module may stand, which
// header controls a dialog shows, when OK offers to store the module in the comm unit, what the
// data source and destination dialogs offer, and the delay stepping and option bits of the
// digital channel dialog. The dialogs ask these; tests check them as tables.

#include <vector>

#include "modules/family/KindDescriptor.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CModul;
class CModulList;

namespace dialogs {

// Messages of the slot check (string ids).
constexpr UINT IDS_SLOT_NOT_AVAILABLE = 62207;  // "The choosen slot is not availlable. ..."
constexpr UINT IDS_SLOT_NO_SPACE = 62067;       // "There is not enough space to place the module."

enum class SlotVerdict { Free,
                         Refused,    // outside 1..48, or slot 1 or 2 of a redundant Qel station
                         Occupied }; // another module there, or no room for a two-slot module

// Whether the module may stand in the slot of its station (nullptr: no station, only the range
// counts).
SlotVerdict CheckSlot(const CModulList* station, const CModul& modul, int slot);

// A dialog's working copies of the module's common data.
struct CommonData {
    CString remark;
    int slot = 0;
    CString tagNo;
    bool active = true;
    std::vector<CString> channelTags;  // channel i's TAG
};

// What of the common data differs from the module (the change test of the take-over; the
// channels' settings are compared by their class's IsEqual).
struct CommonChanges {
    bool slot = false;
    bool tag = false;
    bool other = false;  // remark, active flag or a channel TAG
    bool Any() const { return slot || tag || other; }
};
CommonChanges CompareCommonData(CModul& modul, const CommonData& copy);

// The station is online: its online state is not negative.
bool IsOnline(const CModulList* station);

// In frame operation the PROFIBUS frame cannot change (no mode that changes the module's cyclic
// data) while the running FDT application holds the station's data (parameterise, diagnose,
// observe, force, or the value 1: bits 0xAD) or the module or the station is data-locked.
bool FrameLocksCyclicData(int fdtApplication, const CModul& modul, const CModulList* station);

// OK asks whether to store the changed module in the comm unit (stand-alone only, an access
// level above 0, the station not offline, the dialog changed something and the station's
// configuration unchanged).
bool OffersStoreInCommUnit(bool standalone, int accessLevel, const CModulList* station, bool changed);

// The header controls of a module data dialog.
struct HeaderState {
    bool saveEnabled = false;         // Save: an access level above 0
    bool loadSaveVisible = true;      // Load and Save: stand-alone only
    bool reactivateVisible = false;   // Runswap on and the module carries a delete mark
    bool modbusVisible = false;       // the station's comm unit is a Modbus (TCP) unit
};
HeaderState GetHeaderState(bool standalone, int accessLevel, bool runswapEnabled, const CModulList* station,
                           const CModul& modul);

// The comm unit is a choice of the Data Source dialog while the station is online (the Data
// Destination dialog's rule: CDataDestinationDlg::OffersCommUnit).
bool SourceOffersCommUnit(const CModulList* station);

// ---- digital channel dialog ----------------------------------------------------------------

// One click on a delay's spin button: delta is the notification's position change (-1 for the
// up arrow). The delay moves in steps of 5 ms; a value off that grid snaps to it in the
// arrow's direction; at most modules::kMaxDelayMs.
unsigned StepDelay(unsigned value, int delta);

// Option bits of the digital channel dialog.
enum DigitalOption : unsigned {
    kHideSubstituteData0 = 0x0001,
    kHideSubstituteData1 = 0x0002,
    kHideSubstituteStatusOk = 0x0004,
    kHideSubstituteStatusInvalid = 0x0008,
    kDisableSimulationData0 = 0x0010,
    kDisableSimulationData1 = 0x0020,
    kHideSimulationStatusOk = 0x0040,
    kHideSimulationStatusInvalid = 0x0080,
    kDisableDelayOnSpin = 0x0100,
    kDisableDelayOnEdit = 0x0200,
    kDisableDelayOffSpin = 0x1000,
    kDisableDelayOffEdit = 0x2000,
    kShowLfdLimits = 0x8000,
};

// Which controls of the digital channel dialog a module data dialog offers for a channel.
enum class ExtendedRule {
    BinaryInput,   // switch amplifiers (2, 3 channels) and valve drivers
    RelayOutput,   // the two-channel relay (type code ending in 01)
    BinaryOutput,  // the other binary outputs
    Every,         // the eight-channel switch amplifier: every control, whatever the firmware
};

// The option bits for a channel (output: CChannel::IsOutput) of a module of the rule on the
// station's firmware. In firmware-6 mode every control is there (but the relay's status
// choices); below it inputs lose the substitute value (15), outputs the substitute status
// (0x0C) and, on a valve driver or a relay, the ON and OFF delays (0x3300), the relay also the
// simulation status (0xC0); in firmware-5 mode the binary inputs' delays are disabled too.
unsigned DigitalOptionsFor(const CModulList* station, ExtendedRule rule, bool output);

}  // namespace dialogs
