// The comm unit dialog as a person works it, by control id: initial values, the pages per bus,
// field filters and kill-focus checks, spin steps, the IP clamp, the apply routine, OK, Save and
// Cancel, stand-alone and in the test frame.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commUnit/CommUnitDialogs.h"
#include "commUnit/DataDestinationDlg.h"
#include "commUnit/DpParameterDlg.h"
#include "commUnit/FirmwareFunctionsDlg.h"
#include "commUnit/tests/CommUnitTestSupport.h"
#include "testing/platform/ConfirmAtOnce.h"
#include "model/MirexFile.h"

namespace {

using cutest::Boxes;
using cutest::BuildStation;
using cutest::Sent;

// Drives the comm unit dialog by control id and then compares what it left in the comm unit, in
// the message boxes and in the recorded main window messages. Run puts the handler in place, holds
// the modal loop until that handler ends the dialog with OK or Cancel, and hands back the dialog's
// answer. Message boxes take their replies from the answers queue or from the driver, so a reply
// has to be queued before the step that raises its box. The fixtures further down add a project of
// two stations, a folder for files, or the frame with its store and channel.
class CommUnitDlgTest : public cutest::StandaloneTest {
protected:
    // Runs the dialog on the station's comm unit with the handler.
    INT_PTR Run(CModul0* unit, std::function<void(plat::DialogDriver&)> handler, int focus = IDOK) {
        // The handler must be in place before DoModal, which returns only after the dialog is
        // closed; every step of the test happens inside that call.
        ui.OnDialog(Answering(std::move(handler)));
        CCommUnitDlg dlg(nullptr, &station, unit, focus, TRUE);
        const INT_PTR answer = dlg.DoModal();
        // The count belongs to the local dialog object, so it is copied out for checks made after
        // Run has returned.
        beeps = dlg.GetBeepCount();
        // Delivers what the dialog posted while it ran, so that the tests see it before they look
        // at the recorded messages.
        plat::DispatchPending();
        return answer;
    }
    CModulList station;
    // Beeps of the latest Run only; each Run overwrites the number.
    int beeps = 0;
};

// Sets values through the comm unit's setters and reads them back as text. Fields on pages that
// are not open can be read too: the service-bus address gives 17 although its page is hidden.
TEST_F(CommUnitDlgTest, ShowsTheCommUnitsValuesOnSixPages) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE, {{3}});
    unit->SetTagNo("PUMP-7");
    unit->SetProjectName("Plant");
    unit->SetPcBusAddress(17);
    unit->GetBkParameter1()->SetBusAddress(9);
    // A time-out of 0 stands for the switched-off state: the dialog shows the box for the output
    // time-out unchecked.
    unit->SetBusTimeOut(0);
    // Lies below the lowest accepted value of 500, so the field is expected to show 1000 and not
    // the stored number.
    unit->SetBusTimeRed(300);
    // The value -1 means that no serial number is known; the field then stays empty instead of
    // showing a number.
    unit->SetIdentValue1(-1);
    unit->SetRevisionCounter(12);
    Run(unit, [&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Comm Unit Qel-8105");
        EXPECT_EQ(d.Text(IDC_CU_TAG), "PUMP-7");
        EXPECT_EQ(d.Text(IDC_CU_PROJECT), "Plant");
        EXPECT_EQ(d.Text(IDC_CU_SERVICE_BUS), "17");
        EXPECT_EQ(d.Text(IDC_CU_BUS_ADDRESS), "9");
        EXPECT_EQ(d.Text(IDC_CU_SERIAL_NO), "");
        EXPECT_EQ(d.Text(IDC_CU_REVISION), "12");
        EXPECT_EQ(d.Text(IDC_CU_TIMEOUT_RED), "1000") << "a stored 300 is below the range";
        EXPECT_EQ(d.Checked(IDC_CU_OUTPUT_TIMEOUT), BST_UNCHECKED);
        EXPECT_EQ(d.Items(IDC_CU_TAB),
                  (std::vector<CString>{"Backplane", "Power supply", "Redundancy", "Service bus", "Profibus", "Extra"}));
        // The dialog opens on its first page: the backplane control is visible, while the
        // service-bus field of the fourth page is not.
        EXPECT_TRUE(d.IsVisible(IDC_CU_BACKPLANE));
        EXPECT_FALSE(d.IsVisible(IDC_CU_SERVICE_BUS));
        EXPECT_TRUE(d.IsVisible(IDC_CU_EXTENDED)) << "PROFIBUS units offer the device functions";
        EXPECT_FALSE(d.IsVisible(IDC_CU_RED_UNIT));
        const auto pages = plat::ScreenshotPages(d, IDC_CU_TAB, (cutest::OutputDir() / "CommUnitDlg").string());
        EXPECT_EQ(pages.size(), 6u);
        d.Click(IDCANCEL);
    });
}

