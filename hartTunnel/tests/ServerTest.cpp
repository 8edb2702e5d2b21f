// HartTunnel's server module in this process: the command line, the references, the target list,
// the idle end on the virtual clock, the registration with the frame (in this process and from
// the built library, activated by class id), and the library's unload answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <fstream>

#include "fdt/FrameRegistry.h"
#include "hartTunnel/Program.h"
#include "hartTunnel/tests/CommunicationSupport.h"
#include "testing/FakeRegisterComp.h"

namespace hart::testing {
namespace {

using qz::testing::FakeRegisterComp;

TEST(HartTunnelCommandLine, SwitchesInAnyCaseBehindEitherCharacterAndNothingAfter) {
    const struct {
        const char* line;
        ProgramAction action;
    } cases[] = {
        {"RegServer", ProgramAction::RunServer},  // no switch character
        {"/RegServer", ProgramAction::RegServer},
        {"-regserver", ProgramAction::RegServer},
        {"-REGSERVER", ProgramAction::RegServer},
        {"/UnregServer", ProgramAction::UnregServer},
        {"-unregSERVER", ProgramAction::UnregServer},
        {"/RegServer now", ProgramAction::RunServer},  // text after the switch
        {"-UnregServer -x", ProgramAction::RunServer},
        {"-x -RegServer", ProgramAction::RegServer},  // the last switch reaches the end
        {"-Embedding", ProgramAction::RunServer},
        {"", ProgramAction::RunServer},
        {"/Reg Server", ProgramAction::RunServer},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCommandLine(c.line), c.action) << "'" << c.line << "'";
    char program[] = "harttunnel";
    char first[] = "-x";
    char second[] = "/unregserver";
    char* argv[] = {program, first, second, nullptr};
    EXPECT_EQ(ParseCommandLine(3, argv), ProgramAction::UnregServer);
}

class ServerModuleTest : public HartFrameTest {};

// References start at 2 after every setup and are never reused; targets are found by station
// (case-sensitive) and kind, the first in list order; removal hands the target back once.
TEST_F(ServerModuleTest, ReferencesAndTheTargetList) {
    CExeModule& module = TheModule();
    module.Setup();
    EXPECT_EQ(module.NextComRef(), 2);
    EXPECT_EQ(module.NextComRef(), 3);
    EXPECT_EQ(module.NextComRef(), 4);
    module.Setup();
    EXPECT_EQ(module.NextComRef(), 2);

    HartStation& station = AddStation(1);
    const std::string device = AddHartDevice(station, 3, 1, "PT-101");
    auto make = [&](int32_t kind) {
        std::unique_ptr<CConnect> connection;
        EXPECT_EQ(CConnect::Create(Request(foConnectRequest, device), connection), S_OK);
        auto target = std::make_shared<CTarget>(frame->context, std::move(connection),
                                                plat::Utf16FromUtf8(station.id));
        target->SetKind(kind);
        return target;
    };
    const auto regular = make(CTarget::kRegular);
    const auto parallel = make(CTarget::kParallel);
    const auto second = make(CTarget::kRegular);
    module.AddTarget(regular);
    module.AddTarget(parallel);
    module.AddTarget(second);
    const std::u16string id = plat::Utf16FromUtf8(station.id);
    std::shared_ptr<CTarget> found;
    ASSERT_TRUE(module.m_FindTargetWithRioInstanceID(id, CTarget::kParallel, found));
    EXPECT_EQ(found, parallel);
    ASSERT_TRUE(module.m_FindTargetWithRioInstanceID(id, CTarget::kRegular, found));
    EXPECT_EQ(found, regular) << "the first in list order";
    std::u16string upper = id;
    for (char16_t& c : upper) c = char16_t(std::toupper(c));
    found = nullptr;
    if (upper != id) {
        EXPECT_FALSE(module.m_FindTargetWithRioInstanceID(upper, CTarget::kRegular, found));
    }
    EXPECT_FALSE(module.m_FindTargetWithRioInstanceID(id, 3, found));
    EXPECT_EQ(found, nullptr) << "the out value stays";
    EXPECT_EQ(module.RemoveTarget(regular.get()), regular);
    EXPECT_EQ(module.RemoveTarget(regular.get()), nullptr);
    ASSERT_TRUE(module.m_FindTargetWithRioInstanceID(id, CTarget::kRegular, found));
    EXPECT_EQ(found, second);
    module.Term();
    EXPECT_EQ(module.TargetCount(), 0u);
}

// The idle end: 5000 ms on the clock without a lock, counted from the start and from every fall
// of the lock count to zero; a lock held keeps the server.
TEST(HartTunnelIdleEnd, EndsFiveSecondsAfterTheLastLockRestartedByANewOne) {
    plat::VirtualClock clock{0};
    clock.SetThreaded(true);
    plat::ScopedInstall<plat::IClock> install{plat::g_clock, clock};
    plat::com::ComModule module(nullptr, 0, nullptr);
    std::atomic<uint64_t> quitAt{0};
    std::atomic<bool> busy{false};
    CShutdownMonitor monitor(
        module, [&] { return module.GetLockCount() == 0 && !busy; }, [&] { quitAt = clock.TickMs(); });
    const auto one = [] { return size_t(1); };
    auto runTo = [&](uint64_t tick) { clock.Run(tick - clock.TickMs(), one); };

    module.Lock();
    runTo(12000);
    EXPECT_FALSE(monitor.HasQuit()) << "a lock keeps the server";
    module.Unlock();  // at 12000
    runTo(15000);
    module.Lock();
    module.Unlock();  // at 15000: the idle time starts anew
    runTo(19000);
    EXPECT_FALSE(monitor.HasQuit());
    // The monitor's thread ends once it has quit; what it noted is looked at, not its flag, which
    // stands a little before.
    ASSERT_TRUE(clock.RunUntil([&] { return quitAt != 0; }, [&] { return size_t(quitAt != 0 ? 0 : 1); }, 10000));
    EXPECT_TRUE(monitor.HasQuit());
    // 5000 ms after the last unlock (the monitor may see an unlock one wait late).
    EXPECT_GE(quitAt, 20000u);
    EXPECT_LE(quitAt, 25000u);

    plat::com::ComModule fresh(nullptr, 0, nullptr);
    std::atomic<uint64_t> freshQuit{0};
    const uint64_t start = clock.TickMs();
    CShutdownMonitor never(fresh, [] { return true; }, [&] { freshQuit = clock.TickMs(); });
    ASSERT_TRUE(clock.RunUntil([&] { return freshQuit != 0; }, [&] { return size_t(freshQuit != 0 ? 0 : 1); }, 10000));
    EXPECT_EQ(freshQuit - start, 5000u) << "a server where no object ever came ends too";
}

class RegisterTest : public HartFrameTest {
protected:
    void SetUp() override {
        HartFrameTest::SetUp();
        component = qz::testing::NewObject<FakeRegisterComp>();
        ASSERT_EQ(CHFBCommunication::CreateInstance(IFbCommunication::iid, reinterpret_cast<void**>(&comm)), S_OK);
    }
    void TearDown() override {
        if (component) component->Uninstall();
        component = nullptr;
        comm = nullptr;
        HartFrameTest::TearDown();
    }
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> lines;
        for (const auto& [level, text] : output.Lines())
            if (text.find("***") != std::string::npos) lines.push_back(text);
        return lines;
    }

