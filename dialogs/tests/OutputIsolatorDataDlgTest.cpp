// The output isolators' module data dialog: a tab per channel with the LFD box on one-channel
// modules only, the minimum current's check on every store of a tab and its entry filter, the
// HART controls by firmware and variant, Reset's HART rule, the scaling in bits, the channel
// dialogs it opens, the initial tab, Load and Save of the module file, the store in frame
// operation, and the launcher.

#include "dialogs/AnalogExtParamDlg.h"
#include "dialogs/HartParamDlg.h"
#include "dialogs/ModulDataDialogs.h"
#include "dialogs/OutputIsolatorDataDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"
#include "modules/analog/OutputIsolator.h"
#include "modules/family/ModulDialogs.h"

namespace dlgs {
namespace {

constexpr const char* kNumberRange = "Please enter a number between 0 and 4.";

int IsolatorFocusId() {
    const CWnd* focus = CWnd::GetFocus();
    return focus != nullptr ? focus->GetDlgCtrlID() : 0;
}

template <class Fixture>
class IsolatorTestOf : public Fixture {
protected:
    // An isolator of the type code in slot 10, not modified.
    CModulOutputIsolatorBase* AddIsolator(int typ) {
        auto* isolator = dynamic_cast<CModulOutputIsolatorBase*>(this->Add(10, typ));
        EXPECT_NE(isolator, nullptr) << typ;
        return isolator;
    }
    void Remove(CModul* modul) { this->station.DeleteAt(this->station.Find(modul)); }
    CCurrentOutputChannel& Channel(CModulOutputIsolatorBase* isolator, int i) { return *isolator->GetOutputChannel(i); }
    INT_PTR Open(CModul* modul, std::function<void(plat::DialogDriver&)> handler, CChannel* channel = nullptr) {
        this->ui.OnDialog(std::move(handler));
        COutputIsolatorDataDlg dialog(nullptr, nullptr, &this->station, modul, channel, IDOK);
        const INT_PTR result = dialog.DoModal();
        plat::DispatchPending();
        return result;
    }
};
using OutputIsolatorDataDlgTest = IsolatorTestOf<StandaloneTest>;
using OutputIsolatorDataDlgFrameTest = IsolatorTestOf<FrameTest>;

// One tab and the LFD box on the one-channel modules, four tabs and no LFD box on the
// four-channel ones; the caption names the variant.
TEST_F(OutputIsolatorDataDlgTest, OneTabWithTheLfdBoxOrFourWithout) {
    using namespace dialogs;
    const struct {
        int typ;
        size_t tabs;
        bool lfdBox;
        const char* screenshot;
    } cases[] = {
        {4101, 1, true, "output-isolator-239-1ch.png"},
        {4202, 1, true, nullptr},
        {4104, 4, false, "output-isolator-239-4ch.png"},
        {4305, 4, false, nullptr},
    };
    ASSERT_TRUE(station.SetFwMajor(6));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ);
        CModulOutputIsolatorBase* isolator = AddIsolator(c.typ);
        Open(isolator, [&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "Module Data: Output Isolator" + isolator->GetLinePrefix().Str() +
                                       isolator->GetDevice().Str());
            const auto tabs = d.Items(IDC_CHANNEL_TABS);
            ASSERT_EQ(tabs.size(), c.tabs);
            EXPECT_EQ(tabs.back(), CString(("Channel " + std::to_string(c.tabs)).c_str()));
            EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 0);
            EXPECT_EQ(d.IsVisible(IDC_OI_LFD), c.lfdBox);
            EXPECT_FALSE(d.IsVisible(IDC_OI_CHANNEL_ACTIVE));
            EXPECT_EQ(d.Items(IDC_OI_SCALE_END), (std::vector<CString>{"4096", "50000", "60000"}));
            EXPECT_EQ(d.Items(IDC_OI_ERROR_MODE).size(), 3u);
            if (c.screenshot != nullptr) {
                EXPECT_TRUE(d.Screenshot((OutputDir() / c.screenshot).string()));
            }
            d.Click(IDCANCEL);
        });
        Remove(isolator);
    }
}

