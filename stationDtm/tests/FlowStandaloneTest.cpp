// Stand-alone flows: a user links the simulator's stations, loads and stores them, saves and
// reopens the project and moves a station through its text export.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

#include <filesystem>

#include "comm/Online.h"
#include "comm/OnlineTexts.h"
#include "model/ModulTypes.h"
#include "modules/binary/CModulBinOut.h"
#include "modules/binary/CModulValveDriver.h"
#include "modules/analog/OutputIsolator.h"
#include "modules/analog/Transmitter.h"
#include "modules/counter/CModulCounter.h"
#include "modules/temperature/CModulTemp.h"
#include "platform/base/FileIo.h"
#include "platform/ui/Print.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/platform/CommandOutput.h"
#include "testing/platform/OutsideTools.h"
#include "testing/platform/PointerInput.h"
#include "ui/CreateCommUnitDlg.h"
#include "ui/FileCommandIds.h"
#include "ui/LeftView.h"
#include "ui/ModulSelectDlg.h"

namespace flowtest {
namespace {

// A user with full access (the machine-wide "App.-Modes" bit 0x08: no login).
class StandaloneFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override {
        return ProgramFlow::MachineSettings() +
               "[software\\Mirex Configuration Tools\\StationDtm\\Application Mode]\n\"App.-Modes\"=dword:00000008\n";
    }
    std::string Bytes(const std::string& name) const {
        std::string bytes;
        plat::ReadWholeFile(Path(name), bytes);
        return bytes;
    }
    // A station file without the versions last read from the device, which a file never gives
    // back to the station.
    std::string Settings(const std::string& name) const {
        std::string bytes = Bytes(name);
        for (const char* key : {"Firmware version=", "PIC version="}) {
            const size_t at = bytes.find(key);
            if (at != std::string::npos) bytes.erase(at, bytes.find("\r\n", at) + 2 - at);
        }
        return bytes;
    }
    void SaveProjectAs(const std::string& name) {
        ui.OnFile([this, name](plat::FileDialogDriver& f) { f.Answer(Path(name).c_str()); });
        Command(ui::ID_FILE_SAVE_PROJECT);
    }
    void ReopenProject(const std::string& name) {
        Tree()->SendMessage(WM_COMMAND, 32916, 0);  // New project
        Pump();
        ui.OnFile([this, name](plat::FileDialogDriver& f) { f.Answer(Path(name).c_str()); });
        Command(ui::ID_FILE_LOAD_PROJECT);
    }
    // The program started, the simulator's stations linked and the first one loaded from its
    // comm unit; nullptr when that failed.
    CModulList* FirstStationLoaded() {
        if (!StartProgram()) return nullptr;
        LinkInstrument(1, 3);
        CModulList* station = StationAt(1);
        if (station == nullptr) return nullptr;
        Select(station->GetHead());
        LoadAll();
        return station;
    }
    // Inserts the module of the insert dialog's class and device rows through the tree.
    void InsertThroughTree(int classRow, int deviceRow) {
        ui.OnDialog("List - Standard Modules", [classRow, deviceRow](plat::DialogDriver& d) {
            d.Select(app::IDC_MODUL_CLASSES, classRow);
            d.Select(app::IDC_MODUL_DEVICES, deviceRow);
            d.Click(IDOK);
        });
        ui.OnDialog("Selection", [](plat::DialogDriver& d) { d.Click(IDOK); });
        Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_INSERT_MODUL, 0);
        Pump();
    }
    // The first module of the class T in the station.
    template <class T>
    static T* Find(CModulList& station) {
        for (POSITION pos = station.GetHeadPosition(); pos != nullptr;)
            if (auto* found = dynamic_cast<T*>(station.GetNext(pos))) return found;
        return nullptr;
    }
};

