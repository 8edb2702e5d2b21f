// The station search, "Station online" and the polling timers 1 to 4.
#include "comm/Online.h"

#include <algorithm>

#include "comm/OnlineTexts.h"
#include "model/AnalogChannel.h"
#include "model/Dpv1Host.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"

namespace comm {
namespace {

constexpr int kFirstAddress = 1;
constexpr int kLastAddressEnd = 120;  // the whole range: addresses 1 to 119
constexpr int kSearchFirstMs = 500;
constexpr int kSearchRangeMs = 150;
// A 24-word record carries one word for each of 24 slots, so two records, starting at index 1 and
// 25, cover slots 1 to 48. The polls step their record index and their base slot by this number.
constexpr int kStatusWords = 24;
// These bits are combined in the unit presence of a station. A unit answering at 5 gives 0x8003
// (probed, secondary, primary), one answering at 133 gives 0x8002, because its address has bit
// 0x80 set.
constexpr int kPresenceProbed = 0x8000;
constexpr int kPresencePrimary = 0x1;
constexpr int kPresenceSecondary = 0x2;

// The position of a station in a station list; nullptr when it is not there.
POSITION PositionOf(const CStationList& list, const CModulList* station) {
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        // GetNextModulList moves pos on, so the position of the station just compared has to be
        // kept before the call.
        const POSITION at = pos;
        if (list.GetNextModulList(pos) == station) return at;
    }
    return nullptr;
}

}  // namespace

// Packs a decimal code into one byte: the thousands digit goes to the high nibble, the last two
// digits are added below it. 2101 gives 2 x 16 + 1 = 0x21. The hundreds digit is lost, so
// CodeOfTypeId needs it from its caller.
BYTE TypeIdOfCode(int code) { return BYTE((code / 1000) * 16 + code % 100); }

// Reverses TypeIdOfCode with the hundreds digit supplied: 0x21 with hundreds 1 gives 2000 + 100 +
// 1 = 2101. The result 2100 is mapped to 2101 as well, so 0x20 and 0x21 both lead to 2101 when
// hundreds is 1.
int CodeOfTypeId(int id, int hundreds) {
    const int code = (id / 16) * 1000 + hundreds * 100 + id % 16;
    return code == 2100 ? 2101 : code;
}

COnlineComm::COnlineComm(CMainFrameComm& comm, ICommHost& commHost, IOnlineHost& host)
    : m_comm(comm), m_commHost(commHost), m_host(host) {}

COnlineComm::~COnlineComm() = default;

// Builds the request in the transfer buffer and exchanges it over the serial port; FALSE when no
// request could be built or the transfer failed. The callers take the answer from the same
// transfer buffer, so its data must be used before the next read or write.
BOOL COnlineComm::ReadRecord(int unit, int slot, int index, int length, BOOL quiet) {
    if (m_comm.SetModBusString(unit, slot, index, length) == 0) return FALSE;
    return m_comm.TransferDataCom(m_comm.GetTransferBuffer(0), m_comm.GetTransferLength(), quiet);
}

BOOL COnlineComm::WriteRecord(int unit, int slot, int index, const std::vector<BYTE>& data, BOOL quiet) {
    if (m_comm.SetModBusString(unit, slot, index, 0, &data) == 0) return FALSE;
    return m_comm.TransferDataCom(m_comm.GetTransferBuffer(0), m_comm.GetTransferLength(), quiet);
}

// Chooses the way to the unit. Stand-alone, the request goes to `unit` with `length`, and
// `station` and `need` are not used; under a frame the station is read over DPV1 with `need`, and
// `unit` and `length` have no effect. A collision with another read counts as not read here,
// unlike in ReadPolled.
BOOL COnlineComm::ReadUnitRecord(CModulList* station, int unit, int slot, int index, int need, int length) {
    if (m_commHost.IsStandalone()) return ReadRecord(unit, slot, index, length, TRUE);
    // The serial port is never open under a frame.
    return station != nullptr && m_comm.ReadRecordDpv1(station, slot, index, need) == CMainFrameComm::Dpv1Read::kRead;
}

// Gives the number of data bytes from transfer buffer offset 5 on. Byte 2 also counts two bytes
// ahead of the data: 50 there means 48 data bytes, or 24 words. The clamp keeps the result from
// going negative or past the bytes transferred, so callers can use it as the bound of their loops.
int COnlineComm::RecordDataBytes() {
    const int counted = int(*m_comm.GetTransferBuffer(2)) - 2;
    return std::clamp(counted, 0, std::max(0, m_comm.GetTransferLength() - 5));
}

// Reads one polling record and tells apart the outcomes the timers treat differently. Under a
// frame the exit flag is tested before and after the read, because messages run during it. On
// kExiting the caller must return at once, without touching the station or arming its timer again.
COnlineComm::PollRead COnlineComm::ReadPolled(CModulList* station, int slot, int index, const char* routine) {
    if (m_commHost.IsStandalone()) {
        return ReadRecord(station->GetUnitAddress(), slot, index, kStatusWords, TRUE) ? PollRead::kOk : PollRead::kFailed;
    }
    if (m_host.IsExiting()) {
        TraceMessage(9, nullptr, 0, "<-- CMainFrame::%s: ExitApp After MessagePoll", routine);
        return PollRead::kExiting;
    }
    const CMainFrameComm::Dpv1Read read = m_comm.ReadRecordDpv1(station, slot, index);
    if (m_host.IsExiting()) {
        TraceMessage(9, nullptr, 0, "<-- CMainFrame::%s: ExitApp After Upload", routine);
        return PollRead::kExiting;
    }
    // A collision says nothing about the station, so it returns before the status words are
    // cleared; only a read that really failed clears them.
    if (read == CMainFrameComm::Dpv1Read::kCollided) return PollRead::kCollided;
    const bool ok = read == CMainFrameComm::Dpv1Read::kRead;
    if (!ok) station->ClearStatusWords();
    return ok ? PollRead::kOk : PollRead::kFailed;
}

