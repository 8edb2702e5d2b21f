// The system configuration dialog: slot lines, buttons by Runswap and locks, New, copy mode,
// Delete (real or a Runswap mark) with its key and refused by the frame's store, the messages of
// refused slots, the dialog inside a frame application without configuration, and a picture for
// a person.

#include <filesystem>

#include "testing/FrameFixture.h"
#include "testing/platform/PointerInput.h"
#include "ui/VerbindungsDlg.h"
#include "ui/tests/TreeTestSupport.h"

namespace treetest {
namespace {

using ui::IDC_VBIND_COPY;
using ui::IDC_VBIND_COPY_STATE;
using ui::IDC_VBIND_DELETE;
using ui::IDC_VBIND_LIST;
using ui::IDC_VBIND_MODUL;
using ui::IDC_VBIND_NEW;
using ui::IDC_VBIND_SLOT;
using ui::IDC_VBIND_TAG;

class VerbindungsDlgTest : public TreeTest {
protected:
    // A Qel station on backplane type 4 (16 slots in one row) with a counter in slot 2 and a
    // switch amplifier (two slots wide, as every switch amplifier here) in slot 5.
    void SetUp() override {
        families.KeepSections(1, {1001, 1101, 1201, 1301});
        TreeTest::SetUp();
        station = AddStation("Plant", 5, FALSE, 16);
        AddModul(*station, 2, "TT-02", 1103);
        AddModul(*station, 5, "WIDE", 1101);
        Refresh();
    }
    // Runs the dialog; `work` works it, then it is closed with OK.
    void Run(const std::function<void(plat::DialogDriver&)>& work) {
        plat::ScriptedUi& script = Ui();
        script.OnDialog([&](plat::DialogDriver& d) {
            work(d);
            if (d.IsOpen()) d.Click(d.IsEnabled(IDOK) ? IDOK : IDCANCEL);
        });
        CVerbindungsDlg dlg(list, app->GetDocument(), station);
        dlg.DoModal();
    }
    plat::ScriptedUi& Ui() {
        if (!ui) ui = std::make_unique<plat::ScriptedUi>(dlgtest::Fail());
        return *ui;
    }
    std::string Line(plat::DialogDriver& d, int index) { return d.Items(IDC_VBIND_LIST)[size_t(index)].Str(); }
    // The user clicks the line with the mouse.
    static void ClickLine(plat::DialogDriver& d, int index) {
        auto* box = static_cast<CListBox*>(d.Window()->GetDlgItem(IDC_VBIND_LIST));
        CRect rect;
        ASSERT_NE(box->GetItemRect(index, &rect), LB_ERR);
        ASSERT_TRUE(plat::ClickWithPointer(box->m_hWnd, rect.CenterPoint(), plat::PointerButton::Left));
    }

