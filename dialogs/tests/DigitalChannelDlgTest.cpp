// The digital channel dialog: the delay steps of the spin buttons, the range check on leaving a
// delay, the value and status radios, the option bits and the line-fault limits.

#include "dialogs/DigitalChannelDlg.h"
#include "dialogs/ModulDataRules.h"
#include "dialogs/tests/DialogsTestSupport.h"
#include "testing/platform/ConfirmAtOnce.h"

namespace dlgs {
namespace {

// The caller's six values.
struct Values {
    double simulation = 0.0;
    double failSafe = 0.0;
    unsigned delayOn = 0;
    unsigned delayOff = 0;
    int simulationStatus = 0;
    int failSafeStatus = 0;
    bool operator==(const Values&) const = default;
};

class DigitalChannelDlgTest : public StandaloneTest {
protected:
    INT_PTR Run(Values& v, unsigned options, std::function<void(plat::DialogDriver&)> handler) {
        ui.OnDialog(std::move(handler));
        CDigitalChannelDlg dialog(nullptr, &v.simulation, &v.failSafe, &v.delayOn, &v.delayOff, &v.simulationStatus,
                                  &v.failSafeStatus, options);
        return dialog.DoModal();
    }
};

TEST_F(DigitalChannelDlgTest, TheSpinButtonsStepTheDelayOnTheFiveMillisecondGrid) {
    using namespace dialogs;
    struct Case {
        unsigned from;
        int steps;  // positive: the up arrow
        unsigned to;
    } const cases[] = {{12, 1, 15}, {12, -1, 10}, {15, 1, 20}, {5, -1, 0}, {3, -1, 0}, {0, 1, 5},
                       {59998, 1, 60000}, {60000, 1, 60000}, {20, -1, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.steps));
        Values v;
        v.delayOn = c.from;
        v.delayOff = c.from;
        Run(v, 0, [&](plat::DialogDriver& d) {
            d.Spin(IDC_DC_DELAY_ON_SPIN, c.steps);
            EXPECT_EQ(d.Text(IDC_DC_DELAY_ON).Str(), std::to_string(c.to));
            d.Spin(IDC_DC_DELAY_OFF_SPIN, c.steps);
            EXPECT_EQ(d.Text(IDC_DC_DELAY_OFF).Str(), std::to_string(c.to));
            d.Click(IDOK);
        });
        EXPECT_EQ(v.delayOn, c.to);
        EXPECT_EQ(v.delayOff, c.to);
    }
}

// The range message comes on leaving the field, and again on OK (once as the focus leaves the
// OFF delay for the button, once from OK itself), which then keeps the dialog open and writes
// nothing back.
TEST_F(DigitalChannelDlgTest, ADelayAboveTheRangeIsReportedOnLeavingAndNotTaken) {
    using namespace dialogs;
    Values v;
    v.delayOn = 100;
    EXPECT_EQ(Run(v, 0,
                  [&](plat::DialogDriver& d) {
                      for (int i = 0; i < 3; ++i) ui.AnswerMessageBox(IDOK);
                      d.SetText(IDC_DC_DELAY_ON, "60001");
                      d.Focus(IDC_DC_DELAY_OFF);
                      d.Click(IDOK);
                      EXPECT_EQ(v.delayOn, 100u);
                      d.Click(IDCANCEL);
                  }),
              IDCANCEL);
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 3u);
    for (const std::string& box : boxes) EXPECT_NE(box.find("between 0 and 60000"), std::string::npos) << box;
    EXPECT_EQ(v.delayOn, 100u);
}

// A delay above the range confirmed at once, the focus still in its field: Return and the mouse
// on OK end alike, with one message, the dialog open on the field and nothing written back.
TEST_F(DigitalChannelDlgTest, ADelayRefusedAsOkIsPressedKeepsTheDialogOpenOnItsField) {
    using namespace dialogs;
    for (int field : {int(IDC_DC_DELAY_ON), int(IDC_DC_DELAY_OFF)}) {
        for (const auto& confirm : qz::testing::ConfirmWays()) {
            SCOPED_TRACE(std::to_string(field) + ", " + confirm.what);
            Values v;
            v.delayOn = 100;
            v.delayOff = 200;
            const Values before = v;
            const size_t boxes = Boxes(ui).size();
            bool open = false;
            bool onField = false;
            Run(v, 0, [&](plat::DialogDriver& d) {
                ui.AnswerMessageBox(IDOK);
                d.Focus(field);
                d.SetText(field, "60001");
                confirm.confirm(d, field);
                onField = qz::testing::OpenOnField(d, field);
                open = d.IsOpen();
                if (open) d.Click(IDCANCEL);
            });
            EXPECT_TRUE(open);
            EXPECT_TRUE(onField);
            const auto shown = Boxes(ui);
            ASSERT_EQ(shown.size(), boxes + 1);
            EXPECT_NE(shown.back().find("between 0 and 60000"), std::string::npos) << shown.back();
            EXPECT_TRUE(v == before);
        }
    }
}

