// The power panes of the status bar: for the station selected in the tree, limit and load of
// the 5 V and 12 V rails of the base station (panes 4 and 6) and of the extension box (panes 9
// and 11), "%.1fW / %.1fW", blue while the load is at most 90 % of the limit, red above; disabled
// without a station; the extension panes empty without an extension box; all empty for a Qel
// station whose power supply type is not 1.
#include <optional>
#include <string>
#include <vector>

#include "model/Modul0.h"
#include "model/ModulList.h"
#include "platform/gdi/RecordingBackend.h"
#include "platform/ui/LockKeys.h"
#include "testing/platform/ScriptedUi.h"
#include "ui/tests/AppTestSupport.h"

namespace {

using qz::testing::CStandInModul;

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// What a pane shows: its text in its colour; "-" for a disabled pane, which is not drawn.
struct PaneView {
    std::string text;
    COLORREF color = 0;
    bool operator==(const PaneView&) const = default;
};
std::ostream& operator<<(std::ostream& os, const PaneView& p) {
    return os << "'" << p.text << "' " << (p.color == kBlue ? "blue" : p.color == kRed ? "red" : "black");
}
const PaneView kDisabled{"-", 0};
const PaneView kEmpty{"", 0};

class PowerPaneTest : public shelltest::FrameShellTest {
protected:

    // A station of the comm unit code with the slot count on backplane 3 (Qel: 8 I/O slotCount in the
    // base station) or 1 (Zun: 24), and a module in slot 1 and, when there is an extension box,
    // one in its first slot; the modules draw the loads given (5 V, 12 V per segment). The
    // limits are set afterwards.
    CModulList* AddStation(int code, int slotCount, int supplyType, float base5V, float base12V, float ext5V = 0,
                           float ext12V = 0) {
        CModulList* station = app->GetDocument()->GetStationList()->AddNewStation();
        POSITION pos = nullptr;
        auto* unit = dynamic_cast<CModul0*>(station->CreateModul(WORD(code), pos, FALSE));
        EXPECT_NE(unit, nullptr);
        if (unit == nullptr) return station;
        unit->SetBackplaneType(unit->IsZun() ? 1 : 3);
        unit->SetSlotCount(slotCount);
        unit->SetPowerSupplyType(supplyType);
        unit->SetPower5V4(0.0f);  // the modules alone draw the loads
        unit->SetPower12V(0.0f);
        const int base = CModulList::GetBaseSlotCount(unit->IsZun(), unit->GetBackplaneType());
        auto add = [&](int slot, float p5V, float p12V) {
            auto* modul = dynamic_cast<CStandInModul*>(station->CreateModul(1101, pos, FALSE));
            EXPECT_NE(modul, nullptr);
            if (modul == nullptr) return;
            modul->SetSlot(slot);
            modul->SetPower(p5V, p12V);
        };
        add(1, base5V, base12V);
        if (slotCount > base) add(base + 1, ext5V, ext12V);
        station->CheckPowerBudget(nullptr, nullptr, 1);  // sums the loads; no message with a type given
        return station;
    }
    static void SetLimits(CModulList* station, float base5V, float base12V, float ext5V, float ext12V) {
        station->SetLimit5V4(base5V, 1);
        station->SetLimit12V(base12V, 1);
        station->SetLimit5V4(ext5V, 2);
        station->SetLimit12V(ext12V, 2);
    }
    // Selects the station in the tree (nullptr: the root) and lets the status bar update.
    void Show(CModulList* station) {
        frame->UpdateViews(0);
        CLeftView* tree = frame->GetTreeView();
        CTreeCtrl& t = tree->GetTreeCtrl();
        t.SelectItem(station != nullptr ? tree->FindItemOfObject(station->GetHead()) : t.GetRootItem());
        ASSERT_EQ(frame->GetActiveModulList(), station);
        frame->m_wndStatusBar.OnUpdateCmdUI(frame, FALSE);
    }
    PaneView Pane(int part) const {
        const int index = CPowerStatusBar::kPowerPanes[part];
        if (!frame->m_wndStatusBar.IsPaneEnabled(index)) return kDisabled;
        const std::string text = frame->m_wndStatusBar.m_strPane[part].Str();
        return {text, text.empty() ? 0 : frame->m_wndStatusBar.m_crText[part]};  // no text, no colour
    }
    std::vector<PaneView> Panes() const { return {Pane(0), Pane(1), Pane(2), Pane(3)}; }

