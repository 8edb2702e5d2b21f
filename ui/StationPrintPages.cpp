// CStationPrint: the parameter pages (modules grouped by kind, counted into a page table) and
// the Modbus address pages (four sorted address tables).
#include <algorithm>

#include "model/BkParameter.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/ModulTypes.h"
#include "ui/StationPrint.h"
#include "ui/StationPrintDraw.h"

namespace {

// The kinds of the parameter pages, in their order; kind 0 stands for the comm units.
constexpr int kKinds[] = {0, 1101, 1102, 1103, 1108, 2101, 3101, 3104, 4101, 4104, 5101, 5102,
                          5104, 5105, 5106, 6101, 6102, 6103, 6104, 6105, 6106, 6108, 6110};
constexpr int kKindCount = int(std::size(kKinds));

// MakeGroups and NextPrintGroup both ask this, so the page count and the printing agree on which
// kinds appear twice. A kind added here also raises kGroupCount by one.
constexpr bool IsTwoTableKind(int kind) {
    switch (kind) {
        case 1103:
        case 3101:
        case 3104:
        case 4101:
        case 4104:
        case 5101:
        case 5102:
        case 5104:
        case 5105:
        case 5106:
        case 6110: return true;
        default: return false;
    }
}

// The groups: every kind once, two-table kinds twice (the second time with their second table).
struct Group {
    // Index into kKinds, not a type code.
    int kindIndex;
    bool secondTable;
};
// 23 kinds plus the 11 that have a second table. The number has to follow kKinds and
// IsTwoTableKind: if it is too small, MakeGroups indexes past the array and the constant no longer
// compiles; if it is too large, the spare groups stay {0, false} and count the comm units again.
constexpr int kGroupCount = 34;
constexpr std::array<Group, kGroupCount> MakeGroups() {
    std::array<Group, kGroupCount> groups{};
    int g = 0;
    for (int k = 0; k < kKindCount; ++k) {
        groups[size_t(g++)] = {k, false};
        if (IsTwoTableKind(kKinds[k])) groups[size_t(g++)] = {k, true};
    }
    return groups;
}
constexpr std::array<Group, kGroupCount> kGroups = MakeGroups();

// The kind a type code is printed with, -1 for none.
int KindOfCode(int code) {
    // These codes match none of the thousands cases below and would end as -1.
    if (code == 1 || code == 2 || ui::print::CodeInRange(code, 8101, 8105) || code == 8107 || code == 8111 ||
        ui::print::CodeInRange(code, 8201, 8205) || code == 8207 || code == 8211) {
        return 0;
    }
    const int line = (code / 100) % 10;  // the hundreds digit: product line variant
    const int low = code % 100;
    switch (code / 1000) {
        case 1:
            if (line <= 3 && (ui::print::CodeInRange(low, 1, 3) || low == 8)) return 1100 + low;
            break;
        case 2:
            if (line <= 2 && ui::print::CodeInRange(low, 1, 13)) return 2101;
            break;
        case 3:
        case 4:
            // The thousands digit stays and the low part chooses between two kinds: 3202 gives
            // 3101, 4305 gives 4104.
            if (line <= 3 && ui::print::CodeInRange(low, 1, 3)) return code / 1000 * 1000 + 101;
            if (line <= 3 && ui::print::CodeInRange(low, 4, 5)) return code / 1000 * 1000 + 104;
            break;
        case 5:
            if (line <= 2 && (ui::print::CodeInRange(low, 1, 2) || ui::print::CodeInRange(low, 4, 6))) return 5100 + low;
            break;
        case 6:
            if (line <= 3 && (ui::print::CodeInRange(low, 1, 6) || low == 8)) return 6100 + low;
            // Low parts 10 to 15 share one kind, so 6012 gives 6110; 7 and 9 belong to none.
            if (line <= 3 && ui::print::CodeInRange(low, 10, 15)) return 6110;
            break;
        default: break;
    }
    return -1;
}

int KindIndexOf(const CModul* modul) {
    // The list's own test for a comm unit wins over the type code. A result of -1 marks a module
    // that the parameter pages neither count nor print.
    const int kind = CModulList::IsCommUnit(modul) ? 0 : KindOfCode(modul->GetTyp());
    for (int k = 0; k < kKindCount; ++k) {
        if (kKinds[k] == kind) return k;
    }
    return -1;
}

// The height of one module row of a kind: 50 units per channel.
int RowHeight(int kindIndex) {
    // Kind 0 is no type code, so 8105 is asked in its place. The minimum of one channel keeps the
    // height at 50 or more, because CountParameterPages divides by it.
    const int kind = kKinds[kindIndex];
    return std::max(1, CModulList::GetChannelCountOfType(kind == 0 ? 8105 : kind)) * 50;
}

int PrintHeightOf(const CModul* modul) {
    int extra = 0;
    return modul->GetPrintHeight(&extra);
}

constexpr int kPage = ui::print::kBodyHeight;

// Modbus pages: rows of 50 units, 42 to a page.
constexpr int kModbusRows = 42;
constexpr int kTitleRows = 2;
constexpr int kTableHeadRows = 3;
// Room handed to one module for the entries it adds to one table.
constexpr int kModuleEntryRoom = 512;

}  // namespace

