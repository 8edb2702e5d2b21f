// Modal windows answered from the keyboard, the keys going through the window system as a
// person's do: a button's letter answers at once, the first answer stands, and nothing of the
// window reaches its caller once the modal call has returned.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Print.h"
#include "platform/ui/StdDialogs.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/platform/KeyboardInput.h"
#include "testing/platform/ScriptedUi.h"

namespace {

using uitest::UiTest;

class KeyboardAnswerTest : public UiTest {
protected:
    CWinApp app_{"Station Tool"};
};

struct Key {
    UINT vk;
    BYTE modifiers = 0;
};

// What the keys typed in a row do to the window, then the answer of the modal call.
std::string Keys(const std::vector<Key>& keys) {
    std::string text;
    for (const Key& k : keys) {
        if (!text.empty()) text += ", ";
        if (k.modifiers & FALT) text += "Alt+";
        text += k.vk == VK_RETURN ? std::string("Enter") : k.vk == VK_ESCAPE ? std::string("Escape") : std::string(1, char(k.vk));
    }
    return text;
}

// Asks the question when the message comes, as a command handler does: inside a sent message,
// where a window destroyed is only hidden and deleted later.
class Asker : public CWnd {
public:
    UINT type = 0;
    int answer = 0;
    bool boxOutlivedTheCall = false;
    QPointer<QWidget> box;

protected:
    afx_msg LRESULT OnAsk(WPARAM, LPARAM) {
        answer = MessageBox("Delete the module?", "! Attention !", type);
        boxOutlivedTheCall = !box.isNull();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Asker, CWnd)
ON_MESSAGE(WM_USER + 31, OnAsk)
END_MESSAGE_MAP()

struct BoxKeys {
    UINT type;
    std::vector<Key> keys;  // typed one after the other, faster than Qt's 100 ms press
    int answer;
};

class MessageBoxKeysTest : public KeyboardAnswerTest, public testing::WithParamInterface<BoxKeys> {};

TEST_P(MessageBoxKeysTest, TheFirstKeyAnswersAndTheBoxEndsWithTheCall) {
    const BoxKeys& c = GetParam();
    Asker asker;
    ASSERT_TRUE(asker.CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    asker.type = c.type;
    plat::ScriptedUi ui(Fail());
    ui.OnMessageBox([&](plat::MessageBoxDriver& box) {
        asker.box = plat::FindWindowRec(box.Window())->widget.data();
        for (const Key& k : c.keys) EXPECT_TRUE(plat::TypeOnKeyboard(box.Window(), k.vk, k.modifiers));
        EXPECT_FALSE(box.IsOpen());
    });
    ::SendMessage(asker.m_hWnd, WM_USER + 31, 0, 0);
    EXPECT_EQ(asker.answer, c.answer) << Keys(c.keys);
    EXPECT_FALSE(asker.boxOutlivedTheCall) << "a press Qt still had pending would reach the finished call";
    asker.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxKeysTest,
    testing::Values(BoxKeys{MB_YESNO | MB_ICONQUESTION, {{'N'}, {VK_RETURN}}, IDNO},
                    BoxKeys{MB_YESNO | MB_ICONQUESTION, {{'N', FALT}, {VK_RETURN}}, IDNO},
                    BoxKeys{MB_YESNO | MB_DEFBUTTON2, {{'Y'}, {VK_RETURN}}, IDYES},
                    BoxKeys{MB_YESNOCANCEL | MB_ICONWARNING, {{'N'}, {VK_RETURN}}, IDNO},
                    BoxKeys{MB_YESNOCANCEL | MB_ICONWARNING, {{'C'}, {VK_RETURN}}, IDCANCEL},
                    BoxKeys{MB_YESNOCANCEL | MB_ICONWARNING, {{'N'}, {VK_ESCAPE}}, IDNO},
                    BoxKeys{MB_OKCANCEL, {{'C'}, {VK_RETURN}}, IDCANCEL},
                    BoxKeys{MB_OKCANCEL | MB_DEFBUTTON2, {{'O'}, {VK_ESCAPE}}, IDOK},
                    BoxKeys{MB_RETRYCANCEL, {{'C'}, {VK_RETURN}}, IDCANCEL},
                    BoxKeys{MB_ABORTRETRYIGNORE, {{'I'}, {VK_RETURN}}, IDIGNORE},
                    BoxKeys{MB_OK, {{'O'}, {VK_RETURN}}, IDOK}));

// A box's letter pressed as the box comes up, or within a person's reaction time of it, answers
// nothing (the Delete question's Yes the default, `y` typed with Delete): the user's own answer,
// once he has read the box, does.
TEST_F(KeyboardAnswerTest, ABoxsLetterPressedBeforeTheUserCouldReadItAnswersNothing) {
    for (const uint32_t afterMs : {1u, 100u, uint32_t(plat::kReactionMs - 1)}) {
        SCOPED_TRACE("y " + std::to_string(afterMs) + " ms after the box came up");
        Asker asker;
        ASSERT_TRUE(asker.CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        asker.type = MB_YESNO | MB_ICONQUESTION;
        plat::ScriptedUi ui(Fail());
        ui.OnMessageBox([afterMs](plat::MessageBoxDriver& box) {
            box.LeaveToKeyboard();
            plat::TypeAhead({{'Y', 0, afterMs}}, [] {
                if (QWidget* w = QApplication::activeModalWidget()) plat::TypeOnKeyboard(w, 'N');
            });
        });
        ::SendMessage(asker.m_hWnd, WM_USER + 31, 0, 0);
        plat::FinishTyping();
        EXPECT_EQ(asker.answer, IDNO) << "the letter typed before the box could be read answered it";
        asker.DestroyWindow();
    }
}

// ---- dialogs ----

enum : int {
    IDC_BACKUP = 1201,
    IDC_DETAILS = 1202,
};

const plat::DialogTemplate kSaveTemplate = {
    4731,
    "Save Station",
    {0, 0, 200, 60},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::CheckBox, IDC_BACKUP, "&Keep a backup", {10, 10, 100, 10}},
        {plat::Ctl::PushButton, IDC_DETAILS, "&Details...", {10, 40, 50, 14}},
        {plat::Ctl::DefPushButton, IDOK, "&Save", {85, 40, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "&Cancel", {140, 40, 50, 14}},
    }};

const plat::DialogTemplateRegistration kRegisterSave(kSaveTemplate);

class SaveDlg : public CDialog {
public:
    explicit SaveDlg(CWnd* parent = nullptr) : CDialog(4731, parent) {}
    int m_backup = 0;
    INT_PTR detailsAnswer = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Check(pDX, IDC_BACKUP, m_backup);
    }
    // A dialog of its own, opened from the button's notification (a sent message).
    afx_msg void OnDetails() {
        SaveDlg details(this);
        detailsAnswer = details.DoModal();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SaveDlg, CDialog)
ON_BN_CLICKED(IDC_DETAILS, OnDetails)
END_MESSAGE_MAP()

struct DialogKeys {
    std::vector<Key> keys;
    int answer;
    int backup;
};

class DialogKeysTest : public KeyboardAnswerTest, public testing::WithParamInterface<DialogKeys> {};

TEST_P(DialogKeysTest, TheFirstKeyAnswersTheDialog) {
    const DialogKeys& c = GetParam();
    SaveDlg dlg;
    plat::ScriptedUi ui(Fail());
    ui.OnDialog([&](plat::DialogDriver& d) {
        for (const Key& k : c.keys) EXPECT_TRUE(plat::TypeOnKeyboard(d.Window()->m_hWnd, k.vk, k.modifiers));
        EXPECT_FALSE(d.IsOpen());
    });
    EXPECT_EQ(dlg.DoModal(), c.answer) << Keys(c.keys);
    EXPECT_EQ(dlg.m_backup, c.backup) << Keys(c.keys);
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogKeysTest,
                         testing::Values(DialogKeys{{{'C', FALT}, {VK_RETURN}}, IDCANCEL, 0},
                                         DialogKeys{{{'K', FALT}, {VK_RETURN}}, IDOK, 1},
                                         DialogKeys{{{VK_RETURN}, {VK_ESCAPE}}, IDOK, 0},
                                         DialogKeys{{{VK_ESCAPE}, {VK_RETURN}}, IDCANCEL, 0}));

// The window a dialog belongs to: counts the commands it gets.
class CommandCounter : public CWnd {
public:
    int commands = 0;

protected:
    BOOL OnCommand(WPARAM, LPARAM) override {
        ++commands;
        return TRUE;
    }
};

// A dialog opened from a button is destroyed inside that button's notification, so its widget
// lingers hidden for a while. A press or a key that still reaches it then tells nobody: not the
// dialog that opened it, nor that one's window.
TEST_F(KeyboardAnswerTest, InputToADestroyedDialogDoesNotReachItsOwner) {
    CommandCounter window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    SaveDlg outer(&window);
    QPointer<QWidget> details;
    QPointer<QAbstractButton> detailsCancel;
    plat::ScriptedUi ui(Fail());
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.Click(IDC_DETAILS);
        EXPECT_EQ(outer.detailsAnswer, IDCANCEL);
        ASSERT_FALSE(details.isNull()) << "the details dialog is deleted later, not inside the notification";
        const int before = window.commands;
        if (detailsCancel) detailsCancel->click();
        EXPECT_EQ(window.commands, before) << "the late press reached the owner's window";
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(details.data(), &escape);
        EXPECT_TRUE(d.IsOpen()) << "the late Escape cancelled the owner";
        d.Click(IDOK);
    });
    ui.OnDialog([&](plat::DialogDriver& d) {
        details = plat::FindWindowRec(d.Window()->m_hWnd)->widget.data();
        detailsCancel = plat::WidgetAs<QAbstractButton>(::GetDlgItem(d.Window()->m_hWnd, IDCANCEL));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(outer.DoModal(), IDOK);
    window.DestroyWindow();
}

// The print dialog is one of the layer's dialogs: Alt+G takes the page range at once, so the
// Enter typed right after it prints the range.
TEST_F(KeyboardAnswerTest, PrintDialogTakesTheRangeChosenFromTheKeyboard) {
    CPrintInfo info;
    info.SetMinPage(1);
    info.SetMaxPage(5);
    plat::ScriptedUi ui(Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        d.SetText(IDC_PRINT_FROM, "2");
        d.SetText(IDC_PRINT_TO, "3");
        for (const Key& k : std::vector<Key>{{'G', FALT}, {VK_RETURN}}) {
            EXPECT_TRUE(plat::TypeOnKeyboard(d.Window()->m_hWnd, k.vk, k.modifiers));
        }
    });
    EXPECT_TRUE(plat::RunPrintDialog(nullptr, info));
    EXPECT_EQ(info.GetFromPage(), 2u);
    EXPECT_EQ(info.GetToPage(), 3u);
}

// ---- the file dialog ----

// Works the file dialog that shows, from a message posted before it opened.
class FileDialogTyper : public CWnd {
public:
    std::vector<Key> keys;
    bool typed = false;

protected:
    afx_msg LRESULT OnType(WPARAM, LPARAM) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (dialog == nullptr || !dialog->isVisible()) continue;
            for (const Key& k : keys) typed = plat::TypeOnKeyboard(dialog, k.vk, k.modifiers) || typed;
            if (dialog->isVisible()) dialog->reject();  // nobody else would close it
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FileDialogTyper, CWnd)
ON_MESSAGE(WM_USER + 32, OnType)
END_MESSAGE_MAP()

TEST_F(KeyboardAnswerTest, FileDialogTakesItsFirstButtonFromTheKeyboard) {
    std::filesystem::create_directories(uitest::OutputDir() / "keyboard-file-dialog");
    const std::filesystem::path folder = std::filesystem::canonical(uitest::OutputDir() / "keyboard-file-dialog");
    const std::filesystem::path file = folder / "station.txt";
    FileDialogTyper typer;
    ASSERT_TRUE(typer.CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    typer.keys = {{'S', FALT}, {VK_ESCAPE}};
    typer.PostMessage(WM_USER + 32);
    // No test driver: the real dialog shows.
    CFileDialog dlg(FALSE, "txt", "station.txt", OFN_HIDEREADONLY, "Texts (*.txt)|*.txt||");
    const std::string folderName = folder.string();
    dlg.m_ofn.lpstrInitialDir = folderName.c_str();
    EXPECT_EQ(dlg.DoModal(), IDOK) << Keys(typer.keys);
    EXPECT_TRUE(typer.typed);
    EXPECT_EQ(dlg.GetPathName().Str(), file.string());
    typer.DestroyWindow();
}

// ---- keys typed ahead, across a window's end ----

// The modal window up now, shown or not.
QWidget* ModalUp() { return QApplication::activeModalWidget(); }

// Types the key into the modal window up now, as a person does once he sees it.
void TypeIntoModal(const plat::TypedKey& key) {
    QWidget* w = ModalUp();
    EXPECT_TRUE(w != nullptr && plat::TypeOnKeyboard(w, key.vk, key.modifiers));
}

// Types the key into the modal window up now; when it did not end that window, Escape does.
void TypeToEndModal(const plat::TypedKey& key) {
    QWidget* w = ModalUp();
    TypeIntoModal(key);
    if (w != nullptr && ModalUp() == w) {
        ADD_FAILURE() << "the key did not end the window";
        TypeIntoModal({VK_ESCAPE});
    }
}

// A dialog whose Details button asks a question first; then, when asked to, the next window
// shows: a dialog of its own.
class QuestionDlg : public CDialog {
public:
    explicit QuestionDlg(CWnd* parent = nullptr) : CDialog(4731, parent) {}
    UINT type = MB_YESNO | MB_ICONQUESTION;
    bool nextWindow = false;
    int answer = 0;
    INT_PTR nextAnswer = 0;

protected:
    afx_msg void OnDetails() {
        answer = MessageBox("Delete the module?", "! Attention !", type);
        if (nextWindow) nextAnswer = SaveDlg(this).DoModal();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(QuestionDlg, CDialog)
ON_BN_CLICKED(IDC_DETAILS, OnDetails)
END_MESSAGE_MAP()

struct AheadKeys {
    const char* what;
    UINT type;
    std::vector<plat::TypedKey> keys;  // into the box, the second 30 ms after the first
    int answer;
    plat::TypedKey later;  // typed once the window after the box is up, as the user sees it
    int laterAnswer;
};

// The box's letter a reaction time after the box came up (sooner it answers nothing).
constexpr uint32_t kBoxSeen = uint32_t(plat::kReactionMs);
const AheadKeys kAheadKeys[] = {
    {"n, Enter", MB_YESNO | MB_ICONQUESTION, {{'N', 0, kBoxSeen}, {VK_RETURN, 0, 30}}, IDNO, {VK_ESCAPE}, IDCANCEL},
    {"Alt+N, Enter", MB_YESNO | MB_ICONQUESTION, {{'N', FALT, kBoxSeen}, {VK_RETURN, 0, 30}}, IDNO, {VK_ESCAPE}, IDCANCEL},
    {"y, Escape", MB_YESNO | MB_DEFBUTTON2, {{'Y', 0, kBoxSeen}, {VK_ESCAPE, 0, 30}}, IDYES, {'S', FALT}, IDOK},
    {"o, Enter", MB_OKCANCEL, {{'O', 0, kBoxSeen}, {VK_RETURN, 0, 30}}, IDOK, {VK_ESCAPE}, IDCANCEL},
};

// The box ends with the letter; the key typed 30 ms after it, pressed before the program got
// to the letter, reaches neither the window that shows next nor the one that asked. The key the
// user types once he sees that window does.
TEST_F(KeyboardAnswerTest, AKeyTypedAheadOfABoxsEndReachesNoWindowAfterIt) {
    for (const bool nextWindow : {true, false}) {
        for (const AheadKeys& c : kAheadKeys) {
            SCOPED_TRACE(std::string(c.what) + (nextWindow ? ", then a dialog" : ", then the dialog that asked"));
            QuestionDlg dlg;
            dlg.type = c.type;
            dlg.nextWindow = nextWindow;
            plat::ScriptedUi ui(Fail());
            ui.OnDialog([nextWindow](plat::DialogDriver& d) {
                d.LeaveToKeyboard();
                d.Click(IDC_DETAILS);
                if (nextWindow) d.Click(IDCANCEL);  // the next window has ended: the user leaves
            });
            ui.OnMessageBox([&c](plat::MessageBoxDriver& box) {
                box.LeaveToKeyboard();
                plat::TypeAhead(c.keys, [&c] { TypeToEndModal(c.later); });
            });
            if (nextWindow) ui.OnDialog([](plat::DialogDriver& d) { d.LeaveToKeyboard(); });
            const INT_PTR result = dlg.DoModal();
            EXPECT_EQ(dlg.answer, c.answer);
            if (nextWindow) {
                EXPECT_EQ(dlg.nextAnswer, c.laterAnswer);
                EXPECT_EQ(result, IDCANCEL);
            } else {
                EXPECT_EQ(result, c.laterAnswer);
            }
        }
    }
}

// The box ends with the letter, and the program gets to it before the user presses Enter the gap
// after it: the Enter still came before the user could have seen the window it reaches (the one
// that shows next, or the one that asked), so it acts in neither; the key he types once he sees
// that window does.
TEST_F(KeyboardAnswerTest, AnEnterPressedSoonAfterABoxsEndReachesNoWindowAfterIt) {
    for (const bool nextWindow : {true, false}) {
        for (const uint32_t gap : {50u, 150u, uint32_t(plat::kReactionMs - 1)}) {
            SCOPED_TRACE("Enter " + std::to_string(gap) + " ms after the box ended" +
                         (nextWindow ? ", then a dialog" : ", then the dialog that asked"));
            QuestionDlg dlg;
            dlg.nextWindow = nextWindow;
            plat::ScriptedUi ui(Fail());
            ui.OnDialog([nextWindow](plat::DialogDriver& d) {
                d.LeaveToKeyboard();
                d.Click(IDC_DETAILS);
                if (nextWindow) d.Click(IDCANCEL);
            });
            ui.OnMessageBox([gap](plat::MessageBoxDriver& box) {
                box.LeaveToKeyboard();
                plat::TypeAhead({{'N', 0, kBoxSeen}}, [gap] {
                    plat::TypeAhead({{VK_RETURN, 0, gap}}, [] { TypeToEndModal({VK_ESCAPE}); });
                });
            });
            if (nextWindow) ui.OnDialog([](plat::DialogDriver& d) { d.LeaveToKeyboard(); });
            const INT_PTR result = dlg.DoModal();
            plat::FinishTyping();
            EXPECT_EQ(dlg.answer, IDNO);
            EXPECT_EQ(nextWindow ? dlg.nextAnswer : result, IDCANCEL) << "the Enter acted";
        }
    }
}

// A key that acts (Enter, Escape, a button's Alt and letter) acts in a window only once the user
// could have seen it: pressed a reaction time after the window came on screen. Sooner it is
// dropped, and the key the user types later answers.
TEST_F(KeyboardAnswerTest, AKeyActsInAWindowOnlyAReactionTimeAfterItCameOnScreen) {
    const struct {
        plat::TypedKey key;  // afterMs: since the window came on screen
        bool acts;
        int answer;  // the key's, when it acts
    } cases[] = {
        {{VK_RETURN, 0, 0}, false, IDOK},
        {{VK_RETURN, 0, uint32_t(plat::kReactionMs - 1)}, false, IDOK},
        {{VK_RETURN, 0, uint32_t(plat::kReactionMs)}, true, IDOK},
        {{VK_ESCAPE, 0, 100}, false, IDCANCEL},
        {{VK_ESCAPE, 0, 400}, true, IDCANCEL},
        {{'C', FALT, 100}, false, IDCANCEL},
        {{'C', FALT, uint32_t(plat::kReactionMs)}, true, IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Keys({{c.key.vk, c.key.modifiers}}) + " " + std::to_string(c.key.afterMs) + " ms after");
        SaveDlg dlg;
        plat::ScriptedUi ui(Fail());
        // The key the user types once he has seen the window: the other answer.
        const plat::TypedKey later{c.answer == IDOK ? VK_ESCAPE : VK_RETURN};
        ui.OnDialog([&c, later](plat::DialogDriver& d) {
            d.LeaveToKeyboard();
            plat::TypeAhead({c.key}, [later] {
                if (ModalUp() != nullptr) TypeToEndModal(later);
            });
        });
        const INT_PTR result = dlg.DoModal();
        plat::FinishTyping();
        EXPECT_EQ(result, c.acts ? c.answer : (c.answer == IDOK ? IDCANCEL : IDOK));
    }
}

// ---- keys that move or edit ----

enum : int { IDC_TAG = 1211, IDC_TITLE = 1212 };

const plat::DialogTemplate kTagTemplate = {4737,
                                           "Tag and Title",
                                           {0, 0, 200, 70},
                                           "MS Sans Serif",
                                           8,
                                           0,
                                           {
                                               {plat::Ctl::Edit, IDC_TAG, "", {10, 10, 180, 12}},
                                               {plat::Ctl::Edit, IDC_TITLE, "", {10, 28, 180, 12}},
                                               {plat::Ctl::DefPushButton, IDOK, "OK", {85, 50, 50, 14}},
                                               {plat::Ctl::PushButton, IDCANCEL, "Cancel", {140, 50, 50, 14}},
                                           }};
const plat::DialogTemplateRegistration kRegisterTag(kTagTemplate);

class TagDlg : public CDialog {
public:
    TagDlg() : CDialog(4737, nullptr) {}
    CString tag = "Qel-810X";
    CString title;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_TAG, tag);
        DDX_Text(pDX, IDC_TITLE, title);
    }
};

// Typed as soon as the dialog is on screen, sooner than a person could have seen it: Ctrl+A over
// the tag's text, a tag, Tab, a title: Ctrl+A and Tab reach the fields as the letters do, and
// each field holds what was typed into it.
TEST_F(KeyboardAnswerTest, KeysThatMoveOrEditPassLikeLettersAsTheDialogComesUp) {
    TagDlg dlg;
    plat::ScriptedUi ui(Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        d.LeaveToKeyboard();
        plat::TypeAhead({{'A', FCONTROL}, {'N'}, {'E'}, {'W'}, {VK_TAB}, {'T'}, {'5'}},
                        [] { TypeToEndModal({VK_RETURN}); });
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    plat::FinishTyping();
    EXPECT_EQ(dlg.tag.Str(), "new");
    EXPECT_EQ(dlg.title.Str(), "t5");
}

// ---- Qt's own questions inside the file dialog ----

struct QtBoxKeys {
    const char* what;
    std::vector<plat::TypedKey> keys;  // the second 30 ms after the first
    bool yes;
};

const QtBoxKeys kQtBoxKeys[] = {
    {"y, Enter", {{'Y', 0, kBoxSeen}, {VK_RETURN, 0, 30}}, true},
    {"Alt+Y, Enter", {{'Y', FALT, kBoxSeen}, {VK_RETURN, 0, 30}}, true},
    {"n, Enter", {{'N', 0, kBoxSeen}, {VK_RETURN, 0, 30}}, false},
    {"n, Escape", {{'N', 0, kBoxSeen}, {VK_ESCAPE, 0, 30}}, false},
};

// The user reads Qt's question up now and types the keys; at last he leaves what is still open.
void AnswerQtsQuestion(const std::vector<plat::TypedKey>& keys, const std::shared_ptr<std::string>& question) {
    auto* box = qobject_cast<QMessageBox*>(ModalUp());
    *question = box != nullptr ? box->text().toStdString() : "(no question)";
    plat::TypeAhead(keys, [] {
        for (int i = 0; i < 4 && ModalUp() != nullptr; ++i) TypeIntoModal({VK_ESCAPE});
    });
}

// Save As over an existing file, and Delete on a file of the Open dialog's list: Qt asks, with
// No as the default, and the letter typed is the answer however soon Enter follows.
TEST_F(KeyboardAnswerTest, TheFileDialogsOwnQuestionsTakeTheLetterTyped) {
    std::filesystem::create_directories(uitest::OutputDir() / "keyboard-qt-questions");
    const std::filesystem::path folder = std::filesystem::canonical(uitest::OutputDir() / "keyboard-qt-questions");
    const std::string folderName = folder.string();
    const std::filesystem::path file = folder / "station.txt";
    for (const QtBoxKeys& c : kQtBoxKeys) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream(file) << "old";
            const auto question = std::make_shared<std::string>();
            plat::ScriptedUi ui(Fail());
            // Enter takes the name shown, once the user has seen the dialog.
            ui.OnFileDialog([&c, question](plat::FileDialogDriver& f) {
                f.Show();
                plat::TypeAhead({{VK_RETURN, 0, uint32_t(plat::kReactionMs)}},
                                [&c, question] { AnswerQtsQuestion(c.keys, question); });
            });
            CFileDialog save(FALSE, "txt", "station.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                             "Texts (*.txt)|*.txt||");
            save.m_ofn.lpstrInitialDir = folderName.c_str();
            EXPECT_EQ(save.DoModal() == IDOK, c.yes);
            plat::FinishTyping();
            EXPECT_EQ(*question, "station.txt already exists.\nDo you want to replace it?");
            if (c.yes) {
                EXPECT_EQ(save.GetPathName().Str(), file.string());
            }
        }
    }
}

// ---- the questions of the file dialog with Enter right behind the letter ----

// The letter and Enter, both pressed before the program gets to the first, reach the question up
// now together: the window system has sent them to it, which the program only sees ending after
// both.
void LetterAndEnterInOneGo(UINT letter) {
    QWidget* box = ModalUp();
    ASSERT_NE(qobject_cast<QMessageBox*>(box), nullptr);
    EXPECT_TRUE(plat::TypeOnKeyboard(box, letter));
    plat::TypeOnKeyboard(box, VK_RETURN);  // false when the window has gone meanwhile
}

// A folder of its own with a1.rsx, b2.rsx and c3.rsx.
std::filesystem::path FolderOfThree(const std::string& name) {
    const std::filesystem::path folder = uitest::OutputDir() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* file : {"a1.rsx", "b2.rsx", "c3.rsx"}) std::ofstream(folder / file) << "station";
    return std::filesystem::canonical(folder);
}

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
    return names;
}

// A question of Qt's own up now (no box of the program's) is declined, so that a test that
// expects the program's box fails instead of waiting for a person.
void DeclineQtsOwnQuestion() {
    auto* box = qobject_cast<QMessageBox*>(ModalUp());
    if (box != nullptr && plat::OwnHwnd(box) == nullptr) {
        ADD_FAILURE() << "Qt's own question: " << box->text().toStdString();
        box->reject();
    }
}

// In the Open dialog up now: the file chosen in its list, then "&Delete" of the list's context
// menu (the menu key, then Enter on the item); `whenAsked` runs once the question is up (the
// program's box shows it the test driver first). Then the dialog is left.
void DeleteInOpenDialog(const std::filesystem::path& file, std::function<void()> whenAsked = DeclineQtsOwnQuestion,
                        std::function<void(QFileDialog*, QAbstractItemView*)> afterwards = {}) {
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    QAbstractItemView* view = nullptr;  // the list shown: details or names
    for (auto* v : dialog->findChildren<QAbstractItemView*>()) {
        if ((v->objectName() == QLatin1String("treeView") || v->objectName() == QLatin1String("listView")) && v->isVisible()) view = v;
    }
    auto* model = view != nullptr ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
    ASSERT_NE(model, nullptr);
    const QModelIndex row = model->index(QString::fromStdString(file.string()));
    ASSERT_TRUE(row.isValid());
    view->setFocus();
    view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    bool chosen = false;
    QTimer::singleShot(0, qApp, [&chosen, whenAsked] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        for (QAction* a : menu->actions()) {
            if (a->objectName() != QLatin1String("qt_delete_action") || !a->isEnabled()) continue;
            chosen = true;
            menu->setActiveAction(a);
            QTimer::singleShot(0, qApp, whenAsked);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &enter);
            return;
        }
        menu->hide();
    });
    const QPoint at = view->visualRect(row).center();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &menuKey);
    EXPECT_TRUE(chosen) << "no \"&Delete\" in the list's context menu";
    if (afterwards) afterwards(dialog, view);
    if (dialog->isVisible()) dialog->reject();
}