TEST_F(StandaloneFlow, LinkThenLoadAllOnTheSelectedStation) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 1);
    CModulList* station = StationAt(1);
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    LoadAll();
    EXPECT_EQ(Layout(*station), (std::vector<std::string>{"0:8105", "1:1101", "2:1102", "3:1108"}));
    // The station stays selected, its modules in the tree and the list.
    EXPECT_EQ(Tree()->GetSelectedObject(), station->GetHead());
    EXPECT_EQ(ListItems().size(), 3u) << ::testing::PrintToString(ListItems());
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A valve driver inserted through the tree goes into the station file and comes back from it
// with its variant and its settings (the valve output's TAG under "TagNo. K4").
TEST_F(StandaloneFlow, InsertAValveDriverSaveAndReopen) {
    CModulList* one = FirstStationLoaded();
    ASSERT_NE(one, nullptr);
    const INT_PTR before = one->GetCount();
    InsertThroughTree(1, 4);  // valve drivers: 2105
    ASSERT_EQ(one->GetCount(), before + 1) << ::testing::PrintToString(ui.events);
    CModulValveDriver* valve = Find<CModulValveDriver>(*one);
    ASSERT_NE(valve, nullptr);
    EXPECT_EQ(valve->GetDevice(), "2105");
    const int slot = valve->GetSlot();
    valve->GetChannel1()->SetTagNo("VALVE-OUT");
    valve->GetChannel3()->SetDelayOn(750);

    SaveProjectAs("Valve.prj");
    const std::string file = Bytes("ValveSlave1.rsx");
    EXPECT_NE(file.find("TagNo. K4=VALVE-OUT\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Delay On Ch2=750\r\n"), std::string::npos) << file;
    ReopenProject("Valve.prj");
    one = StationAt(1);
    ASSERT_NE(one, nullptr);
    valve = Find<CModulValveDriver>(*one);
    ASSERT_NE(valve, nullptr);
    EXPECT_EQ(valve->GetSlot(), slot);
    EXPECT_EQ(valve->GetDevice(), "2105");
    EXPECT_EQ(model::FindModulType(valve->GetTyp())->cls, model::ModulClass::ValveDriverE);
    EXPECT_EQ(valve->GetChannel1()->GetTagNo(), "VALVE-OUT");
    EXPECT_EQ(valve->GetChannel3()->GetDelayOn(), 750);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A two-channel relay inserted through the tree goes into the station file (its input logic
// packed into "Input Logic", bit 2 for channel 2) and comes back from it.
TEST_F(StandaloneFlow, InsertARelaySaveAndReopen) {
    CModulList* one = FirstStationLoaded();
    ASSERT_NE(one, nullptr);
    const INT_PTR before = one->GetCount();
    InsertThroughTree(5, 0);  // digital outputs: 6101
    ASSERT_EQ(one->GetCount(), before + 1) << ::testing::PrintToString(ui.events);
    CModulBinOutA* relay = Find<CModulBinOutA>(*one);
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(relay->GetDevice(), "6101");
    const int slot = relay->GetSlot();
    relay->GetBinChannel(0)->SetTagNo("RELAY-1");
    relay->GetBinChannel(1)->SetInputLogic(1);
    relay->GetBinChannel(1)->SetDelayOff(1500);

    SaveProjectAs("Relay.prj");
    const std::string file = Bytes("RelaySlave1.rsx");
    for (const char* line : {"TagNo. K1=RELAY-1\r\n", "Input Logic=4\r\n", "Delay Off Ch2=1500\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
    ReopenProject("Relay.prj");
    one = StationAt(1);
    ASSERT_NE(one, nullptr);
    relay = Find<CModulBinOutA>(*one);
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(relay->GetSlot(), slot);
    EXPECT_EQ(relay->GetTyp(), 6101);
    EXPECT_EQ(relay->GetBinChannel(0)->GetTagNo(), "RELAY-1");
    EXPECT_EQ(relay->GetBinChannel(0)->GetInputLogic(), 0);
    EXPECT_EQ(relay->GetBinChannel(1)->GetInputLogic(), 1);
    EXPECT_EQ(relay->GetBinChannel(1)->GetDelayOff(), 1500);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A counter inserted through the tree goes into the station file with its mode and its counter
// values whole (a substitute count beyond 32 bits of hundredths), and comes back from it with
// them and with its last mode.
TEST_F(StandaloneFlow, InsertACounterSaveAndReopen) {
    CModulList* one = FirstStationLoaded();
    ASSERT_NE(one, nullptr);
    const INT_PTR before = one->GetCount();
    InsertThroughTree(0, 2);  // binary inputs: 1103
    ASSERT_EQ(one->GetCount(), before + 1) << ::testing::PrintToString(ui.events);
    CModulCounter* counter = Find<CModulCounter>(*one);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetDevice(), "1103");
    const int slot = counter->GetSlot();
    const int lastMode = counter->GetLastMode();
    counter->GetChannel1()->SetMeasurementMethode(8);
    counter->GetChannel1()->SetUpperRange(12345.0f);
    counter->GetChannel2()->SetFailSafeValue(500000000);
    counter->SetMaxCount(987654321);

    SaveProjectAs("Counter.prj");
    const std::string file = Bytes("CounterSlave1.rsx");
    for (const char* line : {"Pulse=8\r\n", "Fail Safe Value 2=50000000000\r\n", "Upper Range=12345.\r\n",
                             "MAX Count=987654321\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
    ReopenProject("Counter.prj");
    one = StationAt(1);
    ASSERT_NE(one, nullptr);
    counter = Find<CModulCounter>(*one);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetSlot(), slot);
    EXPECT_EQ(counter->GetMode(), 8);
    EXPECT_EQ(counter->GetChannel1()->GetUpperRange(), 12345.0f);
    EXPECT_EQ(counter->GetChannel2()->GetFailSafeValue(), 500000000.0);
    EXPECT_EQ(counter->GetMaxCount(), 987654321);
    EXPECT_EQ(counter->GetModuleTypeText(), "1X03 Frequency+Counter");
    EXPECT_EQ(counter->GetLastMode(), lastMode);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A temperature converter inserted through the tree goes into the station file with its channel
// settings and comes back from it; a reference value below 0 and a real with six digits stay as
// they were.
TEST_F(StandaloneFlow, InsertATemperatureConverterSaveAndReopen) {
    CModulList* one = FirstStationLoaded();
    ASSERT_NE(one, nullptr);
    const INT_PTR before = one->GetCount();
    InsertThroughTree(4, 0);  // temperature converters: 5101
    ASSERT_EQ(one->GetCount(), before + 1) << ::testing::PrintToString(ui.events);
    auto* temp = Find<CModulTempA>(*one);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->GetDevice(), "5101");
    const int slot = temp->GetSlot();
    CThermoChannel* channel = temp->GetThermoChannel(0);
    channel->SetTagNo("TT-4711");
    channel->SetSensor(0);
    channel->SetMeasurementMethode(0);
    channel->SetReferenceValue(-1.5f);
    channel->SetUpperRange(1000.25f);

    SaveProjectAs("Temp.prj");
    const std::string file = Bytes("TempSlave1.rsx");
    for (const char* line : {"TagNo. K1=TT-4711\r\n", "Reference Value=-1.5\r\n", "Upper Range=1000.25\r\n",
                             "C:5 Cable from= \r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << file;
    ReopenProject("Temp.prj");
    one = StationAt(1);
    ASSERT_NE(one, nullptr);
    temp = Find<CModulTempA>(*one);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->GetSlot(), slot);
    EXPECT_EQ(temp->GetDevice(), "5101");
    channel = temp->GetThermoChannel(0);
    EXPECT_EQ(channel->GetTagNo(), "TT-4711");
    EXPECT_EQ(channel->GetSensor(), 0);
    EXPECT_EQ(channel->GetReferenceValue(), -1.5f);
    EXPECT_EQ(channel->GetUpperRange(), 1000.25f);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// An output isolator inserted through the tree goes into the station file with its own keys and
// comes back from it with every value, the minimum current as it was written.
TEST_F(StandaloneFlow, InsertAnOutputIsolatorSaveAndReopen) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 3);
    CModulList* one = StationAt(1);
    ASSERT_NE(one, nullptr);
    Select(one->GetHead());
    LoadAll();
    const INT_PTR before = one->GetCount();
    ui.OnDialog("List - Standard Modules", [](plat::DialogDriver& d) {
        d.Select(app::IDC_MODUL_CLASSES, 3);  // output isolators
        d.Select(app::IDC_MODUL_DEVICES, 1);  // 4102
        d.Click(IDOK);
    });
    ui.OnDialog("Selection", [](plat::DialogDriver& d) { d.Click(IDOK); });
    Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_INSERT_MODUL, 0);
    Pump();
    ASSERT_EQ(one->GetCount(), before + 1) << ::testing::PrintToString(ui.events);
    auto findIsolator = [](CModulList& station) -> CModulOutputIsolatorA* {
        for (POSITION pos = station.GetHeadPosition(); pos != nullptr;)
            if (auto* isolator = dynamic_cast<CModulOutputIsolatorA*>(station.GetNext(pos))) return isolator;
        return nullptr;
    };
    CModulOutputIsolatorA* isolator = findIsolator(*one);
    ASSERT_NE(isolator, nullptr);
    EXPECT_EQ(isolator->GetDevice(), "4102");
    const int slot = isolator->GetSlot();
    CCurrentOutputChannel& c = *isolator->GetOutputChannel(0);
    c.SetTagNo("FCV-7");
    c.SetMinCurrent(3.65f);
    c.SetFailSafeValue(2.29);
    c.SetFMode(2);
    c.GetHartParam()->SetInternalScan(0);
    isolator->GetCableFrom()[1] = "JB-5";

    SaveProjectAs("Isolator.prj");
    const std::string file = Bytes("IsolatorSlave1.rsx");
    for (const char* line : {"TagNo. K1=FCV-7\r\n", "min current=3.65\r\n", "Fail Safe Value=229\r\n",
                             "F-Mode Ch1=2\r\n", "HART Internal Scan Ch1=0\r\n", "C:5 Cable from=JB-5\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
    Tree()->SendMessage(WM_COMMAND, 32916, 0);  // New project
    Pump();
    ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(Path("Isolator.prj").c_str()); });
    Command(ui::ID_FILE_LOAD_PROJECT);
    one = StationAt(1);
    ASSERT_NE(one, nullptr);
    isolator = findIsolator(*one);
    ASSERT_NE(isolator, nullptr);
    EXPECT_EQ(isolator->GetSlot(), slot);
    EXPECT_EQ(isolator->GetDevice(), "4102");
    CCurrentOutputChannel& back = *isolator->GetOutputChannel(0);
    EXPECT_EQ(back.GetTagNo(), "FCV-7");
    EXPECT_EQ(back.GetMinCurrent(), 3.65f);
    EXPECT_DOUBLE_EQ(back.GetFailSafeValue(), 2.29);
    EXPECT_EQ(back.GetFMode(), 2);
    EXPECT_EQ(back.GetHartParam()->GetInternalScan(), 0);
    EXPECT_EQ(isolator->GetCableFrom()[1], "JB-5");
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A transmitter supply inserted through the tree goes into the station file with the
// one-channel keys and comes back from it with every value; the station's configuration counts its
// HART variables.
TEST_F(StandaloneFlow, InsertATransmitterSupplySaveAndReopen) {
    CModulList* one = FirstStationLoaded();
    ASSERT_NE(one, nullptr);
    const INT_PTR before = one->GetCount();
    InsertThroughTree(2, 1);  // transmitter supplies: 3102
    ASSERT_EQ(one->GetCount(), before + 1) << ::testing::PrintToString(ui.events);
    // The inserted supply (the simulator's station holds a 3101 of its own).
    auto find3102 = [](CModulList& station) -> CModulTransmitterA* {
        for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) {
            auto* supply = dynamic_cast<CModulTransmitterA*>(station.GetNext(pos));
            if (supply != nullptr && supply->GetDevice() == "3102") return supply;
        }
        return nullptr;
    };
    CModulTransmitterA* supply = find3102(*one);
    ASSERT_NE(supply, nullptr);
    const int slot = supply->GetSlot();
    CTransmitterChannel& c = *supply->GetTransmitterChannel(0);
    c.SetTagNo("PT-7");
    c.SetMeasurementMethode(2);
    c.SetLowerAlarmLimit(3.6f);
    c.SetFailSafeValue(2.29);
    c.GetHartParam()->SetPreambles(20);
    supply->GetCableFrom()[1] = "JB-5";
    EXPECT_EQ(supply->GetIoLength(), (IoLength{10, 0}));

    SaveProjectAs("Supply.prj");
    const std::string file = Bytes("SupplySlave1.rsx");
    for (const char* line : {"TagNo. K1=PT-7\r\n", "Lower Limit=3.6\r\n", "Upper Limit=21.\r\n",
                             "Fail Safe Value=229\r\n", "Measurement Methode Ch1=2\r\n", "HART Praeamble=20\r\n",
                             "C:5 Cable from=JB-5\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
    ReopenProject("Supply.prj");
    one = StationAt(1);
    ASSERT_NE(one, nullptr);
    supply = find3102(*one);
    ASSERT_NE(supply, nullptr);
    EXPECT_EQ(supply->GetSlot(), slot);
    const CTransmitterChannel& back = *supply->GetTransmitterChannel(0);
    EXPECT_EQ(back.GetTagNo(), "PT-7");
    EXPECT_EQ(back.GetMeasurementMethode(), 2);
    EXPECT_EQ(back.GetLowerAlarmLimit(), 3.6f);
    EXPECT_EQ(back.GetUpperAlarmLimit(), 21.0f);
    EXPECT_DOUBLE_EQ(back.GetFailSafeValue(), 2.29);
    EXPECT_EQ(back.GetHartParam()->GetPreambles(), 20);
    EXPECT_EQ(supply->GetCableFrom()[1], "JB-5");
    EXPECT_EQ(supply->GetIoLength(), (IoLength{10, 0}));
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// Print Preview of a new Zun station from the program's menu: the documentation dialog, then the
// preview, whose Print... ends it and prints through the print dialog into a PDF named "doc1",
// written as doc1.pdf in the documents folder. The pages name the station's own product line
// (the printout's flag starts as the Qel line).
TEST_F(StandaloneFlow, PrintPreviewOfANewZunStationPrintsItToAPdfNamedWithoutExtension) {
    if (!qz::testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    const std::string home = Path("home");
    std::filesystem::create_directories(home + "/Documents");
    std::filesystem::create_directories(home + "/config");
    shelltest::ScopedEnv useHome("HOME", home);
    shelltest::ScopedEnv useConfig("XDG_CONFIG_HOME", home + "/config");
    ASSERT_TRUE(StartProgram());
    ui.OnDialog("Create Comm Unit", [](plat::DialogDriver& d) {
        d.Select(ui::IDC_COMM_UNIT_KINDS, 7);  // 8205
        d.Click(IDOK);
    });
    ui.OnDialog("Comm Unit Zun-8205", [](plat::DialogDriver& d) { d.Click(IDOK); });
    Command(ui::ID_EDIT_MODUL_DATA);  // on an empty project: a new station
    CModulList* station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr) << ::testing::PrintToString(ui.events);
    ASSERT_EQ(station->GetHead()->GetTyp(), 8205) << ::testing::PrintToString(ui.events);
    Select(station->GetHead());
    InsertThroughTree(0, 0);
    ASSERT_EQ(station->GetCount(), 2) << ::testing::PrintToString(ui.events);
    ASSERT_EQ(station->GetTail()->GetDevice(), "1201") << ::testing::PrintToString(Layout(*station));

    ui.OnDialog("Documentation", [](plat::DialogDriver& d) { d.Click(IDOK); });
    Command(ID_FILE_PRINT_PREVIEW);
    QWidget* preview = plat::PreviewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_GT(plat::PreviewPageCount(), 1);
    QPushButton* print = nullptr;
    for (QPushButton* b : preview->findChildren<QPushButton*>()) {
        if (b->text() == "&Print...") print = b;
    }
    ASSERT_NE(print, nullptr);
    ui.OnDialog("Print", [](plat::DialogDriver& d) {
        EXPECT_TRUE(d.Select(IDC_PRINT_PRINTER, plat::kPdfPrinter));
        d.SetText(IDC_PRINT_FILE, "doc1");
        d.Click(IDOK);
    });
    ASSERT_TRUE(plat::ClickWithPointer(print, CPoint(print->width() / 2, print->height() / 2), plat::PointerButton::Left));
    Pump();
    plat::FlushDestroyedWindows();
    EXPECT_EQ(plat::PreviewWindow(), nullptr) << "Print... ended the preview";
    const std::string pdf = home + "/Documents/doc1.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf)) << ::testing::PrintToString(ui.events);
    EXPECT_FALSE(std::filesystem::exists(home + "/Documents/doc1"));
    const std::string text = qz::testing::RunCommandLine("/usr/bin/pdftotext -layout '" + pdf + "' -").text;
    EXPECT_NE(text.find("Zun-1201"), std::string::npos) << text;
    EXPECT_NE(text.find("Zun-8205"), std::string::npos) << text;
    EXPECT_EQ(text.find("Qel-"), std::string::npos) << text;
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

TEST_F(StandaloneFlow, LinkLoadStoreSaveReopenExportImport) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 3);
    CModulList* one = StationAt(1);
    CModulList* pair = StationAt(2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(Project().GetCount(), 2);

    for (CModulList* station : {one, pair}) {
        Select(station->GetHead());
        LoadAll();
    }
    EXPECT_EQ(Layout(*one), (std::vector<std::string>{"0:8105", "1:1101", "2:1102", "3:1108"}));
    EXPECT_EQ(Layout(*pair), (std::vector<std::string>{"0:8105", "0:8105", "4:1101", "5:1108"}));
    // Load all again while the station is selected. A load leaves the station unsaved, so each
    // further load asks first; No loads over it.
    Select(one->GetHead());
    for (int again = 0; again < 2; ++again) {
        ui.AnswerBox("The actual Comm Unit configuration has changed but has not been saved.", IDNO);
        LoadAll();
    }
    EXPECT_EQ(Tree()->GetSelectedObject(), one->GetHead());
    EXPECT_EQ(Layout(*one), (std::vector<std::string>{"0:8105", "1:1101", "2:1102", "3:1108"}));

    // A module's status display.
    Select(one->GetModulAtSlot(1));
    std::string shown;
    ui.OnDialog("Status", [&](plat::DialogDriver& d) {
        Pump(1000);
        shown = d.Caption().Str();
        d.Click(IDOK);
        if (d.IsOpen()) d.Close();
    });
    Command(comm::ID_SIGNAL_STATUS);
    EXPECT_EQ(shown, "Status");

    // Store all.
    Select(one->GetHead());
    ui.AnswerBox(comm::texts::kRestartAfterDownload, IDOK);
    sim.ClearJournal();
    Command(comm::ID_STORE_ALL);
    // Every section of the comm unit and the modules went to unit 1 (function 21).
    int sections = 0;
    for (const stationsim::Exchange& e : sim.Journal())
        if (e.request.size() > 7 && e.request[0] == 1 && e.request[1] == 21 && e.request[6] <= 3 && !e.answer.empty()) ++sections;
    EXPECT_GE(sections, 4 + 3 + 4 + 9);

    // Save the project, start a new one, open the saved one: the same stations, modules and
    // values (saved again, the station files are the same bytes).
    SaveProjectAs("Plant.prj");
    ASSERT_FALSE(Bytes("PlantSlave1.rsx").empty());
    ASSERT_FALSE(Bytes("PlantSlave2.rsx").empty());
    Tree()->SendMessage(WM_COMMAND, 32916, 0);  // New project
    Pump();
    EXPECT_EQ(Project().GetCount(), 0);
    ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(Path("Plant.prj").c_str()); });
    Command(ui::ID_FILE_LOAD_PROJECT);
    ASSERT_EQ(Project().GetCount(), 2);
    one = StationAt(1);
    pair = StationAt(2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(Layout(*one), (std::vector<std::string>{"0:8105", "1:1101", "2:1102", "3:1108"}));
    EXPECT_EQ(Layout(*pair), (std::vector<std::string>{"0:8105", "0:8105", "4:1101", "5:1108"}));
    SaveProjectAs("Again.prj");
    EXPECT_EQ(Settings("AgainSlave1.rsx"), Settings("PlantSlave1.rsx"));
    EXPECT_EQ(Settings("AgainSlave2.rsx"), Settings("PlantSlave2.rsx"));

    // The station's text export, imported back over the station (given a comm unit the text
    // file serves).
    ServeTextFile(*one);
    ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); });
    ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(Path("one.txt").c_str()); });
    Command(ui::ID_FILE_EXPORT_STATION);
    ASSERT_TRUE(std::filesystem::exists(Path("one.txt")));
    ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); });
    ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(Path("one.txt").c_str()); });
    Command(ui::ID_FILE_IMPORT_STATION);
    one = StationAt(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(Layout(*one), (std::vector<std::string>{"0:8103", "1:1101", "2:1102", "3:1108"}));

    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
    Frame()->ShowWindow(SW_SHOWNORMAL);
    Frame()->MoveWindow(0, 0, 1100, 700);
    Select(one->GetHead());
    App().OnIdle(0);  // the status bar's panes follow the selection at idle time
    EXPECT_TRUE(plat::SaveWindowImage(Frame()->m_hWnd, OutputFile("flow-standalone.png")));
}

