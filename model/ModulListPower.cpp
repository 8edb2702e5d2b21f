// CModulList: power budget of the two rails per backplane segment, slot rules of the backplane
// types, and the station's message box.
//
// Segment 0 is the base station (slots 1..B), segment 1 the extension box (every slot above B),
// B the base slot count of the backplane. A station that exceeds a limit while it is opened,
// loaded or checked keeps all its modules: the user is warned and the station is marked faulty
// (kFaultPower) until it fits again. Only a module being inserted is refused.
#include <algorithm>
#include <bit>
#include <cmath>

#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListStringIds.h"

namespace {

bool IsRedundantCommUnit(const CModul* m) { return m->IsRedundant() && m->GetSlot() == 0; }

}  // namespace

// ---- backplane tables -----------------------------------------------------------------------------

namespace {

// The slot facts of one backplane type of a line.
struct BackplaneFacts {
    int type;
    int baseSlots;           // I/O slots of the base station
    int rows;                // rows of the base station
    int extensionChoices;    // entries of the comm unit dialog's list of extension boxes
    int firstSlotsReserved;  // 1: I/O modules sit in slot 3 or higher
};

// Per line the listed types, then (last) the row that serves every other type.
constexpr BackplaneFacts kZunBackplanes[] = {
    {0, 10, 1, 1, 1},
    {1, 24, 2, 2, 1},
    {-1, 24, 2, 1, 1},  // other
};
constexpr BackplaneFacts kQelBackplanes[] = {
    {0, 8, 1, 6, 0},
    {1, 8, 1, 6, 1},
    {2, 24, 1, 2, 1},
    {3, 8, 1, 2, 0},
    {4, 16, 1, 2, 0},
    {5, 14, 1, 1, 1},
    {-1, 8, 1, 1, 0},  // other
};

template <size_t N>
constexpr const BackplaneFacts& FindBackplane(const BackplaneFacts (&rows)[N], int type) {
    for (size_t i = 0; i + 1 < N; ++i) {
        if (rows[i].type == type) return rows[i];
    }
    return rows[N - 1];
}

constexpr const BackplaneFacts& Backplane(BOOL zun, int type) {
    return zun ? FindBackplane(kZunBackplanes, type) : FindBackplane(kQelBackplanes, type);
}

static_assert(Backplane(FALSE, 4).baseSlots == 16 && Backplane(FALSE, 9).baseSlots == 8);
static_assert(Backplane(TRUE, 1).extensionChoices == 2 && Backplane(TRUE, -1).rows == 2);

}  // namespace

int CModulList::GetBaseSlotCount(BOOL zun, int backplaneType) { return Backplane(zun, backplaneType).baseSlots; }

int CModulList::GetRowCount(BOOL zun, int backplaneType) { return Backplane(zun, backplaneType).rows; }

int CModulList::GetExtensionChoiceCount(BOOL zun, int backplaneType) {
    return Backplane(zun, backplaneType).extensionChoices;
}

int CModulList::FirstSlotsReserved(BOOL zun, int backplaneType) {
    return Backplane(zun, backplaneType).firstSlotsReserved;
}

BOOL CModulList::IsReservedSlot(int slot) const {
    return !m_bZun && FirstSlotsReserved(FALSE, GetBackplaneType()) == 1 && slot >= 1 && slot <= 2;
}

BOOL CModulList::CanPlaceModul(int slot, int width) const {
    const int count = GetSlotCount();
    if (slot < 1 || slot > count || GetModulAtSlot(slot) != nullptr || IsReservedSlot(slot)) return FALSE;
    if (width < 2) return TRUE;
    const int rows = std::max(GetRowCount(m_bZun, GetBackplaneType()), 1);
    const int rowLength = GetBaseSlotCount(m_bZun, GetBackplaneType()) / rows;
    if (rowLength > 0 && slot % rowLength == 0) return FALSE;
    return slot + 1 <= count && GetModulAtSlot(slot + 1) == nullptr;
}

std::vector<int> CModulList::GetFreeSlots(int width) const {
    std::vector<int> slots;
    for (int slot = 1; slot <= GetSlotCount(); ++slot) {
        if (CanPlaceModul(slot, width)) slots.push_back(slot);
    }
    return slots;
}

int CModulList::GetSupplyCount(int segment) const {
    const int type = GetBackplaneType();
    if (m_bZun || type == 0 || type == 1 || type == 3 || GetPowerSupplyType() != 1) return 1;
    if (segment != 0 && segment != 1) return 0;
    const unsigned code = unsigned(GetCommUnit() != nullptr ? GetCommUnit()->GetPowerCode() : 0);
    const unsigned mask = type == 4 ? (0x3u << (2 * segment)) : (0x7u << (3 * segment));
    return std::popcount(code & mask);
}