// 4.1 mA refuses the tab change with the bounds 0 and 4, the tab and the field keep it until it
// is corrected; 4.0 is then taken and the next tab shown. OK stores the shown channel too.
TEST_F(OutputIsolatorDataDlgTest, AMinimumCurrentAboveFourKeepsTheTabUntilCorrected) {
    using namespace dialogs;
    CModulOutputIsolatorBase* isolator = AddIsolator(4104);
    Channel(isolator, 1).SetMinCurrent(2.5f);
    Open(isolator, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_OI_MIN_CURRENT), "0");
        d.SetText(IDC_OI_MIN_CURRENT, "4.1");
        ui.AnswerMessageBox(IDOK);
        d.Select(IDC_CHANNEL_TABS, 1);
        EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 0);
        EXPECT_EQ(IsolatorFocusId(), IDC_OI_MIN_CURRENT);
        EXPECT_EQ(d.Text(IDC_OI_MIN_CURRENT), "4.1");
        d.SetText(IDC_OI_MIN_CURRENT, "4.0");
        d.Select(IDC_CHANNEL_TABS, 1);
        EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), 1);
        EXPECT_EQ(d.Text(IDC_OI_MIN_CURRENT), "2.5");
        // The second channel's value is refused by OK as well.
        d.SetText(IDC_OI_MIN_CURRENT, "9");
        ui.AnswerMessageBox(IDOK);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        d.SetText(IDC_OI_MIN_CURRENT, "3");
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{kNumberRange, kNumberRange}));
    EXPECT_EQ(Channel(isolator, 0).GetMinCurrent(), 4.0f);
    EXPECT_EQ(Channel(isolator, 1).GetMinCurrent(), 3.0f);
    EXPECT_TRUE(isolator->IsModified());
}

// While typing the minimum current takes digits and a point, and three characters at most: the
// fourth is taken back with a beep.
TEST_F(OutputIsolatorDataDlgTest, TheMinimumCurrentFieldTakesThreeCharacters) {
    using namespace dialogs;
    const struct {
        const char* typed;
        const char* shown;
        int beeps;
    } cases[] = {{"4.05", "4.0", 1}, {"a1.b5", "1.5", 0}, {"-2", "2", 0}, {"1..5", "1.5", 0}};
    CModulOutputIsolatorBase* isolator = AddIsolator(4101);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = scope.beeps;
        Open(isolator, [&](plat::DialogDriver& d) {
            d.SetText(IDC_OI_MIN_CURRENT, "");
            d.Type(IDC_OI_MIN_CURRENT, c.typed);
            EXPECT_EQ(d.Text(IDC_OI_MIN_CURRENT), c.shown);
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(scope.beeps - before, c.beeps);
    }
}

// A value from the device or a file that the field cannot hold is shown as it is; the store
// refuses it until corrected (nothing is clamped), and opening marks nothing.
TEST_F(OutputIsolatorDataDlgTest, AStoredValueOutsideTheRangeIsShownAndRefused) {
    using namespace dialogs;
    CModulOutputIsolatorBase* isolator = AddIsolator(4101);
    Channel(isolator, 0).SetMinCurrent(-0.25f);
    Open(isolator, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_OI_MIN_CURRENT), "-0.25");
        EXPECT_FALSE(isolator->IsModified());
        ui.AnswerMessageBox(IDOK);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen());
        d.SetText(IDC_OI_MIN_CURRENT, "0.5");
        d.Click(IDOK);
    });
    ASSERT_EQ(Boxes(ui).size(), 1u);
    EXPECT_EQ(Channel(isolator, 0).GetMinCurrent(), 0.5f);
}

