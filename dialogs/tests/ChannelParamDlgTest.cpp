// The extended analog parameter dialog and the HART parameter dialog: the entry filters, the
// range checks of the maximum and minimum, the data exchange's ranges on OK and on a "with
// Status" click, the status bits shown by the visible mask and written back whether shown or
// not, the labels, the option bits, and what OK and Cancel write.

#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/HartParamDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"
#include "testing/platform/ConfirmAtOnce.h"

using namespace dialogs;

namespace dlgs {
namespace {

// The caller's nine values.
using ExtValues = AnalogExtValues;
ExtValues Initial() {
    ExtValues v;
    v.simulation = 10.0;
    v.failSafe = 20.0;
    v.maximum = 65535;
    v.filter = 100;
    return v;
}

class ChannelParamDlgTest : public StandaloneTest {
protected:
    INT_PTR RunExt(ExtValues& v, int options, int visibleBits, std::function<void(plat::DialogDriver&)> handler,
                   std::vector<UINT> labels = {}) {
        ui.OnDialog(std::move(handler));
        CAnalogExtParamDlg dialog(nullptr, &v.simulation, &v.failSafe, &v.minimum, &v.maximum, &v.filter,
                                  &v.failSafeWithStatus, &v.simulationWithStatus, &v.failSafeStatus,
                                  &v.simulationStatus, options, visibleBits, labels.data(), int(labels.size()));
        return dialog.DoModal();
    }
    static int FocusId() {
        const CWnd* focus = CWnd::GetFocus();
        return focus != nullptr ? focus->GetDlgCtrlID() : 0;
    }
};

TEST_F(ChannelParamDlgTest, TheValueFieldsFilterWhatIsTyped) {
    const struct {
        int options;
        int id;
        const char* typed;
        const char* shown;
        int beeps;
    } cases[] = {
        {0, IDC_AE_SUBST_VALUE, "12.345", "12.34", 0},
        {0, IDC_AE_SIM_VALUE, "-5", "-5", 0},
        {0, IDC_AE_SIM_VALUE, "5-", "5", 0},
        {0, IDC_AE_SUBST_VALUE, "1.2.3", "1.23", 0},
        {0, IDC_AE_SUBST_VALUE, "12345678", "1234567", 1},
        {kCounterMode, IDC_AE_SIM_VALUE, "-5", "5", 0},
        {kCounterMode, IDC_AE_SIM_VALUE, "4.5", "45", 0},
        {kCounterMode, IDC_AE_SUBST_VALUE, "123456789012", "12345678901", 1},
        {0, IDC_AE_FILTER, "1x0000", "1000", 1},
        {0, IDC_AE_MIN, "1234567", "12345", 2},
        {0, IDC_AE_MAX, "6a5", "65", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " into " + std::to_string(c.id));
        ExtValues v = Initial();
        const int beeps = scope.beeps;
        RunExt(v, c.options, 0xF, [&](plat::DialogDriver& d) {
            d.SetText(c.id, "");
            d.Type(c.id, c.typed);
            EXPECT_EQ(d.Text(c.id), c.shown);
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(scope.beeps - beeps, c.beeps);
    }
}

// Leaving the maximum below the minimum, or the minimum above the maximum, is refused with the
// bounds; the focus stays on the field and nothing is taken.
TEST_F(ChannelParamDlgTest, MaximumAndMinimumAreCheckedAgainstEachOtherOnLeaving) {
    ExtValues v = Initial();
    v.minimum = 200;
    v.maximum = 1000;
    RunExt(v, 0, 0xF, [&](plat::DialogDriver& d) {
        ui.AnswerMessageBox(IDOK);
        d.Focus(IDC_AE_MAX);
        d.SetText(IDC_AE_MAX, "100");
        d.Focus(IDC_AE_FILTER);
        EXPECT_EQ(FocusId(), IDC_AE_MAX);
        ui.AnswerMessageBox(IDOK);
        d.SetText(IDC_AE_MAX, "1000");
        d.Focus(IDC_AE_MIN);
        d.SetText(IDC_AE_MIN, "1001");
        d.Focus(IDC_AE_FILTER);
        EXPECT_EQ(FocusId(), IDC_AE_MIN);
        d.Click(IDCANCEL);
    });
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Please enter an integer between 200 and 65535.");
    EXPECT_EQ(boxes[1], "Please enter an integer between 0 and 1000.");
    EXPECT_EQ(v.minimum, 200u);
    EXPECT_EQ(v.maximum, 1000u);
}

// Return in the field and the mouse on OK run the check of the field being left, once: a pair
// whose maximum lies below its minimum is refused with one box, the dialog stays open on the field
// to correct, and nothing is written. A field left empty is refused by the same check, in the same
// box. A pair in order closes the dialog and is written.
TEST_F(ChannelParamDlgTest, EveryWayOfConfirmingChecksTheMinimumAndMaximum) {
    const struct {
        const char* what;
        const char* minimum;
        const char* maximum;
        int last;             // the field typed into last, where the focus is on confirming
        const char* refusal;  // nullptr: taken
    } cases[] = {
        {"max below min", "200", "100", IDC_AE_MAX, "Please enter an integer between 200 and 65535."},
        {"max below min, near the top", "65000", "60000", IDC_AE_MAX, "Please enter an integer between 65000 and 65535."},
        {"min above max", "200", "100", IDC_AE_MIN, "Please enter an integer between 0 and 100."},
        {"max empty", "200", "", IDC_AE_MAX, "Please enter an integer between 200 and 65535."},
        {"min empty", "", "100", IDC_AE_MIN, "Please enter an integer between 0 and 100."},
        {"in order", "100", "200", IDC_AE_MAX, nullptr},
        {"equal", "300", "300", IDC_AE_MIN, nullptr},
    };
    for (const auto& c : cases) {
        for (const auto& confirm : qz::testing::ConfirmWays()) {
            SCOPED_TRACE(std::string(c.what) + ", " + confirm.what);
            ExtValues v = Initial();
            const ExtValues before = v;
            const size_t boxes = Boxes(ui).size();
            bool onField = false;
            const INT_PTR result = RunExt(v, 0, 0xF, [&](plat::DialogDriver& d) {
                const int first = c.last == IDC_AE_MAX ? IDC_AE_MIN : IDC_AE_MAX;
                d.Focus(first);
                d.SetText(first, first == IDC_AE_MIN ? c.minimum : c.maximum);
                d.Focus(c.last);
                d.SetText(c.last, c.last == IDC_AE_MIN ? c.minimum : c.maximum);
                if (c.refusal != nullptr) ui.AnswerMessageBox(IDOK);
                confirm.confirm(d, c.last);
                onField = qz::testing::OpenOnField(d, c.last);
                if (d.IsOpen()) d.Click(IDCANCEL);
            });
            const auto shown = Boxes(ui);
            if (c.refusal != nullptr) {
                EXPECT_EQ(result, IDCANCEL);
                EXPECT_TRUE(onField);
                ASSERT_EQ(shown.size(), boxes + 1);
                EXPECT_EQ(shown.back(), c.refusal);
                EXPECT_EQ(v, before);
            } else {
                EXPECT_EQ(result, IDOK);
                EXPECT_EQ(shown.size(), boxes);
                EXPECT_EQ(v.minimum, std::stoul(c.minimum));
                EXPECT_EQ(v.maximum, std::stoul(c.maximum));
            }
        }
    }
}

// 130 % is outside -25..125: refused by OK and already by a "with Status" click; in counter mode
// it is a count.
TEST_F(ChannelParamDlgTest, AValueOutOfRangeIsRefusedOnOkAndOnAWithStatusClick) {
    for (int click : {int(IDOK), int(IDC_AE_SUBST_WITH_STATUS), int(IDC_AE_SIM_WITH_STATUS)}) {
        SCOPED_TRACE(click);
        ExtValues v = Initial();
        const ExtValues before = v;
        EXPECT_EQ(RunExt(v, 0, 0xF,
                         [&](plat::DialogDriver& d) {
                             ui.AnswerMessageBox(IDOK);
                             d.SetText(IDC_AE_SUBST_VALUE, "130");
                             d.Click(click);
                             EXPECT_TRUE(d.IsOpen());
                             EXPECT_EQ(d.IsVisible(IDC_AE_SUBST_BIT0), false);
                             d.Click(IDCANCEL);
                         }),
                  IDCANCEL);
        const auto boxes = Boxes(ui);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), "Please enter a number between -25 and 125.");
        EXPECT_EQ(v, before);
    }
    ExtValues v = Initial();
    RunExt(v, kCounterMode, 0xF, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_AE_SUBST_LABEL), "Counter value:");
        EXPECT_EQ(d.Text(IDC_AE_SIM_LABEL), "Counter value:");
        d.SetText(IDC_AE_SUBST_VALUE, "4000000000");
        d.Click(IDOK);
    });
    EXPECT_EQ(v.failSafe, 4000000000.0);
}

