// The module selection dialog as a person works it, by control id through the test driver: the
// rows offered per product line and firmware, a device chosen and accepted with OK or a double
// click, the backplane refusal that keeps OK disabled, Cancel, Help, the module built from the
// catalogue's prototype, and the screenshot.

#include <QImage>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/ModulSelectDlg.h"
#include "testing/platform/DlgTestSupport.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "platform/ui/App.h"
#include "platform/ui/Controls.h"
#include "testing/FdtModelFixture.h"
#include "testing/StandInFamily.h"
#include "testing/platform/ScriptedUi.h"

namespace {

using app::IDC_MODUL_CLASSES;
using app::IDC_MODUL_DEVICES;
using app::IDC_SELECTED_MODUL;
using model::ModulClass;
using qz::testing::CStandInModul;

// ExpectRefusal compares this with the box's whole text, so the space before the line break and
// the one joining the two literals both count.
constexpr const char* kRefusal =
    "This kind of module could not be used within the selected backplane! \nPlease choose another backplane or another "
    "module!";

// The class list's rows (the order of CModulSelect::ClassIndex).
enum ClassRow { kBinary,
                kValves,
                kTransmitters,
                kIsolators,
                kConverters,
                kOutputs };

// One prototype of every module class, each with its own marker value.
class TestCatalogue : public model::IModulCatalogue {
public:
    // The loop starts at 1, so class value 0 has no prototype and FindPrototype gives null for it.
    // The markers differ per class: the class with value 3 gets 103, which lets a test tell whose
    // prototype a built module was copied from.
    TestCatalogue() {
        for (int i = 1; i < model::kModulClassCount; ++i) {
            prototypes[ModulClass(i)] = std::make_unique<CStandInModul>(ModulClass(i));
            prototypes[ModulClass(i)]->value = 100 + i;
        }
    }
    // The pointer handed out stays owned by the map. A caller must not delete it, and it is good
    // just as long as the catalogue lives.
    CModul* FindPrototype(ModulClass cls) const override {
        const auto it = prototypes.find(cls);
        return it != prototypes.end() ? it->second.get() : nullptr;
    }
    // Public so that a test can change a prototype's value or backplane masks before it runs the
    // dialog.
    std::map<ModulClass, std::unique_ptr<CStandInModul>> prototypes;
};

// The codes of the device rows ("\t<code>\t<description>").
std::vector<int> Codes(const std::vector<CString>& items) {
    std::vector<int> codes;
    for (const CString& item : items) {
        int pos = 0;
        // Tokenize skips the leading tab, so the first token is already the code: "\t1101\tSwitch
        // Amplifier, Ex, 2 Ch " gives 1101.
        codes.push_back(plat::ToInt(item.Tokenize("\t", pos).GetString()));
    }
    return codes;
}

// The first list is taken by value and extended, so the caller's list stays as it was. Order
// matters, because the tests compare the rows in sequence.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Both ends are included: Range(3101, 3105) gives five codes. A first above last gives an empty
// list.
std::vector<int> Range(int first, int last) {
    std::vector<int> codes;
    for (int c = first; c <= last; ++c) codes.push_back(c);
    return codes;
}

// The tests fill this by position, so the order of the members must stay. Members left out keep
// their defaults: {TRUE, FALSE, FALSE, 0} is a Zun station whose backplane is still 2.
struct StationKind {
    BOOL zun = FALSE;
    BOOL fw5 = FALSE;
    BOOL fw6 = FALSE;
    int specFunctions = 0;
    int backplane = 2;  // the comm unit's backplane type
};

// A test calls MakeStation, queues its script with ui.OnDialog, runs NewDialog().DoModal() and
// then looks at Created(). The fixture owns station and dialog, so both can still be questioned
// after the dialog has closed.
class ModulSelectDlgTest : public qz::testing::FdtModelFixture {
protected:
    // A station with a comm unit and the product line, firmware and backplane given.
    void MakeStation(const StationKind& kind) {
        station = std::make_unique<CModulList>();
        POSITION pos = nullptr;
        // The comm unit has to exist before the last line here, which reaches it through
        // GetCommUnit(). The ASSERT needs this helper to return void.
        ASSERT_NE(station->CreateModul(8105, pos, kind.zun), nullptr);
        station->SetZun(kind.zun);
        station->SetFw5Mode(kind.fw5);
        station->SetAppModeBit9(kind.fw6);
        station->SetFwSpecFunctions(kind.specFunctions);
        station->GetCommUnit()->SetBackplaneType(kind.backplane);
    }
    // Replaces any earlier dialog. The fixture keeps the new one, since the chosen module is
    // fetched from it after DoModal has returned.
    CModulSelectDlg& NewDialog() {
        dlg = std::make_unique<CModulSelectDlg>(nullptr, catalogue, *station);
        return *dlg;
    }
    // Expects the backplane refusal and answers it.
    void ExpectRefusal() {
        // The answer is queued for a box still to come, so this must be called before the click or
        // selection that raises it, once for each refusal expected.
        ui.OnMessageBox([](plat::MessageBoxDriver& box) {
            EXPECT_EQ(box.Text(), kRefusal);
            EXPECT_EQ(box.Caption(), "! Attention !");
            // The type word also carries the button bits; the mask leaves just the icon to
            // compare.
            EXPECT_EQ(box.Request().type & MB_ICONMASK, MB_ICONERROR);
            box.Press(IDOK);
        });
    }
    // Takes ownership of the raw pointer, so the module is freed with the result. Null means that
    // the dialog had nothing to build.
    std::unique_ptr<CModul> Created() const { return std::unique_ptr<CModul>(dlg->CreateSelectedModul()); }

