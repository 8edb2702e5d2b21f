// What the binary module dialogs share, as tables over the dialogs: the controls the digital
// channel dialog offers behind each row's "Extended...", and the module files each dialog
// saves and loads (extension, filter, section, bytes).

#include <fstream>
#include <functional>

#include "commUnit/DataDestinationDlg.h"
#include "dialogs/BinOutDataDlg.h"
#include "dialogs/DigitalChannelDlg.h"
#include "dialogs/SwitchAmp8DataDlg.h"
#include "dialogs/SwitchAmpDataDlg.h"
#include "dialogs/ValveDriverDataDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"

namespace dlgs {
namespace {

// The fixture picks the dialog class from the module's type number, so the tables below need only
// list types.
class BinaryDialogsTest : public StandaloneTest {
protected:
    // Opens the module's own dialog.
    INT_PTR Open(CModul* modul, std::function<void(plat::DialogDriver&)> handler) {
        // The thousands digit gives the kind and, for the 1xxx types, the last two digits give the
        // dialog: 2113 / 1000 = 2 opens the valve driver, 1108 % 100 = 8 the eight-channel switch
        // amplifier.
        const int typ = modul->GetTyp();
        if (typ / 1000 == 2) return RunDialog<CValveDriverDataDlg>(modul, std::move(handler));
        if (typ / 1000 == 1 && typ % 100 == 1) return RunDialog<CSwitchAmp2DataDlg>(modul, std::move(handler));
        if (typ / 1000 == 1 && typ % 100 == 8) return RunDialog<CSwitchAmp8DataDlg>(modul, std::move(handler));
        // The template argument has to match the class of the module's channels, so the first
        // channel is tested at run time. This test must stay ahead of the plain 6xxx line, which
        // takes every remaining output.
        if (typ / 1000 == 6 && dynamic_cast<CAdvBinChannel*>(modul->GetChannel(0)) != nullptr) {
            return RunDialog<CBinOutDataDlgOf<CAdvBinChannel>>(modul, std::move(handler));
        }
        if (typ / 1000 == 6) return RunDialog<CBinOutDataDlgOf<CBinChannel>>(modul, std::move(handler));
        // An unlisted type fails the test here and its handler never runs. A new kind in the
        // tables needs a branch above.
        ADD_FAILURE() << "no dialog for " << modul->GetTyp();
        return IDCANCEL;
    }
};

// What the digital channel dialog shows: the substitute value "1", the substitute status, the
// simulation status, the ON delay changeable, the line-fault limits.
struct Offered {
    bool substituteData;
    bool substituteStatus;
    bool simulationStatus;
    bool delays;
    bool limits;
    bool operator==(const Offered&) const = default;
};
// GoogleTest prints both sides of a failed EXPECT_EQ through this operator, so a mismatch names
// the flags instead of dumping bytes.
std::ostream& operator<<(std::ostream& out, const Offered& o) {
    return out << "{data " << o.substituteData << ", status " << o.substituteStatus << ", simulation status "
               << o.simulationStatus << ", delays " << o.delays << ", limits " << o.limits << "}";
}

TEST_F(BinaryDialogsTest, ExtendedOffersTheControlsOfTheDialogTypeFirmwareAndRow) {
    using namespace dialogs;
    // The limits flag is false even here, because only the group variant rows expect the
    // line-fault limits.
    constexpr Offered kEvery{true, true, true, true, false};
    // Used by the firmware 4 rows. It differs from kInputFw5 only in the delays, which an input
    // may change at 4 but not at 5.
    constexpr Offered kInputBelow6{false, false, true, true, false};
    constexpr Offered kInputFw5{false, false, true, false, false};
    constexpr Offered kValveBelow6{true, false, true, false, false};
    // The button selects the row. On the valve driver the valve has its own button id, so
    // IDC_MD_EXTENDED + 0 and + 1 are the two inputs, although they are the dialog's second and
    // third rows.
    const struct {
        const char* dialog;
        int typ;
        int firmware;
        int button;
        Offered offered;
    } cases[] = {
        {"valve driver", 2101, 6, IDC_VD_VALVE_EXTENDED, kEvery},
        {"valve driver", 2101, 6, IDC_MD_EXTENDED + 1, kEvery},
        {"valve driver", 2101, 5, IDC_VD_VALVE_EXTENDED, kValveBelow6},
        {"valve driver", 2101, 5, IDC_MD_EXTENDED, kInputFw5},
        {"valve driver", 2113, 4, IDC_VD_VALVE_EXTENDED, kValveBelow6},
        {"valve driver", 2113, 4, IDC_MD_EXTENDED + 1, kInputBelow6},
        {"switch amplifier 2", 1101, 5, IDC_MD_EXTENDED + 1, kInputFw5},
        {"switch amplifier 2", 1101, 4, IDC_MD_EXTENDED, kInputBelow6},
        {"switch amplifier 8", 1108, 6, IDC_MD_EXTENDED, kEvery},
        {"switch amplifier 8", 1108, 5, IDC_MD_EXTENDED + 3, kEvery},
        {"switch amplifier 8", 1108, 4, IDC_MD_EXTENDED + 7, kEvery},
        {"relay 2 channels", 6101, 6, IDC_MD_EXTENDED, {true, false, false, true, false}},
        {"relay 2 channels", 6101, 4, IDC_MD_EXTENDED + 1, {true, false, false, false, false}},
        {"relay 8 channels", 6106, 5, IDC_MD_EXTENDED + 5, {true, false, true, true, false}},
        {"active output 8 channels", 6108, 6, IDC_MD_EXTENDED + 7, kEvery},
        {"active output 8 channels", 6108, 4, IDC_MD_EXTENDED + 7, {true, false, true, true, false}},
        {"group variant", 6110, 6, IDC_MD_EXTENDED + 3, {true, true, true, true, true}},
        {"group variant", 6110, 4, IDC_MD_EXTENDED, {true, false, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dialog) + " " + std::to_string(c.typ) + " firmware " + std::to_string(c.firmware) +
                     " button " + std::to_string(c.button));
        // The firmware is set anew for each case, before the module's dialog opens, since the
        // expected controls depend on it. A failed ASSERT ends the whole test and skips the
        // remaining cases.
        ASSERT_TRUE(station.SetFwMajor(c.firmware));
        CModul* modul = Add(10, c.typ);
        ASSERT_NE(modul, nullptr);
        // All flags start false and every case expects at least one true, so a click that opens no
        // channel dialog fails the comparison below.
        Offered seen{};
        Open(modul, [&](plat::DialogDriver& d) {
            // The handler has to be in place before the click on the Extended button, because the
            // channel dialog runs modally inside that click.
            ui.OnDialog([&](plat::DialogDriver& channel) {
                EXPECT_EQ(channel.Caption(), "Digital channel");
                // The order follows the fields of Offered. The delay is asked for being enabled,
                // the other four for being visible.
                seen = {channel.IsVisible(IDC_DC_SUBST_DATA1), channel.IsVisible(IDC_DC_SUBST_OK),
                        channel.IsVisible(IDC_DC_SIM_OK), channel.IsEnabled(IDC_DC_DELAY_ON),
                        channel.IsVisible(IDC_DC_LFD_GROUP)};
                channel.Click(IDCANCEL);
            });
            d.Click(c.button);
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(seen, c.offered);
        // Frees slot 10 for the next case.
        station.DeleteAt(station.Find(modul));
    }
}

// Each dialog saves its module under the kind's extension, filter and section (the binary
// outputs' dialog: 6X03 and 6X04 as "*.m61" without a filter under the empty section name, the
// groups under "Relay, 2 Ch"); the file holds the one section, and loading it into another module
// of the kind brings the values but not the slot.
TEST_F(BinaryDialogsTest, ModuleFilesOfEveryKind) {
    using namespace dialogs;
    // Neither extension nor section identifies a kind alone: 6101, 6103 and 6204 share "m61", and
    // 6101 and 6110 share "Relay, 2 Ch". A null filter means the file dialog gets no filter list.
    const struct {
        int typ;
        const char* ext;
        const char* filter;
        const char* section;
    } cases[] = {
        {2101, "m21", " Module 2X01 (*.m21) ", "Sol. Valve Driver, Ex, F, Uo=22V, Ra = 315 Ohm"},
        {2002, "m22", " Module 2X02 (*.m22) ", "Sol. Valve Driver, Ex, F, Uo=24V, Ra = 210 Ohm"},
        {2113, "m2d", " Module 2X13 (*.m2d) ", "Sol. Valve Driver, Ex, F, Uo=26.7V, Ra = 509 Ohm"},
        {1108, "m18", " Module 1X08 (*.m18) ", "Switch Amplifier, Ex, 8 Ch"},
        {6101, "m61", " Module 6X01 (*.m61) ", "Relay, 2 Ch"},
        {6103, "m61", nullptr, ""},
        {6204, "m61", nullptr, ""},
        {6305, "m65", " Module 6X05 (*.m65) ", "Relay, 4 Ch. 230 VAC"},
        {6110, "m6x", " Module 6X1Y (*.m6x) ", "Relay, 2 Ch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ);
        // The two modules sit in different slots, so the slot check at the end can tell a kept
        // slot from a loaded one.
        CModul* from = Add(10, c.typ);
        CModul* into = Add(13, c.typ);
        ASSERT_TRUE(from != nullptr && into != nullptr);
        // One value of the module and one of its second channel are set on the source only;
        // finding them in the other module shows that the load carried both levels.
        from->SetTagNo("FILED");
        Bin(from, 1).SetDelayOff(55);
        // The type number in the name keeps the files of kinds with the same extension apart, such
        // as 6101.m61 and 6103.m61.
        const std::string file = (dir / (std::to_string(c.typ) + "." + c.ext)).string();
        Open(from, [&](plat::DialogDriver& d) {
            // Saving asks for the destination first and then for the file, so both handlers are
            // set before the click on Save.
            ui.OnDialog([&](plat::DialogDriver& dest) {
                dest.Click(commUnit::IDC_DEST_DEVICE_DATA);
                dest.Click(IDOK);
            });
            ui.OnFileDialog([&](plat::FileDialogDriver& f) {
                EXPECT_EQ(f.Request().defaultExt, c.ext);
                EXPECT_EQ(f.Request().fileName, CString("*.") + c.ext);
                // This branch must return early, as there is no first filter to read.
                if (c.filter == nullptr) {
                    EXPECT_TRUE(f.Request().filters.empty());
                    f.Answer(file.c_str());
                    return;
                }
                // Inside a lambda a failed ASSERT leaves only the lambda, so the file dialog would
                // then go unanswered.
                ASSERT_EQ(f.Request().filters.size(), 2u);
                CString name = f.Request().filters[0].name;
                CString expected(c.filter);
                // Trim cuts the blanks off both copies, so the comparison ignores the padding
                // around the filter names.
                EXPECT_EQ(name.Trim(), expected.Trim());
                EXPECT_EQ(f.Request().filters[0].patterns, std::vector<CString>{CString("*.") + c.ext});
                f.Answer(file.c_str());
            });
            d.Click(IDC_MD_SAVE);
            // Cancel is enough here: the file is already written by the click on Save.
            d.Click(IDCANCEL);
        });
        const std::string text = ReadFile(file);
        // For 6103 the section is empty and the head reads "[]", "Device=6103", "Slot=10", each
        // ended by CR LF. Searching backwards from position 0 can match only at the very start,
        // which makes this a prefix test.
        const std::string head = "[" + std::string(c.section) + "]\r\nDevice=" + std::to_string(from->GetTyp()) + "\r\nSlot=10\r\n";
        EXPECT_EQ(text.rfind(head, 0), 0u) << text;
        // Each section opens with a bracket, so a single '[' means a single section. A bracket
        // inside a saved value would be counted too.
        EXPECT_EQ(std::count(text.begin(), text.end(), '['), 1) << text;

        Open(into, [&](plat::DialogDriver& d) {
            ui.OnDialog([](plat::DialogDriver& source) { source.Click(IDOK); });
            ui.AnswerFileDialog(file.c_str());
            d.Click(IDC_MD_LOAD);
            EXPECT_EQ(d.Text(IDC_MD_TAG), "FILED");
            // The dialog is cancelled on purpose: the checks below still expect the loaded values,
            // so Load has to write them into the module without waiting for OK.
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(into->GetTagNo(), "FILED");
        EXPECT_EQ(Bin(into, 1).GetDelayOff(), 55);
        // The file says Slot=10, yet the module has to stay in slot 13.
        EXPECT_EQ(into->GetSlot(), 13);
        station.DeleteAt(station.Find(from));
        station.DeleteAt(station.Find(into));
    }
}

}  // namespace
}  // namespace dlgs