// The fieldbus page changes its name, label, button and address range with the type code. The two
// cases per bus sit on both sides of the upper limit: 126 passes and 127 is refused for 8105, 247
// passes and 248 is refused for 8107.
TEST_F(CommUnitDlgTest, TheFieldbusPageFollowsTheBus) {
    using namespace commUnit;
    const struct {
        int typ;
        const char* page;
        const char* label;
        const char* button;
        const char* address;  // typed, then the focus leaves
        const char* refusal;  // "" when accepted
    } cases[] = {
        {8105, "Profibus", "bus &address  (1...126)", "DP-Parameter", "127", "Please enter a number between 1 and 126."},
        {8105, "Profibus", "bus &address  (1...126)", "DP-Parameter", "126", ""},
        {8107, "MODBUS", "bus &address  (1...247)", "Advanced...", "247", ""},
        {8107, "MODBUS", "bus &address  (1...247)", "Advanced...", "248", "Please enter a number between 1 and 247."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Each case gets a station of its own, so an address or type from the case before cannot
        // carry over.
        CModulList stationOfCase;
        CModul0* unit = BuildStation(stationOfCase, c.typ, FALSE);
        ui.OnDialog([&](plat::DialogDriver& d) {
            // The reply is queued first because the box opens in the middle of the page change
            // below. Accepted values get no reply, as no box is due.
            if (*c.refusal) ui.AnswerMessageBox(IDOK);
            EXPECT_EQ(d.Items(IDC_CU_TAB)[4], c.page);
            d.Select(IDC_CU_TAB, 4);
            EXPECT_EQ(d.Text(IDC_CU_BUS_ADDRESS_LABEL), c.label);
            EXPECT_EQ(d.Text(IDC_CU_DP_PARAMETER), c.button);
            d.Focus(IDC_CU_BUS_ADDRESS);
            d.SetText(IDC_CU_BUS_ADDRESS, c.address);
            // Choosing another page takes the focus out of the address field and so starts its
            // range check.
            d.Select(IDC_CU_TAB, 0);
            // A refused field undoes the page change.
            EXPECT_EQ(d.Selection(IDC_CU_TAB), *c.refusal ? 4 : 0);
            d.Click(IDCANCEL);
        });
        CCommUnitDlg dlg(nullptr, &stationOfCase, unit, IDOK, TRUE);
        dlg.DoModal();
        if (*c.refusal) {
            // The list of boxes grows over all cases, so the newest entry is the one that belongs
            // to this case.
            EXPECT_EQ(Boxes(ui).back(), c.refusal);
            EXPECT_EQ(dlg.GetBeepCount(), 1);
        }
    }
}

// Typing goes through the field's character filter. From "1a2" the letter is dropped and 12 stays;
// of the following "345" the digits 3 and 4 fit and the 5 would be the fifth digit, which leaves
// 1234.
TEST_F(CommUnitDlgTest, FieldsDropLettersAndRefuseAFifthDigit) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    Run(unit, [&](plat::DialogDriver& d) {
        d.Select(IDC_CU_TAB, 4);
        // Emptied first, because the typed characters are added to what the field already holds.
        d.SetText(IDC_CU_BUS_ADDRESS, "");
        d.Type(IDC_CU_BUS_ADDRESS, "1a2");
        EXPECT_EQ(d.Text(IDC_CU_BUS_ADDRESS), "12");
        d.Type(IDC_CU_BUS_ADDRESS, "345");
        EXPECT_EQ(d.Text(IDC_CU_BUS_ADDRESS), "1234");
        d.SetText(IDC_CU_TAG, "");
        // These are 33 characters, 26 letters and 7 digits; the last one, the 6, no longer fits
        // into the 32 the field takes.
        d.Type(IDC_CU_TAG, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456");
        EXPECT_EQ(d.Text(IDC_CU_TAG), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
        d.Click(IDCANCEL);
    });
    // Only the refused digit beeps. The dropped letter and the surplus character of the TAG are
    // silent, or the count would be higher.
    EXPECT_EQ(beeps, 1) << "the fifth digit; the text field refuses a 33rd character itself";
}

TEST_F(CommUnitDlgTest, KillFocusChecksNameTheirRanges) {
    using namespace commUnit;
    // The page is part of each case because the field has to be on the open page before it can
    // take the focus. An empty message marks a value that must pass without a box, and these are
    // limits of the ranges: 119, 0 and 500.
    const struct {
        int page;
        int field;
        const char* value;
        const char* message;
    } cases[] = {
        {3, IDC_CU_SERVICE_BUS, "0", "Please enter a number between 1 and 119."},
        {3, IDC_CU_SERVICE_BUS, "120", "Please enter a number between 1 and 119."},
        {3, IDC_CU_SERVICE_BUS, "119", ""},
        {4, IDC_CU_TIMEOUT_OUT, "60001", "Please enter an integer between 0 and 60000."},
        {4, IDC_CU_TIMEOUT_OUT, "0", ""},
        {2, IDC_CU_TIMEOUT_RED, "300", "Please enter an integer between 500 and 60000."},
        {2, IDC_CU_TIMEOUT_RED, "150", "Please enter an integer between 500 and 60000."},
        {2, IDC_CU_TIMEOUT_RED, "500", ""},
    };
    CModul0* unit = BuildStation(station, 8105, FALSE);
    // Must not be 0: with 0 the box for the output time-out is off and its field is hidden, so the
    // cases on that field could not work.
    unit->SetBusTimeOut(2000);
    unit->SetRedundant(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The boxes of earlier cases stay in the list, so the check compares the growth and not
        // the total.
        const size_t before = Boxes(ui).size();
        if (*c.message) answers.push_back(IDOK);
        Run(unit, [&](plat::DialogDriver& d) {
            d.Select(IDC_CU_TAB, c.page);
            d.Focus(c.field);
            d.SetText(c.field, c.value);
            // Moving on to the TAG field is what triggers the check of the field just filled.
            d.Focus(IDC_CU_TAG);
            d.Click(IDCANCEL);
        });
        const auto boxes = Boxes(ui);
        if (*c.message) {
            // Exactly one box is expected: the Cancel that follows a refusal closes the dialog
            // without checking the field again. The assertion also guards the access to the last
            // entry.
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.back(), c.message);
        } else {
            EXPECT_EQ(boxes.size(), before);
        }
    }
}

// Here the fields are filled without ever having the focus, so the check on leaving a field has no
// part in it and OK must find the value itself. The wording shows which check spoke: for the
// service-bus address OK says "an integer", the check on leaving says "a number".
TEST_F(CommUnitDlgTest, OkChecksTheRangesAsLeavingTheFieldDoes) {
    using namespace commUnit;
    const struct {
        int field;
        const char* value;
        const char* message;
    } cases[] = {
        {IDC_CU_SERVICE_BUS, "120", "Please enter an integer between 1 and 119."},
        {IDC_CU_TIMEOUT_RED, "499", "Please enter an integer between 500 and 60000."},
    };
    CModul0* unit = BuildStation(station, 8105, FALSE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        answers.push_back(IDOK);
        Run(unit, [&](plat::DialogDriver& d) {
            d.SetText(c.field, c.value);
            d.Click(IDOK);
            // A refusal by OK leaves the dialog open, so Cancel is needed to end the modal loop.
            EXPECT_TRUE(d.IsOpen());
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(Boxes(ui).back(), c.message);
    }
    // Both values are those the comm unit had before; neither the refused OK nor the Cancel after
    // it wrote anything.
    EXPECT_EQ(unit->GetPcBusAddress(), 1);
    EXPECT_EQ(unit->GetBusTimeRed(), 1000);
}

// A value refused as the user confirms it at once, the focus still in its field: Return, the
// mouse on OK, on another page and on Save end alike. The field's check tells the user once, the
// dialog stays open with the focus in the field (on its page), and nothing is taken: neither the
// value nor the TAG changed before it.
TEST_F(CommUnitDlgTest, AValueRefusedAsOkIsPressedKeepsTheDialogOpenOnItsField) {
    using namespace commUnit;
    // The first three cases hold a number outside the range, the last three an empty field. Both
    // kinds must end in the same message, so an empty field is not read as 0, which would be a
    // valid output time-out.
    const struct {
        int page;
        int field;
        const char* value;
        const char* message;
    } cases[] = {
        {3, IDC_CU_SERVICE_BUS, "120", "Please enter a number between 1 and 119."},
        {4, IDC_CU_TIMEOUT_OUT, "60001", "Please enter an integer between 0 and 60000."},
        {2, IDC_CU_TIMEOUT_RED, "300", "Please enter an integer between 500 and 60000."},
        // A field left empty is refused by the same check, in the same box.
        {3, IDC_CU_SERVICE_BUS, "", "Please enter a number between 1 and 119."},
        {4, IDC_CU_TIMEOUT_OUT, "", "Please enter an integer between 0 and 60000."},
        {2, IDC_CU_TIMEOUT_RED, "", "Please enter an integer between 500 and 60000."},
    };
    // One comm unit serves every combination of value and way. That works only because no
    // combination may change it, which the checks at the end of each round confirm.
    CModul0* unit = BuildStation(station, 8105, FALSE);
    unit->SetTagNo("BEFORE");
    unit->SetPcBusAddress(17);
    unit->SetBusTimeOut(2000);
    unit->SetBusTimeRed(1000);
    unit->SetRedundant(1);
    // The common ways to confirm at once are extended by two that belong to this dialog: a click
    // on another tab and a click on Save.
    std::vector<qz::testing::ConfirmWay> ways = qz::testing::ConfirmWays();
    ways.push_back(qz::testing::MouseOnAnotherTab(IDC_CU_TAB));
    // Save checks before it asks for the destination: no "Data Destination" comes.
    ways.push_back({"mouse on Save", [](plat::DialogDriver& d, int) {
                        // The click is posted and then dispatched, so it reaches the dialog
                        // through the message queue, as a real mouse click does, with the focus
                        // still in the refused field.
                        d.PostClick(IDC_CU_SAVE);
                        plat::DispatchPending();
                    }});
    for (const auto& c : cases) {
        for (const auto& confirm : ways) {
            SCOPED_TRACE(std::string(c.value) + ", " + confirm.what);
            const size_t before = Boxes(ui).size();
            // One reply for one box; if the value were reported twice, the box count below would
            // show it.
            answers.push_back(IDOK);
            bool open = false;
            bool onField = false;
            Run(unit, [&](plat::DialogDriver& d) {
                // A valid change made before the bad value. It must not reach the comm unit
                // either, which shows that OK checks first and takes over afterwards.
                d.SetText(IDC_CU_TAG, "CHANGED");
                d.Select(IDC_CU_TAB, c.page);
                d.Focus(c.field);
                d.SetText(c.field, c.value);
                confirm.confirm(d, c.field);
                // Both conditions are needed: the focus must be in the field and its page must be
                // the open one. They are read here because the dialog no longer exists after Run.
                onField = qz::testing::OpenOnField(d, c.field) && d.Selection(IDC_CU_TAB) == c.page;
                open = d.IsOpen();
                // Cancel is clicked only on an open dialog; had the confirmation closed it by
                // mistake, the expectations below report that instead.
                if (open) d.Click(IDCANCEL);
            });
            EXPECT_TRUE(open);
            EXPECT_TRUE(onField);
            const auto boxes = Boxes(ui);
            ASSERT_EQ(boxes.size(), before + 1);
            EXPECT_EQ(boxes.back(), c.message);
            EXPECT_EQ(unit->GetTagNo(), "BEFORE");
            EXPECT_EQ(unit->GetPcBusAddress(), 17);
            EXPECT_EQ(unit->GetBusTimeOut(), 2000);
            EXPECT_EQ(unit->GetBusTimeRed(), 1000);
        }
    }
}

// A value refused on leaving its field, then the field hidden by its switch or corrected: the
// first click on another page changes it, and OK closes and takes what the dialog then shows (a
// time-out for outputs the box hides is 0). Every field of the dialog a switch hides, and each
// refused field corrected. (A click on the switch leaves the refused field once more: it is told
// again.)
TEST_F(CommUnitDlgTest, ARefusedFieldHiddenOrCorrectedLeavesTheTabsAndOkWorking) {
    using namespace commUnit;
    // Each case is either hidden by a switch or corrected by a typed value, never both. The
    // function reads the affected value from the comm unit after OK, so different fields share one
    // check.
    const struct {
        const char* what;
        int page;
        int field;
        const char* refused;
        const char* message;
        int sw;               // the switch that hides the field, else 0
        const char* correct;  // the value typed in its place, else none
        int otherPage;
        std::function<int(CModul0&)> value;
        int expected;
    } cases[] = {
        {"time-out for outputs, box unchecked", 4, IDC_CU_TIMEOUT_OUT, "99999",
         "Please enter an integer between 0 and 60000.", IDC_CU_OUTPUT_TIMEOUT, nullptr, 3,
         [](CModul0& u) { return u.GetBusTimeOut(); }, 0},
        {"time-out for outputs, corrected", 4, IDC_CU_TIMEOUT_OUT, "99999",
         "Please enter an integer between 0 and 60000.", 0, "3000", 3,
         [](CModul0& u) { return u.GetBusTimeOut(); }, 3000},
        {"service-bus address, corrected", 3, IDC_CU_SERVICE_BUS, "0", "Please enter a number between 1 and 119.", 0,
         "42", 4, [](CModul0& u) { return u.GetPcBusAddress(); }, 42},
        {"fieldbus address, corrected", 4, IDC_CU_BUS_ADDRESS, "0", "Please enter a number between 1 and 126.", 0,
         "33", 3, [](CModul0& u) { return int(u.GetBkParameter1()->GetBusAddress()); }, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The station belongs to the fixture and outlives the case, so it is emptied before a new
        // comm unit is built in it. Pointers to the earlier unit must not be used after this.
        station.DeleteAll();
        CModul0* unit = BuildStation(station, 8105, FALSE);
        // Switches the output time-out on, which makes its field visible and lets the click on the
        // switch turn it off.
        unit->SetBusTimeOut(2000);
        const size_t before = Boxes(ui).size();
        bool hidden = false;
        int page = -1;
        bool closed = false;
        Run(unit, [&](plat::DialogDriver& d) {
            d.Select(IDC_CU_TAB, c.page);
            d.Focus(c.field);
            d.SetText(c.field, c.refused);
            ui.AnswerMessageBox(IDOK);
            d.Focus(IDC_CU_TAB);  // refused: the focus comes back
            if (c.sw != 0) {
                // Clicking the switch takes the focus out of the refused field a second time, so a
                // second box comes up and needs its own reply.
                ui.AnswerMessageBox(IDOK);
                d.Click(c.sw);
                hidden = !d.IsVisible(c.field);
            } else {
                // The text is replaced while the focus is still in the field, so no check runs
                // until the page change, and that one then finds a valid value.
                d.SetText(c.field, c.correct);
            }
            d.Select(IDC_CU_TAB, c.otherPage);
            page = d.Selection(IDC_CU_TAB);
            d.Click(IDOK);
            closed = !d.IsOpen();
            // A dialog that stayed open is cancelled so that the modal loop ends and the test can
            // report the failure.
            if (!closed) d.Click(IDCANCEL);
        });
        EXPECT_EQ(hidden, c.sw != 0);
        EXPECT_EQ(page, c.otherPage);
        EXPECT_TRUE(closed);
        const auto boxes = Boxes(ui);
        // With a switch there are two boxes, one for leaving the field and one for the click; a
        // corrected field raises only the first.
        EXPECT_EQ(boxes.size(), before + (c.sw != 0 ? 2 : 1));
        // Only the boxes of this case are compared, from the index noted before the run, and each
        // must carry the message of the field's own range.
        for (size_t i = before; i < boxes.size(); ++i) EXPECT_EQ(boxes[i], c.message);
        EXPECT_EQ(c.value(*unit), c.expected);
    }
}

TEST_F(CommUnitDlgTest, SpinStepsFollowTheTenMillisecondGrid) {
    using namespace commUnit;
    // A step goes to the next multiple of 10 and does not simply add 10: 1005 becomes 1010 upwards
    // and 1000 downwards, not 1015 or 995. Two steps from 1000 give 1020, and at the upper limit
    // 60000 the value stays.
    const struct {
        const char* value;
        int steps;  // positive: up
        const char* shown;
    } cases[] = {
        {"1005", 1, "1010"},
        {"1005", -1, "1000"},
        {"1000", 2, "1020"},
        {"10", -1, "0"},
        {"60000", 1, "60000"},
        {"20", -1, "10"},
    };
    CModul0* unit = BuildStation(station, 8105, FALSE);
    unit->SetBusTimeOut(2000);
    Run(unit, [&](plat::DialogDriver& d) {
        d.Select(IDC_CU_TAB, 4);
        for (const auto& c : cases) {
            // The start value is set anew for every case, so the steps of one case do not add to
            // those of the next.
            d.SetText(IDC_CU_TIMEOUT_OUT, c.value);
            d.Spin(IDC_CU_TIMEOUT_OUT_SPIN, c.steps);
            EXPECT_EQ(d.Text(IDC_CU_TIMEOUT_OUT), c.shown) << c.value << " " << c.steps;
        }
        d.Click(IDCANCEL);
    });
}

TEST_F(CommUnitDlgTest, AModbusTcpUnitShowsItsIpAddressWithTheFirstOctetAtMost224) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8111, FALSE);
    Run(unit, [&](plat::DialogDriver& d) {
        d.Select(IDC_CU_TAB, 4);
        EXPECT_TRUE(d.IsVisible(IDC_CU_IP));
        EXPECT_FALSE(d.IsVisible(IDC_CU_BUS_ADDRESS));
        EXPECT_FALSE(d.IsVisible(IDC_CU_DP_PARAMETER));
        d.SetText(IDC_CU_IP, "230.1.2.3");
        // Read back before the focus moves or OK is clicked, so the limit applies as soon as the
        // address is entered.
        EXPECT_EQ(d.Text(IDC_CU_IP), "224.1.2.3");
        d.Click(IDOK);
    });
    // MAKEIPADDRESS puts the first octet into the highest byte, so the expected number is
    // 0xE0010203.
    EXPECT_EQ(unit->GetBkParameter1()->GetIpAddress(), MAKEIPADDRESS(224, 1, 2, 3));
    EXPECT_EQ(unit->GetTyp(), 8111) << "Modbus TCP keeps its code";
}

TEST_F(CommUnitDlgTest, OkWithNothingChangedWritesNothingButChecksTheStation) {
    // The module added here carries the numbers that take the station over its power budget, which
    // is what raises the one expected box.
    CModul0* unit = BuildStation(station, 8105, FALSE, {{3, 0.5f, 60.0f}});
    unit->SetBackplaneType(2);
    unit->SetPowerSupplyType(1);
    unit->SetSlotCount(24);
    unit->SetPowerCode(1);
    // The setters above count as changes. The mark is cleared so that a modified comm unit after
    // OK could only come from the dialog.
    unit->ClearModified();
    answers.push_back(IDOK);
    EXPECT_EQ(Run(unit, [](plat::DialogDriver& d) { d.Click(IDOK); }), IDOK);
    EXPECT_FALSE(unit->IsModified());
    // With nothing changed, no view is told to refresh and no window title is set, although OK ran
    // its checks.
    EXPECT_TRUE(scope.main.sent.empty());
    EXPECT_TRUE(scope.host.titles.empty());
    ASSERT_EQ(Boxes(ui).size(), 1u) << "the power budget is checked";
    EXPECT_NE(Boxes(ui)[0].find("exceeds its limit"), std::string::npos);
}

// Two runs on one comm unit: the first changes only the project name, the second only the TAG.
// Both values are stored, but only the TAG leads to a message and a new title.
TEST_F(CommUnitDlgTest, ATagChangeRefreshesTheViewsAndRenamesTheWindowOtherChangesDoNot) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    Run(unit, [](plat::DialogDriver& d) {
        d.SetText(IDC_CU_PROJECT, "Hall 2");
        d.Click(IDOK);
    });
    EXPECT_EQ(unit->GetProjectName(), "Hall 2");
    EXPECT_TRUE(unit->IsModified());
    // Both lists are still empty here, so the entries found after the second run come from the TAG
    // change alone.
    EXPECT_TRUE(scope.main.sent.empty());
    EXPECT_TRUE(scope.host.titles.empty());
    Run(unit, [](plat::DialogDriver& d) {
        d.SetText(IDC_CU_TAG, "FT-101");
        d.Click(IDOK);
    });
    EXPECT_EQ(unit->GetTagNo(), "FT-101");
    // The comparison with a list of one entry also proves that the message is sent once, with the
    // comm unit as lParam.
    EXPECT_EQ(scope.main.sent, (std::vector<Sent>{{WM_USER + 9, 0, reinterpret_cast<LPARAM>(unit)}}));
    EXPECT_EQ(scope.host.titles, (std::vector<std::string>{"MMI-Qel/Zun Remote I/O:"}));
}

TEST_F(CommUnitDlgTest, OkWritesTheFieldsIntoTheCommUnitAndTheStation) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    // The time-out must start above 0 so that the box is checked; the click further down then
    // switches it off. Starting from 0, the same click would switch it on.
    unit->SetBusTimeOut(2000);
    Run(unit, [](plat::DialogDriver& d) {
        d.SetText(IDC_CU_MODULE_DATA, "Hall 2 coupler");
        d.Select(IDC_CU_TAB, 3);
        d.SetText(IDC_CU_SERVICE_BUS, "42");
        d.Select(IDC_CU_TAB, 4);
        d.SetText(IDC_CU_BUS_ADDRESS, "33");
        d.Click(IDC_CU_OUTPUT_TIMEOUT);  // off: the time-out becomes 0 whatever the field holds
        d.Select(IDC_CU_TAB, 2);
        d.SetText(IDC_CU_TIMEOUT_RED, "1500");
        d.Click(IDOK);
    });
    EXPECT_EQ(unit->GetDeviceDescription(), "Hall 2 coupler");
    EXPECT_EQ(unit->GetPcBusAddress(), 42);
    // The service-bus address is kept in two places, the comm unit and its station, and OK has to
    // write both so that they agree.
    EXPECT_EQ(station.GetServiceBusAddress(), 42);
    EXPECT_EQ(unit->GetBkParameter1()->GetBusAddress(), 33);
    EXPECT_EQ(unit->GetBusTimeOut(), 0);
    EXPECT_EQ(unit->GetBusTimeRed(), 1500);
    EXPECT_EQ(unit->GetBkParameter1()->GetStatus(), 1);
}

