// CStation and CStationList: the stations of a project and the checks over the whole project.
#include "model/Station.h"

#include "model/BkParameter.h"
#include "model/Modul.h"
#include "model/ModulListNotify.h"
#include "model/ModulListStringIds.h"
#include "model/StationFile.h"
#include "platform/base/MessageBox.h"

IMPLEMENT_DYNAMIC(CStation, CObject)
IMPLEMENT_DYNAMIC(CStationList, CObList)

// ---- CStation -------------------------------------------------------------------------------------

CStation::CStation() { m_modulList.SetOnlineState(CModulList::kOffline); }

// The main window was told by CStationList::DeleteStationObject, the one way a station goes.
CStation::~CStation() { m_modulList.DeleteAll(); }

// ---- CStationList ---------------------------------------------------------------------------------

namespace {

// The PROFIBUS address of a comm unit's coupler 1 equals the address.
bool BusAddressIs(CModul* modul, int address) {
    // The type test comes first, so only a comm unit is asked for its coupler; a unit that has
    // none answers nullptr and does not match.
    if (!CModulList::IsCommUnit(modul)) return false;
    const CBkParameter* coupler = modul->GetBkParameter1();
    return coupler != nullptr && coupler->GetBusAddress() == BYTE(address);
}

}  // namespace

// The 10 is the block size for allocating list nodes, not a limit on the number of stations.
CStationList::CStationList() : CObList(10) {}

// The destructor obeys the hold-off flag too: with it set, the stations outlive the list and
// whoever else holds them must delete them.
CStationList::~CStationList() { DeleteAll(); }

// The loop takes the head afresh each time, because DeleteStationObject removes that node and a
// kept position would be stale. With deletion held off, only the pointers are dropped, and the
// main window is not told.
int CStationList::DeleteAll() {
    if (m_bDontDelete) {
        RemoveAll();
        return 1;
    }
    while (!IsEmpty()) DeleteStationObject(static_cast<CStation*>(GetHead()));
    return 1;
}

// Every station leaves the program here: the main window drops its items and stops polling it
// while it is still whole and in the project, then it goes.
void CStationList::DeleteStationObject(CStation* station) {
    // The notification is skipped when no main window is installed. It must stay ahead of the
    // removal and the delete, because the window receives a pointer to the live station.
    if (model::IMainWindowNotify* window = model::g_mainWindowNotify.Installed()) window->ObjectDeleting(station);
    // A station already taken out by RemoveStation is not found here; it is still announced and
    // deleted.
    if (const POSITION pos = Find(station)) RemoveAt(pos);
    delete station;
}

// The module list is a member of the station, so after TRUE the caller's pList points to freed
// memory and must not be used again.
BOOL CStationList::DeleteStation(CModulList* pList) {
    const POSITION pos = FindStationPosition(pList);
    if (pos == nullptr) return FALSE;
    DeleteStationObject(static_cast<CStation*>(GetAt(pos)));
    return TRUE;
}

// The project owns the new station, and the returned pointer is valid only as long as that station
// lives. No service-bus address is chosen here; AssignFreeServiceBusAddress does that. Being at
// the head, the station comes first in every walk over the project.
CModulList* CStationList::AddNewStation() {
    auto* station = new CStation;
    AddHead(station);
    return station->GetModulList();
}

POSITION CStationList::FindStationPosition(const CModulList* pList) const {
    if (pList == nullptr) return nullptr;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        // GetNextStationObject moves pos on, so the position of the station under test has to be
        // kept beforehand.
        const POSITION at = pos;
        if (GetNextStationObject(pos)->GetModulList() == pList) return at;
    }
    return nullptr;
}

// Ownership passes to the caller, who gets only TRUE back. Fetch the CStation beforehand, for
// example with FindStationOfModul, since the project can no longer find it afterwards.
BOOL CStationList::RemoveStation(CModulList* pList) {
    const POSITION pos = FindStationPosition(pList);
    if (pos == nullptr) return FALSE;
    pList->ClearStatusWords();
    RemoveAt(pos);
    return TRUE;
}

// The position must not be null; callers test it before each step.
CModulList* CStationList::GetNextModulList(POSITION& pos) const { return GetNextStationObject(pos)->GetModulList(); }

// Walks in a ring: with stations A and B, nullptr gives A, A gives B and B gives A again. A lone
// station is its own successor, so a loop over the project must stop when it is back at its start.
CModulList* CStationList::GetNextStation(const CModulList* pList) const {
    if (IsEmpty()) return nullptr;
    POSITION pos = GetHeadPosition();
    if (pList != nullptr) {
        pos = FindStationPosition(pList);
        if (pos == nullptr) return nullptr;
        GetNext(pos);
        if (pos == nullptr) pos = GetHeadPosition();
    }
    return GetNextModulList(pos);
}

