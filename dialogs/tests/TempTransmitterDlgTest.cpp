// The temperature and voltage converters' module data dialogs: tabs, the channel group's
// filters and checks, the unit switch, the sensor and wiring rules of the resistance
// thermometers, the thermocouple modes and scan rate, the voltage range, Reset, the take-over
// into the module and the store, the module files and the launcher of every class.

#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/ModulDataDialogs.h"
#include "dialogs/TempTransmitterDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"
#include "modules/family/ModulDialogs.h"
#include "modules/temperature/CModulTemp.h"
#include "testing/platform/GermanNumbers.h"

namespace dlgs {
namespace {

constexpr const char* kDegreeC = "\xC2\xB0" "C";
constexpr const char* kDegreeF = "\xC2\xB0" "F";

int TempTransmitterDlgFocusId() {
    const CWnd* focus = CWnd::GetFocus();
    return focus != nullptr ? focus->GetDlgCtrlID() : 0;
}

template <class Fixture>
class TempTestOf : public Fixture {
protected:
    // A converter of the type code in the slot, not modified.
    CModul* AddTemp(int typ, int slot = 10) {
        CModul* modul = this->Add(slot, typ);
        EXPECT_NE(modul, nullptr) << typ;
        return modul;
    }
    static CThermoChannel& Channel(CModul* modul, int index) {
        return *dynamic_cast<CModulTempBase*>(modul)->GetThermoChannel(index);
    }
    static CThermoSpgChannel& Spg(CModul* modul, int index) {
        return dynamic_cast<CThermoSpgChannel&>(Channel(modul, index));
    }
    // The module's own dialog, opened from the row of `channel` (nullptr: the module's row).
    INT_PTR Open(CModul* modul, std::function<void(plat::DialogDriver&)> handler, CChannel* channel = nullptr) {
        this->ui.OnDialog(std::move(handler));
        INT_PTR result = 0;
        switch (modul->GetTyp() % 10) {
            case 1:
            case 4: {
                CRtdTransmitterDlg dialog(nullptr, nullptr, &this->station, modul, channel, IDOK);
                result = dialog.DoModal();
                break;
            }
            case 2:
            case 5: {
                CThermoTransmitterDlg dialog(nullptr, nullptr, &this->station, modul, channel, IDOK);
                result = dialog.DoModal();
                break;
            }
            default: {
                CVoltageTransmitterDlg dialog(nullptr, nullptr, &this->station, modul, channel, IDOK);
                result = dialog.DoModal();
                break;
            }
        }
        plat::DispatchPending();
        return result;
    }
    // A thermocouple sensor with the internal cold junction: the scan rate row is shown.
    static void ShowTheScanRate(CModul* modul) {
        Channel(modul, 0).SetSensor(5);
        Channel(modul, 0).SetMeasurementMethode(0);
    }
    // Types into a field that has the focus, then moves the focus on.
    static void Enter(plat::DialogDriver& d, int id, const char* text, int next = dialogs::IDC_MD_REMARK) {
        d.Focus(id);
        d.SetText(id, text);
        d.Focus(next);
    }
};
using TempDlgTest = TempTestOf<StandaloneTest>;
using TempDlgFrameTest = TempTestOf<FrameTest>;

// Every class opens its own dialog through its launcher: caption, one tab per channel, the
// first one from the module's row and the channel's own from a channel's row; a picture of each.
TEST_F(TempDlgTest, EveryClassOpensItsDialogOnTheTabOfTheRow) {
    using namespace dialogs;
    const struct {
        int typ;
        const char* caption;
        int tabs;
        int row;  // the channel row it is opened from, -1 the module's row
        const char* picture;
    } cases[] = {
        {5101, "Module Data: RTD Transmitter ", 1, -1, "rtd-1-290.png"},
        {5204, "Module Data: RTD Transmitter ", 4, 2, "rtd-4-290.png"},
        {5104, "Module Data: RTD Transmitter ", 4, -1, nullptr},
        {5002, "Module Data: Thermocouple Transmitter ", 1, -1, "thermocouple-1-291.png"},
        {5105, "Module Data: Thermocouple Transmitter ", 4, 3, "thermocouple-4-291.png"},
        {5106, "Module Data: Voltage Transmitter ", 1, 0, "voltage-292.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ);
        CModul* modul = AddTemp(c.typ);
        modules::ScopedModulDialogs keep(modul->GetRuntimeClass(), {});
        InstallModulDataDialogs();
        bool opened = false;
        ui.OnDialog([&](plat::DialogDriver& d) {
            opened = true;
            EXPECT_EQ(d.Caption(), c.caption + modul->GetLinePrefix().Str() + modul->GetDevice().Str());
            std::vector<CString> tabs;
            for (int i = 1; i <= c.tabs; ++i) tabs.push_back(CString(("Channel " + std::to_string(i)).c_str()));
            EXPECT_EQ(d.Items(IDC_CHANNEL_TABS), tabs);
            EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), std::max(c.row, 0));
            EXPECT_EQ(d.Text(IDC_TT_CHANNEL_TAG), Channel(modul, std::max(c.row, 0)).GetTagNo());
            EXPECT_FALSE(d.IsVisible(IDC_TT_CHANNEL_ACTIVE));
            if (c.picture != nullptr) {
                EXPECT_TRUE(d.Screenshot((OutputDir() / c.picture).string()));
            }
            d.Click(IDCANCEL);
        });
        for (int i = 0; i < c.tabs; ++i) Channel(modul, i).SetTagNo(CString(("T" + std::to_string(i)).c_str()));
        modul->EditModulData(nullptr, nullptr, &station, modul, c.row < 0 ? nullptr : modul->GetChannel(c.row), IDOK);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(modul->IsSelected());
        station.DeleteAt(station.Find(modul));
    }
}

// A refused upper range keeps the tab (one message as the tab takes the focus, none more from
// the tab change) and leaves the other tabs' copies alone; corrected, the tab changes and each
// tab shows its own values.
TEST_F(TempDlgTest, ARefusedRangeKeepsTheTab) {
    using namespace dialogs;
    CModul* modul = AddTemp(5104);
    Channel(modul, 1).SetUpperRange(300.0f);
    Channel(modul, 1).SetTagNo("SECOND");
    Open(modul, [&](plat::DialogDriver& d) {
        d.SetText(IDC_TT_CHANNEL_TAG, "FIRST");
        d.Focus(IDC_TT_UPPER_RANGE);
        d.SetText(IDC_TT_UPPER_RANGE, "900");
        ui.AnswerMessageBox(IDOK);
        d.Select(IDC_CHANNEL_TABS, 1);
        EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 0);
        EXPECT_EQ(TempTransmitterDlgFocusId(), IDC_TT_UPPER_RANGE);
        EXPECT_EQ(d.Text(IDC_TT_CHANNEL_TAG), "FIRST");
        d.SetText(IDC_TT_UPPER_RANGE, "850");
        d.Select(IDC_CHANNEL_TABS, 1);
        EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 1);
        EXPECT_EQ(d.Text(IDC_TT_CHANNEL_TAG), "SECOND");
        EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), "300.00");
        d.Select(IDC_CHANNEL_TABS, 0);
        EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), "850.00");
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{"Please enter a number between -199.999 and 850."}));
    EXPECT_EQ(Channel(modul, 0).GetUpperRange(), 850.0f);
    EXPECT_EQ(Channel(modul, 0).GetTagNo(), "FIRST");
    EXPECT_EQ(Channel(modul, 1).GetUpperRange(), 300.0f);
    EXPECT_EQ(Channel(modul, 1).GetTagNo(), "SECOND");
}

