// The tree view: items, pictures and states, the selection and its notification, the module
// commands (copy, paste, insert, delete, module files, new project), drag and drop, the context
// menu, pictures of the tree for a person, and under a frame what the commands write into the
// frame's store.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "commUnit/SmallDialogs.h"
#include "model/Channel.h"
#include "model/ModulTypes.h"
#include "ui/Pictures.h"
#include "testing/platform/PointerInput.h"
#include "ui/tests/TreeTestSupport.h"

namespace treetest {

IMPLEMENT_DYNCREATE(CRecordingListView, CQelRemoteDTMView)

namespace {

using ui::kPicAnalogIn;
using ui::kPicBinaryIn;

class TreeViewTest : public TreeTest {
protected:
    // Two Qel stations (addresses 5 and 12) with modules, and a Zun station at 3.
    void BuildProject() {
        zunStation = AddStation("Zun station", 3, TRUE, 24);
        second = AddStation("Plant 2", 12);
        AddModul(*second, 1, "P2-1");
        first = AddStation("Plant 1", 5);
        AddModul(*first, 10, "TT-10").SetChannels(2, 1);
        AddModul(*first, 2, "TT-02").SetWidth(2);
        AddModul(*first, 1, "TT-01");
        Refresh();
        Tree().Expand(Tree().GetRootItem(), TVE_EXPAND);
    }