// The HART controls: hidden on a variant without HART; below firmware 6 HART on is greyed (it
// shows the channel's value), "Options..." usable, "with Scan" hidden and "with Status" greyed;
// in firmware 6 "Options..." follows HART on.
TEST_F(OutputIsolatorDataDlgTest, TheHartControlsByFirmwareAndVariant) {
    using namespace dialogs;
    const struct {
        int typ;
        int fw;
        bool hartShown;
        bool hartEnabled;
        bool scanShown;
        bool withStatusEnabled;
    } cases[] = {
        {4102, 5, true, false, false, false},
        {4102, 6, true, true, true, true},
        {4205, 6, true, true, true, true},
        {4101, 6, false, true, false, true},
        {4104, 5, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.typ) + " fw " + std::to_string(c.fw));
        ASSERT_TRUE(station.SetFwMajor(c.fw));
        CModulOutputIsolatorBase* isolator = AddIsolator(c.typ);
        Channel(isolator, 0).GetHartParam()->SetHartOn(1);
        Open(isolator, [&](plat::DialogDriver& d) {
            for (int id : {IDC_OI_HART_ON, IDC_OI_HART_OPTIONS, IDC_OI_HART_GROUP}) {
                EXPECT_EQ(d.IsVisible(id), c.hartShown) << id;
            }
            EXPECT_EQ(d.IsVisible(IDC_OI_HART_SCAN), c.scanShown);
            EXPECT_EQ(d.IsEnabled(IDC_OI_WITH_STATUS), c.withStatusEnabled);
            if (c.hartShown) {
                EXPECT_EQ(d.Checked(IDC_OI_HART_ON), BST_CHECKED);
                EXPECT_EQ(d.IsEnabled(IDC_OI_HART_ON), c.hartEnabled);
                EXPECT_TRUE(d.IsEnabled(IDC_OI_HART_OPTIONS));
            }
            if (c.hartShown && c.hartEnabled) {
                d.Click(IDC_OI_HART_ON);
                EXPECT_FALSE(d.IsEnabled(IDC_OI_HART_OPTIONS));
                d.Click(IDC_OI_HART_ON);
                EXPECT_TRUE(d.IsEnabled(IDC_OI_HART_OPTIONS));
                d.Click(IDC_OI_HART_ON);
                d.Click(IDC_OI_HART_SCAN);
                d.Click(IDOK);
            } else {
                d.Click(IDCANCEL);
            }
        });
        if (c.hartShown && c.hartEnabled) {
            EXPECT_EQ(Channel(isolator, 0).GetHartParam()->GetHartOn(), 0);
            EXPECT_EQ(Channel(isolator, 0).GetHartParam()->GetInternalScan(), 0);
        }
        Remove(isolator);
    }
}

// Reset: the channel defaults in every copy (minimum current 1.0, LFD on), HART off on the
// variants whose type code ends in 1, 3 or 4, the header emptied; Cancel keeps the module, OK
// writes the defaults.
TEST_F(OutputIsolatorDataDlgTest, ResetSetsTheDefaultsWithTheHartRuleByType) {
    using namespace dialogs;
    const struct {
        int typ;
        int hartOn;
    } cases[] = {{4101, 0}, {4102, 1}, {4103, 0}, {4104, 0}, {4105, 1}, {4204, 0}, {4205, 1}};
    ASSERT_TRUE(station.SetFwMajor(6));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ);
        CModulOutputIsolatorBase* isolator = AddIsolator(c.typ);
        isolator->SetTagNo("OLD");
        isolator->SetRemark("remark");
        const int channels = isolator->GetNumOfAnaChannel();
        for (int i = 0; i < channels; ++i) {
            CCurrentOutputChannel& ch = Channel(isolator, i);
            ch.SetMinCurrent(3.5f);
            ch.SetTagNo("CH");
            ch.SetLfdOn(0);
            ch.SetUpperScaleLimit(60000);
            ch.GetHartParam()->SetHartOn(0);
        }
        const CCurrentOutputChannel before = Channel(isolator, channels - 1);
        for (int answer : {IDCANCEL, IDOK}) {
            Open(isolator, [&](plat::DialogDriver& d) {
                ui.AnswerMessageBox(IDYES);
                d.Click(IDC_MD_RESET);
                EXPECT_EQ(d.Text(IDC_OI_MIN_CURRENT), "1");
                EXPECT_EQ(d.Text(IDC_OI_CHANNEL_TAG), "");
                EXPECT_EQ(d.Checked(IDC_OI_LFD), BST_CHECKED);
                EXPECT_EQ(d.Checked(IDC_OI_HART_ON), c.hartOn != 0 ? BST_CHECKED : BST_UNCHECKED);
                EXPECT_EQ(d.Text(IDC_OI_SCALE_END), "50000");
                EXPECT_EQ(d.Text(IDC_MD_TAG), "");
                EXPECT_EQ(d.Text(IDC_MD_REMARK), "");
                EXPECT_EQ(d.Checked(IDC_MD_ACTIVE), BST_CHECKED);
                d.Click(answer);
            });
            CCurrentOutputChannel& last = Channel(isolator, channels - 1);
            if (answer == IDCANCEL) {
                EXPECT_TRUE(last.IsEqual(before));
                EXPECT_EQ(isolator->GetTagNo(), "OLD");
            } else {
                EXPECT_EQ(last.GetMinCurrent(), 1.0f);
                EXPECT_EQ(last.GetLfdOn(), 1);
                EXPECT_EQ(last.GetTagNo(), "");
                EXPECT_EQ(last.GetHartParam()->GetHartOn(), c.hartOn);
                EXPECT_EQ(isolator->GetTagNo(), "");
            }
        }
        Remove(isolator);
    }
}