// The entry filters of the numeric fields, as typed character by character.
TEST_F(TempDlgTest, TheEntryFiltersTakeOutWhatAFieldDoesNotAdmit) {
    using namespace dialogs;
    const struct {
        int typ;
        int field;
        const char* typed;
        const char* shown;
        int beeps;
    } cases[] = {
        {5101, IDC_TT_LOWER_RANGE, "12a.5", "12.5", 0},
        {5101, IDC_TT_UPPER_RANGE, "-12-3", "-123", 0},
        {5101, IDC_TT_UPPER_RANGE, "123456789", "12345678", 1},
        {5106, IDC_TT_LOWER_RANGE, "-1.5x", "-1.5", 0},
        {5101, IDC_TT_REFERENCE, "-1.5.x5", "1.55", 0},
        {5101, IDC_TT_REFERENCE, "1234567", "123456", 1},
        {5101, IDC_TT_LFD_DELAY, "2.5a0", "250", 0},
        // A decimal comma is the field's point; a second separator of either kind goes.
        {5101, IDC_TT_LOWER_RANGE, "12,5", "12.5", 0},
        {5106, IDC_TT_LOWER_RANGE, "-1,5.2", "-1.52", 0},
        {5101, IDC_TT_REFERENCE, "1.5,5", "1.55", 0},
        {5101, IDC_TT_LFD_DELAY, "2,5", "25", 0},
        {5101, IDC_TT_LFD_DELAY, "1234", "123", 1},
        {5102, IDC_TT_SCAN_RATE, "1x234", "123", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        CModul* modul = AddTemp(c.typ);
        Open(modul, [&](plat::DialogDriver& d) {
            const int before = scope.beeps;
            d.SetText(c.field, "");
            d.Type(c.field, c.typed);
            EXPECT_EQ(d.Text(c.field), c.shown);
            EXPECT_EQ(scope.beeps - before, c.beeps);
            d.Click(IDCANCEL);
        });
        station.DeleteAt(station.Find(modul));
    }
}

// On a German desktop the range typed with decimal commas is taken as typed, not tenfold, and
// without a message about either field.
TEST_F(TempDlgTest, UnderGermanNumbersADecimalCommaIsThePoint) {
    using namespace dialogs;
    QZ_WITH_GERMAN_NUMBERS(german);
    CModul* modul = AddTemp(5101);
    Open(modul, [&](plat::DialogDriver& d) {
        Enter(d, IDC_TT_UPPER_RANGE, "100,5");
        Enter(d, IDC_TT_LOWER_RANGE, "12,5");
        EXPECT_EQ(d.Text(IDC_TT_LOWER_RANGE), "12.5");
        EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), "100.5");
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), std::vector<std::string>{});
    EXPECT_EQ(Channel(modul, 0).GetLowerRange(), 12.5f);
    EXPECT_EQ(Channel(modul, 0).GetUpperRange(), 100.5f);
}

// degrees C to F and back converts the range texts; OK in F takes the converted range and
// the unit.
TEST_F(TempDlgTest, TheUnitSwitchConvertsTheRange) {
    using namespace dialogs;
    CModul* modul = AddTemp(5101);
    Channel(modul, 0).SetReferenceValue(20.0f);
    Open(modul, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_TT_LOWER_UNIT), kDegreeC);
        d.Click(IDC_TT_FAHRENHEIT);
        EXPECT_EQ(d.Text(IDC_TT_LOWER_RANGE), "32.0");
        EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), "212.0");
        EXPECT_EQ(d.Text(IDC_TT_UPPER_UNIT), kDegreeF);
        // The line resistance is no temperature.
        EXPECT_EQ(d.Text(IDC_TT_REFERENCE), "20.00");
        d.Click(IDC_TT_CELSIUS);
        EXPECT_EQ(d.Text(IDC_TT_LOWER_RANGE), "0.0");
        EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), "100.0");
        d.Click(IDC_TT_FAHRENHEIT);
        d.Click(IDOK);
    });
    EXPECT_EQ(Channel(modul, 0).IsFahrenheit(), 1);
    EXPECT_EQ(Channel(modul, 0).GetLowerRange(), 32.0f);
    EXPECT_EQ(Channel(modul, 0).GetUpperRange(), 212.0f);
    EXPECT_EQ(Channel(modul, 0).GetReferenceValue(), 20.0f);
}