    void TearDown() override {
        // The dialog was built on the station, so it goes first.
        dlg.reset();
        station.reset();
        // A handler left in the queue means that an expected dialog or message box did not appear,
        // which would otherwise pass unnoticed.
        EXPECT_EQ(ui.PendingHandlers(), 0u);
    }

    const qz::testing::ScopedStandInFamilies standIns;
    TestCatalogue catalogue;
    std::unique_ptr<CModulList> station;
    std::unique_ptr<CModulSelectDlg> dlg;
    dlgtest::WindowScope scope;
    dlgtest::WindowMessageBoxes windowBoxes;
    plat::ScriptedUi ui{dlgtest::Fail()};
};

TEST_F(ModulSelectDlgTest, OpensOnTheFirstClassWithNothingChosen) {
    MakeStation({});
    // The script is queued before DoModal, which does not return until the dialog is closed. Each
    // script therefore has to end with a step that closes it.
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "List - Standard Modules");
        EXPECT_EQ(d.Text(IDOK), "&OK");
        EXPECT_EQ(d.Text(IDCANCEL), "Cancel");
        EXPECT_EQ(d.Text(int(ID_HELP)), "&Help");
        EXPECT_EQ(d.Items(IDC_MODUL_CLASSES),
                  (std::vector<CString>{"Binary Input", "Solenoid Valve Driver", "Transmitter Power Supply",
                                        "Output Isolator", "Temp./Volt.-Converter", "Digital Output"}));
        EXPECT_EQ(d.Selection(IDC_MODUL_CLASSES), 0);
        const CWnd* focus = CWnd::GetFocus();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->GetDlgCtrlID(), IDC_MODUL_CLASSES);
        const std::vector<CString> rows = d.Items(IDC_MODUL_DEVICES);
        // An ASSERT rather than an EXPECT, because the lines below index into the rows.
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(rows[0], "\t1101\tSwitch Amplifier, Ex, 2 Ch ");
        EXPECT_EQ(rows[3], "\t1001\tSwitch Amplifier, 2 Ch ");
        // -1 means that no row is selected.
        EXPECT_EQ(d.Selection(IDC_MODUL_DEVICES), -1);
        EXPECT_EQ(d.Text(IDC_SELECTED_MODUL), "");
        EXPECT_FALSE(d.IsEnabled(IDOK));
        EXPECT_TRUE(d.IsEnabled(IDCANCEL));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(NewDialog().DoModal(), IDCANCEL);
    EXPECT_EQ(Created(), nullptr);
}