// The scale limits go into the shown copy on leaving their fields: full scale 70000 refused
// with the begin of range and 65535, the stored limit shown again; a begin equal to the full
// scale taken.
TEST_F(OutputIsolatorDataDlgTest, TheScaleLimitsAreCheckedOnLeaving) {
    using namespace dialogs;
    CModulOutputIsolatorBase* isolator = AddIsolator(4104);
    Channel(isolator, 1).SetLowerScaleLimit(100);
    Channel(isolator, 1).SetUpperScaleLimit(4096);
    const CCurrentOutputChannel first = Channel(isolator, 0);
    Open(isolator, [&](plat::DialogDriver& d) {
        d.Select(IDC_CHANNEL_TABS, 1);
        ui.AnswerMessageBox(IDOK);
        d.Focus(IDC_OI_SCALE_END);
        d.SetText(IDC_OI_SCALE_END, "70000");
        d.Focus(IDC_MD_REMARK);
        EXPECT_EQ(IsolatorFocusId(), IDC_OI_SCALE_END);
        EXPECT_EQ(d.Text(IDC_OI_SCALE_END), "4096");
        d.Focus(IDC_OI_SCALE_BEGIN);
        d.SetText(IDC_OI_SCALE_BEGIN, "4096");
        d.Focus(IDC_MD_REMARK);
        d.Click(IDOK);
    });
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{"Please enter an integer between 100 and 65535."}));
    EXPECT_EQ(Channel(isolator, 1).GetLowerScaleLimit(), 4096);
    EXPECT_EQ(Channel(isolator, 1).GetUpperScaleLimit(), 4096);
    EXPECT_TRUE(Channel(isolator, 0).IsEqual(first));
}

// Every channel keeps what its tab showed: TAGs, modes and minimum currents of two tabs; the
// channel TAG typed marks the module modified; the hidden LFD flags of a four-channel module
// stay as they were.
TEST_F(OutputIsolatorDataDlgTest, EachTabStoresItsOwnChannel) {
    using namespace dialogs;
    CModulOutputIsolatorBase* isolator = AddIsolator(4104);
    for (int i : {0, 2}) Channel(isolator, i).SetLfdOn(1);
    Open(isolator, [&](plat::DialogDriver& d) {
        d.Type(IDC_OI_CHANNEL_TAG, "A");
        EXPECT_TRUE(isolator->IsModified());
        d.Select(IDC_OI_OPERATING_MODE, 1);
        d.Select(IDC_CHANNEL_TABS, 3);
        EXPECT_EQ(d.Text(IDC_OI_CHANNEL_TAG), "");
        EXPECT_EQ(d.Selection(IDC_OI_OPERATING_MODE), 0);
        d.SetText(IDC_OI_CHANNEL_TAG, "OUT-4");
        d.Select(IDC_OI_ERROR_MODE, 2);
        d.SetText(IDC_OI_MIN_CURRENT, "2");
        d.Select(IDC_CHANNEL_TABS, 0);
        EXPECT_EQ(d.Text(IDC_OI_CHANNEL_TAG), "A");
        EXPECT_EQ(d.Selection(IDC_OI_OPERATING_MODE), 1);
        d.Click(IDOK);
    });
    EXPECT_EQ(Channel(isolator, 0).GetTagNo(), "A");
    EXPECT_EQ(Channel(isolator, 0).GetAMode(), 1);
    EXPECT_EQ(Channel(isolator, 3).GetTagNo(), "OUT-4");
    EXPECT_EQ(Channel(isolator, 3).GetFMode(), 2);
    EXPECT_EQ(Channel(isolator, 3).GetMinCurrent(), 2.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Channel(isolator, i).GetLfdOn(), i % 2 == 0 ? 1 : 0) << i;
}

// The row of a channel opens its tab: the second channel's values are shown first; an object
// that is none of the module's channels opens the first tab.
TEST_F(OutputIsolatorDataDlgTest, AChannelsRowOpensItsTab) {
    using namespace dialogs;
    CModulOutputIsolatorBase* isolator = AddIsolator(4104);
    Channel(isolator, 1).SetTagNo("SECOND");
    Channel(isolator, 1).SetMinCurrent(1.5f);
    CCurrentOutputChannel stranger;
    const struct {
        CChannel* channel;
        int tab;
        const char* tag;
    } cases[] = {{isolator->GetChannel(1), 1, "SECOND"}, {&stranger, 0, ""}, {nullptr, 0, ""}};
    for (const auto& c : cases) {
        Open(
            isolator,
            [&](plat::DialogDriver& d) {
                EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), c.tab);
                EXPECT_EQ(d.Text(IDC_OI_CHANNEL_TAG), c.tag);
                d.Click(IDOK);
            },
            c.channel);
    }
    EXPECT_EQ(Channel(isolator, 1).GetTagNo(), "SECOND");
    EXPECT_EQ(Channel(isolator, 1).GetMinCurrent(), 1.5f);
    EXPECT_FALSE(isolator->IsModified());
}

