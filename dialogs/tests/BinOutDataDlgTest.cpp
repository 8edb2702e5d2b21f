// The binary output dialog: rows, radios and LFD boxes by variant and input data, the LFD flags
// OK writes, the line-fault limits of the group variants through Extended, Reset and Load, and
// the launcher choosing the copies' channel class.

#include <fstream>

#include "commUnit/DataDestinationDlg.h"
#include "dialogs/BinOutDataDlg.h"
#include "dialogs/DigitalChannelDlg.h"
#include "dialogs/ModulDataDialogs.h"
#include "dialogs/tests/DialogsTestSupport.h"
#include "modules/binary/CModulBinOut.h"
#include "modules/family/ModulDialogs.h"

namespace dlgs {
namespace {

// An eight-channel active output whose identifier announces no input data.
class CModulBinOutFWithoutInput : public CModulBinOutF {
public:
    CString GetCfgIdentifier() const override { return "0x21"; }
};

class BinOutDataDlgTest : public StandaloneTest {
protected:
    // The module's dialog, over the class of its channels.
    INT_PTR Open(CModul* modul, std::function<void(plat::DialogDriver&)> handler) {
        if (dynamic_cast<CAdvBinChannel*>(modul->GetChannel(0)) != nullptr) {
            return RunDialog<CBinOutDataDlgOf<CAdvBinChannel>>(modul, std::move(handler));
        }
        return RunDialog<CBinOutDataDlgOf<CBinChannel>>(modul, std::move(handler));
    }
    CAdvBinChannel& Adv(CModul* modul, int i) { return *dynamic_cast<CAdvBinChannel*>(modul->GetChannel(i)); }
    // The module for a case: from the factory, or the active output without input data.
    CModul* Make(int slot, int typ, bool withoutInput) {
        if (!withoutInput) return Add(slot, typ);
        auto* modul = new CModulBinOutFWithoutInput;
        modul->SetTyp(WORD(typ));
        modul->SetSlot(slot);
        station.AddTail(modul);
        station.SortBySlot();
        modul->ClearModified();
        return modul;
    }
};

// Rows, radios and LFD boxes by variant; what OK does to LFD flags the box does not show.
TEST_F(BinOutDataDlgTest, TheVariantDecidesRowsRadiosAndLfdBoxes) {
    using namespace dialogs;
    const struct {
        int typ;
        bool withoutInput;
        int rows;
        bool radios;
        bool lfdBoxes;
        int lfdAfterOk;  // of a channel whose flag was 1
        const char* screenshot;
    } cases[] = {
        {6101, false, 2, false, false, 0, "bin-out-6101.png"},
        {6104, false, 4, false, false, 1, nullptr},
        {6106, false, 8, true, false, 1, nullptr},
        {6108, false, 8, true, true, 1, "bin-out-6108.png"},
        {6108, true, 8, true, false, 0, nullptr},
        {6110, false, 4, true, true, 1, "bin-out-6110.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.typ) + (c.withoutInput ? " without input data" : ""));
        CModul* modul = Make(10, c.typ, c.withoutInput);
        ASSERT_NE(modul, nullptr);
        ASSERT_EQ(modul->GetBinChannelCount(), c.rows);
        for (int i = 0; i < c.rows; ++i) Bin(modul, i).SetLfdOn(1);
        Open(modul, [&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "Ger\xC3\xA4tedaten: Binary Output Type Qel-" + std::to_string(c.typ));
            for (int i = 0; i < kMaxRows; ++i) {
                SCOPED_TRACE(i);
                const bool row = i < c.rows;
                EXPECT_EQ(d.IsVisible(IDC_BR_LABEL + i), row);
                EXPECT_EQ(d.IsVisible(IDC_MD_CHANNEL_TAG + i), row);
                EXPECT_EQ(d.IsVisible(IDC_BR_OPERATING_MODE + i), row);
                EXPECT_EQ(d.IsVisible(IDC_MD_EXTENDED + i), row);
                EXPECT_EQ(d.IsVisible(IDC_MD_LFD + i), row && c.lfdBoxes);
                if (row) {
                    EXPECT_EQ(d.IsEnabled(IDC_BR_LOGIC_1 + 2 * i), c.radios);
                    EXPECT_EQ(d.IsEnabled(IDC_BR_LOGIC_0 + 2 * i), c.radios);
                }
            }
            EXPECT_EQ(d.Text(IDC_BR_LABEL + 1), "Output 2 (K1):");
            if (c.screenshot != nullptr) {
                EXPECT_TRUE(d.Screenshot((OutputDir() / c.screenshot).string()));
            }
            d.SetText(IDC_MD_CHANNEL_TAG, "K0");
            d.Click(IDOK);
        });
        for (int i = 0; i < c.rows; ++i) EXPECT_EQ(Bin(modul, i).GetLfdOn(), c.lfdAfterOk) << i;
        EXPECT_EQ(Bin(modul, 0).GetTagNo(), "K0");
        station.DeleteAt(station.Find(modul));
    }
}

// The group variant's limits: Extended shows them without letting them change, Reset keeps
// them, and what a Load brings stays through OK. The limits differ from the variant's defaults
// (1.8 / 70), so a Reset that set them back would show.
TEST_F(BinOutDataDlgTest, TheGroupVariantsLimitsSurviveExtendedResetAndLoad) {
    using namespace dialogs;
    CModul* group = Add(10, 6110);
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < 4; ++i) {
        Adv(group, i).SetLineBreakLimit(2.5);
        Adv(group, i).SetShortCircuitLimit(45.0);
    }
    Bin(group, 1).SetDelayOn(20);
    ASSERT_TRUE(station.SetFwMajor(6));
    Open(group, [&](plat::DialogDriver& d) {
        ui.OnDialog([&](plat::DialogDriver& channel) {
            EXPECT_TRUE(channel.IsVisible(IDC_DC_LFD_GROUP));
            EXPECT_EQ(channel.Text(IDC_DC_BREAK), "2.5");
            EXPECT_EQ(channel.Text(IDC_DC_SHORT), "45");
            EXPECT_FALSE(channel.IsEnabled(IDC_DC_BREAK));
            EXPECT_FALSE(channel.IsEnabled(IDC_DC_SHORT));
            channel.Click(IDOK);
        });
        d.Click(IDC_MD_EXTENDED + 1);
        ui.AnswerMessageBox(IDYES);
        d.Click(IDC_MD_RESET);
        d.Click(IDOK);
    });
    EXPECT_EQ(Bin(group, 1).GetDelayOn(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Adv(group, i).GetLineBreakLimit(), 2.5) << i;
        EXPECT_EQ(Adv(group, i).GetShortCircuitLimit(), 45.0) << i;
    }

