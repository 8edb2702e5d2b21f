// CModulList: container, traversal, search, order, flags and command codes.
#include "model/ModulList.h"

#include <mutex>
#include <set>
#include <utility>

#include "model/AppState.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulListNotify.h"
#include "model/ModulListStringIds.h"
#include "model/ModulTypes.h"

IMPLEMENT_DYNAMIC(CModulList, CObList)

namespace model {
// Constant initialisation makes the seam usable before any dynamic initialiser runs.
constinit plat::Seam<IMainWindowNotify> g_mainWindowNotify;
}  // namespace model

namespace {

void NotifyDeleting(CObject* object) {
    // With no main window installed there is nothing to inform, and the deletion simply goes on.
    if (model::IMainWindowNotify* window = model::g_mainWindowNotify.Installed()) window->ObjectDeleting(object);
}

}  // namespace

namespace {

// Every module list alive, so that a module can find its own station.
struct LiveLists {
    // Guards the set of lists only, not the modules inside the lists.
    std::mutex mutex;
    std::set<CModulList*> lists;
};
LiveLists& Live() {
    static LiveLists live;
    return live;
}

}  // namespace

CModulList::CModulList() : CObList(10) {
    std::lock_guard lock(Live().mutex);
    Live().lists.insert(this);
}

CModulList::~CModulList() {
    // The modules go before the lock is taken. The mutex is not recursive, so a FindListOf call
    // made while a module is being deleted would block forever if the destructor already held it.
    // The list also stays registered until it is empty.
    DeleteAll();
    std::lock_guard lock(Live().mutex);
    Live().lists.erase(this);
}

// Compares pointers only and never looks into the module. The lock covers the search, not the
// answer: the returned list is valid only as long as its owner keeps it.
CModulList* CModulList::FindListOf(const CModul* pModul) {
    if (pModul == nullptr) return nullptr;
    std::lock_guard lock(Live().mutex);
    for (CModulList* list : Live().lists)
        if (list->Find(const_cast<CModul*>(pModul)) != nullptr) return list;
    return nullptr;
}

// ---- adding modules ---------------------------------------------------------------------------

POSITION CModulList::AddHead(CModul* modul) {
    // The values are set before the module is linked in, so they come from the head as it was: the
    // first module of an empty list gets file version 0.0.
    if (modul != nullptr) GiveStationValues(*modul);
    return CObList::AddHead(modul);
}

POSITION CModulList::AddTail(CModul* modul) {
    if (modul != nullptr) GiveStationValues(*modul);
    return CObList::AddTail(modul);
}

POSITION CModulList::InsertBefore(POSITION pos, CModul* modul) {
    if (modul != nullptr) GiveStationValues(*modul);
    return CObList::InsertBefore(pos, modul);
}

POSITION CModulList::InsertAfter(POSITION pos, CModul* modul) {
    if (modul != nullptr) GiveStationValues(*modul);
    return CObList::InsertAfter(pos, modul);
}

// The file version is taken from whatever element is at the head, without checking that it is a
// comm unit. Modules already in the list keep their old values until SpreadFwMajor runs.
void CModulList::GiveStationValues(CModul& modul) const {
    modul.SetFwMajor(m_nFwMajor);
    // The comm unit heads the list; before it is there no version is known.
    const CModul* unit = IsEmpty() ? nullptr : GetHead();
    modul.SetUnitFileVersion(unit != nullptr ? unit->GetFileVersionNumber() : 0.0);
}

void CModulList::SpreadFwMajor() {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) GiveStationValues(*GetNext(pos));
}

// ---- typed element access --------------------------------------------------------------------

CModul* CModulList::GetHead() const { return IsEmpty() ? nullptr : static_cast<CModul*>(CObList::GetHead()); }
CModul* CModulList::GetTail() const { return IsEmpty() ? nullptr : static_cast<CModul*>(CObList::GetTail()); }
// The casts here are unchecked, so every element put in through the CObject* overloads must be a
// CModul too.
CModul* CModulList::GetNext(POSITION& pos) const { return static_cast<CModul*>(CObList::GetNext(pos)); }
CModul* CModulList::GetPrev(POSITION& pos) const { return static_cast<CModul*>(CObList::GetPrev(pos)); }
CModul* CModulList::GetAt(POSITION pos) const { return static_cast<CModul*>(CObList::GetAt(pos)); }

bool CModulList::IsCommUnit(const CModul* pModul) {
    return pModul != nullptr && pModul->IsKindOf(RUNTIME_CLASS(CModul0));
}