// The visible bits choose the boxes a checked "with Status" shows; the labels replace the texts
// but bit 1's; every bit, shown or not, goes back as OK found it unless the user changed it.
TEST_F(ChannelParamDlgTest, TheVisibleBitsAndLabelsOfTheStatusGroups) {
    ExtValues v = Initial();
    v.failSafeStatus = 0xA;  // bits 1 and 3, neither of them shown
    v.simulationStatus = 0x2;
    RunExt(
        v, 0, 0x5,
        [&](plat::DialogDriver& d) {
            for (int bit = 0; bit < 4; ++bit) {
                EXPECT_FALSE(d.IsVisible(IDC_AE_SUBST_BIT0 + bit)) << bit;
                EXPECT_FALSE(d.IsVisible(IDC_AE_SIM_BIT0 + bit)) << bit;
            }
            d.Click(IDC_AE_SUBST_WITH_STATUS);
            const bool shown[] = {true, false, true, false};
            for (int bit = 0; bit < 4; ++bit) {
                EXPECT_EQ(d.IsVisible(IDC_AE_SUBST_BIT0 + bit), shown[bit]) << bit;
                EXPECT_FALSE(d.IsVisible(IDC_AE_SIM_BIT0 + bit)) << bit;
            }
            EXPECT_EQ(d.Text(IDC_AE_SUBST_BIT0), "switch state");
            EXPECT_EQ(d.Text(IDC_AE_SUBST_BIT0 + 1), "Data invalid");
            EXPECT_EQ(d.Text(IDC_AE_SIM_BIT0 + 2), "not used");
            EXPECT_EQ(d.Text(IDC_AE_SIM_BIT0 + 3), "Bit 3");
            EXPECT_FALSE(d.IsEnabled(IDC_AE_SUBST_BIT0 + 1));
            d.Click(IDC_AE_SUBST_BIT0 + 2);
            EXPECT_TRUE(d.Screenshot((OutputDir() / "analog-ext-param-206.png").string()));
            d.Click(IDOK);
        },
        {63334, 63332, 63335});
    EXPECT_EQ(v.failSafeWithStatus, 1);
    EXPECT_EQ(v.failSafeStatus, 0xEu);
    EXPECT_EQ(v.simulationStatus, 0x2u);
    EXPECT_EQ(v.simulationWithStatus, 0);
}

