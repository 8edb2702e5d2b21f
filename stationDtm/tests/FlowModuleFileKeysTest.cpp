// A module file a user edited by hand, loaded from the module's dialog: a key's value of its
// domain comes through the dialog's OK into the station file; a value beyond the domain loads the
// key's default; a converter's active flag is on for any number above 0.

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/CounterDataDlg.h"
#include "dialogs/DataSourceDlg.h"
#include "dialogs/ModulDataDlg.h"
#include "dialogs/TempTransmitterDlg.h"
#include "model/MirexFileKinds.h"
#include "model/ProfileFile.h"
#include "model/StationFile.h"
#include "modules/counter/CModulCounter.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FileBytes.h"
#include "ui/MainMenus.h"

namespace flowtest {
namespace {

class ModuleFileKeysFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // A new station of the project with a comm unit and one module of `typ` in slot 1, selected.
    CModulList* AddStation(int typ) {
        CModulList* station = AddStationWithOneModul(typ);
        if (station != nullptr) Select(station->GetHead());
        return station;
    }

    // The module file `modul` saves, with the value of `key` replaced by `value`.
    std::string EditedModuleFile(CModul& modul, const std::string& key, const std::string& value) {
        const std::string path = Path("edited.m00");
        std::remove(path.c_str());
        {
            model::ScopedProfileFile scoped(CString(path.c_str()));
            modul.SaveCommonToStationFile(model::GetModulFileInfo(modul.GetTyp()).m_strSection);
            if (!scoped.File().SaveFile()) return {};
        }
        std::string bytes = qz::testing::ReadBytes(path);
        const size_t at = bytes.find("\r\n" + key + "=");
        if (at == std::string::npos) return {};
        const size_t from = at + 3 + key.size();
        bytes.replace(from, bytes.find("\r\n", from) - from, value);
        qz::testing::WriteBytes(path, bytes);
        return path;
    }

    // The value of `key` in the station file the station saves.
    std::string SavedValue(CModulList& station, const std::string& key) {
        const std::string path = Path("saved.rsx");
        if (!station.SaveStationFile(path.c_str())) return "(not saved)";
        const std::string bytes = qz::testing::ReadBytes(path);
        const size_t at = bytes.find("\r\n" + key + "=");
        if (at == std::string::npos) return "(missing)";
        const size_t from = at + 3 + key.size();
        return bytes.substr(from, bytes.find("\r\n", from) - from);
    }
    // The module's dialog (`caption`): Load from the module file `file`, then OK; the change
    // not sent to the device.
    void LoadInDialog(const std::string& caption, CModul& modul, const std::string& file,
                      std::function<void(plat::DialogDriver&)> afterLoad = {}) {
        ui.OnDialog(caption, [&](plat::DialogDriver& d) {
            ui.OnDialog("Data Source", [](plat::DialogDriver& source) {
                source.Click(dialogs::IDC_SOURCE_FILE);
                source.Click(IDOK);
            });
            ui.OnFile([&](plat::FileDialogDriver& f) { f.Answer(file.c_str()); });
            d.Click(dialogs::IDC_MD_LOAD);
            if (afterLoad) afterLoad(d);
            d.Click(IDOK);
        });
        ui.AnswerBox("The parameters of the module have been changed!", IDNO);
        DoubleClickRow(&modul);
    }
};

// The counter's "Lower Range" of a module file edited by hand, loaded from its dialog and taken
// with OK: the value written, with or without a point, reaches the station file; a value beyond
// the range's domain loads the key's default.
TEST_F(ModuleFileKeysFlow, TheCounterLowerRangeOfAModuleFileReachesTheStationFile) {
    ASSERT_TRUE(StartProgram());
    CModulList* station = AddStation(1103);
    ASSERT_NE(station, nullptr);
    auto* counter = dynamic_cast<CModulCounter*>(station->GetModulAtSlot(1));
    ASSERT_NE(counter, nullptr);
    List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);  // the "Edit Module Data" window
    Pump();
    const std::pair<const char*, const char*> cases[] = {
        {"125", "125."}, {"125.", "125."}, {"12.5", "12.5"}, {"3000000.", "0."}};
    for (const auto& [written, saved] : cases) {
        SCOPED_TRACE(written);
        const std::string file = EditedModuleFile(*counter, "Lower Range", written);
        ASSERT_FALSE(file.empty());
        counter->GetChannel1()->SetLowerRange(7.0f);
        std::string shown;
        LoadInDialog("Module Data: Switch Amplifier Qel-1103", *counter, file,
                     [&](plat::DialogDriver& d) { shown = d.Text(dialogs::IDC_CT_BEGIN).Str(); });
        EXPECT_EQ(SavedValue(*station, "Lower Range"), saved) << "shown " << shown;
    }
    EXPECT_EQ(ui.boxes, std::vector<std::string>{});
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A four-channel converter's "Active Ch2" of a module file, loaded through the dialog's Load: any
// number above 0 gives an active channel, 0 and below (and a value that is no number) an
// inactive one, without the key an active one; numbers beyond 32 bits count as large or as small
// as written. The dialog's second tab shows it and OK takes it into the station file. Each case
// starts from the other flag where the rule decides it.
TEST_F(ModuleFileKeysFlow, TheConvertersActiveFlagOfAModuleFileIsOnAboveZero) {
    ASSERT_TRUE(StartProgram());
    CModulList* station = AddStation(5104);
    ASSERT_NE(station, nullptr);
    CModul* converter = station->GetModulAtSlot(1);
    ASSERT_NE(converter, nullptr);
    List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);
    Pump();
    const std::tuple<const char*, const char*, int> cases[] = {
        {"-1", "0", 1}, {"0", "0", 1}, {"1", "1", 0}, {"2", "1", 0}, {"5", "1", 0}, {"abc", "0", 1}, {nullptr, "1", 0},
        // Beyond 32 bits: as large or as small as written, never of the other sign.
        {"2147483648", "1", 0}, {"4294967296", "1", 0}, {"99999999999", "1", 0}, {"-4294967295", "0", 1}};
    for (const auto& [written, saved, before] : cases) {
        SCOPED_TRACE(written != nullptr ? written : "(missing)");
        converter->GetChannel(1)->SetActive(0);
        std::string file = EditedModuleFile(*converter, "Active Ch2", written != nullptr ? written : "0");
        ASSERT_FALSE(file.empty());
        if (written == nullptr) {
            std::string bytes = qz::testing::ReadBytes(file);
            const size_t at = bytes.find("\r\nActive Ch2=0\r\n");
            ASSERT_NE(at, std::string::npos);
            bytes.erase(at, std::string("\r\nActive Ch2=0").size());
            qz::testing::WriteBytes(file, bytes);
        }
        converter->GetChannel(1)->SetActive(before);
        int shown = -1;
        LoadInDialog("Module Data: RTD Transmitter Qel-5104", *converter, file, [&](plat::DialogDriver& d) {
            d.Select(dialogs::IDC_CHANNEL_TABS, 1);
            shown = d.Checked(dialogs::IDC_TT_CHANNEL_ACTIVE);
        });
        EXPECT_EQ(shown, std::string(saved) == "1" ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(SavedValue(*station, "Active Ch2"), saved);
    }
    EXPECT_EQ(ui.boxes, std::vector<std::string>{});
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