    // A file with other limits: Load brings them, OK keeps them.
    const std::string file = (dir / "group.m6x").string();
    Adv(group, 2).SetLineBreakLimit(3.2);
    Adv(group, 2).SetShortCircuitLimit(55.0);
    Open(group, [&](plat::DialogDriver& d) {
        ui.OnDialog([](plat::DialogDriver& dest) {
            dest.Click(commUnit::IDC_DEST_DEVICE_DATA);
            dest.Click(IDOK);
        });
        ui.AnswerFileDialog(file.c_str());
        d.Click(IDC_MD_SAVE);
        d.Click(IDCANCEL);
    });
    Adv(group, 2).SetLineBreakLimit(2.5);
    Adv(group, 2).SetShortCircuitLimit(45.0);
    Open(group, [&](plat::DialogDriver& d) {
        ui.OnDialog([](plat::DialogDriver& source) { source.Click(IDOK); });
        ui.AnswerFileDialog(file.c_str());
        d.Click(IDC_MD_LOAD);
        d.SetText(IDC_MD_TAG, "LOADED");
        d.Click(IDOK);
    });
    EXPECT_EQ(group->GetTagNo(), "LOADED");
    EXPECT_EQ(Adv(group, 2).GetLineBreakLimit(), 3.2);
    EXPECT_EQ(Adv(group, 2).GetShortCircuitLimit(), 55.0);
}

// "Edit Module Data" of every binary output class opens the dialog over its channel class.
TEST_F(BinOutDataDlgTest, TheLauncherOpensEveryBinaryOutput) {
    using namespace dialogs;
    for (int typ : {6101, 6103, 6104, 6105, 6106, 6108, 6110, 6115}) {
        SCOPED_TRACE(typ);
        CModul* modul = Add(10, typ);
        ASSERT_NE(modul, nullptr);
        modules::ScopedModulDialogs keep(modul->GetRuntimeClass(), {});
        InstallModulDataDialogs();
        bool opened = false;
        ui.OnDialog([&](plat::DialogDriver& d) {
            opened = d.Caption().Find("Ger\xC3\xA4tedaten: Binary Output Type ") == 0;
            d.Click(IDCANCEL);
        });
        modul->EditModulData(nullptr, nullptr, &station, modul, nullptr, IDOK);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(modul->IsSelected());
        station.DeleteAt(station.Find(modul));
    }
}

}  // namespace
}  // namespace dlgs