CModul0* CModulList::GetCommUnit() const {
    // Only the head is examined; a comm unit further down the list is not found, and the settings
    // below then answer 0 or do nothing.
    CModul* head = GetHead();
    return IsCommUnit(head) ? static_cast<CModul0*>(head) : nullptr;
}

// ---- deletion ---------------------------------------------------------------------------------

// Every module leaves the program here: out of its list first, so that views filling
// themselves meanwhile no longer meet it, then the main window drops its items, then it goes.
void CModulList::DeleteModul(CModul* modul) {
    if (modul == nullptr) return;
    // The window is told while the object still exists, so it can still compare or read it; after
    // the delete the pointer would dangle.
    NotifyDeleting(modul);
    delete modul;
}

// Takes the head anew in each round instead of keeping a position, so the loop does not depend on
// positions staying valid while the window reacts to a deletion.
int CModulList::DeleteAll() {
    while (!IsEmpty()) DeleteModul(static_cast<CModul*>(RemoveHead()));
    return 1;
}

int CModulList::DeleteAllModules() { return DeleteAll(); }

int CModulList::DeleteIoModules() {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on before the element goes; a position whose element has been removed
        // can no longer be used to step forward.
        const POSITION at = pos;
        if (!IsCommUnit(GetNext(pos))) DeleteAt(at);
    }
    return 1;
}

void CModulList::DeleteAt(POSITION pos) {
    // The pointer must be fetched first, since RemoveAt makes the position unusable.
    CModul* modul = GetAt(pos);
    RemoveAt(pos);
    DeleteModul(modul);
}

BOOL CModulList::RemoveModulesAtSlot(const CModul* pModul, POSITION pos) {
    if (pModul == nullptr || pos == nullptr) return FALSE;
    // The slot is copied before the walk, so pModul is not read again even if it is itself among
    // the deleted modules.
    const WORD slot = pModul->GetSlot();
    BOOL removed = FALSE;
    POSITION walk = pos;
    GetPrev(walk);  // the element at pos itself is not looked at
    while (walk != nullptr) {
        const POSITION at = walk;
        // GetPrev has already moved walk towards the head when DeleteAt removes the element. With
        // slots 0, 4, 4 and pos at the last one, the middle module is deleted and the walk ends at
        // the comm unit with TRUE.
        if (GetPrev(walk)->GetSlot() == slot) {
            DeleteAt(at);
            removed = TRUE;
        }
    }
    return removed;
}

// ---- traversal and search ------------------------------------------------------------------------

CModul* CModulList::GetNextSkipRedundant(POSITION& pos) const {
    CModul* modul = GetNext(pos);
    if (IsCommUnit(modul)) {
        while (pos != nullptr && IsCommUnit(GetAt(pos))) GetNext(pos);
    }
    return modul;
}

CModul* CModulList::FindModulOfChannel(const CChannel* pChannel) const {
    if (pChannel == nullptr) return nullptr;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CModul* modul = GetNext(pos);
        // A negative index means the channel does not belong to this module.
        if (modul->GetChannelIndex(pChannel) >= 0) return modul;
    }
    return nullptr;
}

CModul* CModulList::ModulFromPoint(int x, int y) const {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CModul* modul = GetNext(pos);
        // Where rectangles overlap, the module nearer the head wins.
        if (modul->HitTest(x, y)) return modul;
    }
    return nullptr;
}

CModul* CModulList::GetFirstSelected() const {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CModul* modul = GetNext(pos);
        if (modul->IsSelected()) return modul;
    }
    return nullptr;
}

CModul* CModulList::GetModulAtSlot(int slot) const {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CModul* modul = GetNext(pos);
        const int s = modul->GetSlot();
        // A double-width module in slot 5 is found for 5 and for 6.
        if (s == slot || (modul->IsDoubleWidth() && s + 1 == slot)) return modul;
    }
    return nullptr;
}

BOOL CModulList::SelectSlot(int slot) {
    // The old selection is cleared before the search, so a slot without a module leaves it cleared
    // and answers FALSE.
    if (CModul* selected = GetFirstSelected()) selected->SetSelected(FALSE);
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CModul* modul = GetNext(pos);
        // Only the module's own slot counts here: unlike GetModulAtSlot, the second slot of a
        // double-width module selects nothing.
        if (modul->GetSlot() == slot) {
            modul->SetSelected(TRUE);
            return TRUE;
        }
    }
    return FALSE;
}

int CModulList::GetLastUsedSlot() const {
    int last = 0;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CModul* modul = GetNext(pos);
        const int end = modul->GetSlot() + (modul->IsDoubleWidth() ? 1 : 0);
        // Slot 0 belongs to the comm units and does not count. A double-width module in slot 7 as
        // the last one gives 8.
        if (modul->GetSlot() > 0 && end > last) last = end;
    }
    return last;
}

