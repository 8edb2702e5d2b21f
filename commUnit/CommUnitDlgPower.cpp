// The comm unit dialog's backplane, extension, power supply and temperature-class rules: every
// choice is checked at once against the station's slots and power budget, and the power supply
// choice searches for the smallest set of supplies that carries the station's load.

#include <algorithm>

#include "commUnit/CommUnitDlg.h"
#include "commUnit/CommUnitHost.h"
#include "commUnit/CommUnitText.h"
#include "model/Modul0.h"
#include "model/ModulList.h"

namespace {

// Box index i means the same throughout: 0 to 2 are P1 to P3 of the base segment, 3 to 5 are P4 to
// P6 of the extension. The control ids have a gap between P3 (1894) and P4 (1896), so loops must
// go through this table and not count up from P1.
constexpr int kBoxIds[6] = {commUnit::IDC_CU_P1, commUnit::IDC_CU_P2, commUnit::IDC_CU_P3, commUnit::IDC_CU_P4, commUnit::IDC_CU_P5, commUnit::IDC_CU_P6};
constexpr UINT kQelBackplanes[] = {63830, 63831, 63832, 63833, 63834, 63835};
constexpr UINT kZunBackplanes[] = {63840, 63841};
constexpr UINT kZunSupplies[] = {63809, 63810, 63811, 63812};
constexpr UINT kQelSupplies[] = {63816, 63817};
constexpr UINT kQelBoxCaptions[6] = {63842, 63843, 63844, 63845, 63846, 63847};
constexpr UINT kZunBoxCaptions[4] = {63848, 63849, 63850, 63851};
constexpr UINT kSingleBackplaneRefused = 62608;
constexpr UINT kSlotsBeyond = 62077;
constexpr UINT kSlotsNotPossible = 62078;
constexpr UINT kNotEnoughPower = 62069;
constexpr UINT kTooMuchForT6 = 62074;

// The box (0 = P1 .. 5 = P6) behind each bit of the power code; -1: the bit is not used.
struct PowerCodeLayout {
    // The index is the bit number and the value the box. Boxes that do not appear in a layout have
    // no bit, so their state cannot be stored.
    int box[6];
};
constexpr PowerCodeLayout kAllSix = {{0, 1, 2, 3, 4, 5}};
// Bit 1 stands for P4 here, not P2: code 3 means P1 and P4.
constexpr PowerCodeLayout kQelType3 = {{0, 3, -1, -1, -1, -1}};
constexpr PowerCodeLayout kQelType4 = {{0, 1, 3, 4, -1, -1}};

// The line is tested first because Zun and Qel backplanes are numbered independently of each
// other.
const PowerCodeLayout& LayoutOf(BOOL zun, int backplaneType) {
    if (zun) return kAllSix;
    if (backplaneType == 3) return kQelType3;
    if (backplaneType == 4) return kQelType4;
    return kAllSix;
}

}  // namespace

// Packs the boxes bit by bit through the layout. Qel backplane 4 with P1, P4 and P5 set gives bits
// 0, 2 and 3, so 1 + 4 + 8 = 13. A set box without a bit, such as P3 on that backplane, is
// dropped.
int CCommUnitDlg::PowerCodeFromBoxes(BOOL zun, int backplaneType, const std::array<int, 6>& boxes) {
    const PowerCodeLayout& layout = LayoutOf(zun, backplaneType);
    int code = 0;
    for (int bit = 0; bit < 6; ++bit) {
        if (layout.box[bit] >= 0 && boxes[size_t(layout.box[bit])] != 0) code |= 1 << bit;
    }
    return code;
}

// The reverse walk through the same layout: code 13 on Qel backplane 4 sets P1, P4 and P5. Boxes
// without a bit stay 0, and code bits the layout does not use are ignored.
std::array<int, 6> CCommUnitDlg::BoxesFromPowerCode(BOOL zun, int backplaneType, int code) {
    const PowerCodeLayout& layout = LayoutOf(zun, backplaneType);
    std::array<int, 6> boxes{};
    for (int bit = 0; bit < 6; ++bit) {
        if (layout.box[bit] >= 0) boxes[size_t(layout.box[bit])] = (code >> bit) & 1;
    }
    return boxes;
}