TEST_F(CommUnitDlgTest, TheNewTypeCodeFollowsLineBusAndFirmwareMode) {
    using namespace commUnit;
    // The firmware mode moves a code only between 8103 and 8105, or between 8203 and 8205. The
    // codes ending in 07 and 11 stay the same in either mode, so a Modbus unit is not turned into
    // another bus type.
    const struct {
        int typ;
        BOOL zun;
        BOOL fw6;
        int expected;
    } cases[] = {
        {8103, FALSE, FALSE, 8103},
        {8103, FALSE, TRUE, 8105},
        {8105, FALSE, FALSE, 8103},
        {8107, FALSE, FALSE, 8107},
        {8107, FALSE, TRUE, 8107},
        {8111, FALSE, TRUE, 8111},
        {8203, TRUE, TRUE, 8205},
        {8205, TRUE, FALSE, 8203},
        {8207, TRUE, FALSE, 8207},
        {8207, TRUE, TRUE, 8207},
        {8211, TRUE, FALSE, 8211},
    };
    for (const auto& c : cases) {
        // NewTypeCode is called without a dialog object; its result depends on the three arguments
        // alone.
        EXPECT_EQ(CCommUnitDlg::NewTypeCode(c.typ, c.zun, c.fw6), c.expected) << c.typ << " fw6 " << c.fw6;
    }
    // A Modbus Qel unit without the firmware-6 mode stays a Modbus unit after OK.
    CModul0* unit = BuildStation(station, 8107, FALSE);
    // The project name is changed so that OK has something to write; the type code is then checked
    // after a real run and not only by the function.
    Run(unit, [](plat::DialogDriver& d) {
        d.SetText(IDC_CU_PROJECT, "x");
        d.Click(IDOK);
    });
    EXPECT_EQ(unit->GetTyp(), 8107);
}

