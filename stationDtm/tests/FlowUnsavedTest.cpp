// The unsaved mark of a station in the running program for the changes that do not go through the
// tree or the list: a module's data dialog, the comm unit's dialog, the text import and the loads
// from the comm unit. Each one leaves the "*" in the file pane and the question at the end, whose
// Yes writes the change into the station file; what changes nothing in the station (Cancel, OK on
// an untouched dialog, a store into the comm unit) leaves the station saved or as unsaved as it was.

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "comm/Online.h"
#include "comm/OnlineTexts.h"
#include "commUnit/CommUnitDlg.h"
#include "dialogs/DataSourceDlg.h"
#include "dialogs/ModulDataDlg.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "ui/FileCommandIds.h"
#include "ui/MainMenus.h"
#include "ui/SeparatorDlg.h"

namespace flowtest {
namespace {

constexpr const char* kUnsavedNotSaved = "The actual Comm Unit configuration has changed but has not been saved.";
constexpr const char* kUnsavedStoreQuestion = "The parameters of the module have been changed!";
constexpr const char* kAmpCaption = "Module Data: Switch Amplifier Qel-1101";
constexpr const char* kStationFile = "station.rsx";

class UnsavedFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // The station at the address linked, loaded from its comm unit and saved in kStationFile; the
    // module-data window on it. nullptr when a step failed.
    CModulList* SavedStation(int address = 1) {
        if (!StartProgram()) return nullptr;
        LinkInstrument(address, address);
        CModulList* station = StationAt(address);
        if (station == nullptr) return nullptr;
        Select(station->GetHead());
        LoadAll();
        ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path(kStationFile).c_str()); });
        Command(ui::ID_FILE_SAVE_STATION);
        List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
        Pump();
        EXPECT_FALSE(station->IsModified()) << "saved";
        return station;
    }

    // The status bar's file pane for the station as the idle update leaves it.
    std::string FilePane(CModulList* station) {
        Select(station->GetHead());
        App().OnIdle(0);
        const CPowerStatusBar& bar = Frame()->m_wndStatusBar;
        return bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_FILE_NAME)).Str();
    }
    bool Marked(CModulList* station) {
        const std::string pane = FilePane(station);
        return !pane.empty() && pane.back() == '*';
    }

    // Terminate Program: the question comes; Yes saves the project as "plant.prj" (the station at
    // address n in "plantSlave<n>.rsx") and the program ends.
    void ExitSaving() {
        if (List()->m_bModulDataWindow) Command(ui::ID_RETURN_TO_MAIN_MENU);
        // The file is answered only after the question: a question that does not come leaves
        // no answer behind for a later file dialog.
        ui.OnBox(kUnsavedNotSaved, [this](plat::MessageBoxDriver& box) {
            ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("plant.prj").c_str()); });
            box.Press(IDYES);
        });
        const size_t boxes = ui.boxes.size();
        Command(ID_APP_EXIT);
        ASSERT_EQ(ui.boxes.size(), boxes + 1) << "no question on exit";
        EXPECT_EQ(ui.boxes.back().rfind(kUnsavedNotSaved, 0), 0u) << ui.boxes.back();
        EXPECT_TRUE(plat::QuitPending()) << "the save left the station unsaved";
    }
    // Terminate Program asks nothing and ends.
    void ExitWithoutQuestion() {
        if (List()->m_bModulDataWindow) Command(ui::ID_RETURN_TO_MAIN_MENU);
        const size_t boxes = ui.boxes.size();
        Command(ID_APP_EXIT);
        EXPECT_EQ(ui.boxes.size(), boxes) << ui.boxes.back();
        EXPECT_TRUE(plat::QuitPending());
    }

    // The end of one case: the files it wrote go, for the next case's start.
    void RemoveFiles() const {
        for (const char* name : {kStationFile, "plant.prj", "plantSlave1.rsx", "plantSlave2.rsx"}) std::filesystem::remove(Path(name));
    }

    std::string FileText(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The module's TAG in the device (section 0, bytes 2 to 33).
    void SetDeviceTag(uint8_t unit, int slot, const std::string& tag) {
        auto record = sim.GetRecord(unit, slot, 0);
        ASSERT_TRUE(record && record->size() >= 34);
        std::fill(record->begin() + 2, record->begin() + 34, 0);
        std::copy(tag.begin(), tag.end(), record->begin() + 2);
        record->resize(64);
        ASSERT_TRUE(sim.PutRecord(unit, slot, 0, *record));
    }

    // The comm unit's dialog from "Edit Comm Unit"; `edit` ends it.
    void EditCommUnit(CModulList* station, const std::function<void(plat::DialogDriver&)>& edit) {
        Select(station->GetHead());
        ui.OnDialog("Comm Unit Qel-" + std::string(station->GetHead()->GetDevice().Str()), edit);
        Command(ui::ID_FILE_EDIT_COMM_UNIT);
        EXPECT_GE(std::count_if(ui.events.begin(), ui.events.end(),
                                [](const std::string& e) { return e.rfind("dialog Comm Unit", 0) == 0; }),
                  1)
            << ::testing::PrintToString(ui.events);
    }
};

