// The counter's module data dialog: the operating modes and their checks (the 28-bit modes, the
// frame's locks, the Modbus registers, the PROFIBUS limits), the field checks and filters, the
// controls each mode shows, Reset, the take-over (pre-divider minus 1, the last mode, the second
// channel's values through "Extended (counter)"), the status read on opening, and the launcher.

#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/CounterDataDlg.h"
#include "dialogs/ModulDataDialogs.h"
#include "dialogs/tests/DialogsTestSupport.h"
#include "modules/counter/CModulCounter.h"
#include "modules/family/ModulDialogs.h"
#include "testing/platform/GermanNumbers.h"

namespace dlgs {
namespace {

constexpr const char* kNotSupported = "This mode would not be supported.";

int FocusId() {
    const CWnd* focus = CWnd::GetFocus();
    return focus != nullptr ? focus->GetDlgCtrlID() : 0;
}

template <class Fixture>
class CounterTestOf : public Fixture {
protected:
    // A counter of the type code in the slot of the station, in the mode, not modified.
    CModulCounter* AddCounter(int slot, int mode, int typ = 1103) { return AddCounterTo(this->station, slot, mode, typ); }
    static CModulCounter* AddCounterTo(CModulList& list, int slot, int mode, int typ = 1103) {
        POSITION pos = nullptr;
        auto* counter = dynamic_cast<CModulCounter*>(list.CreateModul(typ, pos, FALSE));
        if (counter == nullptr) return nullptr;
        counter->SetSlot(slot);
        counter->GetChannel1()->SetMeasurementMethode(mode);
        counter->GetChannel2()->SetMeasurementMethode(mode);
        counter->SetLastMode(mode);
        list.SortBySlot();
        counter->ClearModified();
        return counter;
    }
    INT_PTR Open(CModul* modul, std::function<void(plat::DialogDriver&)> handler, CModulList* list = nullptr) {
        this->ui.OnDialog(std::move(handler));
        CCounterDataDlg dialog(nullptr, nullptr, list != nullptr ? list : &this->station, modul, nullptr, IDOK);
        const INT_PTR result = dialog.DoModal();
        plat::DispatchPending();
        return result;
    }
};
using CounterDataDlgTest = CounterTestOf<StandaloneTest>;
using CounterDataDlgFrameTest = CounterTestOf<FrameTest>;

// "28-Bit counter" and its direction variant are refused and the combo shows the mode before;
// a module stored in such a mode shows the message on opening and keeps its mode.
TEST_F(CounterDataDlgTest, TheTwentyEightBitModesAreRefused) {
    using namespace dialogs;
    CModulCounter* counter = AddCounter(10, 1);
    ASSERT_NE(counter, nullptr);
    Open(counter, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Items(IDC_CT_MODE).size(), 10u);
        for (int mode : {6, 7}) {
            ui.AnswerMessageBox(IDOK);
            d.Select(IDC_CT_MODE, mode);
            EXPECT_EQ(d.Selection(IDC_CT_MODE), 1) << mode;
        }
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{kNotSupported, kNotSupported}));
    EXPECT_EQ(counter->GetMode(), 1);

    counter->GetChannel1()->SetMeasurementMethode(6);
    ui.AnswerMessageBox(IDOK);
    Open(counter, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Selection(IDC_CT_MODE), 6);
        d.SetText(IDC_MD_TAG, "KEPT");
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui).back(), kNotSupported);
    EXPECT_EQ(counter->GetTagNo(), "KEPT");
    EXPECT_EQ(counter->GetMode(), 6);
}

// A mode without an item (above 9) shows no selection and goes back unchanged.
TEST_F(CounterDataDlgTest, AModeWithoutAnItemIsKept) {
    using namespace dialogs;
    CModulCounter* counter = AddCounter(10, 12);
    Open(counter, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Selection(IDC_CT_MODE), -1);
        EXPECT_TRUE(d.IsVisible(IDC_CT_PRE_DIVIDER));
        d.SetText(IDC_MD_REMARK, "other");
        d.Click(IDOK);
    });
    EXPECT_EQ(counter->GetMode(), 12);
    EXPECT_EQ(counter->GetRemark(), "other");
}