BOOL COnlineComm::IsOnline(const CModulList* station) const {
    return std::find(m_onlineList.begin(), m_onlineList.end(), station) != m_onlineList.end();
}

// Drops both pointers this object keeps to the station. It has to run before the station is
// destroyed: otherwise the next turn of timer 4 could read it from the online list, or
// SetPolledStation could call ClearStatusWords on it. Going offline uses it too.
void COnlineComm::StationDeleting(const CModulList* station) {
    m_onlineList.erase(std::remove(m_onlineList.begin(), m_onlineList.end(), station), m_onlineList.end());
    if (m_pPolledStation == station) m_pPolledStation = nullptr;
}

void COnlineComm::InvertUnit(CModulList* station) {
    // A station without a redundant unit has no other unit to turn to: addressing one that
    // does not exist would leave the station unread once its own unit answers again, until the
    // next turn that inverts back (a whole value cycle of timer 3).
    if (!station->IsRedundantStation()) return;
    // Flipping bit 0x80 turns to the other unit of the pair, 5 to 133 and 133 back to 5, so a
    // second call undoes the first.
    station->SetUnitAddress(station->GetUnitAddress() ^ 0x80);
    station->SetUnitPresence(station->GetUnitPresence() | kPresencePrimary | kPresenceSecondary);
}

// Reads record 0 of slot 141 from the unit the station currently addresses and copies it into the
// station's status block. The polls take the active bit from byte 0 and the firmware version from
// bytes 14 and 15.
BOOL COnlineComm::ReadCommUnitStatus(CModulList* station) {
    if (station == nullptr || !ReadUnitRecord(station, station->GetUnitAddress(), 141, 0, CModulList::kStatusBlockSize))
        return FALSE;
    const int n = std::min(CModulList::kStatusBlockSize, RecordDataBytes());
    // A short answer is refused before the copy, so new and old bytes never mix in the status
    // block.
    if (n < CModulList::kStatusBlockSize) return FALSE;
    std::copy_n(m_comm.GetTransferBuffer(5), n, station->GetStatusBlock());
    return TRUE;
}

// ---- the search -----------------------------------------------------------------------------