BOOL CModulList::FitsBackplane(int backplaneType) const {
    if (IsEmpty()) return FALSE;
    const int base = GetBaseSlotCount(m_bZun, backplaneType);
    const int boxes = GetExtensionChoiceCount(m_bZun, backplaneType);
    const bool reserved = !m_bZun && FirstSlotsReserved(FALSE, backplaneType) == 1;
    POSITION pos = GetHeadPosition();
    GetNextSkipRedundant(pos);
    while (pos != nullptr) {
        const CModul* modul = GetNext(pos);
        const int slot = modul->GetSlot();
        if (reserved && slot < 3) return FALSE;
        // A module two slots wide may not start in the last slot of a segment.
        for (int i = 1; i <= boxes; ++i) {
            if (i * base - modul->GetWidth() + 1 < slot && slot <= i * base) return FALSE;
        }
    }
    return TRUE;
}

// ---- loads and limits ----------------------------------------------------------------------------

void CModulList::ComputeLoads() {
    m_fLoad5V4[0] = m_fLoad5V4[1] = 0.0f;
    m_fLoad12V[0] = m_fLoad12V[1] = 0.0f;
    int base = 24;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CModul* modul = GetNext(pos);
        if (CModulList::IsCommUnit(modul)) base = GetBaseSlotCount(modul->IsZun(), GetBackplaneType());
        if (IsRedundantCommUnit(modul)) continue;
        const int s = modul->GetSlot() > base ? 1 : 0;
        m_fLoad5V4[s] += modul->GetPower5V4();
        m_fLoad12V[s] += modul->GetPower12V();
    }
}

float CModulList::GetDerated12VLimit(int segment, int supplyType) const {
    const float b = GetLoad5V4(segment);
    if (m_bZun && supplyType >= 2) {
        if (b > 2.496f) return float(29.122234f - std::sqrt(double(185.391794f * b - 462.7169234f)));
        return 30.0f;
    }
    if (m_bZun && supplyType == 1) return b >= 2.5f ? 68.0f - 76.0f * b / 5.0f : 30.0f;
    if (!m_bZun && supplyType == 1) return float(GetSupplyCount(segment)) * 16.8f;
    return 100.0f;
}

float CModulList::GetDerated5V4Limit(int segment, int supplyType) const {
    const float c = GetLoad12V(segment);
    if (m_bZun && supplyType >= 2) {
        const double square = double(c) * double(c);
        return float(0.005393982f * square - 0.31416962f * c + 7.0705476f);
    }
    if (m_bZun && supplyType == 1) return c < 7.2f ? 4.0f : 4.4736843f - 5.0f * c / 76.0f;
    if (!m_bZun && supplyType == 1) return float(GetSupplyCount(segment)) * 2.5f;
    return 30.0f;
}

// Each segment limit is the derated value where that is not above the nominal one.
void CModulList::DeratePowerLimits(int supplyType) {
    auto lower = [](float nominal, float derated) { return derated <= nominal ? derated : nominal; };
    m_fLimit12V[1] = lower(m_fLimit12V[0], GetDerated12VLimit(0, supplyType));
    m_fLimit5V4[1] = lower(m_fLimit5V4[0], GetDerated5V4Limit(0, supplyType));
    m_fLimit12V[2] = lower(m_fLimit12V[0], GetDerated12VLimit(1, supplyType));
    m_fLimit5V4[2] = lower(m_fLimit5V4[0], GetDerated5V4Limit(1, supplyType));
}

void CModulList::SetPowerLimits(int supplyType) {
    const CModul* head = GetHead();
    if (head == nullptr) return;
    const int t = supplyType == -1 ? head->GetPowerSupplyType() : supplyType;
    if (m_bZun) {
        const float limit12V = head->GetTClass() != 0 ? 24.0f : 30.0f;
        switch (t) {
            case 0:
                m_fLimit12V[0] = m_fLimit12V[1] = m_fLimit12V[2] = 35.0f;
                m_fLimit5V4[0] = m_fLimit5V4[1] = m_fLimit5V4[2] = 7.5f;
                return;
            case 1:
                m_fLimit12V[0] = limit12V;
                m_fLimit5V4[0] = 4.0f;
                break;
            case 2:
            case 3:
                m_fLimit12V[0] = limit12V;
                m_fLimit5V4[0] = 5.4f;
                break;
            default: return;
        }
    } else {
        if (t != 1) return;
        const bool redundant = IsRedundantStation();
        m_fLimit12V[0] = redundant ? 33.6f : 50.4f;
        m_fLimit5V4[0] = redundant ? 5.0f : 7.5f;
    }
    DeratePowerLimits(t);
}