int CCommUnitDlg::SlotsPerUnit(int backplaneType) const {
    if (IsZunLine()) return backplaneType == 1 ? 24 : 10;
    return CModulList::GetBaseSlotCount(FALSE, backplaneType);
}

// ---- lists ---------------------------------------------------------------------------------------

void CCommUnitDlg::FillBackplaneList() {
    using namespace commUnit;
    // The list position doubles as the backplane type that OnSelchangeBackplane reads back, so the
    // order of the caption tables must follow the type numbers.
    m_cbBackplane.ResetContent();
    if (IsZunLine()) {
        for (UINT id : kZunBackplanes) m_cbBackplane.AddString(Text(id));
    } else {
        for (UINT id : kQelBackplanes) m_cbBackplane.AddString(Text(id));
    }
}

void CCommUnitDlg::FillExtensionList() {
    m_cbExtensions.ResetContent();
    // At least the entry "0" is listed, which also keeps the upper bound of the clamp below from
    // falling under its lower bound.
    const int count = std::max(1, CModulList::GetExtensionChoiceCount(IsZunLine(), m_nBackplaneType));
    for (int i = 0; i < count; ++i) {
        CString text;
        text.Format("%d", i);
        m_cbExtensions.AddString(text);
    }
    // A new backplane may allow fewer extensions than the old one, so the count is cut to the last
    // entry of the new list. The position in the list is the number of extensions.
    m_nExtensions = std::clamp(m_nExtensions, 0, count - 1);
    m_cbExtensions.SetCurSel(m_nExtensions);
}

void CCommUnitDlg::FillPowerSupplyList() {
    using namespace commUnit;
    m_cbPowerSupply.ResetContent();
    if (IsZunLine()) {
        for (UINT id : kZunSupplies) m_cbPowerSupply.AddString(Text(id));
        // On the Zun line the list position is the supply type itself; the Qel list below needs an
        // offset.
        m_cbPowerSupply.SetCurSel(m_nPowerSupplyType);
        return;
    }
    // Backplanes 0 and 1 take the 7581 only, 3 to 5 the galvanically isolated 7583 only.
    if (m_nBackplaneType <= 2) m_cbPowerSupply.AddString(Text(kQelSupplies[0]));
    if (m_nBackplaneType >= 2) m_cbPowerSupply.AddString(Text(kQelSupplies[1]));
    // Where the list has a single entry the type is forced to match it. Backplane 2 lists both
    // supplies and keeps the type it had.
    if (m_nBackplaneType > 2) m_nPowerSupplyType = 1;
    if (m_nBackplaneType <= 1) m_nPowerSupplyType = 0;
    // Above backplane 2 the only entry is type 1 at position 0, hence the offset of 1.
    // OnSelchangePowerSupply adds the same offset back; the two must stay in step.
    m_cbPowerSupply.SetCurSel(m_nPowerSupplyType - (m_nBackplaneType > 2 ? 1 : 0));
}

void CCommUnitDlg::SetPowerBoxCaptions() {
    using namespace commUnit;
    for (int i = 0; i < 6; ++i) {
        if (IsZunLine()) {
            // Zun has captions for four boxes only; P5 and P6 are hidden on that line by
            // UpdatePowerSupplyBoxes.
            if (i < 4) SetDlgItemText(kBoxIds[i], Text(kZunBoxCaptions[i]));
        } else {
            SetDlgItemText(kBoxIds[i], Text(kQelBoxCaptions[i]));
        }
    }
}

// The information replaces the boxes: it belongs to the Qel backplanes for which
// UpdatePowerSupplyBoxes shows no boxes.
void CCommUnitDlg::ShowSupplyInfo() { using namespace commUnit; ShowControl(IDC_CU_SUPPLY_INFO, !IsZunLine() && m_nBackplaneType <= 1); }

// ---- the boxes P1..P6 -----------------------------------------------------------------------------