TEST_F(ModulSelectDlgTest, RowsFollowTheProductLineAndFirmware) {
    struct Case {
        const char* name;
        StationKind station;  // zun, fw5, fw6, FW spec functions
        int classRow;
        std::vector<int> codes;
    };
    // The codes are given in display order. The last row, for example, expands to 6208, then 6210
    // to 6215, then 6301, 6305, 6306 and 6308, eleven codes in all. The two output rows' function
    // words differ in bit 0x10.
    const std::vector<Case> cases = {
        {"Qel binary inputs, firmware-5 flag clear", {FALSE, FALSE, FALSE, 0}, kBinary, {1101, 1102, 1103, 1001, 1002, 1003}},
        {"Qel binary inputs, firmware-5 flag set", {FALSE, TRUE, FALSE, 0}, kBinary, {1101, 1102, 1103, 1108, 1001, 1002, 1003, 1008}},
        {"Zun binary inputs", {TRUE, FALSE, FALSE, 0}, kBinary, {1201, 1202, 1203, 1301, 1302, 1303}},
        {"Qel valve drivers", {FALSE, FALSE, FALSE, 0}, kValves, Join(Range(2101, 2113), {2002})},
        {"Zun valve drivers", {TRUE, TRUE, TRUE, 0}, kValves, Range(2201, 2213)},
        {"Qel transmitters, firmware 6", {FALSE, TRUE, TRUE, 0}, kTransmitters, Join(Range(3101, 3105), {3002, 3005})},
        {"Zun converters", {TRUE, FALSE, FALSE, 0}, kConverters, {5201, 5202, 5206}},
        {"Qel outputs, firmware 6, no group function", {FALSE, TRUE, TRUE, 0x8000}, kOutputs, {6101, 6108, 6005, 6006, 6008}},
        {"Zun outputs, firmware 6, group function", {TRUE, TRUE, TRUE, 0x8010}, kOutputs, Join(Join({6208}, Range(6210, 6215)), {6301, 6305, 6306, 6308})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeStation(c.station);
        // Capturing by reference is fine here because the script runs inside the DoModal call of
        // the same pass, while the case is still in scope.
        ui.OnDialog([&](plat::DialogDriver& d) {
            d.Select(IDC_MODUL_CLASSES, c.classRow);
            EXPECT_EQ(Codes(d.Items(IDC_MODUL_DEVICES)), c.codes);
            EXPECT_EQ(d.Selection(IDC_MODUL_DEVICES), -1);
            EXPECT_FALSE(d.IsEnabled(IDOK));
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(NewDialog().DoModal(), IDCANCEL);
    }
}

TEST_F(ModulSelectDlgTest, OkBuildsTheChosenTypeFromItsClassPrototype) {
    MakeStation({FALSE, TRUE, TRUE, 0});
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Select(IDC_MODUL_CLASSES, kTransmitters);
        ASSERT_TRUE(d.Select(IDC_MODUL_DEVICES, "\t3104\t Ex, 4 Ch"));
        EXPECT_TRUE(d.IsEnabled(IDOK));
        // The edit shows the class name, a colon and the row with two spaces for each tab. The
        // third space before "Ex" is the one the row's own text begins with.
        EXPECT_EQ(d.Text(IDC_SELECTED_MODUL), "Transmitter Power Supply:  3104   Ex, 4 Ch");

        // Another class: no device chosen, OK disabled; the edit keeps the last choice.
        d.Select(IDC_MODUL_CLASSES, kBinary);
        EXPECT_EQ(d.Selection(IDC_MODUL_DEVICES), -1);
        EXPECT_FALSE(d.IsEnabled(IDOK));
        EXPECT_EQ(d.Text(IDC_SELECTED_MODUL), "Transmitter Power Supply:  3104   Ex, 4 Ch");

        d.Select(IDC_MODUL_CLASSES, kTransmitters);
        // This second choice must replace 3104 in the edit and in the module built below.
        d.Select(IDC_MODUL_DEVICES, 0);
        EXPECT_EQ(d.Text(IDC_SELECTED_MODUL), "Transmitter Power Supply:  3101   Ex, min. 15V");
        d.Click(IDOK);
    });
    EXPECT_EQ(NewDialog().DoModal(), IDOK);
    const std::unique_ptr<CModul> modul = Created();
    ASSERT_NE(modul, nullptr);
    EXPECT_EQ(modul->GetTyp(), 3101);
    auto* built = dynamic_cast<CStandInModul*>(modul.get());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetModulClass(), ModulClass::TransmitterA);
    // One recorded call shows that the type was set once, straight to the chosen code.
    EXPECT_EQ(built->SetTypCalls(), std::vector<WORD>{3101});
    EXPECT_EQ(built->value, catalogue.prototypes[ModulClass::TransmitterA]->value) << "a copy of the prototype";
    // The result must be a separate object: the unique_ptr here and the catalogue would otherwise
    // both delete the same one.
    EXPECT_NE(modul.get(), catalogue.FindPrototype(ModulClass::TransmitterA));
    // The one module counted is the comm unit that MakeStation created.
    EXPECT_EQ(station->GetCount(), 1) << "the dialog inserts nothing";
    EXPECT_NE(Created(), nullptr) << "each call builds a new module";
}