    qz::testing::FakeRegisterCompPtr component;
    IFbCommunicationPtr comm;
};

const std::string kInfo =
    "name=HartTunnel description=Mirex Qel/Zun Remote I/O: HART communication module  vendor=Mirex GmbH "
    "version=1, 0, 1, 0 date=";

TEST_F(RegisterTest, RegistersAndUnregistersTheHartCommunication) {
    ASSERT_EQ(component->Install(), S_OK);
    EXPECT_EQ(comm->raw_Register(), S_OK);
    const auto calls = component->Calls().Of("RegisterCommunication");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].descriptor, "category=3 name=Mirex HartTunnel");
    // No program beside the test: no date.
    EXPECT_EQ(calls[0].info, kInfo);
    EXPECT_EQ(calls[0].classId, plat::com::GuidToString(CLSID_HFBCommunication));
    EXPECT_EQ(calls[0].classId.front(), '{');
    EXPECT_FALSE(calls[0].handleGiven);
    EXPECT_EQ(component->Communications(), std::vector<std::string>{"Mirex HartTunnel"});

    EXPECT_EQ(comm->raw_Unregister(), S_OK);
    const auto removed = component->Calls().Of("UnregisterCommunication");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].descriptor, "category=3 name=Mirex HartTunnel");
    EXPECT_TRUE(component->Communications().empty());
    EXPECT_TRUE(ErrorLines().empty());
}

// The debugger output of both calls: the exit lines end in a bare line feed; the
// unregistration's entry line is of the protocol level and goes to the dump file only.
TEST_F(RegisterTest, EntryAndExitLinesOfBothCalls) {
    ASSERT_EQ(component->Install(), S_OK);
    using Lines = std::vector<std::pair<unsigned, std::string>>;
    const struct Case {
        const char* what;
        std::function<HRESULT()> call;
        Lines lines;
    } cases[] = {
        {"register",
         [&] { return comm->raw_Register(); },
         {{1u, "--> Start of function 'CHFBCommunication::raw_Register'\r\n"},
          {1u, "<-- End of function 'CHFBCommunication::raw_Register'\n"}}},
        {"unregister", [&] { return comm->raw_Unregister(); }, {{1u, "<-- End of function 'CHFBCommunication::raw_Unregister'\n"}}},
    };
    for (const Case& c : cases) {
        output.Clear();
        EXPECT_EQ(c.call(), S_OK) << c.what;
        EXPECT_EQ(output.Lines(), c.lines) << c.what;
    }
}