// ---- parameter pages ------------------------------------------------------------------------

int CStationPrint::CountParameterPages(CModulList* list) {
    // The page starts hold POSITIONs of this list, so the count has to run before
    // PrintParameterPage and again after the list changes.
    m_pageStarts.clear();
    m_nParameterPages = 0;
    if (list == nullptr || list->IsEmpty()) return 0;

    // Sum of the module rows per group, without headings. Both groups of a two-table kind get the
    // full sum, since the second table goes through the same modules again.
    std::array<int, kGroupCount> heights{};
    for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
        CModul* modul = list->GetNext(pos);
        const int k = KindIndexOf(modul);
        if (k < 0) continue;
        // Comm units are measured one by one; other modules take the fixed row height of their
        // kind, which lets the page breaks below be found by division.
        const int h = k == 0 ? PrintHeightOf(modul) : RowHeight(k);
        for (int g = 0; g < kGroupCount; ++g) {
            if (kGroups[size_t(g)].kindIndex == k) heights[size_t(g)] += h;
        }
    }

    // A page start: an index into kGroups and the 1-based rank of the first module among those of
    // the group's kind.
    struct Start {
        int group;
        int firstModule;
    };
    std::vector<Start> starts;
    // Pages are 0-based here. A second call for the same page replaces its start.
    auto startPage = [&](int page, int group, int firstModule) {
        if (int(starts.size()) <= page) starts.resize(size_t(page) + 1);
        starts[size_t(page)] = {group, firstModule};
    };
    // k is the page being filled and used the height already taken on it. Groups are placed in the
    // order of kGroups, the order in which NextPrintGroup visits them when printing.
    int used = 0, k = 0;
    for (int g = 0; g < kGroupCount; ++g) {
        const int h = heights[size_t(g)];
        if (h <= 0) continue;
        const int hh = g == 0 ? 300 : 315;
        const int u = RowHeight(kGroups[size_t(g)].kindIndex);
        const int room = kPage - hh;
        int skip = 1;
        // A group that does not fit its page goes on over as many pages as it needs.
        auto runOver = [&] {
            while (used > kPage) {
                if (g == 0) {
                    ++k;
                    startPage(k, g, 1);
                    used = 0;
                    break;
                }
                // Only whole rows move to a page, and the heading height stays in used because it
                // is needed again. Example with u = 200 and 12 modules: used = 2400 + 315 = 2715,
                // room = 1785 holds 8 rows, so used drops by 1600 to 1115 and the next page starts
                // at module 9.
                used -= room - room % u;
                ++k;
                skip += room / u;
                startPage(k, g, skip);
            }
        };
        if (used == 0) {
            startPage(k, g, 1);
            used = h + hh;
            runOver();
        } else if (used + h + hh < kPage) {
            // The group fits behind the earlier ones, so the page keeps the start it has.
            used += h + hh;
        } else if (used < kPage / 2 && used + h + hh > kPage) {
            // On a page less than half full the group begins here and is split. Example with used
            // = 900, u = 100 and h = 1500: (2100 - 900 - 315) / 100 = 8 rows fit, the next page
            // starts at module 9 and has 1500 + 315 - 800 = 1015 taken.
            const int fitting = (kPage - used - hh) / u;
            ++k;
            skip = fitting + 1;
            startPage(k, g, skip);
            used = h + hh - fitting * u;
            while (used > kPage) {
                ++k;
                used -= room - room % u;
                skip += room / u;
                startPage(k, g, skip);
            }
        } else {
            // The page is at least half full, or the group would fill it to the last unit: the
            // group moves to a new page as a whole.
            used = h + hh;
            ++k;
            startPage(k, g, 1);
            runOver();
        }
    }
    // Until here k is the index of the last page; a page in use turns it into a count.
    if (used > 0) ++k;
    m_nParameterPages = k;

    m_pageStarts.assign(size_t(k), ParameterPageStart{});
    for (int p = 0; p < k && p < int(starts.size()); ++p) {
        const Group& group = kGroups[size_t(starts[size_t(p)].group)];
        int count = 0;
        for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
            const POSITION at = pos;
            if (KindIndexOf(list->GetNext(pos)) != group.kindIndex) continue;
            // Turns the rank into a POSITION. A page whose module is not found keeps a null
            // position, and PrintParameterPage then draws nothing.
            if (++count == starts[size_t(p)].firstModule) {
                m_pageStarts[size_t(p)] = {at, group.secondTable ? kFlagSecondTable : 0};
                break;
            }
        }
    }
    return k;
}

