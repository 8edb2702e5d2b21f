// The dialogs of "&Link Instrument" as a person works them, by control id through the test
// driver: the search range with its digit filter and range messages, and the connection list
// of found stations with its selection.

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "online/LinkDialogs.h"
#include "testing/platform/DlgTestSupport.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "testing/FdtModelFixture.h"

namespace {

using dlgtest::Fail;

// Checks the digit filter directly as a plain function, then works the search and connection
// dialogs through scripted callbacks. Each callback is registered with ui before DoModal, which
// blocks until the script has closed the dialog; addresses and selections are read from the dialog
// object afterwards. The connection tests first fill a station list through AddFound, and the
// order of those calls gives the line numbers that the selection refers to.
class LinkDialogsTest : public qz::testing::FdtModelFixture {
protected:
    dlgtest::WindowScope scope;
    plat::ScriptedUi ui{Fail()};
};

TEST(SearchRangeFilter, KeepsDigitsAndTakesBackAFourthOneBeforeTheCaret) {
    // The caret goes in as the position after typing and comes back corrected for what was
    // removed. In "1a920" with caret 3 the letter goes first, leaving "1920" with caret 2; the
    // digit before the caret, 9, is then the surplus one, so "120" with caret 1 remains. Dropping
    // letters is silent; only a fourth digit sets beep.
    struct Case {
        const char* typed;
        int caret;
        const char* kept;
        int caretAfter;
        bool beep;
    } cases[] = {
        {"1a2", 3, "12", 2, false},
        {"x", 1, "", 0, false},
        {"120", 3, "120", 3, false},
        {"1204", 4, "120", 3, true},
        {"12a34", 5, "123", 3, true},
        {"1920", 2, "120", 1, true},  // the 9 typed after the 1 goes again, not the 0 at the end
        {"9120", 1, "120", 0, true},
        {"1a920", 3, "120", 1, true},
    };
    for (const Case& c : cases) {
        bool beep = false;
        int caret = c.caret;
        EXPECT_EQ(app::CSearchRangeLogic::Filter(c.typed, caret, beep), c.kept) << c.typed;
        EXPECT_EQ(caret, c.caretAfter) << c.typed;
        EXPECT_EQ(beep, c.beep) << c.typed;
    }
}

TEST_F(LinkDialogsTest, SearchDialogFiltersItsEditsAndKeepsTheRanges) {
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Searching for Comm Units");
        EXPECT_EQ(d.Text(app::IDC_SEARCH_LOWER), "1");
        EXPECT_EQ(d.Text(app::IDC_SEARCH_UPPER), "119");
        d.SetText(app::IDC_SEARCH_LOWER, "");
        d.Type(app::IDC_SEARCH_LOWER, "1x05");
        EXPECT_EQ(d.Text(app::IDC_SEARCH_LOWER), "105");
        d.Type(app::IDC_SEARCH_LOWER, "7");
        EXPECT_EQ(d.Text(app::IDC_SEARCH_LOWER), "105");
        // A fourth digit typed in the middle is the one taken back; the caret stays where it was.
        d.Key(app::IDC_SEARCH_LOWER, VK_HOME);
        // The caret now stands after the 1, so the 9 makes "1905" for a moment before it is taken
        // back.
        d.Key(app::IDC_SEARCH_LOWER, VK_RIGHT);
        d.Type(app::IDC_SEARCH_LOWER, "9");
        EXPECT_EQ(d.Text(app::IDC_SEARCH_LOWER), "105");
        // Proves where the caret is: after the first digit, Delete turns "105" into "15" and
        // typing 1 gives "115". With the caret at the start the same keys would give "105" again,
        // and at the end Delete would remove nothing.
        d.Key(app::IDC_SEARCH_LOWER, VK_DELETE);
        d.Type(app::IDC_SEARCH_LOWER, "1");
        EXPECT_EQ(d.Text(app::IDC_SEARCH_LOWER), "115");
        d.SetText(app::IDC_SEARCH_LOWER, "5");
        d.SetText(app::IDC_SEARCH_UPPER, "12");
        d.Screenshot((dlgtest::OutputDir() / "SearchCommUnitDlg.png").string());
        d.Click(IDOK);
    });
    CSearchCommUnitDlg dlg(nullptr, 1, 119);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nLowerAddress, 5);
    EXPECT_EQ(dlg.m_nUpperAddress, 12);
}

TEST_F(LinkDialogsTest, SearchDialogRefusesValuesOutsideTheirRanges) {
    // The lower limit of the second value is the first value entered, which is why 9 and 121 are
    // both refused with "between 10 and 120". The first value itself ends at 119, so 120 fails
    // there although it is a valid upper address.
    struct Case {
        const char* lower;
        const char* upper;
        const char* message;
    } cases[] = {
        {"120", "120", "Please enter an integer between 0 and 119."},
        {"10", "9", "Please enter an integer between 10 and 120."},
        {"10", "121", "Please enter an integer between 10 and 120."},
        {"", "5", "Please enter an integer."},
    };
    for (const Case& c : cases) {
        ui.OnDialog([&](plat::DialogDriver& d) {
            d.SetText(app::IDC_SEARCH_LOWER, c.lower);
            d.SetText(app::IDC_SEARCH_UPPER, c.upper);
            d.Click(IDOK);
            EXPECT_TRUE(d.IsOpen()) << c.lower << " " << c.upper;
            // A refused OK leaves the dialog open, so the same script goes on with 0 and 120, the
            // outermost values allowed. They differ from the constructor's 1 and 2, so the final
            // checks cannot pass on the starting values.
            d.SetText(app::IDC_SEARCH_LOWER, "0");
            d.SetText(app::IDC_SEARCH_UPPER, "120");
            d.Click(IDOK);
        });
        ui.OnMessageBox([&](plat::MessageBoxDriver& box) {
            EXPECT_EQ(box.Text(), c.message);
            box.Press(IDOK);
        });
        CSearchCommUnitDlg dlg(nullptr, 1, 2);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_nLowerAddress, 0);
        EXPECT_EQ(dlg.m_nUpperAddress, 120);
    }
}