    qz::testing::ScopedStandInFamilies families{{model::ModulClass::SwitchAmp2}};
};

TEST_F(PowerPaneTest, WithoutAStationAllFourAreDisabled) {
    Show(nullptr);
    EXPECT_EQ(Panes(), (std::vector<PaneView>{kDisabled, kDisabled, kDisabled, kDisabled}));
    // A station shown before leaves nothing behind when the root is selected again.
    CModulList* station = AddStation(8101, 16, 1, 1.0f, 2.0f, 1.0f, 2.0f);
    SetLimits(station, 10.0f, 20.0f, 10.0f, 20.0f);
    Show(station);
    EXPECT_EQ(Pane(0), (PaneView{"10.0W / 1.0W", kBlue}));
    Show(nullptr);
    EXPECT_EQ(Panes(), (std::vector<PaneView>{kDisabled, kDisabled, kDisabled, kDisabled}));
}

// Limit, then load, one decimal; a load of exactly 90 % of the limit is blue, any more red.
TEST_F(PowerPaneTest, LimitAndLoadBlueUpToNinetyPercentRedAbove) {
    CModulList* station = AddStation(8101, 16, 1, 9.0f, 18.1f, 4.5f, 31.5f);
    SetLimits(station, 10.0f, 20.0f, 5.0f, 35.0f);
    Show(station);
    EXPECT_EQ(Panes(), (std::vector<PaneView>{{"10.0W / 9.0W", kBlue},
                                              {"20.0W / 18.1W", kRed},
                                              {"5.0W / 4.5W", kBlue},
                                              {"35.0W / 31.5W", kBlue}}));
    SetLimits(station, 10.0f, 20.0f, 4.9f, 35.0f);
    Show(station);
    EXPECT_EQ(Pane(2), (PaneView{"4.9W / 4.5W", kRed})) << "4.5 W is more than 90 % of 4.9 W";

    // The pane draws its text in its colour on the status bar's grey.
    plat::RecordingBackend backend(plat::DeviceCaps::Screen(200, 50));
    CDC dc(backend);
    DRAWITEMSTRUCT item{};
    item.hDC = dc.GetSafeHdc();
    item.itemID = UINT(CPowerStatusBar::kPowerPanes[1]);
    item.rcItem = CRect(0, 0, 120, 18);
    frame->m_wndStatusBar.DrawItem(&item);
    std::string drawn;
    COLORREF color = 0, back = 0;
    for (const plat::DrawOp& op : backend.Ops()) {
        if (op.kind == plat::DrawKind::FillRect) back = op.brush.color;
        if (op.kind == plat::DrawKind::Text) {
            drawn = op.text;
            color = op.textColor;
        }
    }
    EXPECT_EQ(drawn, "20.0W / 18.1W");
    EXPECT_EQ(color, kRed);
    EXPECT_EQ(back, RGB(192, 192, 192));
}

struct StationCase {
    const char* name;
    int code;
    int slotCount;
    int supplyType;
    std::vector<PaneView> panes;
};

// Without an extension box (the slotCount all in the base station) its panes stay empty, the 12 V one
// disabled; a Qel station whose supply type is not 1 shows no power at all; a Zun station shows it
// whatever its supply type.
TEST_F(PowerPaneTest, ExtensionBoxAndSupplyTypeDecideWhatIsShown) {
    const StationCase cases[] = {
        {"Zun with extension box, supply type 0", 8201, 32, 0,
         {{"10.0W / 2.0W", kBlue}, {"20.0W / 3.0W", kBlue}, {"5.0W / 1.0W", kBlue}, {"35.0W / 4.0W", kBlue}}},
        // The 5 V extension pane keeps the state the station before gave it (enabled), emptied.
        {"Qel without extension box", 8101, 8, 1,
         {{"10.0W / 2.0W", kBlue}, {"20.0W / 3.0W", kBlue}, kEmpty, kDisabled}},
        {"Qel with extension box, supply type 2", 8101, 16, 2, {kDisabled, kDisabled, kDisabled, kDisabled}},
        {"Qel with extension box, supply type 0", 8101, 16, 0, {kDisabled, kDisabled, kDisabled, kDisabled}},
    };
    for (const StationCase& c : cases) {
        SCOPED_TRACE(c.name);
        CModulList* station = AddStation(c.code, c.slotCount, c.supplyType, 2.0f, 3.0f, 1.0f, 4.0f);
        SetLimits(station, 10.0f, 20.0f, 5.0f, 35.0f);
        Show(station);
        EXPECT_EQ(Panes(), c.panes);
    }
}

// The lock-key panes ("UF", "NUM", "RF") show their text while their key is on, whatever is
// selected; where the display does not tell the keys' state they stay empty.
TEST_F(PowerPaneTest, TheLockKeyPanesShowTheKeysThatAreOn) {
    class Keys : public plat::ILockKeys {
    public:
        std::optional<plat::LockKeyState> Read() override { return state; }
        std::optional<plat::LockKeyState> state;
    } keys;
    plat::ScopedInstall<plat::ILockKeys> useKeys{plat::g_lockKeys, keys};
    const struct Case {
        const char* what;
        std::optional<plat::LockKeyState> state;
        std::vector<std::string> shown;  // the panes' texts, "" where a pane is empty
    } cases[] = {
        {"not known", std::nullopt, {"", "", ""}},
        {"all off", plat::LockKeyState{}, {"", "", ""}},
        {"caps lock", plat::LockKeyState{true, false, false}, {"UF", "", ""}},
        {"num and scroll lock", plat::LockKeyState{false, true, true}, {"", "NUM", "RF"}},
    };
    CStatusBar& bar = frame->m_wndStatusBar;
    for (const Case& c : cases) {
        keys.state = c.state;
        Show(nullptr);
        std::vector<std::string> shown;
        for (UINT id : {59137u, 59138u, 59139u}) {
            const int index = bar.CommandToIndex(id);
            shown.push_back(bar.IsPaneEnabled(index) ? bar.GetPaneText(index).Str() : "");
        }
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

}  // namespace
