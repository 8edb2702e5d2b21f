/*
 * Works out, from the station, the module and plain values, what a module data dialog accepts,
 * shows or offers. The functions keep nothing between calls, so an answer holds only until the
 * station or module changes. A null station is allowed wherever one is passed, with differing
 * effect: the online tests fail, while the digital options fall back to the rows for firmware
 * below 6.
 */
#include "dialogs/ModulDataRules.h"

#include <algorithm>

#include "model/Channel.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "users/AccessLevel.h"

namespace dialogs {

SlotVerdict CheckSlot(const CModulList* station, const CModul& modul, int slot) {
    if (slot < 1 || slot > 48) return SlotVerdict::Refused;
    if (station == nullptr) return SlotVerdict::Free;
    // A redundant Qel station has its second comm unit in slots 1 and 2.
    if (station->IsRedundantStation() && !station->IsZunByCoupler() && (slot == 1 || slot == 2)) {
        return SlotVerdict::Refused;
    }
    // Another module stands in the slot (the station may hold this module in it as well).
    const auto other = [&](int at) {
        for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
            const CModul* found = station->GetNext(pos);
            const int first = found->GetSlot();
            // The module is recognised by address, so the caller must pass the station's own
            // object; a copy would collide with its original. A double-width module in slot 5 also
            // blocks slot 6.
            if (found != &modul && (first == at || (found->IsDoubleWidth() && first + 1 == at))) return true;
        }
        return false;
    };
    if (other(slot)) return SlotVerdict::Occupied;
    if (modul.IsDoubleWidth()) {
        // A two-slot module cannot span the end of a backplane (12 slots on Zun, 8 on Qel).
        if (slot % (modul.IsZun() ? 12 : 8) == 0 || other(slot + 1)) return SlotVerdict::Occupied;
    }
    return SlotVerdict::Free;
}

namespace {

// The remark edit gives its lines back ending in CR LF; a remark from the store or a file may
// end them with LF alone. The same lines are the same remark.
bool SameRemark(CString shown, CString kept) {
    // Both strings are by-value copies, so the remarks of the dialog and the module stay
    // untouched.
    shown.Replace("\r\n", "\n");
    kept.Replace("\r\n", "\n");
    return shown == kept;
}

}  // namespace

CommonChanges CompareCommonData(CModul& modul, const CommonData& copy) {
    CommonChanges changes;
    changes.slot = copy.slot != modul.GetSlot();
    changes.tag = copy.tagNo != modul.GetTagNo();
    changes.other = copy.active != (modul.IsActive() != FALSE) || !SameRemark(copy.remark, modul.GetRemark());
    // Stops at the first difference. A TAG whose channel the module lacks counts as a change;
    // channels beyond the copied TAGs are not compared.
    for (size_t i = 0; !changes.other && i < copy.channelTags.size(); ++i) {
        const CChannel* channel = modul.GetChannel(int(i));
        changes.other = channel == nullptr || channel->GetTagNo() != copy.channelTags[i];
    }
    return changes;
}

bool IsOnline(const CModulList* station) { return station != nullptr && station->GetOnlineState() >= 0; }

bool FrameLocksCyclicData(int fdtApplication, const CModul& modul, const CModulList* station) {
    constexpr int kLockingApplications = 0xAD;
    return (fdtApplication & kLockingApplications) != 0 || modul.GetDataLocked() != 0 ||
           (station != nullptr && station->GetDataLocked() != 0);
}

bool OffersStoreInCommUnit(bool standalone, int accessLevel, const CModulList* station, bool changed) {
    // Tests against kOffline rather than through IsOnline, so a negative state other than kOffline
    // would still get the offer.
    return standalone && accessLevel != app::kLevelMonitor && station != nullptr &&
           station->GetOnlineState() != CModulList::kOffline && changed && !station->IsConfigChanged();
}

HeaderState GetHeaderState(bool standalone, int accessLevel, bool runswapEnabled, const CModulList* station,
                           const CModul& modul) {
    HeaderState state;
    state.saveEnabled = accessLevel != app::kLevelMonitor;
    state.loadSaveVisible = standalone;
    // Only the low byte counts: a status of 0x100 leaves the button hidden.
    state.reactivateVisible = runswapEnabled && (modul.GetRunswapStatus() & 0xFF) != 0;
    // The comm unit is taken to be the list's head. Without one the variant stays 0, which hides
    // the MODBUS button.
    const CModul* unit = station != nullptr && !station->IsEmpty() ? station->GetHead() : nullptr;
    const int variant = unit != nullptr ? unit->GetTyp() % 100 : 0;
    state.modbusVisible = variant == 7 || variant == 11;
    return state;
}

bool SourceOffersCommUnit(const CModulList* station) { return IsOnline(station); }

unsigned StepDelay(unsigned value, int delta) {
    // Signed, so that a step below zero reaches the clamp as a negative number instead of wrapping
    // round.
    long v = long(value);
    if (v <= 5 && delta >= 0) {
        v = 0;
    } else if (v % 5 != 0) {
        // From 12 the up arrow gives 10 + 5 = 15 and the down arrow 10; the size of delta is
        // ignored here.
        v = v / 5 * 5 + (delta < 0 ? 5 : 0);
    } else {
        // From 20, delta -1 gives 25 and delta 1 gives 15.
        v -= 5L * delta;
    }
    return unsigned(std::clamp(v, 0L, long(modules::kMaxDelayMs)));
}

unsigned DigitalOptionsFor(const CModulList* station, ExtendedRule rule, bool output) {
    constexpr unsigned kSubstituteValue =
        kHideSubstituteData0 | kHideSubstituteData1 | kHideSubstituteStatusOk | kHideSubstituteStatusInvalid;
    constexpr unsigned kSubstituteStatus = kHideSubstituteStatusOk | kHideSubstituteStatusInvalid;
    constexpr unsigned kBothStatus = kSubstituteStatus | kHideSimulationStatusOk | kHideSimulationStatusInvalid;
    constexpr unsigned kDelays = kDisableDelayOnSpin | kDisableDelayOnEdit | kDisableDelayOffSpin | kDisableDelayOffEdit;
    // Below firmware 6: for an input, for an output; in firmware-5 mode added; in any firmware.
    struct Row {
        ExtendedRule rule;
        unsigned input;
        unsigned output;
        unsigned fw5;
        unsigned outputAlways;
    };
    static constexpr Row kRows[] = {
        {ExtendedRule::BinaryInput, kSubstituteValue, kDelays | kSubstituteStatus, kDelays, 0},
        {ExtendedRule::RelayOutput, kSubstituteValue, kDelays | kBothStatus, 0, kBothStatus},
        {ExtendedRule::BinaryOutput, kSubstituteValue, kSubstituteStatus, 0, 0},
        {ExtendedRule::Every, 0, 0, 0, 0},
    };
    // The result is dereferenced without an end test, so each ExtendedRule value needs a row in
    // kRows.
    const Row& row = *std::find_if(std::begin(kRows), std::end(kRows), [rule](const Row& r) { return r.rule == rule; });
    unsigned options = output ? row.outputAlways : 0;
    // A relay output leaves here with 0xCC; below firmware 6 it goes on to 0x33CC.
    if (station != nullptr && station->IsFw6Mode()) return options;
    options |= output ? row.output : row.input;
    if (station != nullptr && station->IsFw5Mode()) options |= row.fw5;
    return options;
}

}  // namespace dialogs
