// The tree and the list as a user works them in the running program: the keys of the menus'
// commands, the tree's context menu, copy and paste, dragging a module, the unsaved mark every
// change of a station leaves (the file pane's "*" and the question at the end), and which view's
// rule enables a command.

#include <algorithm>
#include <functional>
#include <utility>

#include "commUnit/SmallDialogs.h"
#include "model/BkParameter.h"
#include "model/Modul0.h"
#include "platform/ui/Print.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "ui/FileCommandIds.h"
#include "ui/MainMenus.h"
#include "ui/ModulSelectDlg.h"

namespace flowtest {
namespace {

constexpr const char* kFlowViewsDeleteQuestion = "Are you sure you want to delete the module?";
constexpr const char* kNotSaved = "The actual Comm Unit configuration has changed but has not been saved.";
constexpr const char* kSlotDialog = "Selection";
constexpr const char* kAddressDialog = "Select a SB Address";
constexpr const char* kModulDataCaption = "Module Data: Switch Amplifier Qel-1101";
constexpr const char* kSignalStatusCaption = "Status";

class ViewsFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // Two stations (service-bus addresses 1 and 2), each a comm unit 8107 with modules 1101 in
    // slots 1 and 3, shown in the views and marked saved.
    void TwoSavedStations() {
        ASSERT_TRUE(StartProgram());
        // A module entering a Modbus station gets its addresses in the station's map.
        ui.OnDialog("MODBUS addresses", [](plat::DialogDriver& d) { d.Click(IDOK); }, true);
        for (int address : {1, 2}) {
            CModulList* station = Project().AddNewStation();
            POSITION pos = nullptr;
            ASSERT_NE(station->CreateModul(8107, pos, FALSE), nullptr);
            for (int slot : {1, 3}) {
                CModul* modul = station->CreateModul(1101, pos, FALSE);
                ASSERT_NE(modul, nullptr);
                modul->SetSlot(slot);
            }
            station->SetServiceBusAddress(address);
        }
        Frame()->UpdateViews(kUpdateViewsSelectFirstStation);
        Project().ClearModified();
        Pump();
        first = StationAt(1);
        second = StationAt(2);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_FALSE(Project().IsModified());
    }

    // The status bar's file pane as the idle update leaves it.
    std::string FilePane() {
        App().OnIdle(0);
        const CPowerStatusBar& bar = Frame()->m_wndStatusBar;
        return bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_FILE_NAME)).Str();
    }

    // The view gets the focus and the key as a person presses it.
    void Key(CView* view, UINT vk, BYTE modifiers = 0) {
        Frame()->SetActiveView(view);
        plat::PressKey(view->m_hWnd, vk, modifiers);
        Pump();
    }

    // Selects the row of the object in the list (the only selected row).
    void SelectRow(const CObject* object) {
        CListCtrl& list = List()->GetListCtrl();
        bool found = false;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            const bool here = reinterpret_cast<const CObject*>(list.GetItemData(i)) == object;
            list.SetItemState(i, here ? LVIS_SELECTED : 0, LVIS_SELECTED);
            found = found || here;
        }
        ASSERT_TRUE(found) << ::testing::PrintToString(ListItems());
    }

    // The slot dialog's next showing takes the slot (and writes down what it offered).
    void AnswerSlot(const char* slot, std::vector<std::string>* offered = nullptr) {
        ui.OnDialog(kSlotDialog, [slot, offered](plat::DialogDriver& d) {
            if (offered != nullptr) {
                for (const CString& item : d.Items(commUnit::IDC_SELECT_COMBO)) offered->push_back(item.Str());
            }
            EXPECT_TRUE(d.Select(commUnit::IDC_SELECT_COMBO, slot)) << slot;
            d.Click(IDOK);
        });
    }

    // Terminate Program asks about the unsaved change; Cancel keeps the program running.
    void ExitAsksToSave() {
        if (List()->m_bModulDataWindow) Command(ui::ID_RETURN_TO_MAIN_MENU);
        ui.AnswerBox(kNotSaved, IDCANCEL);
        const size_t boxes = ui.boxes.size();
        Command(ID_APP_EXIT);
        ASSERT_EQ(ui.boxes.size(), boxes + 1) << "no question on exit";
        EXPECT_EQ(ui.boxes.back().rfind(kNotSaved, 0), 0u) << ui.boxes.back();
        EXPECT_FALSE(plat::QuitPending());
    }

    CModulList* first = nullptr;
    CModulList* second = nullptr;
};