// Save As over a file ("... already exists. Do you want to replace it?") and Delete on a file of
// the Open dialog's list ("Are you sure you want to delete '...'?"), both with No as the default:
// the letter is the answer, and the Enter right behind it does not press No over a Yes.
TEST_F(KeyboardAnswerTest, TheFileDialogsQuestionsTakeTheLetterWithEnterRightBehind) {
    plat::EnsureUiHooks();  // as the program's first window does
    for (const UINT letter : {UINT('Y'), UINT('N')}) {
        const bool yes = letter == 'Y';
        SCOPED_TRACE(yes ? "y, Enter" : "n, Enter");
        {
            SCOPED_TRACE("Save As over a file");
            std::filesystem::create_directories(uitest::OutputDir() / "keyboard-save-over");
            const std::filesystem::path folder = std::filesystem::canonical(uitest::OutputDir() / "keyboard-save-over");
            const std::string folderName = folder.string();
            std::ofstream(folder / "station.txt") << "old";
            plat::ScriptedUi ui(Fail());
            ui.OnFileDialog([letter](plat::FileDialogDriver& f) {
                f.Show();
                plat::TypeAhead({{VK_RETURN, 0, uint32_t(plat::kReactionMs)}}, [letter] {
                    const QPointer<QWidget> dialog = ModalUp()->parentWidget();
                    LetterAndEnterInOneGo(letter);
                    // Once the question has ended: the dialog still up after No is left.
                    QTimer::singleShot(0, qApp, [dialog] {
                        if (dialog && dialog->isVisible()) TypeIntoModal({VK_ESCAPE});
                    });
                });
            });
            CFileDialog save(FALSE, "txt", "station.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Texts (*.txt)|*.txt||");
            save.m_ofn.lpstrInitialDir = folderName.c_str();
            EXPECT_EQ(save.DoModal() == IDOK, yes);
            plat::FinishTyping();
        }
        {
            SCOPED_TRACE("Delete in the Open dialog");
            const std::filesystem::path folder = FolderOfThree("keyboard-delete");
            const std::string folderName = folder.string();
            plat::ScriptedUi ui(Fail());
            ui.OnFileDialog([&folder, letter](plat::FileDialogDriver& f) {
                f.Show();
                QTimer::singleShot(0, qApp, [&folder, letter] {
                    DeleteInOpenDialog(folder / "b2.rsx", [letter] { LetterAndEnterInOneGo(letter); });
                });
            });
            ui.OnMessageBox([](plat::MessageBoxDriver& box) { box.LeaveToKeyboard(); });
            CFileDialog open(TRUE, "rsx", nullptr, OFN_HIDEREADONLY, "Stations (*.rsx)|*.rsx||");
            open.m_ofn.lpstrInitialDir = folderName.c_str();
            EXPECT_EQ(open.DoModal(), IDCANCEL);
            const std::set<std::string> kept = {"a1.rsx", "b2.rsx", "c3.rsx"};
            const std::set<std::string> deleted = {"a1.rsx", "c3.rsx"};
            EXPECT_EQ(FilesIn(folder), yes ? deleted : kept);
        }
    }
}

