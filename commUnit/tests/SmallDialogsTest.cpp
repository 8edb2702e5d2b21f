// The polling time dialog and the slot selection dialog, worked by the test driver.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "testing/platform/DlgTestSupport.h"
#include "commUnit/SmallDialogs.h"
#include "model/AppState.h"

namespace {

using namespace commUnit;

class SmallDialogsTest : public ::testing::Test {
protected:
    dlgtest::WindowScope scope;
    // Scripts for dialogs and message boxes are queued here before DoModal is called, because
    // DoModal does not return until the dialog is closed.
    plat::ScriptedUi ui{dlgtest::Fail()};
    model::DefaultAppState app;
    plat::ScopedInstall<model::IAppState> appScope{model::g_appState, app};
};

// The test of the empty slot list loads its screenshot back from this path, so saving and loading
// have to go through the same helper.
std::string SmallDialogsShot(const char* name) { return (qz::testing::TestOutputDir("commUnit") / name).string(); }

// Which button opens checked for the intervals of each operation, and what the edits show.
TEST_F(SmallDialogsTest, PollingPresetFoundFromTheIntervals) {
    // The two intervals appear under other names in the dialog: the status interval fills the
    // channels edit, the values interval the module edit.
    struct Case {
        BOOL standalone;
        unsigned statusMs, valuesMs;
        int checked;
        const char* channels;
        const char* module;
    };
    // A preset counts when both intervals match and it belongs to the current operation: 1 and 2 s
    // or 5 and 8 s stand-alone, 5 and 10 s or 10 and 15 s under a frame. What fits neither opens
    // as user-defined, so 1000/2000 is a preset in one operation and not in the other.
    const Case cases[] = {
        {TRUE, 1000, 2000, IDC_POLL_OBSERVATION, "1", "2"},
        {TRUE, 5000, 8000, IDC_POLL_ONLINE, "5", "8"},
        {TRUE, 2000, 3000, IDC_POLL_USER, "2", "3"},  // the stand-alone defaults
        {FALSE, 5000, 10000, IDC_POLL_OBSERVATION, "5", "10"},
        {FALSE, 10000, 15000, IDC_POLL_ONLINE, "10", "15"},
        {FALSE, 1000, 2000, IDC_POLL_USER, "1", "2"},  // a stand-alone preset under a frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.statusMs) + "/" + std::to_string(c.valuesMs));
        app.SetStandalone(c.standalone);
        // Copies, so that the table row stays as the reference after the dialog has had pointers
        // to them. The constructor takes values before status; both are unsigned pointers, so the
        // compiler would accept them swapped.
        unsigned values = c.valuesMs, status = c.statusMs;
        CPollingTimeDlg dlg(nullptr, &values, &status);
        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "Online polling time set");
            for (int id : {IDC_POLL_OBSERVATION, IDC_POLL_ONLINE, IDC_POLL_USER}) {
                EXPECT_EQ(d.Checked(id), id == c.checked ? BST_CHECKED : BST_UNCHECKED) << id;
            }
            EXPECT_EQ(d.Text(IDC_POLL_CHANNELS), c.channels);
            EXPECT_EQ(d.Text(IDC_POLL_MODULE), c.module);
            // The edits can be changed for user-defined times only; a preset shows its seconds
            // locked.
            const bool editable = c.checked == IDC_POLL_USER;
            EXPECT_EQ(d.IsEnabled(IDC_POLL_CHANNELS), editable);
            EXPECT_EQ(d.IsEnabled(IDC_POLL_MODULE), editable);
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(values, c.valuesMs) << "Cancel writes nothing";
        EXPECT_EQ(status, c.statusMs);
    }
}

TEST_F(SmallDialogsTest, PollingSecondsAreWholeAndWrittenBackInMs) {
    unsigned values = 4000, status = 2500;
    CPollingTimeDlg dlg(nullptr, &values, &status);
    ui.OnDialog([&](plat::DialogDriver& d) {
        // The division to seconds drops the rest: 2500 ms shows as 2. OK then writes 2 * 1000, so
        // the interval changes to 2000 although nothing was typed.
        EXPECT_EQ(d.Text(IDC_POLL_CHANNELS), "2") << "2500 ms";
        d.Screenshot(SmallDialogsShot("PollingTimeDlg.png"));
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(status, 2000u);
    EXPECT_EQ(values, 4000u);
}

TEST_F(SmallDialogsTest, PollingPresetButtonsAndTypedValues) {
    unsigned values = 3000, status = 2000;
    CPollingTimeDlg dlg(nullptr, &values, &status);
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.Click(IDC_POLL_ONLINE);
        EXPECT_EQ(d.Text(IDC_POLL_CHANNELS), "5");
        EXPECT_EQ(d.Text(IDC_POLL_MODULE), "8");
        EXPECT_FALSE(d.IsEnabled(IDC_POLL_MODULE));
        // Switching to user-defined unlocks the edits and leaves the preset's numbers in them.
        // That is where the status of 5000 checked at the end comes from.
        d.Click(IDC_POLL_USER);
        EXPECT_TRUE(d.IsEnabled(IDC_POLL_MODULE));
        d.SetText(IDC_POLL_MODULE, "1x2");
        EXPECT_EQ(d.Text(IDC_POLL_MODULE), "12") << "only digits";
        // Typing goes on behind the 12: the 3 makes 123, and the 4 would be the fourth character.
        d.Type(IDC_POLL_MODULE, "34");
        EXPECT_EQ(d.Text(IDC_POLL_MODULE), "123") << "a fourth character is taken back";
        d.Focus(IDC_POLL_MODULE);
        // 61 is one above the limit. The message comes when the focus leaves the field, and the 7
        // set afterwards is in range, so OK goes through.
        d.SetText(IDC_POLL_MODULE, "61");
        d.Focus(IDC_POLL_CHANNELS);  // the range check of the field left
        d.SetText(IDC_POLL_MODULE, "7");
        d.Click(IDOK);
    });
    // Queued after the dialog's script but still before DoModal, as the box opens while the dialog
    // runs.
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), "Please enter an integer between 2 and 60.");
        EXPECT_EQ(box.Caption(), "! Attention !");
        box.Press(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(values, 7000u);
    EXPECT_EQ(status, 5000u);
}

