// Stations and the project list: ownership, navigation, the searches, service-bus addresses, the
// modified state and the project checks.
#include <string>
#include <vector>

#include "model/Station.h"
#include "model/tests/TestFamilies.h"

namespace listtest {
namespace {

// Exercises a project list of stations: its order and searches, who owns a station after removal,
// service-bus address assignment, the modified state and the checks that report through message
// boxes. Tests build stations with NewStation, which puts each new one at the head, so the
// project's order is the reverse of creation. They then query the project and compare the pointers
// or addresses it returns. GoogleTest makes a new fixture for each test, so no station carries
// over from one test to the next.
class StationTest : public ListTest {
protected:
    CStationList project;

    // A new station at the head of the project with a comm unit at the service-bus address.
    CModulList* NewStation(int serviceBusAddress, BYTE profibusAddress = 126) {
        CModulList* station = project.AddNewStation();
        POSITION pos = nullptr;
        CModul* unit = station->CreateModul(8105, pos, FALSE);
        unit->GetBkParameter1()->SetBusAddress(profibusAddress);
        // The address is held twice, by the comm unit and by the station, and both are set here so
        // that they agree.
        unit->SetPcBusAddress(serviceBusAddress);
        station->SetServiceBusAddress(serviceBusAddress);
        return station;
    }
    std::vector<int> Addresses() const {
        std::vector<int> addresses;
        // GetNextModulList moves pos on, so the loop has no step of its own; the addresses come
        // out in list order, head first.
        for (POSITION pos = project.GetHeadPosition(); pos != nullptr;) {
            addresses.push_back(project.GetNextModulList(pos)->GetServiceBusAddress());
        }
        return addresses;
    }
};

TEST_F(StationTest, NewStationsGoToTheHeadAndStartOffline) {
    CModulList* a = NewStation(1);
    CModulList* b = NewStation(2);
    EXPECT_EQ(Addresses(), (std::vector<int>{2, 1}));
    EXPECT_EQ(a->GetOnlineState(), CModulList::kOffline);
    EXPECT_EQ(project.GetNextStation(nullptr), b);
    EXPECT_EQ(project.GetNextStation(b), a);
    EXPECT_EQ(project.GetNextStation(a), b);  // after the last station: the first

    // A station that is not in the project gives nullptr instead of wrapping round to the first
    // one.
    CModulList stray;
    EXPECT_EQ(project.GetNextStation(&stray), nullptr);
    CStationList empty;
    EXPECT_EQ(empty.GetNextStation(nullptr), nullptr);
}

TEST_F(StationTest, FindStationByServiceBusOrProfibusAddress) {
    CModulList* a = NewStation(3, 5);
    CModulList* b = NewStation(4, 6);
    // b becomes a redundant pair whose second unit has PROFIBUS address 7.
    static_cast<CModul0*>(b->GetHead())->SetRedundant(1);
    POSITION pos = nullptr;
    CModul* second = b->AddModulCopy(b->GetHead(), pos, FALSE);
    second->SetIsRedundant(TRUE);
    second->GetBkParameter1()->SetBusAddress(7);
    b->SortBySlot();

    // The second argument chooses the address: 0 searches the service-bus addresses, 1 the
    // PROFIBUS addresses, and 2 finds nothing. Address 5 is therefore unknown in mode 0 but finds
    // a in mode 1.
    EXPECT_EQ(project.FindStation(3, 0), a);
    EXPECT_EQ(project.FindStation(4, 0), b);
    EXPECT_EQ(project.FindStation(5, 0), nullptr);
    EXPECT_EQ(project.FindStation(5, 1), a);
    EXPECT_EQ(project.FindStation(6, 1), b);
    EXPECT_EQ(project.FindStation(7, 1), b);
    EXPECT_EQ(project.FindStation(0x107, 1), b);  // the low byte counts
    EXPECT_EQ(project.FindStation(8, 1), nullptr);
    EXPECT_EQ(project.FindStation(3, 2), nullptr);

    // The second unit stays in the list with address 7; only the first unit's redundancy setting
    // changes, and that alone ends the match.
    static_cast<CModul0*>(b->GetHead())->SetRedundant(0);
    EXPECT_EQ(project.FindStation(7, 1), nullptr);  // only a redundant station has a second unit
}

TEST_F(StationTest, FindTheStationOfAModul) {
    CModulList* a = NewStation(1);
    CModulList* b = NewStation(2);
    POSITION pos = nullptr;
    CModul* modul = b->CreateModul(1101, pos, FALSE);
    EXPECT_EQ(project.FindModulListOfModul(modul), b);
    EXPECT_EQ(project.FindStationOfModul(a->GetHead())->GetModulList(), a);
    CStandInModul stray;
    EXPECT_EQ(project.FindModulListOfModul(&stray), nullptr);
    EXPECT_EQ(project.FindStationOfModul(nullptr), nullptr);
}

TEST_F(StationTest, FreeServiceBusAddressIsTheLowestUnused) {
    NewStation(1);
    NewStation(2);
    NewStation(4);
    // Addresses 1, 2 and 4 are taken, so the search must stop at the gap, 3, and not go on to 5.
    CModulList* fresh = NewStation(CModulList::kNoAddress);
    EXPECT_EQ(project.AssignFreeServiceBusAddress(fresh), 3);
    EXPECT_EQ(fresh->GetServiceBusAddress(), 3);
    EXPECT_EQ(fresh->GetHead()->GetPcBusAddress(), 3);
    // The station now holds address 3 itself, so its own entry must not count as a use by another
    // station.
    EXPECT_FALSE(project.IsServiceBusAddressUsed(fresh));
}

TEST_F(StationTest, NoFreeServiceBusAddressFails) {
    for (int address = 1; address <= 120; ++address) {
        // These stations get no comm unit: the address set on the station is enough to occupy it.
        CModulList* station = project.AddNewStation();
        station->SetServiceBusAddress(address);
    }
    CModulList* fresh = NewStation(CModulList::kNoAddress);
    // A value of its own on the unit shows that the failed assignment, which returns 0, writes to
    // neither the station nor its unit.
    fresh->GetHead()->SetPcBusAddress(9);
    EXPECT_EQ(project.AssignFreeServiceBusAddress(fresh), 0);
    EXPECT_EQ(fresh->GetServiceBusAddress(), CModulList::kNoAddress);
    EXPECT_EQ(fresh->GetHead()->GetPcBusAddress(), 9);
}

TEST_F(StationTest, RemovedStationIsNotDeleted) {
    CModulList* a = NewStation(1);
    NewStation(2);
    POSITION pos = nullptr;
    CModul* modul = a->CreateModul(1101, pos, FALSE);
    modul->SetSlot(1);
    modul->SetStatusWord1(0x8001);
    // Fetched before the removal, because the lookup goes through the project and the test needs
    // the pointer to free the station later.
    CStation* station = project.FindStationOfModul(modul);
    EXPECT_TRUE(project.RemoveStation(a));
    EXPECT_EQ(project.GetCount(), 1);
    // Removal clears the module's status word from 0x8001 to 0, while the module itself stays
    // alive to be read.
    EXPECT_EQ(modul->GetStatusWord1(), 0);
    EXPECT_FALSE(project.RemoveStation(a));
    // After RemoveStation the project no longer owns the station, so the caller must delete it.
    delete station;
}

TEST_F(StationTest, DeleteAllCanLeaveTheStationsAlive) {
    CModulList* a = NewStation(1);
    CStation* station = project.FindStationOfModul(a->GetHead());
    // With this flag DeleteAll still empties the list and returns the number of stations, here 1,
    // but leaves the objects to the caller.
    project.SetDontDelete(TRUE);
    EXPECT_EQ(project.DeleteAll(), 1);
    EXPECT_TRUE(project.IsEmpty());
    EXPECT_EQ(a->GetServiceBusAddress(), 1);  // still alive
    delete station;
}

TEST_F(StationTest, OnlineStationIsDroppedByTheViewsWhenDeleted) {
    CModulList* online = NewStation(1);
    NewStation(2);
    online->SetOnlineState(CModulList::kOnline);
    CStation* onlineStation = project.FindStationOfModul(online->GetHead());
    // The online station was created first and so is last in the list; the next one after it wraps
    // round to the offline station at the head.
    CStation* offlineStation = project.FindStationOfModul(project.GetNextStation(online)->GetHead());
    // Every station is told while it is whole and still in the project, online or not.
    struct StationsTold : MainWindowRecorder {
        CStationList* project = nullptr;
        void ObjectDeleting(CObject* object) override {
            // Notices for modules are filtered out by class. A station reported only after it had
            // left the project would not be recorded, and the comparison below would fail.
            if (object->IsKindOf(RUNTIME_CLASS(CStation)) && project->Find(object) != nullptr) deleting.push_back(object);
        }
    } window;
    // The recorder is installed from its construction on, so the pointer must be set before
    // DeleteAll sends a station notice that uses it.
    window.project = &project;
    project.DeleteAll();
    // The order is that of the list, head first: station 2, then station 1.
    EXPECT_EQ(window.deleting, (std::vector<CObject*>{offlineStation, onlineStation}));
}

TEST_F(StationTest, ModifiedStateOfTheProject) {
    CModulList* a = NewStation(1);
    EXPECT_TRUE(project.IsModified());  // the new station is unsaved
    project.ClearModified();
    EXPECT_FALSE(project.IsModified());
    EXPECT_FALSE(a->IsUnsaved());
    project.SetModified();
    EXPECT_TRUE(project.IsModified());
    project.ClearModified();
    // A change to a single module is enough to make the whole project modified.
    a->GetHead()->SetModified();
    EXPECT_TRUE(project.IsModified());
}

TEST_F(StationTest, ProjectDirectory) {
    // Without a project path the directory is empty, as it is for a bare file name; otherwise the
    // result keeps its trailing separator.
    EXPECT_EQ(project.GetDirectory(), CString());
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"C:\\Projects\\Plant\\plant.prj", "C:\\Projects\\Plant\\"},
        {"/home/op/projects/plant.prj", "/home/op/projects/"},
        {"/plant.prj", "/"},
        {"/home/op/C:\\x/plant.prj", "/home/op/C:\\x/"},  // the last separator of either kind counts
        {"plant.prj", ""},
    };
    for (const auto& c : cases) {
        project.SetProjectPath(c.path);
        EXPECT_EQ(project.GetDirectory(), CString(c.folder)) << c.path;
    }
}

