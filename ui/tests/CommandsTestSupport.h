#pragma once
// Shared by the tests of the main window's commands: a fake spawn service, a station of the
// stand-in family, the update-rule fixture with its modes and station kinds, and a started
// stand-alone program whose settings the test gives.

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "commUnit/SmallDialogs.h"
#include "commUnit/StatusDisplay.h"
#include "model/BkParameter.h"
#include "model/Channel.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/base/Spawn.h"
#include "platform/registry/Registry.h"
#include "platform/ui/CmdTarget.h"
#include "platform/ui/Print.h"
#include "testing/platform/ScriptedMessageBoxes.h"
#include "testing/platform/ScriptedUi.h"
#include "ui/MainFrameCommands.h"
#include "ui/tests/AppTestSupport.h"

namespace cmdtest {

using model::ModulClass;
using qz::testing::CStandInModul;
using qz::testing::ScopedStandInFamilies;
using shelltest::ShellTest;

// Records what would be started; Start answers startError, Run answers runResult.
class FakeSpawner : public plat::ISpawner {
public:
    // waited tells the two entry points apart: true for Run, false for Start.
    struct Call {
        std::string program;
        std::vector<std::string> args;
        bool waited;
    };
    int Start(const std::string& program, const std::vector<std::string>& args) override {
        calls.push_back({program, args, false});
        return startError;
    }
    int Run(const std::string& program, const std::vector<std::string>& args, int* error) override {
        // The call is recorded before the outcome is decided, so a launch made to fail is listed
        // too.
        calls.push_back({program, args, true});
        if (error != nullptr) *error = runError;
        // A nonzero runError wins over runResult: with runError 2 and runResult 7 the caller gets
        // -1 and 2 in *error. With runError 0 it gets 7, and *error is set to 0.
        return runError != 0 ? -1 : runResult;
    }
    std::vector<Call> calls;
    int startError = 0;
    int runError = 0;
    int runResult = 0;
};

// A station of the project: a comm unit of the type code and two switch amplifiers.
inline CModulList* MakeStation(CStationList& project, int typ, bool zun = false) {
    CModulList* station = project.AddNewStation();
    POSITION pos = nullptr;
    CModul* unit = station->CreateModul(typ, pos, zun ? TRUE : FALSE);
    // A fatal assertion can't be used in a function that returns a value, so a null module is only
    // recorded as a failure and the building goes on.
    EXPECT_NE(unit, nullptr);
    for (int slot = 1; slot <= 2; ++slot) {
        CModul* modul = station->CreateModul(1101, pos, FALSE);
        EXPECT_NE(modul, nullptr);
        if (modul != nullptr) modul->SetSlot(slot);
        if (auto* standIn = dynamic_cast<CStandInModul*>(modul)) standIn->SetChannels(2, 0).SetWidth(1);
    }
    return station;
}

// The update rules as a table.

enum StationKind { kNoStation,
                   // Station has no branch for this kind: a station fresh from MakeStation counts
                   // as offline.
                   kOffline,
                   kOnline,
                   kLocked,
                   kModbus,
                   kModbusTcp,
                   kFw5,
                   kFw6,
                   kFailed };  // a state below 0 other than offline

// Context copies these values one to one. The application mode is held apart from the FDT
// application, since observation also exists stand-alone: kObservation has 0 and 1, kObserve 0x20
// and 0x20.
struct Mode {
    const char* name;
    BOOL standalone;
    int fdtApplication;
    int applicationMode;
};
constexpr Mode kStandalone{"stand-alone", TRUE, 0, 0};
constexpr Mode kObservation{"observation", TRUE, 0, 1};
constexpr Mode kConfigure{"frame 0x02", FALSE, 0x02, 0};
constexpr Mode kParameterize{"frame 0x04", FALSE, 0x04, 0};
constexpr Mode kDiagnose{"frame 0x08", FALSE, 0x08, 0};
constexpr Mode kObserve{"frame 0x20", FALSE, 0x20, 0x20};
constexpr Mode kDocument{"frame 0x40", FALSE, 0x40, 0};

class FrameCommandRules : public ::testing::Test {
protected:
    CModulList* Station(StationKind kind) {
        if (kind == kNoStation) return nullptr;
        // Only the two Modbus kinds change the type code; the other kinds are all 8103 and differ
        // in the state set below.
        const int typ = kind == kModbus ? 8107 : kind == kModbusTcp ? 8111
                                                                    : 8103;
        CModulList* s = MakeStation(project, typ, true);
        if (kind == kOnline) s->SetOnlineState(0);
        // The constant is too big for a positive int; the cast turns it into -2146041855, which is
        // the state below 0 this kind needs.
        if (kind == kFailed) s->SetOnlineState(int(0x80160001));
        if (kind == kLocked) s->AddDataLocked(1);
        if (kind == kFw5) s->SetFwMajor(5);
        if (kind == kFw6) s->SetFwMajor(6);
        s->GetCommUnit()->GetBkParameter1()->SetBus(2);
        return s;
    }
    // A fresh project holding the station of the kind, in the mode at the access level.
    ui::CommandContext Context(const Mode& mode, int level, StationKind kind) {
        // Emptying the project first leaves it with one station at most. A context kept from an
        // earlier call points to a station that is no longer in the project.
        project.DeleteAll();
        ui::CommandContext context;
        context.standalone = mode.standalone;
        context.fdtApplication = mode.fdtApplication;
        context.applicationMode = mode.applicationMode;
        context.accessLevel = level;
        context.station = Station(kind);
        context.project = &project;
        return context;
    }
    // Declared before the project, so the project and its modules are destroyed while the family
    // is still registered.
    ScopedStandInFamilies families{{ModulClass::SwitchAmp2}};
    CStationList project;
};

class FrameCommandsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // mkdtemp writes the unique suffix into this buffer, so it has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/qz-cmds-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // A test may never have started the program, or may have got no main window; then there is
        // nothing to exit.
        if (app != nullptr && app->Frame() != nullptr) Exit();
        std::filesystem::remove_all(dir);
    }
    // Starts stand-alone with the settings of section "Help" and "HIMA" ("name=value" lines).
    void StartWith(const std::string& helpLines, const std::string& himaLines = "") {
        const std::string help = RegLines(helpLines);
        const std::string hima = RegLines(himaLines);
        // Both sections go in one call because WriteSettings truncates the file: a second call
        // would wipe the first section.
        SetUserSettings({{"Help", help.c_str()}, {"HIMA", hima.c_str()}});
        ASSERT_TRUE(Start({}));
        frame = app->Frame();
        ASSERT_NE(frame, nullptr);
    }
    static std::string RegLines(const std::string& lines) {
        std::string out;
        size_t start = 0;
        while (start < lines.size()) {
            size_t end = lines.find('\n', start);
            const std::string line = lines.substr(start, end - start);
            // The first '=' splits the line, so a value may contain more of them: "Path=a=b"
            // becomes "Path"="a=b" with both halves quoted.
            const size_t eq = line.find('=');
            out += "\"" + line.substr(0, eq) + "\"=\"" + line.substr(eq + 1) + "\"\n";
            start = end + 1;
        }
        return out;
    }
    CModulList* AddStation(int typ) {
        CModulList* station = MakeStation(*app->GetDocument()->GetStationList(), typ);
        // The flag selects the first station, so the check below suits a project that held no
        // station before this one.
        frame->UpdateViews(kUpdateViewsSelectFirstStation);
        EXPECT_EQ(frame->GetActiveModulList(), station);
        return station;
    }
    // The parameter hides the fixture's own boxes, so the caller says which recorder is read.
    std::vector<std::string> Texts(const plat::ScriptedMessageBoxes& boxes) const {
        std::vector<std::string> texts;
        for (const auto& r : boxes.Requests()) texts.push_back(r.text.Str());
        return texts;
    }
    static std::string Text(UINT id) {
        CString s;
        s.LoadString(id);
        return s.Str();
    }
    // The station's two modules: the first with line-fault detection on in both channels, the
    // second with it off in channel 0.
    static std::pair<CModul*, CModul*> TwoModulesWithLfd(CModulList* station) {
        POSITION pos = station->GetHeadPosition();
        // Steps over the head of the list, the comm unit that MakeStation creates first.
        station->GetNext(pos);
        CModul* first = station->GetNext(pos);
        CModul* second = station->GetNext(pos);
        first->GetChannel(0)->SetLfdOn(1);
        first->GetChannel(1)->SetLfdOn(1);
        second->GetChannel(0)->SetLfdOn(0);
        return {first, second};
    }
    // The modules whose tag the store got ("M01" ...), in order.
    static std::vector<std::string> StoreWrites(const qz::testing::TestFrame& f) {
        std::vector<std::string> out;
        for (const std::string& line : f.store->JournalLines()) {
            const size_t at = line.find("TagNo=");
            // Takes the three characters right before "TagNo=": in "xM01TagNo=5" the match is at 4
            // and the result is "M01". The test for 3 keeps the unsigned subtraction from wrapping
            // around.
            if (at != std::string::npos && at >= 3) out.push_back(line.substr(at - 3, 3));
        }
        return out;
    }
    void Touch(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "%PDF";
    }

    ScopedStandInFamilies families{{ModulClass::SwitchAmp2}};
    FakeSpawner spawner;
    // Declared after spawner, so the global is released before the fake it refers to is destroyed.
    plat::ScopedInstall<plat::ISpawner> useSpawner{plat::g_spawner, spawner};
    plat::ScriptedMessageBoxes boxes{[](const std::string& m) { ADD_FAILURE() << m; }};
    std::string dir;
    CMainFrame* frame = nullptr;
};

}  // namespace cmdtest
