// IpAdminTool with the real control: the command line, the menu and the control's captions in
// both languages, the end through the control's Close and through the close box, and the
// registration that StationDtm reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <thread>
#include <optional>

#include "ipAdminTool/MyStartUpModul.h"
#include "ipAdminTool/frmTCPCtrlHost.h"
#include "ipAssign/ErrorTrap.h"
#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/Res.h"
#include "ipAssign/tests/ScriptedScanner.h"
#include "ipAssign/tests/Typing.h"
#include "platform/ui/Display.h"
#include "platform/ui/EditCtrl.h"
#include "platform/base/Spawn.h"
#include "platform/base/Trace.h"
#include "platform/com/Activation.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TypedKeys.h"
#include "testing/net/FakeDeviceServer.h"
#include "testing/net/FakeModbusTcpServer.h"
#include "testing/net/NetSeams.h"
#include "testing/net/PymodbusPeer.h"
#include "testing/platform/CommandOutput.h"
#include "testing/platform/FakeWaylandDisplay.h"
#include "testing/platform/FreeDisplay.h"
#include "testing/platform/HostileFiles.h"
#include "testing/platform/KeyboardInput.h"
#include "testing/platform/QtTestEnvironment.h"
#include "testing/platform/Regsvr.h"
#include "testing/platform/ScriptedMessageBoxes.h"
#include "testing/platform/TempRegistry.h"
#include "testing/platform/TextFit.h"
#include "testing/platform/VirtualClock.h"
#include "testing/platform/XServer.h"

namespace ipadmintool {
namespace {

const ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(
    new qz::testing::QtTestEnvironment<QApplication>([] { plat::FlushDestroyedWindows(); }));

class Traces : public plat::ITraceSink {
public:
    void Write(unsigned level, const CString& message) override {
        lines.push_back(std::to_string(level) + " " + message.Str());
    }
    std::vector<std::string> lines;
};

class IpAdminToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ResetMessageQueue();
        ASSERT_EQ(qz::testing::Regsvr(qz::testing::EnvPath("QZ_SCANTEXTS")), 0);
        ASSERT_EQ(qz::testing::Regsvr(qz::testing::EnvPath("QZ_NETSCAN")), 0);
    }
    void TearDown() override {
        ipassign::ReleaseResource();
        plat::ResetMessageQueue();
        plat::FlushDestroyedWindows();
        CoFreeUnusedLibraries();
    }

    // The control inside the form.
    static ipassign::QelZunIPAdmin& Control(frmTCPCtrlHost& form) {
        return *static_cast<ipassign::QelZunIPAdmin*>(form.m_objCtrl.GetInterfacePtr());
    }
    static std::string Caption(frmTCPCtrlHost& form, int id) {
        CString text;
        Control(form).GetDlgItem(id)->GetWindowText(text);
        return text.Str();
    }
    static std::vector<std::string> Menu(frmTCPCtrlHost& form) {
        return {form.MenuCaption(0), form.MenuCaption(1), form.MenuCaption(2)};
    }

    plat::VirtualClock clock_{1000};
    plat::ScopedInstall<plat::IClock> useClock_{plat::g_clock, clock_};
    qz::testing::TempRegistry registry_;
    Traces traces_;
    plat::ScopedInstall<plat::ITraceSink> useTraces_{plat::g_traceSink, traces_};
};

const std::vector<std::string> kGermanMenu = {"Sprache", "Deutsch", "Englisch"};
const std::vector<std::string> kEnglishMenu = {"Language", "German", "English"};

TEST_F(IpAdminToolTest, CommandLineChoosesTheLanguageOfMenuAndControl) {
    const struct {
        const char* args;
        bool found;
        LONG language;
        const std::vector<std::string>* menu;
        const char* closeCaption;
        bool traced;
    } cases[] = {
        {"/l=9", true, 1033, &kEnglishMenu, "Close", false},
        {"/L=1031/x", true, 1031, &kGermanMenu, "Schließen", false},
        {"/l=7", true, 1031, &kGermanMenu, "Schließen", false},
        {"", false, 1031, &kGermanMenu, "Schließen", false},
        {"/l=abc", true, 1031, &kGermanMenu, "Schließen", true},
        {"/q=9 /l= 1033 ", true, 1033, &kEnglishMenu, "Close", false},
        // Any number but 7 and 1031 gives English: signed, or beyond 32 bits, too.
        {"/l=-9", true, 1033, &kEnglishMenu, "Close", false},
        {"/l=+9", true, 1033, &kEnglishMenu, "Close", false},
        {"/l=-7", true, 1033, &kEnglishMenu, "Close", false},
        {"/l=99999999999", true, 1033, &kEnglishMenu, "Close", false},
        {"/l=+7", true, 1031, &kGermanMenu, "Schließen", false},
        {"/l=0001031", true, 1031, &kGermanMenu, "Schließen", false},
        {"/l=-", true, 1031, &kGermanMenu, "Schließen", true},
    };
    const auto initialStatus = [](LONG language) {
        return language == 1031 ? "Initialisierung OK!" : "Initialization OK!";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        traces_.lines.clear();
        int code = -1;
        std::vector<std::string> args;
        if (*c.args) args.push_back(c.args);
        code = MyStartUpModul::Main(args, [&](frmTCPCtrlHost& form) {
            EXPECT_EQ(form.m_lLanguage, c.language);
            EXPECT_EQ(Menu(form), *c.menu);
            EXPECT_EQ(Control(form).Language(), c.language) << "event 39 reached the control";
            EXPECT_EQ(Caption(form, ipassign::IDC_CMDCANCEL), c.closeCaption);
            EXPECT_EQ(Control(form).StatusBar().GetPaneText(0).Str(), initialStatus(c.language))
                << "the status shown at Init follows the language";
            EXPECT_EQ(MyStartUpModul::ParseCommandLine(form, c.args), c.found);
            form.PostMessage(WM_CLOSE);
        });
        EXPECT_EQ(code, 0);
        const bool traced = std::any_of(traces_.lines.begin(), traces_.lines.end(), [](const std::string& l) {
            return l.find("is not a number; German is kept") != std::string::npos;
        });
        EXPECT_EQ(traced, c.traced);
    }
}

TEST_F(IpAdminToolTest, MenuSwitchesTheLanguageAndGermanReadsSprache) {
    MyStartUpModul::Main({"/l=9"}, [&](frmTCPCtrlHost& form) {
        EXPECT_EQ(Caption(form, ipassign::IDC_CMDSCAN), "Start scan");
        form.SendMessage(WM_COMMAND, ID_MNU_GERMAN, 0);
        EXPECT_EQ(Menu(form), kGermanMenu) << "not \"Sprach\"";
        EXPECT_EQ(Caption(form, ipassign::IDC_CMDSCAN), "Scann starten");
        EXPECT_EQ(Control(form).Tab().GetItemText(1).Str(), "mittels MAC-Adresse");
        EXPECT_EQ(Control(form).StatusBar().GetPaneText(0).Str(), "Initialisierung OK!");
        form.SendMessage(WM_COMMAND, ID_MNU_ENGLISH, 0);
        EXPECT_EQ(Menu(form), kEnglishMenu);
        EXPECT_EQ(Caption(form, ipassign::IDC_LBLNEWIP1), "New IP address:");
        EXPECT_EQ(Control(form).StatusBar().GetPaneText(0).Str(), "Initialization OK!");
        form.PostMessage(WM_CLOSE);
    });
}

TEST_F(IpAdminToolTest, CloseButtonAndCloseBoxEndTheProgramAndReleaseEverything) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Close button");
        IDtmActiveXControlPtr control;  // held past the form, as another holder of the control might
        const int code = MyStartUpModul::Main({}, [&](frmTCPCtrlHost& form) {
            control = form.m_objCtrl;
            EXPECT_TRUE(form.m_objDtmEvents) << "the control registered its sink";
            if (closeBox) {
                form.PostMessage(WM_CLOSE);
            } else {
                Control(form).SendMessage(WM_COMMAND, MAKEWPARAM(ipassign::IDC_CMDCANCEL, BN_CLICKED), 0);
                EXPECT_FALSE(form.m_objDtmEvents) << "the sink is dropped at once";
            }
        });
        EXPECT_EQ(code, 0);
        plat::FlushDestroyedWindows();
        ASSERT_TRUE(control);
        const auto* admin = static_cast<ipassign::QelZunIPAdmin*>(control.GetInterfacePtr());
        EXPECT_FALSE(admin->HasCollections()) << "PrepareToRelease ran";
        EXPECT_EQ(admin->PrepareToReleaseCalls(), 1);
        EXPECT_EQ(HostObject::LiveCount(), 0) << "the control let go of the host's objects";
        control = nullptr;
    }
}

// A visible control of the surface: its id, rectangle in the control's client area and text.
struct Shown {
    int id;
    CRect rect;
    std::string text;
    bool label;
    bool button;
};

std::vector<Shown> VisibleControls(ipassign::QelZunIPAdmin& control) {
    std::vector<Shown> shown;
    const auto add = [&](CWnd* w, int id, plat::Ctl kind) {
        if (w == nullptr || !w->IsWindowVisible()) return;
        CRect r;
        w->GetWindowRect(&r);
        control.ScreenToClient(&r);
        CString text;
        w->GetWindowText(text);
        shown.push_back({id, r, text.Str(), kind == plat::Ctl::Static,
                         kind == plat::Ctl::PushButton || kind == plat::Ctl::DefPushButton});
    };
    for (const plat::DialogControl& row : ipassign::QelZunIPAdminTemplate().controls)
        add(control.GetDlgItem(row.id), row.id, row.kind);
    add(&control.StatusBar(), 0, plat::Ctl::Static);
    return shown;
}