TEST_F(ModulSelectDlgTest, DoubleClickChoosesAModule) {
    MakeStation({TRUE, FALSE, FALSE, 0});
    // 42 cannot come from the catalogue's constructor, which stores 100 plus the class value, so
    // finding it in the module shows that the prototype's current state is copied.
    catalogue.prototypes[ModulClass::SwitchAmp2]->value = 42;  // values stored into the prototype
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Items(IDC_MODUL_DEVICES).front(), "\t1201\tSwitch Amplifier, Ex(i), Field, 2 Ch");
        // No click on OK follows: the double click alone has to select the row and end the dialog.
        d.DoubleClick(IDC_MODUL_DEVICES, 0);
    });
    EXPECT_EQ(NewDialog().DoModal(), IDOK);
    const std::unique_ptr<CModul> modul = Created();
    ASSERT_NE(modul, nullptr);
    EXPECT_EQ(modul->GetTyp(), 1201) << "the Zun type built from the 1101 prototype";
    auto* built = dynamic_cast<CStandInModul*>(modul.get());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetModulClass(), ModulClass::SwitchAmp2);
    EXPECT_EQ(built->SetTypCalls(), std::vector<WORD>{1201});
    EXPECT_EQ(built->value, 42);
}

TEST_F(ModulSelectDlgTest, OkIsRefusedWhileTheBackplaneRefusesTheModule) {
    // The two-channel switch amplifiers fit backplanes 0 and 1 in the cabinet line and backplane
    // 2 in the field line; the stations' comm units have backplane type 2.
    catalogue.prototypes[ModulClass::SwitchAmp2]->qelMask = 0x03;
    // Bit n of a mask stands for backplane type n. Type 2 is bit 0x04: 0x03 lacks it, so 1101 is
    // refused, while 0x04 has it, so 1201 is taken.
    catalogue.prototypes[ModulClass::SwitchAmp2]->zunMask = 0x04;

    MakeStation({});
    ui.OnDialog([this](plat::DialogDriver& d) {
        ExpectRefusal();
        d.Select(IDC_MODUL_DEVICES, 0);  // 1101
        EXPECT_EQ(d.Selection(IDC_MODUL_DEVICES), -1);
        EXPECT_FALSE(d.IsEnabled(IDOK));
        // Enter reaches the dialog as OK while the button is disabled: refused.
        d.Window()->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // No refusal was queued for this step, so the OK has to be dropped without another message
        // box.
        EXPECT_TRUE(d.IsOpen());

        // A double click on the refused type does not end the dialog either.
        ExpectRefusal();
        d.DoubleClick(IDC_MODUL_DEVICES, 0);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_FALSE(d.IsEnabled(IDOK));

        // Another class's type fits.
        d.Select(IDC_MODUL_DEVICES, 1);  // 1102, a three-channel switch amplifier
        EXPECT_TRUE(d.IsEnabled(IDOK));
        EXPECT_EQ(d.Text(IDC_SELECTED_MODUL), "Binary Input:  1102  Switch Amplifier, Ex, 3 Ch");
        // The choice of 1102 is in force at this point, which makes this the case of a refusal
        // after a valid selection.
        ExpectRefusal();
        d.Select(IDC_MODUL_DEVICES, 0);
        EXPECT_FALSE(d.IsEnabled(IDOK)) << "a refusal drops the earlier choice";
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(NewDialog().DoModal(), IDCANCEL);
    EXPECT_EQ(Created(), nullptr);

    // The field line's mask takes the station's backplane.
    MakeStation({TRUE, FALSE, FALSE, 0, 2});
    // Row 0 is now 1201, of the same module class as the refused 1101 but checked against zunMask.
    // No refusal is queued.
    ui.OnDialog([](plat::DialogDriver& d) { d.DoubleClick(IDC_MODUL_DEVICES, 0); });
    EXPECT_EQ(NewDialog().DoModal(), IDOK);
    const std::unique_ptr<CModul> modul = Created();
    ASSERT_NE(modul, nullptr);
    EXPECT_EQ(modul->GetTyp(), 1201);
}

TEST_F(ModulSelectDlgTest, CancelCreatesNothing) {
    MakeStation({});
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Select(IDC_MODUL_DEVICES, 0);
        EXPECT_TRUE(d.IsEnabled(IDOK));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(NewDialog().DoModal(), IDCANCEL);
    EXPECT_EQ(Created(), nullptr) << "an accepted type is not built after Cancel";
    // The selection still holds 1101 after Cancel, so the null above follows from how the dialog
    // ended and not from a lost choice.
    EXPECT_EQ(dlg->Logic().Selection()->GetChosenCode(), 1101);

    // Closed by its close box.
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Select(IDC_MODUL_DEVICES, 0);
        d.Close();
    });
    EXPECT_EQ(NewDialog().DoModal(), IDCANCEL);
    EXPECT_EQ(Created(), nullptr);

    // Run again, the same dialog starts afresh.
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Selection(IDC_MODUL_DEVICES), -1);
        EXPECT_FALSE(d.IsEnabled(IDOK));
        d.DoubleClick(IDC_MODUL_DEVICES, 1);
    });
    // Runs the existing object again instead of calling NewDialog, so state left over from the
    // closed run would show up here.
    EXPECT_EQ(dlg->DoModal(), IDOK);
    const std::unique_ptr<CModul> modul = Created();
    ASSERT_NE(modul, nullptr);
    EXPECT_EQ(modul->GetTyp(), 1102);
}