TEST_F(ChannelParamDlgTest, TheOptionBitsMakeReadOnlyHideAndDisable) {
    enum Effect { ReadOnly, Hidden, Disabled };
    const struct {
        int bit;
        int id;
        Effect effect;
    } cases[] = {
        {kFilterReadOnly, IDC_AE_FILTER, ReadOnly},
        {kMinReadOnly, IDC_AE_MIN, ReadOnly},
        {kMaxReadOnly, IDC_AE_MAX, ReadOnly},
        {kHideSubstituteValue, IDC_AE_SUBST_VALUE, Hidden},
        {kHideSubstituteStatus, IDC_AE_SUBST_WITH_STATUS, Hidden},
        {kHideSubstituteStatus, IDC_AE_SUBST_BIT0, Hidden},
        {kSimulationValueReadOnly, IDC_AE_SIM_VALUE, ReadOnly},
        {kDisableSimulationStatus, IDC_AE_SIM_WITH_STATUS, Disabled},
        {kDisableSimulationStatus, IDC_AE_SIM_BIT0 + 3, Disabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ExtValues v = Initial();
        v.failSafeWithStatus = 1;
        v.simulationWithStatus = 1;
        RunExt(v, c.bit, 0xF, [&](plat::DialogDriver& d) {
            EXPECT_EQ(d.IsReadOnly(c.id), c.effect == ReadOnly);
            EXPECT_EQ(d.IsVisible(c.id), c.effect != Hidden);
            EXPECT_EQ(d.IsEnabled(c.id), c.effect != Disabled);
            d.Click(IDCANCEL);
        });
    }
}

TEST_F(ChannelParamDlgTest, OkWritesEveryValueAndCancelNone) {
    ExtValues v = Initial();
    const ExtValues before = v;
    RunExt(v, 0, 0xF, [&](plat::DialogDriver& d) {
        d.SetText(IDC_AE_SIM_VALUE, "-12.5");
        d.SetText(IDC_AE_FILTER, "7");
        d.Click(IDC_AE_SIM_WITH_STATUS);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(v, before);
    RunExt(v, 0, 0xF, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_AE_SUBST_VALUE), "20");
        d.SetText(IDC_AE_SIM_VALUE, "-12.5");
        d.SetText(IDC_AE_SUBST_VALUE, "125");
        d.SetText(IDC_AE_FILTER, "1000");
        d.SetText(IDC_AE_MIN, "10");
        d.Focus(IDC_AE_MIN);
        d.SetText(IDC_AE_MAX, "4095");
        d.Focus(IDC_AE_MAX);
        d.Click(IDC_AE_SIM_WITH_STATUS);
        d.Click(IDC_AE_SIM_BIT0 + 3);
        d.Click(IDOK);
    });
    EXPECT_EQ(v.simulation, -12.5);
    EXPECT_EQ(v.failSafe, 125.0);
    EXPECT_EQ(v.filter, 1000u);
    EXPECT_EQ(v.minimum, 10u);
    EXPECT_EQ(v.maximum, 4095u);
    EXPECT_EQ(v.simulationWithStatus, 1);
    EXPECT_EQ(v.simulationStatus, 0x8u);
}