bool Within(const CRect& inner, const CRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Overlap(const CRect& a, const CRect& b) {
    CRect common;
    return common.IntersectRect(&a, &b) != FALSE;
}

bool OnTabPage(int id) { return id >= ipassign::IDC_TXTIP1 && id <= ipassign::IDC_CMDASSIGNBYMAC; }

// What a person sees of the form in German and in English, on both tabs: every label holds its
// whole text in the dialog's font, every button its caption; no control lies over another, the
// tab pages' controls lie inside the tab's page, and everything lies inside the form's client
// area below its menu.
TEST_F(IpAdminToolTest, EveryTextShowsWholeAndNoControlCoversAnother) {
    for (const char* language : {"/l=7", "/l=9"}) {
        SCOPED_TRACE(language);
        MyStartUpModul::Main({language}, [&](frmTCPCtrlHost& form) {
            ipassign::QelZunIPAdmin& control = Control(form);
            plat::DialogDriver driver(&control);
            CRect client;
            control.GetClientRect(&client);
            CClientDC dc(&control);
            CFont* oldFont = dc.SelectObject(control.GetFont());
            TEXTMETRIC metrics{};
            dc.GetTextMetrics(&metrics);
            for (const int page : {1, 0}) {
                driver.Select(ipassign::IDC_SSTAB, page);
                ASSERT_EQ(driver.Selection(ipassign::IDC_SSTAB), page);
                CRect tabPage;
                control.Tab().GetWindowRect(&tabPage);
                control.ScreenToClient(&tabPage);
                control.Tab().AdjustRect(FALSE, &tabPage);
                const std::vector<Shown> shown = VisibleControls(control);
                EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const Shown& c) {
                    return c.id == (page == 0 ? ipassign::IDC_CMDASSIGN : ipassign::IDC_CMDASSIGNBYMAC);
                })) << "the page's controls show";
                for (const Shown& c : shown) {
                    SCOPED_TRACE("control " + std::to_string(c.id) + " \"" + c.text + "\"");
                    if (c.label) {
                        const int lines = qz::testing::LinesNeeded(dc, c.text, c.rect.Width());
                        EXPECT_LE(lines * metrics.tmHeight, c.rect.Height())
                            << lines << " lines in " << c.rect.Width() << " x " << c.rect.Height();
                    }
                    if (c.button) {
                        EXPECT_LE(dc.GetTextExtent(std::string_view(c.text)).cx + 8, c.rect.Width());
                    }
                    EXPECT_TRUE(Within(c.rect, client)) << "inside the control";
                    if (OnTabPage(c.id)) {
                        EXPECT_TRUE(Within(c.rect, tabPage)) << "inside the tab's page";
                    }
                    for (const Shown& other : shown) {
                        if (&other <= &c || (c.id == ipassign::IDC_SSTAB && OnTabPage(other.id))) continue;
                        EXPECT_FALSE(Overlap(c.rect, other.rect)) << "over control " << other.id;
                    }
                }
            }
            dc.SelectObject(oldFont);
            // The control lies in the form's client area, below the menu.
            CRect frame, surface;
            form.GetWindowRect(&frame);
            control.GetWindowRect(&surface);
            const CRect menu = plat::MenuBarRect(form.m_hWnd);
            EXPECT_FALSE(menu.IsRectEmpty());
            EXPECT_GE(surface.top, menu.bottom);
            EXPECT_TRUE(Within(surface, frame));
            form.PostMessage(WM_CLOSE);
        });
    }
}

TEST_F(IpAdminToolTest, ScreenshotsInGermanAndEnglish) {
    const auto dir = qz::testing::TestOutputDir("ipAdminTool");
    for (const char* language : {"7", "9"}) {
        const std::string path = (dir / (std::string("ipadmintool-") + (language[0] == '7' ? "de" : "en") + ".png")).string();
        const std::string macPath = path.substr(0, path.size() - 4) + "-mac.png";
        MyStartUpModul::Main({std::string("/l=") + language}, [&](frmTCPCtrlHost& form) {
            EXPECT_TRUE(plat::SaveWindowImage(form.m_hWnd, path));
            plat::DialogDriver(&Control(form)).Select(ipassign::IDC_SSTAB, 1);
            EXPECT_TRUE(plat::SaveWindowImage(form.m_hWnd, macPath));
            form.PostMessage(WM_CLOSE);
        });
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
        EXPECT_GT(std::filesystem::file_size(macPath), 1000u);
    }
}

// "--screenshot FILE" as StationDtm takes it: the file is taken out of the arguments before the
// switches are read (a path's "/" is no switch), the program itself writes the picture of its
// window and ends, 1 when the file cannot be written.
TEST_F(IpAdminToolTest, ScreenshotOptionWritesTheWindowAndEnds) {
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> file;
        std::vector<std::string> rest;
    } cases[] = {
        {{"/l=9", "--screenshot", "/tmp/x/l=7.png"}, "/tmp/x/l=7.png", {"/l=9"}},
        {{"--screenshot", "a.png", "/l=7"}, "a.png", {"/l=7"}},
        {{"/l=9", "--screenshot"}, "ipadmintool.png", {"/l=9"}},
        {{"/l=9"}, std::nullopt, {"/l=9"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        EXPECT_EQ(MyStartUpModul::TakeScreenshotOption(args), c.file) << ::testing::PrintToString(c.args);
        EXPECT_EQ(args, c.rest);
    }

    const std::string tool = qz::testing::EnvPath("QZ_IPADMINTOOL");
    const auto dir = qz::testing::TestOutputDir("ipAdminTool");
    const std::string png = (dir / "ipadmintool-start-l=9.png").string();
    std::filesystem::remove(png);
    EXPECT_EQ(plat::PosixSpawner().Run(tool, {"/l=9", "--screenshot", png}), 0);
    ASSERT_TRUE(std::filesystem::exists(png));
    std::ifstream in(png, std::ios::binary);
    char head[8] = {};
    in.read(head, 8);
    EXPECT_EQ(std::string(head + 1, 3), "PNG");
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
    EXPECT_EQ(plat::PosixSpawner().Run(tool, {"--screenshot", (dir / "missing" / "folder.png").string()}), 1);
}

// The program as a person uses it, over a scripted NetScan: scan, pick the device, type its new
// address, assign; the rescan lists the device under the address it now reports.
TEST_F(IpAdminToolTest, ScanSelectAndAssignThroughTheWindow) {
    using ipassign::testing::ScriptedScanner;
    auto* scanner = new ScriptedScanner;
    ICoboxScanPtr keep(scanner);
    const ipassign::testing::ScannerRegistration registration(scanner);
    const auto device = [&](const std::string& address, uint32_t ip) {
        scanner->passes[0xF6] = {{address}, {ScriptedScanner::IdentificationRecord("4D", 7)}};
        scanner->passes[0xF8] = {{address}, {ScriptedScanner::SetupRecord(ip, 8, 0)}};
        scanner->identifications[address] = ScriptedScanner::Identification({"Vendor", "8211", "1.2"});
    };
    device("192.168.1.10", 0xC0A8010Au);
    for (LONG r = 0; r < 4; ++r) scanner->sections[r] = std::vector<uint8_t>(64, 0);
    // The device takes the setup record: the next scan finds it under its new address.
    scanner->onCall = [&](const std::string& call) {
        if (call.rfind("CbxSendConfigDataArray", 0) == 0) device("192.168.1.20", 0xC0A80114u);
    };
    MyStartUpModul::Main({"/l=9"}, [&](frmTCPCtrlHost& form) {
        ipassign::QelZunIPAdmin& control = Control(form);
        plat::DialogDriver driver(&control);
        driver.Click(ipassign::IDC_CMDSCAN);
        plat::PumpMessages(0);
        EXPECT_EQ(driver.Cell(ipassign::IDC_CTRLGRID, 1, 2).Str(), "192.168.1.10");
        EXPECT_EQ(driver.Cell(ipassign::IDC_CTRLGRID, 1, 1).Str(), "8211");
        EXPECT_EQ(control.StatusBar().GetPaneText(0).Str(), "Ready!");
        driver.SelectCells(ipassign::IDC_CTRLGRID, 1, 2, 1, 2);
        driver.Focus(ipassign::IDC_TXTNEWIP + 3);
        static_cast<CEdit*>(control.GetDlgItem(ipassign::IDC_TXTNEWIP + 3))->SetSel(0, -1);
        driver.Type(ipassign::IDC_TXTNEWIP + 3, "20");
        ASSERT_TRUE(driver.IsEnabled(ipassign::IDC_CMDASSIGN));
        driver.Click(ipassign::IDC_CMDASSIGN);
        EXPECT_EQ(scanner->writes, (std::vector<std::string>{"49:36", "49:17", "0", "1", "2", "3", "49:18"}));
        ASSERT_EQ(scanner->sent.size(), 1u);
        EXPECT_EQ(scanner->sent[0].first, "192.168.1.10");
        EXPECT_EQ(scanner->sent[0].second[7], 20);
        plat::PumpMessages(0);  // the rescan the assignment posted
        EXPECT_EQ(driver.Cell(ipassign::IDC_CTRLGRID, 1, 2).Str(), "192.168.1.20");
        EXPECT_EQ(control.StatusBar().GetPaneText(0).Str(), "Ready!");
        form.PostMessage(WM_CLOSE);
    });
}

// A named pipe in place of the per-user HKCU.reg, which the scan reads for the Modbus TCP port:
// the start tells the user once which file cannot be read, and the scan runs to its end without
// waiting for the pipe.
TEST_F(IpAdminToolTest, ScanRunsWithAPipeInPlaceOfTheUsersSettings) {
    using ipassign::testing::ScriptedScanner;
    auto* scanner = new ScriptedScanner;
    ICoboxScanPtr keep(scanner);
    const ipassign::testing::ScannerRegistration registration(scanner);
    scanner->passes[0xF6] = {{"192.168.1.10"}, {ScriptedScanner::IdentificationRecord("4D", 7)}};
    scanner->passes[0xF8] = {{"192.168.1.10"}, {ScriptedScanner::SetupRecord(0xC0A8010Au, 8, 0)}};
    scanner->identifications["192.168.1.10"] = ScriptedScanner::Identification({"Vendor", "8211", "1.2"});
    const std::string file = registry_.UserDir() + "/HKCU.reg";
    qz::testing::MakeHostile(file, qz::testing::kHostileKinds[0]);
    plat::ResetRegistryCache();
    plat::ScriptedMessageBoxes boxes([](const std::string& m) { ADD_FAILURE() << m; });
    boxes.Answer(IDOK);
    MyStartUpModul::Main({"/l=9"}, [&](frmTCPCtrlHost& form) {
        ipassign::QelZunIPAdmin& control = Control(form);
        plat::DialogDriver driver(&control);
        driver.Click(ipassign::IDC_CMDSCAN);
        plat::PumpMessages(0);
        EXPECT_EQ(driver.Cell(ipassign::IDC_CTRLGRID, 1, 2).Str(), "192.168.1.10");
        EXPECT_EQ(control.StatusBar().GetPaneText(0).Str(), "Ready!");
        form.PostMessage(WM_CLOSE);
    });
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text.Str(), "The settings file " + file +
                                           " cannot be read: it is not a regular file (a pipe, socket or device). The "
                                           "settings it should hold are not used, and it is not written.");
    EXPECT_EQ(qz::testing::FileTypeAt(file), S_IFIFO);
    std::filesystem::remove(file);
}