// Moves on to the second table of the same kind if that is still due, otherwise to the next kind
// that has a module in the list, and makes the group's first module current.
BOOL CStationPrint::NextPrintGroup(CModulList* list) {
    int kindIndex = m_nGroupKind;
    const int kind = kKinds[kindIndex];
    if (IsTwoTableKind(kind) && (m_nFlags & kFlagSecondTable) == 0) {
        // kindIndex stays as it is, so the search below finds the first module of the same kind
        // again.
        m_nFlags |= kFlagSecondTable;
    } else {
        // Only bits 0 to 4 and 12 to 15 of the flags pass on to the next kind.
        if (IsTwoTableKind(kind) || kind == 0) m_nFlags &= 0xF01F;
        ++kindIndex;
    }
    for (; kindIndex < kKindCount; ++kindIndex) {
        for (POSITION pos = list->GetHeadPosition(); pos != nullptr;) {
            const POSITION at = pos;
            CModul* modul = list->GetNext(pos);
            if (KindIndexOf(modul) == kindIndex) {
                m_nGroupKind = kindIndex;
                m_posCurrent = at;
                m_pCurrent = modul;
                return TRUE;
            }
        }
    }
    // The index stays within kKinds even though no module is current any more.
    m_nGroupKind = kKindCount - 1;
    m_posCurrent = nullptr;
    m_pCurrent = nullptr;
    return FALSE;
}

void CStationPrint::PrintParameterPage(CDC* pDC, int rows, int page, CModulList* list) {
    using namespace ui::print;
    const int p = page - rows;  // 1-based parameter page
    // With redundancy set, one entry is left out of the count: a list of one entry, or of two with
    // redundancy, gets no parameter page.
    if (list == nullptr || list->GetCount() - (m_nRedundancy & 0xFF ? 1 : 0) <= 1) return;
    if (p < 1 || p > int(m_pageStarts.size()) || m_pageStarts[size_t(p - 1)].position == nullptr) return;
    const int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    PrintPageHeader(pDC, page, list->GetHead());
    // The module blocks fill their frames with the brush selected: hollow, so that their lines
    // drawn before the frame stay visible.
    pDC->SelectStockObject(NULL_BRUSH);

    const ParameterPageStart start = m_pageStarts[size_t(p - 1)];
    // The start of the following page tells the loop below where this page has to stop.
    const bool hasEnd = p < int(m_pageStarts.size());
    const ParameterPageStart end = hasEnd ? m_pageStarts[size_t(p)] : ParameterPageStart{};
    m_posCurrent = start.position;
    m_pCurrent = list->GetAt(start.position);
    m_nGroupKind = std::max(0, KindIndexOf(m_pCurrent));
    m_nFlags = start.flags;
    // A second page that still starts with a comm unit continues the first one, so PrintParameters
    // is skipped for it.
    if (p == 2 && m_nGroupKind == 0) m_nFlags |= kFlagContinued;

    // y is the height left on the page: 2100 maps to -240, the top of the body, and 0 to -2340,
    // its bottom. Each Print call returns the height it used, which is taken off y.
    auto top = [](int y) { return y + kBodyBottom; };
    int y = kPage;
    if ((m_nFlags & kFlagContinued) == 0) y -= m_pCurrent->PrintParameters(pDC, top(y), m_nFlags);
    const int valuesTop = top(y);
    y -= m_pCurrent->PrintValues(pDC, top(y), m_nFlags);

    // 1800 plus the 300 that the count adds for comm units is exactly one page. A taller first
    // module without redundancy skips the loop and has the page to itself, unless the page is a
    // continuation.
    const bool fits = PrintHeightOf(m_pCurrent) < 1801;
    if (fits || (m_nFlags & kFlagContinued) != 0 || (m_nRedundancy & 0xFF) != 0) {
        for (;;) {
            // The next module of the group's kind: modules of one kind need not be neighbours in
            // slot order, and the page count counts them all.
            POSITION pos = m_posCurrent;
            list->GetNext(pos);
            while (pos != nullptr && KindIndexOf(list->GetAt(pos)) != m_nGroupKind) list->GetNext(pos);
            CModul* next = pos != nullptr ? list->GetAt(pos) : nullptr;
            if (next != nullptr) {
                m_posCurrent = pos;
                m_pCurrent = next;
                if (m_nGroupKind == 0) {
                    next->PrintValues(pDC, valuesTop, m_nFlags);  // beside the first comm unit
                    // Comm units stand side by side and take nothing off y. If they are too tall
                    // for one page, no other group follows them here.
                    if (!fits && (m_nFlags & kFlagContinued) == 0) break;
                } else {
                    // No room for another row: the rest of the group belongs to the next page,
                    // which starts from its own recorded module.
                    if (RowHeight(m_nGroupKind) >= y) break;
                    y -= next->PrintValues(pDC, top(y), m_nFlags);
                }
                continue;
            }
            {
                ScopedPen medium(pDC, 3);
                Line(pDC, kLeft, top(y) - 7, kRight, top(y) - 7);
            }
            y -= 15;
            if (!NextPrintGroup(list)) break;
            // Position and flags are both compared, because the two tables of a kind start at the
            // same module and differ only in the flags.
            if (hasEnd && m_posCurrent == end.position && m_nFlags == end.flags) break;
            y -= m_pCurrent->PrintParameters(pDC, top(y), m_nFlags);
            y -= m_pCurrent->PrintValues(pDC, top(y), m_nFlags);
        }
    }
    PrintPageFrame(pDC);
    PrintTitleBlock(pDC, page, rows, list);
    pDC->RestoreDC(saved);
}