// What the user cannot see or change is taken as it came, whatever its range: a filter above
// 1000 in the read-only filter field, a substitute value beyond 125 % hidden, a minimum above the
// maximum in read-only fields. OK closes without a message and gives them back unchanged.
TEST_F(ChannelParamDlgTest, ReadOnlyAndHiddenValuesOutsideTheRangePassThrough) {
    ExtValues v = Initial();
    v.filter = 1500;
    v.failSafe = 300.0;
    v.minimum = 5000;
    v.maximum = 4095;
    const ExtValues before = v;
    constexpr int kBelowFw6 = kFilterReadOnly | kMinReadOnly | kMaxReadOnly | kHideSubstituteValue | kHideSubstituteStatus;
    RunExt(v, kBelowFw6, 0x3, [&](plat::DialogDriver& d) {
        EXPECT_TRUE(d.IsReadOnly(IDC_AE_FILTER));
        d.Focus(IDC_AE_MIN);
        d.Focus(IDC_AE_MAX);
        d.Focus(IDC_AE_SIM_VALUE);
        d.Click(IDOK);
        EXPECT_FALSE(d.IsOpen());
    });
    EXPECT_TRUE(Boxes(ui).empty());
    EXPECT_EQ(v, before);
}

// ---- HART parameters ----------------------------------------------------------------------------

TEST_F(ChannelParamDlgTest, TheHartCountsAreCheckedOnOk) {
    const struct {
        const char* preambles;
        const char* retries;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {"0", "3", "Please enter an integer between 1 and 255."},
        {"15", "0", nullptr},
        {"256", "3", "Please enter an integer between 1 and 255."},
        {"255", "256", "Please enter an integer between 0 and 255."},
        {"1", "255", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preambles) + "/" + c.retries);
        UINT preambles = 15;
        UINT retries = 3;
        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "HART Parameters");
            d.SetText(IDC_HP_PREAMBLES, c.preambles);
            d.SetText(IDC_HP_RETRIES, c.retries);
            if (c.refusal != nullptr) ui.AnswerMessageBox(IDOK);
            d.Click(IDOK);
            if (c.refusal != nullptr) {
                EXPECT_TRUE(d.IsOpen());
                d.Click(IDCANCEL);
            }
        });
        const size_t before = Boxes(ui).size();
        CHartParamDlg dialog(nullptr, &preambles, &retries);
        EXPECT_EQ(dialog.DoModal(), c.refusal != nullptr ? IDCANCEL : IDOK);
        const auto boxes = Boxes(ui);
        if (c.refusal != nullptr) {
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.back(), c.refusal);
            EXPECT_EQ(preambles, 15u);
            EXPECT_EQ(retries, 3u);
        } else {
            EXPECT_EQ(boxes.size(), before);
            EXPECT_EQ(std::to_string(preambles), c.preambles);
            EXPECT_EQ(std::to_string(retries), c.retries);
        }
    }
}

TEST_F(ChannelParamDlgTest, TheHartFieldsTakeFourDigitsOnly) {
    UINT preambles = 15;
    UINT retries = 3;
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.SetText(IDC_HP_PREAMBLES, "");
        d.Type(IDC_HP_PREAMBLES, "12345");
        EXPECT_EQ(d.Text(IDC_HP_PREAMBLES), "1234");
        d.SetText(IDC_HP_RETRIES, "");
        d.Type(IDC_HP_RETRIES, "1a2");
        EXPECT_EQ(d.Text(IDC_HP_RETRIES), "12");
        EXPECT_TRUE(d.Screenshot((OutputDir() / "hart-param-207.png").string()));
        d.Click(IDCANCEL);
    });
    CHartParamDlg dialog(nullptr, &preambles, &retries);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(scope.beeps, 1);
    EXPECT_EQ(preambles, 15u);
    EXPECT_EQ(retries, 3u);
}

}  // namespace
}  // namespace dlgs