TEST_F(CommUnitDlgTest, ChangedDpModeBitsGetOrLoseTheirRunswapMarks) {
    using namespace commUnit;
    // Insertion marks sit in the high byte and deletion marks in the low byte, each at the
    // position of its mode bit. Bit 0 switched on gives 1 << 8 = 0x100, bit 1 switched off gives
    // 0x002. Flipping a bit back removes its earlier mark and does not set the opposite one.
    const struct {
        const char* what;
        BYTE mode;   // DP mode byte before
        int marks;   // Runswap marks before: insertion << 8 | deletion
        int bit;     // the DP mode bit the user flips
        int result;  // marks after OK
    } cases[] = {
        {"bit 0 on: insertion mark", 0xE0, 0x000, 0, 0x100},
        {"bit 1 off: deletion mark", 0xE2, 0x000, 1, 0x002},
        {"bit 0 off again: its insertion mark goes", 0xE1, 0x100, 0, 0x000},
        {"bit 1 on again: its deletion mark goes", 0xE0, 0x002, 1, 0x000},
    };
    // Switched on before any dialog opens, as all cases expect the marks to be kept.
    state.SetRunswapEnabled(TRUE);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CModulList stationOfCase;
        CModul0* unit = BuildStation(stationOfCase, 8105, FALSE);
        unit->GetBkParameter1()->SetDpMode(c.mode);
        unit->SetRunswapStatus(c.marks);
        ui.OnDialog([&](plat::DialogDriver& d) {
            d.Select(IDC_CU_TAB, 4);
            // The handler for the parameter dialog is registered before its button is clicked,
            // since the click does not return until that dialog has closed.
            ui.OnDialog([&](plat::DialogDriver& dp) {
                // The controls of the mode bits have consecutive ids, so the bit number is the
                // offset from the first.
                dp.Click(IDC_DP_MODE_BIT0 + c.bit);
                dp.Click(IDOK);
            });
            d.Click(IDC_CU_DP_PARAMETER);
            // The parameter dialog's OK is followed by the OK of the comm unit dialog; the marks
            // are checked after both.
            d.Click(IDOK);
        });
        CCommUnitDlg dlg(nullptr, &stationOfCase, unit, IDOK, TRUE);
        dlg.DoModal();
        EXPECT_EQ(unit->GetRunswapStatus(), c.result);
    }
}