void COnlineComm::OnLinkInstrument() {
    CStationList* project = m_commHost.GetStationList();
    HWND owner = m_commHost.GetMessageOwner();
    // The question comes only for a modified project with more than one station. Answering No goes
    // on without saving; Cancel ends the command before the port is touched.
    if (project != nullptr && project->GetCount() > 1 && project->IsModified()) {
        const int answer = MessageBox(owner, texts::kSaveBeforeLink, texts::LoadText(texts::kAttention), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return;
        // The save clears the project's flags itself once every file is written; a save that
        // failed or was cancelled leaves them, and the search does not start over unsaved data.
        if (answer == IDYES) {
            m_host.SaveProject();
            if (project->IsModified()) return;
        }
    }
    if (!m_commHost.CheckComm()) {
        m_host.UpdateViews();
        return;
    }
    // The end of the range is kept exclusive, while the dialog works with an inclusive upper
    // address. A stored end of 120 is shown as 119, and the entry is turned back with upper + 1
    // below.
    int lower = m_nSearchFrom;
    int upper = m_nSearchEnd - 1;
    if (!m_host.AskSearchRange(lower, upper)) return;
    if (lower < 0 || lower > 119 || upper < lower || upper > 120) return;
    m_comm.OpenCommPort();
    m_nSearchFrom = lower;
    m_nSearchEnd = upper + 1;
    // FALSE for a single address. TimerVerbindung then offers no result for a silent address but
    // widens the search to the whole range once.
    m_bSearchRange = lower != upper;
    m_pSearchList = std::make_unique<CStationList>();
    m_nFoundCount = 0;
    m_nSearchAddress = lower;
    // The search runs in the turns of this timer while RunProgress is active. OnLinkInstrumentEnd,
    // called right after it, stops the timer and works on what has been found by then, so the list
    // and the start address must be set up before the timer is armed.
    m_host.SetTimer(kTimerSearch, kSearchFirstMs);
    m_host.RunProgress(texts::kLoadFromCommUnit, nullptr);
    OnLinkInstrumentEnd();
}

// Tries one address in each timer turn. m_nSearchAddress holds the address together with bit 0x80
// for the secondary unit: a silent address 5 is followed by 133 and then by 6, while an answer at
// 5 or 133 leads straight to 6.
void COnlineComm::TimerVerbindung() {
    TraceMessage(7, nullptr, 0, "CMainFrame::TimerVerbindung: Start Adr = %u", unsigned(m_nSearchAddress));
    if (m_pSearchList == nullptr) {
        m_host.KillTimer(kTimerSearch);
        return;
    }
    m_host.PumpInput();
    // The range check uses the address without bit 0x80; otherwise the secondary try of address 5,
    // which is 133, would look like the end of the range.
    const int address = m_nSearchAddress & 0x7F;
    if (address >= m_nSearchEnd) {
        m_host.KillTimer(kTimerSearch);
        return;
    }
    // After a cancel the turn does nothing and leaves the timer running; OnLinkInstrumentEnd kills
    // it once the progress has ended.
    if (m_host.IsProgressCancelled()) return;

    // Counts the address in hand as done: in the range 1 to 119, address 60 gives 60 x 100 / 119 =
    // 50 percent. The max keeps the divisor at 1 or more.
    const int percent = (address - m_nSearchFrom + 1) * 100 / std::max(m_nSearchEnd - m_nSearchFrom, 1);
    CString text;
    text.Format(texts::kSearching, unsigned(m_nFoundCount), unsigned(m_nSearchAddress));
    m_host.SetProgress(percent, text);
    const uint64_t start = plat::g_clock.Get().TickMs();
    if (ReadRecord(m_nSearchAddress, 141, 0, 0, TRUE)) {
        text.Format(texts::kSearchingOk, unsigned(m_nFoundCount), unsigned(m_nSearchAddress));
        m_host.SetProgress(percent, text);
        // The first byte of the answer is the unit that really answered. It can differ from the
        // address asked, since a request to unit 0 may be answered by any unit, so the station
        // gets its addresses from here and not from the scan.
        const int answering = *m_comm.GetTransferBuffer(0);
        const int own = answering & 0x7F;
        // Address 0 probes the port: whoever answers there is found again at its own address
        // when the scan reaches it, so only a unit outside the scan's rest becomes a station.
        const bool probeOnly = m_nSearchAddress == 0 && own >= 1 && own < m_nSearchEnd;
        if (!probeOnly) {
            CModulList* station = m_pSearchList->AddNewStation();
            // AddNewStation puts it at the head: the found list keeps the order of the search.
            m_pSearchList->AddTail(m_pSearchList->RemoveHead());
            POSITION pos = nullptr;
            auto* unit = static_cast<CModul0*>(station->CreateModul(1, pos, FALSE));
            if (unit == nullptr) {
                TraceMessage(5, nullptr, 0, "CMainFrame::TimerVerbindung: Fehler beim Aanlegen des Buskopplers");
            } else {
                unit->SetPcBusAddress(own);
                station->SetServiceBusAddress(own);
                station->SetUnitAddress(answering);
                station->SetUnitPresence(kPresenceProbed | kPresenceSecondary | ((answering & 0x80) == 0 ? kPresencePrimary : 0));
                // A station counts as found only when its comm unit could be loaded. Otherwise the
                // user is told and the station is deleted again, so the choice offered later does
                // not contain a half-loaded one.
                if (LoadBuskoppler(station, unit, answering)) {
                    ++m_nFoundCount;
                    station->SetZun(unit->IsFieldStation());
                } else {
                    CString message;
                    message.Format(texts::kErrorReadingAt, unsigned(m_nSearchAddress));
                    MessageBox(m_commHost.GetMessageOwner(), message, texts::LoadText(texts::kAttention), MB_OK | MB_ICONERROR);
                    m_pSearchList->DeleteStation(station);
                }
            }
        }
        TraceMessage(7, nullptr, 0, "CMainFrame::TimerVerbindung: End Adr = %u", unsigned(m_nSearchAddress));
        // Dropping bit 0x80 before adding 1 skips the secondary try of an address that has
        // answered: both 5 and 133 go on to 6.
        m_nSearchAddress = (m_nSearchAddress & 0x7F) + 1;
        // The next turn comes after as long as this one took, loading included, and at least 1 ms,
        // so a slow line is not flooded with timer turns.
        const uint64_t took = plat::g_clock.Get().TickMs() - start;
        m_host.SetTimer(kTimerSearch, UINT(std::max<uint64_t>(took, 1)));
        if (m_nSearchAddress >= m_nSearchEnd) m_host.CloseProgress();
        return;
    }
    // No answer: the second try of an address goes to its secondary unit.
    m_nSearchAddress = (m_nSearchAddress & 0x80) == 0 ? (m_nSearchAddress | 0x80) : (m_nSearchAddress & 0x7F) + 1;
    // On this path address 1 is reached only from 0x80, the second try of address 0. So neither
    // try of the probe got an answer, and the search ends instead of going through the remaining
    // addresses.
    if (m_nSearchAddress == 1) {
        m_host.KillTimer(kTimerSearch);
        MessageBox(m_commHost.GetMessageOwner(), texts::kNoAnswer, texts::LoadText(texts::kAttention), MB_OK | MB_ICONERROR);
        m_host.CloseProgress();
        return;
    }
    // Bit 0x80 is clear here only after both tries of the address have failed. With a single
    // address asked for, the search starts over at 1 to 119; m_bSearchRange is set, so this
    // happens once. The timer is stopped first because a message box lets timer messages run, and
    // a turn must not go on with the old range.
    if (!m_bSearchRange && (m_nSearchAddress & 0x80) == 0) {
        m_host.KillTimer(kTimerSearch);
        CString message;
        message.Format(texts::kScanningWholeRange, unsigned(m_nSearchFrom));
        MessageBox(m_commHost.GetMessageOwner(), message, texts::LoadText(texts::kError), MB_OK | MB_ICONERROR);
        m_bSearchRange = TRUE;
        m_nSearchFrom = kFirstAddress;
        m_nSearchEnd = kLastAddressEnd;
        m_nSearchAddress = kFirstAddress;
        m_host.SetTimer(kTimerSearch, kSearchRangeMs);
        return;
    }
    // Only the progress is closed here. If another turn still comes, the range check at the top
    // finds the end reached and kills the timer.
    if (m_nSearchAddress == m_nSearchEnd) m_host.CloseProgress();
}

// Loads the sections of a comm unit one by one, then its firmware version. A primary unit takes
// section 0 (unless skipFirst is set), 1, 2 and those from 4 on; a secondary unit starts at 3, the
// section the primary leaves out. The first section that fails stops the load with FALSE, and
// sections taken before it stay in the unit.
BOOL COnlineComm::LoadBuskoppler(CModulList* station, CModul0* unit, int address, BOOL skipFirst) {
    TraceMessage(7, nullptr, 0, "CMainFrame::LoadBuskoppler: Start Adr = %u", unsigned(address));
    if (station == nullptr || unit == nullptr) return FALSE;
    const bool secondary = CMainFrameComm::IsSecondaryCommUnit(unit);
    const int bytesAt = 5;
    // A section the comm unit refuses (short, or another record's) counts as not read.
    auto take = [&](int section) {
        // Seven bytes of the transfer are not section data: the five ahead of offset 5 and the CRC
        // at the end. The length is also capped at kSectionBytes, and a transfer shorter than 7
        // gives 0.
        const int length = std::min(std::max(0, m_comm.GetTransferLength() - 7), kSectionBytes);
        const HRESULT hr = unit->TakeUploadedSection(section, m_comm.GetTransferBuffer(bytesAt), length);
        if (FAILED(hr)) {
            TraceMessage(5, nullptr, 0, "CMainFrame::LoadBuskoppler: Adr = %u: section %d of %d bytes refused, hr = %X",
                         unsigned(address), section, length, unsigned(hr));
        }
        return SUCCEEDED(hr);
    };
    if (!skipFirst && !secondary) {
        if (!ReadRecord(address, 0, 0, 0, TRUE) || !take(0)) return FALSE;
    }
    int failed = -1;
    for (int i = secondary ? 3 : 1; i < unit->GetSectionCount(); ++i) {
        if (!secondary && i == 3) continue;
        // Sections 0 to 3 are records 0 to 3 of slot 0, later ones lie in slot 49: section 5 is
        // read as slot 49, index 1. take must follow its read directly, because the next read
        // overwrites the transfer buffer.
        if (!ReadRecord(address, i < 4 ? 0 : 49, i % 4, 0, TRUE) || !take(i)) {
            failed = i;
            break;
        }
    }
    if (failed < 0) {
        // ReadCommUnitStatus asks the unit address stored in the station, so the address being
        // loaded is lent to it and the old one put back afterwards. A failed status read does not
        // fail the load; it only leaves the firmware version as it was.
        const int saved = station->GetUnitAddress();
        station->SetUnitAddress(address);
        if (ReadCommUnitStatus(station)) {
            const BYTE* block = station->GetStatusBlock();
            const int version = BigEndianWord(block + 14);
            // The version is shown in hex, and its major number is the low nibble of the high
            // byte: bytes 0x06 and 0x12 give major 6 and the text "06.12".
            station->SetFwMajor((version >> 8) & 0x0F);
            CString fw;
            fw.Format("%02X.%02X", unsigned((version >> 8) & 0xFF), unsigned(version & 0xFF));
            unit->SetFirmwareVersion(fw);
        }
        station->SetUnitAddress(saved);
        TraceMessage(7, nullptr, 0, "CMainFrame::LoadBuskoppler: End Adr = %u", unsigned(address));
        return TRUE;
    }
    // When a secondary unit's section 3 cannot be read at the given address, the other unit of the
    // pair is asked, 133 for 5. If it delivers, the bus address of the unit changes sides, but the
    // result is still FALSE, since the sections after 3 were not loaded.
    if (failed == 3 && secondary && ReadRecord(address ^ 0x80, 0, 3, 0, TRUE) && take(3)) {
        unit->SetPcBusAddress(unit->GetPcBusAddress() ^ 0x80);
    }
    return FALSE;
}

void COnlineComm::OnLinkInstrumentEnd() {
    // Moving the address to the end makes a search turn that still arrives stop at its range
    // check.
    m_nSearchAddress = m_nSearchEnd;
    m_host.KillTimer(kTimerSearch);
    HWND owner = m_commHost.GetMessageOwner();
    if (m_pSearchList == nullptr) return;
    if (!m_commHost.CheckComm()) {
        m_pSearchList->DeleteAll();
        m_pSearchList.reset();
        m_comm.CloseCommPort();
        return;
    }
    if (m_pSearchList->IsEmpty()) {
        m_pSearchList.reset();
        MessageBox(owner, texts::kNoneFound, texts::LoadText(texts::kAttention), MB_OK | MB_ICONINFORMATION);
        m_comm.CloseCommPort();
        return;
    }
    std::vector<int> chosen;
    if (m_host.ChooseStations(*m_pSearchList, chosen)) {
        // Each station taken leaves the found list, so later indexes move down by one each.
        std::vector<CStation*> taken;
        // The indexes are turned into pointers before any station is taken, because they refer to
        // the list as it was shown to the user.
        for (int index : chosen) {
            POSITION pos = m_pSearchList->FindIndex(index);
            if (pos != nullptr) taken.push_back(static_cast<CStation*>(m_pSearchList->GetAt(pos)));
        }
        for (CStation* found : taken) TakeFoundStation(found);
        // The timers must be armed before the two direct calls: each poll kills its timer first
        // and arms it again only if it was set. Called the other way round, the polls would still
        // read, but would not set their own timers.
        ArmPolling(2000, 3000, 500);
        TimerLoadStatus();
        TimerLoadID();
    } else {
        m_host.GiveUpConnection();
        CStationList* project = m_commHost.GetStationList();
        if (project == nullptr || project->IsEmpty()) {
            MessageBox(owner, texts::kNoConnection, texts::LoadText(texts::kAttention), MB_OK | MB_ICONERROR);
        }
    }
    m_comm.CloseCommPort();
    // Deletes only what is left: stations not chosen, and found ones whose place an existing
    // project station took. Stations added to the project have already been removed from this
    // list.
    m_pSearchList->DeleteAll();
    m_pSearchList.reset();
    m_host.UpdateViews();
}

// Brings one chosen station into the project and the online list. If the project has a station
// with the same service bus address, Yes puts that one online and leaves the found one to be
// deleted with the search list; No, or no such station, moves the found one into the project.
void COnlineComm::TakeFoundStation(CStation* found) {
    CStationList* project = m_commHost.GetStationList();
    if (project == nullptr || found == nullptr) return;
    CModulList* station = found->GetModulList();
    CModulList* existing = project->FindStation(station->GetServiceBusAddress(), 0);
    int answer = IDNO;
    if (existing != nullptr) {
        answer = MessageBox(m_commHost.GetMessageOwner(), texts::kSameAddressExists, texts::LoadText(texts::kAttention),
                            MB_YESNO | MB_ICONQUESTION);
    }
    CModulList* joined = nullptr;
    if (answer == IDYES) {
        existing->SetOnlineState(CModulList::kOnline);
        // Polling goes to the unit address of the station, so the existing station is pointed at
        // the bus address of its head module.
        if (CModul* head = existing->GetHead()) existing->SetUnitAddress(head->GetPcBusAddress());
        joined = existing;
    } else {
        // The station has to leave the search list before it joins the project:
        // OnLinkInstrumentEnd deletes everything still in the search list, and the project would
        // be left with a dangling pointer.
        m_pSearchList->RemoveAt(PositionOf(*m_pSearchList, station));
        project->AddTail(found);
        station->SetOnlineState(CModulList::kOnline);
        auto* unit = station->GetCommUnit();
        if (unit != nullptr && station->IsRedundantStation()) {
            POSITION pos = nullptr;
            // A redundant station gets a second comm unit, made as a copy of the first. The pair
            // then differs in bit 0x80 of the bus address: with 5 found, the copy gets 133 and the
            // first unit keeps 5.
            auto* second = static_cast<CModul0*>(station->AddModulCopy(unit, pos, station->IsZun()));
            if (second != nullptr) {
                second->SetRedundant(0);
                second->SetIsRedundant(TRUE);
                second->SetPcBusAddress(unit->GetPcBusAddress() | 0x80);
                unit->SetPcBusAddress(unit->GetPcBusAddress() & 0x7F);
                second->SetSelected(FALSE);
                if (LoadBuskoppler(station, second, station->GetServiceBusAddress())) {
                    second->SetRedundantStation(unit->IsRedundantStation());
                    station->SetUnitPresence(station->GetUnitPresence() | kPresenceSecondary);
                } else {
                    station->SetOnlineState(1);
                }
            }
        }
        if (unit != nullptr) unit->SetIsRedundant(FALSE);
        station->ClearUnsaved();
        joined = station;
    }
    // A station is listed once only; a second entry would give it two turns of timer 4 in each
    // round.
    if (!IsOnline(joined)) m_onlineList.push_back(joined);
}

// ---- "Station online" --------------------------------------------------------------------------

void COnlineComm::OnStationOnline() {
    // Switches the active station between offline and online. Going online needs a successful
    // status read from the unit its head module names; if that fails, the station stays offline
    // and no timer is armed.
    CModulList* station = ActiveStation();
    if (station == nullptr) return;
    if (station->GetOnlineState() == CModulList::kOffline) {
        if (CModul* head = station->GetHead()) station->SetUnitAddress(head->GetPcBusAddress());
        if (ReadCommUnitStatus(station)) {
            station->SetOnlineState(CModulList::kOnline);
            if (!IsOnline(station)) m_onlineList.push_back(station);
            ArmPolling(1000, 2000, 500);
        }
    } else {
        station->SetOnlineState(CModulList::kOffline);
        // Taken off the online list, the station is no longer a candidate for timers 2 and 3
        // either, as PolledCandidate requires the list entry.
        StationDeleting(station);
    }
    m_host.UpdateViews();
}

// ---- the timers -------------------------------------------------------------------------------

void COnlineComm::JoinOnline(CModulList* station, int statusMs, int idMs, int redMs) {
    if (station != nullptr && !IsOnline(station)) m_onlineList.push_back(station);
    ArmPolling(statusMs, idMs, redMs);
}

void COnlineComm::ArmPolling(int statusMs, int idMs, int redMs) {
    m_host.SetTimer(kTimerStatus, UINT(statusMs));
    m_host.SetTimer(kTimerTypeIds, UINT(idMs));
    m_host.SetTimer(kTimerRedundancy, UINT(redMs));
}

void COnlineComm::KillPolling() {
    m_host.KillTimer(kTimerStatus);
    m_host.KillTimer(kTimerTypeIds);
    m_host.KillTimer(kTimerRedundancy);
}

// Hands a timer message to its routine. Once the application is ending, the timer is killed
// instead, so no new communication starts; unknown timers are killed too.
void COnlineComm::OnTimer(UINT id) {
    if (m_host.IsExiting()) {
        TraceMessage(6, nullptr, 0, "CMainFrame::OnTimer: Killtimer = %u", unsigned(id));
        m_host.KillTimer(id);
        return;
    }
    switch (id) {
        case kTimerSearch:
            if (m_commHost.IsStandalone()) {
                TimerVerbindung();
            } else {
                m_host.KillTimer(id);
            }
            break;
        case kTimerStatus:
        case kTimerTypeIds:
        case kTimerRedundancy: {
            // A read under a frame lets messages run, so the same timer can fire again inside its
            // own poll. Its busy bit, for example value 4 for id 3, makes the inner call leave at
            // once. The polls' early returns all come back here, so the bit is cleared after them
            // as well.
            if (IsTimerBusy(id)) break;
            // The poll keeps its station after the read, which lets the frame's calls run.
            const model::StationsInUse inUse;
            const unsigned bit = 1u << (id - 1);
            m_nBusyTimers |= bit;
            if (id == kTimerStatus) TimerLoadStatus();
            if (id == kTimerTypeIds) TimerLoadID();
            if (id == kTimerRedundancy) TimerLoadRedStatus();
            m_nBusyTimers &= ~bit;
            break;
        }
        case kTimerLoadAll: OnGertBlockausdemfeldladen(); break;
        case kTimerEmptySlots: DeleteEmptySlotsSA(); break;
        default: m_host.KillTimer(id); break;
    }
}

// Changes the station timers 2 and 3 look at and answers TRUE on a real change. The station left
// behind loses its status words, since nothing refreshes them from here on; nullptr is a valid new
// value and means no station is polled.
BOOL COnlineComm::SetPolledStation(CModulList* station) {
    if (station == m_pPolledStation) return FALSE;
    if (m_pPolledStation != nullptr) m_pPolledStation->ClearStatusWords();
    m_pPolledStation = station;
    return TRUE;
}

CModulList* COnlineComm::PolledCandidate() {
    CModulList* station = ActiveStation();
    return station != nullptr && IsOnline(station) ? station : nullptr;
}

// Opens a turn of timer 2 or 3. The timer is stopped for the length of the turn, and wasSet
// carries to EndPoll whether it was running, so a direct call does not start a timer that was off.
CModulList* COnlineComm::BeginPoll(UINT id, BOOL& wasSet) {
    wasSet = m_host.KillTimer(id);
    CModulList* station = PolledCandidate();
    if (station == nullptr) TracePollTurn(id, nullptr, "no online station is active");
    if (SetPolledStation(station)) {
        // Makes TimerLoadID begin a new cycle for the new station: 99 + 1 = 100 reaches the cycle
        // length as long as that is at most 100. Section 0 becomes 105 there and moves on at once,
        // so the first values read come from section 106.
        m_nValueStep = 99;
        m_nObservedSection = 0;
    }
    return station;
}

// Closes a turn: updates the views if something changed, then arms the timer again with the
// interval for stand-alone or frame use. With an exitLine, an application that ended during the
// update gets FALSE and no new timer.
BOOL COnlineComm::EndPoll(UINT id, bool changed, BOOL wasSet, int standaloneMs, int frameMs, const char* exitLine) {
    if (changed) m_host.UpdateViews();
    if (exitLine != nullptr && m_host.IsExiting()) {
        TraceMessage(9, nullptr, 0, "%s", exitLine);
        return FALSE;
    }
    if (wasSet) m_host.SetTimer(id, UINT(m_commHost.IsStandalone() ? standaloneMs : frameMs));
    return TRUE;
}

void COnlineComm::TracePollTurn(UINT id, const CModulList* station, const char* outcome) {
    if (station == nullptr) {
        TraceMessage(7, nullptr, 0, "CMainFrame::OnTimer %u: no station read (%s)", unsigned(id), outcome);
        return;
    }
    TraceMessage(7, nullptr, 0, "CMainFrame::OnTimer %u: station %d, unit %u: %s", unsigned(id),
                 station->GetServiceBusAddress(), unsigned(station->GetUnitAddress()), outcome);
}

const char* COnlineComm::OutcomeOf(PollRead read) {
    switch (read) {
        case PollRead::kOk: return "read";
        case PollRead::kFailed: return "no answer";
        case PollRead::kExiting: return "the application ends";
        case PollRead::kCollided: return "the channel is busy with another read";
    }
    return "";
}

void COnlineComm::TimerLoadStatus() {
    TraceMessage(9, nullptr, 0, "==> CMainFrame::TimerLoadStatus: Start");
    BOOL wasSet = FALSE;
    CModulList* station = BeginPoll(kTimerStatus, wasSet);
    bool changed = false;
    if (station != nullptr) {
        const int previous = station->GetOnlineState();
        // The state is set to online ahead of the read and corrected afterwards: back to the
        // previous state after a collision, to a failed read otherwise. The comparison at the end
        // therefore sees only a lasting change.
        station->SetOnlineState(CModulList::kOnline);
        // The turns alternate between two records, index 1 for slots 1 to 24 and index 25 for
        // slots 25 to 48, so a slot's status is read every second turn.
        m_nStatusBlock = (m_nStatusBlock + 1) % 2;
        const int k = m_nStatusBlock;
        if (m_host.IsExiting()) {
            TraceMessage(9, nullptr, 0, "--> CMainFrame::TimerLoadStatus: GetApp()->EndApp() = TRUE");
            return;
        }
        const PollRead read = ReadPolled(station, kSlotStatusWords, kStatusWords * k + 1, "TimerLoadStatus");
        TracePollTurn(kTimerStatus, station, OutcomeOf(read));
        if (read == PollRead::kExiting) return;
        if (read == PollRead::kOk) {
            const BYTE* data = m_comm.GetTransferBuffer(5);
            const int words = RecordDataBytes() / 2;
            for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
                CModul* modul = station->GetNext(pos);
                // Place of the module's word in the record: slot 30 in the second record (k = 1)
                // gives 30 - 24 - 1 = 5, so bytes 10 and 11 of the data. Modules outside the words
                // received are passed over and keep their status.
                const int s = modul->GetSlot() - kStatusWords * k - 1;
                if (CModulList::IsCommUnit(modul) || s < 0 || s >= words) continue;
                const int word = BigEndianWord(data + 2 * s);
                if (word != modul->GetStatusWord1()) {
                    modul->SetStatusWord1(word);
                    modul->SetModulStatus(word, 0);
                    changed = true;
                }
                const bool twoWords = modul->GetBinChannelCount() > 4 || modul->GetNumOfAnaChannel() >= 3;
                // Modules with more than four binary or at least three analog channels have a
                // second status word in the place of the following slot. The s + 1 check keeps
                // that access inside the data received.
                if (twoWords && s + 1 < words) {
                    const int second = BigEndianWord(data + 2 * (s + 1));
                    if (second != modul->GetStatusWord2()) {
                        modul->SetStatusWord2(second);
                        modul->SetModulStatus(second, 1);
                        changed = true;
                    }
                }
            }
        } else if (read == PollRead::kCollided) {
            // Another read had the channel: this turn reads nothing and changes nothing.
            station->SetOnlineState(previous);
        } else {
            station->SetOnlineState(CModulList::kStatusReadFailed);
        }
        if (station->GetOnlineState() != previous) changed = true;
    }
    const PollSettings poll = m_host.GetPollSettings();
    EndPoll(kTimerStatus, changed, wasSet, poll.saStatusMs, poll.dtmStatusMs);
    TraceMessage(9, nullptr, 0, "<== CMainFrame::TimerLoadStatus: Ende");
}