// Records the help requests the main window receives.
class HelpRecorder : public CWnd {
public:
    // Kept in order of arrival as wParam and lParam, so the test can check the number of requests
    // as well as their content.
    std::vector<std::pair<WPARAM, LPARAM>> requests;

protected:
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam) {
        requests.emplace_back(wParam, lParam);
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

// Without this entry the message would not reach OnCommandHelp and the list would stay empty.
BEGIN_MESSAGE_MAP(HelpRecorder, CWnd)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

TEST_F(ModulSelectDlgTest, HelpGoesToTheMainWindow) {
    MakeStation({});
    CWinApp application("StationDtm");
    HelpRecorder main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    // The help request is expected at the application's main window, so the recorder has to take
    // that place before the dialog runs.
    application.m_pMainWnd = &main;
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Click(int(ID_HELP));
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(NewDialog().DoModal(), IDCANCEL);
    // Comparing the whole list also proves that one click sends exactly one request.
    EXPECT_EQ(main.requests, (std::vector<std::pair<WPARAM, LPARAM>>{{32774, 0}}));
    // Cleared before the window is destroyed, so the application is not left pointing at a dead
    // window.
    application.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

TEST_F(ModulSelectDlgTest, ColumnsLineUpAndTheDialogIsPhotographed) {
    // The same station as in the last row of the product line table, so row 2 of the outputs is
    // 6211, after 6208 and 6210.
    MakeStation({TRUE, TRUE, TRUE, 0x8010});
    const std::string path = (dlgtest::OutputDir() / "modul-select-dialog.png").string();
    // Filled inside the script, because the window can no longer be measured once DoModal has
    // returned.
    CRect window;
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.Select(IDC_MODUL_CLASSES, kOutputs);
        d.Select(IDC_MODUL_DEVICES, 2);  // 6211, among the longest texts
        EXPECT_EQ(d.Text(IDC_SELECTED_MODUL), "Digital Output:  6211  Active Output 24.5 VDC/320 Ohm, Ex(i), Field, 4 Ch");

        // Every row's code and description start at the list's two tab stops.
        const HWND list = d.Window()->GetDlgItem(IDC_MODUL_DEVICES)->m_hWnd;
        const plat::DialogBaseUnits units = plat::BaseUnitsOf(list);
        for (const CString& row : d.Items(IDC_MODUL_DEVICES)) {
            // A horizontal dialog unit is a quarter of the base width, so the stops lie at 4 and
            // 32 units: with a base width of 8 pixels, at 8 and 64. The leading 0 is the empty
            // column before the row's first tab.
            EXPECT_EQ(plat::ListBoxTabColumns(list, row.GetString()), (std::vector<int>{0, 4 * units.cx / 4, 32 * units.cx / 4}))
                << row.Str();
        }
        // The picture has to be taken before Cancel closes the window.
        EXPECT_TRUE(d.Screenshot(path));
        d.Window()->GetClientRect(&window);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(NewDialog().DoModal(), IDCANCEL);
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    // The picture is expected to cover the client area alone, without caption or frame.
    EXPECT_EQ(image.width(), window.Width());
    EXPECT_EQ(image.height(), window.Height());
}

}  // namespace