    CModulList* first = nullptr;
    CModulList* second = nullptr;
    CModulList* zunStation = nullptr;
};

TEST_F(TreeViewTest, ItemsShowAddressesSlotsAndChannelsInOrderWithTheirPictures) {
    EXPECT_EQ(Items(), std::vector<std::string>{"COM1 [16/10]"}) << "the port, Runswap on";
    Stations().AddNewStation();  // a station without modules has no item
    BuildProject();
    EXPECT_EQ(Items(), (std::vector<std::string>{
                           "COM1 [16/10]",
                           "  03, Zun station [19/0]",
                           "  05, Plant 1 [17/0]",
                           "    01, TT-01 [21/0]",
                           "    02, TT-02 [27/0]",
                           "    10, TT-10 [21/0]",
                           "      Ch01,  [23/0]",
                           "      Ch02,  [23/0]",
                           "      Ch03,  [25/0]",
                           "  12, Plant 2 [17/0]",
                           "    01, P2-1 [21/0]",
                       }));
    app->SetRunswapEnabled(FALSE);
    first->GetTail()->SetTagNo("Renamed");
    Refresh();
    EXPECT_EQ(Items()[0], "COM1 [16/11]");
    EXPECT_EQ(Tree().GetItemText(ItemOf(first->GetTail())), "01, Renamed");

    // The rebuild never removes an item: whoever deletes an object deletes its item.
    const UINT count = Tree().GetCount();
    CModul* kept = second->GetTail();
    second->RemoveAt(second->GetTailPosition());
    Refresh();
    EXPECT_EQ(Tree().GetCount(), count);
    EXPECT_TRUE(tree->DeleteItemOfObject(kept));
    EXPECT_FALSE(tree->DeleteItemOfObject(kept));
    delete kept;
}

struct StateCase {
    const char* what;
    int online;  // the station's online state
    int status;  // status word 1 of the module
    BOOL runswap;
    int marks;        // Runswap status of the module (high byte insert, low byte delete)
    int lockStation;  // data-locked bits of the station
    BOOL modulActive;
    int channelStatus;  // of channel 0
    int unitState;      // expected state pictures: comm unit, module, channel 0
    int modulState;
    int channelState;
};

TEST_F(TreeViewTest, StatePicturesFollowTheStationsStateAndTheModules) {
    BuildProject();
    CModul* unit = first->GetHead();
    CStandInModul& modul = *dynamic_cast<CStandInModul*>(first->GetModulAtSlot(10));
    CChannel* channel = modul.GetChannel(0);
    const StateCase cases[] = {
        {"offline", CModulList::kOffline, 0, TRUE, 0, 0, TRUE, 0, 0, 0, 0},
        {"offline, insert mark", CModulList::kOffline, 0, TRUE, 0x0100, 0, TRUE, 0, 7, 5, 0},
        {"offline, delete mark", CModulList::kOffline, 0, TRUE, 0x0001, 0, TRUE, 0, 7, 6, 0},
        {"offline, both marks", CModulList::kOffline, 0, TRUE, 0x0101, 0, TRUE, 0, 7, 7, 0},
        {"offline, marks without Runswap", CModulList::kOffline, 0, FALSE, 0x0001, 0, TRUE, 0, 0, 0, 0},
        {"offline, locked", CModulList::kOffline, 0, TRUE, 0x0001, 1, TRUE, 0, 9, 9, 0},
        {"offline, inactive module", CModulList::kOffline, 0, TRUE, 0, 0, FALSE, 0, 0, 8, 8},
        {"status read failed", CModulList::kStatusReadFailed, 0x8000, TRUE, 0, 0, TRUE, 0, 1, 1, 1},
        {"connect failed", CModulList::kConnectFailed, 0x8000, TRUE, 0, 0, TRUE, 0, 1, 1, 1},
        {"online, no data", CModulList::kOnline, 0x0000, TRUE, 0, 0, TRUE, 0, 4, 4, 4},
        {"online, OK", CModulList::kOnline, 0x8000, TRUE, 0, 0, TRUE, 0, 2, 2, 2},
        {"online, fault", CModulList::kOnline, 0xA000, TRUE, 0, 0, TRUE, 0, 1, 1, 4},
        {"online, fault with data", CModulList::kOnline, 0xAA00, TRUE, 0, 0, TRUE, 0, 1, 1, 2},
        {"online, frozen", CModulList::kOnline, 0xC000, TRUE, 0, 0, TRUE, 0, 3, 3, 2},
        {"online, channel fault", CModulList::kOnline, 0x8000, TRUE, 0, 0, TRUE, 2, 2, 2, 1},
        {"online, inactive module", CModulList::kOnline, 0x8000, TRUE, 0, 0, FALSE, 0, 2, 8, 8},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.what);
        app->SetRunswapEnabled(c.runswap);
        first->SetOnlineState(c.online);
        unit->SetStatusWord1(c.status);
        modul.SetStatusWord1(c.status);
        modul.SetRunswapStatus(c.marks);
        modul.SetActive(c.modulActive);
        channel->SetStatus(c.channelStatus);
        while (first->GetDataLocked() != c.lockStation) {
            if (c.lockStation == 0) {
                // A new station list is the only way back to unlocked data: rebuild the case.
                FAIL() << "cases with locks come last";
            }
            first->AddDataLocked(c.lockStation);
        }
        Refresh();
        EXPECT_EQ(StateOf(ItemOf(unit)), c.unitState);
        EXPECT_EQ(StateOf(ItemOf(&modul)), c.modulState);
        EXPECT_EQ(StateOf(ItemOf(channel)), c.channelState);
        if (c.lockStation != 0) break;
    }
    // A channel in simulation while the module reports frozen.
    first->SetOnlineState(CModulList::kOnline);
    modul.SetActive(TRUE);
    channel->SetStatus(0);
    channel->SetAMode(1);
    modul.SetStatusWord1(0xC000);
    Refresh();
    EXPECT_EQ(StateOf(ItemOf(channel)), 3);
    // A Zun station offline: nothing to show.
    EXPECT_EQ(StateOf(ItemOf(zunStation->GetHead())), 0);
}

TEST_F(TreeViewTest, SelectionKindsGoToTheListViewAsTheyChange) {
    BuildProject();
    CModul* modul = first->GetModulAtSlot(10);
    CChannel* channel = modul->GetChannel(2);
    list->notes.clear();
    struct Step {
        CObject* object;
        int kind;
        CModulList* active;
    };
    const Step steps[] = {{first->GetHead(), ui::kSelCommUnit, first},
                          {modul, ui::kSelModul, first},
                          {channel, ui::kSelChannel, first},
                          {second->GetHead(), ui::kSelCommUnit, second},
                          {nullptr, ui::kSelNone, nullptr}};
    for (const Step& s : steps) {
        Select(s.object);
        EXPECT_EQ(tree->GetSelKind(), s.kind);
        EXPECT_EQ(tree->GetSelectedObject(), s.object);
        EXPECT_EQ(tree->GetActiveModulList(), s.active);
        EXPECT_EQ(frame->GetActiveModulList(), s.active);
        ASSERT_FALSE(list->notes.empty());
        const ui::TreeSelection& note = list->notes.back();
        EXPECT_EQ(note.hdr.code, TVN_SELCHANGED);
        EXPECT_EQ(note.hdr.hwndFrom, tree->m_hWnd);
        EXPECT_EQ(note.kind, s.kind);
        EXPECT_EQ(note.flag, 1);
        EXPECT_EQ(note.object, s.object);
    }
    EXPECT_EQ(list->notes.size(), std::size(steps)) << "one notification per change, sent at once";
    // The selected item is bold; the one selected before is not any more, the root never.
    Select(modul);
    EXPECT_NE(Tree().GetItemState(ItemOf(modul), TVIS_BOLD), 0u);
    Select(channel);
    EXPECT_EQ(Tree().GetItemState(ItemOf(modul), TVIS_BOLD), 0u);
    EXPECT_NE(Tree().GetItemState(ItemOf(channel), TVIS_BOLD), 0u);
}

// The window's title names the comm unit of the selected station: "MMI-Qel/Zun Remote I/O:",
// two blanks, its TAG, " => " and its description; without a station the text alone.
class TitleTest : public TreeViewTest {
protected:
    void SetUp() override {
        TreeViewTest::SetUp();
        BuildProject();
        first->GetHead()->SetDeviceDescription("Tank farm north");
        second->GetHead()->SetDeviceDescription("Tank farm south");
    }
    static CString TitleOf(const CModulList* station) {
        const CModul* unit = station->GetHead();
        return kPrefix + "  " + unit->GetTagNo() + " => " + unit->GetDeviceDescription();
    }
    inline static const CString kPrefix = "MMI-Qel/Zun Remote I/O:";
};

TEST_F(TitleTest, TheTitleFollowsTheSelection) {
    CModul* modul = first->GetModulAtSlot(10);
    const struct {
        CObject* object;
        CString title;
    } steps[] = {{first->GetHead(), "MMI-Qel/Zun Remote I/O:  Plant 1 => Tank farm north"},
                 {modul->GetChannel(1), TitleOf(first)},
                 {second->GetModulAtSlot(1), "MMI-Qel/Zun Remote I/O:  Plant 2 => Tank farm south"},
                 {modul, TitleOf(first)},
                 {nullptr, kPrefix}};
    for (const auto& step : steps) {
        Select(step.object);
        EXPECT_EQ(frame->GetTitle(), step.title);
    }
}

TEST_F(TitleTest, ReturnToMainMenuSetsTheTitleAgain) {
    Select(first->GetHead());
    list->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    EXPECT_EQ(frame->GetMenu(), frame->GetModulDataMenu());
    // The module-data window renamed the comm unit.
    first->GetHead()->SetTagNo("Plant 1b");
    Command(ui::ID_RETURN_TO_MAIN_MENU);
    EXPECT_EQ(frame->GetMenu(), frame->GetMainMenu());
    EXPECT_EQ(frame->GetTitle(), "MMI-Qel/Zun Remote I/O:  Plant 1b => Tank farm north");
    EXPECT_FALSE(list->m_bModulDataWindow);
}

TEST_F(TreeViewTest, CopyAndPasteAModulIntoAnotherStation) {
    BuildProject();
    ScriptedChoice choice;
    CModul* source = first->GetModulAtSlot(1);
    Select(source);
    ASSERT_TRUE(Enabled(ui::ID_EDIT_COPY));
    Command(ui::ID_EDIT_COPY);
    ASSERT_EQ(tree->GetClipboard().GetCount(), 1);
    EXPECT_FALSE(Enabled(ui::ID_EDIT_PASTE)) << "a module is pasted onto a comm unit";

    Select(second->GetHead());
    ASSERT_TRUE(Enabled(ui::ID_EDIT_PASTE));
    choice.answers = {"4"};
    Command(ui::ID_EDIT_PASTE);
    ASSERT_EQ(choice.offered.size(), 1u);
    // Paste keeps the first two slots of a Qel station free on any backplane but type 0.
    std::vector<int> expected;
    for (int slot = 3; slot <= 16; ++slot) expected.push_back(slot);
    EXPECT_EQ(ScriptedChoice::Numbers(choice.offered[0]), expected);
    EXPECT_EQ(choice.captions[0], "|Slot:");
    CModul* pasted = second->GetModulAtSlot(4);
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, source);
    EXPECT_EQ(pasted->GetTagNo(), "TT-01");
    EXPECT_EQ(pasted->GetRunswapStatus(), 0x0100) << "Runswap: marked for insertion";
    EXPECT_EQ(source->GetSlot(), 1) << "the source is not changed";
    EXPECT_NE(ItemOf(pasted), nullptr);