// Under an online frame application or a data lock only the direction may change.
TEST_F(CounterDataDlgFrameTest, TheFramesLocksAllowOnlyTheDirection) {
    using namespace dialogs;
    const struct {
        int application;
        bool modulLocked;
        bool stationLocked;
        int to;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {0x08, false, false, 1, nullptr},
        {0x08, false, false, 2, "It is NOT possible to change the operating mode"},
        {0x02, true, false, 2, "The operating mode cannot be altered. The PROTECTED-Flag"},
        {0x02, true, false, 1, nullptr},
        {0x02, false, true, 8, "It is NOT possible to change the operating mode"},
        {0x02, false, false, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.application) + " to " + std::to_string(c.to));
        state.SetFdtApplication(c.application);
        CModulCounter* counter = AddCounter(10, 0);
        if (c.modulLocked) counter->AddDataLocked(1);
        CModulList locked;
        CModulList* list = &station;
        if (c.stationLocked) {
            BuildStation(locked, 8105, {});
            locked.AddDataLocked(1);
            station.RemoveAt(station.Find(counter));
            locked.AddTail(counter);
            list = &locked;
        }
        const size_t before = Boxes(ui).size();
        Open(
            counter,
            [&](plat::DialogDriver& d) {
                if (c.refusal != nullptr) ui.AnswerMessageBox(IDOK);
                d.Select(IDC_CT_MODE, c.to);
                EXPECT_EQ(d.Selection(IDC_CT_MODE), c.refusal != nullptr ? 0 : c.to);
                d.Click(IDCANCEL);
            },
            list);
        const auto boxes = Boxes(ui);
        if (c.refusal != nullptr) {
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.back().rfind(c.refusal, 0), 0u) << boxes.back();
        } else {
            EXPECT_EQ(boxes.size(), before);
        }
        if (c.stationLocked) {
            locked.DeleteAll();
        } else {
            station.DeleteAt(station.Find(counter));
        }
    }
}

// On a Modbus station the new mode's input registers must be free behind the module's offset;
// a module that uses six input bytes already changes freely.
TEST_F(CounterDataDlgTest, OnAModbusStationTheInputRegistersMustBeFree) {
    using namespace dialogs;
    CModulList modbus;
    BuildStation(modbus, 8107, {});
    CModulCounter* small = AddCounterTo(modbus, 1, 0);
    CModulCounter* large = AddCounterTo(modbus, 2, 8);
    ASSERT_TRUE(modbus.IsModbusStation());
    small->SetMapOffsetIn(220);
    large->SetMapOffsetIn(0);
    Open(
        small,
        [&](plat::DialogDriver& d) {
            ui.AnswerMessageBox(IDOK);
            d.Select(IDC_CT_MODE, 2);
            EXPECT_EQ(d.Selection(IDC_CT_MODE), 0);
            d.Select(IDC_CT_MODE, 1);
            EXPECT_EQ(d.Selection(IDC_CT_MODE), 1);
            d.Click(IDOK);
        },
        &modbus);
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("free up space for totally 2 register"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("click the button \"MODBUS addr.\"."), std::string::npos) << boxes[0];
    EXPECT_EQ(small->GetMode(), 1);

    small->SetMapOffsetIn(100);
    Open(
        large,
        [&](plat::DialogDriver& d) {
            d.Select(IDC_CT_MODE, 2);
            EXPECT_EQ(d.Selection(IDC_CT_MODE), 2);
            d.Click(IDOK);
        },
        &modbus);
    EXPECT_EQ(Boxes(ui).size(), 1u);
    EXPECT_EQ(large->GetMode(), 2);
    modbus.DeleteAll();
}