// Types the text into the widget key by key, as the keyboard does (the edit says it was edited).
void TypeText(QWidget* w, const char* text) {
    for (const char* p = text; *p != 0; ++p) {
        const QChar ch = QLatin1Char(*p);
        QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &press);
    }
}

// Rows of the list left selected while a name was typed (the completion list showed files the
// name began like, and the name box was without the keyboard for a moment; the dialog then
// rewrites the box to the names of all those rows, and the keys typed next are added to that):
// Enter opens or writes the file named as the user typed it, in Open and in Save As, with one,
// two and three rows left selected; a row the name names stays the answer.
struct TypedNameCase {
    BOOL open;
    std::vector<const char*> selected;
    const char* typedBefore;  // typed key by key before the rows are selected ("": nothing)
    const char* typed;        // then: typed key by key, or without typedBefore set as the box's text
    const char* answer;
};

// The name typed into the dialog's box, the rows selected on the way, and Enter in the box.
void TypeNameAndEnter(const TypedNameCase& c, QFileDialog* dialog, const std::string& folderName) {
    auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* model = list != nullptr ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
    ASSERT_NE(model, nullptr);
    ASSERT_NE(box, nullptr);
    TypeText(box, c.typedBefore);
    // The list has the keyboard while the rows are selected and the name arrives.
    list->setFocus();
    list->selectionModel()->clearSelection();
    for (const char* selected : c.selected) {
        const QModelIndex row = model->index(QString::fromStdString(folderName + "/" + selected));
        ASSERT_TRUE(row.isValid());
        list->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (*c.typedBefore != 0) {
        if (c.selected.size() > 1) {
            ASSERT_TRUE(box->text().startsWith(QLatin1Char('"'))) << "the dialog did not write the rows' names";
        }
        TypeText(box, c.typed);
    } else {
        box->setText(QString::fromLatin1(c.typed));
    }
    // A box of Qt's own (a file not found) is a failure, and is closed.
    QTimer::singleShot(0, qApp, [] {
        if (auto* qtBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "Qt's dialog said: " << qtBox->text().toStdString();
            qtBox->reject();
        }
    });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
}

TEST_F(KeyboardAnswerTest, EnterTakesTheNameTypedNotARowLeftSelectedInTheList) {
    plat::EnsureUiHooks();
    const TypedNameCase cases[] = {
        {TRUE, {"stx1.rsx"}, "", "stx10k1.rsx", "stx10k1.rsx"},
        {FALSE, {"stx1.rsx"}, "", "stx10k1.rsx", "stx10k1.rsx"},
        {FALSE, {"stx1.rsx"}, "", "new.rsx", "new.rsx"},
        {TRUE, {"stx10k1.rsx"}, "", "stx10k1.rsx", "stx10k1.rsx"},
        {TRUE, {"stx1.rsx", "stx10.rsx"}, "", "stx10k1.rsx", "stx10k1.rsx"},
        {FALSE, {"stx10k1.rsx", "stx1.rsx", "stx10.rsx"}, "", "new.rsx", "new.rsx"},
        {TRUE, {"stx1.rsx", "stx10.rsx"}, "stx10", "k1.rsx", "stx10k1.rsx"},
        {FALSE, {"stx1.rsx", "stx10.rsx"}, "stx10", "k1.rsx", "stx10k1.rsx"},
        {TRUE, {"stx10k1.rsx", "stx1.rsx", "stx10.rsx"}, "stx10", "k1.rsx", "stx10k1.rsx"},
        {FALSE, {"stx10k1.rsx", "stx1.rsx", "stx10.rsx"}, "stx1", "0k1.rsx", "stx10k1.rsx"},
    };
    for (const auto& c : cases) {
        std::string rows;
        for (const char* r : c.selected) rows += std::string(r) + " ";
        SCOPED_TRACE(std::string(c.open ? "Open" : "Save As") + ", " + rows + "selected, " + c.typedBefore + "|" + c.typed + " typed");
        const std::filesystem::path folder = uitest::OutputDir() / "typed-name";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const char* file : {"stx1.rsx", "stx10.rsx", "stx10k1.rsx"}) std::ofstream(folder / file) << "station";
        const std::string folderName = std::filesystem::canonical(folder).string();
        plat::ScriptedUi ui(Fail());
        ui.OnFileDialog([&](plat::FileDialogDriver& f) {
            f.Show();
            QTimer::singleShot(0, qApp, [&] {
                QFileDialog* dialog = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) dialog = d;
                }
                ASSERT_NE(dialog, nullptr);
                TypeNameAndEnter(c, dialog, folderName);
                if (dialog->isVisible()) dialog->reject();
            });
        });
        CFileDialog dlg(c.open, "rsx", nullptr, OFN_HIDEREADONLY, "Stations (*.rsx)|*.rsx||");
        dlg.m_ofn.lpstrInitialDir = folderName.c_str();
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(std::string(dlg.GetPathName().GetString()), folderName + "/" + c.answer);
    }
}