    // A copy that overloads its own segment is refused by the station check itself.
    Select(source);
    dynamic_cast<CStandInModul*>(source)->SetPower(40.0f, 0.0f);
    Command(ui::ID_EDIT_COPY);
    dynamic_cast<CStandInModul*>(source)->SetPower(0.0f, 0.0f);
    Select(second->GetHead());
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.AnswerMessageBox(IDOK);
    choice.answers = {"5"};
    const int before = second->GetCount();
    Command(ui::ID_EDIT_PASTE);
    EXPECT_EQ(second->GetCount(), before);
    EXPECT_EQ(second->GetModulAtSlot(5), nullptr);
    EXPECT_FALSE(ui.Events().empty()) << "the check told why";

    // A copy the check refuses without taking it out (the base station is what is overloaded,
    // the copy goes into the extension box) stays where the user put it, the station marked
    // unsaved, and the check runs once more for the station as it now is.
    auto* unit = static_cast<CModul0*>(second->GetHead());
    unit->SetBackplaneType(0);
    unit->SetSlotCount(16);
    dynamic_cast<CStandInModul*>(pasted)->SetPower(40.0f, 0.0f);
    Select(source);
    Command(ui::ID_EDIT_COPY);
    Select(second->GetHead());
    const size_t shown = ui.Events().size();
    ui.AnswerMessageBox(IDOK);
    ui.AnswerMessageBox(IDOK);
    choice.answers = {"12"};
    second->ClearUnsavedFlags();
    Command(ui::ID_EDIT_PASTE);
    EXPECT_EQ(second->GetCount(), before + 1);
    EXPECT_NE(second->GetModulAtSlot(12), nullptr);
    EXPECT_TRUE(second->IsUnsaved());
    EXPECT_EQ(ui.Events().size(), shown + 2) << "the check told why, then again for the station as it is";

    // Cancel in the slot dialog leaves the station as it was.
    choice.answers = {""};
    Command(ui::ID_EDIT_PASTE);
    EXPECT_EQ(second->GetCount(), before + 1);
}

TEST_F(TreeViewTest, PasteOfACommUnitMakesANewStationAtAFreeAddress) {
    BuildProject();
    {
        ScriptedChoice choice;
        Select(first->GetHead());
        Command(ui::ID_EDIT_COPY);
        ASSERT_EQ(tree->GetClipboard().GetCount(), 1);
        Select(first->GetHead());
        EXPECT_FALSE(Enabled(ui::ID_EDIT_PASTE)) << "a comm unit goes only onto the root";
        Select(nullptr);
        ASSERT_TRUE(Enabled(ui::ID_EDIT_PASTE));
        choice.answers = {"7"};
        Command(ui::ID_EDIT_PASTE);
        ASSERT_EQ(choice.offered.size(), 1u);
        EXPECT_EQ(choice.offered[0].size(), 116u) << "1..119 without 3, 5 and 12";
        EXPECT_EQ(choice.captions[0], "Select a SB Address|SB-Addr.");
        CModulList* added = Stations().GetNextStation(nullptr);
        ASSERT_NE(added, first);
        EXPECT_EQ(added->GetServiceBusAddress(), 7);
        EXPECT_EQ(added->GetCount(), 1);
        EXPECT_EQ(added->GetHead()->GetTagNo(), "Plant 1");
        EXPECT_FALSE(added->IsUnsaved());
        EXPECT_EQ(Tree().GetItemText(ItemOf(added->GetHead())), "07, Plant 1");
        EXPECT_EQ(Tree().GetSelectedItem(), Tree().GetChildItem(Tree().GetRootItem())) << "the root's first child";
        EXPECT_TRUE(Stations().IsModified()) << "the project holds one more station";
    }
    // With every address in use the selection dialog says so and offers only Cancel.
    for (int address = 1; address <= 119; ++address) Stations().AddNewStation()->SetServiceBusAddress(address);
    Select(nullptr);
    const int stations = Stations().GetCount();
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Select a SB Address");
        EXPECT_EQ(d.Text(commUnit::IDC_SELECT_LABEL), "SB-Addr.");
        EXPECT_EQ(d.Text(commUnit::IDC_SELECT_NOTE), "No space left for insertion!");
        EXPECT_FALSE(d.IsEnabled(IDOK));
        d.Click(IDCANCEL);
    });
    Command(ui::ID_EDIT_PASTE);
    EXPECT_EQ(Stations().GetCount(), stations);
    EXPECT_EQ(ui.PendingHandlers(), 0u);
}