// Each change ends in the "*", the question on exit, and, on Yes, in the station file.
TEST_F(UnsavedFlow, EveryChangeOfAStationOutsideTheViewsMarksItUnsaved) {
    const struct Case {
        const char* what;
        std::function<void(CModulList*)> change;
        const char* inFile;  // a text the station file holds after Yes
    } cases[] = {
        {"OK of a module's data dialog with a changed TAG",
         [this](CModulList* station) {
             ui.OnDialog(kAmpCaption, [](plat::DialogDriver& d) {
                 d.SetText(dialogs::IDC_MD_TAG, "DIALOG-TAG");
                 d.Click(IDOK);
             });
             ui.AnswerBox(kUnsavedStoreQuestion, IDNO);
             DoubleClickRow(station->GetModulAtSlot(1));
         },
         "DIALOG-TAG"},
        {"OK of the comm unit's dialog with a changed TAG",
         [this](CModulList* station) {
             ui.AnswerBox(kUnsavedStoreQuestion, IDNO);
             EditCommUnit(station, [](plat::DialogDriver& d) {
                 d.SetText(commUnit::IDC_CU_TAG, "UNIT-TAG");
                 d.Click(IDOK);
             });
         },
         "UNIT-TAG"},
        {"load of a module from the comm unit in its dialog, then Cancel",
         [this](CModulList* station) {
             SetDeviceTag(1, 1, "DEVICE-TAG");
             Pump(5000);  // the polling has read the slots' type ids
             ui.OnDialog(kAmpCaption, [this](plat::DialogDriver& d) {
                 ui.OnDialog("Data Source", [](plat::DialogDriver& source) {
                     source.Click(dialogs::IDC_SOURCE_COMM_UNIT);
                     source.Click(IDOK);
                 });
                 d.Click(dialogs::IDC_MD_LOAD);
                 d.Click(IDCANCEL);
             });
             DoubleClickRow(station->GetModulAtSlot(1));
             EXPECT_EQ(station->GetModulAtSlot(1)->GetTagNo(), "DEVICE-TAG");
         },
         "DEVICE-TAG"},
        {"Load all from Comm Unit",
         [this](CModulList* station) {
             SetDeviceTag(1, 1, "LOADED-TAG");
             Command(ui::ID_RETURN_TO_MAIN_MENU);
             Select(station->GetHead());
             LoadAll();
             EXPECT_EQ(station->GetModulAtSlot(1)->GetTagNo(), "LOADED-TAG");
         },
         "LOADED-TAG"},
        {"import of a text file",
         [this](CModulList* station) {
             // The text file: the station with another TAG in slot 1, exported as it stands.
             Command(ui::ID_RETURN_TO_MAIN_MENU);
             ServeTextFile(*station);
             CModul* amp = station->GetModulAtSlot(1);
             const CString tag = amp->GetTagNo();
             amp->SetTagNo("IMPORTED-TAG");
             Command(ui::ID_RETURN_TO_MAIN_MENU);
             Select(station->GetHead());
             for (UINT command : {ui::ID_FILE_EXPORT_STATION, ui::ID_FILE_IMPORT_STATION}) {
                 ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); });
                 ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("station.txt").c_str()); });
                 if (command == ui::ID_FILE_IMPORT_STATION) {
                     amp->SetTagNo(tag);
                     station->ClearUnsavedFlags();
                     ASSERT_FALSE(Marked(station));
                 }
                 Command(command);
             }
             ASSERT_NE(station->GetModulAtSlot(1), nullptr);
             EXPECT_EQ(station->GetModulAtSlot(1)->GetTagNo(), "IMPORTED-TAG");
         },
         "IMPORTED-TAG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CModulList* station = SavedStation();
        ASSERT_NE(station, nullptr);
        ASSERT_FALSE(Marked(station)) << FilePane(station);
        ASSERT_EQ(FileText(kStationFile).find(c.inFile), std::string::npos);
        c.change(station);
        EXPECT_TRUE(station->IsModified());
        EXPECT_TRUE(Marked(station)) << FilePane(station);
        ExitSaving();
        EXPECT_NE(FileText("plantSlave1.rsx").find(c.inFile), std::string::npos);
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
        EndProgram();
        ui.unexpected.clear();
        RemoveFiles();
    }
}

