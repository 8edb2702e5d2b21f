// The dialog path of the members' domains: every member a module data dialog types whose kind
// declares its domain, read from the kind's parameter table. The bounds the dialog takes are the
// domain's, as the member keeps them, narrowed where the dialog's own rule limits the typed value
// (the LFD delay 1 to 250, the percentages -25 to 125, the sensor spans ...): both bounds are
// taken by OK and reach the module as the member keeps them; one step outside each is refused with
// the dialog's message, and OK with it. In the C locale and under German numbers alike (the
// dialogs show and take the decimal point).

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/CounterDataDlg.h"
#include "dialogs/OutputIsolatorDataDlg.h"
#include "dialogs/TempTransmitterDlg.h"
#include "dialogs/TransmitterSupplyDataDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"
#include "model/AnalogChannel.h"
#include "modules/counter/CModulCounter.h"
#include "modules/family/FamilyModul.h"
#include "platform/base/NumberText.h"
#include "testing/platform/GermanNumbers.h"

namespace dlgs {
namespace {

using modules::MemberDomain;
using Handler = std::function<void(plat::DialogDriver&)>;

constexpr double kNone = std::numeric_limits<double>::infinity();

// A member of the module's kind, through its store parameter.
struct Member {
    std::function<const MemberDomain*(CModul&)> declared;  // the kind's declared domain, or none
    std::function<MemberDomain(CModul&)> domain;           // that, or the parameter's range
    std::function<double(CModul&)> value;
};
template <class Ch>
Member MemberOf(UINT paramId) {
    auto param = [paramId](CModul& m) {
        return modules::FindParam(dynamic_cast<modules::CFamilyModul<Ch>&>(m).GetKind(), paramId);
    };
    return {[param](CModul& m) { return param(m) != nullptr ? param(m)->domain : nullptr; },
            [param](CModul& m) { return param(m)->Domain(); },
            [param](CModul& m) {
                auto& family = dynamic_cast<modules::CFamilyModul<Ch>&>(m);
                return modules::ParamNumber(*param(m), m, family.DataChannels(), 0);
            }};
}

class MemberDomainDlgTest : public StandaloneTest {
protected:
    using Run = std::function<void(MemberDomainDlgTest&, CModul*, Handler)>;
    template <class Dialog>
    static Run RunOf() {
        return [](MemberDomainDlgTest& test, CModul* modul, Handler handler) {
            test.RunDialog<Dialog>(modul, std::move(handler));
        };
    }

    struct Row {
        const char* name;
        int typ;
        Member member;
        Run run;
        std::function<void(CModul&)> setup;  // the module's settings that show the field
        int extended;                        // the button of the extended dialog holding it, or 0
        int field;
        double ruleLow;   // the dialog's own rule (kNone: none)
        double ruleHigh;
        double shift;     // the field shows the member plus this
        // One step outside: the member's grid, or the finest step the field takes there.
        double stepBelow;
        double stepAbove;
        // The messages of a value one step outside, below and above (nullptr: the entry filter
        // does not let it be typed).
        const char* below;
        const char* above;
        // Beyond the upper bound by less than half the member's grid step, as far as the field
        // holds the digits (0: it does not; the extended dialog's values take two decimals): the
        // member keeps the bound, so it is taken as that.
        double offGrid = 0;
    };

    static std::vector<Row> Rows();

    static std::string Text(double v) { return plat::FormatDouble("%.10g", v); }

    // Types `text` into the row's field and presses OK (in the extended dialog first); the
    // messages that opened. Refused, the dialogs stay open and are cancelled.
    std::vector<std::string> Enter(const Row& row, CModul* modul, const std::string& text, bool refused) {
        const size_t before = Boxes(ui).size();
        row.run(*this, modul, [&](plat::DialogDriver& d) {
            auto type = [&](plat::DialogDriver& in) {
                in.Focus(row.field);
                in.SetText(row.field, text.c_str());
                if (refused) ui.AnswerMessageBox(IDOK);
                in.Click(IDOK);
                EXPECT_EQ(in.IsOpen(), refused) << text;
                if (in.IsOpen()) in.Click(IDCANCEL);
            };
            if (row.extended != 0) {
                ui.OnDialog(type);
                d.Click(row.extended);
                d.Click(refused ? IDCANCEL : IDOK);
            } else {
                type(d);
            }
            EXPECT_FALSE(d.IsOpen());
        });
        const auto boxes = Boxes(ui);
        return {boxes.begin() + long(before), boxes.end()};
    }