// The first rail of a segment whose load exceeds its limit, in the order 5.4 V base, 12 V base,
// 5.4 V extension, 12 V extension. A load equal to its limit fits.
bool CModulList::PowerFits(int& failedSegment, int& failedRail) const {
    for (int segment = 0; segment < 2; ++segment) {
        if (m_fLimit5V4[segment + 1] < m_fLoad5V4[segment]) {
            failedSegment = segment;
            failedRail = 0;
            return false;
        }
        if (m_fLimit12V[segment + 1] < m_fLoad12V[segment]) {
            failedSegment = segment;
            failedRail = 1;
            return false;
        }
    }
    return true;
}

int CModulList::CheckPowerBudget(HWND parent, CModul* pNew, int supplyType, BOOL* pNewRemoved) {
    using namespace model::ids;
    if (pNewRemoved != nullptr) *pNewRemoved = FALSE;
    const CModul* head = GetHead();
    if (head == nullptr) return 0;
    const bool explicitType = supplyType >= 0;
    const int t = explicitType ? supplyType : head->GetPowerSupplyType();
    const bool zun = head->IsZun();
    if (!zun && t != 1) {
        m_nStationFaults &= ~kFaultPower;
        return 1;
    }
    if (zun) {
        ComputeLoads();
        DeratePowerLimits(t);
    } else {
        DeratePowerLimits(t);
        ComputeLoads();
    }
    int segment = 0;
    int rail = 0;
    if (PowerFits(segment, rail)) {
        if (!explicitType) m_nStationFaults &= ~kFaultPower;
        DeratePowerLimits(t);
        return 1;
    }
    if (explicitType) return segment == 0 ? -1 : -2;

    const int base = GetBaseSlotCount(zun, GetBackplaneType());
    const UINT railText = rail == 0 ? kRail5V4 : kRail12V;
    const UINT boxText = segment == 0 ? kBaseStation : kExtensionBox;
    const bool newInSegment = pNew != nullptr && !IsRedundantCommUnit(pNew) &&
                              (segment == 0 ? pNew->GetSlot() <= base : pNew->GetSlot() > base);
    if (newInSegment && Find(pNew) != nullptr) {
        // The module being inserted is what does not fit: it is refused.
        ShowMessage(parent, kNoSpaceInBox, MB_OK, MB_ICONERROR, 0, kArg1IsText | kArg2IsText, int(railText),
                    int(boxText));
        RefuseNewModul(pNew, pNewRemoved);
        CheckPowerBudget(parent, nullptr, -1);
    } else {
        // The configured modules stay: the station is reported and marked until it fits.
        const float load = rail == 0 ? m_fLoad5V4[segment] : m_fLoad12V[segment];
        const float limit = rail == 0 ? m_fLimit5V4[segment + 1] : m_fLimit12V[segment + 1];
        CString loadText, limitText, message;
        loadText.Format("%.2f", double(load));
        limitText.Format("%.2f", double(limit));
        const CString railName = LoadText(railText);
        const CString boxName = LoadText(boxText);
        const LPCTSTR texts[] = {railName, boxName, loadText, limitText};
        AfxFormatStrings(message, LoadText(kPowerExceeded), texts, 4);
        CString caption = LoadText(kCaptionAttention);
        MessageBox(parent, message, caption, MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
        m_nStationFaults |= kFaultPower;
    }
    DeratePowerLimits(t);
    return 0;
}

BOOL CModulList::CheckStation(HWND parent, CModul* pNew, BOOL* pNewRemoved) {
    BOOL removed = FALSE;
    BOOL ok = CheckPowerBudget(parent, pNew, -1, &removed) == 1;
    if (ok) ok = CheckDpLimits(parent, pNew, &removed);
    if (pNewRemoved != nullptr) *pNewRemoved = removed;
    return ok;
}

void CModulList::RefuseNewModul(CModul* pNew, BOOL* pNewRemoved) {
    const POSITION pos = Find(pNew);
    if (pos == nullptr) return;
    DeleteAt(pos);
    if (pNewRemoved != nullptr) *pNewRemoved = TRUE;
}

int CModulList::ShowMessage(HWND parent, UINT textId, UINT boxStyle, UINT style, UINT captionId, int argKinds,
                            int arg1, int arg2) {
    using namespace model::ids;
    auto argument = [](bool isText, int value) {
        if (isText) return LoadText(UINT(value));
        CString number;
        number.Format("%u", unsigned(value));
        return number;
    };
    const CString first = argument((argKinds & kArg1IsText) != 0, arg1);
    const CString second = argument((argKinds & kArg2IsText) != 0, arg2);
    CString text;
    AfxFormatString2(text, textId, first, second);
    const CString caption = LoadText(captionId != 0 ? captionId : kCaptionAttention);
    return MessageBox(parent, text, caption, boxStyle | style | MB_TASKMODAL | MB_SETFOREGROUND);
}