TEST_F(CommUnitDlgTest, HelpAsksTheMainWindowForTheUnitsTopic) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    Run(unit, [](plat::DialogDriver& d) {
        d.Click(IDC_CU_HELP);
        d.Click(IDCANCEL);
    });
    // The type code travels as wParam, which lets the main window pick the topic. The Cancel that
    // follows sends nothing more.
    EXPECT_EQ(scope.main.sent, (std::vector<Sent>{{869, 8105, 0}}));
}

// ---- OK in a project ------------------------------------------------------------------------

class CommUnitOkTest : public cutest::StandaloneTest {
protected:
    // Builds a project of two stations whose addresses differ, 5 and 6. The base set-up comes
    // first, and then the host is given the project, so the dialog can see the other station as
    // well as its own.
    void SetUp() override {
        StandaloneTest::SetUp();
        scope.host.stations = &project;
        station = project.AddNewStation();
        unit = BuildStation(*station, 8105, FALSE);
        station->SetServiceBusAddress(5);
        // The comm unit gets the same address as its station, so a change to another field does
        // not raise the question about a used address.
        unit->SetPcBusAddress(5);
        other = project.AddNewStation();
        BuildStation(*other, 8105, FALSE);
        other->SetServiceBusAddress(6);
    }
    INT_PTR Run(std::function<void(plat::DialogDriver&)> handler, int focus = IDOK) {
        ui.OnDialog(Answering(std::move(handler)));
        CCommUnitDlg dlg(nullptr, station, unit, focus, TRUE);
        const INT_PTR answer = dlg.DoModal();
        plat::DispatchPending();
        return answer;
    }
    CStationList project;
    // These pointers come from the project and the comm unit built in it; the fixture does not
    // delete them.
    CModulList* station = nullptr;
    CModulList* other = nullptr;
    CModul0* unit = nullptr;
};

TEST_F(CommUnitOkTest, AnAddressAnotherStationUsesIsAskedAbout) {
    using namespace commUnit;
    // The replies are used in this order: No for the first OK, Yes for the second.
    answers.push_back(IDNO);
    answers.push_back(IDYES);
    EXPECT_EQ(Run([](plat::DialogDriver& d) {
                  d.Select(IDC_CU_TAB, 3);
                  // The address 6 belongs to the second station. It lies within the range of 1 to
                  // 119, so only the comparison with the other station can object.
                  d.SetText(IDC_CU_SERVICE_BUS, "6");
                  d.Click(IDOK);
                  EXPECT_TRUE(d.IsOpen()) << "No keeps the dialog open";
                  // The refusal is not remembered: the same OK asks the same question again, hence
                  // two identical boxes below.
                  d.Click(IDOK);
                  EXPECT_FALSE(d.IsOpen());
              }),
              IDOK);
    EXPECT_EQ(Boxes(ui), (std::vector<std::string>{
                             "The Servicebus Address of this Comm Unit is still used by another Comm Unit. Do you want "
                             "to accept this setting?",
                             "The Servicebus Address of this Comm Unit is still used by another Comm Unit. Do you want "
                             "to accept this setting?"}));
    EXPECT_EQ(unit->GetPcBusAddress(), 6);
}