// Counts the paints of the status bar's panes. Past a bound it ends the message loop: a loop
// that repaints without end would never come to the timer that ends it.
class PanePaints : public QObject {
public:
    explicit PanePaints(QStatusBar* bar) {
        for (QLabel* pane : bar->findChildren<QLabel*>()) pane->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && ++count == kBound) PostQuitMessage(0);
        return QObject::eventFilter(watched, event);
    }
    static constexpr int kBound = 500;
    int count = 0;
};

// Repaints a widget a few times in a row, as an animation does: no input, no message, no timer.
class Repaints : public QObject {
public:
    Repaints(QWidget* widget, int times) : m_left(times) {
        widget->installEventFilter(this);
        widget->update();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_left > 0) {
            --m_left;
            static_cast<QWidget*>(watched)->update();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_left;
};

void EndTheLoop(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

// The main window at rest, no station, nothing happening for a minute but the toolbar painting
// itself a few times: the message loop runs its one idle pass when it starts (the timer that
// ends the stretch quits it) and no pane of the status bar is painted again. An idle update
// that sets unchanged texts and states repaints the panes, and a loop that starts an idle pass
// after every paint never comes to rest.
TEST_F(StandaloneFlow, TheMainWindowAtRestNeitherRepaintsNorRunsIdlePasses) {
    ASSERT_TRUE(StartProgram());
    Frame()->ShowWindow(SW_SHOWNORMAL);
    App().OnIdle(0);
    Pump();
    QMainWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<QMainWindow*>(w); main != nullptr && main->isVisible()) window = main;
    }
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->findChild<QStatusBar*>(), nullptr);
    ASSERT_NE(window->findChild<QToolBar*>(), nullptr);
    PanePaints paints(window->findChild<QStatusBar*>());
    Repaints animation(window->findChild<QToolBar*>(), 5);

    const LONG before = App().GetIdlePassCount();
    ::SetTimer(Frame()->m_hWnd, 0x7A11, 60000, EndTheLoop);
    App().RunMessageLoop();
    ::KillTimer(Frame()->m_hWnd, 0x7A11);
    MSG quit;
    PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE | PM_NOYIELD);

    EXPECT_EQ(paints.count, 0);
    EXPECT_EQ(App().GetIdlePassCount() - before, 1);
}

