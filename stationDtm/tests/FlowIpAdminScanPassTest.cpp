// The IP administration from StationDtm's menu while a scan runs, and the addresses an
// assignment refuses, on one Ethernet comm unit at 127.0.0.7: its device server's UDP side (the
// fake device server) and its Modbus TCP side (the pymodbus peer), the loopback link taken as
// the PC's Ethernet interface with short scan waits. Loopback only.
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>

#include "ipAssign/tests/Typing.h"
#include "platform/net/Socket.h"
#include "stationDtm/tests/FlowIpAdminSupport.h"
#include "testing/ComValues.h"
#include "testing/net/FakeDeviceServer.h"
#include "testing/net/NetSeams.h"
#include "testing/net/PymodbusPeer.h"

namespace flowtest {
namespace {

using qz::testing::Ipv4;

constexpr uint32_t kFlowIpAdminScanPassUnitAddress = Ipv4(127, 0, 0, 7);

// What a timer of the tool's thread does while a scan runs (the person at the window).
std::function<void()> g_whileScanning;
void WhileScanningTick(HWND, UINT, UINT_PTR, DWORD) {
    if (g_whileScanning) g_whileScanning();
}

class IpAdminScanPassFlow : public IpAdminToolFlow {
protected:
    void SetUp() override {
        IpAdminToolFlow::SetUp();
        interfaces_.entries = {qz::testing::LoopbackAsEthernet()};
    }
    void TearDown() override {
        g_whileScanning = nullptr;
        IpAdminToolFlow::TearDown();
    }

    // The comm unit, which takes the setup records it is sent; its mask as host bits.
    void StartUnit(uint8_t hostBits) {
        qz::testing::FakeDevice device = qz::testing::FakeDevice::Standard(kFlowIpAdminScanPassUnitAddress, 7);
        device.setupRecord[10] = hostBits;
        device.adoptsSetup = true;
        udp_ = std::make_unique<qz::testing::FakeDeviceServer>(Ipv4(127, 255, 255, 255),
                                                               std::vector<qz::testing::FakeDevice>{device});
        ASSERT_TRUE(udp_->ok());
        tcp_ = std::make_unique<qz::testing::PymodbusPeer>(std::vector<std::string>{"--address", "127.0.0.7"});
        ASSERT_GT(tcp_->Port(), 0) << "the pymodbus peer did not start";
        settings_.settings = {udp_->Port(), uint16_t(tcp_->Port()), 500, 5000};
    }
    // The records of this function code that the device server received.
    std::vector<std::vector<uint8_t>> Received(uint8_t code) const {
        std::vector<std::vector<uint8_t>> records;
        for (const auto& e : udp_->Journal())
            if (e.bytes.size() > 3 && e.bytes[3] == code) records.push_back(e.bytes);
        return records;
    }
    static void TypeOctets(ipadmintool::frmTCPCtrlHost& form, int first, const std::vector<const char*>& octets) {
        ipassign::testing::TypeOctets(Control(form), first, octets);
    }

    // Starts the tool from StationDtm's menu, in this process, and runs `steps` in its window
    // (closed afterwards): the tool ends with 0, and nothing opened that the test did not expect.
    void DriveTool(const std::function<void(ipadmintool::frmTCPCtrlHost&, plat::DialogDriver&)>& steps) {
        bool driven = false;
        InProcessTool tool([&](ipadmintool::frmTCPCtrlHost& form) {
            plat::DialogDriver driver(&Control(form));
            const CloseToolAtEnd closeAtEnd(form);
            steps(form, driver);
            driven = !HasFatalFailure();
        });
        Command(ID_IP_ADMINISTRATION);
        ASSERT_TRUE(driven);
        EXPECT_EQ(tool.exitCode, 0);
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
    }
    // Clicks the button while `tick` runs on the tool's thread every 50 ms of the clock.
    static void ClickTicking(plat::DialogDriver& driver, int id, std::function<void()> tick) {
        g_whileScanning = std::move(tick);
        const UINT_PTR timer = ::SetTimer(nullptr, 4715, 50, &WhileScanningTick);
        driver.Click(id);
        ::KillTimer(nullptr, timer);
        g_whileScanning = nullptr;
    }