// With no choice made, OK returns the first entry, because the list opens with index 0 selected.
// The dialog gets a pointer to the slots, so the vector has to outlive it.
TEST_F(SmallDialogsTest, SlotChoiceReturnsTheFirstUntouched) {
    const std::vector<CString> freeSlots = {"3", "7", "12"};
    CSlotSelectDlg dlg(nullptr, &freeSlots, "", "Slot:");
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Selection");
        EXPECT_EQ(d.Text(IDC_SELECT_NOTE), "Please make a selection.");
        EXPECT_EQ(d.Items(IDC_SELECT_COMBO), (std::vector<CString>{"3", "7", "12"}));
        EXPECT_EQ(d.Selection(IDC_SELECT_COMBO), 0);
        EXPECT_TRUE(d.IsEnabled(IDOK));
        d.Screenshot(SmallDialogsShot("SlotSelectDlg.png"));
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    CString chosen;
    // The choice is read from the dialog object after its window has closed.
    dlg.GetSelection(chosen);
    EXPECT_EQ(chosen, "3");
    EXPECT_EQ(dlg.GetNoteColor(), RGB(0, 0, 0));

    CSlotSelectDlg other(nullptr, &freeSlots, "Paste", "Slot:");
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Paste");
        // The index counts from 0, so 2 is the third entry, "12". It replaces the "3" still in
        // chosen from the first dialog.
        d.Select(IDC_SELECT_COMBO, 2);
        d.Click(IDOK);
    });
    EXPECT_EQ(other.DoModal(), IDOK);
    other.GetSelection(chosen);
    EXPECT_EQ(chosen, "12");
}

TEST_F(SmallDialogsTest, EmptySlotListOffersOnlyCancelInRed) {
    const std::vector<CString> none;
    CSlotSelectDlg dlg(nullptr, &none, "", "Slot:");
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_SELECT_NOTE), "No space left for insertion!");
        EXPECT_FALSE(d.IsEnabled(IDOK));
        EXPECT_FALSE(d.IsEnabled(IDC_SELECT_COMBO));
        EXPECT_TRUE(d.IsEnabled(IDCANCEL));
        ASSERT_TRUE(d.Screenshot(SmallDialogsShot("SlotSelectDlg-empty.png")));
        // The note's text red on the dialog's own background: no band of another colour.
        CRect note;
        d.Window()->GetDlgItem(IDC_SELECT_NOTE)->GetWindowRect(&note);
        // The loops below use the rectangle as pixel positions in the screenshot, so screen
        // coordinates have to become client coordinates first.
        d.Window()->ScreenToClient(&note);
        const QImage shot(QString::fromStdString(SmallDialogsShot("SlotSelectDlg-empty.png")));
        ASSERT_FALSE(shot.isNull());
        // A pixel near the corner, taken as the sample of the dialog's background.
        const QRgb face = shot.pixel(1, 1);
        int red = 0;
        int other = 0;
        for (int y = note.top; y < note.bottom; ++y) {
            for (int x = note.left; x < note.right; ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Background pixels are skipped. Red text blended with a grey face keeps green and
                // blue equal and below red, for example 248, 120, 120. Black text or a band of
                // another grey has no such excess of red and is counted as other.
                if (c.rgb() == face) continue;
                // Red text, antialiased against the face.
                if (c.red() > c.green() && c.green() == c.blue()) {
                    ++red;
                } else {
                    ++other;
                }
            }
        }
        // The lower bound makes sure that text was drawn at all; an empty note would pass the
        // check for other colours.
        EXPECT_GT(red, 20);
        EXPECT_EQ(other, 0) << "pixels neither the dialog's face nor the red text";
        d.Click(IDOK);  // disabled: nothing happens
        EXPECT_TRUE(d.IsOpen());
        // With OK disabled, Cancel is what ends the script.
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetNoteColor(), RGB(255, 0, 0));
}

}  // namespace