TEST_F(TreeViewTest, InsertOffersTheSlotsOfTheSlotRuleAndRemovesARefusedModul) {
    BuildProject();
    ScriptedChoice choice;
    Select(second->GetHead());
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog(PickFirstDevice);
    choice.answers = {"16"};
    Command(ui::ID_FILE_INSERT_MODUL);
    ASSERT_EQ(choice.offered.size(), 1u);
    EXPECT_EQ(ScriptedChoice::Numbers(choice.offered[0]).front(), 2);
    ASSERT_NE(second->GetModulAtSlot(16), nullptr);
    EXPECT_TRUE(second->IsConfigChanged());
    EXPECT_NE(ItemOf(second->GetModulAtSlot(16)), nullptr);

    // Cancel in the module selection: nothing happens.
    ui.OnDialog([](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    const int count = second->GetCount();
    Command(ui::ID_FILE_INSERT_MODUL);
    EXPECT_EQ(second->GetCount(), count);
    EXPECT_EQ(choice.offered.size(), 1u);
}

TEST_F(TreeViewTest, DeleteRemovesAModulOrOnlyMarksItUnderRunswap) {
    BuildProject();
    plat::ScriptedUi ui(dlgtest::Fail());
    // Runswap on, no insert marks: only marked, item kept with the delete picture.
    CModul* marked = first->GetModulAtSlot(1);
    Select(marked);
    ASSERT_TRUE(Enabled(ui::ID_FILE_DELETE));
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), "Are you sure you want to delete the module?");
        EXPECT_EQ(box.Caption(), "! Attention !");
        box.Press(IDYES);
    });
    Command(ui::ID_FILE_DELETE);
    EXPECT_EQ(first->GetModulAtSlot(1), marked);
    ASSERT_NE(ItemOf(marked), nullptr);
    EXPECT_EQ(StateOf(ItemOf(marked)), 6);

    // A module inserted since the marks were made final goes for real.
    CModul* inserted = first->GetModulAtSlot(2);
    inserted->SetRunswapInsertBit(1, 0);
    Select(inserted);
    ui.AnswerMessageBox(IDYES);
    Command(ui::ID_FILE_DELETE);
    EXPECT_EQ(first->GetModulAtSlot(2), nullptr);
    EXPECT_EQ(ItemOf(inserted), nullptr);

    // Runswap off: real deletion; No keeps the module.
    app->SetRunswapEnabled(FALSE);
    CModul* kept = first->GetModulAtSlot(10);
    Select(kept);
    ui.AnswerMessageBox(IDNO);
    Command(ui::ID_FILE_DELETE);
    EXPECT_EQ(first->GetModulAtSlot(10), kept);
    ui.AnswerMessageBox(IDYES);
    Select(kept);
    Command(ui::ID_FILE_DELETE);
    EXPECT_EQ(first->GetModulAtSlot(10), nullptr);

    // A comm unit takes its station along.
    Select(second->GetHead());
    ui.AnswerMessageBox(IDYES);
    const int stations = Stations().GetCount();
    Command(ui::ID_FILE_DELETE);
    EXPECT_EQ(Stations().GetCount(), stations - 1);
    EXPECT_TRUE(Stations().IsModified());
    EXPECT_EQ(Items().size(), 4u) << "root, Zun station, Plant 1 and its marked module";
}

