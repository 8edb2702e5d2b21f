// The data source and data destination dialogs: what they offer for the station they judge,
// what they preselect and the choice they answer.

#include "commUnit/DataDestinationDlg.h"
#include "dialogs/DataSourceDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"

namespace dlgs {
namespace {

using SourceDestinationTest = StandaloneTest;

// Each test queues a handler with ui.OnDialog, then calls DoModal, which runs that handler against
// the open dialog and returns the button that closed it. GetChoice is read from the dialog object
// afterwards. The station comes from the fixture and is handed to the dialogs as a pointer, so its
// online state and change flag must be set before a dialog is built. The enum names the station
// states that the first test sets up.
enum class StationState { None, Offline, Online, OnlineConfigChanged };

TEST_F(SourceDestinationTest, TheCommUnitIsOfferedForAnOnlineStationOnly) {
    using namespace dialogs;
    using namespace commUnit;
    // The last row separates the two dialogs: a changed configuration still lets the user read
    // from the comm unit, but no longer write to it.
    struct Case {
        const char* name;
        StationState station;
        bool sourceOffers;
        bool destinationOffers;
    } const cases[] = {
        {"no station", StationState::None, false, false},
        {"offline", StationState::Offline, false, false},
        {"online", StationState::Online, true, true},
        {"online, configuration changed", StationState::OnlineConfigChanged, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        station.SetOnlineState(c.station == StationState::Offline || c.station == StationState::None
                                   ? CModulList::kOffline
                                   : CModulList::kOnline);
        // The same station serves every pass, so both the online state and the change flag are set
        // anew for each row and nothing carries over from the row before.
        if (c.station == StationState::OnlineConfigChanged) station.SetConfigChanged(); else station.ClearModified();
        // A null pointer is how the dialogs are told that there is no station; both must open and
        // answer normally with it.
        CModulList* judged = c.station == StationState::None ? nullptr : &station;

        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "Data Source");
            EXPECT_EQ(d.IsEnabled(IDC_SOURCE_COMM_UNIT), c.sourceOffers);
            // The source dialog preselects the file even when the comm unit is on offer, so OK
            // alone answers kFile in all four rows.
            EXPECT_EQ(d.Checked(IDC_SOURCE_FILE), BST_CHECKED);
            d.Click(IDOK);
        });
        CDataSourceDlg source(nullptr, judged);
        EXPECT_EQ(source.DoModal(), IDOK);
        EXPECT_EQ(source.GetChoice(), CDataSourceDlg::kFile);

        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "Data Destination");
            EXPECT_EQ(d.IsEnabled(IDC_DEST_COMM_UNIT), c.destinationOffers);
            // Here the preselection follows the offer: online and unchanged gives the comm unit,
            // while the other three rows fall back to device data.
            EXPECT_EQ(d.Checked(IDC_DEST_COMM_UNIT), c.destinationOffers ? BST_CHECKED : BST_UNCHECKED);
            EXPECT_EQ(d.Checked(IDC_DEST_DEVICE_DATA), c.destinationOffers ? BST_UNCHECKED : BST_CHECKED);
            d.Click(IDOK);
        });
        CDataDestinationDlg destination(nullptr, judged);
        EXPECT_EQ(destination.DoModal(), IDOK);
        EXPECT_EQ(destination.GetChoice(), c.destinationOffers ? CDataDestinationDlg::kCommUnit
                                                               : CDataDestinationDlg::kDeviceData);
    }
}

// The choice is the button's id minus 1090: "default data", first on the screen, is 2; the
// three buttons are one group although a text stands between them.
TEST_F(SourceDestinationTest, TheChoicesAreTheIdsMinus1090) {
    using namespace dialogs;
    using namespace commUnit;
    // Without an online station the comm unit button would be disabled and the third id could not
    // be chosen.
    GoOnline();
    for (int id : {IDC_DEST_DEFAULT_DATA, IDC_DEST_DEVICE_DATA, IDC_DEST_COMM_UNIT}) {
        ui.OnDialog([&](plat::DialogDriver& d) {
            d.Click(id);
            int checked = 0;
            for (int other : {IDC_DEST_DEFAULT_DATA, IDC_DEST_DEVICE_DATA, IDC_DEST_COMM_UNIT}) {
                checked += d.Checked(other) == BST_CHECKED ? 1 : 0;
            }
            // Exactly one button may stay checked after the click, which shows that choosing one
            // clears the one preselected before.
            EXPECT_EQ(checked, 1);
            d.Click(IDOK);
        });
        CDataDestinationDlg destination(nullptr, &station);
        EXPECT_EQ(destination.DoModal(), IDOK);
        EXPECT_EQ(destination.GetChoice(), id - 1090);
    }
    // The file is preselected in the source dialog, so the comm unit has to be clicked to reach
    // the other answer.
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.Click(IDC_SOURCE_COMM_UNIT);
        d.Click(IDOK);
    });
    CDataSourceDlg source(nullptr, &station);
    EXPECT_EQ(source.DoModal(), IDOK);
    EXPECT_EQ(source.GetChoice(), CDataSourceDlg::kCommUnit);

    ui.OnDialog([&](plat::DialogDriver& d) { d.Click(IDCANCEL); });
    CDataDestinationDlg cancelled(nullptr, &station);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

// Writes a picture of each dialog to the output folder. The checks are that the screenshots
// succeed; the dialogs are cancelled and their results ignored.
TEST_F(SourceDestinationTest, Pictures) {
    GoOnline();
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_TRUE(d.Screenshot((OutputDir() / "data-source-142.png").string()));
        d.Click(IDCANCEL);
    });
    CDataSourceDlg source(nullptr, &station);
    source.DoModal();
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_TRUE(d.Screenshot((OutputDir() / "data-destination-141.png").string()));
        d.Click(IDCANCEL);
    });
    CDataDestinationDlg destination(nullptr, &station);
    destination.DoModal();
}

}  // namespace
}  // namespace dlgs
