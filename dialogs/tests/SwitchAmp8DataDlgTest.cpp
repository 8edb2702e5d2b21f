// The eight-channel switch amplifier's dialog: the contact-mode rule of the LFD boxes, values
// without a list item, the firmware rule of the error modes, the two-slot check, and what OK
// writes into the frame's store.

#include "dialogs/SwitchAmp8DataDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"

namespace dlgs {
namespace {

template <class Fixture>
class Amp8Of : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        amp8 = this->Add(6, 1108);
        ASSERT_NE(amp8, nullptr);
    }
    INT_PTR Run(std::function<void(plat::DialogDriver&)> handler) {
        return this->template RunDialog<CSwitchAmp8DataDlg>(amp8, std::move(handler));
    }
    CModul* amp8 = nullptr;
};
using SwitchAmp8DataDlgTest = Amp8Of<StandaloneTest>;
using SwitchAmp8FrameTest = Amp8Of<FrameTest>;

// Contact mode "Initiator" shows the row's LFD box, "24 Volt" and "5 Volt" hide it, a mode
// without an item selects nothing and hides it; hiding leaves the flag, OK writes every mode
// and flag back as it was, and a selection change applies the rule at once.
TEST_F(SwitchAmp8DataDlgTest, TheContactModeDecidesWhetherTheLfdBoxIsShown) {
    using namespace dialogs;
    const struct {
        int contactMode;
        int lfd;
        int selection;
        bool lfdShown;
    } rows[] = {{0, 1, 0, true}, {1, 0, 1, false}, {2, 1, 2, false}, {3, 0, -1, false}};
    for (int i = 0; i < 4; ++i) {
        Bin(amp8, i).SetContactMode(rows[i].contactMode);
        Bin(amp8, i).SetLfdOn(rows[i].lfd);
    }
    Run([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Module Data: Binary Input 8-channel" + std::string("Qel-1108"));
        EXPECT_EQ(d.Items(IDC_BR_CONTACT_MODE), (std::vector<CString>{"Initiator", "24 Volt", "5 Volt"}));
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(d.Selection(IDC_BR_CONTACT_MODE + i), rows[i].selection);
            EXPECT_EQ(d.IsVisible(IDC_MD_LFD + i), rows[i].lfdShown);
        }
        EXPECT_EQ(d.Text(IDC_BR_LABEL + 7), "Input 8 (K7):");
        EXPECT_TRUE(d.IsVisible(IDC_MD_EXTENDED + 7));
        EXPECT_TRUE(d.Screenshot((OutputDir() / "switch-amp8-208.png").string()));
        d.Select(IDC_BR_CONTACT_MODE + 4, 1);
        EXPECT_FALSE(d.IsVisible(IDC_MD_LFD + 4));
        d.Select(IDC_BR_CONTACT_MODE + 4, 0);
        EXPECT_TRUE(d.IsVisible(IDC_MD_LFD + 4));
        d.SetText(IDC_MD_TAG, "CHANGED");
        d.Click(IDOK);
    });
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Bin(amp8, i).GetContactMode(), rows[i].contactMode) << i;
        EXPECT_EQ(Bin(amp8, i).GetLfdOn(), rows[i].lfd) << i;
    }
    EXPECT_EQ(Bin(amp8, 4).GetContactMode(), 0);
}

// Reset sets every LFD flag, the hidden ones too, and every contact mode back to "Initiator".
TEST_F(SwitchAmp8DataDlgTest, ResetSetsEveryLfdFlag) {
    using namespace dialogs;
    Bin(amp8, 2).SetContactMode(1);
    Bin(amp8, 2).SetLfdOn(0);
    Run([&](plat::DialogDriver& d) {
        ui.AnswerMessageBox(IDYES);
        d.Click(IDC_MD_RESET);
        EXPECT_EQ(d.Selection(IDC_BR_CONTACT_MODE + 2), 0);
        EXPECT_EQ(d.Checked(IDC_MD_LFD + 2), BST_CHECKED);
        d.Click(IDOK);
    });
    EXPECT_EQ(Bin(amp8, 2).GetContactMode(), 0);
    EXPECT_EQ(Bin(amp8, 2).GetLfdOn(), 1);
}

// An input logic other than 0 and 1 checks neither radio and is written back as it was.
TEST_F(SwitchAmp8DataDlgTest, AnInputLogicWithoutARadioPassesThrough) {
    using namespace dialogs;
    Bin(amp8, 5).SetInputLogic(2);
    Run([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Checked(IDC_BR_LOGIC_1 + 10), BST_UNCHECKED);
        EXPECT_EQ(d.Checked(IDC_BR_LOGIC_0 + 10), BST_UNCHECKED);
        d.SetText(IDC_MD_TAG, "CHANGED");
        d.Click(IDOK);
    });
    EXPECT_EQ(Bin(amp8, 5).GetInputLogic(), 2);
}

// Below firmware 6 the eight error modes are greyed and each channel's F-Mode passes through.
TEST_F(SwitchAmp8DataDlgTest, BelowFirmwareSixTheErrorModesPassThrough) {
    using namespace dialogs;
    for (int i = 0; i < 8; ++i) Bin(amp8, i).SetFMode(i % 3);
    for (int firmware : {4, 6}) {
        SCOPED_TRACE(firmware);
        ASSERT_TRUE(station.SetFwMajor(firmware));
        Run([&](plat::DialogDriver& d) {
            for (int i = 0; i < 8; ++i) {
                EXPECT_EQ(d.IsEnabled(IDC_BR_ERROR_MODE + i), firmware == 6) << i;
                EXPECT_EQ(d.Selection(IDC_BR_ERROR_MODE + i), i % 3) << i;
            }
            d.SetText(IDC_MD_CHANNEL_TAG + 7, "K7");
            d.Click(IDOK);
        });
        for (int i = 0; i < 8; ++i) EXPECT_EQ(Bin(amp8, i).GetFMode(), i % 3) << i;
    }
}