int NextObservationSection(int section, CModulList* station) {
    switch (section) {
        case 105: return 106;
        case 106: {
            const BYTE* status = station != nullptr ? station->GetStatusBlock() : nullptr;
            // The top nibble of the version is masked out: 0x0612 and 0x1612 both count as 0x612
            // and go on to 107, while 0x0512 returns to 105. Without a station the version is 0,
            // so sections 107 and 108 are left out.
            const UINT version = status != nullptr ? UINT(status[14]) * 256 + status[15] : 0;
            return (version & 0xFFF) >= 0x600 ? 107 : 105;
        }
        case 107: return 108;
        default: return 105;
    }
}

int COnlineComm::NextObservationSection(int section) {
    // The rule looks at the active station, as the main window's does.
    return comm::NextObservationSection(section, ActiveStation());
}

// Reads one record per turn in a repeating cycle: steps 0 and 1 bring the type ids of slots 1 to
// 48, the later steps the analog values of one observed section. When a cycle is complete, the
// next section takes its turn.
void COnlineComm::TimerLoadID() {
    TraceMessage(9, nullptr, 0, "==> CMainFrame::TimerLoadID: Start");
    BOOL wasSet = FALSE;
    CModulList* station = BeginPoll(kTimerTypeIds, wasSet);
    bool changed = false;
    if (station != nullptr) {
        const int previous = station->GetOnlineState();
        if (m_nObservedSection == 0) m_nObservedSection = 105;
        const int v = m_host.GetPollSettings().showAnalogValues;
        int step = m_nValueStep + 1;
        // The cycle length covers 48 x v slots of values after the two type id steps. With v = 1,
        // sections 105 and 106 need two reads of 24 slots (length 4); 107 and 108 hold two words
        // per slot and need four reads of 12 slots (length 6). With v = 0 only type ids are read.
        const int length = [&] { return 2 * (m_nObservedSection >= 107 ? 2 * v : v) + 2; }();
        if (step >= length) {
            m_nObservedSection = NextObservationSection(m_nObservedSection);
            step = 0;
        }
        m_nValueStep = step;
        // Once per cycle the addressed unit is checked. If it is silent, or bit 0x80 of its first
        // status byte shows it is not the active one, the rest of the cycle goes to the other unit
        // of the pair.
        if (m_commHost.IsStandalone() && step == 0) {
            const bool ok = ReadCommUnitStatus(station);
            if (!ok || (station->GetStatusBlock()[0] & 0x80) == 0) InvertUnit(station);
        }
        const int section = m_nObservedSection;
        int slot = kSlotTypeIds;
        int index = 0;
        int base = 0;
        // base is the number of slots before the record, index its first slot. In section 105,
        // step 3 gives index 72 - 47 = 25 and base 24; in section 107, step 3 gives index 36 - 23
        // = 13 and base 12.
        if (step < 2) {
            index = kStatusWords * (step % 2) + 1;
            base = kStatusWords * (step % 2);
        } else if (section <= 106) {
            slot = section;
            index = kStatusWords * step - 47;
            base = kStatusWords * step - 48;
        } else {
            slot = section;
            index = 12 * step - 23;
            base = 12 * step - 24;
        }
        const PollRead read = ReadPolled(station, slot, index, "TimerLoadID");
        TracePollTurn(kTimerTypeIds, station, OutcomeOf(read));
        if (read == PollRead::kExiting) return;
        if (read == PollRead::kOk) {
            station->SetOnlineState(CModulList::kOnline);
            const BYTE* data = m_comm.GetTransferBuffer(5);
            const int bytes = RecordDataBytes();
            for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
                CModul* modul = station->GetNext(pos);
                if (CModulList::IsCommUnit(modul)) continue;
                const int rel = modul->GetSlot() - base - 1;
                if (slot == kSlotTypeIds) {
                    if (rel < 0 || 2 * rel + 1 >= bytes) continue;
                    const WORD word = BigEndianWord(data + 2 * rel);
                    // The high byte is the configured type id and the low byte that of the device;
                    // both are stored together when either differs.
                    if (HIBYTE(word) != modul->GetConfTypeId() || LOBYTE(word) != modul->GetDeviceTypeId()) {
                        modul->SetTypeIds(word);
                        changed = true;
                    }
                    continue;
                }
                // Modules with a single analog channel are found in sections 105 and 106, those
                // with more in 107 and 108. Within each pair the first analog channel decides:
                // inputs are in 105 and 107, outputs in 106 and 108.
                const bool single = modul->GetNumOfAnaChannel() == 1;
                const int perSlot = slot <= 106 ? 1 : 2;
                if ((perSlot == 1) != single || modul->GetNumOfAnaChannel() == 0) continue;
                auto* first = dynamic_cast<CAnalogChannel*>(modul->GetChannel(modul->GetBinChannelCount()));
                if (first == nullptr) continue;
                const int wanted = perSlot == 1 ? (first->IsOutput() ? 106 : 105) : (first->IsOutput() ? 108 : 107);
                if (wanted != slot || rel < 0) continue;
                // Two words per slot: channels 2 and 3 of a module two slots wide stand in the
                // words of its second slot.
                const int channels = perSlot == 1 ? 1 : modul->GetNumOfAnaChannel();
                for (int m = 0; m < channels; ++m) {
                    // Byte offset of channel m: slot 14 in section 107 with base 12 has rel = 1,
                    // so channel 0 is at 2 x 2 x 1 = 4 and channel 1 at 6. Analog channels follow
                    // the binary ones in the module, hence the offset in GetChannel.
                    const int at = perSlot * 2 * rel + 2 * m;
                    if (at + 1 >= bytes) break;
                    auto* channel = dynamic_cast<CAnalogChannel*>(modul->GetChannel(modul->GetBinChannelCount() + m));
                    if (channel == nullptr) continue;
                    const float before = channel->GetSignalPercent();
                    channel->SetRawValue(BigEndianWord(data + at));
                    // The percent value is compared, not the raw word, so a new raw value that
                    // leaves the percentage unchanged does not redraw the views.
                    if (channel->GetSignalPercent() != before) changed = true;
                }
            }
        } else if (read != PollRead::kCollided) {
            station->SetOnlineState(CModulList::kStatusReadFailed);
        }
        if (station->GetOnlineState() != previous) changed = true;
    }
    // The views' update may end the application: then the timer is not armed again.
    const PollSettings poll = m_host.GetPollSettings();
    if (!EndPoll(kTimerTypeIds, changed, wasSet, poll.saIdMs, poll.dtmIdMs, "--> CMainFrame::TimerLoadID: GetApp()->EndApp() = TRUE"))
        return;
    TraceMessage(9, nullptr, 0, "<== CMainFrame::TimerLoadID: Ende");
}