// Delete on a file of the Open dialog's list asks through the program's boxes and deletes the
// file it asked about; when that cannot be deleted (its folder went meanwhile), a box says why.
TEST_F(KeyboardAnswerTest, DeleteInTheFileDialogAsksThenDeletesTheFileOrSaysWhyNot) {
    const std::string sure = "Delete: Are you sure you want to delete 'b2.rsx'?";
    const std::string gone = "Open: 'b2.rsx' could not be deleted:\n" + std::make_error_code(std::errc::no_such_file_or_directory).message();
    const std::string folderRefused = "Open: 'plant' is a folder. Only files are deleted here.";
    const std::set<std::string> all = {"a1.rsx", "b2.rsx", "c3.rsx", "plant"};
    const struct {
        const char* what;
        const char* target;
        bool folderGoes;  // removed while the question is up
        std::vector<int> answers;
        std::vector<std::string> boxes;  // "caption: text"
        std::set<std::string> filesAfter;
    } cases[] = {
        {"Yes", "b2.rsx", false, {IDYES}, {sure}, {"a1.rsx", "c3.rsx", "plant"}},
        {"No", "b2.rsx", false, {IDNO}, {sure}, all},
        {"Yes, the folder gone meanwhile", "b2.rsx", true, {IDYES, IDOK}, {sure, gone}, {}},
        {"a folder", "plant", false, {IDOK}, {folderRefused}, all},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path folder = FolderOfThree("delete-in-file-dialog");
        std::filesystem::create_directories(folder / "plant");
        std::ofstream(folder / "plant" / "unit.rsx") << "station";
        const std::string folderName = folder.string();
        std::vector<std::string> boxes;
        plat::ScriptedUi ui(Fail());
        ui.OnFileDialog([&folder, &c](plat::FileDialogDriver& f) {
            f.Show();
            QTimer::singleShot(0, qApp, [&folder, &c] { DeleteInOpenDialog(folder / c.target); });
        });
        for (size_t i = 0; i < c.answers.size(); ++i) {
            ui.OnMessageBox([&, i](plat::MessageBoxDriver& box) {
                boxes.push_back(box.Caption().Str() + ": " + box.Text().Str());
                if (c.answers[i] != IDOK) {
                    EXPECT_EQ(box.Buttons(), (std::vector<int>{IDYES, IDNO}));
                    EXPECT_EQ(box.DefaultButton(), IDNO);
                }
                if (c.folderGoes && i == 0) std::filesystem::remove_all(folder);
                box.Press(c.answers[i]);
            });
        }
        CFileDialog open(TRUE, "rsx", nullptr, OFN_HIDEREADONLY, "Stations (*.rsx)|*.rsx||");
        open.m_ofn.lpstrInitialDir = folderName.c_str();
        EXPECT_EQ(open.DoModal(), IDCANCEL);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(FilesIn(folder), c.filesAfter);
        if (c.filesAfter.count("plant") != 0) {
            EXPECT_EQ(FilesIn(folder / "plant"), std::set<std::string>{"unit.rsx"});
        }
    }
}

