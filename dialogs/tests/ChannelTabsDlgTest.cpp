// What the tabbed channel dialogs (the counter, the temperature converters and the analog HART
// modules) share: a refused field keeps the stores back until a check takes a value again, and
// Reset, which replaces every value the controls hold, leaves no refusal pending.

#include <functional>
#include <string>

#include "dialogs/CounterDataDlg.h"
#include "dialogs/OutputIsolatorDataDlg.h"
#include "dialogs/TempTransmitterDlg.h"
#include "dialogs/TransmitterSupplyDataDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"
#include "model/AnalogChannel.h"
#include "modules/counter/CModulCounter.h"
#include "modules/temperature/CModulTemp.h"
#include "testing/platform/ConfirmAtOnce.h"

namespace dlgs {
namespace {

class ChannelTabsDlgTest : public StandaloneTest {
protected:
    using Run = std::function<INT_PTR(ChannelTabsDlgTest&, CModul*, std::function<void(plat::DialogDriver&)>)>;
    template <class Dialog>
    static Run RunOf() {
        return [](ChannelTabsDlgTest& test, CModul* modul, std::function<void(plat::DialogDriver&)> handler) {
            return test.RunDialog<Dialog>(modul, std::move(handler));
        };
    }
    static CAnalogChannel& First(CModul* modul) { return *dynamic_cast<CAnalogChannel*>(modul->GetChannel(0)); }
    static CModulCounter& Counter(CModul* m) { return *dynamic_cast<CModulCounter*>(m); }
    static CThermoChannel& Thermo(CModul* m) { return *dynamic_cast<CModulTempBase*>(m)->GetThermoChannel(0); }
    static CTransmitterChannel& Transmitter(CModul* m) { return dynamic_cast<CTransmitterChannel&>(First(m)); }
    static void CounterMode(CModul* m, int mode) {
        Counter(m).GetChannel1()->SetMeasurementMethode(mode);
        Counter(m).GetChannel2()->SetMeasurementMethode(mode);
        Counter(m).SetLastMode(mode);
    }

