// The ways of opening the comm unit's dialog on a station that is online: each one offers, after
// OK with a change, to store the changed comm unit in the device, and only Yes writes it there.

#include <functional>
#include <string>

#include "commUnit/CommUnitDlg.h"
#include "dialogs/ModulDataDlg.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "ui/FileCommandIds.h"
#include "ui/MainMenus.h"

namespace flowtest {
namespace {

constexpr const char* kConfirmStoreQuestion = "The parameters of the module have been changed!";

class ConfirmFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // The comm unit's sections the device was sent (function 21, slot 0) since the journal was
    // cleared.
    int CommUnitWrites() const {
        int n = 0;
        for (const stationsim::Exchange& e : sim.Journal()) {
            if (e.request.size() > 7 && e.request[1] == 21 && e.request[6] == 0 && e.request[7] <= 3 && !e.answer.empty()) ++n;
        }
        return n;
    }
    // The main window with the project's root selected: the list shows the stations' rows.
    void MainWindow() {
        if (List()->m_bModulDataWindow) Command(ui::ID_RETURN_TO_MAIN_MENU);
        Select(nullptr);
        Frame()->SetActiveView(List());
    }
};

// "&File" > "Edit Comm Unit" in the module-data window and in the main window (the station's row
// selected): OK after a change of the TAG asks whether to store it; Yes writes the comm unit's
// sections to the device, No writes nothing. The TAG is taken either way.
TEST_F(ConfirmFlow, EveryWayToTheCommUnitsDialogOffersToStoreTheChange) {
    const struct {
        const char* what;
        std::function<void(CModulList*)> open;
    } ways[] = {
        {"File > Edit Comm Unit",
         [this](CModulList* station) {
             Select(station->GetHead());
             Command(ui::ID_FILE_EDIT_COMM_UNIT);
         }},
        {"File > Edit Comm Unit in the main window, the station's row selected",
         [this](CModulList* station) {
             MainWindow();
             CListCtrl& list = List()->GetListCtrl();
             for (int i = 0; i < list.GetItemCount(); ++i) {
                 const bool unit = reinterpret_cast<const CObject*>(list.GetItemData(i)) == station->GetHead();
                 list.SetItemState(i, unit ? LVIS_SELECTED : 0, LVIS_SELECTED);
             }
             Command(ui::ID_FILE_EDIT_COMM_UNIT);
         }},
    };
    CModulList* station = LinkAndLoad(1);
    ASSERT_NE(station, nullptr);
    const std::string caption = "Comm Unit Qel-" + std::string(station->GetHead()->GetDevice().Str());
    int row = 0;
    for (const auto& way : ways) {
        for (const int answer : {IDYES, IDNO}) {
            SCOPED_TRACE(std::string(way.what) + (answer == IDYES ? ", Yes" : ", No"));
            const std::string tag = "OFFER-" + std::to_string(++row);
            ui.OnDialog(caption, [&](plat::DialogDriver& d) {
                d.SetText(commUnit::IDC_CU_TAG, tag.c_str());
                d.Click(IDOK);
            });
            const size_t boxes = ui.boxes.size();
            ui.AnswerBox(kConfirmStoreQuestion, answer);
            sim.ClearJournal();
            way.open(station);
            Pump();
            ASSERT_TRUE(SimulatorIdle(5000));
            ASSERT_EQ(ui.boxes.size(), boxes + 1) << "no offer to store: " << ::testing::PrintToString(ui.events);
            EXPECT_EQ(ui.boxes.back().rfind(kConfirmStoreQuestion, 0), 0u) << ui.boxes.back();
            EXPECT_EQ(station->GetHead()->GetTagNo(), tag.c_str());
            if (answer == IDYES) {
                EXPECT_GE(CommUnitWrites(), 1);
            } else {
                EXPECT_EQ(CommUnitWrites(), 0);
            }
            EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
            ui.unexpected.clear();
        }
    }
}

}  // namespace
}  // namespace flowtest