int CModulList::GetIoModulCount() const {
    int count = 0;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        if (GetNext(pos)->GetChannelCount() > 0) ++count;
    }
    return count;
}

void CModulList::SortBySlot() {
    // The walk starts at the second element, so it needs at least two.
    if (GetCount() < 2) return;
    for (bool moved = true; moved;) {
        moved = false;
        POSITION prev = GetHeadPosition();
        POSITION pos = prev;
        GetNext(pos);
        while (pos != nullptr) {
            const POSITION at = pos;
            CModul* modul = GetNext(pos);
            // The strict comparison keeps equal slots in order. An element only ever jumps over a
            // neighbour with a higher slot, so each move removes one inversion and the passes come
            // to an end.
            if (modul->GetSlot() < GetAt(prev)->GetSlot()) {
                // pos already stands behind the element, so removing it does not break the walk.
                // prev stays as it is, because the displaced element is again the one before pos.
                // Slots 0, 5, 3, 4 become 0, 3, 5, 4 and then 0, 3, 4, 5 in one pass; a second
                // pass moves nothing and ends the sort.
                RemoveAt(at);
                InsertBefore(prev, modul);
                moved = true;
            } else {
                prev = at;
            }
        }
    }
}

// ---- the comm unit's settings ----------------------------------------------------------------

int CModulList::GetMinFwRevision() const {
    const CModul0* unit = GetCommUnit();
    return unit != nullptr ? unit->GetMinFwRevision() : 0;
}

void CModulList::SetMinFwRevision(int revision) {
    if (CModul0* unit = GetCommUnit()) unit->SetMinFwRevision(revision);
}

int CModulList::GetFwSpecFunctions() const {
    const CModul0* unit = GetCommUnit();
    return unit != nullptr ? unit->GetFwSpecFunctions() : 0;
}

void CModulList::SetFwSpecFunctions(int bits) {
    if (CModul0* unit = GetCommUnit()) unit->SetFwSpecFunctions(bits);
}

int CModulList::GetSlotCount() const {
    const CModul0* unit = GetCommUnit();
    return unit != nullptr ? unit->GetSlotCount() : 0;
}

int CModulList::GetBackplaneType() const {
    const CModul0* unit = GetCommUnit();
    return unit != nullptr ? unit->GetBackplaneType() : 0;
}

int CModulList::GetPowerSupplyType() const {
    // Asks the head whatever its class, unlike the getters above, which insist on a comm unit.
    const CModul* head = GetHead();
    return head != nullptr ? head->GetPowerSupplyType() : 0;
}

BOOL CModulList::IsRedundantStation() const {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CModul* modul = GetNext(pos);
        // The first comm unit found decides, even if it is not at the head; the second unit of a
        // redundant pair is never asked.
        if (IsCommUnit(modul)) return modul->GetRedundancy() != 0;
    }
    return FALSE;
}

BOOL CModulList::IsZunByCoupler() const {
    const CModul* head = GetHead();
    return head != nullptr ? head->IsZun() : FALSE;
}

BOOL CModulList::IsModbusStation() const {
    const CModul0* unit = GetCommUnit();
    return unit != nullptr && model::IsModbusCommUnitCode(unit->GetTyp());
}

// ---- state and flags ---------------------------------------------------------------------------

int CModulList::SetStateAll(int state, CModul* pModul) {
    // With a module given, only that one changes; it need not be in this list.
    if (pModul != nullptr) {
        pModul->SetState(state);
        return 1;
    }
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) GetNext(pos)->SetState(state);
    return 1;
}

void CModulList::ClearStatusWords() {
    POSITION pos = GetHeadPosition();
    // Steps over the comm units at the front. The first element is skipped whatever it is, so this
    // relies on a comm unit heading the list.
    if (pos != nullptr) GetNextSkipRedundant(pos);
    while (pos != nullptr) {
        CModul* modul = GetNext(pos);
        modul->SetStatusWord1(0);
        modul->SetStatusWord2(0);
        modul->SetChannelStateBits(0);
    }
}

CString CModulList::GetConnectionText(int statusWord) const {
    UINT id = model::ids::kConnected;
    // The online state takes precedence: any state but kOnline gives "disconnected", whatever the
    // status word holds.
    if (m_nOnlineState != kOnline) {
        id = model::ids::kDisconnected;
    } else if ((statusWord & 0x2F00) == 0x2100) {
        // The mask keeps bits 8 to 11 and bit 13, so the low byte and bit 12 play no part: 0x2108
        // and 0x3100 both reduce to 0x2100.
        id = model::ids::kNoDevice;
    } else if ((statusWord & 0x2F00) == 0x2900) {
        id = model::ids::kWrongDevice;
    }
    return model::ids::LoadText(id);
}