// A range field without a number is no temperature to convert: the unit switch leaves it empty
// (never 32 degrees F), and OK refuses it as a value out of range; nothing is stored.
TEST_F(TempDlgTest, AnEmptyRangeStaysEmptyThroughTheUnitSwitchAndIsRefused) {
    using namespace dialogs;
    CModul* modul = AddTemp(5101);
    Open(modul, [&](plat::DialogDriver& d) {
        d.SetText(IDC_TT_LOWER_RANGE, "");
        d.Click(IDC_TT_FAHRENHEIT);
        EXPECT_EQ(d.Text(IDC_TT_LOWER_RANGE), "");
        EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), "212.0");
        ui.AnswerMessageBox(IDOK);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(Boxes(ui), std::vector<std::string>{"Please enter a number between -328 and 1562."});
    EXPECT_EQ(Channel(modul, 0).IsFahrenheit(), 0);
    EXPECT_EQ(Channel(modul, 0).GetLowerRange(), 0.0f);
}

// The scaling in bits: full scale above 65535 is refused with the lower limit and 65535 and the
// stored value comes back; a begin above the full scale likewise; begin equal to full scale
// passes and reaches the module.
TEST_F(TempDlgTest, TheScaleLimitsAreCheckedOnLeaving) {
    using namespace dialogs;
    CModul* modul = AddTemp(5106);
    Open(modul, [&](plat::DialogDriver& d) {
        ui.AnswerMessageBox(IDOK);
        Enter(d, IDC_TT_SCALE_END, "70000");
        EXPECT_EQ(d.Text(IDC_TT_SCALE_END), "50000");
        EXPECT_EQ(TempTransmitterDlgFocusId(), IDC_TT_SCALE_END);
        ui.AnswerMessageBox(IDOK);
        Enter(d, IDC_TT_SCALE_BEGIN, "50001");
        EXPECT_EQ(d.Text(IDC_TT_SCALE_BEGIN), "10000");
        Enter(d, IDC_TT_SCALE_BEGIN, "50000");
        EXPECT_EQ(TempTransmitterDlgFocusId(), IDC_MD_REMARK);
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{"Please enter an integer between 10000 and 65535.",
                                                   "Please enter an integer between 0 and 50000."}));
    EXPECT_EQ(Channel(modul, 0).GetLowerScaleLimit(), 50000);
    EXPECT_EQ(Channel(modul, 0).GetUpperScaleLimit(), 50000);
}

// Reset gives every channel its defaults and the unit degrees C (RTD: PT-100, 4-wire;
// thermocouple: U, internal CJC, scan rate 10; voltage: 0 to 10 V without line-fault
// detection); the measuring cycle stays; Cancel leaves the module.
TEST_F(TempDlgTest, ResetGivesTheDefaultsOfEachVariant) {
    using namespace dialogs;
    const struct {
        int typ;
        const char* upper;
        int sensor;
        int method;
    } cases[] = {{5101, "100.00", 1, 2}, {5104, "100.00", 1, 2}, {5102, "100.00", 1, 0}, {5106, "10.00", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ);
        CModul* modul = AddTemp(c.typ);
        const int channels = modul->GetNumOfAnaChannel();
        for (int i = 0; i < channels; ++i) {
            CThermoChannel& channel = Channel(modul, i);
            channel.SetFahrenheit(c.typ % 10 == 6 ? 0 : 1);
            channel.SetLowerRange(1.0f);
            channel.SetUpperRange(5.0f);
            channel.SetLineFilter(1);
            channel.SetTagNo("OLD");
        }
        modul->SetTagNo("MOD");
        const int cycle = Channel(modul, 0).GetCycleTime();
        const CThermoChannel before = Channel(modul, 0);
        for (bool ok : {false, true}) {
            Open(modul, [&](plat::DialogDriver& d) {
                ui.AnswerMessageBox(IDYES);
                d.Click(IDC_MD_RESET);
                EXPECT_EQ(d.Text(IDC_TT_LOWER_RANGE), "0.00");
                EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), c.upper);
                EXPECT_EQ(d.Checked(IDC_TT_FILTER_50), BST_CHECKED);
                EXPECT_EQ(d.Text(IDC_TT_CHANNEL_TAG), "");
                EXPECT_EQ(d.Text(IDC_MD_TAG), "");
                if (c.typ % 10 != 6) {
                    EXPECT_EQ(d.Checked(IDC_TT_CELSIUS), BST_CHECKED);
                    EXPECT_EQ(d.Text(IDC_TT_UPPER_UNIT), kDegreeC);
                    EXPECT_EQ(d.Text(IDC_TT_REFERENCE), "0.00");
                    const bool rtd = c.typ % 10 == 1 || c.typ % 10 == 4;
                    EXPECT_EQ(d.Selection(rtd ? IDC_TT_RTD_SENSOR : IDC_TT_TC_SENSOR), c.sensor);
                    EXPECT_EQ(d.Selection(rtd ? IDC_TT_RTD_METHOD : IDC_TT_TC_METHOD), c.method);
                    EXPECT_EQ(d.Checked(IDC_TT_LFD), BST_CHECKED);
                    if (!rtd) {
                        EXPECT_EQ(d.Text(IDC_TT_SCAN_RATE), "10");
                    }
                }
                d.Click(ok ? IDOK : IDCANCEL);
            });
            if (!ok) {
                EXPECT_TRUE(Channel(modul, 0).IsEqual(before));
                EXPECT_EQ(modul->GetTagNo(), "MOD");
            }
        }
        for (int i = 0; i < channels; ++i) {
            const CThermoChannel& channel = Channel(modul, i);
            EXPECT_EQ(channel.IsFahrenheit(), 0) << i;
            EXPECT_EQ(channel.GetLineFilter(), 0) << i;
            EXPECT_EQ(channel.GetSensor(), c.sensor) << i;
            EXPECT_EQ(channel.GetTagNo(), "") << i;
            EXPECT_EQ(channel.GetCycleTime(), cycle) << i;
        }
        if (c.typ % 10 == 6) {
            EXPECT_EQ(Channel(modul, 0).GetUpperRange(), 10.0f);
            EXPECT_EQ(Channel(modul, 0).GetLfdOn(), 0);
        }
        station.DeleteAt(station.Find(modul));
    }
}