// ---- Modbus pages ---------------------------------------------------------------------------

int CStationPrint::CountModbusPages(CModulList* list) {
    // Each table holds at least one default entry, so its data is never empty; m_modbusCounts
    // alone tells how many entries are real.
    for (int t = 0; t < kModbusTableCount; ++t) {
        m_modbus[size_t(t)].assign(1, CModbusMapEntry());
        m_modbusCounts[size_t(t)] = 0;
    }
    m_nModbusPages = 0;
    if (list == nullptr || list->IsEmpty()) return 0;

    CModul* commUnit = list->GetHead();
    const CBkParameter* bk1 = commUnit->GetBkParameter1();
    const CBkParameter* bk2 = commUnit->GetBkParameter2();
    const int s1 = bk1 != nullptr ? bk1->GetStatus() : 0;
    const int s2 = bk2 != nullptr ? bk2->GetStatus() : 0;
    const int mode = bk1 != nullptr ? bk1->GetBusMode() : 0;
    const bool profibus = (mode & 0x2) != 0;
    bool tables;
    // Without redundancy and Zun, a first status of 0 needs a second one other than 0. A first
    // status other than 0 is enough without the profibus bit; with it, the second status must be
    // set too and bit 0 of the mode clear. So mode 2 with both set gives tables, mode 3 does not.
    if ((m_nRedundancy & 0xFF) == 0 && !m_bZun) {
        tables = (s1 == 0 && s2 != 0) || (s1 != 0 && !profibus) || (s1 != 0 && profibus && s2 != 0 && (mode & 0x1) == 0);
    } else {
        tables = s1 == 0 || !profibus;
    }
    if (!tables) return 0;

    // Each module adds its entries into room of its own, so no table has a size limit.
    std::vector<CModbusMapEntry> room(kModuleEntryRoom);
    for (int t = 0; t < kModbusTableCount; ++t) {
        std::vector<CModbusMapEntry> entries;
        int position = 0;
        for (POSITION pos = list->GetHeadPosition(); pos != nullptr; ++position) {
            CModul* modul = list->GetNext(pos);
            int count = 0;
            // Table numbers are 1-based for the modules. position is the module's index in the
            // list, the kind of value PrintModbusPage hands to FindIndex. room is reused, so the
            // entries are copied out before the next module.
            modul->AddModbusMapping(t + 1, room.data(), count, position);
            count = std::clamp(count, 0, kModuleEntryRoom);
            entries.insert(entries.end(), room.begin(), room.begin() + count);
        }
        // Orders by bit address, then by sub address: (5,1), (3,2), (5,0) becomes (3,2), (5,0),
        // (5,1). Entries equal in both keep the order of the modules.
        std::stable_sort(entries.begin(), entries.end(), [](const CModbusMapEntry& a, const CModbusMapEntry& b) {
            if (a.m_nBitAddress != b.m_nBitAddress) return a.m_nBitAddress < b.m_nBitAddress;
            return a.m_nSubAddress < b.m_nSubAddress;
        });
        // Taken before the placeholder is added, so an empty table still counts 0.
        m_modbusCounts[size_t(t)] = int(entries.size());
        if (entries.empty()) entries.emplace_back();
        m_modbus[size_t(t)] = std::move(entries);
    }

    int pages = 0;
    // Title and table head are repeated on each page the first table runs on to, which leaves 37
    // entries a page. With 100 entries used goes 105, 68, 31: two full pages and a third with 26
    // entries.
    int used = kTitleRows + kTableHeadRows + m_modbusCounts[0];
    while (used > kModbusRows) {
        ++pages;
        used += kTitleRows + kTableHeadRows - kModbusRows;
    }
    for (int t = 1; t < kModbusTableCount; ++t) {
        const int n = m_modbusCounts[size_t(t)];
        if (used + 1 + kTableHeadRows + n > kModbusRows) {
            // One blank row separates two tables. Past row 28 a table that does not fit moves to a
            // new page instead of being split; PrintModbusPage applies the same limit.
            if (used + 1 > kModbusRows * 2 / 3) {
                used = kTitleRows + kTableHeadRows + n;
            } else {
                used += 1 + kTableHeadRows + kTitleRows + n - kModbusRows;
            }
            ++pages;
            while (used > kModbusRows) {
                ++pages;
                used += kTitleRows + kTableHeadRows - kModbusRows;
            }
        } else {
            used += 1 + kTableHeadRows + n;
        }
    }
    if (used > 0) ++pages;
    m_nModbusPages = pages;
    return pages;
}