BOOL CModulList::IsModified() const {
    // The list's own flag is checked first and spares the walk. The configuration-changed flag is
    // kept separately and has no influence here.
    if (m_bUnsaved) return TRUE;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        if (GetNext(pos)->IsModified()) return TRUE;
    }
    return FALSE;
}

void CModulList::ClearUnsavedFlags() {
    // Clears the list's flag and every module's flag together; if either stayed set, IsModified
    // would still answer TRUE. The configuration-changed flag is left alone.
    m_bUnsaved = FALSE;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) GetNext(pos)->ClearModified();
}

void CModulList::SetAppModeBit9(BOOL on) {
    m_bFw6Mode = on ? TRUE : FALSE;
    // The major is only ever raised here. Switching the flag on at major 4 gives 6, and switching
    // it off again leaves 6; only SetFwMajor lowers it. The firmware-5 flag is not touched.
    if (m_bFw6Mode && m_nFwMajor < 6) m_nFwMajor = 6;
    SpreadFwMajor();
}

BOOL CModulList::SetFwMajor(int major) {
    // The major number is four bits of the comm unit's version word; the families known are
    // 4.1x, 5.xx and 6.xx and later. A smaller number comes from a failed or garbled read and
    // must not switch the station into another firmware mode.
    if (major < 4 || major > 15) return FALSE;
    // The major must be stored before SetAppModeBit9 runs, because that call hands it on to the
    // modules.
    m_nFwMajor = major;
    m_bFw5Mode = major >= 5 ? TRUE : FALSE;
    // Called for lower majors as well, since it clears the firmware-6 flag and spreads the number.
    // Major 5 sets the firmware-5 flag, clears the other and gives every module 5; major 7 sets
    // both and stays 7, as the raise to 6 applies only below 6.
    SetAppModeBit9(major >= 6);
    return TRUE;
}

float CModulList::GetLoad5V4(int segment) const { return segment == 0 || segment == 1 ? m_fLoad5V4[segment] : 0.0f; }
float CModulList::GetLoad12V(int segment) const { return segment == 0 || segment == 1 ? m_fLoad12V[segment] : 0.0f; }
float CModulList::GetLimit5V4(int index) const { return index >= 0 && index < 3 ? m_fLimit5V4[index] : 0.0f; }
float CModulList::GetLimit12V(int index) const { return index >= 0 && index < 3 ? m_fLimit12V[index] : 0.0f; }

void CModulList::SetLimit5V4(float watts, int index) {
    // An index outside 0 to 2 is ignored without a report.
    if (index >= 0 && index < 3) m_fLimit5V4[index] = watts;
}

void CModulList::SetLimit12V(float watts, int index) {
    if (index >= 0 && index < 3) m_fLimit12V[index] = watts;
}

BOOL CModulList::HasRunswapMarks() const {
    // In firmware-6 mode the marks of the modules are not even looked at.
    if (m_bFw6Mode) return FALSE;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CModul* modul = GetNext(pos);
        if (modul->GetRunswapStatus() != 0 || modul->IsModeChanged()) return TRUE;
    }
    return FALSE;
}

// ---- command codes -------------------------------------------------------------------------------

namespace {

// The Runswap form of the download commands applies with the Runswap mode on, stand-alone to a
// comm unit that is no Modbus server, and in a frame while no FDT application runs.
bool UseRunswapCommands(const CModulList& list) {
    const model::IAppState& app = model::g_appState.Get();
    if (!app.IsRunswapEnabled()) return false;
    if (app.IsStandalone()) {
        const CModul* head = list.GetHead();
        // An empty list counts as no Modbus server, so the Runswap codes apply. The type code is
        // read from the head without checking its class.
        return head == nullptr || !model::IsModbusCommUnitCode(head->GetTyp());
    }
    return app.GetFdtApplication() == 0;
}

}  // namespace

// Both codes come from the same test, made anew at each call and not remembered. If the Runswap
// option, the head's type or the FDT state changes between the two calls, a prepare code 33 can be
// followed by a cold start 18 instead of 34.
int CModulList::GetPrepareDownloadCmd() const { return UseRunswapCommands(*this) ? 33 : 17; }
int CModulList::GetColdStartCmd() const { return UseRunswapCommands(*this) ? 34 : 18; }
