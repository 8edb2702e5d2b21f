#pragma once
// Shared by the tests of the comm unit's dialogs: a QApplication, the virtual clock, a main
// window that records the messages the dialogs send it, a host that records what the dialogs
// ask of the frame, and a station built of a real comm unit and stand-in I/O modules. The
// frame variant adds the test frame's store and points the application state at it.

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "users/AccessLevel.h"
#include "commUnit/CommUnitDlg.h"
#include "commUnit/CommUnitHost.h"
#include "model/AppState.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulListNotify.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/ui/App.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TestDriver.h"
#include "testing/FdtModelFixture.h"
#include "testing/FrameFixture.h"
#include "testing/StandInFamily.h"
#include "testing/platform/MainRecorder.h"
#include "testing/platform/QtTestEnvironment.h"
#include "testing/platform/ScriptedUi.h"
#include "testing/platform/VirtualClock.h"

namespace cutest {

inline testing::Environment* const kQtEnvironment = testing::AddGlobalTestEnvironment(
    new qz::testing::QtTestEnvironment<QApplication>([] { plat::FlushDestroyedWindows(); }));

inline std::filesystem::path OutputDir() { return qz::testing::TestOutputDir("commUnit"); }

// The main window that records every message the dialogs send it.
using Sent = plat::SentMessage;
using MainRecorder = plat::MainRecorder;

// What the dialogs ask of the frame.
class HostRecorder : public commUnit::ICommUnitHost {
public:
    CStationList* stations = nullptr;
    CWnd* listView = nullptr;
    std::vector<std::string> titles;
    std::vector<BOOL> printRedundancy;
    std::vector<CModulList*> commandsF1;

    CStationList* GetStationList() override { return stations; }
    CWnd* GetListView() override { return listView; }
    void UpdateFrameTitle(const CString& prefix) override { titles.push_back(prefix.Str()); }
    void SetPrintRedundancy(BOOL redundant) override { printRedundancy.push_back(redundant); }
    BOOL WriteCommandF1(CModulList* station) override {
        commandsF1.push_back(station);
        return TRUE;
    }
};

// The model's notifications sent to the main window as the frame sends them (WM_USER+9).
class NotifyByMessage : public model::IMainWindowNotify {
public:
    explicit NotifyByMessage(CWnd& main) : m_main(main) {}
    void ObjectDeleting(CObject* object) override { Send(commUnit::kObjectDeleting, object); }
    void ModulChanged(CModul* modul) override { Send(commUnit::kObjectChanged, static_cast<CObject*>(modul)); }

private:
    void Send(WPARAM kind, CObject* object) { m_main.SendMessage(commUnit::WM_MAIN_OBJECT_CHANGED, kind, reinterpret_cast<LPARAM>(object)); }
    CWnd& m_main;
};

// The window scaffolding of every dialog test: clean message queue, virtual clock, the test
// driver, the main window, the host and an access level that allows saving.
class DialogScope {
public:
    DialogScope() {
        plat::ResetMessageQueue();
        main.CreateEx(0, nullptr, "main", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0);
        application.m_pMainWnd = &main;
        app::g_userSession.Get().SetAccessLevel(app::kLevelSupervisor);
    }
    ~DialogScope() {
        app::g_userSession.Get().SetAccessLevel(app::kLevelMonitor);
        application.m_pMainWnd = nullptr;
        main.DestroyWindow();
        plat::ResetMessageQueue();
        plat::FlushDestroyedWindows();
    }
    DialogScope(const DialogScope&) = delete;
    DialogScope& operator=(const DialogScope&) = delete;

    plat::VirtualClock clock{1000};
    plat::ScopedInstall<plat::IClock> useClock{plat::g_clock, clock};
    plat::ScriptedUi ui{[](const std::string& problem) { ADD_FAILURE() << problem; }};
    CWinApp application{"StationDtm"};
    MainRecorder main;
    NotifyByMessage notify{main};
    plat::ScopedInstall<model::IMainWindowNotify> useNotify{model::g_mainWindowNotify, notify};
    HostRecorder host;
    plat::ScopedInstall<commUnit::ICommUnitHost> useHost{commUnit::g_commUnitHost, host};

    // The handler of the dialog, which first queues the answers to the message boxes that the
    // dialog will show.
    std::function<void(plat::DialogDriver&)> Answering(std::function<void(plat::DialogDriver&)> handler) {
        return [this, handler](plat::DialogDriver& d) {
            for (int answer : answers) ui.AnswerMessageBox(answer);
            answers.clear();
            handler(d);
        };
    }
    std::vector<int> answers;
};

// A station of the line: its comm unit of the type code (slot 0) and stand-in I/O modules in
// the slots given, each drawing the power given.
struct ModulSpec {
    int slot;
    float p5V4 = 0.0f;
    float p12V = 0.0f;
};

inline CModul0* BuildStation(CModulList& station, int typ, BOOL zun, const std::vector<ModulSpec>& modules = {}) {
    POSITION pos = nullptr;
    auto* unit = static_cast<CModul0*>(station.CreateModul(typ, pos, zun));
    for (const ModulSpec& m : modules) {
        auto* modul = new qz::testing::CStandInModul();
        modul->SetSlot(m.slot);
        modul->SetPower(m.p5V4, m.p12V);
        station.AddTail(modul);
    }
    station.SortBySlot();
    return unit;
}

inline std::vector<int> Slots(const CModulList& station) {
    std::vector<int> found;
    for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) found.push_back(station.GetNext(pos)->GetSlot());
    return found;
}

// The texts of the message boxes that opened, in order.
inline std::vector<std::string> Boxes(const plat::ScriptedUi& ui) {
    std::vector<std::string> boxes;
    for (const std::string& e : ui.Events()) {
        if (e.rfind("message box ", 0) == 0) boxes.push_back(e.substr(12));
    }
    return boxes;
}

// What every dialog test has beside its fixture: its own application state (Runswap off), the
// stand-in families and the window scaffolding.
template <class Fixture>
class DialogTest : public Fixture {
protected:
    model::DefaultAppState state;
    plat::ScopedInstall<model::IAppState> useState{model::g_appState, state};
    qz::testing::ScopedStandInFamilies families;
    DialogScope scope;
    plat::ScriptedUi& ui = scope.ui;
    std::vector<int>& answers = scope.answers;
    std::function<void(plat::DialogDriver&)> Answering(std::function<void(plat::DialogDriver&)> handler) {
        return scope.Answering(std::move(handler));
    }
};

// Stand-alone tests: FdtModel registered (the modules need it).
class StandaloneTest : public DialogTest<qz::testing::FdtModelFixture> {
protected:
    void SetUp() override {
        FdtModelFixture::SetUp();
        state.SetStandalone(TRUE);
        state.SetRunswapEnabled(FALSE);
    }
};

// Frame tests: the test frame's store and the application state pointing at it.
class FrameTest : public DialogTest<qz::testing::FrameFixture> {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        state.SetStandalone(FALSE);
        state.SetRunswapEnabled(FALSE);
        state.SetFdtContext(Context());
        state.SetInstanceID(CString(Id().c_str()));
        state.SetFdtApplication(0x02);
    }
    void TearDown() override {
        state.SetFdtContext(nullptr);
        FrameFixture::TearDown();
    }
};

}  // namespace cutest