// No page starts are stored: each call lays out the tables from the first one and draws only what
// falls on page q. It needs the results of both count methods.
void CStationPrint::PrintModbusPage(CDC* pDC, int rows, int page, CModulList* list) {
    using namespace ui::print;
    const int q = page - rows - m_nParameterPages;  // 1-based Modbus page
    if (list == nullptr || list->IsEmpty() || q < 1) return;
    const int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    CModul* commUnit = list->GetHead();
    PrintPageHeader(pDC, page, commUnit);
    int y = kBodyTop;
    y -= commUnit->PrintModbusTitle(pDC, y);

    auto printEntries = [&](int t, int from, int to) {
        const std::vector<CModbusMapEntry>& table = m_modbus[size_t(t)];
        // The limit to the real count keeps the placeholder of an empty table from being printed.
        to = std::min(to, m_modbusCounts[size_t(t)]);
        for (int i = std::max(0, from); i < to; ++i) {
            const CModbusMapEntry& entry = table[size_t(i)];
            POSITION pos = list->FindIndex(entry.m_nValue);
            if (pos == nullptr) continue;
            y -= list->GetAt(pos)->PrintModbusAddresses(pDC, entry.m_nChannel, y);
        }
    };
    // c is the 0-based page the layout has reached and used the rows taken on it.
    int c = 0, used = kTitleRows;
    bool finished = false;
    for (int t = 0; t < kModbusTableCount && !finished; ++t) {
        const int n = m_modbusCounts[size_t(t)];
        int prev = used;
        used += kTableHeadRows + n;
        int start = 0;
        while (used > kModbusRows) {
            // A table is split if it has already begun on an earlier page or starts within the
            // first 28 rows.
            const bool continues = start > 0 || prev <= kModbusRows * 2 / 3;
            if (c == q - 1) {
                if (continues) {
                    y -= commUnit->PrintModbusTable(pDC, t + 1, y);
                    // y - kBodyTop is negative, so the sum gives the rows still free: 300 units
                    // below the top gives 42 - 6 = 36 entries.
                    printEntries(t, start, start + kModbusRows + (y - kBodyTop) / 50);
                }
                finished = true;
                break;
            }
            if (continues) {
                used -= kModbusRows - kTableHeadRows - kTitleRows;
                // Skips the entries that the page before has shown: 42 - 2 - 3 = 37 if the table
                // began right under the title, 18 if it began at row 21.
                start += kModbusRows - prev - kTableHeadRows;
            } else {
                used = kTableHeadRows + kTitleRows + n;
                start = 0;
            }
            ++c;
            prev = kTitleRows;
        }
        if (finished) break;
        if (c == q - 1) {
            y -= commUnit->PrintModbusTable(pDC, t + 1, y);
            printEntries(t, start, n);
            y -= 50;
        }
        // The blank row between tables, matching the 50 units taken off y when drawing.
        used += 1;
    }
    PrintPageFrame(pDC);
    PrintTitleBlock(pDC, page, rows, list);
    pDC->RestoreDC(saved);
}