// ---- the unsaved mark ---------------------------------------------------------------------------

// Every way a module leaves or enters a station through the tree or the list marks that station
// unsaved: the file pane shows the "*" and Terminate Program asks.
TEST_F(ViewsFlow, EveryChangeOfAStationThroughTheViewsMarksItUnsaved) {
    struct Case {
        const char* what;
        std::function<void()> change;
        // The station that changed (true: the second).
        bool secondChanges;
    };
    const Case cases[] = {
        {"Delete key in the tree",
         [this] {
             Select(first->GetModulAtSlot(3));
             ui.AnswerBox(kFlowViewsDeleteQuestion, IDYES);
             Key(Tree(), VK_DELETE);
             EXPECT_EQ(first->GetModulAtSlot(3), nullptr);
         },
         false},
        {"Delete key in the list",
         [this] {
             Select(first->GetHead());
             SelectRow(first->GetModulAtSlot(3));
             ui.AnswerBox(kFlowViewsDeleteQuestion, IDYES);
             Key(List(), VK_DELETE);
             EXPECT_EQ(first->GetModulAtSlot(3), nullptr);
         },
         false},
        {"paste of a module (Ctrl+C, Ctrl+V)",
         [this] {
             Select(first->GetModulAtSlot(3));
             Key(Tree(), 'C', FCONTROL);
             Select(second->GetHead());
             AnswerSlot("5");
             Key(Tree(), 'V', FCONTROL);
             EXPECT_NE(second->GetModulAtSlot(5), nullptr);
         },
         true},
        {"insert of a module",
         [this] {
             Select(second->GetHead());
             ui.OnDialog("List - Standard Modules", [](plat::DialogDriver& d) {
                 d.Select(app::IDC_MODUL_CLASSES, 0);
                 d.Select(app::IDC_MODUL_DEVICES, 0);
                 d.Click(IDOK);
             });
             AnswerSlot("6");
             Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_INSERT_MODUL, 0);
             Pump();
             EXPECT_NE(second->GetModulAtSlot(6), nullptr);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoSavedStations();
        if (HasFatalFailure()) return;
        c.change();
        CModulList* changed = c.secondChanges ? second : first;
        EXPECT_TRUE(changed->IsModified());
        Select(changed->GetHead());
        const std::string pane = FilePane();
        EXPECT_TRUE(!pane.empty() && pane.back() == '*') << pane;
        ExitAsksToSave();
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
        EndProgram();
        ui.unexpected.clear();
    }
}

// Dragging a module onto another station moves it: both stations changed.
TEST_F(ViewsFlow, AMovedModulLeavesBothStationsUnsaved) {
    TwoSavedStations();
    CModul* moved = first->GetModulAtSlot(3);
    Select(moved);
    ASSERT_TRUE(Tree()->StartDrag());
    CTreeCtrl& tree = Tree()->GetTreeCtrl();
    CRect rect;
    ASSERT_TRUE(tree.GetItemRect(Tree()->FindItemOfObject(second->GetHead()), &rect, FALSE));
    const CPoint point = rect.CenterPoint();
    EXPECT_EQ(Tree()->OnDragOver(point, 0), DWORD(DROPEFFECT_MOVE));
    AnswerSlot("7");
    ASSERT_TRUE(Tree()->OnDrop(DROPEFFECT_MOVE, point));
    Tree()->EndDrag(DROPEFFECT_MOVE);
    Pump();
    EXPECT_EQ(Layout(*first), (std::vector<std::string>{"0:8107", "1:1101"}));
    EXPECT_NE(second->GetModulAtSlot(7), nullptr);
    EXPECT_TRUE(first->IsModified()) << "the source station lost a module";
    EXPECT_TRUE(second->IsModified());
    ExitAsksToSave();
}

// ---- keys -----------------------------------------------------------------------------------------

// Copy and Paste answer both of their keys; Ctrl+S saves the station in a file.
TEST_F(ViewsFlow, TheMenusKeysReachTheirCommands) {
    const struct {
        const char* what;
        UINT copyKey;
        BYTE copyModifiers;
        UINT pasteKey;
        BYTE pasteModifiers;
    } cases[] = {
        {"Ctrl+C, Ctrl+V", 'C', FCONTROL, 'V', FCONTROL},
        {"Ctrl+Insert, Shift+Insert", VK_INSERT, FCONTROL, VK_INSERT, FSHIFT},
    };
    TwoSavedStations();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CModul* source = first->GetModulAtSlot(1);
        Select(source);
        Key(Tree(), c.copyKey, c.copyModifiers);
        ASSERT_EQ(Tree()->GetClipboard().GetCount(), 1);
        EXPECT_EQ(Tree()->GetClipboard().GetHead()->GetTagNo(), source->GetTagNo());
        Select(second->GetHead());
        const int before = second->GetCount();
        std::vector<std::string> offered;
        AnswerSlot(before == 3 ? "5" : "6", &offered);
        Key(Tree(), c.pasteKey, c.pasteModifiers);
        EXPECT_EQ(second->GetCount(), before + 1);
        EXPECT_FALSE(offered.empty());
    }
    // A key without its modifier is not the command: V alone pastes nothing.
    const int count = second->GetCount();
    Key(Tree(), 'V');
    EXPECT_EQ(second->GetCount(), count);

    // Ctrl+S: Save station in file for the selected station.
    Select(first->GetHead());
    std::string title;
    ui.OnFile([&](plat::FileDialogDriver& d) {
        title = d.Request().open ? "open" : "save";
        d.Cancel();
    });
    Key(Tree(), 'S', FCONTROL);
    EXPECT_EQ(title, "save");
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// F1 in the main window asks for the help as the menu's manual command does (the general
// manual: without one on the disk the program asks for the product CD), whichever view the user
// clicked last.
TEST_F(ViewsFlow, F1OpensTheHelpAsTheManualCommandDoes) {
    TwoSavedStations();
    Select(first->GetHead());
    constexpr const char* kInsertCd = "Please insert your product CD";
    ui.AnswerBox(kInsertCd, IDCANCEL);
    Command(32947);
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string asked = ui.boxes.back();
    EXPECT_EQ(asked.rfind(kInsertCd, 0), 0u) << asked;
    for (CView* view : {static_cast<CView*>(Tree()), static_cast<CView*>(List())}) {
        SCOPED_TRACE(view == Tree() ? "tree" : "list");
        ui.boxes.clear();
        ui.AnswerBox(kInsertCd, IDCANCEL);
        Key(view, VK_F1);
        EXPECT_EQ(ui.boxes, std::vector<std::string>{asked});
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// ---- double clicks on a list row ----------------------------------------------------------------

// In the module-data window a double click on a module's row with the left button opens its data
// dialog, with the right button its signal/status display (the station online): each button as
// the pointer clicks the list.
TEST_F(ViewsFlow, EachButtonsDoubleClickOpensItsOwnWindow) {
    CModulList* station = LinkAndLoad(1);
    ASSERT_NE(station, nullptr);
    ASSERT_NE(station->GetOnlineState(), CModulList::kOffline);
    Command(ui::ID_EDIT_MODUL_DATA);
    ASSERT_TRUE(List()->m_bModulDataWindow);
    CModul* modul = station->GetModulAtSlot(1);
    ASSERT_NE(modul, nullptr);
    const struct {
        UINT code;
        const char* opens;
    } clicks[] = {{NM_DBLCLK, kModulDataCaption}, {NM_RDBLCLK, kSignalStatusCaption}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.code == NM_RDBLCLK ? "right" : "left");
        Select(station->GetHead());
        const size_t before = ui.events.size();
        DoubleClickRow(modul, click.code);
        ASSERT_GT(ui.events.size(), before);
        EXPECT_EQ(ui.events[before], std::string("dialog ") + click.opens) << ::testing::PrintToString(ui.events);
    }
}

// ---- the context menu ---------------------------------------------------------------------------

// The tree's context menu: the file commands, then the device commands, then the edit commands;
// the menu key and Shift+F10 open it for the selected item, which stays selected.
TEST_F(ViewsFlow, TheMenuKeyAndShiftF10OpenTheTreesMenuAtTheSelectedItem) {
    TwoSavedStations();
    CModul* modul = second->GetModulAtSlot(3);
    const std::pair<const char*, std::function<void()>> keys[] = {
        {"menu key", [this] { plat::PressMenuKey(Tree()->m_hWnd); }},
        {"Shift+F10", [this] { plat::PressKey(Tree()->m_hWnd, VK_F10, FSHIFT); }},
    };
    for (const auto& [key, press] : keys) {
        SCOPED_TRACE(key);
        Select(modul);
        std::vector<std::string> popups;
        ui.OnPopup([&](plat::PopupMenuDriver& menu) {
            for (const CString& item : menu.Items()) {
                const std::string text = item.Str();
                const std::string popup = text.substr(0, text.find('/'));
                if (std::find(popups.begin(), popups.end(), popup) == popups.end()) popups.push_back(popup);
            }
            EXPECT_TRUE(menu.IsEnabled(32922)) << "Station online";
            EXPECT_TRUE(menu.IsEnabled(ui::ID_EDIT_COPY));
            EXPECT_EQ(Tree()->GetSelectedObject(), modul) << "the selection stays while the menu is open";
            menu.Choose(ui::ID_EDIT_COPY);
        });
        Frame()->SetActiveView(Tree());
        press();
        Pump();
        EXPECT_EQ(popups, (std::vector<std::string>{"&File", "De&vice"}));
        EXPECT_EQ(Tree()->GetSelectedObject(), modul);
        ASSERT_EQ(Tree()->GetClipboard().GetCount(), 1) << "the chosen command reached the tree";
        EXPECT_EQ(Tree()->GetClipboard().GetHead()->GetTagNo(), modul->GetTagNo());
    }
}

// ---- paste rules ----------------------------------------------------------------------------------

// Paste and drop keep off more slots than Insert: on a Qel station of any backplane type but 0
// the first two slots, which Insert offers where they are not reserved (types 3 and 4).
TEST_F(ViewsFlow, PasteOffersTheSlotsOfItsOwnRule) {
    TwoSavedStations();
    const struct {
        const char* what;
        int backplane;
        int slotCount;
        std::vector<std::string> offered;
    } cases[] = {
        {"backplane 3", 3, 8, {"4", "5", "6", "7", "8"}},
        {"backplane 4", 4, 16, {"4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"}},
        {"backplane 0", 0, 8, {"1", "2", "4", "5", "6", "7", "8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* unit = static_cast<CModul0*>(second->GetHead());
        unit->SetBackplaneType(c.backplane);
        unit->SetSlotCount(c.slotCount);
        // The second station keeps only its module in slot 3.
        if (CModul* one = second->GetModulAtSlot(1)) {
            Tree()->DeleteItemOfObject(one);
            second->DeleteAt(second->Find(one));
        }
        Select(first->GetModulAtSlot(3));
        Command(ui::ID_EDIT_COPY);
        Select(second->GetHead());
        std::vector<std::string> offered;
        ui.OnDialog(kSlotDialog, [&](plat::DialogDriver& d) {
            for (const CString& item : d.Items(commUnit::IDC_SELECT_COMBO)) offered.push_back(item.Str());
            d.Click(IDCANCEL);
        });
        Command(ui::ID_EDIT_PASTE);
        EXPECT_EQ(offered, c.offered);
    }
}

// A comm unit pasted onto the root becomes a new station at the chosen service-bus address: the
// tree and the list's "SB-Addr." both show that address, the root's first child is selected and
// the project asks to be saved on exit.
TEST_F(ViewsFlow, APastedCommUnitShowsItsAddressInBothViews) {
    TwoSavedStations();
    first->GetHead()->SetTagNo("Unit A");
    Project().ClearModified();
    Select(first->GetHead());
    Key(Tree(), 'C', FCONTROL);
    Select(nullptr);
    ui.OnDialog(kAddressDialog, [](plat::DialogDriver& d) {
        EXPECT_TRUE(d.Select(commUnit::IDC_SELECT_COMBO, "7"));
        d.Click(IDOK);
    });
    Key(Tree(), 'V', FCONTROL);
    CModulList* added = StationAt(7);
    ASSERT_NE(added, nullptr);
    CTreeCtrl& tree = Tree()->GetTreeCtrl();
    EXPECT_EQ(tree.GetItemText(Tree()->FindItemOfObject(added->GetHead())).Str(), "07, Unit A");
    EXPECT_EQ(tree.GetSelectedItem(), tree.GetChildItem(tree.GetRootItem())) << "the root's first child";
    Select(nullptr);
    CListCtrl& list = List()->GetListCtrl();
    int row = -1;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        if (reinterpret_cast<const CObject*>(list.GetItemData(i)) == added->GetHead()) row = i;
    }
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.GetItemText(row, 2).Str(), " 7");
    ExitAsksToSave();
}

// ---- enabling with the tree active --------------------------------------------------------------

// With the tree active its own rule decides the items it has a rule for, and the list view's
// rule the commands it only passes on.
TEST_F(ViewsFlow, WithTheTreeActiveTheTreesRulesDecide) {
    TwoSavedStations();
    Frame()->SetActiveView(Tree());
    Select(nullptr);
    EXPECT_FALSE(Enabled(ui::ID_FILE_EDIT_COMM_UNIT)) << "nothing but the root selected";
    Select(first->GetModulAtSlot(1));
    EXPECT_TRUE(Enabled(ui::ID_FILE_EDIT_COMM_UNIT));
    EXPECT_TRUE(Enabled(ID_FILE_PRINT));
    EXPECT_TRUE(Enabled(ID_FILE_PRINT_PREVIEW));
    EXPECT_TRUE(Enabled(ID_FILE_PRINT_SETUP));
    Select(nullptr);
    EXPECT_FALSE(Enabled(ID_FILE_PRINT));
    EXPECT_TRUE(Enabled(ID_FILE_PRINT_SETUP)) << "the application's Printer Setup answers with the tree active";
}

// "Change Profibus-ID": both items give the comm unit's first record their ident number with
// either view active, as the menu shows them enabled.
TEST_F(ViewsFlow, BothProfibusIdentItemsRunWithEitherViewActive) {
    ASSERT_TRUE(StartProgram());
    CModulList* station = Project().AddNewStation();
    POSITION pos = nullptr;
    CModul* unit = station->CreateModul(8103, pos, FALSE);
    ASSERT_NE(unit, nullptr);
    CBkParameter* record = unit->GetBkParameter1();
    ASSERT_NE(record, nullptr);
    record->SetBus(2);  // PROFIBUS
    station->SetServiceBusAddress(1);
    Frame()->UpdateViews(kUpdateViewsSelectFirstStation);
    Command(ui::ID_EDIT_MODUL_DATA);
    ASSERT_TRUE(Frame()->IsModulDataMenu());
    const struct {
        UINT id;
        int ident;
    } items[] = {{CQelRemoteDTMView::ID_PROFIBUS_IDENT_8101, 0x8101}, {CQelRemoteDTMView::ID_PROFIBUS_IDENT_0710, 0x0710}};
    for (CView* view : {static_cast<CView*>(Tree()), static_cast<CView*>(List())}) {
        for (const auto& item : items) {
            SCOPED_TRACE(std::string(view == Tree() ? "tree" : "list") + ", " + std::to_string(item.id));
            Select(station->GetHead());
            Frame()->SetActiveView(view);
            Pump();
            record->SetDpIdent(0x1234);
            EXPECT_EQ(plat::MenuCommandShown(Frame()->m_hWnd, item.id), 1);
            Command(item.id);
            EXPECT_EQ(record->GetDpIdent(), item.ident);
        }
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