TEST_F(TreeViewTest, DragsCopyWithCtrlAndMoveToAnotherStation) {
    BuildProject();
    ScriptedChoice choice;
    CModul* source = first->GetModulAtSlot(1);
    Select(source);
    ASSERT_TRUE(tree->StartDrag());
    Show();
    const CPoint own = PointOf(ItemOf(first->GetHead()));
    const CPoint other = PointOf(ItemOf(second->GetHead()));
    const CPoint zun = PointOf(ItemOf(zunStation->GetHead()));
    EXPECT_EQ(tree->OnDragOver(own, 0), DROPEFFECT_NONE) << "no move onto its own station";
    EXPECT_EQ(tree->OnDragOver(own, MK_CONTROL), DROPEFFECT_COPY);
    EXPECT_EQ(tree->OnDragOver(other, 0), DROPEFFECT_MOVE);
    EXPECT_EQ(tree->OnDragOver(other, MK_CONTROL), DROPEFFECT_COPY);
    EXPECT_EQ(tree->OnDragOver(zun, MK_CONTROL), DROPEFFECT_NONE) << "another product line";
    EXPECT_EQ(tree->OnDragOver(PointOf(ItemOf(source)), MK_CONTROL), DROPEFFECT_NONE) << "not a comm unit";

    // A copy with Ctrl into its own station.
    choice.answers = {"3"};
    EXPECT_TRUE(tree->OnDrop(DROPEFFECT_COPY, own));
    tree->EndDrag(DROPEFFECT_COPY);
    ASSERT_NE(first->GetModulAtSlot(3), nullptr);
    EXPECT_EQ(first->GetModulAtSlot(1), source);
    EXPECT_EQ(tree->GetDragList().GetCount(), 0);

    // A move: the copy goes in, then the source goes.
    Select(source);
    ASSERT_TRUE(tree->StartDrag());
    choice.answers = {"9"};
    EXPECT_TRUE(tree->OnDrop(DROPEFFECT_MOVE, PointOf(ItemOf(second->GetHead()))));
    tree->EndDrag(DROPEFFECT_MOVE);
    ASSERT_NE(second->GetModulAtSlot(9), nullptr);
    EXPECT_EQ(first->GetModulAtSlot(1), nullptr);

    // A move whose copy is not placed keeps its source.
    CModul* staying = first->GetModulAtSlot(3);
    Select(staying);
    ASSERT_TRUE(tree->StartDrag());
    choice.answers = {""};
    EXPECT_FALSE(tree->OnDrop(DROPEFFECT_MOVE, PointOf(ItemOf(second->GetHead()))));
    tree->EndDrag(DROPEFFECT_NONE);
    EXPECT_EQ(first->GetModulAtSlot(3), staying);

    // A comm unit is dropped only as a copy onto the root.
    Select(first->GetHead());
    ASSERT_TRUE(tree->StartDrag());
    const CPoint root = PointOf(Tree().GetRootItem());
    EXPECT_EQ(tree->OnDragOver(root, 0), DROPEFFECT_NONE);
    EXPECT_EQ(tree->OnDragOver(root, MK_CONTROL), DROPEFFECT_COPY);
    choice.answers = {"20"};
    const int stations = Stations().GetCount();
    EXPECT_TRUE(tree->OnDrop(DROPEFFECT_COPY, root));
    tree->EndDrag(DROPEFFECT_COPY);
    EXPECT_EQ(Stations().GetCount(), stations + 1);
    EXPECT_EQ(Stations().GetNextStation(nullptr)->GetServiceBusAddress(), 20);
}

TEST_F(TreeViewTest, NewProjectAsksToSaveAndEmptiesTheTree) {
    BuildProject();
    Stations().SetModified();
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.AnswerMessageBox(IDCANCEL);
    Command(ui::ID_FILE_NEW_PROJECT);
    EXPECT_EQ(Stations().GetCount(), 3);
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), "Your project data has changed and has not been saved before.\nDo you want to save now?");
        box.Press(IDNO);
    });
    Command(ui::ID_FILE_NEW_PROJECT);
    EXPECT_EQ(Stations().GetCount(), 0);
    EXPECT_EQ(Items(), std::vector<std::string>{"COM1 [16/10]"});
    EXPECT_EQ(tree->GetSelKind(), ui::kSelNone);
}

TEST_F(TreeViewTest, ModulFilesAreSavedAndOnlyTheirOwnKindIsOpened) {
    BuildProject();
    plat::ScriptedUi ui(dlgtest::Fail());
    CModul* modul = first->GetModulAtSlot(10);
    Select(modul);
    const std::string path = OutputFile("module.m11");
    std::filesystem::remove(path);
    ui.OnFileDialog([&](plat::FileDialogDriver& d) {
        EXPECT_FALSE(d.Request().open);
        EXPECT_EQ(d.Request().defaultExt, "m11");
        EXPECT_EQ(d.Request().fileName, "*.m11");
        d.Answer(path.c_str());
    });
    modul->SetModified();
    Command(ui::ID_FILE_SAVE_MODUL);
    EXPECT_FALSE(modul->IsModified());
    const std::string text = ReadBytes(path);
    EXPECT_NE(text.find("TT-10"), std::string::npos) << text;

    // Opened into another module of the same kind: it takes the keys and keeps its slot and its
    // Modbus mapping, whatever the file's module had.
    CModul* other = first->GetModulAtSlot(1);
    other->SetMapOffsetIn(81);
    other->SetMapOffsetOut(83);
    ASSERT_NE(modul->GetMapOffsetIn(), 81);
    Select(other);
    ui.AnswerFileDialog(path.c_str());
    Command(ui::ID_FILE_OPEN_MODUL);
    EXPECT_EQ(other->GetTagNo(), "TT-10");
    EXPECT_EQ(other->GetMapOffsetIn(), 81);
    EXPECT_EQ(other->GetModbusAdressOut(), 83);
    EXPECT_EQ(other->GetSlot(), 1);

    // A file of another kind is refused.
    const std::string foreign = OutputFile("foreign.m11");
    std::string changed = text;
    const size_t at = changed.find("Device=1101");
    ASSERT_NE(at, std::string::npos) << text;
    changed.replace(at, 11, "Device=1103");
    std::ofstream(foreign, std::ios::binary | std::ios::trunc) << changed;
    other->SetTagNo("Before");
    ui.AnswerFileDialog(foreign.c_str());
    ui.OnMessageBox([&foreign](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text().Str(), "The file " + foreign +
                                        " does not hold module parameters of this module kind (1101). Nothing was loaded.");
        box.Press(IDOK);
    });
    Command(ui::ID_FILE_OPEN_MODUL);
    EXPECT_EQ(other->GetTagNo(), "Before");
}