    CModulList* station = nullptr;
    std::unique_ptr<plat::ScriptedUi> ui;
};

TEST_F(VerbindungsDlgTest, OneLinePerSlotWithReservedSecondSlots) {
    Run([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "System Configuration");
        const std::vector<CString> lines = d.Items(IDC_VBIND_LIST);
        ASSERT_EQ(lines.size(), 16u);
        EXPECT_EQ(lines[0], " 1:");
        EXPECT_EQ(lines[1].Left(4), " 2:\t") << lines[1].Str();
        EXPECT_NE(lines[1].Find("TT-02"), -1);
        EXPECT_NE(lines[4].Find("WIDE"), -1);
        EXPECT_EQ(lines[5], " 6:\treserved");
        EXPECT_EQ(lines[15], "16:");
        EXPECT_EQ(d.Selection(IDC_VBIND_LIST), 0) << "the first empty slot";
        EXPECT_FALSE(d.IsEnabled(IDOK));
        EXPECT_TRUE(d.IsEnabled(IDCANCEL));
        EXPECT_FALSE(d.IsEnabled(IDC_VBIND_NEW));
        EXPECT_FALSE(d.IsEnabled(IDC_VBIND_DELETE));
        EXPECT_FALSE(d.IsEnabled(IDC_VBIND_COPY));
        EXPECT_EQ(d.Text(IDC_VBIND_MODUL), " ");

        d.Select(IDC_VBIND_LIST, 5);  // the reserved slot selects its module
        EXPECT_EQ(d.Text(IDC_VBIND_TAG), "WIDE");
        EXPECT_EQ(d.Text(IDC_VBIND_SLOT), " 5");
        EXPECT_EQ(d.Text(IDC_VBIND_COPY_STATE), "Copying deactivated !");
        EXPECT_TRUE(d.IsEnabled(IDC_VBIND_DELETE));
        EXPECT_TRUE(d.IsEnabled(IDC_VBIND_COPY));
        EXPECT_FALSE(d.IsEnabled(IDC_VBIND_NEW));
        EXPECT_TRUE(d.IsEnabled(IDOK));
        d.Select(IDC_VBIND_LIST, 6);
        EXPECT_TRUE(d.IsEnabled(IDC_VBIND_NEW));
        EXPECT_FALSE(d.IsEnabled(IDC_VBIND_DELETE));
    });
}

TEST_F(VerbindungsDlgTest, CopyModePastesOneCopyPerClickedLineAndNeverOnAKeyboardMove) {
    CModul* source = station->GetModulAtSlot(2);
    Run([&](plat::DialogDriver& d) {
        d.Select(IDC_VBIND_LIST, 1);
        d.Click(IDC_VBIND_COPY);
        EXPECT_EQ(d.Text(IDC_VBIND_COPY_STATE), "Copying activated !");
        d.Select(IDC_VBIND_LIST, 7);     // slot 8
        d.Select(IDC_VBIND_LIST, 9);     // slot 10
        d.Key(IDC_VBIND_LIST, VK_DOWN);  // slot 11: moved with the keyboard, nothing pasted
        d.Key(IDC_VBIND_LIST, VK_DOWN);  // slot 12
        EXPECT_EQ(d.Selection(IDC_VBIND_LIST), 11);
        EXPECT_EQ(Line(d, 10), "11:");
        EXPECT_EQ(Line(d, 11), "12:");
        d.Key(IDC_VBIND_LIST, VK_RETURN);  // Enter pastes on the empty line
        EXPECT_NE(Line(d, 11).find("TT-02"), std::string::npos);
        d.Click(IDC_VBIND_COPY);
        d.Select(IDC_VBIND_LIST, 13);  // copy mode off: nothing pasted
    });
    for (int slot : {8, 10, 12}) {
        CModul* copy = station->GetModulAtSlot(slot);
        ASSERT_NE(copy, nullptr) << slot;
        EXPECT_NE(copy, source);
        EXPECT_EQ(copy->GetTagNo(), "TT-02");
        EXPECT_EQ(copy->GetRunswapStatus(), 0x0100) << "marked for insertion";
    }
    for (int slot : {11, 14}) EXPECT_EQ(station->GetModulAtSlot(slot), nullptr) << slot;
    EXPECT_EQ(source->GetSlot(), 2);
    EXPECT_EQ(source->GetRunswapStatus(), 0) << "the source is not changed";
    EXPECT_TRUE(station->IsConfigChanged());
}

// Delete takes the selection with the module's lines: nothing is highlighted, and a click on any
// empty line, the one after the emptied lines too, selects it again: New for it, and in copy
// mode one more copy (mouse clicks).
TEST_F(VerbindungsDlgTest, AfterDeleteAClickOnAnyEmptyLineSelectsIt) {
    app->SetRunswapEnabled(FALSE);
    Run([&](plat::DialogDriver& d) {
        ClickLine(d, 4);  // the two-slot module in slots 5 and 6
        ASSERT_TRUE(d.IsEnabled(IDC_VBIND_DELETE));
        d.Click(IDC_VBIND_DELETE);
        EXPECT_EQ(Line(d, 4), " 5:");
        EXPECT_EQ(Line(d, 5), " 6:");
        EXPECT_EQ(d.Selection(IDC_VBIND_LIST), -1);
        EXPECT_FALSE(d.IsEnabled(IDC_VBIND_NEW));
        ClickLine(d, 6);
        EXPECT_EQ(d.Selection(IDC_VBIND_LIST), 6);
        EXPECT_TRUE(d.IsEnabled(IDC_VBIND_NEW));

        // Copy mode: a copy pasted into slot 10 and deleted again; a click on slot 11 pastes.
        ClickLine(d, 1);
        d.Click(IDC_VBIND_COPY);
        ClickLine(d, 9);
        ASSERT_NE(Line(d, 9).find("TT-02"), std::string::npos);
        ASSERT_TRUE(d.IsEnabled(IDC_VBIND_DELETE)) << "the copy is the selected module";
        d.Click(IDC_VBIND_DELETE);
        EXPECT_EQ(Line(d, 9), "10:");
        EXPECT_EQ(d.Selection(IDC_VBIND_LIST), -1);
        ClickLine(d, 10);
        EXPECT_NE(Line(d, 10).find("TT-02"), std::string::npos);
        EXPECT_EQ(d.Selection(IDC_VBIND_LIST), 10);
    });
    EXPECT_EQ(station->GetModulAtSlot(5), nullptr);
    EXPECT_EQ(station->GetModulAtSlot(10), nullptr);
    ASSERT_NE(station->GetModulAtSlot(11), nullptr);
    EXPECT_EQ(station->GetModulAtSlot(11)->GetTagNo(), "TT-02");
}

TEST_F(VerbindungsDlgTest, MarkingTheCopySourceForDeletionEndsCopyMode) {
    ASSERT_TRUE(app->IsRunswapEnabled());
    CModul* source = station->GetModulAtSlot(2);
    Run([&](plat::DialogDriver& d) {
        d.Select(IDC_VBIND_LIST, 1);
        d.Click(IDC_VBIND_COPY);
        ASSERT_EQ(d.Text(IDC_VBIND_COPY_STATE), "Copying activated !");
        d.Click(IDC_VBIND_DELETE);  // Runswap: the source is only marked
        EXPECT_EQ(source->GetRunswapStatus(), 0x0001);
        EXPECT_EQ(d.Text(IDC_VBIND_COPY_STATE), "Copying deactivated !");
        d.Select(IDC_VBIND_LIST, 7);  // slot 8: nothing pasted
        EXPECT_EQ(Line(d, 7), " 8:");
    });
    EXPECT_EQ(station->GetModulAtSlot(8), nullptr);
}

TEST_F(VerbindungsDlgTest, ATwoSlotModulNeedsTheNextSlotInItsRow) {
    Run([&](plat::DialogDriver& d) {
        Ui().OnMessageBox([](plat::MessageBoxDriver& box) {
            EXPECT_EQ(box.Text(),
                      "This kind of module needs more space on its right side. \nInserting it is not possible yet.");
            EXPECT_EQ(box.Caption(), "! Attention !");
            box.Press(IDOK);
        });
        d.Select(IDC_VBIND_LIST, 4);  // the wide module
        d.Click(IDC_VBIND_COPY);
        d.Select(IDC_VBIND_LIST, 15);  // slot 16: the end of the row
        EXPECT_EQ(Line(d, 15), "16:");
        d.Select(IDC_VBIND_LIST, 2);  // slot 3: slot 4 is free
        EXPECT_NE(Line(d, 2).find("WIDE"), std::string::npos);
        EXPECT_EQ(Line(d, 3), " 4:\treserved");
    });
    EXPECT_EQ(station->GetModulAtSlot(16), nullptr);
    ASSERT_NE(station->GetModulAtSlot(3), nullptr);
}

TEST_F(VerbindungsDlgTest, NewIsRefusedAtTheEndOfARow) {
    plat::ScriptedUi& script = Ui();
    // The module selection: the first class, its first device (a two-slot switch amplifier).
    Run([&](plat::DialogDriver& d) {
        script.OnDialog(PickFirstDevice);
        script.AnswerMessageBox(IDOK);
        d.Select(IDC_VBIND_LIST, 15);
        ASSERT_TRUE(d.IsEnabled(IDC_VBIND_NEW));
        d.Click(IDC_VBIND_NEW);
        EXPECT_EQ(Line(d, 15), "16:");
        EXPECT_FALSE(d.IsEnabled(IDC_VBIND_NEW));
    });
    EXPECT_EQ(station->GetModulAtSlot(16), nullptr);
    EXPECT_EQ(script.PendingHandlers(), 0u);
}

TEST_F(VerbindungsDlgTest, NewInsertsTheChosenModulIntoTheEmptySlot) {
    plat::ScriptedUi& script = Ui();
    Run([&](plat::DialogDriver& d) {
        script.OnDialog(PickFirstDevice);
        d.DoubleClick(IDC_VBIND_LIST, 8);  // a double click on an empty line runs New
        EXPECT_EQ(d.Selection(IDC_VBIND_LIST), 8);
        EXPECT_GE(Line(d, 8).size(), 5u);
        EXPECT_TRUE(d.IsEnabled(IDC_VBIND_DELETE));
    });
    ASSERT_NE(station->GetModulAtSlot(9), nullptr);
    EXPECT_EQ(station->GetModulAtSlot(9)->GetRunswapStatus(), 0x0100);
}

TEST_F(VerbindungsDlgTest, DeleteMarksUnderRunswapAndTheKeyWorksOnlyWhileEnabled) {
    CModul* older = station->GetModulAtSlot(2);
    Run([&](plat::DialogDriver& d) {
        d.Select(IDC_VBIND_LIST, 0);  // an empty line: Delete is disabled, the key does nothing
        d.Key(IDC_VBIND_LIST, VK_DELETE);
        d.Select(IDC_VBIND_LIST, 1);
        ASSERT_TRUE(d.IsEnabled(IDC_VBIND_DELETE));
        d.Key(IDC_VBIND_LIST, VK_DELETE);  // marked: the module stays
        EXPECT_NE(Line(d, 1).find("TT-02"), std::string::npos);
        EXPECT_FALSE(d.IsEnabled(IDC_VBIND_DELETE));
        d.Select(IDC_VBIND_LIST, 0);
        d.Select(IDC_VBIND_LIST, 1);  // a marked module can be neither copied nor deleted
        EXPECT_FALSE(d.IsEnabled(IDC_VBIND_COPY));
        EXPECT_FALSE(d.IsEnabled(IDC_VBIND_DELETE));
        d.Key(IDC_VBIND_LIST, VK_DELETE);
    });
    EXPECT_EQ(station->GetModulAtSlot(2), older);
    EXPECT_EQ(older->GetRunswapStatus(), 0x0001);
    EXPECT_EQ(StateOf(ItemOf(older)), 6) << "the tree keeps the item with the delete picture";

    // Without Runswap (and for a module inserted since) the module goes.
    app->SetRunswapEnabled(FALSE);
    Run([&](plat::DialogDriver& d) {
        d.Select(IDC_VBIND_LIST, 4);
        d.Click(IDC_VBIND_DELETE);
        EXPECT_EQ(Line(d, 4), " 5:");
        EXPECT_EQ(Line(d, 5), " 6:");
        EXPECT_EQ(d.Text(IDC_VBIND_MODUL), " ");
    });
    EXPECT_EQ(station->GetModulAtSlot(5), nullptr);
}

TEST_F(VerbindungsDlgTest, ReservedFirstSlotsOfARedundantQelStation) {
    static_cast<CModul0*>(station->GetHead())->SetBackplaneType(1);
    Run([&](plat::DialogDriver& d) {
        Ui().OnMessageBox([](plat::MessageBoxDriver& box) {
            EXPECT_EQ(box.Text(), "You cannot configure slots No. 1 and 2 in redundant Qel Remote I/O systems.");
            EXPECT_EQ(box.Caption(), "Information");
            box.Press(IDOK);
        });
        d.Select(IDC_VBIND_LIST, 2);
        EXPECT_TRUE(d.IsEnabled(IDC_VBIND_NEW));
        d.Select(IDC_VBIND_LIST, 0);
        EXPECT_FALSE(d.IsEnabled(IDC_VBIND_NEW));
    });
}

TEST_F(VerbindungsDlgTest, InAFrameWithoutConfigurationOnlyModulesCanBeOpened) {
    Exit();
    ASSERT_TRUE(StartAsFrameObject([](shelltest::TestApp&) {
        app::SetMainWindowClasses({RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CRecordingListView), IDR_MAINFRAME});
    }));
    TakeFrame();
    app->SetFdtApplication(0x04);  // parameterisation only
    station = AddStation("Plant", 5, FALSE, 16);
    AddModul(*station, 2, "TT-02", 1103);
    Run([&](plat::DialogDriver& d) {
        Ui().OnMessageBox([](plat::MessageBoxDriver& box) {
            EXPECT_EQ(box.Text(), "ADD/DELETE only possible during the engineering process.");
            EXPECT_EQ(box.Caption(), "! Attention !");
            box.Press(IDOK);
        });
        for (int id : {IDC_VBIND_NEW, IDC_VBIND_COPY, IDC_VBIND_COPY_STATE, IDC_VBIND_DELETE}) {
            EXPECT_FALSE(d.IsVisible(id)) << id;
        }
        d.DoubleClick(IDC_VBIND_LIST, 3);
        EXPECT_EQ(Line(d, 3), " 4:");
    });
    EXPECT_EQ(station->GetModulAtSlot(4), nullptr);
}