void CCommUnitDlg::UpdatePowerSupplyBoxes() {
    using namespace commUnit;
    // The rules work on three local arrays and touch the controls only at the end. The starting
    // point is the check marks on the screen, not m_abPowerSupply, so a caller that changed only
    // the member would lose its change here.
    std::array<int, 6> checked{};
    std::array<bool, 6> shown{};
    std::array<bool, 6> enabled{};
    for (size_t i = 0; i < 6; ++i) {
        checked[i] = IsDlgButtonChecked(kBoxIds[i]) == BST_CHECKED ? 1 : 0;
        shown[i] = false;
        enabled[i] = true;
    }
    bool group = true;
    // Hiding also clears, so a box the user cannot see does not count as a fitted supply in the
    // power code.
    auto hideAndClear = [&](int from, int to) {
        for (int i = from; i <= to; ++i) {
            shown[size_t(i)] = false;
            checked[size_t(i)] = 0;
        }
    };
    auto show = [&](int from, int to) {
        for (int i = from; i <= to; ++i) shown[size_t(i)] = true;
    };
    auto noneChecked = [&](int from, int to) {
        for (int i = from; i <= to; ++i) {
            if (checked[size_t(i)]) return false;
        }
        return true;
    };
    // A redundant pair has its supplies fixed, whether the dialog shows its first or its second
    // unit.
    const bool redundant = m_bRedundancy != 0 || IsSecondUnit();
    if (IsZunLine()) {
        show(0, 1);
        checked[0] = 1;
        enabled[0] = false;
        hideAndClear(4, 5);
        if (redundant) {
            // P3 and P4 are set here as well, but the extension rule below clears them again when
            // there is no extension.
            checked[1] = checked[2] = checked[3] = 1;
            enabled.fill(false);
        } else {
            checked[1] = 0;
            enabled[1] = false;
        }
        if (m_nBackplaneType == 1 && m_nExtensions == 1) {
            show(2, 3);
            // An extension needs at least one supply of its own; P3 is the default when neither is
            // checked.
            if (noneChecked(2, 3)) checked[2] = 1;
        } else {
            hideAndClear(2, 3);
        }
    } else if (m_nBackplaneType <= 1 || m_nPowerSupplyType == 0) {
        // With these backplanes, or with supply type 0, there is nothing to choose, so the group
        // frame disappears with the boxes.
        group = false;
        hideAndClear(0, 5);
    } else if (m_nBackplaneType == 2 || m_nBackplaneType == 5) {
        show(0, 2);
        if (redundant) {
            // Sets and locks both segments first; the extension's half is taken back below if no
            // extension is chosen.
            for (size_t i = 0; i < 6; ++i) {
                checked[i] = 1;
                enabled[i] = false;
            }
            if (m_nExtensions == 0) {
                hideAndClear(3, 5);
            } else {
                show(3, 5);
            }
        } else {
            if (noneChecked(0, 2)) checked[0] = 1;
            if (m_nExtensions == 0) {
                hideAndClear(3, 5);
            } else {
                if (noneChecked(3, 5)) checked[3] = 1;
                show(3, 5);
            }
        }
    } else {
        show(0, 2);
        // One box for every eight slots begun: 8 slots give (8 + 7) / 8 = 1 box, 9 to 16 slots
        // give 2, 17 to 24 give 3.
        const int perUnit = (CModulList::GetBaseSlotCount(FALSE, m_nBackplaneType) + 7) / 8;
        // Surplus boxes must be cleared before the test for an empty group. Otherwise a leftover
        // check in a box that is about to vanish would pass as the required supply and P1 would
        // stay unchecked.
        if (perUnit <= 1) hideAndClear(1, 2);
        if (perUnit == 2) hideAndClear(2, 2);
        if (noneChecked(0, 2)) checked[0] = 1;
        if (m_nExtensions == 1) {
            show(3, 5);
            if (perUnit <= 1) hideAndClear(4, 5);
            if (perUnit == 2) hideAndClear(5, 5);
            if (noneChecked(3, 5)) checked[3] = 1;
        } else {
            hideAndClear(3, 5);
        }
    }
    // Check marks and members are updated whatever page is open, but the boxes become visible only
    // on their own page; otherwise they would appear over another tab.
    const bool onPage = m_nCurrentTab == kPagePowerSupply;
    ShowControl(IDC_CU_SUPPLY_GROUP, group && onPage);
    for (size_t i = 0; i < 6; ++i) {
        CheckDlgButton(kBoxIds[i], checked[i] ? BST_CHECKED : BST_UNCHECKED);
        EnableControl(kBoxIds[i], enabled[i]);
        ShowControl(kBoxIds[i], shown[i] && onPage);
        m_abPowerSupply[i] = checked[i];
    }
    ApplyBoxRules();
    // This has to come after ApplyBoxRules, which can enable boxes again. The second unit's
    // supplies are for display only.
    if (IsSecondUnit()) {
        for (int id : kBoxIds) EnableControl(id, FALSE);
    }
}

