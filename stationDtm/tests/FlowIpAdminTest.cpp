// The IP administration as a user reaches it from StationDtm: "IP address administration..."
// starts ipadmintool from the folder the tool registered, the tool's scan finds the Ethernet comm
// unit, and the address the user gives it is the one the unit then answers on.
//
// The whole program runs in a network of its own (a user and network namespace made before main,
// while the process has one thread): the PC's link veth0 10.77.0.1/24 with its peer veth1, and the
// comm unit's addresses 10.77.0.2 and 10.77.0.20 on the namespace's loopback link, where the unit's
// sockets can bind them (the scan sends to the directed broadcast of veth0 only). The comm unit is
// the fake device server for its UDP side and the pymodbus peer for its Modbus TCP side. Nothing
// leaves the namespace; where this machine refuses namespaces the tests are skipped.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ipAdminTool/MyStartUpModul.h"
#include "ipAdminTool/frmTCPCtrlHost.h"
#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/Res.h"
#include "platform/base/Spawn.h"
#include "platform/com/Activation.h"
#include "platform/ui/EditCtrl.h"
#include "stationDtm/tests/FlowIpAdminSupport.h"
#include "testing/ComValues.h"
#include "testing/net/FakeDeviceServer.h"
#include "testing/net/NetSeams.h"
#include "testing/net/PrivateNetwork.h"
#include "testing/net/PymodbusPeer.h"
#include "testing/platform/Regsvr.h"
#include "testing/platform/ScopedEnv.h"
#include "testing/platform/XServer.h"

namespace flowtest {
namespace {

using qz::testing::Ipv4;

constexpr uint32_t kUnitAddress = Ipv4(10, 77, 0, 2);
constexpr uint32_t kNewAddress = Ipv4(10, 77, 0, 20);

const std::string g_network = qz::testing::EnterPrivateNetwork({
    {"link", "add", "veth0", "type", "veth", "peer", "name", "veth1"},
    {"addr", "add", "10.77.0.1/24", "brd", "+", "dev", "veth0"},
    {"addr", "add", "10.77.0.2/32", "dev", "lo"},
    {"addr", "add", "10.77.0.20/32", "dev", "lo"},
    {"link", "set", "lo", "up"},
    {"link", "set", "veth0", "up"},
    {"link", "set", "veth1", "up"},
});

std::string Dotted(uint32_t address) { return plat::net::FormatIpv4(address); }

// Waits (real time: another thread or process does the work) until done() holds; false after
// the limit.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// An Ethernet comm unit of the namespace: its device server answers the scan's UDP passes on the
// unit's address and takes the setup record it is sent, moving to the address that names; its
// Modbus TCP side (pymodbus, journalling every write) then follows to that address, keeping the
// records written to it.
class EthernetCommUnit {
public:
    EthernetCommUnit(uint32_t address, std::filesystem::path journal) : m_journal(std::move(journal)) {
        qz::testing::FakeDevice device = qz::testing::FakeDevice::Standard(address, 2);
        for (int k = 0; k < 4; ++k) device.setupRecord[size_t(4 + k)] = uint8_t(address >> (24 - 8 * k));
        device.adoptsSetup = true;
        device.followsAddress = true;
        m_udp = std::make_unique<qz::testing::FakeDeviceServer>(Ipv4(10, 77, 0, 255),
                                                                std::vector<qz::testing::FakeDevice>{device});
        std::filesystem::remove(m_journal);
        m_tcp = StartTcpSide(address, 0, {});
    }

    bool ok() const { return m_udp->ok() && m_tcp->Port() > 0; }
    uint16_t UdpPort() const { return m_udp->Port(); }
    uint16_t TcpPort() const { return m_port; }
    uint32_t Address() const { return m_udp->AddressOf(0); }
    const qz::testing::FakeDeviceServer& DeviceServer() const { return *m_udp; }

    // Once the device server has moved to another address, the Modbus TCP side follows on the
    // same port; false when the device server did not move.
    bool Follow(uint32_t from) {
        if (!WaitFor([&] { return Address() != from; }, std::chrono::seconds(20))) return false;
        std::vector<std::string> records;
        std::ifstream in(m_journal);
        for (std::string number, hex; in >> number >> hex;)
            if (number != "49") records.insert(records.end(), {"--record", number + "=" + hex});
        m_tcp.reset();
        m_tcp = StartTcpSide(Address(), m_port, records);
        return m_tcp->Port() == m_port;
    }

private:
    std::unique_ptr<qz::testing::PymodbusPeer> StartTcpSide(uint32_t address, uint16_t port,
                                                            const std::vector<std::string>& records) {
        std::vector<std::string> options = {"--address", Dotted(address), "--port", std::to_string(port),
                                            "--private-network", "--journal", m_journal.string()};
        options.insert(options.end(), records.begin(), records.end());
        auto peer = std::make_unique<qz::testing::PymodbusPeer>(options);
        if (m_port == 0) m_port = uint16_t(peer->Port());
        return peer;
    }