// Inside a frame, a Delete the store refuses part-way (at "Active") keeps the module in the
// dialog and the station, and all of its data in the store.
TEST_F(VerbindungsDlgTest, InAFrameARefusedDeleteKeepsTheModuleAndItsData) {
    Exit();
    qz::testing::TestFrame testFrame;
    ASSERT_EQ(testFrame.Result(), S_OK);
    ASSERT_TRUE(StartAsFrameObject([](shelltest::TestApp&) {
        app::SetMainWindowClasses({RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CRecordingListView), IDR_MAINFRAME});
    }));
    TakeFrame();
    struct FrameContext {
        shelltest::TestApp* started;
        ~FrameContext() { started->SetFdtContext(nullptr); }
    } inFrame{app.get()};
    app->SetFdtContext(testFrame.context);
    app->SetInstanceID(testFrame.Id().c_str());
    app->SetFdtApplication(0x02);
    app->SetRunswapEnabled(FALSE);
    station = AddStation("Plant", 5, FALSE, 16);
    CModul& modul = AddModul(*station, 2, "TT-02", 1103);
    ASSERT_EQ(modul.DTMWriteModulInDatabase(nullptr, _bstr_t(testFrame.Id().c_str()), testFrame.context, 0, 0), S_OK);
    Refresh();
    const qz::testing::InstanceData before = testFrame.store->Snapshot(testFrame.Id());
    testFrame.store->Answer("DeleteParameter", "M02Active", 1, FDT_E_DATA_PROTECTED);

    Run([&](plat::DialogDriver& d) {
        Ui().OnMessageBox([](plat::MessageBoxDriver& box) {
            EXPECT_EQ(box.Text(), "The module cannot be deleted: the frame refused to delete its data.");
            box.Press(IDOK);
        });
        d.Select(IDC_VBIND_LIST, 1);
        d.Click(IDC_VBIND_DELETE);
        EXPECT_NE(Line(d, 1).find("TT-02"), std::string::npos);
        EXPECT_TRUE(d.IsEnabled(IDC_VBIND_DELETE));
    });
    EXPECT_EQ(station->GetModulAtSlot(2), &modul);
    EXPECT_EQ(qz::testing::Differences(before, testFrame.store->Snapshot(testFrame.Id())), std::vector<std::string>{});
    EXPECT_TRUE(testFrame.store->Has(testFrame.Id(), "M02TagNo"));
}