// The boxes a user may not uncheck are disabled, so that no group loses its required supplies.
void CCommUnitDlg::ApplyBoxRules() {
    using namespace commUnit;
    // With redundancy the locks set by UpdatePowerSupplyBoxes stand as they are.
    if (m_bRedundancy) return;
    // The members are reloaded from the buttons, so callers must write the check marks before they
    // call this.
    for (size_t i = 0; i < 6; ++i) m_abPowerSupply[i] = IsDlgButtonChecked(kBoxIds[i]) == BST_CHECKED ? 1 : 0;
    if (IsZunLine()) {
        CheckDlgButton(IDC_CU_P1, BST_CHECKED);
        m_abPowerSupply[0] = 1;
        EnableControl(IDC_CU_P1, FALSE);
        // P3 and P4 guard each other: each can be changed only while the other is checked. With P3
        // alone, P3 is locked and P4 is free; once both are checked either may go, and the one
        // left is locked.
        EnableControl(IDC_CU_P4, m_abPowerSupply[2]);
        EnableControl(IDC_CU_P3, m_abPowerSupply[3]);
        return;
    }
    const int needed[2] = {m_nBaseSuppliesNeeded, m_nExtSuppliesNeeded};
    for (int group = 0; group < 2; ++group) {
        const int first = 3 * group;
        int count = 0;
        for (int i = first; i < first + 3; ++i) count += m_abPowerSupply[size_t(i)];
        for (int i = first; i < first + 3; ++i) {
            // A checked box is locked when its group has no supply to spare, and a group that
            // needs three is locked entirely. If two are needed and P1 and P2 are checked, both
            // are locked while P3 can be added; with three checked, any one may be removed.
            const bool keep = needed[group] >= 3 || (m_abPowerSupply[size_t(i)] != 0 && count <= needed[group]);
            EnableControl(kBoxIds[i], !keep);
        }
    }
}

// A click runs no new budget check. It relies on the supply numbers found by the last search,
// which the locks enforce.
void CCommUnitDlg::OnPowerBox() {
    if (m_bRedundancy) return;
    ApplyBoxRules();
}

// ---- backplane and extensions -------------------------------------------------------------------