CModulList* CStationList::FindStation(int address, int kind) const {
    if (kind != 0 && kind != 1) return nullptr;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CModulList* list = GetNextModulList(pos);
        if (kind == 0) {
            // Only the low byte of the station's address is compared, so a stored 0x105 matches 5.
            if ((list->GetServiceBusAddress() & 0xFF) == address) return list;
            continue;
        }
        if (BusAddressIs(list->GetHead(), address)) return list;
        // In a redundant station the second module of the list is tried as the other comm unit.
        // The count test guarantees that a second position exists before GetAt uses it.
        if (list->IsRedundantStation() && list->GetCount() > 1) {
            POSITION second = list->GetHeadPosition();
            list->GetNext(second);
            if (BusAddressIs(list->GetAt(second), address)) return list;
        }
    }
    return nullptr;
}

CModulList* CStationList::FindModulListOfModul(const CModul* pModul) const {
    CStation* station = FindStationOfModul(pModul);
    return station != nullptr ? station->GetModulList() : nullptr;
}

CStation* CStationList::FindStationOfModul(const CModul* pModul) const {
    if (pModul == nullptr) return nullptr;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CStation* station = GetNextStationObject(pos);
        // The cast is there only because Find takes a non-const pointer; the module serves as a
        // search key.
        if (station->GetModulList()->Find(const_cast<CModul*>(pModul)) != nullptr) return station;
    }
    return nullptr;
}

// The station itself is skipped by pointer, so its own address is no conflict. Others are compared
// by low byte: 0x105 and 0x05 count as the same address.
BOOL CStationList::IsServiceBusAddressUsed(const CModulList* pList) const {
    if (pList == nullptr) return FALSE;
    const int address = pList->GetServiceBusAddress() & 0xFF;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CModulList* other = GetNextModulList(pos);
        if (other != pList && (other->GetServiceBusAddress() & 0xFF) == address) return TRUE;
    }
    return FALSE;
}

// Each candidate is written to the station first, because IsServiceBusAddressUsed reads the
// address from the list it is given. With 1, 2 and 4 taken by others the result is 3. The
// station's present address is not preferred: it moves to a lower free one.
int CStationList::AssignFreeServiceBusAddress(CModulList* pList) {
    if (pList == nullptr) return 0;
    const int previous = pList->GetServiceBusAddress();
    for (int address = kFirstServiceBusAddress; address <= kLastServiceBusAddress; ++address) {
        pList->SetServiceBusAddress(address);
        if (!IsServiceBusAddressUsed(pList)) {
            if (CModul* unit = pList->GetHead()) unit->SetPcBusAddress(address);
            return address;
        }
    }
    // The trials have overwritten the address, so the old one is put back. The comm unit was not
    // touched, as it is set only on success.
    pList->SetServiceBusAddress(previous);
    return 0;
}

CString CStationList::GetDirectory() const { return model::PathFolder(m_strProjectPath); }

BOOL CStationList::IsModified() const {
    if (m_bModified) return TRUE;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        if (GetNextModulList(pos)->IsModified()) return TRUE;
    }
    return FALSE;
}

// Both levels have to be cleared, since IsModified also answers TRUE for a single station that is
// still marked.
void CStationList::ClearModified() {
    m_bModified = FALSE;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) GetNextModulList(pos)->ClearUnsavedFlags();
}

// ---- project checks -----------------------------------------------------------------------------

BOOL CStationList::HasRunswapMarks() const {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        if (GetNextModulList(pos)->HasRunswapMarks()) return TRUE;
    }
    return FALSE;
}

// Stations are checked in list order, the address before the station's own check. If two stations
// share address 5, the message names the earlier one. An empty project passes.
BOOL CStationList::CheckStations() {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CModulList* list = GetNextModulList(pos);
        if (IsServiceBusAddressUsed(list)) {
            const CModul* unit = list->GetHead();
            CString message;
            // The loaded text is the format string: it must take the address as an unsigned number
            // first and the tag as a string second. A station without modules supplies an empty
            // tag.
            message.Format(model::ids::LoadText(model::ids::kDuplicateServiceBusAddress).GetString(),
                           unsigned(list->GetServiceBusAddress()),
                           unit != nullptr ? unit->GetTagNo().GetString() : "");
            AfxMessageBox(message, MB_ICONERROR);
            return FALSE;
        }
        if (!list->CheckStation(nullptr, nullptr)) return FALSE;
    }
    return TRUE;
}