// A file deleted in the Open dialog: once the list has let its row go (and moved on to the next
// file), the name box holds no other file, and Enter in the list or in the box opens none.
TEST_F(KeyboardAnswerTest, AfterADeleteEnterInTheFileDialogOpensNoOtherFile) {
    for (const bool inList : {true, false}) {
        SCOPED_TRACE(inList ? "Enter in the list" : "Enter in the name box");
        const std::filesystem::path folder = FolderOfThree("enter-after-delete");
        QString boxAfter = QStringLiteral("(not seen)");
        bool stayedUp = false;
        plat::ScriptedUi ui(Fail());
        ui.OnFileDialog([&](plat::FileDialogDriver& f) {
            f.Show();
            QTimer::singleShot(0, qApp, [&] {
                DeleteInOpenDialog(folder / "b2.rsx", DeclineQtsOwnQuestion, [&](QFileDialog* dialog, QAbstractItemView* view) {
                    auto* model = qobject_cast<QFileSystemModel*>(view->model());
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                    while (model->index(QString::fromStdString((folder / "b2.rsx").string())).isValid() &&
                           std::chrono::steady_clock::now() < deadline) {
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                    }
                    QCoreApplication::processEvents();
                    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    boxAfter = box->text();
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QCoreApplication::sendEvent(inList ? static_cast<QWidget*>(view) : box, &enter);
                    stayedUp = dialog->isVisible();
                });
            });
        });
        ui.OnMessageBox([](plat::MessageBoxDriver& box) { box.Press(IDYES); });
        CFileDialog open(TRUE, "rsx", nullptr, OFN_HIDEREADONLY, "Stations (*.rsx)|*.rsx||");
        const std::string folderName = folder.string();
        open.m_ofn.lpstrInitialDir = folderName.c_str();
        EXPECT_EQ(open.DoModal(), IDCANCEL) << open.GetPathName().Str();
        EXPECT_TRUE(stayedUp);
        EXPECT_EQ(boxAfter.toStdString(), "");
        EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"a1.rsx", "c3.rsx"}));
    }
}