// A mode beyond the station's PROFIBUS limits is refused with the station's message, and the
// module keeps the mode it has, also when the copy's mode is another (after Reset).
TEST_F(CounterDataDlgTest, APROFIBUSLimitRefusalLeavesTheModulesMode) {
    using namespace dialogs;
    CModulCounter* counter = AddCounter(10, 2);
    // Counters of 6 and 2 input bytes up to the 240 bytes of the station.
    int bytes = 0;
    for (POSITION pos = station.GetHeadPosition(); pos != nullptr;) {
        const IoLength io = station.GetNext(pos)->GetIoLength();
        bytes += io.input + io.output;
    }
    int slot = 11;
    for (; 240 - bytes >= 6; bytes += 6) AddCounter(slot++, 8);
    for (; 240 - bytes >= 2; bytes += 2) AddCounter(slot++, 0);
    ASSERT_TRUE(station.CheckDpLimits(nullptr, nullptr));

    Open(counter, [&](plat::DialogDriver& d) {
        ui.AnswerMessageBox(IDOK);
        d.Select(IDC_CT_MODE, 8);
        EXPECT_EQ(d.Selection(IDC_CT_MODE), 2);
        EXPECT_EQ(counter->GetMode(), 2);
        // Reset's "frequency" fits; the module keeps its mode until OK.
        ui.AnswerMessageBox(IDYES);
        d.Click(IDC_MD_RESET);
        EXPECT_EQ(d.Selection(IDC_CT_MODE), 0);
        EXPECT_EQ(counter->GetMode(), 2);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(Boxes(ui).size(), 2u);
    EXPECT_EQ(counter->GetMode(), 2);
    EXPECT_EQ(counter->GetLastMode(), 2);
}

// The controls each mode shows, and the unit beside the range fields.
TEST_F(CounterDataDlgTest, EachModeShowsItsControls) {
    using namespace dialogs;
    const struct {
        int mode;
        bool frequency;
        bool counterValue;
        const char* unit;
    } cases[] = {
        {0, true, false, "Hz"}, {1, true, false, "Hz"}, {2, false, true, ""},
        {5, false, true, ""},   {8, true, true, "Hz"},  {9, true, true, "Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CModulCounter* counter = AddCounter(10, c.mode);
        Open(counter, [&](plat::DialogDriver& d) {
            for (int id : {IDC_CT_FULL_SCALE, IDC_CT_BEGIN, IDC_CT_SCALE_BEGIN, IDC_CT_SCALE_END, IDC_CT_WITH_STATUS,
                           IDC_CT_EXTENDED_FREQ}) {
                EXPECT_EQ(d.IsVisible(id), c.frequency) << id;
            }
            EXPECT_EQ(d.IsVisible(IDC_CT_PRE_DIVIDER), !c.frequency);
            EXPECT_EQ(d.IsVisible(IDC_CT_EXTENDED_COUNTER), c.counterValue);
            for (int id : {IDC_CT_BEGIN_UNIT, IDC_CT_FULL_SCALE_UNIT}) {
                EXPECT_EQ(d.Text(id), c.unit) << id;
                EXPECT_FALSE(d.DrawnOver(id)) << id;
            }
            EXPECT_FALSE(d.IsVisible(IDC_CT_CHANNEL_ACTIVE));
            EXPECT_FALSE(d.IsVisible(IDC_CT_COUNTER_LIMIT));
            if (c.mode == 8) {
                EXPECT_TRUE(d.Screenshot((OutputDir() / "counter-108.png").string()));
            }
            d.Click(IDCANCEL);
        });
        station.DeleteAt(station.Find(counter));
    }
    // A mode change shows the unit of the new mode once, as the labels' own text: nothing is
    // drawn over them.
    const struct {
        int from;
        int to;
        const char* unit;
    } changes[] = {{2, 0, "Hz"}, {0, 2, ""}, {8, 9, "Hz"}};
    for (const auto& c : changes) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        CModulCounter* counter = AddCounter(10, c.from);
        Open(counter, [&](plat::DialogDriver& d) {
            d.Select(IDC_CT_MODE, c.to);
            plat::DispatchPending();
            for (int id : {IDC_CT_BEGIN_UNIT, IDC_CT_FULL_SCALE_UNIT}) {
                EXPECT_EQ(d.Text(id), c.unit) << id;
                EXPECT_FALSE(d.DrawnOver(id)) << id;
            }
            d.Click(IDCANCEL);
        });
        station.DeleteAt(station.Find(counter));
    }
}

// The checks of the fields on leaving them: a refused value keeps the focus with its bounds in
// the message; an accepted one passes silently.
TEST_F(CounterDataDlgTest, TheFieldsAreCheckedOnLeaving) {
    using namespace dialogs;
    const struct {
        int field;
        const char* value;
        const char* begin;  // the begin of range beside it
        const char* refusal;
    } cases[] = {
        {IDC_CT_FULL_SCALE, "0", "0", "Please enter a number between 0.001 and 15000."},
        {IDC_CT_FULL_SCALE, "15001", "0", "Please enter a number between 0.001 and 15000."},
        {IDC_CT_FULL_SCALE, "99.99", "99", "Please enter a number between 100 and 15000."},
        {IDC_CT_FULL_SCALE, "100", "99", nullptr},
        {IDC_CT_FULL_SCALE, "15000", "0", nullptr},
        {IDC_CT_BEGIN, "100", "", "Please enter a number between 0 and 99."},
        {IDC_CT_LFD_DELAY, "0", "0", "Please enter a number between 1 and 250."},
        {IDC_CT_LFD_DELAY, "251", "0", "Please enter a number between 1 and 250."},
        {IDC_CT_LFD_DELAY, "250", "0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.value);
        CModulCounter* counter = AddCounter(10, 0);
        counter->GetChannel1()->SetUpperRange(100.0f);
        const size_t before = Boxes(ui).size();
        Open(counter, [&](plat::DialogDriver& d) {
            if (*c.begin != '\0') d.SetText(IDC_CT_BEGIN, c.begin);
            d.Focus(c.field);
            d.SetText(c.field, c.value);
            if (c.refusal != nullptr) ui.AnswerMessageBox(IDOK);
            d.Focus(IDC_MD_REMARK);
            EXPECT_EQ(FocusId(), c.refusal != nullptr ? c.field : IDC_MD_REMARK);
            d.Click(IDCANCEL);
        });
        const auto boxes = Boxes(ui);
        if (c.refusal != nullptr) {
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.back(), c.refusal);
        } else {
            EXPECT_EQ(boxes.size(), before);
        }
        station.DeleteAt(station.Find(counter));
    }
}

// An LFD delay from the device outside 1..250 behind LFD off (the field hidden) is taken as it
// came: OK closes without a message and without pulling the focus to the hidden field.
TEST_F(CounterDataDlgTest, AnLfdDelayOutsideTheRangeBehindLfdOffPassesThrough) {
    using namespace dialogs;
    CModulCounter* counter = AddCounter(10, 2);
    counter->GetChannel1()->SetLfdOn(0);
    counter->GetChannel1()->SetLfdDelay(0);
    Open(counter, [&](plat::DialogDriver& d) {
        EXPECT_FALSE(d.IsVisible(IDC_CT_LFD_DELAY));
        d.SetText(IDC_CT_CHANNEL_TAG, "TAKEN");
        d.Click(IDOK);
        EXPECT_FALSE(d.IsOpen());
    });
    EXPECT_TRUE(Boxes(ui).empty());
    EXPECT_EQ(counter->GetChannel1()->GetTagNo(), "TAKEN");
    EXPECT_EQ(counter->GetChannel1()->GetLfdDelay(), 0);
}

// The range fields and OK: with full scale 15000 the highest begin is 14850; moving between the
// two range fields checks neither; a refused field stops OK with nothing written.
TEST_F(CounterDataDlgTest, TheRangeFieldsAndOk) {
    using namespace dialogs;
    CModulCounter* counter = AddCounter(10, 0);
    Open(counter, [&](plat::DialogDriver& d) {
        ui.AnswerMessageBox(IDOK);
        d.Focus(IDC_CT_FULL_SCALE);
        d.SetText(IDC_CT_FULL_SCALE, "15000");
        d.Focus(IDC_CT_BEGIN);
        d.SetText(IDC_CT_BEGIN, "14851");
        d.Focus(IDC_CT_FULL_SCALE);
        EXPECT_TRUE(Boxes(ui).empty());
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(FocusId(), IDC_CT_BEGIN);
        d.SetText(IDC_CT_BEGIN, "14850");
        d.Click(IDOK);
    });
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Please enter a number between 0 and 14850.");
    EXPECT_EQ(counter->Channel1().GetLowerRange(), 14850.0f);
    EXPECT_EQ(counter->Channel1().GetUpperRange(), 15000.0f);
}

// On a German desktop "12,5" in "- begin of range" is 12.5, not 125: the field shows the point
// and the module takes the value without a message.
TEST_F(CounterDataDlgTest, UnderGermanNumbersADecimalCommaIsThePoint) {
    using namespace dialogs;
    QZ_WITH_GERMAN_NUMBERS(german);
    CModulCounter* counter = AddCounter(10, 0);
    Open(counter, [&](plat::DialogDriver& d) {
        for (const auto& [field, typed, shown] : {std::tuple{int(IDC_CT_FULL_SCALE), "150,25", "150.25"},
                                                  std::tuple{int(IDC_CT_BEGIN), "12,5", "12.5"}}) {
            d.Focus(field);
            d.SetText(field, "");
            d.Type(field, typed);
            EXPECT_EQ(d.Text(field), shown);
        }
        d.Focus(IDC_CT_FULL_SCALE);
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), std::vector<std::string>{});
    EXPECT_EQ(counter->Channel1().GetLowerRange(), 12.5f);
    EXPECT_EQ(counter->Channel1().GetUpperRange(), 150.25f);
}

// The pre-divider: 65536 refused, the module keeps the divider minus 1; the scaling end below
// the begin is refused and the combo shows the stored limit again.
TEST_F(CounterDataDlgTest, ThePreDividerAndTheScaling) {
    using namespace dialogs;
    CModulCounter* counter = AddCounter(10, 2);
    counter->SetPreDivider(9);
    counter->GetChannel1()->SetLowerScaleLimit(100);
    counter->GetChannel1()->SetUpperScaleLimit(4095);
    Open(counter, [&](plat::DialogDriver& d) {
        ui.AnswerMessageBox(IDOK);
        EXPECT_EQ(d.Text(IDC_CT_PRE_DIVIDER), "10");
        d.Focus(IDC_CT_PRE_DIVIDER);
        d.SetText(IDC_CT_PRE_DIVIDER, "");
        d.Type(IDC_CT_PRE_DIVIDER, "6x55361");
        EXPECT_EQ(d.Text(IDC_CT_PRE_DIVIDER), "65536");
        d.Focus(IDC_MD_REMARK);
        EXPECT_EQ(FocusId(), IDC_CT_PRE_DIVIDER);
        d.SetText(IDC_CT_PRE_DIVIDER, "20");
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{"Please enter a number between 1 and 65535."}));
    EXPECT_EQ(counter->GetPreDivider(), 19);

    counter->GetChannel1()->SetMeasurementMethode(0);
    Open(counter, [&](plat::DialogDriver& d) {
        ui.AnswerMessageBox(IDOK);
        EXPECT_EQ(d.Text(IDC_CT_SCALE_END), "4095");
        d.Focus(IDC_CT_SCALE_END);
        d.SetText(IDC_CT_SCALE_END, "50");
        d.Focus(IDC_MD_REMARK);
        EXPECT_EQ(d.Text(IDC_CT_SCALE_END), "4095");
        d.Focus(IDC_CT_SCALE_BEGIN);
        d.SetText(IDC_CT_SCALE_BEGIN, "200");
        d.Focus(IDC_MD_REMARK);
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui).back(), "Please enter an integer between 100 and 65535.");
    EXPECT_EQ(counter->Channel1().GetLowerScaleLimit(), 200);
    EXPECT_EQ(counter->Channel1().GetUpperScaleLimit(), 4095);
}

// Typing into the fields and the channel TAG marks the module; the channel TAG alone is a
// change OK writes.
TEST_F(CounterDataDlgTest, TypingMarksTheModuleAndTheChannelTagIsAChange) {
    using namespace dialogs;
    for (int id : {IDC_CT_LFD_DELAY, IDC_CT_PRE_DIVIDER, IDC_CT_BEGIN, IDC_CT_FULL_SCALE, IDC_CT_CHANNEL_TAG}) {
        SCOPED_TRACE(id);
        CModulCounter* counter = AddCounter(10, 0);
        Open(counter, [&](plat::DialogDriver& d) {
            EXPECT_FALSE(counter->IsModified());
            d.Type(id, "1");
            EXPECT_TRUE(counter->IsModified());
            d.Click(IDCANCEL);
        });
        station.DeleteAt(station.Find(counter));
    }
    CModulCounter* counter = AddCounter(10, 0);
    Open(counter, [&](plat::DialogDriver& d) {
        d.SetText(IDC_CT_CHANNEL_TAG, "FREQ-1");
        d.Click(IDOK);
    });
    EXPECT_EQ(counter->Channel1().GetTagNo(), "FREQ-1");
    EXPECT_EQ(counter->Channel2().GetTagNo(), "FREQ-1");
}

// Reset sets the defaults in the dialog; Cancel afterwards leaves the module as it was.
TEST_F(CounterDataDlgTest, ResetShowsTheDefaultsAndCancelKeepsTheModule) {
    using namespace dialogs;
    CModulCounter* counter = AddCounter(10, 2);
    counter->SetPreDivider(4);
    counter->SetTagNo("OLD");
    counter->SetRemark("remark");
    CAdvAnalogChannel& first = *counter->GetChannel1();
    first.SetLfdOn(0);
    first.SetLfdDelay(50);
    first.SetUpperRange(500.0f);
    first.SetTagNo("CH");
    first.SetScaleStatus(0);
    const CAdvAnalogChannel before = first;
    ASSERT_TRUE(station.SetFwMajor(6));
    Open(counter, [&](plat::DialogDriver& d) {
        ui.AnswerMessageBox(IDYES);
        d.Click(IDC_MD_RESET);
        EXPECT_EQ(d.Selection(IDC_CT_MODE), 0);
        EXPECT_EQ(d.Text(IDC_CT_FULL_SCALE), "10000.0");
        EXPECT_EQ(d.Text(IDC_CT_BEGIN), "0.000");
        EXPECT_EQ(d.Text(IDC_CT_PRE_DIVIDER), "1");
        EXPECT_EQ(d.Checked(IDC_CT_LFD), BST_CHECKED);
        EXPECT_TRUE(d.IsVisible(IDC_CT_LFD_DELAY));
        EXPECT_EQ(d.Text(IDC_CT_LFD_DELAY), "10");
        EXPECT_EQ(d.Checked(IDC_CT_WITH_STATUS), BST_CHECKED);
        EXPECT_EQ(d.Text(IDC_CT_CHANNEL_TAG), "");
        EXPECT_EQ(d.Text(IDC_MD_TAG), "");
        EXPECT_EQ(d.Text(IDC_MD_REMARK), "");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(counter->GetMode(), 2);
    EXPECT_TRUE(counter->Channel1().IsEqual(before));
    EXPECT_EQ(counter->Channel1().GetTagNo(), "CH");
    EXPECT_EQ(counter->GetPreDivider(), 4);
    EXPECT_EQ(counter->GetTagNo(), "OLD");
    EXPECT_FALSE(counter->IsModified());
}

// OK after a mode change only: the module records the mode in force before; a direction change
// is no change of the configuration, another pair is.
TEST_F(CounterDataDlgTest, OkRecordsTheModeInForceBefore) {
    using namespace dialogs;
    const struct {
        int from;
        int to;
        bool configurationChanged;
    } cases[] = {{0, 1, false}, {0, 2, true}, {2, 8, true}, {0, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        CModulCounter* counter = AddCounter(10, c.from);
        Open(counter, [&](plat::DialogDriver& d) {
            d.Select(IDC_CT_MODE, c.to);
            d.Click(IDOK);
        });
        EXPECT_EQ(counter->GetMode(), c.to);
        EXPECT_EQ(counter->Channel2().GetMeasurementMethode(), c.to);
        EXPECT_EQ(counter->GetLastMode(), c.from);
        EXPECT_EQ(counter->IsModeChanged() != FALSE, c.configurationChanged);
        EXPECT_TRUE(counter->IsModified());
        station.DeleteAt(station.Find(counter));
    }
}

// "Extended (freq)" edits the first channel's values; "Extended (counter)" the second channel's
// substitute and simulation values (counts) and the first channel's status settings, and not
// the first channel's values, limits or filter.
TEST_F(CounterDataDlgTest, TheExtendedButtonsEditWhichChannelTakesWhat) {
    using namespace dialogs;
    CModulCounter* counter = AddCounter(10, 8);
    ASSERT_TRUE(station.SetFwMajor(6));
    Open(counter, [&](plat::DialogDriver& d) {
        ui.OnDialog([](plat::DialogDriver& ext) {
            EXPECT_EQ(ext.Caption(), "Extended Parameter Set for Analog Channels");
            EXPECT_EQ(ext.Text(IDC_AE_SIM_LABEL), "Analog Value in %");
            EXPECT_TRUE(ext.IsVisible(IDC_AE_SUBST_VALUE));
            EXPECT_FALSE(ext.IsReadOnly(IDC_AE_FILTER));
            ext.SetText(IDC_AE_SIM_VALUE, "50");
            ext.SetText(IDC_AE_FILTER, "20");
            ext.Click(IDOK);
        });
        d.Click(IDC_CT_EXTENDED_FREQ);
        ui.OnDialog([](plat::DialogDriver& ext) {
            EXPECT_EQ(ext.Text(IDC_AE_SIM_LABEL), "Counter value:");
            EXPECT_EQ(ext.Text(IDC_AE_SIM_VALUE), "0");
            EXPECT_TRUE(ext.IsReadOnly(IDC_AE_FILTER));
            // Not a 12- or 28-bit counter: no substitute status, the simulation status fixed.
            EXPECT_FALSE(ext.IsVisible(IDC_AE_SUBST_WITH_STATUS));
            EXPECT_FALSE(ext.IsEnabled(IDC_AE_SIM_WITH_STATUS));
            ext.SetText(IDC_AE_SIM_VALUE, "123456");
            ext.SetText(IDC_AE_SUBST_VALUE, "99");
            ext.Click(IDOK);
        });
        d.Click(IDC_CT_EXTENDED_COUNTER);
        d.Click(IDOK);
    });
    EXPECT_EQ(counter->Channel1().GetSimulationValue(), 50.0);
    EXPECT_EQ(counter->Channel1().GetFilter(), 20);
    EXPECT_EQ(counter->Channel2().GetSimulationValue(), 123456.0);
    EXPECT_EQ(counter->Channel2().GetFailSafeValue(), 99.0);
    EXPECT_EQ(counter->Channel1().GetFailSafeValue(), 0.0);

    // Below firmware 6 and in a 12-bit mode: the options of both buttons.
    ASSERT_TRUE(station.SetFwMajor(5));
    counter->GetChannel1()->SetMeasurementMethode(4);
    Open(counter, [&](plat::DialogDriver& d) {
        ui.OnDialog([](plat::DialogDriver& ext) {
            EXPECT_FALSE(ext.IsVisible(IDC_AE_SUBST_VALUE));
            EXPECT_TRUE(ext.IsReadOnly(IDC_AE_MAX));
            ext.Click(IDCANCEL);
        });
        d.Click(IDC_CT_EXTENDED_COUNTER);
        d.Click(IDCANCEL);
    });
}

// Opening reads the status of an online module; a demo module gets the line-fault state of the
// measured-value display instead.
TEST_F(CounterDataDlgTest, OpeningReadsTheStatusOrSetsTheDemoLineFaultState) {
    CModulCounter* counter = AddCounter(10, 0);
    Open(counter, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    EXPECT_TRUE(main.Of(WM_USER + 4).empty());
    GoOnline();
    Open(counter, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    ASSERT_EQ(main.Of(WM_USER + 4).size(), 1u);
    EXPECT_EQ(main.Of(WM_USER + 4)[0].wParam, 102u);
    for (const auto& [lfd, state] : {std::pair{1, 1}, std::pair{0, 4}}) {
        counter->SetState(3);
        counter->GetChannel1()->SetLfdOn(lfd);
        Open(counter, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
        EXPECT_EQ(counter->GetCounterParam1(), state);
    }
    EXPECT_EQ(main.Of(WM_USER + 4).size(), 1u);
}

// One tab, "Channel 1"; the caption of every counter variant; "Edit Module Data" opens it.
TEST_F(CounterDataDlgTest, TheLauncherOpensEveryCounter) {
    using namespace dialogs;
    for (int typ : {1003, 1103, 1203, 1303}) {
        SCOPED_TRACE(typ);
        CModulCounter* counter = AddCounter(10, 0, typ);
        ASSERT_NE(counter, nullptr);
        modules::ScopedModulDialogs keep(counter->GetRuntimeClass(), {});
        InstallModulDataDialogs();
        bool opened = false;
        ui.OnDialog([&](plat::DialogDriver& d) {
            opened = d.Caption() == "Module Data: Switch Amplifier " + counter->GetLinePrefix().Str() +
                                        counter->GetDevice().Str();
            EXPECT_EQ(d.Items(IDC_CHANNEL_TABS), (std::vector<CString>{"Channel 1"}));
            EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 0);
            d.Click(IDCANCEL);
        });
        counter->EditModulData(nullptr, nullptr, &station, counter, counter->GetChannel1(), IDOK);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(counter->IsSelected());
        station.DeleteAt(station.Find(counter));
    }
}

// Save as device data writes the "m13" file of every counter; Load brings it back.
TEST_F(CounterDataDlgTest, SaveAndLoadTheModuleFile) {
    using namespace dialogs;
    CModulCounter* counter = AddCounter(10, 2, 1303);
    const std::string file = (dir / "counter.m13").string();
    Open(counter, [&](plat::DialogDriver& d) {
        ui.OnDialog([](plat::DialogDriver& dest) { dest.Click(IDOK); });
        ui.OnFileDialog([&](plat::FileDialogDriver& f) {
            EXPECT_EQ(f.Request().defaultExt, "m13");
            f.Answer(file.c_str());
        });
        d.SetText(IDC_CT_PRE_DIVIDER, "7");
        d.Click(IDC_MD_SAVE);
        d.Click(IDCANCEL);
    });
    EXPECT_NE(ReadFile(file).find("[Cnt / Freq. Converter, Ex, 1 Ch]"), std::string::npos) << ReadFile(file);
    EXPECT_EQ(counter->GetPreDivider(), 6);
    counter->SetPreDivider(0);
    Open(counter, [&](plat::DialogDriver& d) {
        ui.OnDialog([](plat::DialogDriver& source) { source.Click(IDOK); });
        ui.AnswerFileDialog(file.c_str());
        d.Click(IDC_MD_LOAD);
        EXPECT_EQ(d.Text(IDC_CT_PRE_DIVIDER), "7");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(counter->GetPreDivider(), 6);
}

// Frame operation: OK writes the store, and under an online application downloads the module;
// OK without a change writes nothing.
TEST_F(CounterDataDlgFrameTest, OkWritesTheStoreAndDownloadsOnline) {
    using namespace dialogs;
    CModulCounter* counter = AddCounter(10, 0);
    Open(counter, [](plat::DialogDriver& d) { d.Click(IDOK); });
    EXPECT_TRUE(Store().JournalLines("WriteList").empty());
    state.SetFdtApplication(0x04);
    Open(counter, [](plat::DialogDriver& d) {
        EXPECT_FALSE(d.IsVisible(IDC_MD_SAVE));
        d.SetText(IDC_CT_CHANNEL_TAG, "IN-STORE");
        d.Click(IDOK);
    });
    EXPECT_FALSE(Store().JournalLines().empty());
    EXPECT_EQ(counter->Channel1().GetTagNo(), "IN-STORE");
}

}  // namespace
}  // namespace dlgs
