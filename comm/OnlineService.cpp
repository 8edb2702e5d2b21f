// The service commands (reset alarm, counter, unfreeze, switch-over, restarts, calibration,
// signal/status), their enabling rules and the dispatch of the online commands and messages.
#include <algorithm>
#include <cstdlib>

#include "comm/Online.h"
#include "comm/OnlineTexts.h"
#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"
#include "platform/base/NumberText.h"

namespace comm {
namespace {

// Bits 0x1 and 0x2 mark the primary and the secondary unit as present, as the two restart commands
// test them. OnShowSignalStatus takes bit 0x8000 away while it probes a unit. WriteCommandToUnits
// demands all three bits before it addresses the other unit.
constexpr int kPresenceAll = 0x8003;
// The command words are kept here with the code in the low byte. WriteCommandWord swaps the two
// bytes on the way out, so 0x0005 leaves as 0x0500. A new word must follow the same order.
constexpr WORD kCmdResetAlarm = 0x0005;
constexpr WORD kCmdSwitchOver = 0x00F5;
constexpr WORD kCmdRestart = 0x00F9;
// The module commands of the comm unit: the pair 7 / code.
constexpr int kModulCmdUnfreeze = 4;
// Sent after kModulCmdUnfreeze when the comm unit's firmware number is 1.41.
constexpr int kModulCmdUnfreeze141 = 248;
constexpr int kModulCmdUnfreezeOld = 6;
// The three steps must reach the module in this order, because OnCalibrate has the user connect
// the matching reference before the first two.
constexpr int kCalibrateStep1 = 129;
constexpr int kCalibrateStep2 = 130;
constexpr int kCalibrateStep3 = 131;
// The record the module commands are written to: index 7 of the command record.
constexpr int kIndexModulCommand = 7;

// The four codes differ in the hundreds digit alone, so a module counts as a counter whichever of
// these variants it was built as.
bool IsCounter(int code) { return code == 1003 || code == 1103 || code == 1203 || code == 1303; }

// The measurement method of channel 0 (the counter's mode bits).
int MeasurementOf(CModul* modul) {
    // Channel 0 may be missing or of another kind. The cast then gives null and the method counts
    // as 0, which fails the "greater than 1" tests of the counter command.
    auto* channel = dynamic_cast<CAnalogChannel*>(modul->GetChannel(0));
    return channel != nullptr ? channel->GetMeasurementMethode() : 0;
}

// The comm unit's firmware text without its first character, as a decimal number ("01.41" -> 1.41).
double FirmwareNumber(const CModulList* station) {
    // A null or empty station gives 0.0. That is below 1.42 and disables the unfreezing of a
    // single module, while OnUnfreezeAll treats it like the old firmware below 1.51.
    const CModul* head = station != nullptr ? station->GetHead() : nullptr;
    if (head == nullptr) return 0.0;
    const CString text = head->GetFirmwareVersion();
    // A text of one character or none has no number behind its first character and gives 0.0 as
    // well.
    return text.GetLength() > 1 ? plat::ParseLeadingNumber(text.Mid(1)) : 0.0;
}

// A negative online state means that the link has failed. No station counts as failed too, so
// callers need no null test of their own before they use the result.
bool Failed(const CModulList* station) { return station == nullptr || station->GetOnlineState() < 0; }

bool HasModules(const CModulList* station) { return station != nullptr && !station->IsEmpty(); }

}  // namespace

// Decides from the snapshot in CommandState alone and changes nothing, so it can be asked as often
// as the menus need it. GetCommandState fills the snapshot. The handlers check the station and the
// line again themselves, since the state may have moved on before the command runs.
BOOL IsCommandEnabled(UINT id, const CommandState& s) {
    const CModulList* st = s.station;
    const bool sa = s.standalone != FALSE;
    const bool level1 = s.accessLevel >= 1;
    // The usual condition for a command on the stand-alone line: a free port, access level 1 or
    // higher and a link that has not failed.
    const bool saUsable = sa && s.portFree && level1 && !Failed(st);
    // Not stand-alone, one of the bits in 0xAC must be set: a value of 0x20 passes, 0x50 does not.
    const bool frameOnline = !sa && (s.fdtApplication & 0xAC) != 0;
    // Without a selected module the code is 0, which matches none of the type lists below.
    const int code = s.selected != nullptr ? s.selected->GetTyp() : 0;
    const int presence = st != nullptr ? st->GetUnitPresence() : 0;
    switch (id) {
        case ID_LINK_INSTRUMENT: return sa && !s.observation;
        case ID_STATION_ONLINE: return st != nullptr && sa && !s.observation;
        case ID_LOAD_ALL: return st != nullptr && sa && !s.observation && s.portFree && st->GetOnlineState() >= 0;
        // Storing asks for more than loading does: there must be modules to write, and the access
        // level must be at least 1.
        case ID_STORE_ALL:
            return HasModules(st) && sa && !s.observation && s.portFree && st->GetOnlineState() >= 0 && level1;
        case ID_LOAD_MODUL:
        case ID_STORE_MODUL:
            // A single module is transferred only against a configuration that is unchanged, so a
            // changed station disables both commands.
            return s.selected != nullptr && sa && s.portFree && st != nullptr && st->GetOnlineState() != CModulList::kOffline &&
                   s.connected && !st->IsConfigChanged() && !s.observation && level1;
        // Outside stand-alone operation the alarm reset needs no application bits, unlike the
        // other commands that pass through frameOnline.
        case ID_RESET_ALARM: return HasModules(st) && (saUsable || !sa);
        case ID_COUNTER_COMMAND:
            return st != nullptr && (saUsable || frameOnline) && s.selected != nullptr && IsCounter(code) &&
                   (MeasurementOf(s.selected) & 0x0F) > 1;
        case ID_UNFREEZE_ALL: return HasModules(st) && saUsable;
        case ID_UNFREEZE_SELECTED:
            // Slot 0 belongs to the comm unit and cannot be unfrozen by itself. The firmware must
            // be 1.42 or later: "01.41" reads as 1.41 and leaves the command disabled.
            return HasModules(st) && sa && s.portFree && level1 && s.selected != nullptr && s.selected->GetSlot() != 0 &&
                   s.connected && FirmwareNumber(st) >= 1.42;
        case ID_SWITCH_OVER:
            // Stand-alone, both units must be known as present, since a switch-over needs a
            // partner to take over: presence 0x1 disables it, 0x3 enables it. Outside stand-alone
            // the application bits decide.
            return HasModules(st) && st->IsRedundantStation() &&
                   ((saUsable && (presence & 0x3) == 0x3) || frameOnline);
        case ID_RESTART_COMM_UNIT: return HasModules(st) && frameOnline;
        case ID_RESTART_PRIMARY:
        case ID_RESTART_SECONDARY:
            // Each restart command needs the presence bit of its own unit, so the entry for a unit
            // that is absent stays disabled.
            return HasModules(st) && saUsable && !s.observation &&
                   (presence & (id == ID_RESTART_PRIMARY ? 0x1 : 0x2)) != 0;
        case ID_CALIBRATE:
            // Calibration needs an access level above 2. The counter types pass here as well, but
            // OnCalibrate answers them with a message and sends nothing.
            return sa && s.accessLevel > 2 && s.portFree && !s.observation && !Failed(st) && s.selected != nullptr &&
                   (code == 1003 || code == 1103 || code == 5001 || code == 5002 || code == 5101 || code == 5102);
        case ID_SIGNAL_STATUS:
        case ID_SIGNAL_STATUS_STATION: {
            // Showing the status needs neither a free port nor an access level, so saUsable would
            // be too strict here.
            const bool mode = (sa && !Failed(st)) || (!sa && (s.fdtApplication & 0xAC) != 0);
            const bool object = s.shown != nullptr;
            // The station variant also needs modules in the list; the plain variant is content
            // with a target to show.
            return st != nullptr && mode && object && (id == ID_SIGNAL_STATUS || HasModules(st));
        }
        case ID_RESET_ALARM_ALL:
        case ID_SWITCH_OVER_ALL:
        default: return FALSE;
    }
}

// Gathers everything IsCommandEnabled looks at in one place. A module of the list that is marked
// as selected is the starting point, and a selected channel overrides it. With no active station
// both selected and shown stay null.
CommandState COnlineComm::GetCommandState(DWORD fdtApplication, int accessLevel, BOOL observation, BOOL connected) {
    CommandState s;
    s.standalone = m_commHost.IsStandalone();
    s.portFree = TRUE;
    s.observation = observation;
    s.connected = connected;
    s.accessLevel = accessLevel;
    s.fdtApplication = fdtApplication;
    s.station = ActiveStation();
    s.selected = s.station != nullptr ? s.station->GetFirstSelected() : nullptr;
    CObject* object = m_host.GetSelectedObject();
    if (object != nullptr && object->IsKindOf(RUNTIME_CLASS(CChannel)) && s.station != nullptr) {
        // The channel's module replaces the selection when it belongs to the active station. A
        // channel of another station leaves the list's own selection in force.
        if (CModul* modul = s.station->FindModulOfChannel(static_cast<CChannel*>(object))) s.selected = modul;
    }
    // The same search that OnSignalStatus uses later, so the enabled state and the module shown
    // cannot disagree about the target.
    s.shown = SignalStatusTarget(s.station).first;
    return s;
}

// Packs slot and index 1 into WPARAM, and unit and command into LPARAM, with the command's bytes
// swapped. Unit 5 with word 0x00F9 gives 5 in the high word and 0xF900 in the low word. The
// station must not be null. The address is cut to eight bits, so bit 7 for the second unit
// survives.
BOOL COnlineComm::WriteCommandWord(CModulList* station, int unit, WORD word) {
    // The command record stands in a different slot in firmware 6 mode. SendModulCommand makes the
    // same choice, and both must change together.
    const int slot = station->IsFw6Mode() ? kSlotCommandFw6 : kSlotCommand;
    return m_comm.OnWriteKommando(WPARAM(slot) * 65536 + 1, LPARAM(unit & 0xFF) * 65536 + (word & 0xFF) * 256 + (word >> 8)) != 0;
}

// Writes a record of four bytes: the module's slot, 7, the code and 0. Slot 0 is used for all
// modules by OnUnfreezeAll. The result says whether the write succeeded; telling the user is left
// to the caller.
BOOL COnlineComm::SendModulCommand(CModulList* station, int slot, int code) {
    if (station == nullptr) return FALSE;
    const int record = station->IsFw6Mode() ? kSlotCommandFw6 : kSlotCommand;
    const std::vector<BYTE> data = {BYTE(slot), BYTE(7), BYTE(code), 0};
    return WriteRecord(station->GetUnitAddress(), record, kIndexModulCommand, data, TRUE);
}

// Sends one word to the station's unit and, for a pair on the stand-alone line, to its partner.
// Both writes are made even if the first fails.
BOOL COnlineComm::WriteCommandToUnits(CModulList* station, WORD word) {
    BOOL sent = WriteCommandWord(station, station->GetUnitAddress(), word);
    // Stand-alone with both units present the other unit of the pair gets it too: bit 7 of the
    // address toggled, whichever unit the station runs on. A station without a redundant unit
    // has the same presence bits; that write has no unit to reach, so it tells nothing.
    if (m_commHost.IsStandalone() && (station->GetUnitPresence() & kPresenceAll) == kPresenceAll) {
        // Toggling bit 7 works from either side: address 0x05 gives 0x85, and 0x85 gives 0x05.
        const BOOL other = WriteCommandWord(station, station->GetUnitAddress() ^ 0x80, word);
        if (station->IsRedundantStation()) sent = other && sent;
    }
    // The two results are joined first, so CommandReached judges the command once and not per
    // unit.
    return m_comm.CommandReached(sent);
}

// CheckComm is asked in stand-alone operation alone; the other mode goes straight to the write.
// Nothing is kept locally, so a failed write leaves nothing to undo.
void COnlineComm::OnResetAlarm() {
    CModulList* station = ActiveStation();
    if (station == nullptr || (m_commHost.IsStandalone() && !m_commHost.CheckComm())) return;
    WriteCommandToUnits(station, kCmdResetAlarm);
}

// Toggles the counter command of one module and sends it. The module is changed before the write
// because the word is built from its new state; a write that fails puts the earlier state back.
BOOL COnlineComm::OnCounterCommandMsg(CModul* modul) {
    CStationList* project = m_commHost.GetStationList();
    // The station is looked up from the module and not taken from the active one, because the
    // message may name a module of another station. A module outside the project gives FALSE.
    CModulList* station = project != nullptr && modul != nullptr ? project->FindModulListOfModul(modul) : nullptr;
    if (station == nullptr) return FALSE;
    const int previous = modul->GetCounterCommand();
    if ((MeasurementOf(modul) & 0x07) > 1) {
        modul->SetCounterCommand(modul->GetCounterCommand() != 0 ? 0 : 1);
    } else {
        modul->SetCounterCommand(0);
    }
    // The slot goes into the high byte, with 0x07 for a set command and 0x08 for a cleared one.
    // Slot 5 being set gives 0x0507.
    const WORD word = WORD(modul->GetSlot() * 256 + (modul->GetCounterCommand() != 0 ? 0x07 : 0x08));
    if (m_comm.CommandReached(WriteCommandWord(station, station->GetUnitAddress(), word))) return TRUE;
    // The counter runs (or stands) as before: the module says so too.
    modul->SetCounterCommand(previous);
    return FALSE;
}

// The menu's way into OnCounterCommandMsg, which does the sending and the rollback. The result is
// not needed here.
void COnlineComm::OnCounterCommand() {
    CModulList* station = ActiveStation();
    if (station == nullptr) return;
    if (CModul* modul = station->GetFirstSelected()) OnCounterCommandMsg(modul);
}

// Sends the common unfreeze code for slot 0 and then, depending on the firmware, one older code.
// Firmware 1.41 gets 248, 1.42 and 2.05 get 6, and 1.52 or 2.11 get nothing more.
void COnlineComm::OnUnfreezeAll() {
    CModulList* station = ActiveStation();
    if (station == nullptr || !m_commHost.CheckComm()) return;
    // The first command is sent whatever the firmware; the older firmware's own one follows it
    // even when the first went unanswered.
    BOOL ok = SendModulCommand(station, 0, kModulCmdUnfreeze);
    const double fw = FirmwareNumber(station);
    // The number comes from a text as a floating-point value, so 1.41 is recognised by a narrow
    // window and not by equality. This test must stand before the next one, whose "below 1.51"
    // would catch 1.41 too.
    if (fw > 1.405 && fw < 1.415) {
        // The send stands left of the &&, so it takes place even when the first command has
        // failed. With the operands exchanged it would be skipped.
        ok = SendModulCommand(station, 0, kModulCmdUnfreeze141) && ok;
        plat::g_clock.Get().Sleep(2000);
    } else if (fw < 1.51 || (fw > 2.0 && fw < 2.11)) {
        ok = SendModulCommand(station, 0, kModulCmdUnfreezeOld) && ok;
    }
    // One failure among the commands is enough for the warning, and the user sees it once, after
    // the last attempt.
    if (!ok) {
        m_commHost.CancelRun();
        m_comm.ShowWarning(texts::kDataStorageError);
    }
}

void COnlineComm::OnUnfreezeSelected() {
    CModulList* station = ActiveStation();
    if (station == nullptr || !m_commHost.CheckComm()) return;
    // The command goes to the module's own station, for the module's slot.
    if (CModul* modul = station->GetFirstSelected()) {
        // The same code as in OnUnfreezeAll, but with the module's slot in place of 0.
        m_comm.CommandReached(SendModulCommand(station, modul->GetSlot(), kModulCmdUnfreeze));
    }
}

// Reads the first bytes of a unit's status record and reduces them to two flags. The flags are
// written only on success, so a caller must not use them after FALSE. Slot 141 gives the addressed
// unit's status and 142 that of its partner.
BOOL COnlineComm::ReadStatus(int unit, int slot, StatusBits& bits) {
    // The bytes read below must have come.
    constexpr int kStatusBytes = 8;
    if (!ReadUnitRecord(ActiveStation(), unit, slot, 0, kStatusBytes)) return FALSE;
    // The data begins at offset 5 of the transfer buffer, so eight status bytes need a length of
    // at least 13. That makes b[12], read below, the last byte covered.
    if (m_comm.GetTransferLength() < 5 + kStatusBytes) return FALSE;
    const BYTE* b = m_comm.GetTransferBuffer(0);
    bits.active = (b[5] & 0x80) != 0;
    // Data exchange needs two things together: one of the bits 0x88 in the last status byte, and a
    // nonzero value in b[9] or b[10].
    bits.dataExchange = (b[12] & 0x88) != 0 && (b[9] != 0 || b[10] != 0);
    return TRUE;
}

// Reads the status of both units, asks when they differ in data exchange, and then sends the
// switch-over to one unit. No command leaves before both reads have succeeded.
void COnlineComm::OnServiceRedundanzumschaltung() {
    CModulList* station = ActiveStation();
    const BOOL sa = m_commHost.IsStandalone();
    if (station == nullptr || (sa && !m_commHost.CheckComm())) return;
    HWND owner = m_commHost.GetMessageOwner();
    const int primary = station->GetUnitAddress() & 0x7F;
    StatusBits one;
    StatusBits two;
    // Stand-alone, each unit is asked at its own address. Otherwise both answers come through the
    // one address, the partner's from slot 142. If the first read fails, the second is not tried.
    if (!ReadStatus(primary, 141, one) || !(sa ? ReadStatus(primary | 0x80, 141, two) : ReadStatus(primary, 142, two))) {
        MessageBox(owner, texts::LoadText(texts::kCommCheck), texts::LoadText(texts::kAttention), MB_OK | MB_ICONERROR);
        return;
    }
    TraceMessage(7, nullptr, 0, "CMainFrame::OnServiceRedundanzumschaltung: Aktiv = %u, DataExchange = %u Adresse = %u",
                 unsigned(one.active), unsigned(one.dataExchange), unsigned(primary));
    TraceMessage(7, nullptr, 0, "CMainFrame::OnServiceRedundanzumschaltung: Aktiv2 = %u, DataExchange2 = %u",
                 unsigned(two.active), unsigned(two.dataExchange));
    // Stand-alone, the command goes to the second unit when that one reports itself active:
    // address 5 becomes 0x85. In the other cases it goes to the primary address.
    const int unit = sa && two.active ? primary | 0x80 : primary;
    // Units that agree on data exchange are switched without a question. When they differ, one of
    // them may be unable to take over, so the user must confirm.
    if (one.dataExchange != two.dataExchange &&
        MessageBox(owner, texts::kSwitchOverAsk, texts::LoadText(texts::kAttention), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        return;
    }
    m_comm.CommandReached(WriteCommandWord(station, unit, kCmdSwitchOver));
}

// Restarts the unit, and through WriteCommandToUnits a present partner too, after the user has
// accepted that the outputs are initialised.
void COnlineComm::OnRestartCommUnit() {
    CModulList* station = ActiveStation();
    const BOOL sa = m_commHost.IsStandalone();
    if (station == nullptr || (sa && !m_commHost.CheckComm())) return;
    if (MessageBox(m_commHost.GetMessageOwner(), texts::kRestartAfterDownload, texts::LoadText(texts::kAttention),
                   MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
        return;
    }
    WriteCommandToUnits(station, kCmdRestart);
    // The pause follows whether or not the write succeeded, and gives the unit time before the
    // next access.
    plat::g_clock.Get().Sleep(2000);
}

// Restarts one chosen unit of a station: position 2 means the second unit, other values the
// primary. FALSE means that the restart was not sent or did not arrive; TRUE does not promise that
// the unit is back.
BOOL COnlineComm::Buskopplerneustarten(int position) {
    CModulList* station = ActiveStation();
    if (station == nullptr || (m_commHost.IsStandalone() && !m_commHost.CheckComm())) return FALSE;
    // The redundancy flag alone is not enough; the list must hold more than one module before a
    // partner's status is asked for.
    const bool redundant = station->IsRedundantStation() && station->GetCount() > 1;
    // With address 5, position 1 gives 5 and position 2 gives 0x85. Bit 7 of the station's current
    // address is dropped first, so the result does not depend on which unit the station is using.
    const int unit = (station->GetUnitAddress() & 0x7F) | (position == 2 ? 0x80 : 0);
    StatusBits one;
    StatusBits two;
    if (redundant) {
        if (!ReadStatus(unit, 141, one) || !ReadStatus(unit, 142, two)) return FALSE;
        // Two units that both exchange data are evidently present, so the presence bits are
        // brought up to date here.
        if (one.dataExchange && two.dataExchange) station->SetUnitPresence(station->GetUnitPresence() | 0x3);
    } else {
        one.dataExchange = TRUE;
    }
    // With no partner in data exchange nobody holds the outputs during the restart, so the user
    // has to agree first.
    if (!two.dataExchange && MessageBox(m_commHost.GetMessageOwner(), texts::kSingleModeRestart, texts::LoadText(texts::kAttention),
                                        MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
        return FALSE;
    }
    TraceMessage(7, nullptr, 0, "CMainFrame::Buskopplerneustarten: Aktiv = %u, DataExchange = %u, Position = %u",
                 unsigned(one.active), unsigned(one.dataExchange), unsigned(position));
    TraceMessage(7, nullptr, 0, "CMainFrame::Buskopplerneustarten: Aktiv2 = %u, DataExchange2 = %u", unsigned(two.active),
                 unsigned(two.dataExchange));
    // From the restart's write until the unit is back: the wait cursor, and no click reaches the
    // program; both end on every way out.
    const ScopedWaitCapture waitCapture(m_host);
    if (!m_comm.CommandReached(WriteCommandWord(station, unit, kCmdRestart))) return FALSE;
    if (one.dataExchange && two.dataExchange) {
        StatusBits again;
        bool back = false;
        // Up to five tries, one second apart. A read that fails counts as "not back yet" and does
        // not end the wait, since a restarting unit may not answer.
        for (int waited = 0; waited < 5000 && !back; waited += 1000) {
            plat::g_clock.Get().Sleep(1000);
            back = ReadStatus(unit, 141, again) && again.dataExchange;
        }
        // The message is a notice only. The command did arrive, so the method still returns TRUE.
        if (!back) MessageBox(m_commHost.GetMessageOwner(), texts::kNotBackInDataExchange, texts::LoadText(texts::kAttention), MB_OK | MB_ICONEXCLAMATION);
    } else {
        // Without two units in data exchange there is no state to wait for, and a fixed pause
        // takes the place of the polling.
        plat::g_clock.Get().Sleep(3000);
    }
    return TRUE;
}

// Leads the user through the calibration of one module: connect a reference, send a step, and so
// on to the third step. A step that fails ends the sequence at once, and the later codes are not
// sent.
void COnlineComm::OnCalibrate() {
    CModulList* station = ActiveStation();
    if (station == nullptr || !m_commHost.CheckComm()) return;
    CModul* modul = station->GetFirstSelected();
    if (modul == nullptr) return;
    HWND owner = m_commHost.GetMessageOwner();
    // Drops the hundreds digit, so variants share one procedure: 5101 becomes 5001 and 5102
    // becomes 5002, while 1103 becomes 1003 and is turned away below.
    const int kind = (modul->GetTyp() / 1000) * 1000 + modul->GetTyp() % 100;
    if (kind != 5001 && kind != 5002) {
        MessageBox(owner, texts::kUnderDevelopment, texts::LoadText(texts::kCalibration), MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Sends one step and handles its failure in full, so the caller only has to return on false. A
    // failure in step 1 or 2 also resets the module's state; one in step 3 is reported as a
    // storage error instead.
    auto step = [&](int code) {
        if (SendModulCommand(station, modul->GetSlot(), code)) return true;
        m_commHost.CancelRun();
        if (code == kCalibrateStep3) {
            m_comm.ShowWarning(texts::kDataStorageError);
        } else {
            modul->SetState(0);
            m_comm.ShowWarning(texts::kCalibrationTerminated);
        }
        return false;
    };
    const bool rtd = kind == 5001;
    // The message box holds the sequence until the user confirms the wiring. Sending the step
    // earlier would calibrate against the wrong input.
    MessageBox(owner, rtd ? texts::kConnect100Ohm4Wire : texts::kConnect100Ohm0mV, texts::LoadText(texts::kCalibration), MB_OK | MB_ICONINFORMATION);
    if (!step(kCalibrateStep1)) return;
    MessageBox(owner, rtd ? texts::kConnect300Ohm4Wire : texts::kConnect300Ohm30mV, texts::LoadText(texts::kCalibration), MB_OK | MB_ICONINFORMATION);
    // Taken before step 2, so that the time the command takes counts towards the first of the
    // timed messages.
    const uint64_t noted = plat::g_clock.Get().TickMs();
    if (!step(kCalibrateStep2)) return;
    if (!rtd) {
        // The two voltages for the rest of five seconds each, as timed messages.
        const uint64_t spent = plat::g_clock.Get().TickMs() - noted;
        // If step 2 took 1200 ms, the message stands for 3800 ms. From 5000 ms on it gets 0;
        // without that test the unsigned subtraction would wrap to a huge time.
        m_host.ShowTimedMessage(texts::kSwitchTo60mV, texts::kCalibration, UINT(spent < 5000 ? 5000 - spent : 0));
        m_host.ShowTimedMessage(texts::kSwitchTo120mV, texts::kCalibration, 5000);
    }
    plat::g_clock.Get().Sleep(1000);
    if (!step(kCalibrateStep3)) return;
    plat::g_clock.Get().Sleep(500);
}

// Shows the target that SignalStatusTarget finds; without one nothing happens.
void COnlineComm::OnSignalStatus() {
    CModulList* station = ActiveStation();
    if (station == nullptr || (m_commHost.IsStandalone() && !m_commHost.CheckComm())) return;
    const auto [modul, channel] = SignalStatusTarget(station);
    if (modul != nullptr) OnShowSignalStatus(modul, channel);
}

// Looks for the module to show in a fixed order: the module of a selected channel, then a selected
// module, then the first module marked in the list. The number in the pair is the channel index, 0
// unless a channel was selected. The module may be null.
std::pair<CModul*, int> COnlineComm::SignalStatusTarget(CModulList* station) {
    if (station == nullptr) return {nullptr, 0};
    CObject* object = m_host.GetSelectedObject();
    if (object != nullptr && object->IsKindOf(RUNTIME_CLASS(CChannel))) {
        auto* channel = static_cast<CChannel*>(object);
        // An index below 0 is raised to 0, so the view does not receive a negative channel.
        if (CModul* modul = station->FindModulOfChannel(channel)) return {modul, std::max(modul->GetChannelIndex(channel), 0)};
    } else if (object != nullptr && object->IsKindOf(RUNTIME_CLASS(CModul))) {
        // A row of the list: one of the active station's modules.
        auto* modul = static_cast<CModul*>(object);
        // A module of another station is passed over, and the search falls back to the active
        // station's own selection.
        if (station->Find(modul) != nullptr) return {modul, 0};
    }
    return {station->GetFirstSelected(), 0};
}

// Shows the status of a module, after probing a comm unit of a redundant pair that has not been
// seen yet. The port opened here must be closed on each way out below.
BOOL COnlineComm::OnShowSignalStatus(CModul* modul, int channel) {
    CStationList* project = m_commHost.GetStationList();
    CModulList* station = project != nullptr && modul != nullptr ? project->FindModulListOfModul(modul) : nullptr;
    if (station == nullptr) return FALSE;
    const BOOL sa = m_commHost.IsStandalone();
    if (sa && !m_commHost.CheckComm()) return FALSE;
    m_comm.OpenCommPort();
    // The probe is for a comm unit of a pair in stand-alone operation. Other modules are shown
    // straight away.
    if (sa && CModulList::IsCommUnit(modul) && station->IsRedundantStation()) {
        const bool secondary = CMainFrameComm::IsSecondaryCommUnit(modul);
        const int bit = secondary ? 0x2 : 0x1;
        if ((station->GetUnitPresence() & bit) == 0) {
            // Bit 0x8000 is removed for the time of the probing read and set again directly after
            // it, before the result is looked at. An early return between the two would leave it
            // cleared.
            station->SetUnitPresence(station->GetUnitPresence() & ~0x8000);
            // The second unit's address is built from the service bus address: 5 gives 5 + 128 =
            // 133. The primary is asked at the station's current address.
            const int unit = secondary ? (station->GetServiceBusAddress() & 0x7F) + 128 : station->GetUnitAddress();
            const BOOL ok = ReadRecord(unit, 141, 0, 0, TRUE);
            station->SetUnitPresence(station->GetUnitPresence() | 0x8000);
            if (!ok) {
                MessageBox(m_commHost.GetMessageOwner(), secondary ? texts::kRedundantNotFound : texts::kPrimaryNotFound,
                           texts::LoadText(texts::kAttention), MB_OK | MB_ICONEXCLAMATION);
                m_comm.CloseCommPort();
                return FALSE;
            }
            // One unit was known and the other has just answered, so both are marked present and
            // the next call skips the probe.
            station->SetUnitPresence(station->GetUnitPresence() | 0x3);
        }
    }
    m_host.ShowSignalStatus(modul, channel);
    m_comm.CloseCommPort();
    return TRUE;
}

// TRUE means that the id belongs to this class, not that the command succeeded; the handlers
// report their own failures. An unknown id gives FALSE, so the caller can pass it on.
BOOL COnlineComm::OnCommand(UINT id) {
    switch (id) {
        case ID_LINK_INSTRUMENT: OnLinkInstrument(); return TRUE;
        case ID_STATION_ONLINE: OnStationOnline(); return TRUE;
        case ID_LOAD_ALL: OnLoadAllFromCommUnit(); return TRUE;
        case ID_LOAD_MODUL: return TRUE;  // the dialogs load a module through WM_MAIN_LOAD_MODUL
        case ID_STORE_MODUL: OnModSysSpeichern(); return TRUE;
        case ID_STORE_ALL: OnStoreAllInCommUnit(); return TRUE;
        case ID_RESET_ALARM: OnResetAlarm(); return TRUE;
        case ID_COUNTER_COMMAND: OnCounterCommand(); return TRUE;
        case ID_UNFREEZE_ALL: OnUnfreezeAll(); return TRUE;
        case ID_UNFREEZE_SELECTED: OnUnfreezeSelected(); return TRUE;
        case ID_SWITCH_OVER: OnServiceRedundanzumschaltung(); return TRUE;
        case ID_RESTART_COMM_UNIT: OnRestartCommUnit(); return TRUE;
        // The number is the position: 1 restarts the primary unit and 2 the second one.
        case ID_RESTART_PRIMARY: Buskopplerneustarten(1); return TRUE;
        case ID_RESTART_SECONDARY: Buskopplerneustarten(2); return TRUE;
        case ID_CALIBRATE: OnCalibrate(); return TRUE;
        case ID_SIGNAL_STATUS:
        case ID_SIGNAL_STATUS_STATION: OnSignalStatus(); return TRUE;
        default: return FALSE;
    }
}

// The messages carry object pointers in lParam, so the sender must keep the object alive until the
// call returns. Messages not listed here go to m_comm.
LRESULT COnlineComm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MAIN_DOWNLOAD_MODUL: return OnDownloadModul(wParam, lParam);
        // wParam is the channel index, lParam the module.
        case WM_MAIN_SIGNAL_STATUS: return OnShowSignalStatus(reinterpret_cast<CModul*>(lParam), int(wParam));
        case WM_MAIN_COUNTER_COMMAND: return OnCounterCommandMsg(reinterpret_cast<CModul*>(lParam));
        case WM_MAIN_LOAD_MODUL: {
            auto* object = reinterpret_cast<CObject*>(lParam);
            // lParam is taken as a general object first, and its runtime class is checked before
            // the cast. An object of another class, or null, ends with FALSE and no access to the
            // line.
            if (object == nullptr || !object->IsKindOf(RUNTIME_CLASS(CModul))) return FALSE;
            return OnLoadModul(static_cast<CModul*>(object));
        }
        default: return m_comm.OnMessage(message, wParam, lParam);
    }
}

}  // namespace comm