// A window whose Delete asks whether to delete.
class AsksOnDelete : public QWidget {
public:
    int asked = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() != Qt::Key_Delete) return QWidget::keyPressEvent(e);
        ++asked;
        ::MessageBox(nullptr, "Are you sure you want to delete the module?", "Delete", MB_YESNO | MB_ICONQUESTION);
    }
};

// Delete as the window system sends it into the widget, stamped now: a press, or the auto-repeat
// of the key held down.
void PressDelete(QWidget* w, bool repeat) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), repeat);
    key.setTimestamp(ulong(plat::InputClockMs()));
    QCoreApplication::sendEvent(w, &key);
}

// Delete held down on a window: its press asks; its auto-repeat neither reaches the question nor,
// once a click on No has ended it, the window again (which would ask again).
TEST_F(KeyboardAnswerTest, AHeldKeysRepeatsActInNoWindowAcrossTheBoxItsPressOpened) {
    plat::EnsureUiHooks();
    AsksOnDelete window;
    window.show();
    QCoreApplication::processEvents();
    plat::g_clock.Get().Sleep(uint32_t(plat::kReactionMs) + 100);
    plat::ScriptedUi ui(Fail());
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        box.LeaveToKeyboard();
        QTimer::singleShot(0, qApp, [] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(question, nullptr);
            plat::g_clock.Get().Sleep(uint32_t(plat::kReactionMs) + 100);
            PressDelete(question, true);
            question->button(QMessageBox::No)->click();
        });
    });
    PressDelete(&window, false);
    plat::g_clock.Get().Sleep(uint32_t(plat::kReactionMs) + 100);
    PressDelete(&window, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.asked, 1);
}

