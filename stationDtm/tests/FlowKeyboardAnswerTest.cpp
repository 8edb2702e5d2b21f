// Questions answered from the keyboard in the running program: the real message box shows and
// the user types a button's letter, then Enter or Escape at once, faster than Qt's 100 ms press.
// The letter is the answer.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TypedKeys.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/platform/KeyboardInput.h"
#include "ui/FileCommandIds.h"

namespace flowtest {
namespace {

constexpr const char* kKeyboardDeleteQuestion = "Are you sure you want to delete the module?";
constexpr const char* kKeyboardNotSaved = "The actual Comm Unit configuration has changed but has not been saved.";
constexpr const char* kSeparatorDialog = "Export / Import";

struct Key {
    UINT vk;
    BYTE modifiers = 0;
};

struct Typed {
    const char* what;
    std::vector<Key> keys;
    bool yes;  // the answer the keys give
};

class KeyboardAnswerFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    bool Start() {
        if (!StartProgram()) return false;
        // A module entering a Modbus station gets its addresses in the station's map.
        ui.OnDialog("MODBUS addresses", [](plat::DialogDriver& d) { d.Click(IDOK); }, true);
        return true;
    }

    // A station of the project, stand-alone and offline: a comm unit 8101 and a module 1101 in
    // slot 1, shown in the views and changed since it was last saved.
    CModulList* NewStation() {
        CModulList* station = Project().AddNewStation();
        POSITION pos = nullptr;
        if (station->CreateModul(8101, pos, FALSE) == nullptr) return nullptr;
        CModul* modul = station->CreateModul(1101, pos, FALSE);
        if (modul == nullptr) return nullptr;
        modul->SetSlot(1);
        Frame()->UpdateViews(kUpdateViewsSelectFirstStation);
        Pump();
        return station;
    }

    // The question's box takes the keys as the user types them.
    void TypeInto(const char* question, const std::vector<Key>& keys) {
        ui.OnBox(question, [keys](plat::MessageBoxDriver& box) {
            for (const Key& k : keys) EXPECT_TRUE(plat::TypeOnKeyboard(box.Window(), k.vk, k.modifiers));
        });
    }
};

const Typed kTyped[] = {
    {"n, Enter", {{'N'}, {VK_RETURN}}, false},
    {"Alt+N, Enter", {{'N', FALT}, {VK_RETURN}}, false},
    {"y, Escape", {{'Y'}, {VK_ESCAPE}}, true},
};

// Delete key on a module in the tree: the module goes only when the letter said Yes.
TEST_F(KeyboardAnswerFlow, DeleteQuestionTakesTheLetterTyped) {
    ASSERT_TRUE(Start());
    for (const Typed& t : kTyped) {
        SCOPED_TRACE(t.what);
        CModulList* station = NewStation();
        ASSERT_NE(station, nullptr);
        Select(station->GetModulAtSlot(1));
        TypeInto(kKeyboardDeleteQuestion, t.keys);
        const size_t boxes = ui.boxes.size();
        Frame()->SetActiveView(Tree());
        plat::PressKey(Tree()->m_hWnd, VK_DELETE);
        Pump();
        ASSERT_EQ(ui.boxes.size(), boxes + 1) << "no question";
        EXPECT_EQ(ui.boxes.back(), kKeyboardDeleteQuestion);
        EXPECT_EQ(station->GetModulAtSlot(1) == nullptr, t.yes);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// Import station on a station changed since its last save: No goes on to the import without
// saving the station; Yes saves it first.
TEST_F(KeyboardAnswerFlow, ImportQuestionTakesTheLetterTyped) {
    ASSERT_TRUE(Start());
    int separatorShown = 0;
    ui.CancelDialog(kSeparatorDialog, &separatorShown, true);
    for (const Typed& t : kTyped) {
        SCOPED_TRACE(t.what);
        CModulList* station = NewStation();
        ASSERT_NE(station, nullptr);
        Select(station->GetHead());
        ASSERT_TRUE(station->IsModified());
        ASSERT_TRUE(Enabled(ui::ID_FILE_IMPORT_STATION));
        const std::string saved = Path(std::string("saved-") + (t.yes ? "yes" : "no") + std::to_string(&t - kTyped) + ".rsx");
        TypeInto(kKeyboardNotSaved, t.keys);
        // Yes saves the station under a name the user gives; the import itself is then not
        // taken further.
        if (t.yes) ui.OnFile([saved](plat::FileDialogDriver& f) { f.Answer(saved.c_str()); });
        const int separatorBefore = separatorShown;
        const size_t events = ui.events.size();
        Command(ui::ID_FILE_IMPORT_STATION);
        const std::vector<std::string> shown(ui.events.begin() + long(events), ui.events.end());
        ASSERT_FALSE(shown.empty()) << "no question";
        EXPECT_EQ(shown.front().rfind(std::string("box ") + kKeyboardNotSaved, 0), 0u) << shown.front();
        EXPECT_EQ(std::filesystem::exists(saved), t.yes) << ::testing::PrintToString(shown);
        EXPECT_EQ(station->IsModified(), !t.yes);
        EXPECT_EQ(separatorShown, separatorBefore + 1) << ::testing::PrintToString(shown);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// Import station, the question answered with `n` and Enter 30 ms later, both typed before the
// program got to the `n`: the Enter was meant for the question, so the separator dialog that
// shows next, unseen when it was pressed, is not confirmed by it (no Open dialog follows); the
// user cancels it once he sees it.
TEST_F(KeyboardAnswerFlow, AnEnterTypedAheadOfTheImportQuestionsEndDoesNotConfirmTheNextDialog) {
    ASSERT_TRUE(Start());
    const Typed typedAhead[] = {
        {"n, Enter", {{'N'}, {VK_RETURN}}, false},
        {"Alt+N, Enter", {{'N', FALT}, {VK_RETURN}}, false},
    };
    for (const Typed& t : typedAhead) {
        SCOPED_TRACE(t.what);
        CModulList* station = NewStation();
        ASSERT_NE(station, nullptr);
        Select(station->GetHead());
        ui.OnBox(kKeyboardNotSaved, [&t](plat::MessageBoxDriver& box) {
            box.LeaveToKeyboard();
            // The letter once he has read the question, the Enter at once after it.
            plat::TypeAhead({{t.keys[0].vk, t.keys[0].modifiers, uint32_t(plat::kReactionMs)}, {t.keys[1].vk, t.keys[1].modifiers, 30}});
        });
        const auto cancelled = std::make_shared<bool>(false);
        ui.OnDialog(kSeparatorDialog, [cancelled](plat::DialogDriver& d) {
            d.LeaveToKeyboard();
            // What the user types once he sees the dialog.
            const HWND dialog = d.Window()->m_hWnd;
            plat::TypeAhead({}, [dialog, cancelled] {
                if (::IsWindow(dialog) && ::IsWindowVisible(dialog)) *cancelled = plat::TypeOnKeyboard(dialog, VK_ESCAPE);
            });
        });
        const size_t events = ui.events.size();
        Command(ui::ID_FILE_IMPORT_STATION);
        plat::FinishTyping();
        Pump();
        const std::vector<std::string> shown(ui.events.begin() + long(events), ui.events.end());
        ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);  // no Open dialog
        EXPECT_EQ(shown[0].rfind(std::string("box ") + kKeyboardNotSaved, 0), 0u) << shown[0];
        EXPECT_EQ(shown[1], std::string("dialog ") + kSeparatorDialog);
        EXPECT_TRUE(*cancelled) << "the dialog had ended before the user saw it";
        EXPECT_TRUE(station->IsModified());
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