// A person presses Scan, then closes the window (close box or the control's Close button) while
// the scan shows "no devices" for a second: the program ends cleanly and lets go of everything.
TEST_F(IpAdminToolTest, ClosingWhileAScanWaitsEndsTheProgram) {
    using ipassign::testing::ScriptedScanner;
    for (const bool closeBox : {true, false}) {
        SCOPED_TRACE(closeBox ? "close box" : "Close button");
        auto* scanner = new ScriptedScanner;  // no device answers
        ICoboxScanPtr keep(scanner);
        const ipassign::testing::ScannerRegistration registration(scanner);
        const int code = MyStartUpModul::Main({"/l=9"}, [&](frmTCPCtrlHost& form) {
            ipassign::QelZunIPAdmin& control = Control(form);
            if (closeBox) form.PostMessage(WM_CLOSE);
            else control.GetDlgItem(ipassign::IDC_CMDCANCEL)->PostMessage(BM_CLICK, 0, 0);
            plat::DialogDriver(&control).Click(ipassign::IDC_CMDSCAN);
        });
        EXPECT_EQ(code, 0);
        plat::FlushDestroyedWindows();
        EXPECT_EQ(HostObject::LiveCount(), 0) << "the control let go of the host's objects";
    }
}

// Closes the form when the test's steps end, also on a failed assertion.
struct CloseAtEnd {
    frmTCPCtrlHost& form;
    ~CloseAtEnd() { form.PostMessage(WM_CLOSE); }
};

// The hex text of bytes, upper case, without blanks.
std::string HexText(const std::vector<uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (const uint8_t b : bytes) {
        std::snprintf(pair, sizeof(pair), "%02X", b);
        text += pair;
    }
    return text;
}

// One comm unit on 127.0.0.7 for the program's real NetScan: its device server's UDP side (the
// fake device server) and its Modbus TCP side (the pymodbus peer, journalling its writes) on that
// address, with the test's interface list and short scan waits; loopback only. The program's own
// message boxes: LoopbackCommUnitTest below scripts them in their place.
class LoopbackCommUnit : public IpAdminToolTest {
protected:
    static constexpr uint32_t kAddress = qz::testing::Ipv4(127, 0, 0, 7);

    void Start(const qz::testing::FakeDevice& device, std::vector<std::string> options = {}) {
        udp_ = std::make_unique<qz::testing::FakeDeviceServer>(qz::testing::Ipv4(127, 255, 255, 255),
                                                               std::vector<qz::testing::FakeDevice>{device});
        ASSERT_TRUE(udp_->ok());
        std::filesystem::remove(journal_);
        options.insert(options.end(), {"--address", "127.0.0.7", "--journal", journal_.string()});
        tcp_ = std::make_unique<qz::testing::PymodbusPeer>(options);
        ASSERT_GT(tcp_->Port(), 0) << "the pymodbus peer did not start";
        interfaces_.entries = {qz::testing::LoopbackAsEthernet()};
        settings_.settings = {udp_->Port(), uint16_t(tcp_->Port()), 500, 5000};  // answers come at once
    }

    // The records of this function code that the device server received.
    std::vector<qz::testing::FakeDeviceServer::Entry> Received(uint8_t code) const {
        std::vector<qz::testing::FakeDeviceServer::Entry> entries;
        for (const auto& e : udp_->Journal())
            if (e.bytes.size() > 3 && e.bytes[3] == code) entries.push_back(e);
        return entries;
    }
    // The writes pymodbus journalled, as "record hex-bytes".
    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        std::ifstream in(journal_);
        for (std::string line; std::getline(in, line);) writes.push_back(line);
        return writes;
    }
    // Section n as the peer holds it at its start (register i = n, i), and as a journal line.
    static std::vector<uint8_t> Table(uint8_t n) {
        std::vector<uint8_t> bytes;
        for (uint8_t i = 0; i < 32; ++i) bytes.insert(bytes.end(), {n, i});
        return bytes;
    }
    static std::string Line(uint8_t n, const std::vector<uint8_t>& bytes) { return std::to_string(n) + " " + HexText(bytes); }
    // The section with the new address and mask at bytes 36 to 43.
    static std::vector<uint8_t> WithAddress(std::vector<uint8_t> bytes, const std::vector<uint8_t>& addressAndMask) {
        std::copy(addressAndMask.begin(), addressAndMask.end(), bytes.begin() + 36);
        return bytes;
    }

    // A person's entry into the form's octet boxes, first to fourth.
    static void TypeOctets(frmTCPCtrlHost& form, int first, const std::vector<const char*>& octets) {
        ipassign::testing::TypeOctets(Control(form), first, octets);
    }
    static std::string Boxes(frmTCPCtrlHost& form, int first) {
        std::string text;
        for (int k = 0; k < 4; ++k) text += (k ? "." : "") + Caption(form, first + k);
        return text;
    }
    static std::string Status(frmTCPCtrlHost& form) { return Control(form).StatusBar().GetPaneText(0).Str(); }
    // Scan, and the grid's fill that it posts.
    static void Scan(frmTCPCtrlHost& form) {
        plat::DialogDriver(&Control(form)).Click(ipassign::IDC_CMDSCAN);
        plat::PumpMessages(0);
    }

    const std::filesystem::path journal_ = qz::testing::TestOutputDir("ipAdminTool") / "pymodbus-writes.txt";
    std::unique_ptr<qz::testing::FakeDeviceServer> udp_;
    std::unique_ptr<qz::testing::PymodbusPeer> tcp_;
    qz::testing::FixedInterfaceList interfaces_;
    qz::testing::FixedSettings settings_;
    plat::ScopedInstall<plat::net::IInterfaceList> useInterfaces_{plat::net::g_interfaceList, interfaces_};
    plat::ScopedInstall<plat::net::INetScanSettings> useSettings_{plat::net::g_netScanSettings, settings_};
};