// What changes nothing in the station leaves it saved: Terminate Program asks nothing.
TEST_F(UnsavedFlow, WhatChangesNothingLeavesTheStationSaved) {
    const struct Case {
        const char* what;
        std::function<void(CModulList*)> action;
    } cases[] = {
        {"OK of an untouched module data dialog",
         [this](CModulList* station) {
             ui.OnDialog(kAmpCaption, [](plat::DialogDriver& d) { d.Click(IDOK); });
             DoubleClickRow(station->GetModulAtSlot(1));
         }},
        {"Cancel of a module data dialog",
         [this](CModulList* station) {
             ui.OnDialog(kAmpCaption, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
             DoubleClickRow(station->GetModulAtSlot(1));
         }},
        {"OK of the untouched comm unit dialog",
         [this](CModulList* station) {
             EditCommUnit(station, [](plat::DialogDriver& d) { d.Click(IDOK); });
         }},
        {"Cancel of the comm unit dialog with a TAG typed",
         [this](CModulList* station) {
             EditCommUnit(station, [](plat::DialogDriver& d) {
                 d.SetText(commUnit::IDC_CU_TAG, "NOT-TAKEN");
                 d.Click(IDCANCEL);
             });
             EXPECT_NE(station->GetHead()->GetTagNo(), "NOT-TAKEN");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CModulList* station = SavedStation();
        ASSERT_NE(station, nullptr);
        c.action(station);
        EXPECT_FALSE(station->IsModified());
        EXPECT_FALSE(Marked(station)) << FilePane(station);
        ExitWithoutQuestion();
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
        EndProgram();
        ui.unexpected.clear();
        RemoveFiles();
    }
}

// A store into the comm unit writes the device, not the station file: a changed station stays
// unsaved after the module's store that its dialog offers and after Store all, the redundant
// pair's (which waits for both units to agree) too.
TEST_F(UnsavedFlow, AStoreIntoTheCommUnitLeavesAChangedStationUnsaved) {
    const struct {
        int address;
        int slot;
    } cases[] = {{1, 1}, {2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        CModulList* station = SavedStation(c.address);
        ASSERT_NE(station, nullptr);
        CModul* amp = station->GetModulAtSlot(c.slot);
        ASSERT_NE(amp, nullptr);
        ui.OnDialog(kAmpCaption, [](plat::DialogDriver& d) {
            d.SetText(dialogs::IDC_MD_TAG, "STORED-TAG");
            d.Click(IDOK);
        });
        ui.AnswerBox(kUnsavedStoreQuestion, IDYES);
        DoubleClickRow(amp);
        EXPECT_TRUE(Marked(station)) << "after the module's store";
        Command(ui::ID_RETURN_TO_MAIN_MENU);
        Select(station->GetHead());
        ui.AnswerBox(comm::texts::kRestartAfterDownload, IDOK);
        const size_t writes = sim.Journal().size();
        Command(comm::ID_STORE_ALL);
        EXPECT_GT(sim.Journal().size(), writes) << "nothing stored";
        EXPECT_TRUE(station->IsModified());
        EXPECT_TRUE(Marked(station)) << "after Store all";
        ExitSaving();
        EXPECT_NE(FileText("plantSlave" + std::to_string(c.address) + ".rsx").find("STORED-TAG"), std::string::npos);
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
        EndProgram();
        ui.unexpected.clear();
        RemoveFiles();
    }
}

// Saving removes the mark, and so does opening the station file, which brings the saved TAG back
// (a station of the project that is not connected: opening a file needs it offline).
TEST_F(UnsavedFlow, SavingOrOpeningTheStationFileRemovesTheMark) {
    ASSERT_TRUE(StartProgram());
    CModulList* station = AddStationWithOneModul();
    ASSERT_NE(station, nullptr);
    station->SetServiceBusAddress(1);
    Select(station->GetHead());
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path(kStationFile).c_str()); });
    Command(ui::ID_FILE_SAVE_STATION);
    ASSERT_FALSE(Marked(station)) << FilePane(station);
    auto editTag = [&](const char* tag) {
        EditCommUnit(station, [tag](plat::DialogDriver& d) {
            d.SetText(commUnit::IDC_CU_TAG, tag);
            d.Click(IDOK);
        });
        EXPECT_TRUE(Marked(station)) << tag;
    };
    editTag("SAVED-TAG");
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path(kStationFile).c_str()); });
    Command(ui::ID_FILE_SAVE_STATION);
    EXPECT_FALSE(Marked(station)) << FilePane(station);
    EXPECT_NE(FileText(kStationFile).find("SAVED-TAG"), std::string::npos);

    editTag("DROPPED-TAG");
    ui.AnswerBox(kUnsavedNotSaved, IDNO);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path(kStationFile).c_str()); });
    Command(ui::ID_FILE_OPEN_STATION);
    CModulList* opened = StationAt(1);
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->GetHead(), nullptr);
    EXPECT_EQ(opened->GetHead()->GetTagNo(), "SAVED-TAG");
    EXPECT_FALSE(opened->IsModified());
    EXPECT_FALSE(Marked(opened)) << FilePane(opened);
    ExitWithoutQuestion();
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