TEST_F(CommUnitOkTest, TheStoreOfferNeedsEveryCondition) {
    using namespace commUnit;
    // The first case meets every condition and is the only one with an offer. Each of the others
    // changes exactly one of them, so a missing offer points to that condition.
    const struct {
        const char* what;
        int level;
        int online;
        bool change;
        bool configChanged;
        int focus;
        bool offered;
    } cases[] = {
        {"all conditions", app::kLevelSupervisor, CModulList::kOnline, true, false, IDOK, true},
        {"monitor level", app::kLevelMonitor, CModulList::kOnline, true, false, IDOK, false},
        {"offline", app::kLevelSupervisor, CModulList::kOffline, true, false, IDOK, false},
        {"nothing changed", app::kLevelSupervisor, CModulList::kOnline, false, false, IDOK, false},
        {"configuration changed", app::kLevelSupervisor, CModulList::kOnline, true, true, IDOK, false},
        {"another focus", app::kLevelSupervisor, CModulList::kOnline, true, false, IDC_CU_TAG, false},
    };
    // The main window stores the comm unit as asked.
    scope.main.answer = [](const plat::SentMessage& m) { return LRESULT(m.message == WM_USER + 15 ? 1 : 0); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorded messages and commands pile up, so they are emptied before each case;
        // otherwise the offer of the first case would be found in the later ones.
        scope.main.sent.clear();
        scope.host.commandsF1.clear();
        // The access level is kept in a program-wide session, so every case sets it and does not
        // rely on the one before.
        app::g_userSession.Get().SetAccessLevel(c.level);
        station->SetOnlineState(c.online);
        if (c.configChanged) station->SetConfigChanged();
        if (c.offered) answers.push_back(IDYES);
        const size_t before = Boxes(ui).size();
        Run(
            [&](plat::DialogDriver& d) {
                // The text of the case doubles as project name. It is different each time, so it
                // is a real change even though all cases work on the same comm unit.
                if (c.change) d.SetText(IDC_CU_PROJECT, c.what);
                d.Click(IDOK);
            },
            c.focus);
        EXPECT_EQ(Boxes(ui).size(), before + (c.offered ? 1 : 0));
        if (c.offered) {
            EXPECT_EQ(Boxes(ui).back(),
                      "The parameters of the module have been changed! Would you like to save these changes in the "
                      "Comm Unit?");
            // After Yes the comm unit is sent to the main window exactly once, and the host gets
            // one command for its station.
            EXPECT_EQ(scope.main.Of(WM_USER + 15), (std::vector<Sent>{{WM_USER + 15, 0, reinterpret_cast<LPARAM>(unit)}}));
            EXPECT_EQ(scope.host.commandsF1, (std::vector<CModulList*>{station}));
            EXPECT_EQ(station->GetUnitAddress(), 5);
        } else {
            EXPECT_TRUE(scope.main.Of(WM_USER + 15).empty());
        }
        // The station is shared by all cases; its change marks are cleared here so that the next
        // case starts without them.
        station->ClearModified();
    }
}

// ---- Save --------------------------------------------------------------------------------------

class CommUnitSaveTest : public CommUnitDlgTest {
protected:
    // The definition file is looked for in the Windows folder, which is redirected to a temporary
    // folder. The process id in its name keeps test programs that run at the same time apart. The
    // path must end with a slash, as it is passed on as a prefix.
    void SetUp() override {
        CommUnitDlgTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("cudlg-save-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        CMirexFile::SetWindowsDir(CString(dir.string().c_str()) + "/");
    }
    // The redirection is taken back before the folder is deleted, so that no path to a deleted
    // folder stays set; the base class is taken down last.
    void TearDown() override {
        CMirexFile::SetWindowsDir("");
        std::filesystem::remove_all(dir);
        CommUnitDlgTest::TearDown();
    }
    // Opened in binary mode so that line ends come back unchanged, which the byte-for-byte
    // comparison of the damaged file needs. A file that does not exist gives an empty string.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Save with the destination chosen (its radio button), the dialog left by Cancel.
    void Save(CModul0* unit, int destination, std::function<void()> more = {}) {
        using namespace commUnit;
        ui.OnDialog([&](plat::DialogDriver& d) {
            // Save opens the destination dialog while its click is still running, so the inner
            // handler has to be registered before that click.
            ui.OnDialog([&](plat::DialogDriver& dest) {
                EXPECT_EQ(dest.Caption(), "Data Destination");
                dest.Click(destination);
                dest.Click(IDOK);
            });
            // Further handlers and replies are queued here, after the one for the destination and
            // still ahead of the click that needs them.
            if (more) more();
            d.Click(IDC_CU_SAVE);
            EXPECT_TRUE(d.IsOpen()) << "Save keeps the dialog open";
            // Left by Cancel, so whatever was written or sent came from Save and not from OK.
            d.Click(IDCANCEL);
        });
        CCommUnitDlg dlg(nullptr, &station, unit, IDOK, TRUE);
        dlg.DoModal();
    }
    std::filesystem::path dir;
};

TEST_F(CommUnitSaveTest, DeviceDataWritesTheModuleFile) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    unit->SetTagNo("FT-7");
    const std::filesystem::path file = dir / "unit.m8x";
    Save(unit, IDC_DEST_DEVICE_DATA, [&] {
        ui.OnFileDialog([&](plat::FileDialogDriver& f) {
            // The request must be for a save dialog and not for an open dialog.
            EXPECT_FALSE(f.Request().open);
            EXPECT_EQ(f.Request().defaultExt, "m8x");
            EXPECT_EQ(f.Request().fileName, "*.m8x");
            f.Answer(file.string().c_str());
        });
    });
    const std::string text = Read(file);
    // A module file names its section after the device description, while the definition file uses
    // the kind text of the comm unit.
    EXPECT_NE(text.find("[" + unit->GetDeviceDescription().Str() + "]"), std::string::npos) << text;
    EXPECT_NE(text.find("FT-7"), std::string::npos) << text;
}

TEST_F(CommUnitSaveTest, DefaultDataKeepsTheOtherSectionsOfTheDefinitionFile) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    unit->SetTagNo("DEF-1");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before Save reads it.
    std::ofstream(dir / "qnet.def") << "[Other Kind]\r\nTAG-No.=kept\r\n";
    Save(unit, IDC_DEST_DEFAULT_DATA);
    const std::string text = Read(dir / "qnet.def");
    EXPECT_NE(text.find("[Other Kind]"), std::string::npos) << text;
    EXPECT_NE(text.find("kept"), std::string::npos) << text;
    EXPECT_NE(text.find("[" + unit->GetKindText().Str() + "]"), std::string::npos) << text;
    EXPECT_NE(text.find("DEF-1"), std::string::npos) << text;
}

// A definition file that is there but cannot be read (here a folder of that name) is not written
// over: the read error is the one message, and no write is tried.
TEST_F(CommUnitSaveTest, ADefinitionFileThatCannotBeReadIsNotWrittenOver) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    // A folder in place of the file makes opening it fail. The inner folder gives it content, so
    // the check at the end also shows that it was not removed and created again.
    std::filesystem::create_directories(dir / "qnet.def" / "kept");
    Save(unit, IDC_DEST_DEFAULT_DATA, [&] { ui.AnswerMessageBox(IDOK); });
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("qnet.def could not be opened"), std::string::npos) << boxes[0];
    EXPECT_TRUE(std::filesystem::is_directory(dir / "qnet.def" / "kept"));
}

// A definition file with a section twice is not written over: the message names the file and
// the place, and no write is tried.
TEST_F(CommUnitSaveTest, ADamagedDefinitionFileIsNamedAndNotWrittenOver) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    // The section name stands in the first and the third line, and the message must name just
    // these two.
    const std::string damaged = "[Other Kind]\r\nTAG-No.=kept\r\n[Other Kind]\r\nTAG-No.=second\r\n";
    std::ofstream(dir / "qnet.def", std::ios::binary) << damaged;
    Save(unit, IDC_DEST_DEFAULT_DATA, [&] { ui.AnswerMessageBox(IDOK); });
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("qnet.def, section Other Kind comes twice, in line 1 and line 3"), std::string::npos)
        << boxes[0];
    // The file must be the same to the last byte, including its line ends.
    EXPECT_EQ(Read(dir / "qnet.def"), damaged);
}