// Typing into the channel TAG or the scan rate marks the module.
TEST_F(TempDlgTest, TypingTheChannelTagOrScanRateMarksTheModule) {
    using namespace dialogs;
    for (int id : {IDC_TT_CHANNEL_TAG, IDC_TT_SCAN_RATE}) {
        CModul* modul = AddTemp(5102);
        Open(modul, [&](plat::DialogDriver& d) {
            EXPECT_FALSE(modul->IsModified());
            d.Type(id, "1");
            EXPECT_TRUE(modul->IsModified());
            d.Click(IDCANCEL);
        });
        station.DeleteAt(station.Find(modul));
    }
}

// A value the dialog would not take (from a file, the store or the device) is shown as it is
// and stops the store until corrected: a range beyond the sensor, a scan rate of 251.
TEST_F(TempDlgTest, AValueOutsideTheLimitsIsShownAndMustBeCorrected) {
    using namespace dialogs;
    CModul* rtd = AddTemp(5101);
    Channel(rtd, 0).SetUpperRange(900.0f);
    Open(rtd, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), "900.00");
        ui.AnswerMessageBox(IDOK);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(TempTransmitterDlgFocusId(), IDC_TT_UPPER_RANGE);
        d.SetText(IDC_TT_UPPER_RANGE, "800");
        d.Click(IDOK);
    });
    EXPECT_EQ(Channel(rtd, 0).GetUpperRange(), 800.0f);

    CModul* tc = AddTemp(5102, 11);
    ShowTheScanRate(tc);
    Spg(tc, 0).SetScanRate(251);
    Open(tc, [&](plat::DialogDriver& d) {
        ASSERT_TRUE(d.IsVisible(IDC_TT_SCAN_RATE));
        EXPECT_EQ(d.Text(IDC_TT_SCAN_RATE), "251");
        ui.AnswerMessageBox(IDOK);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        d.SetText(IDC_TT_SCAN_RATE, "250");
        d.Click(IDOK);
    });
    EXPECT_EQ(Spg(tc, 0).GetScanRate(), 250);
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 2u);
    // The range is refused by its field's check, as when typed; the scan rate, whose check on
    // leaving only tells, by the data exchange.
    EXPECT_EQ(boxes[0], "Please enter a number between -199.999 and 850.");
    EXPECT_EQ(boxes[1], "Please enter an integer between 1 and 250.");
}

// ---- resistance thermometers -----------------------------------------------------------------

// One channel offers "Resistor" and "PT-100", four channels all eight sensors; on four
// channels "Resistor" takes the 4-wire wiring away (2-wire selected), shows the line resistance
// and disables the unit, and a thermometer brings "4-wire" back unselected.
TEST_F(TempDlgTest, TheRtdSensorsAndWiringsFollowTheChannelCount) {
    using namespace dialogs;
    CModul* one = AddTemp(5101);
    Open(one, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Items(IDC_TT_RTD_SENSOR), (std::vector<CString>{"Resistor", "PT-100"}));
        d.Select(IDC_TT_RTD_SENSOR, 0);
        EXPECT_EQ(d.Items(IDC_TT_RTD_METHOD).size(), 3u);
        EXPECT_EQ(d.Selection(IDC_TT_RTD_METHOD), 2);
        d.Click(IDCANCEL);
    });
    CModul* four = AddTemp(5104, 12);
    Open(four, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Items(IDC_TT_RTD_SENSOR).size(), 8u);
        EXPECT_EQ(d.Selection(IDC_TT_RTD_METHOD), 2);
        EXPECT_FALSE(d.IsVisible(IDC_TT_REFERENCE));
        d.Select(IDC_TT_RTD_SENSOR, 0);
        EXPECT_EQ(d.Items(IDC_TT_RTD_METHOD), (std::vector<CString>{"2-wire", "3-wire"}));
        EXPECT_EQ(d.Selection(IDC_TT_RTD_METHOD), 0);
        EXPECT_TRUE(d.IsVisible(IDC_TT_REFERENCE));
        EXPECT_TRUE(d.IsVisible(IDC_TT_LINE_RESISTANCE_LABEL));
        EXPECT_FALSE(d.IsEnabled(IDC_TT_CELSIUS));
        EXPECT_FALSE(d.IsEnabled(IDC_TT_FAHRENHEIT));
        d.Select(IDC_TT_RTD_SENSOR, 1);
        EXPECT_EQ(d.Items(IDC_TT_RTD_METHOD), (std::vector<CString>{"2-wire", "3-wire", "4-wire"}));
        EXPECT_EQ(d.Selection(IDC_TT_RTD_METHOD), 0);
        EXPECT_TRUE(d.IsEnabled(IDC_TT_FAHRENHEIT));
        d.Click(IDCANCEL);
    });
}

// The range limits by sensor, channel count and unit, and the unit labels.
TEST_F(TempDlgTest, TheRtdRangeLimitsFollowSensorChannelsAndUnit) {
    using namespace dialogs;
    const struct {
        int typ;
        int sensor;
        bool fahrenheit;
        const char* upper;
        const char* refusal;  // nullptr: accepted
        const char* unit;
    } cases[] = {
        {5101, 0, false, "500", nullptr, "Ohm"},
        {5101, 0, false, "501", "Please enter a number between 0.001 and 500.", "Ohm"},
        {5104, 0, false, "10000", nullptr, "Ohm"},
        {5104, 0, true, "10000", nullptr, "Ohm"},
        {5104, 5, false, "231", "Please enter a number between -69.999 and 230.", kDegreeC},
        {5104, 5, true, "446", nullptr, kDegreeF},
        {5104, 5, true, "450", "Please enter a number between -93.999 and 446.", kDegreeF},
        {5101, 1, true, "1562", nullptr, kDegreeF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.typ) + " " + c.upper);
        CModul* modul = AddTemp(c.typ);
        Channel(modul, 0).SetSensor(c.sensor);
        Channel(modul, 0).SetFahrenheit(c.fahrenheit ? 1 : 0);
        const size_t before = Boxes(ui).size();
        Open(modul, [&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Text(IDC_TT_LOWER_UNIT), c.unit);
            EXPECT_EQ(d.Text(IDC_TT_UPPER_UNIT), c.unit);
            EXPECT_EQ(d.Text(IDC_TT_REFERENCE_UNIT), "Ohm");
            if (c.refusal != nullptr) ui.AnswerMessageBox(IDOK);
            Enter(d, IDC_TT_UPPER_RANGE, c.upper);
            EXPECT_EQ(TempTransmitterDlgFocusId(), c.refusal != nullptr ? int(IDC_TT_UPPER_RANGE) : int(IDC_MD_REMARK));
            d.Click(IDCANCEL);
        });
        const auto boxes = Boxes(ui);
        ASSERT_EQ(boxes.size(), before + (c.refusal != nullptr ? 1 : 0));
        if (c.refusal != nullptr) {
            EXPECT_EQ(boxes.back(), c.refusal);
        }
        station.DeleteAt(station.Find(modul));
    }
}