void CCommUnitDlg::OnSelchangeBackplane() {
    using namespace commUnit;
    const BOOL zun = IsZunLine();
    const int old = m_nBackplaneType;
    if (!IsSecondUnit()) {
        int type = m_cbBackplane.GetCurSel();
        // Without a selection the old backplane is kept.
        if (type < 0) type = old;
        // Only a change is checked: the stored backplane is what the station has.
        if (type != old && m_pModulList != nullptr) {
            // Resetting type to the old value lets the code after the checks run as if nothing had
            // been chosen, so a refusal needs no exit of its own.
            auto refuse = [&](UINT caption, UINT text, UINT icon) {
                m_cbBackplane.SetCurSel(old);
                MessageBoxIds(this, caption, text, MB_OK, icon);
                type = old;
            };
            // A redundant pair needs a backplane whose first slots are reserved, so redundancy has
            // to be switched off before another kind can be chosen.
            if (m_bRedundancy && !CModulList::FirstSlotsReserved(zun, type)) {
                refuse(app::IDS_CAPTION_INFORMATION, kSingleBackplaneRefused, MB_ICONINFORMATION);
            } else if (CModulList::GetBaseSlotCount(zun, type) * CModulList::GetExtensionChoiceCount(zun, type) <
                       m_pModulList->GetLastUsedSlot()) {
                // The capacity counts the backplane with its largest number of extensions, since
                // the user can still add them: 8 slots with the choices 0 and 1 make 16, and a
                // last used slot of 17 is refused.
                refuse(app::IDS_CAPTION_ATTENTION, kSlotsBeyond, MB_ICONHAND);
            } else if (!m_pModulList->FitsBackplane(type)) {
                refuse(app::IDS_CAPTION_ATTENTION, kSlotsNotPossible, MB_ICONHAND);
            }
        }
        if (!zun && type <= 1) m_nPowerSupplyType = 0;
        m_nBackplaneType = type;
        if (type != old && !zun) {
            // The extensions follow from the slots the station had.
            const int slots = (m_nExtensions + 1) * CModulList::GetBaseSlotCount(FALSE, old);
            const int base = CModulList::GetBaseSlotCount(FALSE, type);
            // Rounds up to whole segments, then takes off the base. From 8 slots with one
            // extension (16 in total) to a base of 4 gives (16 + 3) / 4 - 1 = 3 extensions, cut to
            // what the new backplane allows.
            m_nExtensions = std::min((slots + base - 1) / base - 1, CModulList::GetExtensionChoiceCount(FALSE, type) - 1);
        }
        // Reads m_nBackplaneType and m_nExtensions, so both must be set by now.
        FillExtensionList();
        EnableControl(IDC_CU_REDUNDANCY, CModulList::FirstSlotsReserved(zun, type) != 0);
    }
    ShowSupplyInfo();
    FillPowerSupplyList();
    // Must follow the refilling of the list, because it takes the supply type from the current
    // selection.
    OnSelchangePowerSupply();
}

void CCommUnitDlg::OnSelchangeExtensions() {
    using namespace commUnit;
    if (IsSecondUnit()) return;
    const int count = m_cbExtensions.GetCurSel();
    if (count < 0) return;
    // The base counts as one segment beside the extensions. Zun backplane 1 without an extension
    // has 24 slots, so choosing 0 is refused when slot 25 is in use.
    if (m_pModulList != nullptr && (count + 1) * SlotsPerUnit(m_nBackplaneType) < m_pModulList->GetLastUsedSlot()) {
        m_cbExtensions.SetCurSel(m_nExtensions);
        MessageBoxIds(this, app::IDS_CAPTION_ATTENTION, kSlotsBeyond, MB_OK, MB_ICONHAND);
        return;
    }
    // The supply search below counts the extensions chosen now.
    m_nExtensions = count;
    if (IsZunLine() || (m_nBackplaneType == 2 && count == 1)) OnSelchangePowerSupply();
    // Needed for the choices that run no supply check. After a check it starts from the marks just
    // written and so keeps them.
    UpdatePowerSupplyBoxes();
}

// ---- power supply ------------------------------------------------------------------------------

void CCommUnitDlg::OnSelchangePowerSupply() {
    if (IsSecondUnit() || m_pModulList == nullptr) return;
    const int selection = m_cbPowerSupply.GetCurSel();
    if (selection < 0) return;
    if (IsZunLine() && m_bInitializing) {
        UpdatePowerSupplyBoxes();
        return;
    }
    if (IsZunLine()) {
        const int oldType = m_nPowerSupplyType;
        // The dialog's type and the comm unit's type are saved separately, so that a refusal can
        // put each back to its own value.
        const int unitType = m_pCommUnit->GetPowerSupplyType();
        m_nPowerSupplyType = selection;
        UpdatePowerSupplyBoxes();
        // The budget is checked against the comm unit itself, so type and limits are set before
        // the check. After a pass they stay set; a negative result restores them below.
        m_pCommUnit->SetPowerSupplyType(selection);
        m_pModulList->SetPowerLimits(selection);
        if (m_pModulList->CheckPowerBudget(GetSafeHwnd(), nullptr, selection) < 0) {
            m_cbPowerSupply.SetCurSel(oldType);
            m_nPowerSupplyType = oldType;
            UpdatePowerSupplyBoxes();
            m_pCommUnit->SetPowerSupplyType(unitType);
            m_pModulList->SetPowerLimits(unitType);
        }
        return;
    }
    // Opening the dialog shows the supplies as they are; the search runs on the user's choices.
    if (m_bInitializing) {
        m_nPowerSupplyType = selection + (m_nBackplaneType > 2 ? 1 : 0);
        UpdatePowerSupplyBoxes();
        return;
    }
    // The old position and type are taken before the member is overwritten; the search needs them
    // to undo a refused choice.
    const int oldSelection = m_nPowerSupplyType - (m_nBackplaneType > 2 ? 1 : 0);
    const int oldType = m_nPowerSupplyType;
    m_nPowerSupplyType = selection + (m_nBackplaneType > 2 ? 1 : 0);
    UpdatePowerSupplyBoxes();
    SearchPowerSupplies(oldSelection, oldType);
}