// "Extended..." edits the shown copy with the options of the firmware; "Options..." its HART
// preambles and retries.
TEST_F(OutputIsolatorDataDlgTest, TheChannelDialogsEditTheShownCopy) {
    using namespace dialogs;
    CModulOutputIsolatorBase* isolator = AddIsolator(4205);
    Channel(isolator, 2).GetHartParam()->SetHartOn(1);
    for (int fw : {5, 6}) {
        SCOPED_TRACE(fw);
        ASSERT_TRUE(station.SetFwMajor(fw));
        Open(isolator, [&](plat::DialogDriver& d) {
            d.Select(IDC_CHANNEL_TABS, 2);
            ui.OnDialog([fw](plat::DialogDriver& ext) {
                EXPECT_EQ(ext.Caption(), "Extended Parameter Set for Analog Channels");
                EXPECT_EQ(ext.IsReadOnly(IDC_AE_FILTER), fw < 6);
                EXPECT_EQ(ext.IsReadOnly(IDC_AE_MAX), fw < 6);
                EXPECT_TRUE(ext.IsVisible(IDC_AE_SUBST_VALUE));
                EXPECT_EQ(ext.IsVisible(IDC_AE_SUBST_WITH_STATUS), fw >= 6);
                ext.SetText(IDC_AE_SUBST_VALUE, fw < 6 ? "25" : "30");
                ext.Click(IDOK);
            });
            d.Click(IDC_OI_EXTENDED);
            // Usable below firmware 6 as well.
            ui.OnDialog([fw](plat::DialogDriver& hart) {
                EXPECT_EQ(hart.Caption(), "HART Parameters");
                EXPECT_EQ(hart.Text(IDC_HP_PREAMBLES), fw < 6 ? "15" : "6");
                hart.SetText(IDC_HP_PREAMBLES, fw < 6 ? "6" : "7");
                hart.SetText(IDC_HP_RETRIES, "2");
                hart.Click(IDOK);
            });
            d.Click(IDC_OI_HART_OPTIONS);
            d.Click(IDOK);
        });
    }
    EXPECT_EQ(Channel(isolator, 2).GetFailSafeValue(), 30.0);
    EXPECT_EQ(Channel(isolator, 2).GetHartParam()->GetPreambles(), 7);
    EXPECT_EQ(Channel(isolator, 2).GetHartParam()->GetRetry(), 2);
    EXPECT_EQ(Channel(isolator, 0).GetHartParam()->GetPreambles(), 15);
}