// A file that cannot be written (its folder is missing) is reported with its path and the
// system's reason; nothing is written and the dialog stays open for another choice.
TEST_F(CommUnitSaveTest, AFileThatCannotBeWrittenIsReportedAndTheDialogStaysOpen) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    // The folder "missing" is not created anywhere, so the system refuses the new file with
    // ENOENT.
    const std::filesystem::path file = dir / "missing" / "unit.m8x";
    Save(unit, IDC_DEST_DEVICE_DATA, [&] {
        ui.OnFileDialog([&](plat::FileDialogDriver& f) { f.Answer(file.string().c_str()); });
        ui.AnswerMessageBox(IDOK);
    });
    const auto boxes = Boxes(ui);
    ASSERT_EQ(boxes.size(), 1u);
    // The message must contain the full path, not just the file name, so that the user can tell
    // which folder is meant.
    EXPECT_NE(boxes[0].find(file.string()), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(std::strerror(ENOENT)), std::string::npos) << boxes[0];  // in the user's language
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The comm unit is a choice only while the station is online.
TEST_F(CommUnitSaveTest, CommUnitDownloadsIt) {
    using namespace commUnit;
    CModul0* unit = BuildStation(station, 8105, FALSE);
    station.SetOnlineState(CModulList::kOnline);
    Save(unit, IDC_DEST_COMM_UNIT);
    // Save uses the same message as the offer after OK, but here the user has chosen the
    // destination and no further question comes.
    EXPECT_EQ(scope.main.Of(WM_USER + 15), (std::vector<Sent>{{WM_USER + 15, 0, reinterpret_cast<LPARAM>(unit)}}));
}

// ---- in the test frame ----------------------------------------------------------------------

