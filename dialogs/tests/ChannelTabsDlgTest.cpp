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

using namespace dialogs;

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
};

// A value refused on leaving its field, then the field hidden by the line-fault box (its check
// passed over from then on): OK waits for a correction the user cannot make. Reset gives every
// copy its defaults, line-fault detection on; OK then takes them and closes.
TEST_F(ChannelTabsDlgTest, ResetLeavesNoRefusalPending) {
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


// The header of each tabbed dialog labels Active and the module's TAG as that dialog does: the
// transmitter supply's "Modul - ", the output isolator's and the temperature converters'
// "Module - ", the counter the plain labels of every module data dialog.
TEST(ChannelTabsHeaderTest, EachDialogLabelsItsHeaderItsOwnWay) {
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