class ConnectionDialogTest : public LinkDialogsTest {
protected:
    // A found station: its comm unit with the line, redundancy, address, model and TAG.
    void AddFound(BOOL zun, int redundancy, int address, const char* tag) {
        CModulList* station = found.AddNewStation();
        found.AddTail(found.RemoveHead());
        POSITION pos = nullptr;
        // The cast relies on both type codes creating a CModul0. The check after it leaves only
        // this helper when it fails, not the calling test.
        auto* unit = static_cast<CModul0*>(station->CreateModul(zun ? 8205 : 8105, pos, zun));
        ASSERT_NE(unit, nullptr);
        unit->SetRedundant(redundancy);
        unit->SetPcBusAddress(address);
        unit->SetTagNo(tag);
    }
    CStationList found;
};

TEST_F(ConnectionDialogTest, ListsTheFoundStationsAndReturnsTheChosenOnes) {
    AddFound(FALSE, 1, 5, "TANK-5");
    AddFound(TRUE, 0, 12, "PUMP-12");
    // Bit 7 is set on top of address 20. The list must show plain 20, while the station itself
    // keeps the full value, 148.
    AddFound(FALSE, 0, 0x80 | 20, "");
    std::vector<CString> lines;
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Connection");
        lines = d.Items(app::IDC_CONNECTION_LIST);
        EXPECT_FALSE(d.IsEnabled(IDOK));
        EXPECT_FALSE(d.IsVisible(app::IDC_CONNECTION_CHANGE));
        d.Toggle(app::IDC_CONNECTION_LIST, 0);
        d.Toggle(app::IDC_CONNECTION_LIST, 2);
        EXPECT_TRUE(d.IsEnabled(IDOK));
        // The heading above the list is shown whole, left of the buttons.
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        QLabel* heading = nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text().startsWith("List of detected units")) heading = label;
        }
        ASSERT_NE(heading, nullptr);
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            // Widget geometry is relative to the parent, so this comparison presumes that the
            // heading and the buttons share one.
            EXPECT_FALSE(heading->geometry().intersects(button->geometry())) << button->text().toStdString();
        }
        const QFontMetrics metrics(heading->font());
        // Measures the text wrapped to the width the label really has; a translation or font that
        // needs one more line then fails the height check below.
        const QRect needed = metrics.boundingRect(heading->contentsRect(), int(heading->alignment()) | Qt::TextWordWrap,
                                                  heading->text());
        EXPECT_LE(needed.height(), heading->contentsRect().height());
        EXPECT_LE(needed.width(), heading->contentsRect().width());
        d.Screenshot((dlgtest::OutputDir() / "VerbindDlgBlock.png").string());
        d.Click(IDOK);
    });
    CVerbindDlgBlock dlg(nullptr, &found);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(lines.size(), 3u);
    // The prefix is Q or Z by the unit's kind, with R added for the redundant one, then the
    // address and a tab. All three expected prefixes happen to be five characters long.
    EXPECT_TRUE(lines[0].Left(5) == "QR 5\t") << (LPCTSTR)lines[0];
    EXPECT_TRUE(lines[0].Right(7) == "\tTANK-5") << (LPCTSTR)lines[0];
    EXPECT_TRUE(lines[1].Left(5) == "Z 12\t") << (LPCTSTR)lines[1];
    EXPECT_TRUE(lines[2].Left(5) == "Q 20\t") << (LPCTSTR)lines[2];
    ASSERT_EQ(dlg.GetSelCount(), 2);
    EXPECT_EQ(dlg.GetSelItems()[0], 0);
    EXPECT_EQ(dlg.GetSelItems()[1], 2);
    EXPECT_EQ(dlg.GetStationAt(2)->GetModulList()->GetCommUnit()->GetPcBusAddress(), 0x80 | 20);
    // One past the last of the three stations gives null and not a stale entry.
    EXPECT_EQ(dlg.GetStationAt(3), nullptr);
}

TEST_F(ConnectionDialogTest, OkAfterDeselectingEveryLineReturnsNothing) {
    AddFound(FALSE, 0, 3, "A");
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Toggle(app::IDC_CONNECTION_LIST, 0);
        // The second toggle clears the selection again, yet OK still closes the dialog, so a
        // caller must be ready for a count of 0. The item pointer is non-null even then and says
        // nothing about whether a line was chosen.
        d.Toggle(app::IDC_CONNECTION_LIST, 0);
        d.Click(IDOK);
    });
    CVerbindDlgBlock dlg(nullptr, &found);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetSelCount(), 0);
    ASSERT_NE(dlg.GetSelItems(), nullptr);
}

}  // namespace
