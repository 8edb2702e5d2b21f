// The text fields of the module data dialogs and the comm unit dialog whose values go into the
// station, module and text files (Windows-1252): a character the code page has no byte for is
// refused where it is typed, naming it, and the dialog stays; the code page's own characters
// beyond ASCII are taken and reach the station file as their bytes.

#include <functional>
#include <string>

#include "commUnit/CommUnitDlg.h"
#include "dialogs/CounterDataDlg.h"
#include "dialogs/ModulDataDialogs.h"
#include "dialogs/OutputIsolatorDataDlg.h"
#include "dialogs/TempTransmitterDlg.h"
#include "dialogs/TransmitterSupplyDataDlg.h"
#include "dialogs/ValveDriverDataDlg.h"
#include "dialogs/tests/DialogsTestSupport.h"
#include "model/Channel.h"
#include "modules/family/ModulDialogs.h"

namespace dlgs {
namespace {

// The two texts of every case: one with a character Windows-1252 lacks, one with four of its
// characters beyond ASCII (a umlaut, micro, degree and euro: bytes E4 B5 B0 80).
constexpr const char* kKept = "\u00E4\u00B5\u00B0\u20AC";
constexpr const char* kKeptBytes = "=\xE4\xB5\xB0\x80\r\n";

std::string Refusal(const char* character, const char* codePoint) {
    return std::string("The text holds the character \"") + character + "\" (" + codePoint +
           "), which the file cannot store.\nUse letters, digits and the signs of Western European languages only.";
}

// One text field: where it is, how the model shows its value, and its key in the station file.
struct Field {
    const char* name;
    int id;
    std::function<CString(CModul&)> value;
    const char* key;
};

class FileTextFieldsTest : public StandaloneTest {
protected:
    // Opens the dialog with the handler and runs it to its end.
    using Run = std::function<void(std::function<void(plat::DialogDriver&)>)>;