// Tries one base supply (and one extension supply when there is an extension), adding supplies
// to the segment the budget finds overloaded, until the station fits or a segment has all its
// supplies.
void CCommUnitDlg::SearchPowerSupplies(int oldSelection, int oldType) {
    using namespace commUnit;
    CModul0& unit = *m_pCommUnit;
    // The trials run on the real comm unit. Its code, type and backplane are saved here and put
    // back at the end, so no return may be added in between.
    const int savedCode = unit.GetPowerCode();
    const int savedType = unit.GetPowerSupplyType();
    const int savedBackplane = unit.GetBackplaneType();
    unit.SetPowerSupplyType(m_nPowerSupplyType);
    unit.SetBackplaneType(m_nBackplaneType);
    // The number of supplies a segment can hold on this backplane, matching the boxes that have a
    // bit in its power code.
    const int most = m_nBackplaneType == 3 ? 1 : m_nBackplaneType == 4 ? 2
                                                                       : 3;
    const int firstExtension = m_nExtensions > 0 ? 1 : 0;
    // h counts the base supplies added beyond the first, f the extension supplies added beyond the
    // starting one.
    int h = 0;
    int f = 0;
    int rc = 0;
    for (;;) {
        std::array<int, 6> trial{};
        for (int i = 0; i <= h && i < 3; ++i) trial[size_t(i)] = 1;
        for (int i = 0; i < firstExtension + f && i < 3; ++i) trial[size_t(3 + i)] = 1;
        // With an extension on backplane 2 the first trial is P1 and P4, code 9. If the base is
        // overloaded (-1), P2 joins and the next code is 11; -2 would add P5 instead.
        unit.SetPowerCode(PowerCodeFromBoxes(FALSE, m_nBackplaneType, trial));
        m_pModulList->SetPowerLimits(m_nPowerSupplyType);
        rc = m_pModulList->CheckPowerBudget(GetSafeHwnd(), nullptr, m_nPowerSupplyType);
        if (rc >= 0) break;
        if (rc == -1) ++h;
        if (rc == -2) ++f;
        // Backplane 3 has one supply per segment, so the first overload already ends its search.
        if (h >= most || f >= most) break;
    }
    if (rc > 0) {
        const int required[2] = {h + 1, firstExtension + f};
        // Kept for ApplyBoxRules, which locks boxes by these numbers until the next successful
        // search.
        m_nBaseSuppliesNeeded = required[0];
        m_nExtSuppliesNeeded = required[1];
        for (int group = 0; group < 2; ++group) {
            const int first = 3 * group;
            int count = 0;
            for (int i = first; i < first + 3; ++i) count += m_abPowerSupply[size_t(i)];
            // P3 (P6) first, then P2 (P5), then P1 (P4).
            for (int i = 2; i >= 0 && count < required[group]; --i) {
                // Supplies the user already has are kept and only the shortfall is filled, from
                // the first boxes up to the required number. If two are required and only P3 is
                // checked, P2 is added and P1 stays free.
                if (i < required[group] && m_abPowerSupply[size_t(first + i)] == 0) {
                    m_abPowerSupply[size_t(first + i)] = 1;
                    ++count;
                }
            }
        }
    } else {
        // List and type go back before the boxes are redrawn, because the redraw depends on the
        // type.
        m_cbPowerSupply.SetCurSel(oldSelection);
        m_nPowerSupplyType = oldType;
        UpdatePowerSupplyBoxes();
        MessageBoxIds(this, kProblemCaption, kNotEnoughPower, MB_OK, MB_ICONHAND);
    }
    unit.SetPowerCode(savedCode);
    unit.SetPowerSupplyType(savedType);
    unit.SetBackplaneType(savedBackplane);
    // The trials changed the station's limits as well; they are set again once the comm unit has
    // its own values back.
    m_pModulList->SetPowerLimits(savedType);
    // The marks must reach the buttons first, since ApplyBoxRules reads them from there.
    for (size_t i = 0; i < 6; ++i) CheckDlgButton(kBoxIds[i], m_abPowerSupply[i] ? BST_CHECKED : BST_UNCHECKED);
    ApplyBoxRules();
}