    void Check(const Row& row) {
        SCOPED_TRACE(row.name);
        CModul* modul = Add(10, row.typ);
        ASSERT_NE(modul, nullptr);
        ASSERT_TRUE(station.SetFwMajor(6));
        row.setup(*modul);
        const MemberDomain domain = row.member.domain(*modul);
        const double low = std::max(domain.Kept(domain.min), row.ruleLow) + row.shift;
        const double high = std::min(domain.Kept(domain.max), row.ruleHigh) + row.shift;
        struct Taken {
            double typed;
            double bound;
        };
        std::vector<Taken> taken = {{low, low}, {high, high}};
        if (row.offGrid != 0) taken.push_back({high + row.offGrid, high});
        for (const Taken& t : taken) {
            SCOPED_TRACE(Text(t.typed));
            EXPECT_EQ(Enter(row, modul, Text(t.typed), false), std::vector<std::string>{});
            EXPECT_EQ(row.member.value(*modul), domain.Kept(t.bound - row.shift));
        }
        const double held = row.member.value(*modul);
        const struct {
            double value;
            const char* message;
        } outside[] = {{low - row.stepBelow, row.below}, {high + row.stepAbove, row.above}};
        for (const auto& o : outside) {
            if (o.message == nullptr) continue;
            SCOPED_TRACE(Text(o.value));
            EXPECT_EQ(Enter(row, modul, Text(o.value), true), std::vector<std::string>{o.message});
            EXPECT_EQ(row.member.value(*modul), held);
        }
        station.DeleteAt(station.Find(modul));
    }
};

std::vector<MemberDomainDlgTest::Row> MemberDomainDlgTest::Rows() {
    using namespace dialogs;
    auto counterMode = [](int mode) {
        return [mode](CModul& m) {
            auto& counter = dynamic_cast<CModulCounter&>(m);
            counter.GetChannel1()->SetMeasurementMethode(mode);
            counter.GetChannel2()->SetMeasurementMethode(mode);
            counter.SetLastMode(mode);
            counter.GetChannel1()->SetLfdOn(1);
            counter.GetChannel1()->SetLowerRange(0.0f);
            counter.GetChannel1()->SetUpperRange(10000.0f);
        };
    };
    auto ranges = [](float lower, float upper) {
        return [lower, upper](CModul& m) {
            auto& channel = *dynamic_cast<CThermoChannel*>(m.GetChannel(0));
            channel.SetSensor(1);  // PT-100: -200 to 850 degrees C
            channel.SetMeasurementMethode(0);
            channel.SetLowerRange(lower);
            channel.SetUpperRange(upper);
        };
    };
    auto nothing = [](CModul&) {};
    const char* const percent = "Please enter a number between -25 and 125.";
    const Run counter = RunOf<CCounterDataDlg>();
    const Run rtd = RunOf<CRtdTransmitterDlg>();
    return {
        // The pre-divider code 0 to 65534 is the divider 1 to 65535 the field shows; the field's
        // check refuses a divider below as above.
        {"counter pre-divider", 1103, MemberOf<CAdvAnalogChannel>(63616), counter, counterMode(2), 0,
         IDC_CT_PRE_DIVIDER, -kNone, kNone, 1, 1, 1, "Please enter a number between 1 and 65535.",
         "Please enter a number between 1 and 65535."},
        {"counter LFD delay", 1103, MemberOf<CAdvAnalogChannel>(63612), counter, counterMode(2), 0, IDC_CT_LFD_DELAY,
         1, 250, 0, 1, 1, "Please enter a number between 1 and 250.", "Please enter a number between 1 and 250."},
        // The field takes eight characters: 15000.01 is the nearest value above that it holds.
        {"counter full scale", 1103, MemberOf<CAdvAnalogChannel>(63615), counter, counterMode(0), 0, IDC_CT_FULL_SCALE,
         0.001, 15000, 0, 0.001, 0.01, "Please enter a number between 0.001 and 15000.",
         "Please enter a number between 0.001 and 15000."},
        // No sign can be typed; the highest begin is 0.99 of the full scale (10000).
        {"counter begin of range", 1103, MemberOf<CAdvAnalogChannel>(63614), counter, counterMode(0), 0, IDC_CT_BEGIN,
         0, 9900, 0, 0.001, 0.01, nullptr, "Please enter a number between 0 and 9900."},
        {"counter simulation value", 1103, MemberOf<CAdvAnalogChannel>(63563), counter, counterMode(0),
         IDC_CT_EXTENDED_FREQ, IDC_AE_SIM_VALUE, -25, 125, 0, 0.01, 0.01, percent, percent},
        {"counter substitute value", 1103, MemberOf<CAdvAnalogChannel>(63556), counter, counterMode(0),
         IDC_CT_EXTENDED_FREQ, IDC_AE_SUBST_VALUE, -25, 125, 0, 0.01, 0.01, percent, percent},
        {"RTD LFD delay", 5101, MemberOf<CThermoChannel>(63246), rtd, ranges(0, 100), 0, IDC_TT_LFD_DELAY, 1, 250, 0, 1, 1,
         "Please enter a number between 1 and 250.", "Please enter a number between 1 and 250."},
        {"RTD lower range", 5101, MemberOf<CThermoChannel>(63224), rtd, ranges(0, 850), 0, IDC_TT_LOWER_RANGE, -200,
         849.999, 0, 0.001, 0.001, "Please enter a number between -200 and 849.999.",
         "Please enter a number between -200 and 849.999.", 0.0004},
        {"RTD upper range", 5101, MemberOf<CThermoChannel>(63225), rtd, ranges(-200, 100), 0, IDC_TT_UPPER_RANGE,
         -199.999, 850, 0, 0.001, 0.001, "Please enter a number between -199.999 and 850.",
         "Please enter a number between -199.999 and 850.", 0.0004},
        // Two wires show the line resistance; no sign can be typed.
        {"RTD reference value", 5101, MemberOf<CThermoChannel>(63227), rtd, ranges(0, 100), 0, IDC_TT_REFERENCE, 0,
         50, 0, 0.01, 0.01, nullptr, "Please enter a number between 0 and 50.", 0.004},
        {"RTD simulation value", 5101, MemberOf<CThermoChannel>(63589), rtd, ranges(0, 100), IDC_TT_EXTENDED,
         IDC_AE_SIM_VALUE, -25, 125, 0, 0.01, 0.01, percent, percent},
        {"RTD substitute value", 5101, MemberOf<CThermoChannel>(63587), rtd, ranges(0, 100), IDC_TT_EXTENDED,
         IDC_AE_SUBST_VALUE, -25, 125, 0, 0.01, 0.01, percent, percent},
        {"output isolator simulation value", 4101, MemberOf<CCurrentOutputChannel>(63563),
         RunOf<COutputIsolatorDataDlg>(), nothing, IDC_OI_EXTENDED, IDC_AE_SIM_VALUE, -25, 125, 0, 0.01, 0.01, percent,
         percent},
        {"output isolator substitute value", 4104, MemberOf<CCurrentOutputChannel>(63587),
         RunOf<COutputIsolatorDataDlg>(), nothing, IDC_OI_EXTENDED, IDC_AE_SUBST_VALUE, -25, 125, 0, 0.01, 0.01, percent,
         percent},
        {"transmitter supply simulation value", 3102, MemberOf<CTransmitterChannel>(63589),
         RunOf<CTransmitterSupplyDataDlg>(), nothing, IDC_TS_EXTENDED, IDC_AE_SIM_VALUE, -25, 125, 0, 0.01, 0.01, percent,
         percent},
    };
}

TEST_F(MemberDomainDlgTest, DomainBoundsAreTakenAndAStepOutsideIsRefused) {
    for (const Row& row : Rows()) {
        CModul* probe = Add(9, row.typ);
        ASSERT_NE(probe, nullptr) << row.name;
        EXPECT_NE(row.member.declared(*probe), nullptr) << row.name << ": its kind declares no domain";
        station.DeleteAt(station.Find(probe));
        Check(row);
    }
}

TEST_F(MemberDomainDlgTest, UnderGermanNumbersTheDialogsTakeTheSameBounds) {
    QZ_WITH_GERMAN_NUMBERS(german);
    for (const Row& row : Rows()) Check(row);
}

// The counter value's substitute and simulation values ("Extended (counter) ...") are whole
// counts its members keep in 32 signed bits: the dialog, whose own rule allows up to 4294967295,
// takes them up to 2147483647; a value above, which the data section and the store could not
// carry, is refused with the dialog's message.
TEST_F(MemberDomainDlgTest, TheCounterValueTakesWhatItsMembersHold) {
    using namespace dialogs;
    const char* const refusal = "Please enter a number between 0 and 2147483647.";
    const Run counter = RunOf<CCounterDataDlg>();
    auto mode = [](CModul& m) {
        dynamic_cast<CModulCounter&>(m).GetChannel1()->SetMeasurementMethode(2);
        dynamic_cast<CModulCounter&>(m).GetChannel2()->SetMeasurementMethode(2);
    };
    for (const auto& [name, param, field] : {std::tuple{"simulation", 63625u, int(IDC_AE_SIM_VALUE)},
                                             std::tuple{"substitute", 63624u, int(IDC_AE_SUBST_VALUE)}}) {
        const Row row{name, 1103, MemberOf<CAdvAnalogChannel>(param), counter, mode, IDC_CT_EXTENDED_COUNTER, field,
                      0, 4294967295.0, 0, 1, 1, nullptr, refusal};
        Check(row);
        CModul* modul = Add(10, 1103);
        mode(*modul);
        EXPECT_EQ(Enter(row, modul, "4294967295", true), std::vector<std::string>{refusal});
        station.DeleteAt(station.Find(modul));
    }
}

}  // namespace
}  // namespace dlgs