// "3-wire" hides the line resistance; its value stays and is stored unchanged; the line
// resistance is checked last of the fields when the tab is stored.
TEST_F(TempDlgTest, TheLineResistanceHidesWithThreeWires) {
    using namespace dialogs;
    CModul* modul = AddTemp(5104);
    for (int i = 0; i < 4; ++i) Channel(modul, i).SetMeasurementMethode(0);
    Channel(modul, 0).SetReferenceValue(12.5f);
    Open(modul, [&](plat::DialogDriver& d) {
        EXPECT_TRUE(d.IsVisible(IDC_TT_REFERENCE));
        EXPECT_EQ(d.Text(IDC_TT_REFERENCE), "12.50");
        d.Select(IDC_TT_RTD_METHOD, 1);
        EXPECT_FALSE(d.IsVisible(IDC_TT_REFERENCE));
        EXPECT_FALSE(d.IsVisible(IDC_TT_REFERENCE_UNIT));
        d.Select(IDC_CHANNEL_TABS, 1);
        d.SetText(IDC_TT_REFERENCE, "51");
        ui.AnswerMessageBox(IDOK);
        d.Select(IDC_CHANNEL_TABS, 2);
        EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 1);
        d.SetText(IDC_TT_REFERENCE, "50");
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{"Please enter a number between 0 and 50."}));
    EXPECT_EQ(Channel(modul, 0).GetMeasurementMethode(), 1);
    EXPECT_EQ(Channel(modul, 0).GetReferenceValue(), 12.5f);
    EXPECT_EQ(Channel(modul, 1).GetReferenceValue(), 50.0f);
}

// A sensor without an item (beyond the one-channel list) shows no selection and stays.
TEST_F(TempDlgTest, ASensorWithoutAnItemIsKept) {
    using namespace dialogs;
    CModul* modul = AddTemp(5101);
    Channel(modul, 0).SetSensor(5);
    Channel(modul, 0).SetAMode(2);
    Open(modul, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Selection(IDC_TT_RTD_SENSOR), -1);
        EXPECT_EQ(d.Selection(IDC_TT_OPERATING_MODE), -1);
        d.SetText(IDC_TT_CHANNEL_TAG, "KEEP");
        d.Click(IDOK);
    });
    EXPECT_EQ(Channel(modul, 0).GetSensor(), 5);
    EXPECT_EQ(Channel(modul, 0).GetAMode(), 2);
    EXPECT_EQ(Channel(modul, 0).GetTagNo(), "KEEP");
}

// ---- thermocouples -----------------------------------------------------------------------------

// "Millivolt" selects and locks external compensation, zeroes and locks the reference value,
// locks the unit and labels everything "mV"; "K" unlocks them with external CJC kept.
TEST_F(TempDlgTest, MillivoltLocksTheCompensationAndUnits) {
    using namespace dialogs;
    CModul* modul = AddTemp(5102);
    Channel(modul, 0).SetSensor(5);
    Channel(modul, 0).SetMeasurementMethode(0);
    Channel(modul, 0).SetReferenceValue(7.0f);
    Open(modul, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_TT_REFERENCE_LABEL), "- Pt100 Ca&ble Resistance :");
        d.Select(IDC_TT_TC_SENSOR, 0);
        EXPECT_EQ(d.Selection(IDC_TT_TC_METHOD), 1);
        for (int id : {IDC_TT_TC_METHOD, IDC_TT_REFERENCE, IDC_TT_CELSIUS, IDC_TT_FAHRENHEIT}) {
            EXPECT_FALSE(d.IsEnabled(id)) << id;
        }
        EXPECT_EQ(d.Text(IDC_TT_REFERENCE), "0.00");
        for (int id : {IDC_TT_LOWER_UNIT, IDC_TT_UPPER_UNIT, IDC_TT_REFERENCE_UNIT}) EXPECT_EQ(d.Text(id), "mV");
        EXPECT_EQ(d.Text(IDC_TT_REFERENCE_LABEL), "- &CJC:");
        d.Select(IDC_TT_TC_SENSOR, 5);
        for (int id : {IDC_TT_TC_METHOD, IDC_TT_REFERENCE, IDC_TT_CELSIUS, IDC_TT_FAHRENHEIT}) {
            EXPECT_TRUE(d.IsEnabled(id)) << id;
        }
        EXPECT_EQ(d.Selection(IDC_TT_TC_METHOD), 1);
        EXPECT_EQ(d.Text(IDC_TT_REFERENCE_LABEL), "- &CJC:");
        EXPECT_EQ(d.Text(IDC_TT_UPPER_UNIT), kDegreeC);
        EXPECT_EQ(d.Text(IDC_TT_REFERENCE_UNIT), kDegreeC);
        d.Click(IDOK);
    });
    EXPECT_EQ(Channel(modul, 0).GetMeasurementMethode(), 1);
    EXPECT_EQ(Channel(modul, 0).GetReferenceValue(), 0.0f);
}