    std::unique_ptr<qz::testing::FakeDeviceServer> udp_;
    std::unique_ptr<qz::testing::PymodbusPeer> tcp_;
    qz::testing::FixedInterfaceList interfaces_;
    qz::testing::FixedSettings settings_;
    plat::ScopedInstall<plat::net::IInterfaceList> useInterfaces_{plat::net::g_interfaceList, interfaces_};
    plat::ScopedInstall<plat::net::INetScanSettings> useSettings_{plat::net::g_netScanSettings, settings_};
};

// The person presses Start scan and, while it runs, switches the menu to German, fills the MAC
// tab and presses its Assign (and would say yes), and presses Start scan: the scan runs alone
// and ends with the unit and "Fertig!"; the entry made meanwhile then goes out once Assign is
// pressed after the scan. A Close during a later scan ends the tool with nothing more sent.
TEST_F(IpAdminScanPassFlow, CommandsWhileTheScanRunsStartNothingAndTheScanEndsAsUsual) {
    StartUnit(8);
    ASSERT_TRUE(StartProgram());
    AddModbusTcpStation();
    ASSERT_TRUE(Enabled(ID_IP_ADMINISTRATION));
    ui.AnswerBox("Soll das Gerät mit der MAC-Adresse 00:20:4A:XX:0D:07 die IP-Adresse 10.1.2.30 erhalten?", IDYES);

    bool driven = false;
    InProcessTool tool([&](ipadmintool::frmTCPCtrlHost& form) {
        using namespace ipassign;
        QelZunIPAdmin& control = Control(form);
        plat::DialogDriver driver(&control);
        const CloseToolAtEnd closeAtEnd(form);
        driver.Click(IDC_CMDSCAN);
        Pump();
        ASSERT_EQ(Rows(form), (std::vector<std::string>{"8111 | 127.0.0.7 | 00:0A:0B:0C:0D:07 | 5.3"})) << Status(form);

        const size_t queries = Received(0xF6).size() + Received(0xF8).size();
        struct During {
            std::string status;
            bool scan, assign, assignByMac;
        };
        std::optional<During> during;
        bool acted = false;
        g_whileScanning = [&] {
            if (acted || driver.IsEnabled(IDC_CMDSCAN)) return;  // once, while the scan runs
            acted = true;
            form.SendMessage(WM_COMMAND, ipadmintool::ID_MNU_GERMAN);
            driver.Select(IDC_SSTAB, 1);
            TypeOctets(form, IDC_TXTMAC0 + 4, {"0d", "07"});
            TypeOctets(form, IDC_TXTNEWIP2_0, {"10", "1", "2", "30"});
            driver.Click(IDC_CMDASSIGNBYMAC);
            driver.Click(IDC_CMDSCAN);
            during = During{Status(form), driver.IsEnabled(IDC_CMDSCAN), driver.IsEnabled(IDC_CMDASSIGN),
                            driver.IsEnabled(IDC_CMDASSIGNBYMAC)};
        };
        const UINT_PTR timer = ::SetTimer(nullptr, 4713, 50, &WhileScanningTick);
        driver.Click(IDC_CMDSCAN);
        ::KillTimer(nullptr, timer);
        g_whileScanning = nullptr;
        Pump();  // the grid's fill
        ASSERT_TRUE(during.has_value()) << "the window did not answer during the scan";
        EXPECT_TRUE(during->status == "Suche nach TCP Geräte Gruppe" || during->status == "Lese Geräteparameter")
            << during->status;
        EXPECT_FALSE(during->scan);
        EXPECT_FALSE(during->assign);
        EXPECT_FALSE(during->assignByMac);
        EXPECT_TRUE(Received(0xFC).empty()) << "nothing sent during the scan";
        EXPECT_EQ(Received(0xF6).size() + Received(0xF8).size(), queries + 2) << "one scan: its two passes";
        EXPECT_EQ(Rows(form), (std::vector<std::string>{"8111 | 127.0.0.7 | 00:0A:0B:0C:0D:07 | 5.3"}));
        EXPECT_EQ(Status(form), "Fertig!");
        EXPECT_EQ(Text(form, IDC_CMDSCAN), "Scann starten");
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front();

        // The entry stands: Assign by MAC sends it after the user's yes, then one rescan.
        ASSERT_TRUE(driver.IsEnabled(IDC_CMDASSIGNBYMAC));
        driver.Click(IDC_CMDASSIGNBYMAC);
        ASSERT_EQ(Received(0xFC).size(), 1u);
        EXPECT_EQ(qz::testing::HexBytes(Received(0xFC)[0]),
                  "00 00 00 FC 49 50 2D 53 45 54 55 50 00 00 0D 07 0A 01 02 1E");
        Pump();
        EXPECT_EQ(Received(0xF6).size() + Received(0xF8).size(), queries + 4);
        EXPECT_EQ(Status(form), "Fertig!");
        driven = true;

        // Close while the next scan runs: the tool ends once the pass is over, nothing follows.
        const size_t before = udp_->Journal().size();
        bool closed = false;
        std::string passAtClose;
        g_whileScanning = [&] {
            if (closed || driver.IsEnabled(IDC_CMDSCAN)) return;
            closed = true;
            passAtClose = Status(form);
            driver.Click(IDC_CMDCANCEL);
        };
        const UINT_PTR closing = ::SetTimer(nullptr, 4714, 50, &WhileScanningTick);
        ::SendMessage(control.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_CMDSCAN, BN_CLICKED), 0);
        ::KillTimer(nullptr, closing);
        g_whileScanning = nullptr;
        EXPECT_TRUE(closed);
        // The queries up to the pass during which Close came, and nothing after it.
        std::vector<uint8_t> codes;
        const auto journal = udp_->Journal();
        for (size_t i = before; i < journal.size(); ++i) codes.push_back(journal[i].bytes.size() > 3 ? journal[i].bytes[3] : 0);
        const std::vector<uint8_t> expected =
            passAtClose == "Lese Geräteparameter" ? std::vector<uint8_t>{0xF6, 0xF8} : std::vector<uint8_t>{0xF6};
        EXPECT_EQ(codes, expected) << passAtClose;
    });
    Command(ID_IP_ADMINISTRATION);
    ASSERT_TRUE(driven);
    EXPECT_EQ(tool.exitCode, 0);
    EXPECT_EQ(ui.boxes.size(), 1u) << "the question, once";
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// Three units answer the UDP passes and take the Modbus TCP connection but never answer on it:
// while each is identified (NetScan waits its answer wait for it) the window goes on answering:
// the person switches the menu to English and the status is shown in English at once; the scan
// then ends with the silent units left out of the list and "Ready!".
TEST_F(IpAdminScanPassFlow, TheWindowAnswersWhileSilentUnitsAreIdentified) {
    std::vector<qz::testing::FakeDevice> devices;
    for (uint8_t n = 7; n <= 9; ++n) devices.push_back(qz::testing::FakeDevice::Standard(Ipv4(127, 0, 0, n), n));
    udp_ = std::make_unique<qz::testing::FakeDeviceServer>(Ipv4(127, 255, 255, 255), devices);
    ASSERT_TRUE(udp_->ok());
    // Their Modbus TCP sides listen (the connection is taken in the listen queue) and nothing
    // ever reads a request.
    std::vector<plat::net::Socket> silent(3);
    for (size_t i = 0; i < silent.size(); ++i)
        ASSERT_EQ(silent[i].Listen(Ipv4(127, 0, 0, unsigned(7 + i)), i == 0 ? 0 : silent[0].LocalPort()), 0);
    settings_.settings = {udp_->Port(), silent[0].LocalPort(), 300, 300};
    ASSERT_TRUE(StartProgram());
    AddModbusTcpStation();

    DriveTool([&](ipadmintool::frmTCPCtrlHost& form, plat::DialogDriver& driver) {
        using namespace ipassign;
        std::string shown;
        int ticks = 0;
        ClickTicking(driver, IDC_CMDSCAN, [&] {
            if (Status(form) != "Identify devices type" && Status(form) != "Identifiziere Gerätetypen") return;
            ++ticks;
            if (!shown.empty()) return;
            form.SendMessage(WM_COMMAND, ipadmintool::ID_MNU_ENGLISH);
            Control(form).StatusBar().UpdateWindow();
            shown = Status(form);
        });
        Pump();  // the grid's fill
        EXPECT_EQ(shown, "Identify devices type") << "the window answered while the units were identified";
        EXPECT_GT(ticks, 1) << "through the identification of more than one unit";
        for (plat::net::Socket& unit : silent) {
            plat::net::Socket connection;
            EXPECT_EQ(unit.Accept(connection, plat::net::DeadlineIn(0)), 0) << "each unit was asked";
        }
        EXPECT_TRUE(Rows(form).empty());
        EXPECT_EQ(Status(form), "Ready!");
        EXPECT_EQ(form.MenuCaption(0), "Language");
        EXPECT_TRUE(driver.IsEnabled(IDC_CMDSCAN));
    });
}

// By MAC, "Start scan" is off as both Assign buttons are while the question is open, while the
// record goes out and in the two seconds after it; it comes back when the assignment has ended,
// and the rescan the assignment starts is the only scan.
TEST_F(IpAdminScanPassFlow, ByMacStartScanIsOffUntilTheAssignmentHasEnded) {
    StartUnit(8);
    ASSERT_TRUE(StartProgram());
    AddModbusTcpStation();
    DriveTool([&](ipadmintool::frmTCPCtrlHost& form, plat::DialogDriver& driver) {
        using namespace ipassign;
        driver.Click(IDC_CMDSCAN);
        Pump();
        ASSERT_EQ(Rows(form).size(), 1u) << Status(form);
        const auto commands = [&] {
            return std::vector<bool>{driver.IsEnabled(IDC_CMDSCAN), driver.IsEnabled(IDC_CMDASSIGN),
                                     driver.IsEnabled(IDC_CMDASSIGNBYMAC)};
        };
        std::optional<std::vector<bool>> atQuestion, afterSend;
        ui.OnBox("Give the device with the MAC address 00:20:4A:XX:0D:07 the IP address 10.1.2.30?",
                 [&](plat::MessageBoxDriver& box) {
                     atQuestion = commands();
                     box.Press(IDYES);
                 });
        const size_t queries = Received(0xF6).size();
        driver.Select(IDC_SSTAB, 1);
        TypeOctets(form, IDC_TXTMAC0 + 4, {"0d", "07"});
        TypeOctets(form, IDC_TXTNEWIP2_0, {"10", "1", "2", "30"});
        ClickTicking(driver, IDC_CMDASSIGNBYMAC, [&] {
            if (!afterSend && Status(form) == "The new address has been sent.") afterSend = commands();
        });
        ASSERT_TRUE(atQuestion.has_value()) << "the question was asked";
        EXPECT_EQ(*atQuestion, (std::vector<bool>{false, false, false})) << "Start scan, Assign, Assign by MAC";
        ASSERT_TRUE(afterSend.has_value()) << "the window answered in the 2 s after the send";
        EXPECT_EQ(*afterSend, (std::vector<bool>{false, false, false}));
        EXPECT_EQ(Received(0xFC).size(), 1u);
        EXPECT_EQ(Received(0xF6).size(), queries) << "no scan inside the assignment";
        EXPECT_TRUE(driver.IsEnabled(IDC_CMDSCAN)) << "back once the assignment has ended";
        Pump();  // the rescan
        EXPECT_EQ(Received(0xF6).size(), queries + 1);
        EXPECT_EQ(Status(form), "Ready!");
    });
}

// The unit keeps a mask of 255.255.0.0: by MAC (which sets no mask) and by IP (with that mask
// typed) 172.16.1.0 and 172.16.1.255 are its addresses and go out; 172.16.0.0 and 172.16.255.255
// are refused with the reason, and nothing is sent for them.
TEST_F(IpAdminScanPassFlow, TheMaskDecidesWhichAddressesAreRefused) {
    StartUnit(16);
    ASSERT_TRUE(StartProgram());
    AddModbusTcpStation();
    ui.AnswerBox("Give the device with the MAC address 00:20:4A:XX:0D:07 the IP address 172.16.1.0?", IDYES);
    DriveTool([&](ipadmintool::frmTCPCtrlHost& form, plat::DialogDriver& driver) {
        using namespace ipassign;
        driver.Click(IDC_CMDSCAN);
        Pump();
        ASSERT_EQ(Control(form).Grid().GetRows(), 2) << Status(form);
        EXPECT_EQ(Boxes(form, IDC_TXTSNM), "255.255.0.0");

        // By MAC.
        driver.Select(IDC_SSTAB, 1);
        TypeOctets(form, IDC_TXTMAC0 + 4, {"0D", "07"});
        TypeOctets(form, IDC_TXTNEWIP2_0, {"172", "16", "0", "0"});
        driver.Click(IDC_CMDASSIGNBYMAC);
        EXPECT_EQ(Status(form), "The new IP address is not a valid device address!");
        EXPECT_TRUE(Received(0xFC).empty());
        TypeOctets(form, IDC_TXTNEWIP2_0, {"172", "16", "1", "0"});
        driver.Click(IDC_CMDASSIGNBYMAC);
        const auto ipSetup = Received(0xFC);
        ASSERT_EQ(ipSetup.size(), 1u) << Status(form);
        EXPECT_EQ(qz::testing::HexBytes({ipSetup[0].begin() + 16, ipSetup[0].end()}), "AC 10 01 00");
        Pump();  // the rescan

        // By IP, with the unit's mask in the boxes.
        driver.Select(IDC_SSTAB, 0);
        driver.SelectCells(IDC_CTRLGRID, 1, 2, 1, 2);
        EXPECT_EQ(Boxes(form, IDC_TXTNEWSNM), "255.255.0.0");
        TypeOctets(form, IDC_TXTNEWIP, {"172", "16", "255", "255"});
        driver.Click(IDC_CMDASSIGN);
        EXPECT_EQ(Status(form), "The new IP address is not a valid device address!");
        EXPECT_TRUE(Received(0xFD).empty());
        TypeOctets(form, IDC_TXTNEWIP, {"172", "16", "1", "255"});
        driver.Click(IDC_CMDASSIGN);
        EXPECT_EQ(Status(form), "The new address has been sent.");
        const auto setup = Received(0xFD);
        ASSERT_EQ(setup.size(), 1u);
        EXPECT_EQ(qz::testing::HexBytes({setup[0].begin() + 4, setup[0].begin() + 8}), "AC 10 01 FF");
        EXPECT_EQ(setup[0][10], 16) << "the host bits of 255.255.0.0";
        Pump();  // the rescan
    });
}

}  // namespace
}  // namespace flowtest