    // What the user saw of an entry refused as he confirmed it: the boxes (each answered), the
    // caption and icon of the last, and whether the dialog stayed open with the focus in the field
    // on the first tab. The TAG is changed first; with a partner the focus goes there before the
    // way of confirming acts.
    struct Confirmed {
        bool open = false;
        bool onField = false;
        std::vector<std::string> boxes;
        std::string caption;
        UINT icon = 0;
    };
    Confirmed TypeAndConfirm(const Run& run, CModul* modul, int field, const char* typed, int partner,
                             const qz::testing::ConfirmWay& confirm) {
        Confirmed seen;
        const size_t before = Boxes(ui).size();
        run(*this, modul, [&](plat::DialogDriver& d) {
            d.Focus(IDC_MD_TAG);
            d.SetText(IDC_MD_TAG, "CHANGED");
            d.Focus(field);
            d.SetText(field, typed);
            if (partner != 0) d.Focus(partner);
            ui.OnMessageBox([&](plat::MessageBoxDriver& box) {
                seen.caption = box.Caption().GetString();
                seen.icon = box.Request().type & MB_ICONMASK;
                box.Press(IDOK);
            });
            confirm.confirm(d, partner != 0 ? partner : field);
            seen.onField = qz::testing::OpenOnField(d, field) && d.Selection(dialogs::IDC_CHANNEL_TABS) == 0;
            seen.open = d.IsOpen();
            if (seen.open) d.Click(IDCANCEL);
        });
        const auto boxes = Boxes(ui);
        seen.boxes.assign(boxes.begin() + long(before), boxes.end());
        return seen;
    }
    // Told once, by the field's check: its box, the dialog open on the field.
    static void ExpectToldOnce(const Confirmed& seen, const char* message) {
        EXPECT_TRUE(seen.open);
        EXPECT_TRUE(seen.onField);
        EXPECT_EQ(seen.boxes, std::vector<std::string>{message});
        EXPECT_EQ(seen.caption, "! Attention !");
        EXPECT_EQ(seen.icon, UINT(MB_ICONERROR));
    }
};

// A value refused on leaving its field, then the field hidden by the line-fault box: Reset gives
// every copy its defaults, line-fault detection on; OK then takes them and closes.
TEST_F(ChannelTabsDlgTest, ResetLeavesNoRefusalPending) {
    using namespace dialogs;
    const struct {
        int typ;
        Run run;
        int field;
        const char* refused;
        const char* message;
        float (*value)(CModul*);  // the field's member in the module
        float defaultValue;
    } cases[] = {
        {1103, RunOf<CCounterDataDlg>(), IDC_CT_LFD_DELAY, "251", "Please enter a number between 1 and 250.",
         [](CModul* m) { return float(dynamic_cast<CAdvAnalogChannel&>(First(m)).GetLfdDelay()); }, 10.0f},
        {5101, RunOf<CRtdTransmitterDlg>(), IDC_TT_LFD_DELAY, "251", "Please enter a number between 1 and 250.",
         [](CModul* m) { return float(dynamic_cast<CAdvAnalogChannel&>(First(m)).GetLfdDelay()); }, 10.0f},
        {3102, RunOf<CTransmitterSupplyDataDlg>(), IDC_TS_SHORTS, "30", "Please enter a number between 1 and 26.",
         [](CModul* m) { return dynamic_cast<CTransmitterChannel&>(First(m)).GetUpperAlarmLimit(); }, 21.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ);
        CModul* modul = Add(10, c.typ);
        ASSERT_NE(modul, nullptr);
        First(modul).SetLfdOn(1);
        First(modul).SetTagNo("BEFORE");
        const size_t before = Boxes(ui).size();
        bool closed = false;
        c.run(*this, modul, [&](plat::DialogDriver& d) {
            d.Focus(c.field);
            d.SetText(c.field, c.refused);
            ui.AnswerMessageBox(IDOK);
            d.Focus(IDC_MD_REMARK);
            ASSERT_EQ(Boxes(ui).size(), before + 1);
            // The box's click leaves the field once more, then hides it.
            ui.AnswerMessageBox(IDOK);
            d.Click(IDC_MD_LFD);
            EXPECT_FALSE(d.IsVisible(c.field));
            ui.AnswerMessageBox(IDYES);
            d.Click(IDC_MD_RESET);
            EXPECT_TRUE(d.IsVisible(c.field));
            d.Click(IDOK);
            closed = !d.IsOpen();
            if (!closed) d.Click(IDCANCEL);
        });
        EXPECT_TRUE(closed);
        const auto boxes = Boxes(ui);
        ASSERT_GE(boxes.size(), before + 2);
        for (size_t i = before; i < before + 2; ++i) EXPECT_EQ(boxes[i], c.message);
        EXPECT_EQ(c.value(modul), c.defaultValue);
        EXPECT_EQ(First(modul).GetTagNo(), "");
        station.DeleteAt(station.Find(modul));
    }
}

// After a refusal OK is held back at once only while the field still shows the refused text (the
// user has been told): Enter then does nothing more; corrected and confirmed with Enter, without
// leaving the field, the value is taken.
TEST_F(ChannelTabsDlgTest, ACorrectedFieldIsTakenWithEnter) {
    using namespace dialogs;
    CModul* modul = Add(10, 5104);
    ASSERT_NE(modul, nullptr);
    RunOf<CRtdTransmitterDlg>()(*this, modul, [&](plat::DialogDriver& d) {
        d.Focus(IDC_TT_LFD_DELAY);
        d.SetText(IDC_TT_LFD_DELAY, "251");
        ui.AnswerMessageBox(IDOK);
        d.Focus(IDC_MD_REMARK);
        d.Key(IDC_TT_LFD_DELAY, VK_RETURN);
        EXPECT_TRUE(d.IsOpen());
        d.SetText(IDC_TT_LFD_DELAY, "25");
        d.Key(IDC_TT_LFD_DELAY, VK_RETURN);
        EXPECT_FALSE(d.IsOpen());
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{"Please enter a number between 1 and 250."}));
    EXPECT_EQ(dynamic_cast<CAdvAnalogChannel&>(First(modul)).GetLfdDelay(), 25);
}


// A scale limit out of range, left: refused with the bounds, the field shows the copy's
// limit again. The next Enter, the first click on OK or on another channel's tab then leaves the
// field with that limit, which is taken: the dialog closes (the tab changes) at once, with no
// further message, and the module keeps the limit from before. Every tabbed dialog with scale
// limits, both limits.
TEST_F(ChannelTabsDlgTest, ARefusedScaleLimitShownAgainLeavesOkAndTabsWorking) {
    using namespace dialogs;
    using Driver = std::function<void(plat::DialogDriver&)>;
    auto scale = [](CModul* m, bool end) {
        return double(end ? First(m).GetUpperScaleLimit() : First(m).GetLowerScaleLimit());
    };
    const Driver enter = [](plat::DialogDriver& d) { d.Key(IDC_SCALE_END, VK_RETURN); };
    const Driver enterInBegin = [](plat::DialogDriver& d) { d.Key(IDC_SCALE_BEGIN, VK_RETURN); };
    const Driver clickOk = [](plat::DialogDriver& d) { d.Click(IDOK); };
    // The mouse's press and release on OK, as the input queue delivers them.
    const Driver mouseOnOk = [](plat::DialogDriver& d) {
        d.PostClick(IDOK);
        plat::DispatchPending();
    };
    const Driver nextTab = [](plat::DialogDriver& d) { d.Select(IDC_CHANNEL_TABS, 1); };
    const char* const kEnd = "Please enter an integer between 0 and 65535.";
    const char* const kBegin = "Please enter an integer between 0 and 50000.";
    const struct {
        const char* what;
        int typ;
        Run run;
        bool end;  // full scale, else begin of range
        const char* refused;
        const char* message;
        Driver then;
        bool closes;  // else the tab changes
    } cases[] = {
        {"transmitter supply: full scale, Enter", 3102, RunOf<CTransmitterSupplyDataDlg>(), true, "70000", kEnd, enter, true},
        {"transmitter supply: full scale, OK", 3102, RunOf<CTransmitterSupplyDataDlg>(), true, "70000", kEnd, clickOk, true},
        {"transmitter supply: full scale, mouse on OK", 3102, RunOf<CTransmitterSupplyDataDlg>(), true, "70000", kEnd, mouseOnOk, true},
        {"RTD, four channels: full scale, mouse on OK", 5104, RunOf<CRtdTransmitterDlg>(), true, "70000", kEnd, mouseOnOk, true},
        {"transmitter supply: begin, Enter", 3102, RunOf<CTransmitterSupplyDataDlg>(), false, "60000", kBegin, enterInBegin, true},
        {"transmitter supply, four channels: full scale, tab", 3105, RunOf<CTransmitterSupplyDataDlg>(), true, "70000", kEnd, nextTab, false},
        {"RTD, four channels: full scale, Enter", 5104, RunOf<CRtdTransmitterDlg>(), true, "70000", kEnd, enter, true},
        {"RTD, four channels: begin, tab", 5104, RunOf<CRtdTransmitterDlg>(), false, "60000", kBegin, nextTab, false},
        {"RTD: full scale, OK", 5101, RunOf<CRtdTransmitterDlg>(), true, "70000", kEnd, clickOk, true},
        {"thermocouple: full scale, Enter", 5102, RunOf<CThermoTransmitterDlg>(), true, "70000", kEnd, enter, true},
        {"voltage: begin, OK", 5106, RunOf<CVoltageTransmitterDlg>(), false, "60000", kBegin, clickOk, true},
        {"output isolator: full scale, Enter", 4102, RunOf<COutputIsolatorDataDlg>(), true, "70000", kEnd, enter, true},
        {"counter: full scale, OK", 1103, RunOf<CCounterDataDlg>(), true, "70000", kEnd, clickOk, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CModul* modul = Add(10, c.typ);
        ASSERT_NE(modul, nullptr);
        for (int i = 0; i < modul->GetNumOfAnaChannel(); ++i) {
            auto& channel = *dynamic_cast<CAnalogChannel*>(modul->GetChannel(i));
            channel.SetLowerScaleLimit(0);
            channel.SetUpperScaleLimit(50000);
        }
        const int field = c.end ? IDC_SCALE_END : IDC_SCALE_BEGIN;
        const size_t before = Boxes(ui).size();
        CString shown;
        bool closed = false;
        int tab = 0;
        c.run(*this, modul, [&](plat::DialogDriver& d) {
            d.Focus(field);
            d.SetText(field, c.refused);
            ui.AnswerMessageBox(IDOK);
            d.Focus(IDC_MD_REMARK);  // left (as Tab does): refused, the focus comes back
            shown = d.Text(field);
            c.then(d);
            closed = !d.IsOpen();
            if (!closed) {
                tab = d.Selection(IDC_CHANNEL_TABS);
                d.Click(IDCANCEL);
            }
        });
        EXPECT_EQ(shown, c.end ? "50000" : "0");
        EXPECT_EQ(closed, c.closes);
        if (!c.closes) {
            EXPECT_EQ(tab, 1);
        }
        const auto boxes = Boxes(ui);
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back(), c.message);
        EXPECT_EQ(scale(modul, c.end), c.end ? 50000 : 0);
        station.DeleteAt(station.Find(modul));
    }
}

// A value refused in a field, then the field hidden or greyed by its switch (line-fault detection
// off, another counter mode, another wiring or compensation): the field can no longer be
// corrected, so its refusal lapses with it. OK closes (after a tab change on four channels, which
// is taken too), and the module keeps the field's value from before, never the refused text.
// Every field of the tabbed dialogs that a switch hides. (A click on a switch leaves the refused
// field once more: it is told again; a list's choice comes without a focus change.)
TEST_F(ChannelTabsDlgTest, ARefusedFieldThatASwitchHidesKeepsItsValue) {
    using namespace dialogs;
    using Modul = std::function<void(CModul*)>;
    using Driver = std::function<void(plat::DialogDriver&)>;
    auto lfdDelay = [](CModul* m) { return double(dynamic_cast<CAdvAnalogChannel&>(First(m)).GetLfdDelay()); };
    auto delay7 = [](CModul* m) { dynamic_cast<CAdvAnalogChannel&>(First(m)).SetLfdDelay(7); };
    auto click = [this](int id) {
        return [this, id](plat::DialogDriver& d) {
            ui.AnswerMessageBox(IDOK);
            d.Click(id);
        };
    };
    auto choose = [](int id, int index) { return [id, index](plat::DialogDriver& d) { d.Select(id, index); }; };
    const char* const kDelayRange = "Please enter a number between 1 and 250.";
    const struct {
        const char* what;
        int typ;
        Run run;
        Modul setup;  // the module's values before the dialog opens
        int field;
        const char* refused;
        const char* message;
        Driver hide;  // works the switch
        std::function<double(CModul*)> value;
        double kept;
    } cases[] = {
        {"counter: LFD delay, LFD off", 1103, RunOf<CCounterDataDlg>(), delay7, IDC_CT_LFD_DELAY, "0", kDelayRange,
         click(IDC_CT_LFD), lfdDelay, 7},
        {"counter: pre-divider, frequency mode", 1103, RunOf<CCounterDataDlg>(),
         [=](CModul* m) {
             CounterMode(m, 2);
             Counter(m).SetPreDivider(4);
         },
         IDC_CT_PRE_DIVIDER, "65536", "Please enter a number between 1 and 65535.", choose(IDC_CT_MODE, 0),
         [=](CModul* m) { return double(Counter(m).GetPreDivider()); }, 4},
        {"counter: full scale, counter mode", 1103, RunOf<CCounterDataDlg>(),
         [=](CModul* m) {
             CounterMode(m, 0);
             Counter(m).GetChannel1()->SetUpperRange(150.0f);
         },
         IDC_CT_FULL_SCALE, "0", "Please enter a number between 0.001 and 15000.", choose(IDC_CT_MODE, 2),
         [=](CModul* m) { return double(Counter(m).Channel1().GetUpperRange()); }, 150},
        {"counter: begin of range, counter mode", 1103, RunOf<CCounterDataDlg>(),
         [=](CModul* m) {
             CounterMode(m, 0);
             Counter(m).GetChannel1()->SetUpperRange(100.0f);
             Counter(m).GetChannel1()->SetLowerRange(5.0f);
         },
         IDC_CT_BEGIN, "100", "Please enter a number between 0 and 99.", choose(IDC_CT_MODE, 2),
         [=](CModul* m) { return double(Counter(m).Channel1().GetLowerRange()); }, 5},
        // A refused scale limit shows the copy's again at once: nothing to lapse, the same end.
        {"counter: full scale in bits, counter mode", 1103, RunOf<CCounterDataDlg>(),
         [=](CModul* m) {
             CounterMode(m, 0);
             Counter(m).GetChannel1()->SetLowerScaleLimit(100);
             Counter(m).GetChannel1()->SetUpperScaleLimit(4095);
         },
         IDC_CT_SCALE_END, "50", "Please enter an integer between 100 and 65535.", choose(IDC_CT_MODE, 2),
         [=](CModul* m) { return double(Counter(m).Channel1().GetUpperScaleLimit()); }, 4095},
        {"RTD: LFD delay, LFD off", 5101, RunOf<CRtdTransmitterDlg>(), delay7, IDC_TT_LFD_DELAY, "0", kDelayRange,
         click(IDC_TT_LFD), lfdDelay, 7},
        {"RTD, four channels: line resistance, 3-wire", 5104, RunOf<CRtdTransmitterDlg>(),
         [=](CModul* m) {
             Thermo(m).SetMeasurementMethode(0);
             Thermo(m).SetReferenceValue(12.5f);
         },
         IDC_TT_REFERENCE, "51", "Please enter a number between 0 and 50.", choose(IDC_TT_RTD_METHOD, 1),
         [=](CModul* m) { return double(Thermo(m).GetReferenceValue()); }, 12.5},
        {"thermocouple: LFD delay, LFD off", 5102, RunOf<CThermoTransmitterDlg>(), delay7, IDC_TT_LFD_DELAY, "251",
         kDelayRange, click(IDC_TT_LFD), lfdDelay, 7},
        {"thermocouple, four channels: CJC, internal compensation", 5105, RunOf<CThermoTransmitterDlg>(),
         [=](CModul* m) {
             Thermo(m).SetSensor(5);
             Thermo(m).SetMeasurementMethode(1);
             Thermo(m).SetReferenceValue(20.0f);
         },
         IDC_TT_REFERENCE, "51", "Please enter a number between 0 and 50.", choose(IDC_TT_TC_METHOD, 0),
         [=](CModul* m) { return double(Thermo(m).GetReferenceValue()); }, 20},
        // Told, not held: the store would refuse it while it shows.
        {"thermocouple: scan rate, external compensation", 5102, RunOf<CThermoTransmitterDlg>(),
         [=](CModul* m) {
             Thermo(m).SetSensor(5);
             Thermo(m).SetMeasurementMethode(0);
             dynamic_cast<CThermoSpgChannel&>(Thermo(m)).SetScanRate(100);
         },
         IDC_TT_SCAN_RATE, "0", "The scan rate 0 is not allowed.\nPlease enter a scan rate between 1 and 250.",
         choose(IDC_TT_TC_METHOD, 1),
         [=](CModul* m) { return double(dynamic_cast<CThermoSpgChannel&>(Thermo(m)).GetScanRate()); }, 100},
        {"transmitter supply: shorts, LFD off", 3102, RunOf<CTransmitterSupplyDataDlg>(),
         [=](CModul* m) { Transmitter(m).SetUpperAlarmLimit(22.0f); }, IDC_TS_SHORTS, "30",
         "Please enter a number between 1 and 26.", click(IDC_TS_LFD),
         [=](CModul* m) { return double(Transmitter(m).GetUpperAlarmLimit()); }, 22},
        {"transmitter supply, four channels: line fault, LFD off", 3105, RunOf<CTransmitterSupplyDataDlg>(),
         [=](CModul* m) { Transmitter(m).SetLowerAlarmLimit(2.0f); }, IDC_TS_LINE_FAULT, "25",
         "Please enter a number between 0 and 21.", click(IDC_TS_LFD),
         [=](CModul* m) { return double(Transmitter(m).GetLowerAlarmLimit()); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CModul* modul = Add(10, c.typ);
        ASSERT_NE(modul, nullptr);
        First(modul).SetLfdOn(1);
        c.setup(modul);
        const size_t before = Boxes(ui).size();
        bool hidden = false;
        int tab = 0;
        bool closed = false;
        c.run(*this, modul, [&](plat::DialogDriver& d) {
            d.Focus(c.field);
            d.SetText(c.field, c.refused);
            ui.AnswerMessageBox(IDOK);
            d.Focus(IDC_MD_REMARK);
            c.hide(d);
            hidden = !d.IsVisible(c.field) || !d.IsEnabled(c.field);
            if (d.Items(IDC_CHANNEL_TABS).size() > 1) {
                d.Select(IDC_CHANNEL_TABS, 1);
                tab = d.Selection(IDC_CHANNEL_TABS);
            }
            d.Click(IDOK);
            closed = !d.IsOpen();
            if (!closed) d.Click(IDCANCEL);
        });
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(closed);
        if (modul->GetNumOfAnaChannel() > 1) {
            EXPECT_EQ(tab, 1);
        }
        const auto boxes = Boxes(ui);
        ASSERT_GE(boxes.size(), before + 1);
        for (size_t i = before; i < boxes.size(); ++i) EXPECT_EQ(boxes[i], c.message);
        EXPECT_EQ(c.value(modul), c.kept);
        station.DeleteAt(station.Find(modul));
    }
}

// A value refused as the user confirms it at once, the focus still in its field: Return, the
// mouse on OK, the mouse on another channel's tab (on a module of one channel its own caption),
// the mouse on Save and the focus moved to another field (as a letter, Alt+O with the LFD's
// "&on", does) end alike. The field's check tells the user once, in the same box ("! Attention !",
// the error icon) whatever the way, the dialog stays open with the focus in the field (on its
// channel's tab), and nothing is stored: neither the refused value nor the TAG changed before it.
// A value the check shows again (a scale limit) as well as one that stays in the field. A field
// without a number ("" or ".", which the filters leave empty where no point is taken) is refused
// as a value out of range: the same check, the same box, never the data exchange's own.
// Every field of the tabbed dialogs that its check refuses on leaving it.
TEST_F(ChannelTabsDlgTest, AValueRefusedAsOkIsPressedKeepsTheDialogOpenOnItsField) {
    using namespace dialogs;
    using Modul = std::function<void(CModul*)>;
    auto output = [](CModul* m) -> CCurrentOutputChannel& { return dynamic_cast<CCurrentOutputChannel&>(First(m)); };
    auto lfdDelay = [](CModul* m) { return double(dynamic_cast<CAdvAnalogChannel&>(First(m)).GetLfdDelay()); };
    auto upperScale = [](CModul* m) { return double(First(m).GetUpperScaleLimit()); };
    auto lowerScale = [](CModul* m) { return double(First(m).GetLowerScaleLimit()); };
    const Modul none = [](CModul*) {};
    const char* const kDelayRange = "Please enter a number between 1 and 250.";
    const char* const kEnd = "Please enter an integer between 10000 and 65535.";
    const struct {
        const char* what;
        int typ;
        Run run;
        Modul setup;
        int field;
        const char* refused;
        const char* message;
        std::function<double(CModul*)> value;
        double kept;
    } cases[] = {
        {"thermocouple: full scale", 5102, RunOf<CThermoTransmitterDlg>(), none, IDC_SCALE_END, "70000", kEnd,
         upperScale, 50000},
        {"thermocouple: LFD delay", 5102, RunOf<CThermoTransmitterDlg>(), none, IDC_TT_LFD_DELAY, "0", kDelayRange,
         lfdDelay, 7},
        {"thermocouple, four channels: CJC", 5105, RunOf<CThermoTransmitterDlg>(),
         [=](CModul* m) {
             Thermo(m).SetSensor(5);
             Thermo(m).SetMeasurementMethode(1);
             Thermo(m).SetReferenceValue(20.0f);
         },
         IDC_TT_REFERENCE, "51", "Please enter a number between 0 and 50.",
         [=](CModul* m) { return double(Thermo(m).GetReferenceValue()); }, 20},
        {"RTD, four channels: upper range", 5104, RunOf<CRtdTransmitterDlg>(),
         [=](CModul* m) { Thermo(m).SetSensor(1); }, IDC_TT_UPPER_RANGE, "900",
         "Please enter a number between -199.999 and 850.", [=](CModul* m) { return double(Thermo(m).GetUpperRange()); },
         100},
        {"RTD: line resistance", 5101, RunOf<CRtdTransmitterDlg>(),
         [=](CModul* m) {
             Thermo(m).SetMeasurementMethode(0);
             Thermo(m).SetReferenceValue(12.5f);
         },
         IDC_TT_REFERENCE, "51", "Please enter a number between 0 and 50.",
         [=](CModul* m) { return double(Thermo(m).GetReferenceValue()); }, 12.5},
        {"RTD: LFD delay", 5101, RunOf<CRtdTransmitterDlg>(), none, IDC_TT_LFD_DELAY, "251", kDelayRange, lfdDelay, 7},
        {"voltage: begin of range", 5106, RunOf<CVoltageTransmitterDlg>(), none, IDC_SCALE_BEGIN, "60000",
         "Please enter an integer between 0 and 50000.", lowerScale, 10000},
        {"transmitter supply: full scale", 3102, RunOf<CTransmitterSupplyDataDlg>(), none, IDC_SCALE_END, "70000",
         kEnd, upperScale, 50000},
        {"transmitter supply: shorts", 3102, RunOf<CTransmitterSupplyDataDlg>(),
         [=](CModul* m) { Transmitter(m).SetUpperAlarmLimit(22.0f); }, IDC_TS_SHORTS, "30",
         "Please enter a number between 1 and 26.", [=](CModul* m) { return double(Transmitter(m).GetUpperAlarmLimit()); },
         22},
        {"output isolator: full scale", 4102, RunOf<COutputIsolatorDataDlg>(), none, IDC_SCALE_END, "70000", kEnd,
         upperScale, 50000},
        {"output isolator: min. current", 4101, RunOf<COutputIsolatorDataDlg>(), [=](CModul* m) { output(m).SetMinCurrent(2.0f); },
         IDC_OI_MIN_CURRENT, "30", "Please enter a number between 0 and 4.",
         [=](CModul* m) { return double(output(m).GetMinCurrent()); }, 2},
        {"output isolator, four channels: min. current", 4104, RunOf<COutputIsolatorDataDlg>(),
         [=](CModul* m) { output(m).SetMinCurrent(2.0f); }, IDC_OI_MIN_CURRENT, "30",
         "Please enter a number between 0 and 4.", [=](CModul* m) { return double(output(m).GetMinCurrent()); }, 2},
        {"counter: LFD delay", 1103, RunOf<CCounterDataDlg>(), none, IDC_CT_LFD_DELAY, "0", kDelayRange, lfdDelay, 7},
        {"counter: full scale in bits", 1103, RunOf<CCounterDataDlg>(), none, IDC_CT_SCALE_END, "70000", kEnd,
         upperScale, 50000},
        {"counter: full scale, counter mode", 1103, RunOf<CCounterDataDlg>(),
         [=](CModul* m) {
             CounterMode(m, 0);
             Counter(m).GetChannel1()->SetUpperRange(150.0f);
         },
         IDC_CT_FULL_SCALE, "0", "Please enter a number between 0.001 and 15000.",
         [=](CModul* m) { return double(Counter(m).Channel1().GetUpperRange()); }, 150},
        {"counter: begin of range, counter mode", 1103, RunOf<CCounterDataDlg>(),
         [=](CModul* m) {
             CounterMode(m, 0);
             Counter(m).GetChannel1()->SetUpperRange(100.0f);
             Counter(m).GetChannel1()->SetLowerRange(5.0f);
         },
         IDC_CT_BEGIN, "100", "Please enter a number between 0 and 99.",
         [=](CModul* m) { return double(Counter(m).Channel1().GetLowerRange()); }, 5},
        {"counter: pre-divider, frequency mode", 1103, RunOf<CCounterDataDlg>(),
         [=](CModul* m) {
             CounterMode(m, 2);
             Counter(m).SetPreDivider(4);
         },
         IDC_CT_PRE_DIVIDER, "65536", "Please enter a number between 1 and 65535.",
         [=](CModul* m) { return double(Counter(m).GetPreDivider()); }, 4},
        {"RTD: lower range", 5101, RunOf<CRtdTransmitterDlg>(),
         [=](CModul* m) {
             Thermo(m).SetSensor(1);
             Thermo(m).SetLowerRange(10.0f);
         },
         IDC_TT_LOWER_RANGE, "900", "Please enter a number between -200 and 849.999.",
         [=](CModul* m) { return double(Thermo(m).GetLowerRange()); }, 10},
        {"transmitter supply: line fault", 3102, RunOf<CTransmitterSupplyDataDlg>(),
         [=](CModul* m) { Transmitter(m).SetLowerAlarmLimit(2.0f); }, IDC_TS_LINE_FAULT, "25",
         "Please enter a number between 0 and 21.", [=](CModul* m) { return double(Transmitter(m).GetLowerAlarmLimit()); },
         2},
    };
    std::vector<qz::testing::ConfirmWay> ways = qz::testing::ConfirmWays();
    ways.push_back(qz::testing::MouseOnAnotherTab(IDC_CHANNEL_TABS));
    ways.push_back(qz::testing::MouseOn("mouse on Save", IDC_MD_SAVE));
    ways.push_back(qz::testing::FocusTo(IDC_MD_REMARK));
    for (const auto& c : cases) {
        for (const auto& confirm : ways) {
            for (const char* typed : {c.refused, "", "."}) {
                SCOPED_TRACE(std::string(c.what) + ", " + confirm.what + ", \"" + typed + "\"");
                CModul* modul = Add(10, c.typ);
                ASSERT_NE(modul, nullptr);
                First(modul).SetLfdOn(1);
                if (auto* advanced = dynamic_cast<CAdvAnalogChannel*>(&First(modul))) advanced->SetLfdDelay(7);
                First(modul).SetLowerScaleLimit(10000);
                First(modul).SetUpperScaleLimit(50000);
                modul->SetTagNo("BEFORE");
                c.setup(modul);
                ExpectToldOnce(TypeAndConfirm(c.run, modul, c.field, typed, 0, confirm), c.message);
                EXPECT_EQ(c.value(modul), c.kept);
                EXPECT_EQ(modul->GetTagNo(), "BEFORE");
                station.DeleteAt(station.Find(modul));
            }
        }
    }
}

// Two fields that bound each other skip each other's check as the focus goes from one to the
// other; the field left so is checked as the store begins, by its own check, before the data
// exchange reads any field: a value out of range or no number is told once, in the check's box,
// whichever way the user then confirms, and nothing is stored.
TEST_F(ChannelTabsDlgTest, AFieldLeftForItsPartnerIsCheckedByItsOwnCheckOnConfirming) {
    using namespace dialogs;
    using Modul = std::function<void(CModul*)>;
    const Modul rtd = [](CModul* m) {
        Thermo(m).SetSensor(1);
        Thermo(m).SetLowerRange(10.0f);
        Thermo(m).SetUpperRange(100.0f);
    };
    const Modul frequency = [](CModul* m) {
        CounterMode(m, 0);
        Counter(m).GetChannel1()->SetUpperRange(100.0f);
        Counter(m).GetChannel1()->SetLowerRange(5.0f);
    };
    const Modul alarms = [](CModul* m) {
        Transmitter(m).SetLowerAlarmLimit(2.0f);
        Transmitter(m).SetUpperAlarmLimit(20.0f);
    };
    const struct {
        const char* what;
        int typ;
        Run run;
        Modul setup;
        int field;
        int partner;
        const char* refused;  // a value out of range (nullptr: none can be typed)
        const char* message;
    } cases[] = {
        {"RTD, four channels: lower range", 5104, RunOf<CRtdTransmitterDlg>(), rtd, IDC_TT_LOWER_RANGE, IDC_TT_UPPER_RANGE, "900",
         "Please enter a number between -200 and 849.999."},
        {"RTD, four channels: upper range", 5104, RunOf<CRtdTransmitterDlg>(), rtd, IDC_TT_UPPER_RANGE, IDC_TT_LOWER_RANGE, "900",
         "Please enter a number between -199.999 and 850."},
        {"counter: full scale", 1103, RunOf<CCounterDataDlg>(), frequency, IDC_CT_FULL_SCALE, IDC_CT_BEGIN, "20000",
         "Please enter a number between 5.05051 and 15000."},
        {"counter: begin of range", 1103, RunOf<CCounterDataDlg>(), frequency, IDC_CT_BEGIN, IDC_CT_FULL_SCALE, "20000",
         "Please enter a number between 0 and 99."},
        {"transmitter supply, four channels: shorts", 3105, RunOf<CTransmitterSupplyDataDlg>(), alarms, IDC_TS_SHORTS,
         IDC_TS_LINE_FAULT, "30", "Please enter a number between 2 and 26."},
        // No sign can be typed, and a line fault above the shorts is the shorts' refusal.
        {"transmitter supply, four channels: line fault", 3105, RunOf<CTransmitterSupplyDataDlg>(), alarms,
         IDC_TS_LINE_FAULT, IDC_TS_SHORTS, nullptr, "Please enter a number between 0 and 20."},
    };
    std::vector<qz::testing::ConfirmWay> ways = qz::testing::ConfirmWays();
    ways.push_back(qz::testing::MouseOnAnotherTab(IDC_CHANNEL_TABS));
    ways.push_back(qz::testing::MouseOn("mouse on Save", IDC_MD_SAVE));
    for (const auto& c : cases) {
        for (const auto& confirm : ways) {
            for (const char* typed : {c.refused, ""}) {
                // The counter shows one channel: a click on its tab stores nothing.
                if (typed == nullptr || (c.typ == 1103 && confirm.what == std::string("mouse on another tab"))) continue;
                SCOPED_TRACE(std::string(c.what) + ", " + confirm.what + ", \"" + typed + "\"");
                CModul* modul = Add(10, c.typ);
                ASSERT_NE(modul, nullptr);
                First(modul).SetLfdOn(1);
                c.setup(modul);
                modul->SetTagNo("BEFORE");
                ExpectToldOnce(TypeAndConfirm(c.run, modul, c.field, typed, c.partner, confirm), c.message);
                EXPECT_EQ(modul->GetTagNo(), "BEFORE");
                station.DeleteAt(station.Find(modul));
            }
        }
    }
}

// The header of each tabbed dialog labels Active and the module's TAG as that dialog does: the
// transmitter supply's "Modul - ", the output isolator's and the temperature converters'
// "Module - ", the counter the plain labels of every module data dialog.
TEST(ChannelTabsHeaderTest, EachDialogLabelsItsHeaderItsOwnWay) {
    using namespace dialogs;
    const struct {
        UINT idd;
        const char* active;
        const char* tag;
    } cases[] = {
        {IDD_TRANSMITTER_SUPPLY, "Module acti&ve", "Modul - TAG-&No.:"},
        {IDD_OUTPUT_ISOLATOR, "Module acti&ve", "Module - TAG-&No.:"},
        {IDD_RTD_TRANSMITTER, "Module acti&ve", "Module - TAG-&No.:"},
        {IDD_THERMO_TRANSMITTER, "Module acti&ve", "Module - TAG-&No.:"},
        {IDD_VOLTAGE_TRANSMITTER, "Module acti&ve", "Module - TAG-&No.:"},
        {IDD_COUNTER, "Acti&ve", "TAG-&No.:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idd);
        const plat::DialogTemplate* t = plat::FindDialogTemplate(c.idd);
        ASSERT_NE(t, nullptr);
        std::string active;
        std::string tagLabel;
        for (size_t i = 0; i < t->controls.size(); ++i) {
            const plat::DialogControl& control = t->controls[i];
            if (control.id == IDC_MD_ACTIVE) active = control.text;
            // The label stands just before its edit.
            if (control.id == IDC_MD_TAG && i > 0) tagLabel = t->controls[i - 1].text;
        }
        EXPECT_EQ(active, c.active);
        EXPECT_EQ(tagLabel, c.tag);
    }
}

}  // namespace
}  // namespace dlgs