// Reads the comm unit status of one station of the online list per turn, going round the list. It
// does not use BeginPoll, so the station polled by timers 2 and 3 and their cycle stay untouched.
void COnlineComm::TimerLoadRedStatus() {
    const BOOL wasSet = m_host.KillTimer(kTimerRedundancy);
    TraceMessage(9, nullptr, 0, "==> CMainFrame::TimerLoadRedStatus: Start");
    bool changed = false;
    // Stand-alone, timers 2 and 3 watch the active station; this one serves the others.
    const bool skip = m_commHost.IsStandalone() && ActiveStation() != nullptr;
    if (skip) TracePollTurn(kTimerRedundancy, nullptr, "a station is active: timers 2 and 3 poll it");
    if (!skip && m_onlineList.empty()) TracePollTurn(kTimerRedundancy, nullptr, "the online list is empty");
    if (!skip && !m_onlineList.empty()) {
        // Wraps round after the last station, and also covers a list that has become shorter since
        // the last turn because a station went offline or was deleted.
        if (m_nRedTurn >= int(m_onlineList.size())) {
            TraceMessage(7, nullptr, 0, "CMainFrame::TimerLoadRedStatus: No Station in CommunicationList!");
            m_nRedTurn = 0;
        }
        CModulList* station = m_onlineList[size_t(m_nRedTurn)];
        CModul0* unit = station->GetCommUnit();
        // Word and state are noted before the read, so that only real differences update the views
        // at the end.
        const int previousWord = unit != nullptr ? unit->GetStatusWord1() : 0;
        const int previousState = station->GetOnlineState();
        const bool frame = !m_commHost.IsStandalone();
        if (frame && station->IsUploadBusy()) {
            // Another read has the station's channel: this turn waits for the next one.
            TraceMessage(7, nullptr, 0, "CMainFrame::TimerLoadRedStatus: the station's channel is busy, turn skipped");
            const PollSettings poll = m_host.GetPollSettings();
            EndPoll(kTimerRedundancy, false, wasSet, poll.saIdMs, poll.dtmStatusMs);
            return;
        }
        const BOOL ok = ReadCommUnitStatus(station);
        TracePollTurn(kTimerRedundancy, station, ok ? "read" : "no answer");
        // Under a frame the read lets other messages run: the DTM may end meanwhile.
        if (frame && m_host.IsExiting()) {
            TraceMessage(9, nullptr, 0, "<-- CMainFrame::TimerLoadRedStatus: ExitApp After Upload");
            return;
        }
        if (ok) {
            station->SetOnlineState(CModulList::kOnline);
            const BYTE* block = station->GetStatusBlock();
            // Stand-alone a passive unit hands the polling to the other unit of the pair.
            if (!frame && (block[0] & 0x80) == 0) InvertUnit(station);
            TraceMessage(9, nullptr, 0, "CMainFrame::TimerLoadRedStatus: DTM-Communication OK!");
            if (unit != nullptr) {
                const int word = BigEndianWord(block);
                if (word != previousWord) {
                    unit->SetStatusWord1(word);
                    changed = true;
                }
                CString fw;
                fw.Format("%02X.%02X", unsigned(block[14]), unsigned(block[15]));
                if (fw != unit->GetFirmwareVersion()) {
                    unit->SetFirmwareVersion(fw);
                    changed = true;
                }
            }
            // A success moves on to the next station and clears the partner flag, so that the next
            // station starts with both of its tries.
            ++m_nRedTurn;
            m_bRedPartnerTried = FALSE;
        } else if (frame) {
            // Under a frame there is no second try at the other unit: a failed read marks the
            // connection as failed and the next station takes the following turn.
            station->SetOnlineState(CModulList::kConnectFailed);
            ++m_nRedTurn;
        } else {
            // Stand-alone, a silent station gets two turns in a row. The first failure inverts the
            // unit and sets the flag, the second inverts it back, moves on and clears the flag.
            // For a station without a redundant unit, both tries go to the same address.
            station->SetOnlineState(CModulList::kStatusReadFailed);
            InvertUnit(station);
            // The other unit of the pair gets the next try; when it fails too, the next station
            // takes the turn, so a silent station never keeps the others from being read.
            if (m_bRedPartnerTried) ++m_nRedTurn;
            m_bRedPartnerTried = !m_bRedPartnerTried;
        }
        if (station->GetOnlineState() != previousState) changed = true;
    }
    const PollSettings poll = m_host.GetPollSettings();
    // This timer has no interval of its own: stand-alone it runs at the pace of the type id timer,
    // under a frame at that of the status timer.
    EndPoll(kTimerRedundancy, changed, wasSet, poll.saIdMs, poll.dtmStatusMs);
    TraceMessage(9, nullptr, 0, "<== CMainFrame::TimerLoadRedStatus: Ende");
}

}  // namespace comm