// The unit labels of the RTD and thermocouple dialogs show their unit once, as the label's own
// text: nothing is drawn over them, on opening and after each sensor, wiring, compensation or
// unit change. The module's type labels the same.
TEST_F(TempDlgTest, TheUnitLabelsAreDrawnOnce) {
    using namespace dialogs;
    using Move = std::function<void(plat::DialogDriver&)>;
    auto choose = [](int id, int index) { return [=](plat::DialogDriver& d) { d.Select(id, index); }; };
    auto click = [](int id) { return [=](plat::DialogDriver& d) { d.Click(id); }; };
    const Move none = [](plat::DialogDriver&) {};
    const struct {
        const char* what;
        int typ;
        Move move;
        const char* range;
        const char* reference;
    } cases[] = {
        {"RTD, opened", 5104, none, kDegreeC, "Ohm"},
        {"RTD: Resistor", 5104, choose(IDC_TT_RTD_SENSOR, 0), "Ohm", "Ohm"},
        {"RTD: 2-wire", 5104, choose(IDC_TT_RTD_METHOD, 0), kDegreeC, "Ohm"},
        {"RTD: Fahrenheit", 5101, click(IDC_TT_FAHRENHEIT), kDegreeF, "Ohm"},
        {"thermocouple, opened", 5102, none, kDegreeC, "Ohm"},
        {"thermocouple: Millivolt", 5102, choose(IDC_TT_TC_SENSOR, 0), "mV", "mV"},
        {"thermocouple: external CJC", 5105, choose(IDC_TT_TC_METHOD, 1), kDegreeC, kDegreeC},
        {"thermocouple: Fahrenheit", 5102, click(IDC_TT_FAHRENHEIT), kDegreeF, "Ohm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CModul* modul = AddTemp(c.typ);
        const bool thermocouple = c.typ % 10 == 2 || c.typ % 10 == 5;
        Channel(modul, 0).SetSensor(thermocouple ? 5 : 1);  // K, PT-100
        Channel(modul, 0).SetMeasurementMethode(thermocouple ? 0 : 1);
        Open(modul, [&](plat::DialogDriver& d) {
            c.move(d);
            plat::DispatchPending();
            const std::pair<int, const char*> labels[] = {
                {IDC_TT_LOWER_UNIT, c.range}, {IDC_TT_UPPER_UNIT, c.range}, {IDC_TT_REFERENCE_UNIT, c.reference}};
            for (const auto& [id, text] : labels) {
                EXPECT_EQ(d.Text(id), text) << id;
                EXPECT_FALSE(d.DrawnOver(id)) << id;
            }
            for (int id : {IDC_MD_DEVICE, IDC_MD_DESCRIPTION}) EXPECT_FALSE(d.DrawnOver(id)) << id;
            EXPECT_EQ(d.Text(IDC_MD_DEVICE), modul->GetDevice());
            d.Click(IDCANCEL);
        });
    }
}

// The millivolt span by channel count: -75 to 75 on one channel, -65 to 75 on four.
TEST_F(TempDlgTest, TheMillivoltSpanFollowsTheChannelCount) {
    using namespace dialogs;
    const struct {
        int typ;
        const char* lower;
        const char* refusal;
    } cases[] = {
        {5102, "-75", nullptr},
        {5105, "-65", nullptr},
        {5105, "-66", "Please enter a number between -65 and 74.999."},
        {5102, "75", "Please enter a number between -75 and 74.999."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.typ) + " " + c.lower);
        CModul* modul = AddTemp(c.typ);
        Channel(modul, 0).SetSensor(0);
        const size_t before = Boxes(ui).size();
        Open(modul, [&](plat::DialogDriver& d) {
            if (c.refusal != nullptr) ui.AnswerMessageBox(IDOK);
            Enter(d, IDC_TT_LOWER_RANGE, c.lower);
            d.Click(IDCANCEL);
        });
        ASSERT_EQ(Boxes(ui).size(), before + (c.refusal != nullptr ? 1 : 0));
        if (c.refusal != nullptr) {
            EXPECT_EQ(Boxes(ui).back(), c.refusal);
        }
        station.DeleteAt(station.Find(modul));
    }
}

// Internal compensation: one channel shows the cable resistance (in ohms) and the scan rate,
// four channels hide both rows and the mains filter; external compensation shows the CJC row.
TEST_F(TempDlgTest, TheCompensationRowsByChannelCount) {
    using namespace dialogs;
    const struct {
        int typ;
        int method;
        bool scanRow;
        bool referenceRow;
        bool filter;
    } cases[] = {
        {5102, 0, true, true, true},
        {5105, 0, false, false, false},
        {5102, 1, false, true, true},
        {5105, 1, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.typ) + " " + std::to_string(c.method));
        CModul* modul = AddTemp(c.typ);
        for (int i = 0; i < modul->GetNumOfAnaChannel(); ++i) {
            Channel(modul, i).SetSensor(5);
            Channel(modul, i).SetMeasurementMethode(c.method);
        }
        Open(modul, [&](plat::DialogDriver& d) {
            for (int id : {IDC_TT_SCAN_LABEL, IDC_TT_SCAN_RATE, IDC_TT_SCAN_RANGE}) {
                EXPECT_EQ(d.IsVisible(id), c.scanRow) << id;
            }
            for (int id : {IDC_TT_REFERENCE_LABEL, IDC_TT_REFERENCE, IDC_TT_REFERENCE_UNIT}) {
                EXPECT_EQ(d.IsVisible(id), c.referenceRow) << id;
            }
            EXPECT_EQ(d.IsVisible(IDC_TT_FILTER_60), c.filter);
            EXPECT_EQ(d.Text(IDC_TT_REFERENCE_UNIT), c.method == 0 ? "Ohm" : kDegreeC);
            d.Click(IDCANCEL);
        });
        station.DeleteAt(station.Find(modul));
    }
}