// "&Edit station" from the list view opens the dialog on the active station; whatever closes it,
// the station is then sorted by slot, so a module inserted into slot 3 comes before slot 5's.
TEST_F(VerbindungsDlgTest, EditStationOpensTheDialogAndSortsTheStationAfterwards) {
    Select(station->GetHead());
    plat::ScriptedUi& script = Ui();
    bool opened = false;
    script.OnDialog([&](plat::DialogDriver& d) {
        opened = true;
        EXPECT_EQ(d.Caption(), "System Configuration");
        script.OnDialog(PickFirstDevice);
        d.DoubleClick(IDC_VBIND_LIST, 2);
        d.Click(IDCANCEL);  // the insertion stays: the dialog works on the live station
    });
    list->SendMessage(WM_COMMAND, 32808, 0);
    ASSERT_TRUE(opened);
    std::vector<int> order;
    for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) order.push_back(station->GetNext(pos)->GetSlot());
    EXPECT_EQ(order, (std::vector<int>{0, 2, 3, 5}));
    EXPECT_TRUE(station->IsConfigChanged());
}

TEST_F(VerbindungsDlgTest, PictureOfTheDialog) {
    const std::string file = OutputFile("system-configuration.png");
    std::filesystem::remove(file);
    Run([&](plat::DialogDriver& d) {
        d.Select(IDC_VBIND_LIST, 4);
        d.Click(IDC_VBIND_COPY);
        EXPECT_TRUE(d.Screenshot(file));
    });
    EXPECT_EQ(ReadBytes(file).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(CopyModulTest, CopiesIoModulesWithoutTheirLocksButNoCommUnits) {
    ScopedStandInFamilies families;
    CModulList station;
    POSITION pos = nullptr;
    CModul* unit = station.CreateModul(8105, pos, FALSE);
    CModul* modul = station.CreateModul(1103, pos, FALSE);
    ASSERT_NE(modul, nullptr);
    modul->SetTagNo("C1");
    modul->AddDataLocked(3);
    std::unique_ptr<CModul> copy(CVerbindungsDlg::CopyModul(modul));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRuntimeClass(), modul->GetRuntimeClass());
    EXPECT_EQ(copy->GetTyp(), 1103);
    EXPECT_EQ(copy->GetTagNo(), "C1");
    EXPECT_EQ(copy->GetDataLocked(), 0);
    EXPECT_EQ(modul->GetDataLocked(), 3);
    EXPECT_EQ(CVerbindungsDlg::CopyModul(unit), nullptr);
    EXPECT_EQ(CVerbindungsDlg::CopyModul(nullptr), nullptr);
}

}  // namespace
}  // namespace treetest