// The main window of the assembled program stand-alone: both menus cut down for stand-alone use,
// the power panes of the station selected (all disabled with the root selected), and the close
// box, which goes back from the module-data window to the main window first and then, after the
// offer to save the project, ends the program.
TEST_F(StandaloneFlow, MenusPowerPanesAndTheCloseBox) {
    ASSERT_TRUE(StartProgram());
    EXPECT_EQ(Frame()->GetMenu(), Frame()->GetMainMenu());
    EXPECT_EQ(MenuBar(*Frame()->GetMainMenu()),
              (std::vector<std::string>{"&File", "&Connection", "&Diagnostics", "&Module data", "&Options", "&?"}));
    EXPECT_EQ(MenuBar(*Frame()->GetModulDataMenu()),
              (std::vector<std::string>{"&File", "De&vice", "&Online", "&Configuration", "&Specials",
                                        "&Options", "&?"}));
    LinkInstrument(1, 1);
    CModulList* station = StationAt(1);
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    LoadAll();
    App().OnIdle(0);  // the status bar's panes follow the selection at idle time
    // The device's comm unit has supply type 0: a Qel station shows no power budget.
    EXPECT_EQ(PowerPanes(), (std::vector<std::string>{"-", "-", "-", "-"}));
    // Supply type 1, as the comm unit dialog sets it, and the budget checked again: limit and load
    // of each rail, the base station's modules on the first two, the extension box empty.
    station->GetHead()->SetPowerSupplyType(1);
    station->CheckPowerBudget(nullptr, nullptr, -1);
    App().OnIdle(0);
    EXPECT_EQ(PowerPanes(), (std::vector<std::string>{"2.5W / 1.8W", "16.8W / 1.4W", "2.5W / 0.0W", "16.8W / 0.0W"}));
    Select(nullptr);
    App().OnIdle(0);
    EXPECT_EQ(PowerPanes(), (std::vector<std::string>{"-", "-", "-", "-"}));

    Select(station->GetHead());
    List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    Pump();
    ASSERT_EQ(Frame()->GetMenu(), Frame()->GetModulDataMenu());
    Frame()->SendMessage(WM_CLOSE, 0, 0);
    Pump();
    ASSERT_NE(Frame(), nullptr) << "the window stays";
    EXPECT_EQ(Frame()->GetMenu(), Frame()->GetMainMenu());
    EXPECT_FALSE(plat::QuitPending());

    ui.AnswerBox("The actual Comm Unit configuration has changed", IDNO);
    Frame()->SendMessage(WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(Frame(), nullptr) << "closed";
    EXPECT_TRUE(plat::QuitPending()) << "the program ends";
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
