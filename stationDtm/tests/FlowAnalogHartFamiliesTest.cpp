// The transmitter supplies and the output isolators in the program: a module file that names the
// one-channel kind's section for every variant (as their module-data dialogs write it) loads into
// every variant by each way a user loads a module file; and, on a firmware-6 station whose comm
// unit denies the internal scan, switching HART on in the supply's dialog enables "with scan".

#include <string>
#include <vector>

#include "dialogs/DataSourceDlg.h"
#include "dialogs/ModulDataDlg.h"
#include "dialogs/TransmitterSupplyDataDlg.h"
#include "model/MirexFileKinds.h"
#include "model/ModulFactory.h"
#include "model/ProfileFile.h"
#include "model/StationFile.h"
#include "modules/analog/Transmitter.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "ui/FileCommandIds.h"
#include "ui/LeftView.h"
#include "ui/MainMenus.h"

namespace flowtest {
namespace {

class AnalogHartFamiliesFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // A module file of the variant `typ` with the TAG `tag`, under the one-channel kind's
    // section of its family (`familyCode`).
    std::string FamilyFile(int typ, int familyCode, const char* tag) {
        const std::string path = Path("family-" + std::to_string(typ) + ".m00");
        std::remove(path.c_str());
        CModul* modul = model::BuildModul(typ);
        if (modul == nullptr) return {};
        modul->SetTagNo(tag);
        model::ScopedProfileFile scoped(CString(path.c_str()));
        modul->SaveCommonToStationFile(model::GetModulFileInfo(familyCode).m_strSection);
        delete modul;
        return scoped.File().SaveFile() ? path : std::string();
    }
};

// Every four-channel variant, and a one-channel one of each family, takes the file by the module
// dialog's Load, the list's "Open module file" and the tree's command on the module.
TEST_F(AnalogHartFamiliesFlow, TheFamilySectionLoadsByEveryWay) {
    ASSERT_TRUE(StartProgram());
    // The dialog's Load takes a module file.
    ui.OnDialog(
        "Data Source",
        [](plat::DialogDriver& source) {
            source.Click(dialogs::IDC_SOURCE_FILE);
            source.Click(IDOK);
        },
        true);
    const struct {
        int typ;
        int familyCode;
        const char* caption;
    } variants[] = {
        {3102, 3102, "Module Data: Transmitter Power Supply / Input Isolator Qel-3102"},
        {3104, 3102, "Module Data: Transmitter Power Supply / Input Isolator Qel-3104"},
        {3105, 3102, "Module Data: Transmitter Power Supply / Input Isolator Qel-3105"},
        {3305, 3102, "Module Data: Transmitter Power Supply / Input Isolator Zun-3305"},
        {4102, 4102, "Module Data: Output IsolatorQel-4102"},
        {4104, 4102, "Module Data: Output IsolatorQel-4104"},
        {4105, 4102, "Module Data: Output IsolatorQel-4105"},
        {4305, 4102, "Module Data: Output IsolatorZun-4305"},
    };
    for (const auto& v : variants) {
        CModulList* station = AddStationWithOneModul(v.typ);
        ASSERT_NE(station, nullptr) << v.typ;
        CModul* modul = station->GetModulAtSlot(1);
        ASSERT_NE(modul, nullptr) << v.typ;
        const std::string file = FamilyFile(v.typ, v.familyCode, "FROM-FILE");
        ASSERT_FALSE(file.empty());
        for (const char* way : {"dialog", "list", "tree"}) {
            SCOPED_TRACE(std::to_string(v.typ) + " by the " + way);
            modul->SetTagNo("BEFORE");
            ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(file.c_str()); });
            if (std::string(way) == "dialog") {
                Select(station->GetHead());
                List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
                Pump();
                ui.OnDialog(v.caption, [&](plat::DialogDriver& d) {
                    d.Click(dialogs::IDC_MD_LOAD);
                    EXPECT_EQ(d.Text(dialogs::IDC_MD_TAG).Str(), "FROM-FILE");
                    d.Click(IDCANCEL);
                });
                DoubleClickRow(modul);
            } else if (std::string(way) == "list") {
                // The module's row selected in the module-data list, the list's command.
                Select(station->GetHead());
                List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
                Pump();
                CListCtrl& list = List()->GetListCtrl();
                for (int i = 0; i < list.GetItemCount(); ++i)
                    list.SetItemState(i, reinterpret_cast<CModul*>(list.GetItemData(i)) == modul ? LVIS_SELECTED : 0,
                                      LVIS_SELECTED);
                List()->SendMessage(WM_COMMAND, ui::ID_FILE_OPEN_MODUL, 0);
                Pump();
            } else {
                Select(modul);
                Tree()->SendMessage(WM_COMMAND, ui::ID_FILE_OPEN_MODUL, 0);
                Pump();
            }
            EXPECT_EQ(modul->GetTagNo().Str(), "FROM-FILE");
            EXPECT_EQ(modul->GetSlot(), 1);
        }
    }
    EXPECT_EQ(ui.boxes, std::vector<std::string>{});
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A firmware-6 station whose comm unit allows HART but not its internal scan (functions 0x8002):
// the supply's dialog opens with "with scan" greyed; HART off and on again enables it, and the
// scan the user then switches reaches the module with OK.
TEST_F(AnalogHartFamiliesFlow, HartOnEnablesWithScanInFirmwareSix) {
    ASSERT_TRUE(StartProgram());
    CModulList* station = AddStationWithOneModul(3102);
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(station->SetFwMajor(6));
    station->SetFwSpecFunctions(0x8002);
    auto* supply = dynamic_cast<CModulTransmitterBase*>(station->GetModulAtSlot(1));
    ASSERT_NE(supply, nullptr);
    CHartParam* hart = supply->GetHartParam(0);
    ASSERT_NE(hart, nullptr);
    hart->SetHartOn(1);
    hart->SetInternalScan(0);
    Select(station->GetHead());
    List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    Pump();
    bool greyed = false;
    bool enabled = false;
    ui.OnDialog("Module Data: Transmitter Power Supply / Input Isolator Qel-3102", [&](plat::DialogDriver& d) {
        greyed = d.IsVisible(dialogs::IDC_TS_HART_SCAN) && !d.IsEnabled(dialogs::IDC_TS_HART_SCAN);
        d.Click(dialogs::IDC_TS_HART_ON);
        d.Click(dialogs::IDC_TS_HART_ON);
        enabled = d.IsEnabled(dialogs::IDC_TS_HART_SCAN);
        d.Click(dialogs::IDC_TS_HART_SCAN);
        d.Click(IDOK);
    });
    ui.AnswerBox("The parameters of the module have been changed!", IDNO);
    DoubleClickRow(supply);
    EXPECT_TRUE(greyed);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(hart->GetHartOn(), 1);
    EXPECT_EQ(hart->GetInternalScan(), 1);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