    std::filesystem::path m_journal;
    std::unique_ptr<qz::testing::FakeDeviceServer> m_udp;
    std::unique_ptr<qz::testing::PymodbusPeer> m_tcp;
    uint16_t m_port = 0;
};

// The IP administration in the test's network: skipped where this machine refuses namespaces.
class IpAdminFlow : public IpAdminToolFlow {
protected:
    void SetUp() override {
        if (!g_network.empty()) GTEST_SKIP() << g_network;
        IpAdminToolFlow::SetUp();
    }
};

// The user's first flow: the menu command opens the tool in English; Start scan lists the comm
// unit with its identification; the user picks it, gives it 10.77.0.20 and presses Assign; the
// unit takes the address and the scan that follows finds it there, its Modbus TCP side answering
// on the new address and holding it in its parameters; Close ends the tool.
TEST_F(IpAdminFlow, TheMenuStartsTheToolWhichFindsTheCommUnitAndGivesItANewAddress) {
    EthernetCommUnit unit(kUnitAddress, OutputFile("ip-admin-flow-writes.txt"));
    ASSERT_TRUE(unit.ok()) << "the comm unit's device server or Modbus TCP side did not start";
    qz::testing::FixedSettings settings;
    settings.settings = {unit.UdpPort(), unit.TcpPort(), 1000, 5000};  // room for the unit's answers under load
    const plat::ScopedInstall<plat::net::INetScanSettings> useSettings{plat::net::g_netScanSettings, settings};

    ASSERT_TRUE(StartProgram());
    AddModbusTcpStation();
    ASSERT_TRUE(Enabled(ID_IP_ADMINISTRATION));

    bool driven = false;
    InProcessTool tool([&](ipadmintool::frmTCPCtrlHost& form) {
        using namespace ipassign;
        plat::DialogDriver driver(&Control(form));
        const CloseToolAtEnd closeAtEnd(form);
        EXPECT_EQ(Text(form, IDC_CMDSCAN), "Start scan") << "StationDtm asks for English";

        driver.Click(IDC_CMDSCAN);
        Pump();  // the grid's fill that the scan posts
        ASSERT_EQ(Rows(form), (std::vector<std::string>{"8111 | 10.77.0.2 | 00:0A:0B:0C:0D:02 | 5.3"})) << Status(form);
        EXPECT_EQ(Status(form), "Ready!");
        EXPECT_TRUE(plat::SaveWindowImage(form.m_hWnd, OutputFile("ipadmintool-found-units.png")));

        // The unit selected: its address, mask and gateway fill both rows of boxes.
        driver.SelectCells(IDC_CTRLGRID, 1, 2, 1, 2);
        EXPECT_EQ(Boxes(form, IDC_TXTIP1), "10.77.0.2");
        EXPECT_EQ(Boxes(form, IDC_TXTSNM), "255.255.255.0");
        EXPECT_EQ(Boxes(form, IDC_TXTNEWIP), "10.77.0.2");
        driver.Focus(IDC_TXTNEWIP + 3);
        static_cast<CEdit*>(Control(form).GetDlgItem(IDC_TXTNEWIP + 3))->SetSel(0, -1);
        driver.Type(IDC_TXTNEWIP + 3, "20");
        ASSERT_TRUE(driver.IsEnabled(IDC_CMDASSIGN));
        driver.Click(IDC_CMDASSIGN);
        EXPECT_EQ(Status(form), "The new address has been sent.");

        // The unit moves to its new address, then the scan the assignment posted runs.
        ASSERT_TRUE(unit.Follow(kUnitAddress)) << "the unit did not take " << Dotted(kNewAddress);
        EXPECT_EQ(unit.Address(), kNewAddress);
        Pump();
        EXPECT_EQ(Rows(form), (std::vector<std::string>{"8111 | 10.77.0.20 | 00:0A:0B:0C:0D:02 | 5.3"}))
            << "the identification came from the unit's new address";
        EXPECT_EQ(Boxes(form, IDC_TXTIP1), "10.77.0.20");
        EXPECT_EQ(Status(form), "Ready!");
        driven = true;

        // Close: the tool ends.
        driver.Click(IDC_CMDCANCEL);
    });
    Command(ID_IP_ADMINISTRATION);
    ASSERT_TRUE(driven);
    EXPECT_EQ(tool.started, (std::vector<std::string>{tool_})) << "the program of the registered folder";
    EXPECT_EQ(tool.arguments, (std::vector<std::string>{"/l=9"}));
    EXPECT_EQ(tool.exitCode, 0);

    // The setup record went to the unit's old address and named the new one.
    std::vector<std::vector<uint8_t>> setup;
    for (const auto& e : unit.DeviceServer().Journal())
        if (e.device == 0 && e.bytes.size() == 128 && e.bytes[3] == 0xFD) setup.push_back(e.bytes);
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ(qz::testing::HexBytes({setup[0].begin() + 4, setup[0].begin() + 8}), "0A 4D 00 14");

    // A client of its own: the old address refuses, the new one holds the new address and mask in
    // the comm unit's sections 2 and 3 (bytes 36 to 43).
    ICoboxScanPtr client;
    ASSERT_EQ(plat::com::CreateInstanceByProgId("NetScan.CoboxScan", ICoboxScan::iid, reinterpret_cast<void**>(&client)),
              S_OK);
    SHORT ref = 0, n = 0;
    const HRESULT old = client->raw_CbxTCPConnect(LONG(kUnitAddress), 0, LONG(unit.TcpPort()), &ref);
    EXPECT_TRUE(FAILED(old) || ref <= 0) << "nothing answers on the old address";
    ASSERT_EQ(client->raw_CbxTCPConnect(LONG(kNewAddress), 0, LONG(unit.TcpPort()), &ref), S_OK);
    ASSERT_GT(ref, 0);
    for (const LONG record : {2, 3}) {
        SAFEARRAY* bytes = nullptr;
        EXPECT_EQ(client->raw_CbxModbusTCPTransactionArray(ref, 20, 0x3001, record, &bytes, 32, &n), S_OK);
        const std::vector<uint8_t> section = ipassign::TakeBytes(bytes);
        ASSERT_EQ(section.size(), 64u);
        EXPECT_EQ(qz::testing::HexBytes({section.begin() + 36, section.begin() + 44}), "0A 4D 00 14 FF FF FF 00") << "record " << record;
    }
    client->raw_CbxTCPDisconnect(ref, &n);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The children of this process running the program, by their process ids.
std::vector<pid_t> ChildrenRunning(const std::string& program) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        std::error_code ec;
        if (parent == getpid() && state != 'Z' && std::filesystem::read_symlink(entry.path() / "exe", ec) == program)
            found.push_back(pid_t(std::stoi(name)));
    }
    return found;
}

std::vector<std::string> Arguments(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    return args;
}

bool Maps(pid_t pid, const std::string& library) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(in, line);)
        if (line.find(library) != std::string::npos) return true;
    return false;
}