// The module is two slots wide: in the last slot of a Qel backplane, or with a module in the
// next slot, leaving the slot field says there is no room; in slot 6 it says nothing.
TEST_F(SwitchAmp8DataDlgTest, TheSlotCheckKnowsTheModuleIsTwoSlotsWide) {
    using namespace dialogs;
    const struct {
        int slot;
        int neighbour;  // a module in the next slot (0: none)
        bool refused;
    } cases[] = {{6, 0, false}, {8, 0, true}, {16, 0, true}, {12, 13, true}, {10, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        amp8->SetSlot(c.slot);
        CModul* neighbour = c.neighbour != 0 ? Add(c.neighbour, 1101) : nullptr;
        station.SortBySlot();
        const size_t before = Boxes(ui).size();
        Run([&](plat::DialogDriver& d) {
            if (c.refused) ui.AnswerMessageBox(IDOK);
            d.Focus(IDC_MD_SLOT);
            d.Focus(IDC_MD_TAG);
            d.Click(IDCANCEL);
        });
        const auto boxes = Boxes(ui);
        ASSERT_EQ(boxes.size(), before + (c.refused ? 1 : 0));
        if (c.refused) {
            EXPECT_EQ(boxes.back(), "There is not enough space to place the module.");
        }
        if (neighbour != nullptr) station.DeleteAt(station.Find(neighbour));
    }
}

// ---- frame operation ----------------------------------------------------------------------------

// A contact mode alone is a change that goes into the store; OK without a change writes nothing.
TEST_F(SwitchAmp8FrameTest, AContactModeAloneWritesTheModule) {
    using namespace dialogs;
    Run([&](plat::DialogDriver& d) { d.Click(IDOK); });
    EXPECT_TRUE(Store().JournalLines().empty());
    EXPECT_FALSE(amp8->IsModified());

    Run([&](plat::DialogDriver& d) {
        d.Select(IDC_BR_CONTACT_MODE + 3, 2);
        d.Click(IDOK);
    });
    EXPECT_EQ(Bin(amp8, 3).GetContactMode(), 2);
    EXPECT_FALSE(Store().JournalLines().empty());
}

// ---- the template -------------------------------------------------------------------------------

// 499 x 263 dialog units; the header (Active, Slot, TAG) in the group box "Device Data", the
// eight rows in the group box "Input" below it, the LFD boxes under their column heading, every
// control inside the dialog.
TEST(SwitchAmp8TemplateTest, TheHeaderStandsInDeviceDataAboveTheInputRows) {
    using namespace dialogs;
    const plat::DialogTemplate* t = plat::FindDialogTemplate(IDD_SWITCH_AMP8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rect.cx, 499);
    EXPECT_EQ(t->rect.cy, 263);
    const plat::DialogControl* device = nullptr;
    const plat::DialogControl* input = nullptr;
    const plat::DialogControl* lfdHead = nullptr;
    for (const plat::DialogControl& c : t->controls) {
        if (c.kind == plat::Ctl::GroupBox && std::string(c.text) == "Device Data") device = &c;
        if (c.kind == plat::Ctl::GroupBox && std::string(c.text) == "Input") input = &c;
        if (c.kind == plat::Ctl::Static && std::string(c.text) == "line fault detection (LFD)") lfdHead = &c;
    }
    ASSERT_NE(device, nullptr);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(lfdHead, nullptr);
    const auto inside = [](const plat::DluRect& inner, const plat::DluRect& outer) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.cx <= outer.x + outer.cx &&
               inner.y + inner.cy <= outer.y + outer.cy;
    };
    EXPECT_LE(device->rect.y + device->rect.cy, input->rect.y);
    for (const plat::DialogControl& c : t->controls) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
        EXPECT_TRUE(inside(c.rect, plat::DluRect{0, 0, t->rect.cx, t->rect.cy}));
        if (c.id == IDC_MD_ACTIVE || c.id == IDC_MD_SLOT || c.id == IDC_MD_TAG) {
            EXPECT_TRUE(inside(c.rect, device->rect));
        }
    }
    for (int i = 0; i < kMaxRows; ++i) {
        SCOPED_TRACE(i);
        const BinaryRow row = StandardRow(i, true);
        for (const plat::DialogControl& c : t->controls) {
            const bool ofRow = c.id == row.tag || c.id == row.contactMode || c.id == row.logic1 || c.id == row.logic0 ||
                               c.id == row.aMode || c.id == row.fMode || c.id == row.lfd || c.id == row.extended;
            if (!ofRow) continue;
            // A drop list's rectangle holds its open list too: its edit part must lie inside.
            plat::DluRect shown = c.rect;
            if (c.kind == plat::Ctl::ComboBox) shown.cy = 12;
            EXPECT_TRUE(inside(shown, input->rect)) << c.id;
            if (c.id == row.lfd) {
                EXPECT_STREQ(c.text, "");
                EXPECT_GE(c.rect.x, lfdHead->rect.x);
                EXPECT_LE(c.rect.x + c.rect.cx, lfdHead->rect.x + lfdHead->rect.cx);
            }
        }
    }
}

}  // namespace
}  // namespace dlgs