// The scan rate's check on leaving: 0 and 251 are told naming the value (the field keeps its
// text, the store refuses it); 250 passes into the module.
TEST_F(TempDlgTest, TheScanRateIsCheckedNamingTheValue) {
    using namespace dialogs;
    CModul* modul = AddTemp(5102);
    ShowTheScanRate(modul);
    Open(modul, [&](plat::DialogDriver& d) {
        ASSERT_TRUE(d.IsVisible(IDC_TT_SCAN_RATE));
        for (const char* value : {"0", "251"}) {
            ui.AnswerMessageBox(IDOK);
            Enter(d, IDC_TT_SCAN_RATE, value);
            EXPECT_EQ(d.Text(IDC_TT_SCAN_RATE), value);
        }
        ui.AnswerMessageBox(IDOK);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        Enter(d, IDC_TT_SCAN_RATE, "250");
        d.Click(IDOK);
    });
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "The scan rate 0 is not allowed.\nPlease enter a scan rate between 1 and 250.");
    EXPECT_EQ(boxes[1], "The scan rate 251 is not allowed.\nPlease enter a scan rate between 1 and 250.");
    EXPECT_EQ(boxes[2], "Please enter an integer between 1 and 250.");
    EXPECT_EQ(Spg(modul, 0).GetScanRate(), 250);
}

// Values from the device outside a field's range, in fields the user cannot see, pass through
// as they came: the four-channel thermocouple's hidden scan rate 251, an LFD delay of 0 behind
// LFD off. OK, the tab change and Save are not held back; no message is shown.
TEST_F(TempDlgTest, OutOfRangeValuesInHiddenFieldsPassThrough) {
    using namespace dialogs;
    struct Case {
        int typ;
        bool scanRate;  // the scan rate 251, else the LFD delay 0 behind LFD off
    };
    for (const Case c : {Case{5105, true}, Case{5101, false}, Case{5104, false}, Case{5102, false}}) {
        SCOPED_TRACE(c.typ);
        CModul* modul = AddTemp(c.typ);
        CThermoChannel& first = Channel(modul, 0);
        if (c.scanRate) {
            Spg(modul, 0).SetScanRate(251);
        } else {
            first.SetLfdOn(0);
            first.SetLfdDelay(0);
        }
        const int hidden = c.scanRate ? IDC_TT_SCAN_RATE : IDC_TT_LFD_DELAY;
        Open(modul, [&](plat::DialogDriver& d) {
            EXPECT_FALSE(d.IsVisible(hidden));
            if (modul->GetNumOfAnaChannel() > 1) {
                d.Select(IDC_CHANNEL_TABS, 1);
                EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 1);
                d.Select(IDC_CHANNEL_TABS, 0);
            }
            d.SetText(IDC_TT_CHANNEL_TAG, "TAKEN");
            d.Click(IDOK);
            EXPECT_FALSE(d.IsOpen());
        });
        EXPECT_TRUE(Boxes(ui).empty());
        EXPECT_EQ(first.GetTagNo(), "TAKEN");
        if (c.scanRate) {
            EXPECT_EQ(Spg(modul, 0).GetScanRate(), 251);
        } else {
            EXPECT_EQ(first.GetLfdDelay(), 0);
        }
        station.DeleteAt(station.Find(modul));
    }
}

// A lower range above the upper one is refused when the tab is stored, as in the other
// variants.
TEST_F(TempDlgTest, TheThermocoupleRefusesALowerRangeAboveTheUpperOne) {
    using namespace dialogs;
    CModul* modul = AddTemp(5102);
    Channel(modul, 0).SetSensor(5);
    Open(modul, [&](plat::DialogDriver& d) {
        Enter(d, IDC_TT_LOWER_RANGE, "500");
        Enter(d, IDC_TT_UPPER_RANGE, "400");
        ui.AnswerMessageBox(IDOK);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        d.SetText(IDC_TT_UPPER_RANGE, "600");
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{"Please enter a number between 500.001 and 1370."}));
    EXPECT_EQ(Channel(modul, 0).GetLowerRange(), 500.0f);
    EXPECT_EQ(Channel(modul, 0).GetUpperRange(), 600.0f);
}

// With external compensation of a thermocouple (mode 3) the unit switch converts the ranges but
// not the reference value: its number stays and so do its bounds, 0 to 50.
TEST_F(TempDlgTest, TheColdJunctionValueKeepsItsNumberWhenTheUnitChanges) {
    using namespace dialogs;
    CModul* modul = AddTemp(5102);
    Channel(modul, 0).SetSensor(5);
    Channel(modul, 0).SetMeasurementMethode(1);
    Channel(modul, 0).SetReferenceValue(20.0f);
    Open(modul, [&](plat::DialogDriver& d) {
        const CString before = d.Text(IDC_TT_REFERENCE);
        const CString upperBefore = d.Text(IDC_TT_UPPER_RANGE);
        d.Click(IDC_TT_FAHRENHEIT);
        EXPECT_EQ(d.Text(IDC_TT_REFERENCE), before);
        EXPECT_NE(d.Text(IDC_TT_UPPER_RANGE), upperBefore);
        EXPECT_EQ(d.Text(IDC_TT_REFERENCE_UNIT), kDegreeF);
        ui.AnswerMessageBox(IDOK);
        Enter(d, IDC_TT_REFERENCE, "51");
        EXPECT_EQ(TempTransmitterDlgFocusId(), IDC_TT_REFERENCE);
        Enter(d, IDC_TT_REFERENCE, "50");
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{"Please enter a number between 0 and 50."}));
    EXPECT_EQ(Channel(modul, 0).IsFahrenheit(), 1);
    EXPECT_EQ(Channel(modul, 0).GetReferenceValue(), 50.0f);
}

// ---- voltage -------------------------------------------------------------------------------------