class CommUnitFrameTest : public cutest::FrameTest {
protected:
    // The station of the frame's instance: its comm unit's parameters are in the store.
    CModul0* Build(int typ) {
        CModul0* unit = BuildStation(station, typ, FALSE);
        // The comm unit is written into the store first, so the dialog starts from parameters that
        // exist there. Tests that need a failing store may set that only after this step, which
        // expects success.
        EXPECT_EQ(unit->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        // The change mark and the journal are cleared so that both later show only what the dialog
        // did.
        unit->ClearModified();
        Store().ClearJournal();
        return unit;
    }
    INT_PTR Run(CModul0* unit, std::function<void(plat::DialogDriver&)> handler) {
        ui.OnDialog(Answering(std::move(handler)));
        CCommUnitDlg dlg(nullptr, &station, unit, IDOK, TRUE);
        const INT_PTR answer = dlg.DoModal();
        plat::DispatchPending();
        return answer;
    }
    CModulList station;
};

TEST_F(CommUnitFrameTest, OkWritesTheCommUnitIntoTheStoreAndTheAddressStaysTheFrames) {
    using namespace commUnit;
    CModul0* unit = Build(8105);
    Run(unit, [](plat::DialogDriver& d) {
        d.Select(IDC_CU_TAB, 4);
        EXPECT_EQ(d.Items(IDC_CU_TAB)[4], "Profibus");
        // The frame owns the bus address: it is shown but takes no typing.
        EXPECT_TRUE(d.IsReadOnly(IDC_CU_BUS_ADDRESS));
        EXPECT_FALSE(d.IsReadOnly(IDC_CU_TAG));
        d.SetText(IDC_CU_PROJECT, "Hall 3");
        d.Click(IDOK);
    });
    const auto value = Store().Value(Id(), "B01Project Name");
    // Ends the test when the parameter is absent, since the next step reads the value without a
    // further check.
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(std::string(_bstr_t(value->bstrVal).Utf8()), "Hall 3");
    EXPECT_FALSE(unit->IsModified()) << "written";
}

TEST_F(CommUnitFrameTest, AFailedStoreWriteIsReportedAndTheUnitStaysModified) {
    using namespace commUnit;
    CModul0* unit = Build(8105);
    // Set only after Build, which needs a working store. Both the writing of lists and the single
    // write are made to fail, so the dialog has no other way to get its data in.
    Store().FailLists();
    Store().Answer("WriteParameterInfo", "", 0, E_FAIL);
    answers.push_back(IDOK);
    Run(unit, [](plat::DialogDriver& d) {
        d.SetText(IDC_CU_TAG, "FRAME-2");
        d.Click(IDOK);
    });
    ASSERT_EQ(Boxes(ui).size(), 1u);
    EXPECT_NE(Boxes(ui)[0].find("couldn't be written into the database"), std::string::npos) << Boxes(ui)[0];
    // The comm unit keeps its change mark, so the data does not pass for stored after a failed
    // write.
    EXPECT_TRUE(unit->IsModified());
}

TEST_F(CommUnitFrameTest, AnOnlineApplicationDownloadsAndReportsAFailedDownload) {
    using namespace commUnit;
    CModul0* unit = Build(8105);
    unit->SetFileVersion("S6.8");
    // An online application is what makes OK go on to the device after the store.
    state.SetFdtApplication(0x04);
    Channel().Answer("", 0, E_FAIL);
    answers = {IDOK, IDOK};  // the channel's communication error, then the dialog's message
    Run(unit, [](plat::DialogDriver& d) {
        d.SetText(IDC_CU_PROJECT, "online");
        d.Click(IDOK);
    });
    const auto boxes = Boxes(ui);
    ASSERT_FALSE(boxes.empty());
    // The dialog's own message comes after the one from the channel, so the last box is compared.
    EXPECT_EQ(boxes.back(),
              "The data couldn't be stored in the Comm Unit. Please reload the entire station data after solving the "
              "problem !");
}

// Under a frame the device functions are shown read-only while an application that holds the
// station's data runs (an online one or the value 1) or the comm unit's or the station's data are
// locked; the configuration application may change them.
TEST_F(CommUnitFrameTest, TheDeviceFunctionsAreReadOnlyUnderAnOnlineApplicationOrALock) {
    using namespace commUnit;
    // The application is a set of bits. 0x02 alone leaves the functions open, but 0x03 does not,
    // because the bit 0x01 in it is enough to make them read-only. The two lock cases use 0x02, so
    // only the lock can be the cause.
    const struct {
        const char* what;
        int application;
        int unitLocked;
        int stationLocked;
        bool readOnly;
    } cases[] = {
        {"configuration", 0x02, 0, 0, false},   {"parameterize", 0x04, 0, 0, true}, {"diagnosis", 0x08, 0, 0, true},
        {"application value 1", 0x01, 0, 0, true}, {"value 1 with configuration", 0x03, 0, 0, true},
        {"observe", 0x20, 0, 0, true},          {"force", 0x80, 0, 0, true},        {"comm unit locked", 0x02, 1, 0, true},
        {"station locked", 0x02, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CModulList stationOfCase;
        CModul0* unit = BuildStation(stationOfCase, 8105, FALSE);
        // Adding 0 leaves the data unlocked, so the same two calls serve the cases with and
        // without a lock.
        unit->AddDataLocked(c.unitLocked);
        stationOfCase.AddDataLocked(c.stationLocked);
        state.SetFdtApplication(c.application);
        // Proves that the inner handler ran; if the functions dialog did not open, its expectation
        // would be skipped without a failure.
        bool seen = false;
        ui.OnDialog([&](plat::DialogDriver& d) {
            ui.OnDialog([&](plat::DialogDriver& functions) {
                seen = true;
                EXPECT_EQ(functions.IsEnabled(IDC_FW_BOX0), !c.readOnly);
                functions.Click(IDCANCEL);
            });
            d.Click(IDC_CU_EXTENDED);
            d.Click(IDCANCEL);
        });
        CCommUnitDlg dlg(nullptr, &stationOfCase, unit, IDOK, TRUE);
        dlg.DoModal();
        EXPECT_TRUE(seen);
    }
}

// Under an online application OK applies every field to the comm unit (the new type code of a
// station not in firmware-6 mode among them), writes it into the store and only then downloads
// it: every record reaches the device while the store already holds the new values.
TEST_F(CommUnitFrameTest, OkWritesTheAppliedUnitIntoTheStoreBeforeItIsDownloaded) {
    using namespace commUnit;
    CModul0* unit = Build(8105);
    unit->SetFileVersion("S6.8");
    state.SetFdtApplication(0x04);
    // The device answers reads with empty sections and notes, for each record written, what the
    // store held for the project name at that moment.
    struct Watcher : qz::testing::Dpv1Device {
        // A callback, as the device itself has no access to the store of the test; it is asked at
        // the moment of each write.
        std::function<std::string()> storedProject;
        std::vector<std::string> seen;
        // Answers with 64 bytes that begin with slot and index, the same layout Section builds, so
        // each read gets a section that names its own place.
        HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) override {
            data.assign(64, 0);
            data[0] = uint8_t(slot);
            data[1] = uint8_t(index);
            return S_OK;
        }
        HRESULT WriteRecord(int slot, int index, const std::vector<uint8_t>&) override {
            // Notes one text per record, such as "0/0 Hall 4". A download ahead of the store write
            // would leave the old name or "-" in it.
            seen.push_back(std::to_string(slot) + "/" + std::to_string(index) + " " + storedProject());
            return S_OK;
        }
    } device;
    device.storedProject = [&] {
        const auto value = Store().Value(Id(), "B01Project Name");
        // A parameter that is absent or not a string gives "-", which cannot be mistaken for the
        // expected name.
        return value && value->vt == VT_BSTR ? std::string(_bstr_t(value->bstrVal).Utf8()) : std::string("-");
    };
    Channel().SetDevice(&device);
    Run(unit, [](plat::DialogDriver& d) {
        d.SetText(IDC_CU_TAG, "ORDER-1");
        d.SetText(IDC_CU_PROJECT, "Hall 4");
        d.Click(IDOK);
    });
    // The device is a local object, so the channel has to let go of it before the test ends.
    Channel().SetDevice(nullptr);
    EXPECT_TRUE(Boxes(ui).empty()) << ::testing::PrintToString(Boxes(ui));

    // The store: the comm unit's common and own parameters, each list with the applied values.
    const std::vector<std::string> writes = Store().JournalLines("WriteList");
    // An assertion, because the checks below read the first and the second entry by index.
    ASSERT_EQ(writes.size(), 2u) << ::testing::PrintToString(Store().JournalLines());
    for (const std::string& line : writes) {
        EXPECT_NE(line.find("B01TagNo=VT_BSTR \"ORDER-1\""), std::string::npos) << line;
        EXPECT_NE(line.find("-> 0x00000000"), std::string::npos) << line;
    }
    // Built as 8105 and stored as 8103: without firmware-6 mode OK gives the unit its new type
    // code before the store is written, not afterwards.
    EXPECT_NE(writes[0].find("B01Device=VT_I2 8103"), std::string::npos) << writes[0];
    EXPECT_NE(writes[1].find("B01Project Name=VT_BSTR \"Hall 4\""), std::string::npos) << writes[1];
    // The journal was cleared in Build, so this total covers the whole run of the dialog.
    EXPECT_EQ(Store().JournalLines().size(), writes.size()) << "nothing else is written";
    EXPECT_FALSE(unit->IsModified());

    // The download: the comm unit's records, each after the store write.
    ASSERT_FALSE(device.seen.empty());
    EXPECT_EQ(device.seen.front(), "0/0 Hall 4");
    // The part from the first blank on is the name the store held. Slot and index contain no
    // blank, so the cut is the same for every record.
    for (const std::string& record : device.seen) EXPECT_EQ(record.substr(record.find(' ')), " Hall 4") << record;
}

// A section of 64 zero bytes with its slot and index and the bytes given by position.
std::vector<uint8_t> Section(uint8_t slot, uint8_t index, std::initializer_list<std::pair<int, uint8_t>> bytes) {
    std::vector<uint8_t> s(64, 0);
    s[0] = slot;
    s[1] = index;
    // Positions count from the start of the section, so the data after slot and index begins at 2.
    // They must be below 64, as the access by index does not check them.
    for (const auto& [at, value] : bytes) s[size_t(at)] = value;
    return s;
}

TEST_F(CommUnitFrameTest, TheIdentificationReadShowsTheDevicesValuesAndKeepsTheUsersSettings) {
    using namespace commUnit;
    CModul0* unit = Build(8105);
    unit->SetTagNo("USER-TAG");
    unit->SetProjectName("Mine");
    // Starts without a serial number, so the one shown later can only have come from the device.
    unit->SetIdentValue1(-1);
    state.SetFdtApplication(0x04);
    Channel().SetRecord(0, 0, Section(0, 0, {{2, 'P'}, {35, 5}, {38, 0x18}, {52, 2}, {39, 0x10}, {47, 3}}));
    Channel().SetRecord(0, 1, Section(0, 1, {{2, 9}, {12, 6}, {13, 8}}));
    Channel().SetRecord(49, 0, Section(0x31, 0, {}));
    // Bytes 6 to 9 form the serial number with the highest byte first: 12 00 00 78. The pairs
    // before and after give the version texts: 01 10 reads as 1.10, 06 1A as 6.1A and 0B 02 as
    // b.02.
    Channel().SetRecord(49, 1,
                        Section(0x31, 1, {{2, 0x0B}, {3, 0x02}, {4, 0x01}, {5, 0x10}, {6, 0x12}, {9, 0x78}, {14, 0x06}, {15, 0x1A}}));
    Run(unit, [](plat::DialogDriver& d) {
        // The TAG and the project name stay as the user set them, although the identification has
        // been read from the device by now.
        EXPECT_EQ(d.Text(IDC_CU_TAG), "USER-TAG");
        EXPECT_EQ(d.Text(IDC_CU_PROJECT), "Mine");
        EXPECT_EQ(d.Text(IDC_CU_SERIAL_NO), "301990008") << "0x12000078 as the device reports it";
        EXPECT_EQ(d.Text(IDC_CU_HW_INDEX), "1.10");
        EXPECT_EQ(d.Text(IDC_CU_FIRMWARE_EXT), "6.1A");
        EXPECT_EQ(d.Text(IDC_CU_FIRMWARE_INT), "b.02");
        EXPECT_EQ(d.Text(IDC_CU_REVISION), "3");
        d.Click(IDCANCEL);
    });
    // The identification goes into the comm unit as soon as it is read, so it is still there after
    // Cancel, unlike changes typed into the fields.
    EXPECT_TRUE(unit->IsIdentRead());
    EXPECT_EQ(unit->GetTagNo(), "USER-TAG");
    EXPECT_EQ(unit->GetIdentValue1(), 0x12000078);
}

}  // namespace