TEST_F(TreeViewTest, ContextMenuOfTheItemUnderTheMouseAndAPicture) {
    BuildProject();
    Tree().Expand(ItemOf(first->GetHead()), TVE_EXPAND);
    Tree().Expand(ItemOf(first->GetModulAtSlot(10)), TVE_EXPAND);
    CModul* modul = first->GetModulAtSlot(1);
    first->SetOnlineState(CModulList::kOnline);
    first->GetHead()->SetStatusWord1(0x8000);
    modul->SetStatusWord1(0x8000);
    first->GetModulAtSlot(10)->SetStatusWord1(0xC000);
    Refresh();
    Show();
    const std::string picture = OutputFile("tree-context-menu.png");
    std::filesystem::remove(picture);
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnPopupMenu([&](plat::PopupMenuDriver& menu) {
        const std::vector<CString> items = menu.Items();
        std::vector<std::string> popups;
        for (const CString& item : items) {
            const std::string popup = item.Str().substr(0, item.Str().find('/'));
            if (std::find(popups.begin(), popups.end(), popup) == popups.end()) popups.push_back(popup);
        }
        EXPECT_EQ(popups, (std::vector<std::string>{"&File", "De&vice"})) << "the module-data menu's first two popups";
        EXPECT_NE(std::find(items.begin(), items.end(), CString("&File/Copy")), items.end());
        EXPECT_TRUE(menu.IsEnabled(ui::ID_EDIT_COPY));
        EXPECT_FALSE(menu.IsEnabled(ui::ID_EDIT_PASTE)) << "nothing copied yet";
        menu.OpenPopup(1);
        EXPECT_TRUE(menu.Screenshot(picture, frame->m_hWnd));
        menu.Choose(ui::ID_EDIT_COPY);
    });
    first->SetOnlineState(CModulList::kOffline);
    CPoint point = PointOf(ItemOf(modul));
    tree->ClientToScreen(&point);
    tree->SendMessage(WM_CONTEXTMENU, WPARAM(tree->m_hWnd), MAKELPARAM(WORD(point.x), WORD(point.y)));
    EXPECT_EQ(tree->GetSelectedObject(), modul) << "the item under the mouse is selected";
    EXPECT_EQ(ui.PendingHandlers(), 0u);
    ASSERT_EQ(tree->GetClipboard().GetCount(), 1) << "the chosen command reached the tree";
    EXPECT_EQ(tree->GetClipboard().GetHead()->GetTagNo(), "TT-01");
    EXPECT_EQ(ReadBytes(picture).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // No item under the mouse: no menu.
    CPoint below(5, 2000);
    tree->ClientToScreen(&below);
    tree->SendMessage(WM_CONTEXTMENU, WPARAM(tree->m_hWnd), MAKELPARAM(WORD(below.x), WORD(below.y)));
}

// A person's right click: the tree reports it (NM_RCLICK) and the window system follows the press
// with its context-menu event; the view's menu shows once, for the item under the pointer.
TEST_F(TreeViewTest, ARightClickShowsTheContextMenuOnce) {
    BuildProject();
    Show();
    CModul* clicked = first->GetModulAtSlot(2);
    Select(first->GetModulAtSlot(1));
    plat::ScriptedUi ui(dlgtest::Fail());
    int menus = 0;
    ui.OnPopupMenu([&](plat::PopupMenuDriver& menu) {
        ++menus;
        EXPECT_EQ(tree->GetSelectedObject(), clicked) << "the item under the pointer is selected first";
        menu.Choose(ui::ID_EDIT_COPY);
    });
    ASSERT_TRUE(plat::ClickWithPointer(tree->m_hWnd, PointOf(ItemOf(clicked)), plat::PointerButton::Right));
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(std::count(ui.Events().begin(), ui.Events().end(), "popup menu"), 1);
    ASSERT_EQ(tree->GetClipboard().GetCount(), 1) << "the chosen command reached the tree";
    EXPECT_EQ(tree->GetClipboard().GetHead()->GetTagNo(), "TT-02");

    // The next click shows its menu again, for the item now under the pointer.
    clicked = first->GetModulAtSlot(1);
    ui.OnPopupMenu([&](plat::PopupMenuDriver&) { ++menus; });
    ASSERT_TRUE(plat::ClickWithPointer(tree->m_hWnd, PointOf(ItemOf(clicked)), plat::PointerButton::Right));
    EXPECT_EQ(menus, 2);
    EXPECT_EQ(std::count(ui.Events().begin(), ui.Events().end(), "popup menu"), 2);
    EXPECT_EQ(tree->GetSelectedObject(), clicked);
}

TEST_F(TreeViewTest, PictureOfTheFullTree) {
    BuildProject();
    for (CModulList* station : {first, second, zunStation}) {
        Tree().Expand(ItemOf(station->GetHead()), TVE_EXPAND);
        POSITION pos = station->GetHeadPosition();
        station->GetNext(pos);
        while (pos != nullptr) Tree().Expand(ItemOf(station->GetNext(pos)), TVE_EXPAND);
    }
    first->GetModulAtSlot(1)->SetRunswapStatus(0x0001);
    first->GetModulAtSlot(2)->SetRunswapStatus(0x0100);
    second->SetOnlineState(CModulList::kOnline);
    second->GetHead()->SetStatusWord1(0x8000);
    second->GetTail()->SetStatusWord1(0xA000);
    Refresh();
    Select(first->GetModulAtSlot(10));
    Show();
    const std::string file = OutputFile("tree.png");
    std::filesystem::remove(file);
    ASSERT_TRUE(plat::SaveWindowImage(frame->m_hWnd, file));
    EXPECT_EQ(ReadBytes(file).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
}  // namespace treetest

namespace treetest {
namespace {

constexpr const char* kBusMasterPart = "FDT_BUS_MASTER_CONFIGURATION_PART";

// The application started by a frame that runs its configuration application, with the DTM's
// station (modules in slots 1 and 4) as the frame's store holds it: the tree's commands write
// what they change into the store.
class InFrameTreeViewTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        if (HasFatalFailure()) return;
        Exit();
        ASSERT_EQ(testFrame.Result(), S_OK);
        ASSERT_TRUE(StartAsFrameObject([](shelltest::TestApp&) {
            app::SetMainWindowClasses({RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CRecordingListView), IDR_MAINFRAME});
        }));
        TakeFrame();
        app->SetFdtContext(testFrame.context);
        app->SetInstanceID(Id().c_str());
        app->SetFdtApplication(0x02);
        app->SetRunswapEnabled(FALSE);
        station = AddStation("Plant 1", 5);
        AddModul(*station, 1, "TT-01");
        AddModul(*station, 4, "TT-04");
        const _bstr_t id(Id().c_str());
        for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
            CModul* modul = station->GetNext(pos);
            modul->DTMWriteModulInDatabase(nullptr, id, testFrame.context, 0, 0);
            if (CModulList::IsCommUnit(modul)) continue;
            // What the family's configuration writer keeps for the slot.
            Store().PutValue(Id(), modul->GetParameterPrefix().Str() + "CfgData", _variant_t(LONG(0x10)));
            Store().PutValue(Id(), modul->GetParameterPrefix().Str() + "ModuleType", _variant_t("Switch amplifier"));
        }
        station->DTMWriteCfgData();
        Refresh();
        Tree().Expand(Tree().GetRootItem(), TVE_EXPAND);
        Store().ClearJournal();
    }
    void TearDown() override {
        if (app != nullptr) app->SetFdtContext(nullptr);
        TreeTest::TearDown();
    }

    qz::testing::FakeInstanceStore& Store() const { return *testFrame.store; }
    std::string Id() const { return testFrame.Id(); }
    // The store's calls since the last look, as "method name", and a fresh journal.
    std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        const auto journal = Store().Calls();
        for (const qz::testing::StoreCall& call : journal.All()) {
            std::string line = call.method;
            for (const std::string& name : call.names) line += " " + name;
            calls.push_back(line);
        }
        Store().ClearJournal();
        return calls;
    }
    std::string Text(const std::string& name) const {
        const std::optional<_variant_t> value = Store().Value(Id(), name);
        return value ? std::string(_bstr_t(*value)) : "(none)";
    }
    size_t BusMasterPartSize() const {
        const std::optional<_variant_t> value = Store().Value(Id(), kBusMasterPart);
        if (!value || value->vt != (VT_ARRAY | VT_UI1)) return 0;
        return size_t(value->parray->rgsabound[0].cElements);
    }
    // The calls that write the common parameters of the module in slot `slot` in full.
    static std::vector<std::string> CommonWritten(int slot) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "M%02d", slot);
        std::vector<std::string> calls;
        for (const char* key : {"TagNo", "Device", "Slot", "Active", "Remark", "Runswap Param"}) {
            calls.push_back(std::string("WriteParameterInfo ") + prefix + key);
        }
        return calls;
    }
    // The calls that write a new module into slot `slot`: its common parameters in full, then
    // the station's configuration.
    static std::vector<std::string> ModulWritten(int slot) {
        std::vector<std::string> calls = CommonWritten(slot);
        calls.push_back(std::string("WriteParameterInfo ") + kBusMasterPart);
        return calls;
    }

    qz::testing::TestFrame testFrame;
    CModulList* station = nullptr;
};