// The fixed 0 to 10 V: 10.5 as upper range and 9.9995 as lower range are refused; the voltage
// dialog has no sensor, unit, reference value or line-fault controls.
TEST_F(TempDlgTest, TheVoltageRangeIsZeroToTen) {
    using namespace dialogs;
    const struct {
        int field;
        const char* value;
        const char* refusal;
    } cases[] = {
        {IDC_TT_UPPER_RANGE, "10.5", "Please enter a number between 0.001 and 10."},
        {IDC_TT_UPPER_RANGE, "10", nullptr},
        {IDC_TT_LOWER_RANGE, "9.9995", "Please enter a number between 0 and 9.999."},
        {IDC_TT_LOWER_RANGE, "9.999", nullptr},
    };
    CModul* modul = AddTemp(5106);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const size_t before = Boxes(ui).size();
        Open(modul, [&](plat::DialogDriver& d) {
            for (int id : {IDC_TT_LFD, IDC_TT_LFD_DELAY, IDC_TT_REFERENCE, IDC_TT_CELSIUS, IDC_TT_RTD_SENSOR}) {
                EXPECT_FALSE(d.Exists(id)) << id;
            }
            EXPECT_EQ(d.Text(IDC_TT_UPPER_UNIT), "Volt");
            if (c.refusal != nullptr) ui.AnswerMessageBox(IDOK);
            Enter(d, c.field, c.value);
            d.Click(IDCANCEL);
        });
        ASSERT_EQ(Boxes(ui).size(), before + (c.refusal != nullptr ? 1 : 0));
        if (c.refusal != nullptr) {
            EXPECT_EQ(Boxes(ui).back(), c.refusal);
        }
    }
}

// ---- files, store, status -------------------------------------------------------------------------

// Save as device data writes the module's own file kind and section; Load brings it back; a
// file of another kind is refused and changes nothing.
TEST_F(TempDlgTest, SaveAndLoadTheModuleFiles) {
    using namespace dialogs;
    const struct {
        int typ;
        const char* ext;
        const char* section;
    } cases[] = {
        {5101, "m51", "[RTD - Converter, Ex]"},         {5102, "m52", "[TC/mV - Converter, Ex]"},
        {5104, "m54", "[RTD - Converter, Ex, 4 Ch]"},   {5105, "m55", "[TC/mV - Converter, Ex, 4 Ch]"},
        {5106, "m56", "[Voltage-Converter, Ex]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ);
        CModul* modul = AddTemp(c.typ);
        const std::string file = (dir / (std::string("saved.") + c.ext)).string();
        Open(modul, [&](plat::DialogDriver& d) {
            ui.OnDialog([](plat::DialogDriver& dest) { dest.Click(IDOK); });
            ui.OnFileDialog([&](plat::FileDialogDriver& f) {
                EXPECT_EQ(f.Request().defaultExt, c.ext);
                f.Answer(file.c_str());
            });
            d.SetText(IDC_TT_UPPER_RANGE, "9");
            d.Click(IDC_MD_SAVE);
            d.Click(IDCANCEL);
        });
        EXPECT_NE(ReadFile(file).find(c.section), std::string::npos) << ReadFile(file);
        Channel(modul, 0).SetUpperRange(5.0f);
        Open(modul, [&](plat::DialogDriver& d) {
            ui.OnDialog([](plat::DialogDriver& source) { source.Click(IDOK); });
            ui.AnswerFileDialog(file.c_str());
            d.Click(IDC_MD_LOAD);
            EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), "9.00");
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(Channel(modul, 0).GetUpperRange(), 9.0f);
        station.DeleteAt(station.Find(modul));
    }
    CModul* tc = AddTemp(5102);
    Open(tc, [&](plat::DialogDriver& d) {
        ui.OnDialog([](plat::DialogDriver& source) { source.Click(IDOK); });
        ui.AnswerFileDialog((dir / "saved.m51").string().c_str());
        ui.AnswerMessageBox(IDOK);
        d.Click(IDC_MD_LOAD);
        EXPECT_EQ(d.Text(IDC_TT_UPPER_RANGE), "100.00");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(Channel(tc, 0).GetUpperRange(), 100.0f);
    EXPECT_FALSE(tc->IsModified());
}

// "Extended..." edits the shown tab's copy, which OK takes over.
TEST_F(TempDlgTest, ExtendedEditsTheShownChannel) {
    using namespace dialogs;
    CModul* modul = AddTemp(5105);
    Open(modul, [&](plat::DialogDriver& d) {
        d.Select(IDC_CHANNEL_TABS, 2);
        ui.OnDialog([](plat::DialogDriver& ext) {
            EXPECT_FALSE(ext.IsVisible(IDC_AE_SUBST_VALUE));
            ext.SetText(IDC_AE_SIM_VALUE, "42");
            ext.Click(IDOK);
        });
        d.Click(IDC_TT_EXTENDED);
        d.Click(IDOK);
    });
    EXPECT_EQ(Channel(modul, 2).GetSimulationValue(), 42.0);
    EXPECT_EQ(Channel(modul, 0).GetSimulationValue(), 0.0);
}

// Opening reads the status of an online module, not of one in demo mode.
TEST_F(TempDlgTest, OpeningReadsTheStatusOfAnOnlineModule) {
    CModul* modul = AddTemp(5101);
    Open(modul, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    EXPECT_TRUE(main.Of(WM_USER + 4).empty());
    GoOnline();
    Open(modul, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    ASSERT_EQ(main.Of(WM_USER + 4).size(), 1u);
    EXPECT_EQ(main.Of(WM_USER + 4)[0].wParam, 102u);
    modul->SetState(3);
    Open(modul, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    EXPECT_EQ(main.Of(WM_USER + 4).size(), 1u);
}

// Frame operation: OK without a change writes nothing; a channel TAG alone is a change, and the
// voltage dialog writes the store too.
TEST_F(TempDlgFrameTest, OkWritesTheStoreOnAChange) {
    using namespace dialogs;
    for (int typ : {5104, 5105, 5106}) {
        SCOPED_TRACE(typ);
        CModul* modul = AddTemp(typ);
        Store().ClearJournal();
        Open(modul, [](plat::DialogDriver& d) { d.Click(IDOK); });
        EXPECT_TRUE(Store().JournalLines("WriteList").empty());
        Open(modul, [](plat::DialogDriver& d) {
            EXPECT_FALSE(d.IsVisible(IDC_MD_SAVE));
            d.SetText(IDC_TT_CHANNEL_TAG, "IN-STORE");
            d.Click(IDOK);
        });
        EXPECT_FALSE(Store().JournalLines("WriteList").empty());
        EXPECT_EQ(Channel(modul, 0).GetTagNo(), "IN-STORE");
        station.DeleteAt(station.Find(modul));
    }
}

}  // namespace
}  // namespace dlgs