class LoopbackCommUnitTest : public LoopbackCommUnit {
protected:
    plat::ScriptedMessageBoxes messageBoxes_{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// A timer of the program's thread counting the ticks that come while a scan runs (Scan off).
std::atomic<int> g_ticksDuringScan{0};
ipassign::QelZunIPAdmin* g_scanning = nullptr;
void CountTickDuringScan(HWND, UINT, UINT_PTR, DWORD) {
    if (g_scanning && !g_scanning->GetDlgItem(ipassign::IDC_CMDSCAN)->IsWindowEnabled()) ++g_ticksDuringScan;
}

// While NetScan waits for the comm unit's replies (half a second a pass) the window goes on
// answering: a timer of its thread fires during the scan, which then lists the unit as before.
TEST_F(LoopbackCommUnitTest, TheWindowAnswersWhileTheScanWaits) {
    Start(qz::testing::FakeDevice::Standard(kAddress, 7));
    MyStartUpModul::Main({"/l=9"}, [&](frmTCPCtrlHost& form) {
        const CloseAtEnd close{form};
        g_scanning = &Control(form);
        g_ticksDuringScan = 0;
        const UINT_PTR timer = ::SetTimer(nullptr, 4712, 50, &CountTickDuringScan);
        Scan(form);
        ::KillTimer(nullptr, timer);
        g_scanning = nullptr;
        EXPECT_GT(g_ticksDuringScan.load(), 0);
        EXPECT_EQ(Control(form).Grid().GetRows(), 2) << Status(form);
        EXPECT_EQ(Status(form), "Ready!");
    });
}

// The device has no address yet: it gets one by its MAC address, then a new address, mask and
// gateway by IP, then once more while its Modbus TCP side is down. What each peer received, byte
// for byte, and what the device reports at each rescan.
TEST_F(LoopbackCommUnitTest, AssignmentsByMacAndByIpReachTheDevice) {
    qz::testing::FakeDevice device = qz::testing::FakeDevice::Standard(kAddress, 7);
    std::fill(device.setupRecord.begin() + 4, device.setupRecord.begin() + 8, 0);  // IP not set
    device.adoptsSetup = true;
    Start(device);

    MyStartUpModul::Main({"/l=9"}, [&](frmTCPCtrlHost& form) {
        using namespace ipassign;
        const CloseAtEnd close{form};
        QelZunIPAdmin& control = Control(form);
        plat::DialogDriver driver(&control);
        const auto iconShown = [&] { return control.GetDlgItem(IDC_MYPICTURE0)->IsWindowVisible() != FALSE; };

        // The scan lists the device with its identification; its address is not set.
        Scan(form);
        ASSERT_EQ(control.Grid().GetRows(), 2) << Status(form);
        EXPECT_EQ(driver.Cell(IDC_CTRLGRID, 1, 1).Str(), "8111");
        EXPECT_EQ(driver.Cell(IDC_CTRLGRID, 1, 2).Str(), "127.0.0.7");
        EXPECT_EQ(driver.Cell(IDC_CTRLGRID, 1, 3).Str(), "00:0A:0B:0C:0D:07");
        EXPECT_EQ(driver.Cell(IDC_CTRLGRID, 1, 4).Str(), "5.3");
        EXPECT_TRUE(iconShown());
        EXPECT_EQ(Status(form), "Ready!");

        // By MAC: the 20-byte IP-SETUP record to the directed broadcast, after the user said yes.
        driver.Select(IDC_SSTAB, 1);
        TypeOctets(form, IDC_TXTMAC0 + 4, {"0d", "07"});
        TypeOctets(form, IDC_TXTNEWIP2_0, {"10", "1", "2", "30"});
        messageBoxes_.Answer(IDYES);
        driver.Click(IDC_CMDASSIGNBYMAC);
        const auto ipSetup = Received(0xFC);
        ASSERT_EQ(ipSetup.size(), 1u);
        EXPECT_EQ(ipSetup[0].device, -1) << "to 127.255.255.255";
        EXPECT_EQ(ipSetup[0].bytes, (std::vector<uint8_t>{0, 0, 0, 0xFC, 'I', 'P', '-', 'S', 'E', 'T', 'U', 'P', 0, 0,
                                                          0x0D, 0x07, 0x0A, 0x01, 0x02, 0x1E}));
        plat::PumpMessages(0);  // the rescan
        EXPECT_FALSE(iconShown()) << "the device now reports an address";

        // By IP: the Modbus TCP stage on the comm unit's sections, then the 128-byte setup record.
        driver.Select(IDC_SSTAB, 0);
        driver.SelectCells(IDC_CTRLGRID, 1, 2, 1, 2);
        EXPECT_EQ(Boxes(form, IDC_TXTIP1), "127.0.0.7");
        EXPECT_EQ(Boxes(form, IDC_TXTSNM), "255.255.255.0");
        EXPECT_EQ(Boxes(form, IDC_TXTGW), "0.0.0.0");
        TypeOctets(form, IDC_TXTNEWIP, {"10", "1", "2", "20"});
        TypeOctets(form, IDC_TXTNEWGW, {"10", "1", "2", "1"});
        TypeOctets(form, IDC_TXTNEWSNM + 2, {"254"});
        ASSERT_TRUE(driver.IsEnabled(IDC_CMDASSIGN));
        driver.Click(IDC_CMDASSIGN);
        EXPECT_EQ(Status(form), "The new address has been sent.");
        // pymodbus's journal: the six-byte command records on record 49 around the sections,
        // sections 0 and 1 as read, 2 and 3 with the new address and mask at bytes 36 to 43.
        const std::vector<uint8_t> fresh = {10, 1, 2, 20, 255, 255, 254, 0};
        EXPECT_EQ(Writes(), (std::vector<std::string>{"49 002400000000", "49 001100000000", Line(0, Table(0)),
                                                      Line(1, Table(1)), Line(2, WithAddress(Table(2), fresh)),
                                                      Line(3, WithAddress(Table(3), fresh)), "49 001200000000"}));
        std::vector<uint8_t> expected = device.setupRecord;
        const uint8_t fields[][2] = {{3, 0xFD}, {4, 10}, {5, 1}, {6, 2}, {7, 20}, {10, 9}, {16, 10}, {17, 1}, {18, 2}, {19, 1}};
        for (const auto& [at, value] : fields) expected[at] = value;
        auto setup = Received(0xFD);
        ASSERT_EQ(setup.size(), 1u);
        EXPECT_EQ(setup[0].device, 0) << "to the device's current address";
        EXPECT_EQ(HexText(setup[0].bytes), HexText(expected));
        plat::PumpMessages(0);  // the rescan: the device reports its new mask and gateway
        EXPECT_EQ(Boxes(form, IDC_TXTSNM), "255.255.254.0");
        EXPECT_EQ(Boxes(form, IDC_TXTGW), "10.1.2.1");
        EXPECT_EQ(Status(form), "Ready!");
        // What the peer holds now, read by a client of its own.
        ICoboxScanPtr client;
        ASSERT_EQ(plat::com::CreateInstanceByProgId("NetScan.CoboxScan", ICoboxScan::iid,
                                                    reinterpret_cast<void**>(&client)),
                  S_OK);
        SHORT ref = 0, n = 0;
        ASSERT_EQ(client->raw_CbxTCPConnect(LONG(kAddress), 0, tcp_->Port(), &ref), S_OK);
        for (const uint8_t record : {2, 3}) {
            SAFEARRAY* bytes = nullptr;
            EXPECT_EQ(client->raw_CbxModbusTCPTransactionArray(ref, 20, 0x3001, record, &bytes, 32, &n), S_OK);
            EXPECT_EQ(HexText(ipassign::TakeBytes(bytes)), HexText(WithAddress(Table(record), fresh)));
        }
        client->raw_CbxTCPDisconnect(ref, &n);

        // The Modbus TCP side refuses the connection: the setup record still goes out.
        tcp_->Stop();
        TypeOctets(form, IDC_TXTNEWIP, {"10", "1", "2", "21"});
        driver.Click(IDC_CMDASSIGN);
        setup = Received(0xFD);
        ASSERT_EQ(setup.size(), 2u);
        EXPECT_EQ(setup[1].bytes[7], 21);
        EXPECT_EQ(Status(form), "The new address has been sent.");
        plat::PumpMessages(0);  // the rescan: without identification the device leaves the list
        EXPECT_EQ(control.Grid().GetRows(), 1);
    });
}

// A person at the program's window: sees each message box the program shows (text, buttons) and
// presses the answer queued for it. No box service of the test's own: the boxes are the ones the
// program shows its user.
class Person : public plat::IUiDriver {
public:
    struct Box {
        std::string text;
        std::vector<int> buttons;
    };
    void DialogOpened(plat::DialogDriver& dialog) override {
        ADD_FAILURE() << "a dialog opened: " << dialog.Caption().Str();
        dialog.Close();
    }
    void MessageBoxOpened(plat::MessageBoxDriver& box) override {
        boxes.push_back({box.Text().Str(), box.Buttons()});
        if (!typed.empty()) {
            // The person answers at the keyboard, typing faster than the program takes the keys.
            box.LeaveToKeyboard();
            plat::TypeAhead(typed);
            typed.clear();
            return;
        }
        if (answers.empty()) {
            ADD_FAILURE() << "a box nobody expected: " << box.Text().Str();
            box.Decline();
            return;
        }
        box.Press(answers.front());
        answers.erase(answers.begin());
    }
    void FileDialogOpened(plat::FileDialogDriver& dialog) override {
        ADD_FAILURE() << "a file dialog opened";
        dialog.Cancel();
    }

    std::vector<int> answers;
    std::vector<plat::TypedKey> typed;  // the keys typed into the next box, in place of an answer
    std::vector<Box> boxes;

private:
    plat::ScopedInstall<plat::IUiDriver> m_install{plat::g_uiDriver, this};
};

// By MAC the program asks its user, in a box with Yes and No, before the record goes out: No
// sends nothing and says the assignment was cancelled; Yes sends the IP-SETUP record once.
TEST_F(LoopbackCommUnit, TheByMacQuestionIsShownToTheUserAndHisAnswerHolds) {
    qz::testing::FakeDevice device = qz::testing::FakeDevice::Standard(kAddress, 7);
    Start(device);
    Person person;
    MyStartUpModul::Main({"/l=9"}, [&](frmTCPCtrlHost& form) {
        using namespace ipassign;
        const CloseAtEnd close{form};
        plat::DialogDriver driver(&Control(form));
        Scan(form);
        ASSERT_EQ(Control(form).Grid().GetRows(), 2) << Status(form);
        driver.Select(IDC_SSTAB, 1);
        const std::string question = "Give the device with the MAC address 00:20:4A:XX:0D:07 the IP address 10.1.2.30?";
        struct Reply {
            const char* what;
            int answer;
            // `n` once the user has read the question, Enter 30 ms later, before the program got to the `n`
            std::vector<plat::TypedKey> typed;
        };
        for (const Reply& reply : {Reply{"No", IDNO, {}}, Reply{"n, Enter", IDNO, {{'N', 0, uint32_t(plat::kReactionMs)}, {VK_RETURN, 0, 30}}},
                                   Reply{"Yes", IDYES, {}}}) {
            SCOPED_TRACE(reply.what);
            const int answer = reply.answer;
            TypeOctets(form, IDC_TXTMAC0 + 4, {"0d", "07"});
            TypeOctets(form, IDC_TXTNEWIP2_0, {"10", "1", "2", "30"});
            ASSERT_TRUE(driver.IsEnabled(IDC_CMDASSIGNBYMAC));
            person.answers.clear();
            if (reply.typed.empty()) person.answers = {answer};
            person.typed = reply.typed;
            person.boxes.clear();
            driver.Click(IDC_CMDASSIGNBYMAC);
            plat::FinishTyping();
            // The Enter meant for the question does not end the tool.
            ASSERT_TRUE(plat::DialogDriver(&form).IsOpen());
            EXPECT_EQ(person.boxes.size(), 1u) << "the question reached the user";
            if (!person.boxes.empty()) {
                EXPECT_EQ(person.boxes[0].text, question);
                EXPECT_EQ(person.boxes[0].buttons, (std::vector<int>{IDYES, IDNO}));
            }
            if (answer == IDNO) {
                EXPECT_TRUE(Received(0xFC).empty()) << "nothing sent without the user's yes";
                EXPECT_EQ(Status(form), "Assignment cancelled.");
            } else {
                ASSERT_EQ(Received(0xFC).size(), 1u);
                EXPECT_EQ(HexText(Received(0xFC)[0].bytes), "000000FC49502D534554555000000D070A01021E");
                plat::PumpMessages(0);  // the rescan
            }
        }
    });
    EXPECT_TRUE(person.answers.empty());
}

// Three comm units on 127.0.0.7 to .9 for the program's real NetScan: their device servers (the
// fake device server, which journals every record per unit; a record's send waits 300 ms for
// replies) and their Modbus TCP sides (fake units journalling every request), all on one port; the unit on .9 reports a mask its setup
// record cannot hold (host bits 40). The unit on .7 holds its answer to the first request after
// HoldNext() until the test has acted (at most 5 s).
class LoopbackUnits : public IpAdminToolTest {
protected:
    static constexpr size_t kUnits = 3;
    static uint32_t Address(size_t unit) { return qz::testing::Ipv4(127, 0, 0, unsigned(7 + unit)); }

    void SetUp() override {
        IpAdminToolTest::SetUp();
        std::vector<qz::testing::FakeDevice> devices;
        for (size_t u = 0; u < kUnits; ++u) devices.push_back(qz::testing::FakeDevice::Standard(Address(u), uint8_t(7 + u)));
        devices[2].setupRecord[10] = 40;
        udp_ = std::make_unique<qz::testing::FakeDeviceServer>(qz::testing::Ipv4(127, 255, 255, 255), devices);
        ASSERT_TRUE(udp_->ok());
        qz::testing::FakeModbusTcpServer::CommUnit unit;
        unit.section = [](uint16_t record) {
            return record < 4 ? std::vector<uint8_t>(64, uint8_t(record)) : std::vector<uint8_t>();
        };
        for (size_t u = 0; u < kUnits; ++u) {
            tcp_.push_back(std::make_unique<qz::testing::FakeModbusTcpServer>(Address(u), u == 0 ? 0 : tcp_[0]->Port()));
            ASSERT_TRUE(tcp_.back()->ok());
            tcp_.back()->SetScript(unit);
        }
        tcp_[0]->SetScript([this, unit](const qz::testing::Bytes& request) {
            if (holdNext_.exchange(false)) {
                held_ = true;
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!acted_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return unit(request);
        });
        interfaces_.entries = {qz::testing::LoopbackAsEthernet()};
        settings_.settings = {udp_->Port(), tcp_[0]->Port(), 300, 3000};
    }

    // The records with this code that the device servers received from entry `from` of the journal on.
    std::vector<qz::testing::FakeDeviceServer::Entry> Received(uint8_t code, size_t from) const {
        std::vector<qz::testing::FakeDeviceServer::Entry> entries;
        const auto journal = udp_->Journal();
        for (size_t i = from; i < journal.size(); ++i)
            if (journal[i].bytes.size() > 3 && journal[i].bytes[3] == code) entries.push_back(journal[i]);
        return entries;
    }
    // Received, once a record has come (the device servers journal on their own thread; at most 5 s).
    std::vector<qz::testing::FakeDeviceServer::Entry> ReceivedOnce(uint8_t code, size_t from) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Received(code, from).empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Received(code, from);
    }
    // The requests unit u received from request `from` on, as "function:record".
    std::vector<std::string> Requests(size_t u, size_t from) const {
        std::vector<std::string> asked;
        const auto requests = tcp_[u]->Requests();
        for (size_t i = from; i < requests.size(); ++i)
            asked.push_back(std::to_string(requests[i][7]) + ":" + std::to_string((requests[i][12] << 8) | requests[i][13]));
        return asked;
    }
    static std::string Status(frmTCPCtrlHost& form) { return Control(form).StatusBar().GetPaneText(0).Str(); }

    std::atomic<bool> holdNext_{false}, held_{false}, acted_{false};
    std::unique_ptr<qz::testing::FakeDeviceServer> udp_;
    std::vector<std::unique_ptr<qz::testing::FakeModbusTcpServer>> tcp_;
    qz::testing::FixedInterfaceList interfaces_;
    qz::testing::FixedSettings settings_;
    plat::ScopedInstall<plat::net::IInterfaceList> useInterfaces_{plat::net::g_interfaceList, interfaces_};
    plat::ScopedInstall<plat::net::INetScanSettings> useSettings_{plat::net::g_netScanSettings, settings_};
    plat::ScriptedMessageBoxes messageBoxes_{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// What a timer of the program's thread runs while an assignment runs (the person at the window).
std::function<void()> g_whileAssigning;
void WhileAssigningTick(HWND, UINT, UINT_PTR, DWORD) {
    if (g_whileAssigning) g_whileAssigning();
}

// An assignment of 10.77.0.40 to the unit on .7, by IP and by MAC; at each stage (by IP: while
// the Modbus TCP stage waits for the unit, while the setup record goes out, in the two seconds
// after it; by MAC: the last two) the person clicks the row of another unit or of the unit whose
// mask is not usable, types into the boxes, or switches the language. The assignment goes on
// with the unit and the values it started with: only .7 is written to and gets the record, with
// the address typed before, and the status says the address was sent (in the language chosen).
TEST_F(LoopbackUnits, AnAssignmentKeepsItsUnitAndValuesWhateverIsClickedTypedOrChosenMeanwhile) {
    using namespace ipassign;
    enum class Stage { kModbus, kSend, kAfterSend };
    enum class Act { kOtherRow, kRowWithoutMask, kBoxes, kLanguage };
    struct Row {
        bool byMac;
        Stage stage;
        Act act;
    };
    std::vector<Row> rows;
    for (const bool byMac : {false, true})
        for (const Stage stage : {Stage::kModbus, Stage::kSend, Stage::kAfterSend})
            for (const Act act : {Act::kOtherRow, Act::kRowWithoutMask, Act::kBoxes, Act::kLanguage})
                if (!byMac || stage != Stage::kModbus) rows.push_back({byMac, stage, act});
    const char* const kStages[] = {"the Modbus TCP stage", "the record's send", "the 2 s after it"};
    const char* const kActs[] = {"a click on .8's row", "a click on .9's row (no usable mask)", "typing into the boxes",
                                 "German from the menu"};
    MyStartUpModul::Main({"/l=9"}, [&](frmTCPCtrlHost& form) {
        const CloseAtEnd close{form};
        QelZunIPAdmin& control = Control(form);
        plat::DialogDriver driver(&control);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.byMac ? "by MAC, " : "by IP, ") + kStages[int(row.stage)] + ", " + kActs[int(row.act)]);
            form.SendMessage(WM_COMMAND, ID_MNU_ENGLISH);
            driver.Click(IDC_CMDSCAN);
            plat::PumpMessages(0);
            ASSERT_EQ(control.Grid().GetRows(), 4) << Status(form);
            // The entry for the unit on .7.
            if (row.byMac) {
                driver.Select(IDC_SSTAB, 1);
                ipassign::testing::TypeOctets(control, IDC_TXTMAC0 + 4, {"0d", "07"});
                ipassign::testing::TypeOctets(control, IDC_TXTNEWIP2_0, {"10", "77", "0", "40"});
                messageBoxes_.Answer(IDYES);
            } else {
                driver.Select(IDC_SSTAB, 0);
                driver.SelectCells(IDC_CTRLGRID, 1, 2, 1, 2);
                ipassign::testing::TypeOctets(control, IDC_TXTNEWIP, {"10", "77", "0", "40"});
            }
            const uint8_t code = row.byMac ? 0xFC : 0xFD;
            const size_t journal = udp_->Journal().size();
            size_t asked[kUnits];
            for (size_t u = 0; u < kUnits; ++u) asked[u] = tcp_[u]->Requests().size();
            const char* const kSent = "The new address has been sent.";
            acted_ = held_ = false;
            holdNext_ = row.stage == Stage::kModbus;
            bool running = true;
            g_whileAssigning = [&] {
                if (acted_ || !running) return;
                const bool shown = Status(form) == kSent;
                const bool now = row.stage == Stage::kModbus ? held_.load()
                                 : row.stage == Stage::kSend ? !shown && !Received(code, journal).empty()
                                                              : shown;
                if (!now) return;
                switch (row.act) {
                    case Act::kOtherRow: driver.SelectCells(IDC_CTRLGRID, 2, 2, 2, 2); break;
                    case Act::kRowWithoutMask: driver.SelectCells(IDC_CTRLGRID, 3, 2, 3, 2); break;
                    case Act::kBoxes:
                        if (row.byMac) {
                            ipassign::testing::TypeOctets(control, IDC_TXTMAC0 + 5, {"08"});
                            ipassign::testing::TypeOctets(control, IDC_TXTNEWIP2_0 + 3, {"41"});
                        } else {
                            ipassign::testing::TypeOctets(control, IDC_TXTNEWIP + 3, {"41"});
                            ipassign::testing::TypeOctets(control, IDC_TXTNEWSNM + 2, {"0"});
                        }
                        break;
                    case Act::kLanguage: form.SendMessage(WM_COMMAND, ID_MNU_GERMAN); break;
                }
                acted_ = true;
            };
            const UINT_PTR timer = ::SetTimer(nullptr, 4716, 50, &WhileAssigningTick);
            driver.Click(row.byMac ? IDC_CMDASSIGNBYMAC : IDC_CMDASSIGN);
            running = false;
            ::KillTimer(nullptr, timer);
            g_whileAssigning = nullptr;
            const bool actedDuring = acted_;
            acted_ = true;  // a hold not reached lets go
            EXPECT_TRUE(actedDuring) << "the window answered at that stage";

            // What the units received: the record once, for .7, with the values typed before.
            const auto records = ReceivedOnce(code, journal);
            ASSERT_EQ(records.size(), 1u) << Status(form);
            const std::vector<uint8_t>& record = records[0].bytes;
            if (row.byMac) {
                EXPECT_EQ(records[0].device, -1) << "to the directed broadcast";
                EXPECT_EQ(HexText({record.begin() + 14, record.begin() + 20}), "0D070A4D0028");
            } else {
                EXPECT_EQ(records[0].device, 0) << "to the unit on .7";
                EXPECT_EQ(HexText({record.begin() + 4, record.begin() + 8}), "0A4D0028");
                EXPECT_EQ(record[10], 8) << "the host bits of 255.255.255.0";
            }
            const std::vector<std::string> stage = {"20:0", "20:1", "20:2", "20:3", "21:49", "21:49",
                                                    "21:0", "21:1", "21:2", "21:3", "21:49"};
            EXPECT_EQ(Requests(0, asked[0]), row.byMac ? std::vector<std::string>{} : stage);
            if (!row.byMac) {
                const auto requests = tcp_[0]->Requests();
                for (const size_t at : {asked[0] + 8, asked[0] + 9}) {
                    ASSERT_LT(at, requests.size());
                    EXPECT_EQ(HexText({requests[at].begin() + 16 + 36, requests[at].begin() + 16 + 44}), "0A4D0028FFFFFF00")
                        << "section " << int(requests[at][13]);
                }
            }
            for (size_t u = 1; u < kUnits; ++u) EXPECT_TRUE(Requests(u, asked[u]).empty()) << "unit " << u;
            EXPECT_EQ(Status(form), row.act == Act::kLanguage ? "Die neue Adresse wurde gesendet." : kSent);
            plat::PumpMessages(0);  // the rescan
        }
    });
}

// A settings file that cannot be read is told to the user in a box with OK, before the window.
TEST_F(IpAdminToolTest, AnUnreadableSettingsFileIsToldInABox) {
    const std::string file = registry_.UserDir() + "/HKCU.reg";
    qz::testing::MakeHostile(file, qz::testing::kHostileKinds[0]);
    plat::ResetRegistryCache();
    Person person;
    person.answers = {IDOK};
    EXPECT_EQ(MyStartUpModul::Main({"/l=9"}, [&](frmTCPCtrlHost& form) { form.PostMessage(WM_CLOSE); }), 0);
    ASSERT_EQ(person.boxes.size(), 1u);
    EXPECT_EQ(person.boxes[0].text, "The settings file " + file +
                                        " cannot be read: it is not a regular file (a pipe, socket or device). The "
                                        "settings it should hold are not used, and it is not written.");
    EXPECT_EQ(person.boxes[0].buttons, (std::vector<int>{IDOK}));
    std::filesystem::remove(file);
}

// A redundant station (record 0 byte 36 = 2) whose gateway status names record 2 (byte 44 of
// record 0x8F01 = 0x40): record 0x8F01 is read from the peer and only record 2 takes the new
// address and mask.
TEST_F(LoopbackCommUnitTest, ARedundantStationChangesOnlyTheSectionItsGatewayStatusNames) {
    std::vector<uint8_t> record0 = Table(0);
    record0[36] = 2;
    std::vector<uint8_t> gatewayStatus(64, 0);
    gatewayStatus[44] = 0x40;
    Start(qz::testing::FakeDevice::Standard(kAddress, 7),
          {"--record", "0=" + HexText(record0), "--record", "0x8F01=" + HexText(gatewayStatus)});
    MyStartUpModul::Main({"/l=9"}, [&](frmTCPCtrlHost& form) {
        using namespace ipassign;
        const CloseAtEnd close{form};
        Scan(form);
        ASSERT_EQ(Control(form).Grid().GetRows(), 2) << Status(form);
        TypeOctets(form, IDC_TXTNEWIP, {"10", "1", "2", "20"});
        plat::DialogDriver(&Control(form)).Click(IDC_CMDASSIGN);
        const std::vector<uint8_t> fresh = {10, 1, 2, 20, 255, 255, 255, 0};
        EXPECT_EQ(Writes(), (std::vector<std::string>{"49 002400000000", "49 001100000000", Line(0, record0),
                                                      Line(1, Table(1)), Line(2, WithAddress(Table(2), fresh)),
                                                      Line(3, Table(3)), "49 001200000000"}));
        EXPECT_EQ(Received(0xFD).size(), 1u);
    });
}

// A redundant station whose unit does not answer the read of its gateway status (record
// 0x8F01): NetScan's answer wait ends the connection, the assignment ends naming that read (not a
// step it never sent), nothing is written and no setup record goes out.
TEST_F(IpAdminToolTest, ARedundantUnitSilentOnItsGatewayStatusEndsNamingThatRead) {
    constexpr uint32_t kAddress = qz::testing::Ipv4(127, 0, 0, 7);
    qz::testing::FakeDeviceServer udp(qz::testing::Ipv4(127, 255, 255, 255), {qz::testing::FakeDevice::Standard(kAddress, 7)});
    ASSERT_TRUE(udp.ok());
    qz::testing::FakeModbusTcpServer tcp(kAddress);
    ASSERT_TRUE(tcp.ok());
    qz::testing::FakeModbusTcpServer::CommUnit unit;
    unit.section = [](uint16_t record) {
        std::vector<uint8_t> bytes(64, uint8_t(record));
        if (record == 0) bytes[36] = 2;  // redundant
        return record < 4 ? bytes : std::vector<uint8_t>();
    };
    unit.silent = {0x8F01};
    tcp.SetScript(unit);
    qz::testing::FixedInterfaceList interfaces;
    interfaces.entries = {qz::testing::LoopbackAsEthernet()};
    qz::testing::FixedSettings settings;
    settings.settings = {udp.Port(), tcp.Port(), 300, 300};
    const plat::ScopedInstall<plat::net::IInterfaceList> useInterfaces{plat::net::g_interfaceList, interfaces};
    const plat::ScopedInstall<plat::net::INetScanSettings> useSettings{plat::net::g_netScanSettings, settings};
    MyStartUpModul::Main({"/l=9"}, [&](frmTCPCtrlHost& form) {
        using namespace ipassign;
        const CloseAtEnd close{form};
        QelZunIPAdmin& control = Control(form);
        plat::DialogDriver driver(&control);
        driver.Click(IDC_CMDSCAN);
        plat::PumpMessages(0);
        ASSERT_EQ(control.Grid().GetRows(), 2) << control.StatusBar().GetPaneText(0).Str();
        ipassign::testing::TypeOctets(control, IDC_TXTNEWIP, {"10", "1", "2", "20"});
        const size_t before = tcp.Requests().size();
        driver.Click(IDC_CMDASSIGN);
        EXPECT_EQ(control.StatusBar().GetPaneText(0).Str(), "Assignment failed: record 0x8F01 could not be read");
        std::vector<std::string> asked;
        const std::vector<qz::testing::Bytes> requests = tcp.Requests();
        for (size_t i = before; i < requests.size(); ++i)
            asked.push_back(std::to_string(requests[i][7]) + ":" + std::to_string((requests[i][12] << 8) | requests[i][13]));
        EXPECT_EQ(asked, (std::vector<std::string>{"20:0", "20:1", "20:2", "20:3", "20:36609"})) << "reads only";
        for (const auto& e : udp.Journal()) EXPECT_NE(e.bytes.size() > 3 ? e.bytes[3] : 0, 0xFD) << "no setup record";
        EXPECT_TRUE(driver.IsEnabled(IDC_CMDSCAN));
    });
}

std::string RegisteredPath() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Halvern\\QelZun-TCP Admin", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<no key>";
    char buffer[1000] = {};
    DWORD size = sizeof(buffer) - 1;
    DWORD type = 0;
    const LONG status = RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_SZ ? buffer : "<no value>";
}