// Save as device data writes the "m41" or "m45" file with the kind's section; a Load keeps
// every value of the file, the shown channel's LFD flag of a four-channel module included.
TEST_F(OutputIsolatorDataDlgTest, SaveAndLoadTheModuleFile) {
    using namespace dialogs;
    const struct {
        int typ;
        const char* ext;
        const char* section;
    } cases[] = {{4101, "m41", "[Output Isolator, Ex, 800 Ohm]"},
                 {4104, "m45", "[Output Isolator, HART, Ex, 800 Ohm, 4 Ch]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typ);
        CModulOutputIsolatorBase* isolator = AddIsolator(c.typ);
        Channel(isolator, 0).SetLfdOn(1);
        const std::string file = (dir / (std::string("isolator.") + c.ext)).string();
        Open(isolator, [&](plat::DialogDriver& d) {
            ui.OnDialog([](plat::DialogDriver& dest) { dest.Click(IDOK); });
            ui.OnFileDialog([&](plat::FileDialogDriver& f) {
                EXPECT_EQ(f.Request().defaultExt, c.ext);
                f.Answer(file.c_str());
            });
            d.SetText(IDC_OI_CHANNEL_TAG, "FILED");
            d.SetText(IDC_OI_MIN_CURRENT, "2.5");
            d.Click(IDC_MD_SAVE);
            d.Click(IDCANCEL);
        });
        EXPECT_NE(ReadFile(file).find(c.section), std::string::npos) << ReadFile(file);
        EXPECT_EQ(Channel(isolator, 0).GetMinCurrent(), 2.5f);

        Channel(isolator, 0).SetLfdOn(0);
        Channel(isolator, 0).SetMinCurrent(1.0f);
        Open(isolator, [&](plat::DialogDriver& d) {
            ui.OnDialog([](plat::DialogDriver& source) { source.Click(IDOK); });
            ui.AnswerFileDialog(file.c_str());
            d.Click(IDC_MD_LOAD);
            EXPECT_EQ(d.Text(IDC_OI_MIN_CURRENT), "2.5");
            EXPECT_EQ(d.Text(IDC_OI_CHANNEL_TAG), "FILED");
            EXPECT_EQ(d.Checked(IDC_OI_LFD), BST_CHECKED);
            d.SetText(IDC_MD_REMARK, "after load");
            d.Click(IDOK);
        });
        EXPECT_EQ(Channel(isolator, 0).GetLfdOn(), 1);
        EXPECT_EQ(Channel(isolator, 0).GetMinCurrent(), 2.5f);
        EXPECT_EQ(isolator->GetRemark(), "after load");
        Remove(isolator);
    }
}

// Opening reads the status of an online module that is not in demo mode.
TEST_F(OutputIsolatorDataDlgTest, OpeningReadsTheStatusOfAnOnlineModule) {
    CModulOutputIsolatorBase* isolator = AddIsolator(4101);
    Open(isolator, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    EXPECT_TRUE(main.Of(WM_USER + 4).empty());
    GoOnline();
    Open(isolator, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    ASSERT_EQ(main.Of(WM_USER + 4).size(), 1u);
    EXPECT_EQ(main.Of(WM_USER + 4)[0].wParam, 102u);
    isolator->SetState(3);
    Open(isolator, [](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    EXPECT_EQ(main.Of(WM_USER + 4).size(), 1u);
}

// "Edit Module Data" of both classes opens the dialog on the channel it is given.
TEST_F(OutputIsolatorDataDlgTest, TheLauncherOpensBothClasses) {
    using namespace dialogs;
    for (const auto& [typ, channel] : {std::pair{4102, 0}, std::pair{4105, 3}}) {
        SCOPED_TRACE(typ);
        CModulOutputIsolatorBase* isolator = AddIsolator(typ);
        modules::ScopedModulDialogs keep(isolator->GetRuntimeClass(), {});
        InstallModulDataDialogs();
        bool opened = false;
        ui.OnDialog([&](plat::DialogDriver& d) {
            opened = d.Caption() == "Module Data: Output Isolator" + isolator->GetLinePrefix().Str() +
                                        isolator->GetDevice().Str();
            EXPECT_EQ(d.Selection(IDC_CHANNEL_TABS), channel);
            d.Click(IDCANCEL);
        });
        isolator->EditModulData(nullptr, nullptr, &station, isolator, isolator->GetChannel(channel), IDOK);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(isolator->IsSelected());
        Remove(isolator);
    }
}

// Frame operation: OK without a change writes nothing into the store; a channel TAG alone or
// a minimum current is written under the channel's names.
TEST_F(OutputIsolatorDataDlgFrameTest, OkWritesTheStoreOnlyForAChange) {
    using namespace dialogs;
    CModulOutputIsolatorBase* isolator = AddIsolator(4104);
    Open(isolator, [](plat::DialogDriver& d) {
        EXPECT_FALSE(d.IsVisible(IDC_MD_SAVE));
        EXPECT_TRUE(d.IsEnabled(IDC_OI_SCALE_END));
        d.Click(IDOK);
    });
    EXPECT_TRUE(Store().JournalLines().empty()) << ::testing::PrintToString(Store().JournalLines());
    Open(isolator, [](plat::DialogDriver& d) {
        d.Select(IDC_CHANNEL_TABS, 1);
        d.SetText(IDC_OI_CHANNEL_TAG, "IN-STORE");
        d.SetText(IDC_OI_MIN_CURRENT, "3.5");
        d.Click(IDOK);
    });
    EXPECT_FALSE(Store().JournalLines().empty());
    const auto tag = Store().Value(Id(), "M10TagNo. K2");
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(_bstr_t(tag->bstrVal).Utf8(), "IN-STORE");
    const auto current = Store().Value(Id(), "M10min current Ch2");
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->fltVal, 3.5f);
}

}  // namespace
}  // namespace dlgs