// Deleted for good, the module's own parameters leave the store and its slot is described as
// empty; only marked under Runswap, its parameters stay and its Runswap parameter carries the
// mark. Either way the station's configuration is written again.
TEST_F(InFrameTreeViewTest, DeleteEmptiesTheSlotInTheStoreOrOnlyMarksIt) {
    plat::ScriptedUi ui(dlgtest::Fail());
    const size_t partBefore = BusMasterPartSize();
    ASSERT_GT(partBefore, 0u);
    Select(station->GetModulAtSlot(4));
    ASSERT_TRUE(Enabled(ui::ID_FILE_DELETE));

    // A store that refuses the deletion keeps the module in the station and in the tree; the
    // module is written back (nothing of it was deleted here).
    Store().Answer("DeleteParameter", "", 0, FDT_E_DATA_LOCKED);
    ui.AnswerMessageBox(IDYES);
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), "The module cannot be deleted: the frame refused to delete its data.");
        box.Press(IDOK);
    });
    Command(ui::ID_FILE_DELETE);
    ASSERT_NE(station->GetModulAtSlot(4), nullptr);
    EXPECT_NE(ItemOf(station->GetModulAtSlot(4)), nullptr);
    std::vector<std::string> refused{"DeleteParameter M04TagNo"};
    for (const std::string& call : CommonWritten(4)) refused.push_back(call);
    EXPECT_EQ(Calls(), refused) << "the station's configuration is not written: it did not change";
    EXPECT_EQ(Text("M04TagNo"), "TT-04");
    Store().ClearAnswers();

    ui.AnswerMessageBox(IDYES);
    Command(ui::ID_FILE_DELETE);
    EXPECT_EQ(station->GetModulAtSlot(4), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"DeleteParameter M04TagNo", "DeleteParameter M04Remark",
                                                 "DeleteParameter M04Active", "DeleteParameter M04Device",
                                                 "DeleteParameter M04Runswap Param", "WriteParameter M04CfgData",
                                                 "WriteParameter M04ModuleType",
                                                 std::string("WriteParameterInfo ") + kBusMasterPart}));
    EXPECT_EQ(Text("M04ModuleType"), "Empty Slot / Dummy");
    EXPECT_EQ(Text("M04Slot"), "4") << "the slot itself stays";
    EXPECT_LT(BusMasterPartSize(), partBefore) << "one module less in the configuration";

    app->SetRunswapEnabled(TRUE);
    CModul* marked = station->GetModulAtSlot(1);
    Select(marked);
    ui.AnswerMessageBox(IDYES);
    Command(ui::ID_FILE_DELETE);
    EXPECT_EQ(station->GetModulAtSlot(1), marked);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"WriteParameter M01CfgData", "WriteParameter M01ModuleType",
                                                 "WriteParameter M01Runswap Param",
                                                 std::string("WriteParameterInfo ") + kBusMasterPart,
                                                 "WriteParameter FDT_RUNSWAP_DELTA"}))
        << "the station now has Runswap marks";
    EXPECT_EQ(Text("M01TagNo"), "TT-01");
    EXPECT_EQ(Text("M01Runswap Param"), "1") << "delete mark bit 0";

    // Without the frame's configuration application, or on locked data, nothing is deleted.
    for (const bool locked : {false, true}) {
        app->SetFdtApplication(locked ? 0x02 : 0x08);
        if (locked) marked->AddDataLocked(1);
        Select(nullptr);
        Select(marked);
        EXPECT_FALSE(Enabled(ui::ID_FILE_DELETE)) << locked;
        Command(ui::ID_FILE_DELETE);
    }
    EXPECT_TRUE(Calls().empty());
}