// "--help" and "-h" print the usage on standard output and end with 0, without a window.
TEST_F(IpAdminToolTest, HelpPrintsTheUsageAndEnds) {
    const std::string tool = qz::testing::EnvPath("QZ_IPADMINTOOL");
    ASSERT_FALSE(tool.empty());
    for (const char* argument : {"--help", "-h", "/l=9 --help"}) {
        SCOPED_TRACE(argument);
        const qz::testing::CommandOutput run = qz::testing::RunCommandLine(
            "env -u DISPLAY -u WAYLAND_DISPLAY '" + tool + "' " + argument + " 2>/dev/null");
        EXPECT_EQ(run.exitCode, 0);
        const std::string& output = run.text;
        EXPECT_EQ(output.rfind("Usage: ipadmintool [/l=LANGUAGE] [--screenshot [FILE]]\n", 0), 0u) << output;
        EXPECT_NE(output.find("/Register"), std::string::npos) << output;
    }
}

// Each part takes every kPlatformParts-th row (each row starts a program twice): all parts
// together run every row once, and the shards run the parts side by side.
constexpr size_t kPlatformParts = 6;
class IpAdminToolPlatformTest : public IpAdminToolTest, public ::testing::WithParamInterface<size_t> {};

// Where nobody can see a window (no display named, a name set but empty, one named where no
// server runs, or a Qt platform chosen that shows no window, as ./run exports it without a
// display): ipadmintool says so and how to start it, and ends with exit code 1 at once (Qt does
// not abort); a screenshot needs no display, runs offscreen and writes its picture. StationDtm
// says so too where there is no display, but runs on a platform chosen that shows no window
// (./run's own start without a display): it gets as far as its check of FdtModel, which is not
// registered here, as its screenshot does. Both read the platform as Qt reads it (any case, a
// ';' list, "-platform NAME" before QT_QPA_PLATFORM); a platform that cannot start is told:
// one Qt has no plugin for, one whose plugin is there but fails here (a frame buffer that is
// not there, EGL without a driver), and a Wayland desktop without Qt's Wayland plugin.
TEST_P(IpAdminToolPlatformTest, WithoutADisplayEitherProgramSaysSoAndOnlyTheScreenshotRuns) {
    const std::string tool = qz::testing::EnvPath("QZ_IPADMINTOOL");
    const std::string stationDtm = qz::testing::EnvPath("QZ_STATIONDTM");
    ASSERT_FALSE(tool.empty() || stationDtm.empty());
    const auto dir = qz::testing::TestOutputDir("ipAdminTool");
    const std::string display = qz::testing::FreeDisplayName();
    const std::string runsOffscreen =
        "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen:configfile=" + qz::testing::EnvPath("QZ_SOURCE_DIR") +
        "/scripts/offscreen-screen.json";
    const std::string noneNamed = "no display: DISPLAY and WAYLAND_DISPLAY are not set (or empty).\n";
    const std::string notThere = "no display: DISPLAY=" + display + " names a display that does not answer.\n";
    const std::string fdtModel = "The FDT value classes (FdtModel) are not registered";
    const std::string unseenArgument = "no display: -platform offscreen shows no window.\n";
    const std::string noneNamedX = "no display: DISPLAY is not set (or empty).\n";
    const std::vector<std::string> platforms = plat::PlatformPlugins();
    const bool wayland = std::binary_search(platforms.begin(), platforms.end(), "wayland");
    const auto noPlugin = [](const std::string& named) {
        return "no display: " + named + " names no platform that Qt has a plugin for (it has: ";
    };
    const auto cannotStart = [](const std::string& named) { return "no display: " + named + " names a platform that cannot start here.\n"; };
    // No EGL driver to be found, so that EGL fails on any machine (also one with a GPU).
    const std::string noEgl = "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl-vendor.json ";
    const std::string noFrameBuffer = "linuxfb:fb=/nonexistent/fb0";
    // A Wayland desktop's socket, taking connections.
    const qz::testing::FakeWaylandDisplay fakeWayland;
    ASSERT_TRUE(fakeWayland.Listening());
    const std::string waylandDesktop =
        "XDG_RUNTIME_DIR=" + fakeWayland.RuntimeDir() + " WAYLAND_DISPLAY=" + fakeWayland.kName + " ";
    const std::string noWaylandPlugin = "WAYLAND_DISPLAY=" + std::string(fakeWayland.kName) +
                                        " names a Wayland display, and Qt has no plugin for Wayland (it has: ";
    struct Case {
        bool ipadmintool;  // else StationDtm
        std::string environment;
        std::string told;  // the start of what it says, after "program: "; empty where it runs
        std::string arguments = {};  // Qt's own, before the program's
    };
    std::vector<Case> cases = {
        // The platform as Qt reads it: any case, a list tried from the first on, the command
        // line's choice before the variable's. One that cannot start is told, never aborted in.
        {true, "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=OFFSCREEN", "no display: QT_QPA_PLATFORM=OFFSCREEN shows no window.\n"},
        {true, "-u WAYLAND_DISPLAY QT_QPA_PLATFORM=Minimal DISPLAY=" + display, "no display: QT_QPA_PLATFORM=Minimal shows no window.\n"},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY 'QT_QPA_PLATFORM=offscreen;xcb'", "no display: QT_QPA_PLATFORM=offscreen;xcb shows no window.\n"},
        {true, "-u WAYLAND_DISPLAY 'QT_QPA_PLATFORM=xcb;offscreen' DISPLAY=" + display, "no display: QT_QPA_PLATFORM=xcb;offscreen shows no window.\n"},
        {true, "-u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=" + display, unseenArgument, "-platform offscreen"},
        {true, "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=" + display, "no display: -platform minimal shows no window.\n", "-platform minimal"},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=XCB", noneNamedX},
        {true, "-u WAYLAND_DISPLAY QT_QPA_PLATFORM=XCB DISPLAY=" + display, notThere},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen", noneNamedX, "-platform xcb"},
        {false, "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=XCB", noneNamedX},
        // Wayland is looked for where Qt has its plugin.
        {false, "-u DISPLAY -u WAYLAND_DISPLAY 'QT_QPA_PLATFORM=wayland;XCB'", wayland ? noneNamed : noneNamedX},
        {false, "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen", noneNamedX, "-platform xcb"},
        {false, "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=" + display, "", "-platform offscreen"},
        {false, "-u DISPLAY -u WAYLAND_DISPLAY 'QT_QPA_PLATFORM=xcb;Offscreen'", ""},
        // A name Qt has no plugin for (Qt would abort): told with the names it has, with any
        // display; in a list the next one is tried. Options after ':' are not part of the name,
        // an empty part before them neither; a space is.
        {true, "-u WAYLAND_DISPLAY QT_QPA_PLATFORM=xbc DISPLAY=" + display, noPlugin("QT_QPA_PLATFORM=xbc")},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=garbage", noPlugin("QT_QPA_PLATFORM=garbage")},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY 'QT_QPA_PLATFORM= offscreen'", noPlugin("QT_QPA_PLATFORM= offscreen")},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY 'QT_QPA_PLATFORM=xbc;garbage'", noPlugin("QT_QPA_PLATFORM=xbc;garbage")},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY 'QT_QPA_PLATFORM=xbc;offscreen'", "no display: QT_QPA_PLATFORM=xbc;offscreen shows no window.\n"},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY 'QT_QPA_PLATFORM=:offscreen'", "no display: QT_QPA_PLATFORM=:offscreen shows no window.\n"},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY 'QT_QPA_PLATFORM=xbc;XCB'", noneNamedX},
        {true, "-u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen DISPLAY=" + display, noPlugin("-platform garbage"), "-platform garbage"},
        {false, "-u WAYLAND_DISPLAY QT_QPA_PLATFORM=xbc DISPLAY=" + display, noPlugin("QT_QPA_PLATFORM=xbc")},
        {false, "-u DISPLAY -u WAYLAND_DISPLAY 'QT_QPA_PLATFORM= offscreen'", noPlugin("QT_QPA_PLATFORM= offscreen")},
        {false, "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen", noPlugin("-platform garbage"), "-platform garbage"},
        {true, "-u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY", noneNamed},
        {true, "-u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=", noneNamed},
        {true, "-u QT_QPA_PLATFORM -u DISPLAY WAYLAND_DISPLAY=", noneNamed},
        {true, "-u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY=", noneNamed},
        {true, "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=" + display, notThere},
        {true, "-u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=" + display, notThere},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen", "no display: QT_QPA_PLATFORM=offscreen shows no window.\n"},
        {true, runsOffscreen, "no display: QT_QPA_PLATFORM=offscreen:configfile="},
        {true, "-u WAYLAND_DISPLAY QT_QPA_PLATFORM=minimal DISPLAY=" + display, "no display: QT_QPA_PLATFORM=minimal shows no window.\n"},
        {false, "-u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY", noneNamed},
        {false, "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=" + display, notThere},
        {false, runsOffscreen, ""},
        {false, "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen", ""},
        // A platform whose plugin is there but cannot start here (Qt would abort in it), in a
        // list behind one that cannot load, chosen on the command line.
        {true, "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=" + noFrameBuffer, cannotStart("QT_QPA_PLATFORM=" + noFrameBuffer)},
        {false, "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=" + noFrameBuffer, cannotStart("QT_QPA_PLATFORM=" + noFrameBuffer)},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY " + noEgl + "QT_QPA_PLATFORM=eglfs", cannotStart("QT_QPA_PLATFORM=eglfs")},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY " + noEgl + "QT_QPA_PLATFORM=minimalegl", cannotStart("QT_QPA_PLATFORM=minimalegl")},
        {false, "-u DISPLAY -u WAYLAND_DISPLAY " + noEgl + "QT_QPA_PLATFORM=minimalegl", cannotStart("QT_QPA_PLATFORM=minimalegl")},
        {true, "-u DISPLAY -u WAYLAND_DISPLAY 'QT_QPA_PLATFORM=xbc;" + noFrameBuffer + ";offscreen'",
         cannotStart("QT_QPA_PLATFORM=xbc;" + noFrameBuffer + ";offscreen")},
        {false, "-u WAYLAND_DISPLAY " + noEgl + "QT_QPA_PLATFORM=offscreen DISPLAY=" + display, cannotStart("-platform eglfs"), "-platform eglfs"},
    };
    if (!wayland) {
        // A Wayland desktop without Xwayland, and Qt without its Wayland plugin: told, also where
        // X is named but not there (where the probe chose Wayland).
        for (const bool ipadmintool : {true, false}) {
            cases.push_back({ipadmintool, "-u QT_QPA_PLATFORM -u DISPLAY " + waylandDesktop, "no display: " + noWaylandPlugin});
            cases.push_back({ipadmintool, "-u QT_QPA_PLATFORM " + waylandDesktop + "DISPLAY=" + display,
                             notThere.substr(0, notThere.size() - 2) + "; " + noWaylandPlugin});
        }
    }
    for (size_t row = GetParam(); row < cases.size(); row += kPlatformParts) {
        const Case& c = cases[row];
        const std::string name = c.ipadmintool ? "ipadmintool" : "StationDtm";
        SCOPED_TRACE(name + " " + c.environment + " " + c.arguments);
        const std::string program =
            "env " + c.environment + " timeout 60 '" + (c.ipadmintool ? tool : stationDtm) + "' " + c.arguments + " ";
        qz::testing::CommandOutput run = qz::testing::RunCommandLine(program + (c.ipadmintool ? "/l=9" : "") + " 2>&1 </dev/null");
        EXPECT_EQ(run.exitCode, 1) << run.text;
        if (c.told.empty()) {
            EXPECT_EQ(run.text.find("no display"), std::string::npos) << run.text;
            EXPECT_NE(run.text.find(fdtModel), std::string::npos) << run.text;
        } else {
            // The reason in one line, then how to get a display; nothing of Qt's.
            EXPECT_EQ(run.text.rfind(name + ": " + c.told, 0), 0u) << run.text;
            EXPECT_NE(run.text.find(c.ipadmintool ? "--screenshot FILE" : "QT_QPA_PLATFORM=offscreen"), std::string::npos)
                << run.text;
            EXPECT_EQ(std::count(run.text.begin(), run.text.end(), '\n'), c.ipadmintool ? 3 : 2) << run.text;
        }
        const std::string png = (dir / (name + "-no-display.png")).string();
        std::filesystem::remove(png);
        run = qz::testing::RunCommandLine(program + (c.ipadmintool ? "/l=9 " : "") + "--screenshot '" + png + "' 2>&1 </dev/null");
        EXPECT_EQ(run.text.find("no display"), std::string::npos) << run.text;
        if (c.ipadmintool) {
            EXPECT_EQ(run.exitCode, 0) << run.text;
            EXPECT_TRUE(std::filesystem::exists(png));
        } else {
            EXPECT_EQ(run.exitCode, 1) << run.text;
            EXPECT_NE(run.text.find(fdtModel), std::string::npos) << run.text;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Parts, IpAdminToolPlatformTest, ::testing::Range(size_t{0}, kPlatformParts));

// Each hostile kind in place of each registry file: the program neither waits for it nor reads
// it whole, says which file cannot be read and why (a screenshot run on the error output), and
// leaves the thing as it was.
// One row per registry file (the user's layer, then the machine's), so that the shards run them
// side by side.
const struct {
    bool machine;
    const char* file;
} kRegistryFiles[] = {{false, "HKLM.reg"}, {false, "HKCR.reg"}, {false, "HKCU.reg"}, {true, "HKLM.reg"}, {true, "HKCR.reg"}};
class HostileRegistryFile : public IpAdminToolTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(HostileRegistryFile, IsToldAndNeitherWaitedForNorRead) {
    const std::string tool = qz::testing::EnvPath("QZ_IPADMINTOOL");
    ASSERT_FALSE(tool.empty());
    const auto dir = qz::testing::TestOutputDir("ipAdminTool");
    const std::string png = (dir / "ipadmintool-hostile-registry.png").string();
    const auto& row = kRegistryFiles[GetParam()];
    const std::string path = (row.machine ? registry_.MachineDir() : registry_.UserDir()) + "/" + row.file;
    for (const qz::testing::HostileKind& kind : qz::testing::kHostileKinds) {
        SCOPED_TRACE(path + " as " + kind.name);
        const std::string keep = path + ".keep";
        std::error_code ignored;
        std::filesystem::rename(path, keep, ignored);  // the registrations of the test
        const mode_t type = qz::testing::MakeHostile(path, kind);
        const qz::testing::CommandOutput run = qz::testing::RunCommandLine(
            "env QT_QPA_PLATFORM=offscreen timeout 30 '" + tool + "' /l=9 --screenshot '" + png + "' 2>&1 </dev/null");
        // Without its registrations (HKCR) the control is missing and the run ends with 1.
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << "\n" << run.text;
        EXPECT_NE(run.text.find("ipadmintool: The settings file " + path + " cannot be read: it is " + kind.told + "."),
                  std::string::npos)
            << run.text;
        EXPECT_EQ(qz::testing::FileTypeAt(path), type) << "left as it was";
        std::filesystem::remove_all(path);
        std::filesystem::rename(keep, path, ignored);
    }
}
INSTANTIATE_TEST_SUITE_P(Files, HostileRegistryFile, ::testing::Range(size_t{0}, std::size(kRegistryFiles)));

TEST_F(IpAdminToolTest, RegisterWritesTheToolsFolderWhereStationDtmLooks) {
    const std::string tool = qz::testing::EnvPath("QZ_IPADMINTOOL");
    ASSERT_FALSE(tool.empty());
    EXPECT_EQ(std::system((tool + " /Register").c_str()), 0);
    plat::ResetRegistryCache();
    EXPECT_EQ(RegisteredPath(), std::filesystem::canonical(tool).parent_path().string());
    EXPECT_EQ(std::system((tool + " /unregister").c_str()), 0);
    plat::ResetRegistryCache();
    EXPECT_EQ(RegisteredPath(), "<no value>");
    EXPECT_EQ(std::system((tool + " /Unregister").c_str()), 0) << "nothing to remove is no failure";
}

// ---- the program itself on an X server of the test's own ----

// ipadmintool as a person at a real keyboard uses it: started as a user starts it (English), on
// Xvfb without a window manager, the network held to loopback, clicks and keys through the X
// server by xdotool with real timing. On the tab "by MAC address" the user types the MAC's last
// two bytes and the new address and presses "Assign"; the question that repeats both comes up, he
// reads it and answers with its letter, and a quick typist's Enter follows 5, 50 or 150 ms after
// it. That Enter acts in no window: the question does not come again (no second assignment) and
// the tool is still open with nothing over it (its Close button, which has the keyboard once the
// Assign buttons are off, is not pressed). Without the network a yes sends nothing and says so.
TEST(IpAdminToolOnXServer, AnEnterRightAfterTheByMacQuestionsLetterActsInNoWindowAfterIt) {
    namespace fs = std::filesystem;
    if (!qz::testing::HaveXServerTools()) GTEST_SKIP() << "no X server to type on";
    const qz::testing::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    char tmpl[] = "/tmp/qz-x11-ipadmin-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    for (const char* sub : {"user", "machine", "state", "settings", "home"}) fs::create_directories(dir / sub);
    fs::permissions(dir / "state", fs::perms::owner_all);
    const auto quoted = [](const fs::path& path) { return "'" + path.string() + "'"; };
    const std::string environment =
        "env QZ_REGISTRY_DIR=" + quoted(dir / "user") + " QZ_REGISTRY_MACHINE_DIR=" + quoted(dir / "machine") +
        " XDG_STATE_HOME=" + quoted(dir / "state") + " XDG_RUNTIME_DIR=" + quoted(dir / "state") +
        " QZ_SETTINGS_DIR=" + quoted(dir / "settings") + " HOME=" + quoted(dir / "home") + " DISPLAY=" + server.Display() +
        " QT_QPA_PLATFORM=xcb QZ_NET_LOOPBACK_ONLY=1 ";
    for (const char* library : {"QZ_SCANTEXTS", "QZ_NETSCAN"}) {
        const qz::testing::CommandOutput reg = qz::testing::RunCommandLine(
            environment + quoted(qz::testing::EnvPath("QZ_REGSVR")) + " " + quoted(qz::testing::EnvPath(library)) + " 2>&1");
        ASSERT_EQ(reg.exitCode, 0) << reg.text;
    }
    qz::testing::ChildProcess tool;
    ASSERT_TRUE(tool.StartShell("exec " + environment + quoted(qz::testing::EnvPath("QZ_IPADMINTOOL")) + " /l=9",
                                (dir / "tool.log").string()));
    const auto log = [&] {
        std::ifstream in(dir / "tool.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Runs a script of xdotool commands, the waits and these at hand: `main` (the tool's window),
    // `windows` (the titles on screen, one a line), `at X Y` (a click at that point of the window),
    // `box X Y TEXT` (a click into the box there, which selects its text, and TEXT typed).
    const auto type = [&](const std::string& script) {
        std::ofstream(dir / "keys.sh") << qz::testing::kWindowWaits
                                       << "main() { window '^Qel/Zun TCP administration$' head; }\n"
                                          "windows() { for w in $(xdotool search --onlyvisible --name .); do xdotool getwindowname $w 2>/dev/null || true; done; }\n"
                                          "at() { xdotool mousemove --window $(main) $1 $2 click 1; }\n"
                                          "box() { at $1 $2; xdotool type --delay 20 $3; }\n"
                                          "set -e\n"
                                       << script;
        return qz::testing::RunCommandLine("DISPLAY=" + server.Display() + " /bin/sh " + quoted(dir / "keys.sh") + " 2>&1");
    };
    // The tab "by MAC address" (the points are the window's layout at its first size).
    const qz::testing::CommandOutput up = type("ready '^Qel/Zun TCP administration$'\nsleep 0.5\nat 158 301\nwindows\n");
    ASSERT_EQ(up.exitCode, 0) << up.text << log();
    ASSERT_EQ(up.text, "Qel/Zun TCP administration\n") << log();
    for (const char letter : {'n', 'y'}) {
        for (const int gap : {5, 50, 150}) {
            SCOPED_TRACE(std::string(1, letter) + ", Enter " + std::to_string(gap) + " ms after it");
            const qz::testing::CommandOutput answered = type(
                "box 300 339 0d\nbox 331 339 07\nbox 159 368 10\nbox 190 368 1\nbox 221 368 2\nbox 252 368 30\n"
                "at 320 369\nready '^ipadmintool$'\nsleep 0.5\nwindows\n"
                "xdotool key --delay " + std::to_string(gap) + " " + letter + " Return\n"
                "gone '^ipadmintool$'\nsleep 0.6\nwindows\n");
            EXPECT_EQ(answered.exitCode, 0) << answered.text;
            EXPECT_EQ(answered.text, "Qel/Zun TCP administration\nipadmintool\nQel/Zun TCP administration\n")
                << "the question once, then the tool alone";
            ASSERT_TRUE(tool.Running()) << "the tool ended: " << log();
        }
    }
    tool.Stop();
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
}  // namespace ipadmintool

namespace {
plat::com::ComModule g_testModule(nullptr, 0, nullptr);
}
QZ_COM_MODULE(g_testModule)