// Failures on the way: a machine without a frame answers the failure HRESULT of the missing key
// (not the plain 2); a value that is no class id CO_E_CLASSSTRING; both with the level-4 line. A
// component that cannot be created gives its HRESULT at once, without an error or exit line; a
// refusal is handed on.
TEST_F(RegisterTest, FailuresOfTheRegistration) {
    const std::string key = std::string(qz::testing::kFdtRegistryPath) + "\\ActiveVersion";
    const struct Case {
        const char* name;
        std::function<void()> prepare;
        HRESULT result;
        bool traced;
        bool exitLine = true;
    } cases[] = {
        {"no frame registry", [] {}, HRESULT(0x80070002), true},
        {"value that is no class id",
         [&] {
             plat::RegKey k;
             k.Create(HKEY_LOCAL_MACHINE, key);
             k.SetString("RegisterCompCLSID", "not a class id");
         },
         CO_E_CLASSSTRING, true},
        {"component not registered",
         [&] {
             plat::RegKey k;
             k.Create(HKEY_LOCAL_MACHINE, key);
             k.SetString("RegisterCompCLSID", "{11111111-2222-3333-4444-555555555555}");
         },
         REGDB_E_CLASSNOTREG, false, false},
        {"frame refuses",
         [&] {
             component->Install();
             component->Answer("RegisterCommunication", 0, FDT_E_INVALID_NAME);
             component->Answer("UnregisterCommunication", 0, FDT_E_INVALID_NAME);
         },
         FDT_E_INVALID_NAME, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTree(HKEY_LOCAL_MACHINE, qz::testing::kFdtRegistryPath);
        c.prepare();
        for (bool unregister : {false, true}) {
            output.Clear();
            EXPECT_EQ(unregister ? comm->raw_Unregister() : comm->raw_Register(), c.result);
            const std::vector<std::string> errors = ErrorLines();
            if (c.traced) {
                ASSERT_EQ(errors.size(), 1u);
                const std::string function = unregister ? "raw_Unregister" : "raw_Register";
                EXPECT_EQ(errors[0].rfind("*** COM-Error: Function 'CHFBCommunication::" + function + "'\n HRESULT=", 0), 0u)
                    << errors[0];
                EXPECT_THAT(errors[0], ::testing::HasSubstr("Location '"));
            } else {
                EXPECT_TRUE(errors.empty());
            }
            const std::string exit = std::string("<-- End of function 'CHFBCommunication::") +
                                     (unregister ? "raw_Unregister" : "raw_Register") + "'\n";
            const auto lines = output.Lines();
            const bool exited = std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.second == exit; });
            EXPECT_EQ(exited, c.exitLine) << (unregister ? "unregister" : "register");
        }
        EXPECT_TRUE(component->Communications().empty());
    }
}

TEST(HartTunnelFileDate, DayMonthYearWithoutLeadingZeros) {
    char folder[] = "/tmp/qz-hart-date-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/harttunnel";
    std::ofstream(file) << "x";
    const struct {
        int year, month, day, hour;
        const char* text;
    } cases[] = {{1999, 11, 5, 12, "5.11.1999"}, {2026, 12, 31, 23, "31.12.2026"}, {2001, 1, 1, 0, "1.1.2001"}};
    for (const auto& c : cases) {
        std::tm tm{};
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        tm.tm_hour = c.hour;
        const time_t when = timegm(&tm);
        const utimbuf times{when, when};
        ASSERT_EQ(utime(file.c_str(), &times), 0);
        EXPECT_EQ(FileDate(file), c.text);
    }
    EXPECT_EQ(FileDate(std::string(folder) + "/missing"), "");
    EXPECT_EQ(FileDate(""), "");
    std::filesystem::remove_all(folder);
}

// The built library, activated by class id as a frame activates HartTunnel: its Register gives
// the date of the program beside it; DllCanUnloadNow answers S_OK only without objects.
class LibraryTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        const char* program = std::getenv("QZ_HARTTUNNEL");
        const char* library = std::getenv("QZ_HARTTUNNEL_SERVER");
        ASSERT_TRUE(program && library) << "QZ_HARTTUNNEL and QZ_HARTTUNNEL_SERVER are not set";
        programPath = std::filesystem::canonical(program).string();
        libraryPath = std::filesystem::canonical(library).string();
        ASSERT_EQ(UpdateRegistration(false, programPath, libraryPath), S_OK);
    }
    std::string programPath;
    std::string libraryPath;
};

TEST_F(LibraryTest, RegisterFromTheLibraryCarriesTheProgramsDate) {
    ASSERT_EQ(component->Install(), S_OK);
    IFbCommunicationPtr loaded;
    ASSERT_EQ(loaded.CreateInstance(CLSID_HFBCommunication, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
    EXPECT_TRUE(plat::com::IsServerLoaded(libraryPath));
    EXPECT_NE(static_cast<IFbCommunication*>(loaded), static_cast<IFbCommunication*>(comm));
    EXPECT_EQ(loaded->raw_Register(), S_OK);
    const auto calls = component->Calls().Of("RegisterCommunication");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].info, kInfo + FileDate(programPath));
    EXPECT_FALSE(FileDate(programPath).empty());

    void* handle = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_FALSE) << "an object lives";
    loaded = nullptr;
    EXPECT_EQ(canUnload(), S_OK);
    dlclose(handle);
}

}  // namespace
}  // namespace hart::testing