TEST_F(StationTest, DuplicateServiceBusAddressIsReportedOnceForTheFirstStation) {
    NewStation(7);
    CModulList* first = NewStation(5);
    // This station is created last and so stands at the head. The list order is TIC-2, TIC-1, then
    // address 7, which is why the message names TIC-2.
    NewStation(5)->GetHead()->SetTagNo("TIC-2");
    first->GetHead()->SetTagNo("TIC-1");
    boxes.Answer(IDOK);
    EXPECT_FALSE(project.CheckStations());
    // Asserted, so that the test stops here instead of reading the last box when there is none.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text,
              CString("The service bus address 5 in Comm Unit with TAG TIC-2 were used multiple times. Please "
                      "corrected it by choosing a unique address to go through."));
    EXPECT_EQ(boxes.Last().type, UINT(MB_ICONERROR));
}

TEST_F(StationTest, ProjectCheckRunsTheStationCheck) {
    NewStation(1);
    CModulList* b = NewStation(2);
    EXPECT_TRUE(project.CheckStations());
    EXPECT_EQ(boxes.Count(), 0u);

    static_cast<CModul0*>(b->GetHead())->SetPowerCode(0x01);  // one supply: 2.5 W on 5.4 V
    POSITION pos = nullptr;
    // Only b gets the extra load; one failing station is enough to fail the check of the whole
    // project.
    b->CreateModul(1101, pos, FALSE)->SetPower5V4(2.0f);
    boxes.Answer(IDOK);
    EXPECT_FALSE(project.CheckStations());
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(b->GetCount(), 2);  // reported, nothing removed
}

TEST_F(StationTest, RunswapMarksOfTheProject) {
    app.SetRunswapEnabled(TRUE);
    CModulList* a = NewStation(1);
    NewStation(2);
    // Clears the status of each comm unit first, so that the result does not depend on what
    // creating the stations leaves there.
    for (POSITION pos = project.GetHeadPosition(); pos != nullptr;) {
        CModulList* station = project.GetNextModulList(pos);
        station->GetHead()->SetRunswapStatus(0);
    }
    EXPECT_FALSE(project.HasRunswapMarks());
    // One bit on one unit of one station is enough to mark the project.
    a->GetHead()->SetRunswapInsertBit(1, 0);
    EXPECT_TRUE(project.HasRunswapMarks());
}

}  // namespace
}  // namespace listtest
