#pragma once
// Shared by the tests of the module data dialogs: a QApplication, the virtual clock, a main
// window that records every message the dialogs send it, the scripted test driver, the
// application state, the module families and a station of a comm unit and switch amplifiers.
// The frame variant adds the test frame's store and points the application state at it.

#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogKit/DialogLogic.h"
#include "model/AppState.h"
#include "model/Channel.h"
#include "model/MirexFile.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "modules/Registration.h"
#include "platform/ui/App.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TestDriver.h"
#include "testing/FdtModelFixture.h"
#include "testing/FrameFixture.h"
#include "testing/platform/MainRecorder.h"
#include "testing/platform/QtTestEnvironment.h"
#include "testing/platform/ScriptedUi.h"
#include "testing/platform/VirtualClock.h"
#include "users/AccessLevel.h"

namespace dlgs {

inline testing::Environment* const kQtEnvironment = testing::AddGlobalTestEnvironment(
    new qz::testing::QtTestEnvironment<QApplication>([] { plat::FlushDestroyedWindows(); }));

inline std::filesystem::path OutputDir() { return qz::testing::TestOutputDir("dialogs"); }

using Sent = plat::SentMessage;

// The window scaffolding of every dialog test: clean message queue, virtual clock, the test
// driver, the recording main window, a counted error beep and an access level that allows
// saving.
class DialogScope {
public:
    DialogScope();
    ~DialogScope();
    DialogScope(const DialogScope&) = delete;
    DialogScope& operator=(const DialogScope&) = delete;

    plat::VirtualClock clock{1000};
    plat::ScopedInstall<plat::IClock> useClock{plat::g_clock, clock};
    plat::ScriptedUi ui{[](const std::string& problem) { ADD_FAILURE() << problem; }};
    CWinApp application{"StationDtm"};
    plat::MainRecorder main;
    int beeps = 0;
    app::BeepFunction previousBeep;
};

// The texts of the message boxes that opened, in order.
std::vector<std::string> Boxes(const plat::ScriptedUi& ui);

// A comm unit of the type code (slot 0) and the modules of the codes in the slots given.
CModul0* BuildStation(CModulList& station, int commUnitTyp, const std::vector<std::pair<int, int>>& slotAndTyp);

std::string ReadFile(const std::filesystem::path& path);

// Every dialog test: its own application state (stand-alone, Runswap off), the module families,
// the window scaffolding, a station with a Qel PROFIBUS comm unit, a two-channel switch
// amplifier in slot 3 and a three-channel one in slot 4, and a folder for files (also the
// folder of the default-data file).
template <class Fixture>
class DialogTest : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        state.SetStandalone(TRUE);
        state.SetRunswapEnabled(FALSE);
        unit = BuildStation(station, 8105, {{3, 1101}, {4, 1102}});
        amp2 = station.GetModulAtSlot(3);
        amp3 = station.GetModulAtSlot(4);
        amp2->ClearModified();
        amp3->ClearModified();
        dir = OutputDir() / "files" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        CMirexFile::SetWindowsDir(CString(dir.string().c_str()) + "/");
    }
    void TearDown() override {
        CMirexFile::SetWindowsDir("");
        station.DeleteAll();
        Fixture::TearDown();
    }
    CBinChannel& Bin(CModul* modul, int index) { return *static_cast<CBinChannel*>(modul->GetChannel(index)); }
    void GoOnline() { station.SetOnlineState(CModulList::kOnline); }
    // A module of the type code in the slot, not modified.
    CModul* Add(int slot, int typ) {
        POSITION pos = nullptr;
        CModul* modul = station.CreateModul(typ, pos, FALSE);
        if (modul == nullptr) return nullptr;
        modul->SetSlot(slot);
        station.SortBySlot();
        modul->ClearModified();
        return modul;
    }
    // Runs the dialog class on the module with the handler (focus on OK).
    template <class Dialog>
    INT_PTR RunDialog(CModul* modul, std::function<void(plat::DialogDriver&)> handler) {
        ui.OnDialog(std::move(handler));
        Dialog dialog(nullptr, nullptr, &station, modul, nullptr, IDOK);
        const INT_PTR result = dialog.DoModal();
        plat::DispatchPending();
        return result;
    }

    model::DefaultAppState state;
    plat::ScopedInstall<model::IAppState> useState{model::g_appState, state};
    modules::ScopedModulFamilies families;
    DialogScope scope;
    plat::ScriptedUi& ui = scope.ui;
    plat::MainRecorder& main = scope.main;
    CModulList station;
    CModul0* unit = nullptr;
    CModul* amp2 = nullptr;
    CModul* amp3 = nullptr;
    std::filesystem::path dir;
};

using StandaloneTest = DialogTest<qz::testing::FdtModelFixture>;

// Frame tests: the test frame's store and the application state pointing at it (a
// configuration application unless the test changes it).
class FrameTest : public DialogTest<qz::testing::FrameFixture> {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        state.SetStandalone(FALSE);
        state.SetFdtContext(Context());
        state.SetInstanceID(CString(Id().c_str()));
        state.SetFdtApplication(0x02);
        // The frame has kept the station's parameters before (the first write creates them).
        Store().SetCreateOnValueWrite(true);
    }
    void TearDown() override {
        state.SetFdtContext(nullptr);
        DialogTest::TearDown();
    }
};

}  // namespace dlgs
