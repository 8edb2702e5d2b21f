// Loading all modules from a comm unit (timer 8), loading and storing one module, storing all
// modules with the clean-up of empty slots (timer 9) and the reconciliation of a redundant pair.
#include <algorithm>
#include <cstring>

#include "comm/Online.h"
#include "comm/OnlineTexts.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"
#include "platform/com/OleAuto.h"

namespace comm {
namespace {

// Slots run from 0 to 48. Slot 0 is the comm unit, and the I/O modules use 1 to 48.
constexpr int kLastSlot = 48;
// Pause between two reads of the error record while the comm unit is still busy.
constexpr int kBusyPollMs = 100;
// Pause before each status read of the reconciliation, and also the unit in which its time limit
// is counted.
constexpr int kReconcilePollMs = 5000;
// Both units of a pair have answered: bit 0x1 for the primary, bit 0x2 for the secondary.
constexpr int kPresenceBoth = 0x3;

// Type ids arrive as 0 to 255 and are compared as signed bytes: 0xFF becomes -1, while 32 stays
// 32. LoadStationInto skips a slot when both ids agree on a negative value.
int Signed(int byte) { return byte >= 0x80 ? byte - 0x100 : byte; }

bool In(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }

// The bytes of an encoded section (empty when the module gives none).
std::vector<BYTE> SectionBytes(CModul& modul, int section) {
    // The array from EncodeDataSection belongs to this function, which copies it and destroys it.
    // An array without elements, or one that cannot be accessed, also gives an empty vector, and
    // OnDownloadModul treats that as a failure.
    std::vector<BYTE> bytes;
    SAFEARRAY* data = modul.EncodeDataSection(section);
    if (data == nullptr) return bytes;
    const ULONG count = plat::com::SafeArrayCount(data);
    void* p = nullptr;
    if (count > 0 && SUCCEEDED(SafeArrayAccessData(data, &p))) {
        bytes.assign(static_cast<BYTE*>(p), static_cast<BYTE*>(p) + count);
        // The access has to end before SafeArrayDestroy, which refuses an array that is still
        // locked.
        SafeArrayUnaccessData(data);
    }
    SafeArrayDestroy(data);
    return bytes;
}

// The empty data section of a slot without a module.
std::vector<BYTE> EmptySection(int slot) {
    // A section of full length with zeros, except for the slot number in byte 0 and a 1 in bytes
    // 37 and 51. For slot 7 it begins with 7. kSectionBytes must stay above 51 for these writes.
    std::vector<BYTE> bytes(COnlineComm::kSectionBytes, 0);
    bytes[0] = BYTE(slot);
    bytes[37] = 1;
    bytes[51] = 1;
    return bytes;
}

}  // namespace

// Reads the sections of one module in ascending order and hands each to the module at once,
// because the next read reuses the transfer buffer. The first failure ends the run with one
// warning. Sections taken before it stay in the module.
BOOL COnlineComm::ReadModulSections(CModul* modul, int unit, int slot) {
    for (int i = 0; i < modul->GetSectionCount(); ++i) {
        bool ok = ReadRecord(unit, slot, i, 0, FALSE) != FALSE;
        if (ok) {
            // A section the module refuses (short, or of another slot) fails the run as a
            // failed read does.
            const int length = std::clamp(m_comm.GetTransferLength() - 7, 0, kSectionBytes);
            // The data starts at offset 5, and seven bytes of the transfer are not data: a
            // transfer of 60 bytes offers 53. The clamp keeps a very short answer at 0 and a long
            // one within one section.
            const HRESULT hr = modul->TakeUploadedSection(i, m_comm.GetTransferBuffer(5), length);
            if (FAILED(hr)) {
                TraceMessage(5, nullptr, 0,
                             "CMainFrame::OnGertBlockausdemfeldladen: Slot = %u, section %d of %d bytes refused, hr = %X",
                             unsigned(slot), i, length, unsigned(hr));
                ok = false;
            }
        }
        // A failed read and a refused section end the same way: the module's state is reset, the
        // run is cancelled and the user is told.
        if (!ok) {
            modul->SetState(0);
            m_commHost.CancelRun();
            m_comm.ShowWarning(texts::kDataStorageError);
            return FALSE;
        }
    }
    return TRUE;
}

// ---- load all -----------------------------------------------------------------------------------

BOOL COnlineComm::FirmwareAccepted(HRESULT hr, int accepted) {
    if (FAILED(hr)) {
        // The comm unit's status could not be read: the check said nothing, the user is told here.
        TraceMessage(5, nullptr, 0, "CMainFrame: firmware check without the comm unit's status, hr = %X", unsigned(hr));
        m_comm.ShowWarning(texts::kNoAnswer);
        return FALSE;
    }
    // The check could be made, and its verdict counts. A refusal adds no message here.
    return accepted != 0;
}

// Prepares the loading and starts it. Changes can be saved first, the firmware is checked, and
// then a timer and the progress window are started. The reading itself is done by
// OnGertBlockausdemfeldladen when the timer fires.
void COnlineComm::OnLoadAllFromCommUnit() {
    CModulList* station = ActiveStation();
    if (station == nullptr || !m_commHost.CheckComm()) return;
    if (station->IsModified()) {
        const int answer = MessageBox(m_commHost.GetMessageOwner(), texts::LoadText(texts::kStationChangedSave), texts::LoadText(texts::kAttention),
                                      MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return;
        // After Yes the station must really be unmodified; a save that failed or left changes
        // behind stops here. After No the load goes on and a complete run replaces the changed
        // station.
        if (answer == IDYES && (!m_host.SaveStation(station) || station->IsModified())) return;
    }
    int accepted = 0;
    const HRESULT checked = station->CheckFwVersionUpload(&accepted);
    if (!FirmwareAccepted(checked, accepted)) return;
    // The timer is set before the progress window opens, because the load expects that window and
    // gives up without it.
    m_host.SetTimer(kTimerLoadAll, 100);
    m_host.RunProgress(texts::kLoadFromCommUnit, nullptr);
}

// Reads the comm unit and the modules the comm unit reports into `target`. The questions about
// modules found but not configured (or configured but not found) are asked on the way.
BOOL COnlineComm::LoadStationInto(CModulList& target, CModulList& station, int unit) {
    // Walks through the slots and fills target, while station serves for the type queries and the
    // mode flags. FALSE means cancelled or failed, and target is then incomplete. A slot that is
    // skipped on a question or an unknown id does not fail the run.
    HWND owner = m_commHost.GetMessageOwner();
    // The body also advances k, for wide modules and for a redundant pair, so the loop does not
    // visit each slot.
    for (int k = 0; k <= kLastSlot; ++k) {
        // The questions follow the product line of the comm unit being read (known from slot 0
        // on), as the modules built do.
        const BOOL zun = target.IsZun();
        plat::g_clock.Get().Sleep(uint32_t(m_nSlotPauseMs));
        m_host.PumpInput();
        if (k > 0) m_host.SetProgress(k * 100 / (kLastSlot + 1), nullptr);
        // Tested once per slot after the pending input has been handled, so a cancel takes effect
        // before the next slot is read.
        if (m_host.IsProgressCancelled()) return FALSE;
        int code = 0;
        int hundreds = 1;
        bool withDefaults = false;
        if (k == 0) {
            code = 1;
        } else {
            int device = 0;
            int configured = 0;
            // One unanswered type query abandons the whole load: from here on an empty slot and a
            // lost answer could not be told apart.
            if (!m_comm.ReadTypeIds(&station, unit, k, &device, &configured)) return FALSE;
            const int c = Signed(configured);
            const int d = Signed(device);
            // The ids agree when they are equal, or when 32 is configured and the device reports
            // 33 to 47. With 32 and 40 the slot is loaded without a question, as type 32.
            const bool agree = c == d || (c == 32 && d >= 33 && d <= 47);
            int id = 0;
            if (agree) {
                // Both sides report nothing, or a negative id: the slot is left out without a
                // question.
                if (c == 0 || c < 0) continue;
                id = c;
            } else if (d != 0) {
                // The device reports something other than what is configured. Ids that the model
                // does not know are skipped silently.
                if (!CModul::IsKnownModulId(BYTE(device))) continue;
                // These ids are accepted in firmware 6 mode only, and those of the next line in
                // firmware 5 mode only. Outside their mode the slot is skipped without a question.
                if (!station.IsFw6Mode() && In(d, {52, 53, 68, 69, 84, 85})) continue;
                if (!station.IsFw5Mode() && In(d, {24, 99, 100, 101, 102, 104, 108})) continue;
                CString text;
                int answer = IDCANCEL;
                if (zun && In(d, {17, 18, 19, 24, 50, 53, 66, 69, 99, 100, 104, 108})) {
                    text.Format(texts::kFoundNotConfiguredZun, unsigned(k));
                    answer = MessageBox(owner, text, texts::LoadText(texts::kAttention), MB_YESNOCANCEL | MB_ICONQUESTION);
                } else if (!zun && In(d, {17, 18, 19, 24, 34, 50, 53, 66, 69, 81, 82, 84, 85, 86, 99, 100, 104, 108})) {
                    text.Format(texts::kFoundNotConfiguredQel, unsigned(k));
                    answer = MessageBox(owner, text, texts::LoadText(texts::kAttention), MB_YESNOCANCEL | MB_ICONQUESTION);
                } else {
                    text.Format(texts::kFoundNotConfiguredOther, unsigned(k));
                    answer = MessageBox(owner, text, texts::LoadText(texts::kAttention), MB_OKCANCEL | MB_ICONQUESTION);
                    // OK carries no choice of variant, so it is translated into the Yes or No that
                    // the other two questions return. Id 101 becomes No; most other ids become
                    // Yes.
                    if (answer == IDOK) answer = (In(d, {101, 102}) || (zun && d == 97)) ? IDNO : IDYES;
                }
                // Cancel concerns this slot alone; the run goes on with the next one.
                if (answer == IDCANCEL) continue;
                id = d;
                withDefaults = true;
                // The answer sets the hundreds digit passed to CodeOfTypeId: Yes gives 1, No gives
                // 2 for a Zun unit and 0 for the other line.
                hundreds = answer == IDNO ? (zun ? 2 : 0) : 1;
            } else {
                // No device answers, but the slot is configured. With Yes the sections are read
                // from the comm unit as for a module that is present.
                CString text;
                text.Format(texts::kConfiguredNotFound, unsigned(k));
                if (MessageBox(owner, text, texts::LoadText(texts::kAttention), MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
                id = c;
            }
            code = CodeOfTypeId(id, hundreds);
        }
        TraceMessage(7, nullptr, 0, "CMainFrame::OnGertBlockausdemfeldladen: nModTyp = %u", unsigned(code));
        if (k == 0) {
            POSITION pos = nullptr;
            // Code 1 is the comm unit, which is why the cast to CModul0 fits here.
            auto* commUnit = static_cast<CModul0*>(target.CreateModul(1, pos, zun));
            if (commUnit == nullptr || !LoadBuskoppler(&target, commUnit, unit)) {
                m_comm.ShowWarning(texts::kNoAnswer);
                return FALSE;
            }
            // Bit 7 is removed, so the first comm unit carries the primary address even when the
            // load ran through the second unit.
            commUnit->SetPcBusAddress(unit & 0x7F);
            // Either sign of redundancy is enough, the comm unit's own data or the flag of the
            // list. The partner is then added as a copy and read from its own address.
            if (commUnit->GetRedundancy() != 0 || target.IsRedundantStation()) {
                pos = nullptr;
                auto* second = static_cast<CModul0*>(target.AddModulCopy(commUnit, pos, commUnit->IsZun()));
                if (second != nullptr) {
                    second->SetSelected(FALSE);
                    second->SetIsRedundant(TRUE);
                    // The partner's address is the primary's with bit 7 set: 5 becomes 0x85.
                    second->SetPcBusAddress((unit & 0x7F) | 0x80);
                    // A partner that does not answer does not fail the load. The copy stays in the
                    // list without the data of the second unit.
                    if (LoadBuskoppler(&target, second, (unit & 0x7F) | 0x80)) {
                        second->SetRedundantStation(commUnit->IsRedundantStation());
                        // Together with the loop's own step this goes from slot 0 to slot 3, so
                        // slots 1 and 2 are not queried. It is not done for a Zun unit.
                        if (!commUnit->IsZun()) k += 2;
                    }
                }
            } else {
                commUnit->SetIsRedundant(FALSE);
            }
            // The product line is known from here on. The questions and type codes of the
            // following slots depend on it, so this must happen while slot 0 is handled.
            target.SetZun(commUnit->IsZun());
        } else {
            if (!CModul::IsKnownModulId(TypeIdOfCode(code))) continue;
            POSITION pos = nullptr;
            // For a Zun unit the code moves up by one hundred: 1003 is created as 1103.
            CModul* modul = target.CreateModul(target.IsZun() ? code + 100 : code, pos, target.IsZun());
            if (modul == nullptr) continue;
            modul->SetSlot(k);
            if (withDefaults) {
                // A module the comm unit has no configuration for keeps its defaults, and there is
                // nothing to read. It starts out unmodified.
                modul->ClearModified();
            } else if (!ReadModulSections(modul, unit, k)) {
                return FALSE;
            }
            // The further slots of a wide module are passed over: width 2 at slot 5 sets k to 6,
            // and the loop goes on with 7. A width of 0 counts as 1, so k cannot move backwards.
            k += std::max(modul->GetWidth(), 1) - 1;
        }
    }
    m_host.SetProgress(100, nullptr);
    return TRUE;
}

// Does the load that OnLoadAllFromCommUnit has started. It reads into a separate list first and
// exchanges the contents after a complete run. Polling is stopped for that time and started again
// at the end, whatever the result.
void COnlineComm::OnGertBlockausdemfeldladen() {
    // The timer would fire again during the long read, so it is stopped before anything else.
    m_host.KillTimer(kTimerLoadAll);
    // The window may have been closed before the timer fired; there is then nothing to do.
    if (!m_host.HasProgress()) return;
    CModulList* station = ActiveStation();
    m_bLastLoadOk = FALSE;
    if (station == nullptr) {
        m_host.CloseProgress();
        return;
    }
    KillPolling();
    m_comm.OpenCommPort();
    const int unit = station->GetUnitAddress();
    // The run reads into a new list; the station takes it over only when the run is complete,
    // so a failure or a cancel leaves the station as it was.
    CModulList fresh;
    // The new list needs the product line, the firmware modes and the addresses of the station,
    // since the reading decides by them. They are overwritten where the comm unit reports
    // otherwise.
    fresh.SetZun(station->IsZun());
    fresh.SetFwMajor(station->GetFwMajor());
    fresh.SetFw5Mode(station->IsFw5Mode());
    fresh.SetAppModeBit9(station->IsFw6Mode());
    fresh.SetUnitAddress(unit);
    fresh.SetServiceBusAddress(station->GetServiceBusAddress());
    // A cancel made during the last slot comes after the loop's own test, so it is asked once more
    // here.
    const BOOL complete = LoadStationInto(fresh, *station, unit) && !m_host.IsProgressCancelled();
    m_host.CloseProgress();
    m_comm.CloseCommPort();
    if (complete) {
        // The old modules go first, then the new ones are moved across one by one until the
        // temporary list is empty. Pointers to the earlier modules must not be used after this.
        station->DeleteAllModules();
        while (!fresh.IsEmpty()) station->AddTail(fresh.RemoveHead());
        station->SetZun(fresh.IsZun());
        station->SetFwMajor(fresh.GetFwMajor());
        // The status block was read into the temporary list and is needed later: the store and the
        // reconciliation take the firmware version from its bytes 14 and 15.
        std::copy_n(fresh.GetStatusBlock(), CModulList::kStatusBlockSize, station->GetStatusBlock());
        // The list is brought into slot order before the loads are computed and the station is
        // checked.
        station->SortBySlot();
        station->ComputeLoads();
        station->CheckStation(m_commHost.GetMessageOwner(), nullptr);
        station->InitializeModbusMappingAll();
        // The station goes on with the address of the comm unit at the head of the list, which may
        // differ from the one used for the load.
        if (CModul* head = station->GetHead()) station->SetUnitAddress(head->GetPcBusAddress());
        // The question is put only when the loaded parameters ask for the Runswap mode and it is
        // not active yet.
        if (station->HasRunswapMarks() && !m_host.IsRunswap() &&
            MessageBox(m_commHost.GetMessageOwner(), texts::LoadText(texts::kActivateRunswap), texts::LoadText(texts::kAttention),
                       MB_YESNO | MB_ICONQUESTION) == IDYES) {
            m_host.SetRunswap(TRUE);
        }
        // Must precede SetUnsaved: the steps above do not count as changes by the user, but the
        // mark set next has to remain.
        station->ClearModified();
        // The station was rebuilt from the device: its file no longer holds it.
        station->SetUnsaved();
        m_bLastLoadOk = TRUE;
    }
    // The views are refreshed after a failure as well as after a success.
    m_host.UpdateViews();
    if (complete && station->GetOnlineState() != CModulList::kOffline &&
        MessageBox(m_commHost.GetMessageOwner(), texts::kLoadEngineering, texts::LoadText(texts::kInformation),
                   MB_YESNO | MB_ICONQUESTION) == IDYES) {
        m_host.LoadEngineeringParameters(station);
    }
    ArmPolling(2000, 3000, 500);
}

// Reads one I/O module again from its slot. The module must belong to a station of the project,
// and its type must match the configured one.
BOOL COnlineComm::OnLoadModul(CModul* modul) {
    CStationList* project = m_commHost.GetStationList();
    CModulList* station = project != nullptr && modul != nullptr ? project->FindModulListOfModul(modul) : nullptr;
    if (station == nullptr || !m_commHost.CheckComm()) return FALSE;
    const int slot = modul->GetSlot();
    // Slot 0, the comm unit, is refused here along with numbers beyond 48.
    if (slot < 1 || slot > kLastSlot) return FALSE;
    // Reading the data of another type into this module would fill it with foreign values, so a
    // mismatch ends before the first read.
    if (modul->GetConfTypeId() != TypeIdOfCode(modul->GetTyp())) {
        CString text;
        text.Format(texts::kNoModulAtSlot, unsigned(slot));
        MessageBox(m_commHost.GetMessageOwner(), text, texts::LoadText(texts::kError), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    const BOOL ok = ReadModulSections(modul, station->GetUnitAddress(), slot);
    // The module now holds the device's data: the station file no longer does.
    if (ok) station->SetUnsaved();
    // Needed after a failure too, since some sections may already have been taken over.
    m_host.UpdateViews();
    return ok;
}

// ---- store --------------------------------------------------------------------------------------

BOOL COnlineComm::WaitNotBusy(CModulList* station) {
    // Polls the comm unit's error record until its busy bit is clear. Firmware above 5 keeps the
    // record at slot 0 under kIndexErrorCode, older firmware in a slot of its own at index 0. A
    // failed read gives up at once; a busy answer is repeated up to kBusyReadLimit times.
    const bool fw6 = station->GetFwMajor() > 5;
    for (int read = 0; read < kBusyReadLimit; ++read) {
        // The four value bytes stand at offsets 5 to 8. With the seven bytes that are not data, a
        // full answer has at least 11.
        if (!ReadRecord(station->GetUnitAddress(), fw6 ? 0 : kSlotErrorCodeOld, fw6 ? kIndexErrorCode : 0, 2, TRUE) ||
            m_comm.GetTransferLength() < 11) {
            TraceMessage(5, nullptr, 0, "CMainFrame::ReadHResult: the error record could not be read");
            return FALSE;
        }
        // Two big-endian words form one value, the first on top: the bytes 00 01 80 00 give
        // 0x00018000.
        const DWORD value = (DWORD(BigEndianWord(m_comm.GetTransferBuffer(5))) << 16) | BigEndianWord(m_comm.GetTransferBuffer(7));
        // Bit 15 means busy. In the example above it is set, so the loop waits; 0x00010000 would
        // end it.
        if ((value & 0x8000) == 0) return TRUE;
        plat::g_clock.Get().Sleep(kBusyPollMs);
        m_host.PumpInput();
    }
    TraceMessage(5, nullptr, 0, "CMainFrame::ReadHResult: still busy after %u reads", unsigned(kBusyReadLimit));
    return FALSE;
}

// Writes to the comm unit in one of two ways. A module in lParam has its sections written; a
// station in lParam has one slot overwritten with an empty section. Outside a full store it also
// makes the firmware check, the preparation and the restart itself. FALSE tells DeleteEmptySlotsSA
// to stop.
LRESULT COnlineComm::OnDownloadModul(WPARAM wParam, LPARAM lParam) {
    TraceMessage(7, nullptr, 0, "CMainFrame::OnDownloadModul Start");
    auto* object = reinterpret_cast<CObject*>(lParam);
    if (object == nullptr) return FALSE;
    // The pause and the handling of pending input come before the line is used.
    plat::g_clock.Get().Sleep(200);
    m_host.PumpInput();
    if (!m_commHost.CheckComm()) return FALSE;
    CStationList* project = m_commHost.GetStationList();
    CModulList* station = nullptr;
    CModul* modul = nullptr;
    if (object->IsKindOf(RUNTIME_CLASS(CModulList))) {
        station = static_cast<CModulList*>(object);
    } else if (object->IsKindOf(RUNTIME_CLASS(CModul))) {
        modul = static_cast<CModul*>(object);
        station = project != nullptr ? project->FindModulListOfModul(modul) : nullptr;
    }
    if (station == nullptr) return FALSE;
    m_comm.OpenCommPort();
    // The common way out after a failed write: it resets the module, cancels the run, warns once,
    // traces and closes the port. Code that fails after OpenCommPort must use it or close the port
    // itself.
    auto fail = [&](const char* trace, int a, int b = 0) {
        if (modul != nullptr) modul->SetState(0);
        m_commHost.CancelRun();
        m_comm.ShowWarning(texts::kDataStorageError);
        TraceMessage(5, nullptr, 0, trace, unsigned(a), unsigned(b));
        m_comm.CloseCommPort();
        return LRESULT(FALSE);
    };
    // Every FALSE below has told the user why, once: the firmware check its refusal, the rest
    // here. The writes themselves are quiet: a section or an empty slot that did not arrive is
    // told by the store ("Error during data storage"), not a second time by the line.
    if (!m_comm.IsStoreAll()) {
        // During a full store these steps are left out, because OnStoreAllInCommUnit has already
        // done them for the whole station.
        int accepted = 0;
        const HRESULT checked = station->CheckFwVersionDownload(&accepted);
        // The prepare command goes to firmware above 5 only, and not at all after a refused check.
        if (!FirmwareAccepted(checked, accepted) ||
            (station->GetFwMajor() > 5 &&
             !m_comm.CommandReached(m_comm.WriteSystemCommand(station->GetUnitAddress(), station->GetPrepareDownloadCmd())))) {
            m_comm.CloseCommPort();
            return FALSE;
        }
    }
    if (modul != nullptr) {
        const bool commUnit = CModulList::IsCommUnit(modul);
        const bool secondary = CMainFrameComm::IsSecondaryCommUnit(modul);
        if (secondary && (station->GetUnitPresence() & kPresenceBoth) != kPresenceBoth) {
            // The redundant unit has not answered since the station was linked.
            m_comm.ShowWarning(texts::kNoAnswer);
            m_comm.CloseCommPort();
            return FALSE;
        }
        // A secondary comm unit writes no sections of its own; its section 3 travels with the
        // primary's, below. The loop is skipped for it and the code continues at the final wait.
        for (int j = 0; !secondary && j < modul->GetSectionCount(); ++j) {
            // For a comm unit sections 0 to 3 are written. At index 4 the method waits until the
            // unit is ready and leaves the loop.
            if (commUnit && j >= 4) {
                if (!WaitNotBusy(station)) return fail("CMainFrame::OnModSysSpeichern Abbruch Slot=%u, Index=%u", 0, j);
                break;
            }
            std::vector<BYTE> data = SectionBytes(*modul, j);
            // In a pair, section 3 of the primary is replaced by section 3 of the second comm
            // unit, which is expected as the second entry of the list. If another module stands
            // there, the primary's own section is written.
            if (commUnit && j == 3 && station->IsRedundantStation() && station->GetCount() > 1) {
                POSITION pos = station->GetHeadPosition();
                station->GetNext(pos);
                if (CModul* second = station->GetAt(pos); CMainFrameComm::IsSecondaryCommUnit(second)) {
                    data = SectionBytes(*second, 3);
                    second->SetPcBusAddress((station->GetServiceBusAddress() & 0x7F) | 0x80);
                }
            }
            // A section that cannot be encoded stops the store; a gap would leave the device with
            // a mix of old and new data.
            if (data.empty()) return fail("CMainFrame::OnModSysSpeichern Abbruch Slot=%u, Index=%u", modul->GetSlot(), j);
            const int slot = commUnit ? 0 : modul->GetSlot();
            if (WriteRecord(station->GetUnitAddress(), slot, j, data, TRUE)) continue;
            TraceMessage(5, nullptr, 0, "Kommunikationsfehler Modul = %u, Typ = %u,Redundant = %u", unsigned(modul->GetSlot()),
                         unsigned(modul->GetTyp()), unsigned(modul->IsRedundant()));
            // A comm-unit section that one unit of a pair refuses goes to the other unit; it is
            // never left out.
            if (commUnit && station->IsRedundantStation()) {
                // The switch to the other unit is not undone, so the sections that follow, the
                // wait and the restart use the unit that accepted the data: 0x05 becomes 0x85.
                station->SetUnitAddress(station->GetUnitAddress() ^ 0x80);
                if (WriteRecord(station->GetUnitAddress(), slot, j, data, TRUE)) continue;
            }
            return fail("CMainFrame::OnModSysSpeichern Abbruch Slot=%u, Index=%u", modul->GetSlot(), j);
        }
    } else {
        // A slot number in m_nEmptySlot, set by DeleteEmptySlotsSA, takes precedence over wParam.
        // Slot 0 is refused below, so the comm unit cannot be overwritten with an empty section.
        const int slot = m_nEmptySlot >= 1 ? m_nEmptySlot : int(wParam);
        if (slot < 1 || slot > kLastSlot || !WriteRecord(station->GetUnitAddress(), slot, 0, EmptySection(slot), TRUE)) {
            return fail("CMainFrame::OnModSysSpeichern Abbruch Adr: %u", station->GetUnitAddress());
        }
    }
    // The data must be processed before a restart or the next write follows, hence this wait in
    // both ways.
    if (!WaitNotBusy(station)) return fail("CMainFrame::OnModSysSpeichern Abbruch Adr: %u", station->GetUnitAddress());
    BOOL restarted = TRUE;
    // A full store restarts the unit once at its end, not after each module. Here the firmware
    // decides between the F1 command and the cold start.
    if (!m_comm.IsStoreAll()) {
        restarted = m_comm.CommandReached(station->GetFwMajor() < 6
                                              ? m_comm.WriteKommandoF1(station)
                                              : m_comm.WriteSystemCommand(station->GetUnitAddress(), station->GetColdStartCmd()));
    }
    m_comm.CloseCommPort();
    TraceMessage(7, nullptr, 0, "CMainFrame::OnDownloadModul Ende");
    return restarted;
}

// Passes the selected module to OnDownloadModul by a direct call, in the form the window message
// would use.
void COnlineComm::OnModSysSpeichern() {
    CModulList* station = ActiveStation();
    if (station == nullptr) return;
    if (CModul* modul = station->GetFirstSelected()) OnDownloadModul(0, reinterpret_cast<LPARAM>(modul));
}

// Stores the whole station: checks and questions first, then the transfer of the modules, the
// clearing of the unused slots, the restart, and for a pair the reconciliation. A cancel or a
// failure in one of the two progress runs suppresses the restart, yet the closing steps are still
// carried out.
void COnlineComm::OnStoreAllInCommUnit() {
    CModulList* station = ActiveStation();
    HWND owner = m_commHost.GetMessageOwner();
    if (station == nullptr || !m_commHost.CheckComm()) return;
    // A station over its power budget or its DP limits is not stored: the check says what
    // exceeds, before anything is asked or written.
    if (!station->CheckStation(owner, nullptr)) return;
    // Cancel is the preselected button, so pressing Enter by accident does not start a store that
    // initialises the outputs.
    if (MessageBox(owner, texts::kRestartAfterDownload, texts::LoadText(texts::kAttention), MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2) !=
        IDOK) {
        return;
    }
    SetPolledStation(station);
    int accepted = 0;
    const HRESULT checked = station->CheckFwVersionDownload(&accepted);
    if (!FirmwareAccepted(checked, accepted)) return;
    CModul* selected = station->GetFirstSelected();
    if (selected != nullptr) selected->SetSelected(FALSE);
    CModul* head = station->GetHead();
    // Bit 7 only tells the two units of a pair apart and is left out of the comparison: 0x05 and
    // 0x85 count as the same address.
    if (head != nullptr && (station->GetUnitAddress() & 0x7F) != (head->GetPcBusAddress() & 0x7F)) {
        CString text;
        text.Format(texts::kAddressesDiffer, unsigned(station->GetUnitAddress()), unsigned(head->GetPcBusAddress()));
        if (MessageBox(owner, text, texts::LoadText(texts::kAttention), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }
    // The configuration counts as stored only once the comm unit has restarted with it; a run
    // that fails or is cancelled before leaves it marked changed.
    const BOOL configChanged = station->IsConfigChanged();
    station->ClearModified();
    // While this is set, OnDownloadModul leaves out its own check, preparation and restart. It has
    // to be reset on each way out below, or storing a single module later would go without them.
    m_comm.SetStoreAll(TRUE);
    m_comm.OpenCommPort();
    if (station->GetFwMajor() >= 6 &&
        !m_comm.CommandReached(m_comm.WriteSystemCommand(station->GetUnitAddress(), station->GetPrepareDownloadCmd()))) {
        // Nothing has been written yet. The change mark cleared above is put back before leaving.
        if (configChanged) station->SetConfigChanged();
        m_comm.SetStoreAll(FALSE);
        m_comm.CloseCommPort();
        return;
    }
    // Polling stops after the preparation has succeeded, so the early return above has no polling
    // to start again.
    KillPolling();
    m_host.RunProgress(texts::kStoreInCommUnit, station);
    BOOL cancelled = m_host.IsProgressCancelled();
    BOOL restarted = FALSE;
    if (!cancelled) {
        // As with loading, the timer is set before the window opens; DeleteEmptySlotsSA does the
        // work when it fires.
        m_host.SetTimer(kTimerEmptySlots, 500);
        m_host.RunProgress(texts::kClearUnused, nullptr);
        if (selected != nullptr) selected->SetSelected(TRUE);
        // A clearing that failed or was cancelled leaves modules of before in the comm unit's
        // empty slots: no restart over them.
        cancelled = m_host.IsProgressCancelled();
    }
    if (!cancelled) {
        if (station->GetFwMajor() < 6) {
            restarted = m_comm.CommandReached(m_comm.WriteKommandoF1(station));
        } else {
            // The firmware version is the low twelve bits of the word at byte 14: the bytes 16 01
            // give 0x1601 and so 0x601.
            const int version = BigEndianWord(station->GetStatusBlock() + 14) & 0xFFF;
            std::vector<BYTE> before;
            // Reads the unit's DP configuration and traces it. If the read fails, the vector stays
            // as it was, which is empty at both calls.
            auto readCfg = [&](std::vector<BYTE>& cfg, const char* line) {
                if (!ReadRecord(station->GetUnitAddress(), 123, 0, 0, TRUE)) return;
                const int dataLength = m_comm.GetTransferLength() - 7;
                // The count byte cannot be trusted beyond what was received. With a transfer of 20
                // bytes there are 13 data bytes, so at most 11 are taken even if the count says
                // 14.
                const int n = std::min<int>(*m_comm.GetTransferBuffer(7), dataLength - 2);
                cfg.assign(m_comm.GetTransferBuffer(8), m_comm.GetTransferBuffer(8) + std::max(n, 0));
                CString bytes;
                for (const BYTE b : cfg) bytes.AppendFormat("%02X ", unsigned(b));
                TraceMessage(7, nullptr, 0, line, unsigned(cfg.size()), bytes.GetString());
            };
            if (version <= 0x700) readCfg(before, "Len DpCfg before %u %s");
            // The cold start makes the stored data effective, so it follows the last write.
            restarted = m_comm.CommandReached(m_comm.WriteSystemCommand(station->GetUnitAddress(), station->GetColdStartCmd()));
            if (restarted && version == 0x601) {
                std::vector<BYTE> after;
                readCfg(after, "Len DpCfg after %u %s");
                // For version 0x601 a configuration that differs after the cold start calls for a
                // further restart. A second read that fails leaves an empty vector, which also
                // differs from one that was filled before.
                if (after != before) {
                    TraceMessage(6, nullptr, 0, "KALTSTART");
                    WriteCommandWord(station, station->GetUnitAddress(), 0x00F9);
                }
            }
        }
    }
    // Covers a cancel, a failed clearing and a restart that did not arrive: the station counts as
    // changed again.
    if (!restarted && configChanged) station->SetConfigChanged();
    plat::g_clock.Get().Sleep(2000);
    const int unitBit = station->GetUnitAddress() & 0x80;
    // The stored parameters may contain a new service bus address. It is taken over and the choice
    // of unit is kept: unit 0x85 with service address 9 becomes 0x89.
    station->SetUnitAddress((station->GetServiceBusAddress() & 0x7F) | unitBit);
    if (head != nullptr) head->SetPcBusAddress(station->GetUnitAddress());
    auto* commUnit = station->GetCommUnit();
    // A reconciliation makes sense only after a restart that arrived, for a redundant station
    // whose bus mode has bit 0x2 set.
    if (restarted && commUnit != nullptr && station->IsRedundantStation() &&
        (commUnit->GetBkParameter1()->GetBusMode() & 0x2) != 0) {
        if (!ParameterAbgleich(station)) MessageBox(owner, texts::kReconcileTimeout, texts::LoadText(texts::kAttention), MB_OK | MB_ICONINFORMATION);
        // Both units hold the parameters now; the station file is no more saved than before.
        const BOOL unsaved = station->IsModified();
        // The earlier state is noted before the flags are cleared and then restored, because
        // storing in the device does not write the file.
        station->ClearUnsavedFlags();
        if (unsaved) station->SetUnsaved();
    }
    // The counterpart of KillPolling above; a cancelled or failed run passes here as well.
    ArmPolling(2000, 3000, 500);
    m_comm.SetStoreAll(FALSE);
    m_comm.CloseCommPort();
}

// Overwrites each slot that no module covers with an empty section, so that no module of an
// earlier configuration remains in the comm unit. It first marks the taken slots and then sends
// the free ones through OnDownloadModul.
void COnlineComm::DeleteEmptySlotsSA() {
    m_host.KillTimer(kTimerEmptySlots);
    if (!m_host.HasProgress()) return;
    CModulList* station = ActiveStation();
    if (station == nullptr) {
        m_host.CloseProgress();
        return;
    }
    TraceMessage(7, nullptr, 0, "CMainFrame::DeleteEmptySlotsSA  Anzahl der Module = %u", unsigned(station->GetIoModulCount()));
    // Every slot a module covers is taken, the second slot of a double-width module too.
    std::vector<bool> taken(kLastSlot + 1, false);
    // Slot 0 is marked in advance, because comm units are left out of the loop below.
    taken[0] = true;
    for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
        CModul* modul = station->GetNext(pos);
        if (CModulList::IsCommUnit(modul)) continue;
        // A module at slot 5 with width 2 marks 5 and 6. The upper limit keeps a wide module in
        // the last slot from writing past the end of the vector.
        for (int s = modul->GetSlot(); s < modul->GetSlot() + std::max(modul->GetWidth(), 1) && s <= kLastSlot; ++s) {
            if (s >= 0) taken[size_t(s)] = true;
        }
    }
    // "Array" names the first taken I/O slot at or after j (0 past the last).
    auto nextTaken = [&taken](int j) {
        for (int s = std::max(j, 1); s <= kLastSlot; ++s)
            if (taken[size_t(s)]) return unsigned(s);
        return 0u;
    };
    for (int j = 0; j <= kLastSlot; ++j) {
        m_host.PumpInput();
        if (m_host.IsProgressCancelled()) break;
        TraceMessage(7, nullptr, 0, "CMainFrame::DeleteEmptySlotsSA  Array = %u, Index = %u", nextTaken(j), unsigned(j));
        if (!taken[size_t(j)]) {
            // Tells OnDownloadModul which slot is meant, and has to be set before the call.
            m_nEmptySlot = j;
            // The failure has already been reported and the run cancelled there, so leaving the
            // loop is enough. OnStoreAllInCommUnit then sees the cancel and does not restart.
            if (!OnDownloadModul(WPARAM(j), reinterpret_cast<LPARAM>(station))) break;
            TraceMessage(7, nullptr, 0, "CMainFrame::DeleteEmptySlotsSA  EmptySlot an %u ", unsigned(j));
        }
        // Taken slots count towards the progress too: after slot 0 it stands at 100 / 49 = 2,
        // after slot 48 at 100.
        m_host.SetProgress((j + 1) * 100 / (kLastSlot + 1), nullptr);
    }
    m_host.CloseProgress();
    // Back to "no slot", also after a break. Otherwise a later call of OnDownloadModul would
    // prefer this old number to its wParam.
    m_nEmptySlot = -1;
}

// Waits until both units of a pair hold the same parameters. FALSE makes the caller show the
// timeout message; TRUE also covers the cases in which there is nothing to wait for or the user
// has already been told.
BOOL COnlineComm::ParameterAbgleich(CModulList* station) {
    const int version = BigEndianWord(station->GetStatusBlock() + 14) & 0xFFF;
    // Firmware below 0x417 is not waited for: 0x416 returns here, 0x417 goes on.
    if (version < 0x417) return TRUE;
    if (!ReadRecord(station->GetUnitAddress(), 141, 0, 0, TRUE)) return FALSE;
    // Until the pair has reconciled (or told why not): the wait cursor, and no click made
    // meanwhile acts.
    const ScopedWaitCapture waitCapture(m_host);
    const BYTE* b = m_comm.GetTransferBuffer(0);
    // The checksum is copied out now, because the polling reuses the transfer buffer that b points
    // into.
    const int crc1 = BigEndianWord(b + 17);
    HWND owner = m_commHost.GetMessageOwner();
    // A low status nibble of 0x0C means a redundancy error; in firmware 6 mode with Runswap 0x0D
    // does too.
    if ((b[5] & 0x0F) == 0x0C || (station->IsFw6Mode() && m_host.IsRunswap() && (b[5] & 0x0F) == 0x0D)) {
        MessageBox(owner, texts::kRedundancyError, texts::LoadText(texts::kAttention), MB_OK | MB_ICONERROR);
        // The error has been shown, and TRUE keeps the caller from adding the timeout message.
        return TRUE;
    }
    const bool gateway = station->IsFw6Mode() && m_host.IsRunswap();
    m_host.OpenWaitMessage(texts::kUnitsSynchronizing, texts::kAttention);
    // The polling has a single result and no other way out, so the wait message opened above is
    // closed in each case.
    const BOOL done = PollReconciliation(station, crc1, gateway);
    m_host.CloseWaitMessage();
    return done;
}

// Reads the partner's status from slot 142 every five seconds until it shows success, the
// partner's counter reaches 0 or the limit is used up. In gateway mode the status nibble decides,
// otherwise the partner's checksum compared with crc1.
BOOL COnlineComm::PollReconciliation(CModulList* station, int crc1, bool gateway) {
    int crc2 = 0;
    int status = 0;
    int reads = 0;
    // The count is of pauses, not of measured time: a limit of 20 seconds would give four reads,
    // and the time the reads take comes on top.
    for (int waited = 0; waited < kReconcileLimitS * 1000; waited += kReconcilePollMs) {
        plat::g_clock.Get().Sleep(kReconcilePollMs);
        m_host.PumpPaint();
        // A missing answer costs one interval and does not end the wait. The partner may be silent
        // while it takes over the parameters.
        if (!ReadRecord(station->GetUnitAddress(), 142, 0, 0, TRUE)) continue;
        const BYTE* r = m_comm.GetTransferBuffer(0);
        const int counter = BigEndianWord(r + 10);
        if (gateway) {
            status = BigEndianWord(r + 7);
            TraceMessage(7, nullptr, 0, "Überprüfung des Parameterabgleichs GatewayStatus = %X", unsigned(status));
            // In this mode a low nibble of 0x0C means success, while ParameterAbgleich takes the
            // same value from slot 141 as an error.
            if ((status & 0x0F) == 0x0C) return TRUE;
        } else {
            crc2 = BigEndianWord(r + 17);
            // Counts the reads that were answered, so that the trace of a continuing wait appears
            // at the second, fourth and sixth and does not fill the log.
            ++reads;
            // The end is traced with both checksums; a wait that goes on, after every other read
            // with the partner's status too.
            if (crc2 == crc1 || counter == 0) {
                TraceMessage(7, nullptr, 0,
                             "CMainFrame::ParameterAbgleich   Überprüfung des Parameterabgleichs uCRC1 = %X, uCRC2 = %X",
                             unsigned(crc1), unsigned(crc2));
            } else if (reads % 2 == 0) {
                TraceMessage(7, nullptr, 0,
                             "CMainFrame::ParameterAbgleich    Überprüfung des Parameterabgleichs uStatus = %X, uCRC1 = "
                             "%X, uCRC2 = %X",
                             unsigned(BigEndianWord(r + 7)), unsigned(crc1), unsigned(crc2));
            }
            // Tested before the counter, so equal checksums count as success even when the counter
            // already stands at 0.
            if (crc2 == crc1) return TRUE;
        }
        // The partner has given up counting: no reconciliation to wait for.
        if (counter == 0) break;
    }
    // Every failed result is traced with what the partner reported last.
    if (gateway) {
        TraceMessage(5, nullptr, 0,
                     "CMainFrame::ParameterAbgleich    Parameterabgleich konnte binnen %u Sekunden nicht erfolgreich "
                     "abgeschlossen werden! GatewayStatus = %X",
                     unsigned(kReconcileLimitS), unsigned(status));
    } else {
        TraceMessage(5, nullptr, 0,
                     "CMainFrame::ParameterAbgleich    Parameterabgleich konnte binnen %u Sekunden nicht erfolgreich "
                     "abgeschlossen werden! CRC1 = %X, CRC2 = %X",
                     unsigned(kReconcileLimitS), unsigned(crc1), unsigned(crc2));
    }
    // Reached when the time is used up and when the counter has reached 0; the caller cannot tell
    // the two apart.
    return FALSE;
}

}  // namespace comm