// The same command with the real spawner: the program of the registered folder runs as a process
// of its own with StationDtm's language switch, and comes up on the display StationDtm has (an X
// server of the test's own; offscreen, where nobody would see it, the tool would end at once):
// its control made the network scanner and read its texts, so both servers are loaded into it.
// The test ends it.
TEST_F(IpAdminFlow, TheMenuCommandStartsTheRegisteredProgramAsAProcess) {
    if (!qz::testing::HaveOutsideTool("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb";
    const qz::testing::XServer xServer;
    ASSERT_FALSE(xServer.Display().empty()) << "Xvfb did not start";
    ASSERT_TRUE(StartProgram());
    AddModbusTcpStation();
    ASSERT_TRUE(Enabled(ID_IP_ADMINISTRATION));
    ASSERT_TRUE(ChildrenRunning(tool_).empty());
    {
        const plat::ScopedInstall<plat::ISpawner> real{plat::g_spawner, plat::PosixSpawner()};
        const qz::testing::ScopedEnv display("DISPLAY", xServer.Display());
        const qz::testing::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        const qz::testing::ScopedEnv platform("QT_QPA_PLATFORM", "xcb");
        Command(ID_IP_ADMINISTRATION);
    }
    std::vector<pid_t> children;
    ASSERT_TRUE(WaitFor([&] { return !(children = ChildrenRunning(tool_)).empty(); })) << "no ipadmintool started";
    ASSERT_EQ(children.size(), 1u);
    const pid_t child = children[0];
    EXPECT_EQ(Arguments(child), (std::vector<std::string>{tool_, "/l=9"}));
    EXPECT_TRUE(WaitFor([&] { return Maps(child, "libNetScan.so") && Maps(child, "libScanTexts.so"); }))
        << "the tool did not make its control";
    EXPECT_EQ(kill(child, 0), 0) << "the tool ended by itself";
    kill(child, SIGTERM);  // the spawner's own thread reaps it
    EXPECT_TRUE(WaitFor([&] { return ChildrenRunning(tool_).empty(); })) << "the tool did not end on SIGTERM";
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
