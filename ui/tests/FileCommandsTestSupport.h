#pragma once
// The file command tests: the main window after a stand-alone start with stand-in modules that
// write records of their own, a temporary folder, the scripted test driver, the comm unit's
// dialog recorded, and helpers to build stations, pick rows and send commands.

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "model/MirexFile.h"
#include "model/Modul0.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "model/tests/MirexFileTestSupport.h"
#include "testing/platform/ScriptedUi.h"
#include "ui/FileCommandIds.h"
#include "ui/tests/AppTestSupport.h"

namespace filecmdtest {

using qz::testing::CStandInModul;
using qz::testing::ScopedStandInFamilies;

// The comm unit's parameter dialog, recorded: the station it was opened for each time.
class RecordedCommUnitDialogs : public model::ICommUnitDialogs {
public:
    void ShowStatus(CWnd*, BYTE*, CModul0&) override {}
    void EditCommUnit(CWnd*, CModulList* station, CModul0& unit, int, BOOL) override {
        stations.push_back(station);
        units.push_back(&unit);
    }
    std::vector<CModulList*> stations;
    std::vector<CModul0*> units;
};

class FileCommandsTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        families.WriteOwnRecords(true);
        StartApplication();
        frame = app->Frame();
        ASSERT_NE(frame, nullptr);
        tree = frame->GetLeftPane();
        list = frame->GetRightPane();
        ASSERT_NE(list, nullptr);
    }
    // Stand-alone; the frame-mode tests start as a frame's object instead.
    virtual void StartApplication() { ASSERT_TRUE(Start({})); }
    void TearDown() override {
        if (app != nullptr) Exit();
        plat::FlushDestroyedWindows();
    }

    CStationList& Project() { return *app->GetDocument()->GetStationList(); }
    std::string Path(const std::string& name) const { return dir / name; }

    // A station at the head of the project: a comm unit (code, TAG, service-bus address) and
    // stand-ins of the codes in the slots, marked saved.
    CModulList* AddStation(int address, const char* tag, std::vector<std::pair<int, int>> slotsAndCodes = {{1, 1101}},
                           int commUnitCode = 8105) {
        CModulList* station = Project().AddNewStation();
        auto* unit = new CModul0(FALSE);
        unit->SetTyp(WORD(commUnitCode));
        unit->SetTagNo(tag);
        unit->SetPcBusAddress(address);
        station->AddHead(unit);
        station->SetUnitAddress(address);
        station->SetZun(unit->IsZun());
        station->SetServiceBusAddress(address);
        for (const auto& [slot, code] : slotsAndCodes) AddModul(*station, slot, code, "");
        station->ClearUnsavedFlags();
        return station;
    }
    // Takes the station out of the project and deletes it (the views forget it first).
    void DropStation(CModulList* station) {
        CStation* object = Project().FindStationOfModul(station->GetHead());
        frame->ObjectDeleting(object);
        Project().RemoveStation(station);
        delete object;
        frame->UpdateViews(0);
    }
    static CModul& AddModul(CModulList& station, int slot, int code, const char* tag) {
        CModul* modul = model::BuildModul(code);
        EXPECT_NE(modul, nullptr) << code;
        modul->SetSlot(WORD(slot));
        modul->SetTagNo(tag);
        station.AddTail(modul);
        return *modul;
    }
    // The tree selects the project's first station.
    void SelectFirstStation() { frame->UpdateViews(kUpdateViewsSelectFirstStation); }
    void Command(UINT id) { list->SendMessage(WM_COMMAND, id); }
    void SelectRows(std::initializer_list<int> rows) {
        CListCtrl& ctrl = list->GetListCtrl();
        for (int row : rows) ctrl.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    // The modules in list order as "code/slot/TAG".
    static std::vector<std::string> Describe(const CModulList& station) {
        std::vector<std::string> out;
        for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) {
            const CModul* modul = station.GetNext(pos);
            out.push_back(std::to_string(modul->GetTyp()) + "/" + std::to_string(modul->GetSlot()) + "/" +
                          modul->GetTagNo().Str());
        }
        return out;
    }
    // A message box whose text holds `part`, answered.
    void ExpectBox(const std::string& part, int answer) {
        ui.OnMessageBox([part, answer](plat::MessageBoxDriver& box) {
            EXPECT_NE(box.Text().Str().find(part), std::string::npos) << box.Text().Str();
            box.Press(answer);
        });
    }
    using Boxes = std::vector<std::pair<std::string, int>>;
    // Message boxes expected in this order (text part, answer).
    void ExpectBoxes(const Boxes& boxes) {
        for (const auto& [part, answer] : boxes) ExpectBox(part, answer);
    }
    // The separator dialog, answered with the item of the separator.
    void ChooseSeparator(const char* item) {
        ui.OnDialog([item](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), CString("Export / Import"));
            EXPECT_TRUE(d.Select(1727, item)) << item;
            d.Click(IDOK);
        });
    }

    plat::ScriptedUi ui{[](const std::string& m) { ADD_FAILURE() << m; }};
    ScopedStandInFamilies families;
    RecordedCommUnitDialogs dialogs;
    plat::ScopedInstall<model::ICommUnitDialogs> installDialogs{model::g_commUnitDialogs, dialogs};
    filetest::TempDir dir;
    CMainFrame* frame = nullptr;
    CLeftView* tree = nullptr;
    CQelRemoteDTMView* list = nullptr;
};

}  // namespace filecmdtest