// ---- temperature class ------------------------------------------------------------------------

void CCommUnitDlg::SetTClassLimits(int tClass) {
    if (m_pModulList == nullptr || !IsZunLine()) return;
    // The type comes from the comm unit, not from the dialog's member; on the Zun line
    // OnSelchangePowerSupply sets it there at once.
    const int type = m_pCommUnit->GetPowerSupplyType();
    CModulList& station = *m_pModulList;
    // OnT6 reads the loads right after this call and relies on them being current.
    station.ComputeLoads();
    if (type == 0) {
        // Supply type 0 has the same limits in both temperature classes.
        for (int index = 0; index < 3; ++index) {
            station.SetLimit12V(35.0f, index);
            station.SetLimit5V4(7.5f, index);
        }
        return;
    }
    // T6 lowers only the 12 V limit; the 5.4 V limit depends on the supply type alone.
    const float nominal12 = tClass != 0 ? 24.0f : 30.0f;
    const float nominal5 = type == 1 ? 4.0f : 5.4f;
    station.SetLimit12V(nominal12, 0);
    station.SetLimit5V4(nominal5, 0);
    for (int segment = 0; segment < 2; ++segment) {
        // Index 0 holds the nominal limit, 1 and 2 those of the two segments, which never exceed
        // it. With a derated value of 27, T4 stores min(30, 27) = 27 and T6 stores min(24, 27) =
        // 24.
        station.SetLimit12V(std::min(nominal12, station.GetDerated12VLimit(segment, type)), segment + 1);
        station.SetLimit5V4(std::min(nominal5, station.GetDerated5V4Limit(segment, type)), segment + 1);
    }
}

void CCommUnitDlg::OnT4() {
    using namespace commUnit;
    if (!IsZunLine() || m_pModulList == nullptr) return;
    m_nTClass = 0;
    SetTClassLimits(0);
    // Going back to T4 is not refused, so the result is not used.
    m_pModulList->CheckPowerBudget(GetSafeHwnd(), nullptr, -1);
    if (ICommUnitHost* host = g_commUnitHost.Installed()) {
        if (CWnd* view = host->GetListView()) view->Invalidate();
    }
}

void CCommUnitDlg::OnT6() {
    using namespace commUnit;
    if (!IsZunLine() || m_pModulList == nullptr) return;
    // The T6 limits are set on trial, as the comparison below reads them from the station.
    // m_nTClass changes only after the loads have passed.
    SetTClassLimits(1);
    CModulList& station = *m_pModulList;
    const float nominal12 = station.GetLimit12V(0);
    const float nominal5 = station.GetLimit5V4(0);
    // Both segments are held against the nominal limits at index 0, not the derated ones. A load
    // equal to the limit still passes: 24.0 is accepted for T6, 24.1 is not.
    const bool tooMuch = station.GetLoad12V(0) > nominal12 || station.GetLoad12V(1) > nominal12 ||
                         station.GetLoad5V4(0) > nominal5 || station.GetLoad5V4(1) > nominal5;
    if (tooMuch) {
        ErrorBoxTwoFloats(app::IDS_CAPTION_ATTENTION, kTooMuchForT6, nominal12, nominal5, this);
        CheckRadioButton(IDC_CU_T4, IDC_CU_T6, IDC_CU_T4);
        // Puts the T4 limits back in the station; without it the button would show T4 while the T6
        // limits stayed in force.
        OnT4();
        return;
    }
    m_nTClass = 1;
    station.CheckPowerBudget(GetSafeHwnd(), nullptr, -1);
    if (ICommUnitHost* host = g_commUnitHost.Installed()) {
        if (CWnd* view = host->GetListView()) view->Invalidate();
    }
}