// Values and statuses come back as 0 or 1 and 0 or 2; out-of-range ones pick a radio of their
// own group; with the options 15 the substitute radios are hidden and go back as they came.
TEST_F(DigitalChannelDlgTest, ValuesAndStatusesComeBackOnTheirOwnRadios) {
    using namespace dialogs;
    Values v;
    v.simulation = 1.0;
    v.failSafe = 5.0;
    v.simulationStatus = 3;
    v.failSafeStatus = 1;
    Run(v, kHideSubstituteData0 | kHideSubstituteData1 | kHideSubstituteStatusOk | kHideSubstituteStatusInvalid,
        [&](plat::DialogDriver& d) {
            for (int id : {IDC_DC_SUBST_DATA0, IDC_DC_SUBST_DATA1, IDC_DC_SUBST_OK, IDC_DC_SUBST_INVALID}) {
                EXPECT_FALSE(d.IsVisible(id)) << id;
            }
            EXPECT_EQ(d.Checked(IDC_DC_SIM_DATA1), BST_CHECKED);
            EXPECT_EQ(d.Checked(IDC_DC_SIM_INVALID), BST_CHECKED);
            EXPECT_EQ(d.Checked(IDC_DC_SUBST_DATA1), BST_CHECKED);
            EXPECT_EQ(d.Checked(IDC_DC_SIM_OK), BST_UNCHECKED);
            d.Click(IDOK);
        });
    EXPECT_EQ(v.simulation, 1.0);
    EXPECT_EQ(v.failSafe, 1.0);
    EXPECT_EQ(v.simulationStatus, 2);
    EXPECT_EQ(v.failSafeStatus, 0);
}

TEST_F(DigitalChannelDlgTest, TheOptionBitsHideAndDisable) {
    using namespace dialogs;
    struct Case {
        unsigned bit;
        int id;
        bool hidden;  // else disabled
    } const cases[] = {
        {kHideSubstituteData0, IDC_DC_SUBST_DATA0, true},      {kHideSubstituteData1, IDC_DC_SUBST_DATA1, true},
        {kHideSubstituteStatusOk, IDC_DC_SUBST_OK, true},      {kHideSubstituteStatusInvalid, IDC_DC_SUBST_INVALID, true},
        {kDisableSimulationData0, IDC_DC_SIM_DATA0, false},    {kDisableSimulationData1, IDC_DC_SIM_DATA1, false},
        {kHideSimulationStatusOk, IDC_DC_SIM_OK, true},        {kHideSimulationStatusInvalid, IDC_DC_SIM_INVALID, true},
        {kDisableDelayOnSpin, IDC_DC_DELAY_ON_SPIN, false},    {kDisableDelayOnEdit, IDC_DC_DELAY_ON, false},
        {kDisableDelayOnEdit, IDC_DC_DELAY_ON_LABEL, false},   {kDisableDelayOffSpin, IDC_DC_DELAY_OFF_SPIN, false},
        {kDisableDelayOffEdit, IDC_DC_DELAY_OFF, false},       {kDisableDelayOffEdit, IDC_DC_DELAY_OFF_LABEL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Values v;
        Run(v, c.bit, [&](plat::DialogDriver& d) {
            EXPECT_EQ(d.IsVisible(c.id), !c.hidden);
            if (!c.hidden) {
                EXPECT_FALSE(d.IsEnabled(c.id));
            }
            d.Click(IDCANCEL);
        });
    }
    // Without options: every delay control works, the substitute statuses are shown but fixed,
    // the limits are hidden.
    Values v;
    Run(v, 0, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Digital channel");
        EXPECT_TRUE(d.IsEnabled(IDC_DC_DELAY_ON));
        EXPECT_TRUE(d.IsVisible(IDC_DC_SUBST_OK));
        EXPECT_FALSE(d.IsEnabled(IDC_DC_SUBST_OK));
        EXPECT_FALSE(d.IsVisible(IDC_DC_LFD_GROUP));
        EXPECT_FALSE(d.IsVisible(IDC_DC_BREAK));
        d.Click(IDCANCEL);
    });
}

TEST_F(DigitalChannelDlgTest, TheLimitsAreShownAndWrittenBackUnchanged) {
    using namespace dialogs;
    Values v;
    double lineBreak = 1.8;
    double shortCircuit = 70.0;
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_TRUE(d.IsVisible(IDC_DC_LFD_GROUP));
        EXPECT_EQ(d.Text(IDC_DC_BREAK), "1.8");
        EXPECT_EQ(d.Text(IDC_DC_SHORT), "70");
        EXPECT_FALSE(d.IsEnabled(IDC_DC_BREAK));
        EXPECT_FALSE(d.IsEnabled(IDC_DC_SHORT_SPIN));
        EXPECT_TRUE(d.Screenshot((OutputDir() / "digital-channel-203.png").string()));
        d.Click(IDOK);
    });
    CDigitalChannelDlg dialog(nullptr, &v.simulation, &v.failSafe, &v.delayOn, &v.delayOff, &v.simulationStatus,
                              &v.failSafeStatus, kShowLfdLimits, &lineBreak, &shortCircuit);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(lineBreak, 1.8);
    EXPECT_EQ(shortCircuit, 70.0);

    // The first constructor drops the bit: no limits.
    Run(v, kShowLfdLimits, [&](plat::DialogDriver& d) {
        EXPECT_FALSE(d.IsVisible(IDC_DC_LFD_GROUP));
        d.Click(IDCANCEL);
    });
}

TEST_F(DigitalChannelDlgTest, CancelTouchesNothing) {
    using namespace dialogs;
    Values v;
    v.delayOn = 40;
    const Values before = v;
    Run(v, 0, [&](plat::DialogDriver& d) {
        d.Spin(IDC_DC_DELAY_ON_SPIN, 3);
        d.Click(IDC_DC_SIM_DATA1);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(v, before);
}

}  // namespace
}  // namespace dlgs