    std::string SavedStation() {
        const std::filesystem::path path = dir / "station.rsx";
        EXPECT_TRUE(station.SaveStationFile(path.c_str()));
        return ReadFile(path);
    }
    // The key's line in the station file ends with the four characters' bytes, and no other
    // line does.
    void ExpectKeptBytes(const char* key) {
        const std::string file = SavedStation();
        const size_t at = file.find(kKeptBytes);
        ASSERT_NE(at, std::string::npos) << file;
        const size_t line = file.rfind('\n', at) + 1;
        EXPECT_EQ(file.substr(line, at - line), key);
        EXPECT_EQ(file.find(kKeptBytes, at + 1), std::string::npos);
        EXPECT_EQ(file.find('?'), std::string::npos);
    }
    // The field filled with `text` and OK: the refusal names the character, the dialog stays with
    // the focus in the field; Cancel then leaves the value as it was.
    void ExpectRefused(const Run& run, int id, const char* text, const std::string& message) {
        const int boxes = int(Boxes(ui).size());
        run([&](plat::DialogDriver& d) {
            ui.AnswerMessageBox(IDOK);
            d.SetText(id, text);
            d.Click(IDOK);
            EXPECT_TRUE(d.IsOpen());
            const CWnd* focus = CWnd::GetFocus();
            EXPECT_EQ(focus != nullptr ? focus->GetDlgCtrlID() : 0, id);
            d.Click(IDCANCEL);
        });
        const auto shown = Boxes(ui);
        ASSERT_EQ(int(shown.size()), boxes + 1);
        EXPECT_EQ(shown.back(), message);
    }
    // One field of the dialog that `run` opens on `modul`: both refusals, then the code page's
    // characters taken and in the station file; the field's text is put back afterwards.
    void CheckField(const Run& run, CModul& modul, const Field& field) {
        SCOPED_TRACE(field.name);
        const CString before = field.value(modul);
        ExpectRefused(run, field.id, "\u0394P-101", Refusal("\u0394", "U+0394"));
        ExpectRefused(run, field.id, "\u00E4 \u2265 4 mA", Refusal("\u2265", "U+2265"));
        EXPECT_EQ(field.value(modul), before);
        const auto typeAndOk = [&](const CString& text) {
            run([&](plat::DialogDriver& d) {
                d.SetText(field.id, text.GetString());
                d.Click(IDOK);
            });
        };
        typeAndOk(kKept);
        EXPECT_EQ(field.value(modul), kKept);
        ExpectKeptBytes(field.key);
        typeAndOk(before);
    }
};

TEST_F(FileTextFieldsTest, EveryFieldRefusesWhatTheFileCannotHoldAndKeepsTheCodePagesCharacters) {
    using namespace dialogs;
    const auto channelTag = [](CModul& m) { return m.GetChannel(0)->GetTagNo(); };
    const struct {
        int typ;
        int channelTagId;
        const char* channelKey;
    } dialogsOfKinds[] = {
        {1101, IDC_MD_CHANNEL_TAG, "TagNo. K1"},      // switch amplifier, 2 channels
        {1102, IDC_MD_CHANNEL_TAG, "TagNo. K1"},      // 3 channels
        {1108, IDC_MD_CHANNEL_TAG, "TagNo. K1"},      // 8 channels
        {2101, IDC_VD_VALVE_TAG, "TagNo. K4"},        // valve driver: the valve output comes last
        {6101, IDC_MD_CHANNEL_TAG, "TagNo. K1"},      // binary output
        {1103, IDC_CT_CHANNEL_TAG, "TagNo. K1"},      // counter
        {3101, IDC_TS_CHANNEL_TAG, "TagNo. K1"},      // transmitter supply, 1 channel
        {3105, IDC_TS_CHANNEL_TAG, "TagNo. K1"},      // 4 channels
        {4101, IDC_OI_CHANNEL_TAG, "TagNo. K1"},      // output isolator
        {5101, IDC_TT_CHANNEL_TAG, "TagNo. K1"},      // RTD converter
        {5002, IDC_TT_CHANNEL_TAG, "TagNo. K1"},      // thermocouple converter
        {5106, IDC_TT_CHANNEL_TAG, "TagNo. K1"},      // voltage converter
    };
    for (const auto& kind : dialogsOfKinds) {
        CModul* modul = Add(10, kind.typ);
        ASSERT_NE(modul, nullptr) << kind.typ;
        modules::ScopedModulDialogs keep(modul->GetRuntimeClass(), {});
        InstallModulDataDialogs();
        const auto run = [&](std::function<void(plat::DialogDriver&)> handler) {
            ui.OnDialog(std::move(handler));
            modul->EditModulData(nullptr, nullptr, &station, modul, nullptr, IDOK);
            plat::DispatchPending();
        };
        const Field fields[] = {
            {"module TAG", IDC_MD_TAG, [](CModul& m) { return m.GetTagNo(); }, "TagNo"},
            {"remark", IDC_MD_REMARK, [](CModul& m) { return m.GetRemark(); }, "Remark"},
            {"channel TAG", kind.channelTagId, channelTag, kind.channelKey},
        };
        SCOPED_TRACE(kind.typ);
        for (const Field& field : fields) CheckField(run, *modul, field);
        station.DeleteAt(station.Find(modul));
    }

    // The comm unit's texts go into the station file's first module section.
    const auto runCommUnit = [&](std::function<void(plat::DialogDriver&)> handler) {
        ui.OnDialog(std::move(handler));
        CCommUnitDlg dlg(nullptr, &station, unit, IDOK, TRUE);
        dlg.DoModal();
        plat::DispatchPending();
    };
    const Field unitFields[] = {
        {"comm unit TAG", commUnit::IDC_CU_TAG, [](CModul& m) { return m.GetTagNo(); }, "TagNo"},
        {"project", commUnit::IDC_CU_PROJECT, [](CModul& m) { return m.GetProjectName(); }, "Project Name"},
        {"device description", commUnit::IDC_CU_MODULE_DATA, [](CModul& m) { return m.GetDeviceDescription(); },
         "Device Description"},
    };
    for (const Field& field : unitFields) CheckField(runCommUnit, *unit, field);
}

}  // namespace
}  // namespace dlgs
