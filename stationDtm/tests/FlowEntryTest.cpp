// What a user types and reads in the assembled program: a decimal comma in a module's range, a
// user name the password file cannot hold, the login without a password file, the byte rows of
// the DP configuration string, the memory viewer's Done after a refused read, and the status
// bar's file name pane after start-up.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "commUnit/StatusDisplay.h"
#include "dialogs/CounterDataDlg.h"
#include "model/BkParameter.h"
#include "modules/counter/CModulCounter.h"
#include "online/MemoryViewDlg.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FileBytes.h"
#include "testing/platform/GermanNumbers.h"
#include "ui/ListView.h"
#include "ui/MainMenus.h"
#include "users/LoginLogic.h"
#include "users/PasswordHash.h"
#include "users/UserAdminLogic.h"

namespace flowtest {
namespace {

constexpr UINT ID_DP_CONFIGURATION_STRING = 32859;
constexpr const char* kNoUserOrFile = "User not installed or can't find file Quillnet.PWD";
constexpr const char* kNotStorable = "The user name holds a character that the password file cannot store.";

// A user with full access (the machine-wide "App.-Modes" bit 0x08: no login).
class EntryFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // A new station of the project with a comm unit of the type code and `count` modules of
    // `typ` in the slots from 1, shown and selected in the views.
    CModulList* AddStation(int commUnit, int typ, int count = 1) {
        CModulList* station = Project().AddNewStation();
        POSITION pos = nullptr;
        if (station->CreateModul(commUnit, pos, FALSE) == nullptr) return nullptr;
        for (int slot = 1; slot <= count; ++slot) {
            CModul* modul = station->CreateModul(typ, pos, FALSE);
            if (modul == nullptr) return nullptr;
            modul->SetSlot(slot);
        }
        Frame()->UpdateViews(kUpdateViewsSelectFirstStation);
        Select(station->GetHead());
        return station;
    }
};

// Under German numbers a counter's range typed as "150,25" and "12,5" shows the decimal point and
// reaches the station file as 150.25 and 12.5, with no message on the way.
TEST_F(EntryFlow, ADecimalCommaReachesTheStationFileAsThePoint) {
    QZ_WITH_GERMAN_NUMBERS(german);
    ASSERT_TRUE(StartProgram());
    CModulList* station = AddStation(8107, 1103);
    ASSERT_NE(station, nullptr);
    auto* counter = dynamic_cast<CModulCounter*>(station->GetModulAtSlot(1));
    ASSERT_NE(counter, nullptr);
    counter->GetChannel1()->SetMeasurementMethode(0);
    counter->GetChannel2()->SetMeasurementMethode(0);
    List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);  // the "Edit Module Data" window
    Pump();
    std::vector<std::string> shown;
    ui.OnDialog("Module Data: Switch Amplifier Qel-1103", [&](plat::DialogDriver& d) {
        for (const auto& [field, typed] : {std::pair{int(dialogs::IDC_CT_FULL_SCALE), "150,25"},
                                           std::pair{int(dialogs::IDC_CT_BEGIN), "12,5"}}) {
            d.Focus(field);
            d.SetText(field, "");
            d.Type(field, typed);
            shown.push_back(d.Text(field).Str());
        }
        d.Focus(dialogs::IDC_CT_FULL_SCALE);
        d.Click(IDOK);
    });
    ui.AnswerBox("The parameters of the module have been changed!", IDNO);
    DoubleClickRow(counter);
    EXPECT_EQ(shown, (std::vector<std::string>{"150.25", "12.5"}));
    EXPECT_EQ(counter->Channel1().GetLowerRange(), 12.5f);
    EXPECT_EQ(counter->Channel1().GetUpperRange(), 150.25f);
    ASSERT_TRUE(station->SaveStationFile(Path("comma.rsx").c_str()));
    const std::string bytes = qz::testing::ReadBytes(Path("comma.rsx"));
    EXPECT_NE(bytes.find("\r\nLower Range=12.5\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\r\nUpper Range=150.25\r\n"), std::string::npos) << bytes;
    EXPECT_EQ(ui.boxes, std::vector<std::string>{});
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// "Install user" refuses a name with a character the password file cannot store, when the name
// field is left and again at OK, and writes nothing; a name of the file's own characters goes in.
TEST_F(EntryFlow, InstallUserRefusesANameThePasswordFileCannotHold) {
    ASSERT_TRUE(StartProgram());
    const std::string file = std::string(std::getenv("QZ_SETTINGS_DIR")) + "/quillnet.pwd";
    ui.AnswerBox(kNoUserOrFile, IDOK);  // the administration makes the missing file
    ui.AnswerBox(kNotStorable, IDOK, true);
    bool refused = false;
    ui.OnDialog("Change Password / Install User", [&](plat::DialogDriver& admin) {
        ui.OnDialog("Install user", [&](plat::DialogDriver& d) {
            d.Focus(app::IDC_LOGIN_USER_NAME);
            d.SetText(app::IDC_LOGIN_USER_NAME, "\u03A9Bob");
            d.Focus(app::IDC_LOGIN_PASSWORD);
            d.SetText(app::IDC_LOGIN_PASSWORD, "secret");
            d.Click(IDOK);
            refused = d.IsOpen();
            d.Click(IDCANCEL);
        });
        admin.Click(app::IDC_ADMIN_INSTALL_USER);
        ui.OnDialog("Install user", [&](plat::DialogDriver& d) {
            d.Focus(app::IDC_LOGIN_USER_NAME);
            d.SetText(app::IDC_LOGIN_USER_NAME, "\u00C9mile");
            d.Focus(app::IDC_LOGIN_PASSWORD);
            d.SetText(app::IDC_LOGIN_PASSWORD, "secret");
            d.Focus(app::IDC_LOGIN_USER_NAME);
            d.Focus(app::IDC_LOGIN_PASSWORD);
            d.Click(IDOK);
        });
        admin.Click(app::IDC_ADMIN_INSTALL_USER);
        admin.Click(IDOK);
    });
    Command(ID_OPTIONS_SETTINGS);
    EXPECT_TRUE(refused);
    EXPECT_EQ(std::count(ui.boxes.begin(), ui.boxes.end(),
                         std::string(kNotStorable) +
                             "\nUse letters, digits and the signs of Western European languages only, and do not begin "
                             "the name with \"[\"."),
              2);
    const std::string bytes = qz::testing::ReadBytes(file);
    EXPECT_EQ(bytes.find("?Bob"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\r\n\xC9mile="), std::string::npos) << bytes;
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The login at start-up without any password file: leaving the user name for the password says
// that the file is missing and keeps OK disabled.
class LoginFlow : public ProgramFlow {};

TEST_F(LoginFlow, WithoutAPasswordFileTheLoginSaysSo) {
    bool okEnabled = true;
    ui.OnDialog("Login", [&](plat::DialogDriver& d) {
        d.Focus(app::IDC_LOGIN_USER_NAME);
        d.SetText(app::IDC_LOGIN_USER_NAME, "Eve");
        d.Focus(app::IDC_LOGIN_PASSWORD);
        okEnabled = d.IsEnabled(IDOK);
        d.Click(IDCANCEL);
    });
    ui.AnswerBox(kNoUserOrFile, IDOK);
    ASSERT_TRUE(StartProgram());
    EXPECT_EQ(ui.boxes, std::vector<std::string>{kNoUserOrFile});
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(App().GetAccessLevel(), 0);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The start-up login on hostile copies of a password file the program saved for Carl (level 3):
// a damaged file is named with its line when the password field is entered (never "Wrong
// password !"); OK stays disabled, the dialog open, Cancel leaves "MONITOR" and the file keeps
// its bytes. A file with an empty line between its users, or a blank behind its header's "]", is
// read whole: Carl logs in.
struct PasswordFileCase {
    const char* what;
    std::string (*make)(const std::string& anna, const std::string& carl);
    const char* reason;  // nullptr: read whole
};

const PasswordFileCase kPasswordFileCases[] = {
    {"SectionTwice", [](const std::string& a, const std::string& c) { return "[PASSWORT]\r\n" + a + "[PASSWORT]\r\n" + c; },
     "section PASSWORT comes twice, in line 1 and line 3"},
    {"ByteOrderMark", [](const std::string& a, const std::string& c) { return "\xEF\xBB\xBF[PASSWORT]\r\n" + a + c; },
     "line 1 begins with a byte-order mark (the bytes EF BB BF), which the file does not have"},
    {"NulAfterTheLevel",
     [](const std::string& a, const std::string& c) { return "[PASSWORT]\r\n" + a + c.substr(0, 6) + '\0' + c.substr(6); },
     "line 3 (section PASSWORT, key Carl) holds a NUL byte"},
    {"AnEmptyLineInTheMiddle", [](const std::string& a, const std::string& c) { return "[PASSWORT]\r\n" + a + "\r\n" + c; },
     nullptr},
    {"BlanksBehindTheHeader", [](const std::string& a, const std::string& c) { return "[PASSWORT] \r\n" + a + c; },
     nullptr},
};

void PrintTo(const PasswordFileCase& c, std::ostream* os) { *os << c.what; }

class LoginPasswordFileFlow : public ProgramFlow, public ::testing::WithParamInterface<PasswordFileCase> {};

TEST_P(LoginPasswordFileFlow, ADamagedFileIsNamedAtTheLoginAndLeftAsItIs) {
    const PasswordFileCase& c = GetParam();
    const std::string file = std::string(std::getenv("QZ_SETTINGS_DIR")) + "/quillnet.pwd";
    const std::string bytes = c.make("Anna=" + app::MakePasswordEntry("Annapw", 1, "Anna").Str() + "\r\n",
                                     "Carl=" + app::MakePasswordEntry("Carlpw", 3, "Carl").Str() + "\r\n");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    qz::testing::WriteBytes(file, bytes);
    const std::string told = "The password file " + file + " cannot be read: " + (c.reason ? c.reason : "") +
                             ".\nNo user of the file can log in, and the user administration cannot change it, until "
                             "it can be read.";
    bool okEnabled = false;
    bool stays = false;
    ui.OnDialog("Login", [&](plat::DialogDriver& d) {
        d.Focus(app::IDC_LOGIN_USER_NAME);
        d.SetText(app::IDC_LOGIN_USER_NAME, "Carl");
        d.Focus(app::IDC_LOGIN_PASSWORD);
        d.SetText(app::IDC_LOGIN_PASSWORD, "Carlpw");
        okEnabled = d.IsEnabled(IDOK);
        d.Click(IDOK);
        stays = d.IsOpen();
        if (stays) d.Click(IDCANCEL);
    });
    const std::string answer = c.reason ? told : "Your admittance level is: SUPERVISOR";
    ui.AnswerBox(answer, IDOK);
    ASSERT_TRUE(StartProgram());
    EXPECT_EQ(ui.boxes, std::vector<std::string>{answer});
    EXPECT_EQ(okEnabled, c.reason == nullptr);
    EXPECT_EQ(stays, c.reason != nullptr);
    EXPECT_EQ(App().GetAccessLevel(), c.reason ? 0 : 3);
    EXPECT_EQ(qz::testing::ReadBytes(file), bytes);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

INSTANTIATE_TEST_SUITE_P(Files, LoginPasswordFileFlow, ::testing::ValuesIn(kPasswordFileCases),
                         [](const ::testing::TestParamInfo<PasswordFileCase>& info) { return info.param.what; });

// "DP configuration string" shows every byte row whole above its box's scroll bar.
TEST_F(EntryFlow, TheDpConfigurationStringShowsItsByteRows) {
    ASSERT_TRUE(StartProgram());
    // Modules enough for a row of 16 bytes, wider than its box.
    CModulList* station = AddStation(8103, 1101, 12);
    ASSERT_NE(station, nullptr);
    CBkParameter* record = station->GetHead()->GetBkParameter1();
    record->SetBus(record->GetBusMode() | 0x2);
    station->BuildCfgData();
    int length = 0;
    record->GetBuffer(length);
    ASSERT_GT(length, 8);
    int rows = -1;
    ui.OnDialog("Show Strings", [&](plat::DialogDriver& d) {
        rows = 0;
        for (int i = 0; i < commUnit::kShowStringsRows && d.IsVisible(commUnit::IDC_SHOW_ROW + i); ++i) {
            EXPECT_TRUE(d.ItemShownWhole(commUnit::IDC_SHOW_ROW + i, 0)) << i;
            ++rows;
        }
        d.Screenshot(OutputFile("FlowDpConfigurationString.png"));
        d.Click(IDOK);
    });
    Command(ID_DP_CONFIGURATION_STRING);
    EXPECT_EQ(rows, (std::min(length, commUnit::kShowStringsBytes) + 15) / 16);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The memory viewer with slot 50 of the flash: Read Memory brings one range message; Done then
// closes the viewer, and no second message follows over the main window.
TEST_F(EntryFlow, DoneInTheMemoryViewerAfterARefusedReadAddsNoMessage) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 1);
    CModulList* station = StationAt(1);
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    ASSERT_TRUE(Enabled(app::ID_MEMORY_VIEWER));
    size_t boxesBeforeDone = 0;
    ui.OnDialog("DP-RAM- / Flash-Viewer", [&](plat::DialogDriver& d) {
        d.Click(app::IDC_MEM_RAM);  // flash: slots 0..48
        d.SetText(app::IDC_MEM_SLOT, "50");
        d.Click(app::IDC_MEM_READ);
        boxesBeforeDone = ui.boxes.size();
        d.Key(app::IDC_MEM_SLOT, VK_RETURN);  // "&Done", the default button
    });
    ui.AnswerBox("Please enter a number between 0 and 48.", IDOK, true);
    Command(app::ID_MEMORY_VIEWER);
    Pump();
    EXPECT_EQ(boxesBeforeDone, 1u);
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Please enter a number between 0 and 48."});
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}


// Started with a station file, the program shows the file's name in the status bar's file name
// pane when start-up ends, before any input.
TEST_F(EntryFlow, TheFileNamePaneShowsTheStartedStationWithoutInput) {
    ASSERT_TRUE(StartProgram());
    CModulList* made = AddStation(8107, 1101);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->SaveStationFile(Path("pane.rsx").c_str()));
    EndProgram();
    ASSERT_TRUE(StartProgram({Path("pane.rsx")}));
    ASSERT_NE(Project().GetNextStation(nullptr), nullptr);
    const CStatusBar& bar = Frame()->m_wndStatusBar;
    EXPECT_EQ(bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_FILE_NAME)), "pane");
    EXPECT_TRUE(bar.IsPaneEnabled(bar.CommandToIndex(ID_INDICATOR_FILE_NAME)));
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