// A deletion the store refuses part-way (at "Active", after "TagNo" and "Remark" went) leaves the
// store holding every parameter of the module with its values, and the module in the station.
TEST_F(InFrameTreeViewTest, ARefusedDeleteLeavesTheModuleAndAllItsData) {
    plat::ScriptedUi ui(dlgtest::Fail());
    CModul* modul = station->GetModulAtSlot(4);
    const qz::testing::InstanceData before = Store().Snapshot(Id());
    Store().Answer("DeleteParameter", "M04Active", 1, FDT_E_DATA_PROTECTED);
    Select(modul);
    ui.AnswerMessageBox(IDYES);
    ui.AnswerMessageBox(IDOK);
    Command(ui::ID_FILE_DELETE);

    EXPECT_EQ(station->GetModulAtSlot(4), modul);
    EXPECT_NE(ItemOf(modul), nullptr);
    EXPECT_EQ(qz::testing::Differences(before, Store().Snapshot(Id())), std::vector<std::string>{});
    EXPECT_EQ(Text("M04TagNo"), "TT-04");
    EXPECT_TRUE(Store().Has(Id(), "M04Remark"));
    EXPECT_EQ(Text("M04Active"), "1");
    EXPECT_EQ(Text("M04ModuleType"), "Switch amplifier");
}

// Paste and drop place a copy of the module in the chosen slot and write it into the store with
// the station's configuration; a copy the station rules refuse writes nothing.
TEST_F(InFrameTreeViewTest, PasteAndDropWriteTheCopyAndTheConfiguration) {
    ScriptedChoice choice;
    CModul* source = station->GetModulAtSlot(1);
    Select(source);
    ASSERT_TRUE(Enabled(ui::ID_EDIT_COPY));
    Command(ui::ID_EDIT_COPY);
    Select(station->GetHead());
    ASSERT_TRUE(Enabled(ui::ID_EDIT_PASTE));
    choice.answers = {"6"};
    Command(ui::ID_EDIT_PASTE);
    ASSERT_NE(station->GetModulAtSlot(6), nullptr);
    EXPECT_EQ(Calls(), ModulWritten(6));
    EXPECT_EQ(Text("M06TagNo"), "TT-01");
    EXPECT_EQ(Text("M06Slot"), "6");

    Select(source);
    ASSERT_TRUE(tree->StartDrag());
    Show();
    const CPoint unit = PointOf(ItemOf(station->GetHead()));
    EXPECT_EQ(tree->OnDragOver(unit, 0), DROPEFFECT_NONE) << "its own station: no move";
    EXPECT_EQ(tree->OnDragOver(unit, MK_CONTROL), DROPEFFECT_COPY);
    choice.answers = {"7"};
    EXPECT_TRUE(tree->OnDrop(DROPEFFECT_COPY, unit));
    tree->EndDrag(DROPEFFECT_COPY);
    ASSERT_NE(station->GetModulAtSlot(7), nullptr);
    EXPECT_EQ(station->GetModulAtSlot(1), source);
    EXPECT_EQ(Calls(), ModulWritten(7));
    EXPECT_EQ(Text("M07TagNo"), "TT-01");

    // The station check refuses the copy: the store is not touched.
    dynamic_cast<CStandInModul*>(source)->SetPower(40.0f, 0.0f);
    Select(source);
    Command(ui::ID_EDIT_COPY);
    dynamic_cast<CStandInModul*>(source)->SetPower(0.0f, 0.0f);
    Select(station->GetHead());
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.AnswerMessageBox(IDOK);
    choice.answers = {"9"};
    Command(ui::ID_EDIT_PASTE);
    EXPECT_EQ(station->GetModulAtSlot(9), nullptr);
    EXPECT_TRUE(Calls().empty());
}

// Insert writes the module built by the selection dialog into the chosen slot.
TEST_F(InFrameTreeViewTest, InsertWritesTheNewModulAndTheConfiguration) {
    ScriptedChoice choice;
    plat::ScriptedUi ui(dlgtest::Fail());
    Select(station->GetHead());
    ui.OnDialog(PickFirstDevice);
    choice.answers = {"8"};
    Command(ui::ID_FILE_INSERT_MODUL);
    ASSERT_NE(station->GetModulAtSlot(8), nullptr);
    EXPECT_EQ(Calls(), ModulWritten(8));
    EXPECT_EQ(Text("M08Slot"), "8");
    EXPECT_EQ(Text("M08Device"), "1101");

    // Cancel in the slot dialog: nothing is written.
    ui.OnDialog(PickFirstDevice);
    choice.answers = {""};
    Command(ui::ID_FILE_INSERT_MODUL);
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace treetest