// A window system whose clock runs apart from the program's (the X server's milliseconds): how
// far its stamps run ahead is learnt from the keys, the one seen soonest after its press giving
// the nearest; when the server's clock starts again (it wraps after 49.7 days) the keys are not
// all taken as pressed long ago.
TEST(InputStampOffsetTest, LearnsFromTheSoonestKeyAndFromAServerClockStartedAgain) {
    plat::InputStampOffset offset;
    EXPECT_EQ(offset.Learn(5000000, 1000), 4999000);    // the first key
    EXPECT_EQ(offset.Learn(5000100, 1110), 4999000);    // seen 10 ms after its press: kept
    EXPECT_EQ(offset.Learn(5000200, 1195), 4999005);    // seen sooner
    EXPECT_EQ(offset.Learn(5000250, 2000), 4999005);    // seen late (the program was busy)
    EXPECT_EQ(offset.Learn(300, 72100), -71800);        // the server's clock started again
    EXPECT_EQ(offset.Learn(420, 72200), -71780);
}

// A server on this machine stamps on the clock the program reads (32 bits of it): its keys are
// taken at their stamps, also the first ones, seen late while the program was busy, and across
// the wrap of the 32 bits.
TEST(InputStampOffsetTest, KeysStampedOnTheProgramsOwnClockAreTakenAtTheirStamps) {
    plat::InputStampOffset offset;
    EXPECT_EQ(offset.Learn(900000, 900400), 0);  // the first key, seen 400 ms late
    EXPECT_EQ(offset.Learn(900500, 900510), 0);
    EXPECT_EQ(offset.Learn(900600, 900598), 0);  // a coarser tick of the same clock
    const uint64_t wrap = uint64_t(1) << 32;
    EXPECT_EQ(offset.Learn(30, wrap + 50), -int64_t(wrap));  // the stamp has wrapped, the clock not
}

}  // namespace
