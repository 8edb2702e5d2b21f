// Keys typed on a real X server (Xvfb of the test's own, no window manager) into the layer's
// windows, through xdotool with real timing: each key stamped by the server when it is pressed,
// the program taking it when it gets to it. What a user types into a window on screen arrives
// whole, also while a completion list opens and closes under the name box; a key that acts,
// pressed before the user could have seen the window (the Enter right after a box's letter),
// acts in no window after the box.

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Display.h"
#include "platform/ui/EditCtrl.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Frame.h"
#include "platform/ui/StdDialogs.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TreeListCtrls.h"
#include "testing/platform/CommandOutput.h"
#include "testing/platform/QtTestEnvironment.h"
#include "testing/platform/ScopedEnv.h"
#include "testing/platform/XServer.h"

namespace {

// ---- the X server and the application on it ----

qz::testing::XServer* g_server = nullptr;

// The key trace the program writes (QZ_KEY_TRACE).
std::string KeyTrace() { return (qz::testing::TestOutputDir("platform/ui") / "x-server-keys.trace").string(); }

// Starts the server before the application, which then runs on it (the tests' environment says
// offscreen: this program alone overrides that).
class XServerEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // What the key filters do with each key, for a row to check its premise and a failure to show.
        setenv("QZ_KEY_TRACE", KeyTrace().c_str(), 1);
        if (qz::testing::HaveXServerTools()) {
            g_server = new qz::testing::XServer;
            if (!g_server->Display().empty()) {
                setenv("DISPLAY", g_server->Display().c_str(), 1);
                setenv("QT_QPA_PLATFORM", "xcb", 1);
                unsetenv("WAYLAND_DISPLAY");
            } else if (qz::testing::OutsideToolsRequired()) {
                ADD_FAILURE() << "Xvfb did not start";
            }
        }
        qt_.SetUp();
    }
    void TearDown() override {
        qt_.TearDown();
        delete g_server;
        g_server = nullptr;
    }

private:
    qz::testing::QtTestEnvironment<QApplication> qt_{[] { plat::FlushDestroyedWindows(); }};
};

const testing::Environment* const kServer = testing::AddGlobalTestEnvironment(new XServerEnvironment);

bool OnXServer() {
    if (!qz::testing::HaveXServerTools()) return false;
    if (QGuiApplication::platformName() == "xcb") return true;
    if (qz::testing::OutsideToolsRequired()) ADD_FAILURE() << "the program does not run on the X server";
    return false;
}

std::filesystem::path Folder(const std::string& name) {
    const std::filesystem::path dir = qz::testing::TestOutputDir("platform/ui") / "x-server" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return std::filesystem::canonical(dir);
}

// ---- the person at the keyboard ----

// The scripts wait with the waits of kWindowWaits (`shown`, `ready`, `gone`, ...), each of which
// says what it waited for when it gives up. A sleep after `ready` is the person's reaction time,
// counted from when the window has the keyboard. Besides:
// - `untilended FILE TITLE`: waits until the test has written FILE (its dialog has ended); when the
//   dialog titled TITLE is still up a while after it took the keyboard (20 looks, 0.4 s or more),
//   the Enter the user typed was withheld, and he types it again, once.
const std::string kPrelude =
    std::string(qz::testing::kWindowWaits) +
    "untilended() { local e v seen again; e=$(due); seen=0; again=0; while [ ! -e \"$1\" ]; do over $e && vain the dialog ending; "
    "v=$(xdotool search --onlyvisible --name \"$2\" 2>/dev/null | tail -1); "
    "[ -n \"$v\" ] && [ \"$(xdotool getwindowfocus 2>/dev/null)\" = \"$v\" ] && seen=$((seen+1)); "
    "if [ $again = 0 ] && [ $seen -gt 20 ]; then again=1; xdotool key Return; fi; sleep 0.02; done; }\n";

// Types a script of xdotool commands beside the test, whose modal calls run meanwhile. Once the
// script has ended, a modal window still up is closed (counted in leftOpen) so that no call waits
// for keys that will not come.
class Typist {
public:
    explicit Typist(const std::string& script) {
        started_ = child_.StartShell(kPrelude + "set -ex\n" + script, log_);
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Watch(); });
        timer_.start();
    }
    // Waits (running the program's events) until the script has ended; its exit code.
    int Finish() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (child_.Running() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (child_.Running()) child_.Stop();
        if (child_.ExitCode() != 0) {
            std::ifstream in(log_);
            ADD_FAILURE() << "the keys stopped (exit code " << child_.ExitCode() << "):\n"
                          << std::string(std::istreambuf_iterator<char>(in), {});
        }
        while ((QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr) && leftOpen < 10) {
            Watch(true);
            QCoreApplication::processEvents();
        }
        return started_ ? child_.ExitCode() : -1;
    }
    int leftOpen = 0;

private:
    void Watch(bool now = false) {
        if (!now) {
            if (child_.Running()) return;
            if (!ended_) ended_.emplace(std::chrono::steady_clock::now());
            if (std::chrono::steady_clock::now() - *ended_ < std::chrono::seconds(2)) return;
        }
        // A menu left open first: its own loop runs inside the modal window's.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++leftOpen;
            popup->close();
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            ++leftOpen;
            modal->close();
        }
    }

    const std::string log_ = (qz::testing::TestOutputDir("platform/ui") / "x-server-keys.log").string();
    qz::testing::ChildProcess child_;
    bool started_ = false;
    std::optional<std::chrono::steady_clock::time_point> ended_;
    QTimer timer_;
};

// What the program saw: the press of each key with the server's stamp, and each message box
// that showed.
class Seen : public QObject {
public:
    Seen() {
        plat::EnsureUiHooks();
        qApp->installEventFilter(this);  // after the layer's: sees the keys it drops
    }
    ~Seen() override { qApp->removeEventFilter(this); }

    // The time from the last press of `first` to the next press of `then`, -1 when not seen.
    long Gap(int first, int then) const {
        long from = -1;
        long gap = -1;
        for (const auto& [key, stamp] : presses) {
            if (key == first) from = long(stamp);
            if (key == then && from >= 0 && gap < 0) gap = long(stamp) - from;
        }
        return gap;
    }

    std::vector<std::pair<int, unsigned long>> presses;
    std::vector<std::string> boxes;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && o == QApplication::focusObject()) {
            const auto* key = static_cast<QKeyEvent*>(e);
            if (!key->isAutoRepeat()) presses.emplace_back(key->key(), key->timestamp());
        }
        if (e->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(o)) boxes.push_back(box->text().toStdString());
        }
        return false;
    }
};

class KeysOnXServer : public testing::Test {
protected:
    void SetUp() override {
        if (!OnXServer()) GTEST_SKIP() << "no X server to type on";
        plat::ResetMessageQueue();
    }
    void TearDown() override {
        // What the key filters did, for a key that went astray.
        if (HasFailure()) std::cerr << "what the program did with the keys:\n" << plat::TypedKeysTrace();
        plat::ResetMessageQueue();
        plat::FlushDestroyedWindows();
    }

    CWinApp app_{"Station Tool"};
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// ---- names typed into the file dialogs ----


// The user waits until the dialog is up, types the file's path at the speed of the row and Enter:
// the dialog gives exactly the name typed, with a completion list opening and closing under the
// name box or without one.
TEST_F(KeysOnXServer, TheFileDialogGivesExactlyTheNameTyped) {
    for (const qz::testing::TypedFileName& c : qz::testing::kTypedFileNames) {
        const std::string what = std::string(c.open ? "Open" : "Save As") + (c.completionList ? ", completion list, " : ", ") +
                                 std::to_string(c.msPerKey) + " ms per key, " + c.name;
        SCOPED_TRACE(what);
        const std::filesystem::path folder = Folder("names");
        if (c.completionList) {
            for (const char* sibling : {"stx1.rsx", "stx2.rsx"}) std::ofstream(folder / sibling) << "station";
        }
        if (c.open) std::ofstream(folder / c.name) << "station";
        const char* title = c.open ? "Open" : "Save As";
        // The whole path, as a user pastes it or types it from memory.
        Typist typist(std::string("ready '^") + title + "$'\nsleep 0.7\nxdotool type --delay " + std::to_string(c.msPerKey) +
                      " " + Quoted((folder / c.name).string()) + "\nsleep 0.3\nxdotool key Return\n");
        CFileDialog dlg(c.open ? TRUE : FALSE, "rsx", nullptr, OFN_HIDEREADONLY, "Station files (*.rsx)|*.rsx||");
        const std::string folderName = folder.string();
        dlg.m_ofn.lpstrInitialDir = folderName.c_str();
        const INT_PTR answer = dlg.DoModal();
        EXPECT_EQ(typist.Finish(), 0);
        EXPECT_EQ(typist.leftOpen, 0);
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(dlg.GetPathName().Str(), (folder / c.name).string());
    }
}

// ---- a dialog with an edit ----

enum : int { IDC_NAME = 1301 };

const plat::DialogTemplate kNameTemplate = {4791,
                                            "Station Name",
                                            {0, 0, 200, 60},
                                            "MS Sans Serif",
                                            8,
                                            0,
                                            {
                                                {plat::Ctl::Edit, IDC_NAME, "", {10, 10, 180, 12}},
                                                {plat::Ctl::DefPushButton, IDOK, "OK", {85, 40, 50, 14}},
                                                {plat::Ctl::PushButton, IDCANCEL, "Cancel", {140, 40, 50, 14}},
                                            }};
const plat::DialogTemplateRegistration kRegisterName(kNameTemplate);

class NameDlg : public CDialog {
public:
    NameDlg() : CDialog(4791, nullptr) {}
    CString name;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_NAME, name);
    }
};

// Text typed into the dialog's edit arrives whole, typed as soon as the dialog is on screen or
// half a second later; Enter half a second after the last letter ends the dialog.
TEST_F(KeysOnXServer, TextTypedIntoADialogArrivesWhole) {
    for (const char* pause : {"", "sleep 0.5\n"}) {
        SCOPED_TRACE(*pause ? "typed 0.5 s after the dialog came up" : "typed as the dialog came up");
        Typist typist(std::string("shown '^Station Name$'\n") + pause +
                      "xdotool type --delay 5 'Plant 7 north'\nsleep 0.5\nxdotool key Return\n");
        NameDlg dlg;
        const INT_PTR answer = dlg.DoModal();
        EXPECT_EQ(typist.Finish(), 0);
        EXPECT_EQ(typist.leftOpen, 0);
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(dlg.name.Str(), "Plant 7 north");
    }
}

// A handler of a key that leaves by an exception (F7 in the dialog's edit, sent by the program
// once the dialog is up, the exception caught around it): its command has ended. The keys the
// user types into the dialog then reach it as ever; none is held for a command that still runs.
TEST_F(KeysOnXServer, AKeysHandlerThatLeavesByAnExceptionHoldsNoLaterKey) {
    struct Thrown : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // Throws for F7 in the edit.
    class Throws : public QObject {
    protected:
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F7) throw Thrown("F7");
            return false;
        }
    } throws;
    bool thrown = false;
    // Once the dialog has the keyboard: F7 to its window, as the window system hands a key on.
    QTimer press;
    press.setInterval(20);
    QObject::connect(&press, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || QGuiApplication::focusWindow() != dialog->windowHandle() || QApplication::focusWidget() == nullptr) return;
        press.stop();
        QApplication::focusWidget()->installEventFilter(&throws);
        QKeyEvent f7(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
        try {
            QCoreApplication::sendEvent(dialog->windowHandle(), &f7);
        } catch (const Thrown&) {
            thrown = true;
        }
        QApplication::focusWidget()->removeEventFilter(&throws);
    });
    press.start();
    Typist typist("ready '^Station Name$'\nsleep 0.8\nxdotool type --delay 20 'north 3'\nsleep 0.5\nxdotool key Return\n");
    NameDlg dlg;
    // Qt's frames the exception leaves free nothing they hold (Qt is built without exceptions):
    // the guard count of the edit's weak pointers, made when the dialog's widgets are, is kept
    // for ever. Not a leak of the program's: what the dialog allocates is not looked at.
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    const INT_PTR answer = dlg.DoModal();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    EXPECT_EQ(typist.Finish(), 0);
    EXPECT_TRUE(thrown) << "the handler did not throw";
    EXPECT_EQ(typist.leftOpen, 0) << "the keys were held";
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(dlg.name.Str(), "north 3");
}

// Keeps the program busy for a while the first time a window `which` picks, or a widget in it,
// gets `type` (a dialog slow to fill once the window system hands it its first Expose, a box slow
// to take its answer, a program on a loaded machine): meanwhile the window stays on screen with
// the keyboard, and the keys typed wait for the program.
class BusyOn : public QObject {
public:
    BusyOn(QEvent::Type type, std::function<bool(QWidget*)> which, int ms) : type_(type), which_(std::move(which)), ms_(ms) {
        plat::EnsureUiHooks();
        qApp->installEventFilter(this);  // after the layer's: it is seen first
    }
    ~BusyOn() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (done_ || e->type() != type_) return false;
        QWidget* w = qobject_cast<QWidget*>(o);
        if (auto* window = qobject_cast<QWindow*>(o); window != nullptr && window->isExposed()) w = plat::WidgetOf(window);
        if (w != nullptr && which_(w->window())) {
            done_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms_));
        }
        return false;
    }

private:
    QEvent::Type type_;
    std::function<bool(QWidget*)> which_;
    int ms_;
    bool done_ = false;
};

// Enter pressed a reaction time after the dialog came on screen with the keyboard ends it, also
// while the program is still busy and gets to the dialog's Expose only after the key.
TEST_F(KeysOnXServer, AnEnterPressedWhileTheProgramIsStillBusyWithItsNewDialogReachesIt) {
    BusyOn busy(QEvent::Expose, [](QWidget* w) { return w->windowTitle() == "Station Name"; }, 1500);
    Typist typist("ready '^Station Name$'\nsleep 0.6\nxdotool key Return\n");
    NameDlg dlg;
    const INT_PTR answer = dlg.DoModal();
    EXPECT_EQ(typist.Finish(), 0);
    EXPECT_EQ(typist.leftOpen, 0);
    EXPECT_EQ(answer, IDOK) << "the Enter was taken for one typed before the dialog was on screen";
}

// ---- keys typed before a dialog is on screen ----

enum : int { IDC_FIRST = 1302, IDC_SECOND = 1303 };

const plat::DialogTemplate kTwoFieldsTemplate = {4792,
                                                 "Two Fields",
                                                 {0, 0, 200, 70},
                                                 "MS Sans Serif",
                                                 8,
                                                 0,
                                                 {
                                                     {plat::Ctl::Edit, IDC_FIRST, "", {10, 10, 180, 12}},
                                                     {plat::Ctl::Edit, IDC_SECOND, "", {10, 28, 180, 12}, ES_PASSWORD},
                                                     {plat::Ctl::DefPushButton, IDOK, "OK", {85, 50, 50, 14}},
                                                     {plat::Ctl::PushButton, IDCANCEL, "Cancel", {140, 50, 50, 14}},
                                                 }};
const plat::DialogTemplateRegistration kRegisterTwoFields(kTwoFieldsTemplate);

class TwoFieldsDlg : public CDialog {
public:
    TwoFieldsDlg() : CDialog(4792, nullptr) {}
    CString first;
    CString second;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_FIRST, first);
        DDX_Text(pDX, IDC_SECOND, second);
    }
};

// Ctrl+O (or another key): runs the command, as a window's accelerator does, while the key is
// handled.
class CommandKey : public QObject {
public:
    explicit CommandKey(std::function<void()> command, int key = Qt::Key_O, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
        : command_(std::move(command)), key_(key), modifiers_(modifiers) {
        qApp->installEventFilter(this);
    }
    ~CommandKey() override { qApp->removeEventFilter(this); }
    bool ran = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || ran) return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != key_ || key->modifiers() != modifiers_) return false;
        ran = true;
        command_();
        return true;
    }

private:
    std::function<void()> command_;
    int key_;
    Qt::KeyboardModifiers modifiers_;
};

// A user at a window presses Ctrl+O and types on at once, as a fast typist does: the command
// takes 0.4 s before its dialog is on screen (two fields, the second a password). What he typed
// before it was there reaches the dialog once it is, whole and in order, Tab moving to the second
// field and Ctrl+A selecting the first field's text; an Enter typed before he could have seen
// the dialog is withheld (the user types it again when he sees the dialog still up), and none
// of his keys lands in another field.
TEST_F(KeysOnXServer, KeysTypedBeforeADialogIsOnScreenReachItOnceItIs) {
    const struct {
        int msPerKey;
        const char* before;    // in the first field when the dialog comes up
        const char* keys;      // xdotool key names typed first (empty: none)
        const char* typed;     // typed with xdotool type: a tab is Tab, a new line Enter
        const char* first;
        const char* second;
    } cases[] = {
        {5, "", "", "admin\tpw123\n", "admin", "pw123"},
        {10, "", "", "admin\tpw123\n", "admin", "pw123"},
        {100, "", "", "admin\tpw123\n", "admin", "pw123"},
        {5, "Qel-810X", "ctrl+a", "NEWTAG5a\ttitle 5\n", "NEWTAG5a", "title 5"},
        {10, "Qel-810X", "ctrl+a", "NEWTAG5a\ttitle 5\n", "NEWTAG5a", "title 5"},
        {100, "Qel-810X", "ctrl+a", "NEWTAG5a\ttitle 5\n", "NEWTAG5a", "title 5"},
        // In one burst with Ctrl+O, as auto-type sends them.
        {0, "", "", "admin\tpw123\n", "admin", "pw123"},
        {0, "Qel-810X", "ctrl+a", "NEWTAG5a\ttitle 5\n", "NEWTAG5a", "title 5"},
    };
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "Main", WS_POPUP | WS_CAPTION, CRect(0, 0, 400, 300), nullptr, 0));
    main.ShowWindow(SW_SHOW);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " " + c.typed + (c.msPerKey > 0 ? " at " + std::to_string(c.msPerKey) + " ms per key" : " in one burst"));
        // Once he has typed, the user looks (`untilended`): the test says when the dialog has ended.
        const std::string delay = std::to_string(c.msPerKey);
        const auto row = [&] {
            const std::filesystem::path ended = Folder("typed-ahead") / "ended";
            TwoFieldsDlg dlg;
            dlg.first = c.before;
            INT_PTR answer = 0;
            CommandKey command([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the command's work before its dialog
                answer = dlg.DoModal();
                std::ofstream(ended) << "ended";
            });
            const std::string keys = c.msPerKey > 0 ? "xdotool key ctrl+o" + (*c.keys ? std::string(" ") + c.keys : "") + "\nxdotool type --delay " +
                                                          delay + " \"$(printf '" + c.typed + "')\n\"\n"
                                                    : "burst ctrl+o " + std::string(c.keys) + " \"type:$(printf '" + c.typed + "')\n\"\n";
            const size_t traced = qz::testing::KeyTraceFrom(KeyTrace());
            Typist typist("xdotool windowfocus --sync $(window '^Main$')\nready '^Main$'\nsleep 0.4\n" + keys + "untilended " +
                          Quoted(ended.string()) + " '^Two Fields$'\n");
            EXPECT_EQ(typist.Finish(), 0);
            EXPECT_TRUE(command.ran);
            EXPECT_EQ(typist.leftOpen, 0);
            EXPECT_EQ(answer, IDOK);
            EXPECT_EQ(dlg.first.Str(), c.first);
            EXPECT_EQ(dlg.second.Str(), c.second);
            if (c.msPerKey > 0) return std::string();
            std::vector<std::string> sent = {"ctrl+o"};
            if (*c.keys) sent.emplace_back(c.keys);
            sent.push_back(std::string("type:") + c.typed);
            return qz::testing::BurstCameAsOne(KeyTrace(), traced, g_server->Display(), sent);
        };
        if (c.msPerKey == 0) {
            qz::testing::UntilBurstCame(row);
        } else {
            row();
        }
    }
}

// A bar-code scanner types a code into the dialog's edit and ends it with the keypad's Enter,
// which runs a command whose dialog (two fields) takes 0.4 s to come up; what the scanner sends
// after the Enter, in the same burst, reaches that dialog once it is there, whole. The user ends
// both dialogs with Enter once he sees each.
TEST_F(KeysOnXServer, KeysAfterACodeEndedWithTheKeypadsEnterReachTheDialogItOpens) {
    qz::testing::UntilBurstCame([&] {
        const std::filesystem::path ended = Folder("keypad-enter") / "ended";
        TwoFieldsDlg next;
        INT_PTR nextAnswer = 0;
        CommandKey command(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                nextAnswer = next.DoModal();
                std::ofstream(ended) << "ended";
            },
            Qt::Key_Enter, Qt::KeypadModifier);
        const size_t traced = qz::testing::KeyTraceFrom(KeyTrace());
        Typist typist("ready '^Station Name$'\nsleep 0.4\nburst type:4711 KP_Enter \"type:$(printf 'admin\tpw123')\"\n"
                      "ready '^Two Fields$'\nsleep 0.5\nxdotool key Return\ne=$(due)\nwhile [ ! -e " + Quoted(ended.string()) +
                      " ]; do over $e && vain the dialog ending; sleep 0.02; done\nsleep 0.4\nxdotool key Return\n");
        NameDlg code;
        const INT_PTR answer = code.DoModal();
        EXPECT_EQ(typist.Finish(), 0);
        EXPECT_EQ(typist.leftOpen, 0);
        EXPECT_TRUE(command.ran);
        EXPECT_EQ(answer, IDOK);
        EXPECT_EQ(code.name.Str(), "4711");
        EXPECT_EQ(nextAnswer, IDOK);
        EXPECT_EQ(next.first.Str(), "admin");
        EXPECT_EQ(next.second.Str(), "pw123");
        return qz::testing::BurstCameAsOne(KeyTrace(), traced, g_server->Display(), {"type:4711", "KP_Enter", "type:admin\tpw123"});
    });
}

// ---- a menu's letter and what follows it in one burst ----

enum : UINT { ID_CHANGE_USER = 4794, IDR_USER_MENU = 4795 };

const plat::MenuTemplate kUserMenu = {IDR_USER_MENU,
                                      {{"&Options", 0, 0, {{"&Password", 0, 0, {{"&Change User...", ID_CHANGE_USER}}}}}}};
const plat::MenuTemplateRegistration kRegisterUserMenu(kUserMenu);

// A frame whose "Change User" takes a moment before its login dialog.
class UserFrame : public CFrameWnd {
public:
    TwoFieldsDlg login;
    INT_PTR answer = 0;
    int asked = 0;
    std::filesystem::path ended;

protected:
    afx_msg void OnChangeUser() {
        ++asked;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answer = login.DoModal();
        std::ofstream(ended) << "ended";
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(UserFrame, CFrameWnd)
ON_COMMAND(ID_CHANGE_USER, OnChangeUser)
END_MESSAGE_MAP()

// Options > Password > Change User from the keyboard (Alt+O, p, c), and the login's name, Tab,
// password and Enter, all in one burst as auto-type sends them: the name and the password reach
// the login's fields whole (the first letters neither act as the menus' letters nor go to the
// frame; a name beginning with `c` comes right after the menu's `c` let go, with the same stamp),
// the Enter, pressed before the user could have seen the login, is withheld, and the Enter he
// types once he sees it logs in.
TEST_F(KeysOnXServer, AMenusLetterAndTheLoginTypedInOneBurstReachTheLogin) {
    for (const std::string name : {"admin", "cadmin"}) {
        SCOPED_TRACE(name);
        qz::testing::UntilBurstCame([&] {
            auto* frame = new UserFrame;  // deletes itself with its window
            const qz::testing::AtEnd closeFrame([&] { frame->DestroyWindow(); });
            frame->ended = Folder("change-user") / "ended";
            EXPECT_TRUE(frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300), nullptr, MAKEINTRESOURCE(IDR_USER_MENU)));
            if (frame->m_hWnd == nullptr) return std::string();
            frame->ShowWindow(SW_SHOW);
            const size_t traced = qz::testing::KeyTraceFrom(KeyTrace());
            const std::string login = name + "\tpw123\n";
            Typist typist("xdotool windowfocus --sync $(window '^Main$')\nready '^Main$'\nsleep 0.4\n"
                          "burst alt+o p c \"type:$(printf '" + name + "\tpw123\n')\n\"\nuntilended " + Quoted(frame->ended.string()) +
                          " '^Two Fields$'\n");
            EXPECT_EQ(typist.Finish(), 0);
            EXPECT_EQ(typist.leftOpen, 0);
            EXPECT_EQ(frame->asked, 1) << "the menu's command ran once";
            EXPECT_EQ(frame->answer, IDOK);
            EXPECT_EQ(frame->login.first.Str(), name);
            EXPECT_EQ(frame->login.second.Str(), "pw123");
            return qz::testing::BurstCameAsOne(KeyTrace(), traced, g_server->Display(), {"alt+o", "p", "c", "type:" + login});
        });
    }
}

// ---- a box's letter, then Enter ----

// The question of a command (as the import's "save now?"), then the window that follows it (the
// separator dialog).
class Asker : public CWnd {
public:
    int answer = 0;
    INT_PTR nextAnswer = 0;

protected:
    afx_msg LRESULT OnAsk(WPARAM, LPARAM) {
        answer = MessageBox("Save the station now?", "Unsaved Station", MB_YESNO | MB_ICONQUESTION);
        NameDlg next;
        nextAnswer = next.DoModal();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Asker, CWnd)
ON_MESSAGE(WM_USER + 41, OnAsk)
END_MESSAGE_MAP()

// The gaps between the letter and the Enter; a run where the server stamped the two further apart
// than the reaction time proves nothing and runs again.
const int kGaps[] = {5, 50, 150};

// The letter and Enter the gap after it, then Escape once the user sees what is up.
std::string LetterThenEnter(char letter, int gapMs, const std::string& next) {
    return "xdotool key --delay " + std::to_string(gapMs) + " " + std::string(1, letter) + " Return\nshown " + next +
           "\nsleep 0.6\nxdotool key Escape\n";
}

template <class Run>
void ForEachGap(Run run) {
    for (const int gap : kGaps) {
        SCOPED_TRACE("Enter " + std::to_string(gap) + " ms after the letter");
        for (int attempt = 0; attempt < 3; ++attempt) {
            Seen seen;
            run(gap, seen);
            if (testing::Test::HasFailure()) return;
            const long measured = seen.Gap(Qt::Key_N, Qt::Key_Return) >= 0 ? seen.Gap(Qt::Key_N, Qt::Key_Return)
                                                                             : seen.Gap(Qt::Key_Y, Qt::Key_Return);
            if (measured < plat::kReactionMs - 20) break;
            if (attempt == 2) ADD_FAILURE() << "the server stamped the keys " << measured << " ms apart in every run";
        }
    }
}

// The question answered with `n`, Enter the gap after it: the Enter reaches neither the dialog
// that follows nor the one that asked; the user ends that dialog with Escape once he sees it.
TEST_F(KeysOnXServer, AnEnterRightAfterABoxsLetterActsInNoWindowAfterIt) {
    ForEachGap([&](int gap, Seen& seen) {
        Asker asker;
        ASSERT_TRUE(asker.CreateEx(0, nullptr, "Asker", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
        Typist typist("ready '^Unsaved Station$'\nsleep 0.4\n" + LetterThenEnter('n', gap, "'^Station Name$'"));
        ::SendMessage(asker.m_hWnd, WM_USER + 41, 0, 0);
        EXPECT_EQ(typist.Finish(), 0);
        EXPECT_EQ(typist.leftOpen, 0);
        EXPECT_EQ(asker.answer, IDNO);
        EXPECT_EQ(asker.nextAnswer, IDCANCEL) << "the Enter confirmed the dialog the user had not seen";
        EXPECT_EQ(seen.boxes.size(), 1u);
        asker.DestroyWindow();
    });
}

// Save As over an existing file, `n` to Qt's question and Enter the gap after it: the Enter does
// not press Save again (the question would come back); Escape ends the dialog.
TEST_F(KeysOnXServer, AnEnterRightAfterNoToTheOverwriteQuestionDoesNotSaveAgain) {
    ForEachGap([&](int gap, Seen& seen) {
        const std::filesystem::path folder = Folder("overwrite");
        std::ofstream(folder / "station.rsx") << "old";
        Typist typist("ready '^Save As$'\nsleep 0.6\nxdotool key Return\nready '^Save As$' 2\nsleep 0.4\n" +
                      LetterThenEnter('n', gap, "'^Save As$'"));
        CFileDialog dlg(FALSE, "rsx", "station.rsx", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Station files (*.rsx)|*.rsx||");
        const std::string folderName = folder.string();
        dlg.m_ofn.lpstrInitialDir = folderName.c_str();
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(typist.Finish(), 0);
        EXPECT_EQ(typist.leftOpen, 0);
        EXPECT_EQ(seen.boxes.size(), 1u) << "the question came back";
        std::ifstream in(folder / "station.rsx");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    });
}

// The box's letter let go while the program is still busy taking the answer: the release comes
// for the box once it has gone. It neither holds back nor drops the keys typed into the dialog that
// comes up next.
TEST_F(KeysOnXServer, AKeyLetGoAfterItsBoxHasGoneLosesNoKeyOfTheNextDialog) {
    const std::filesystem::path folder = Folder("released-late");
    std::ofstream(folder / "station.rsx") << "old";
    BusyOn busy(QEvent::KeyPress, [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }, 300);
    Seen seen;
    Typist typist("ready '^Save As$'\nsleep 0.6\nxdotool key Return\nready '^Save As$' 2\nsleep 0.4\nxdotool key n\n"
                  "e=$(due); until [ \"$(count '^Save As$')\" = 1 ]; do over $e && vain the question gone; sleep 0.02; done\nsleep 0.6\nxdotool key Escape\nready '^Station Name$'\nxdotool type --delay 5 'Plant 7 north'\n"
                  "sleep 0.5\nxdotool key Return\n");
    CFileDialog save(FALSE, "rsx", "station.rsx", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Station files (*.rsx)|*.rsx||");
    const std::string folderName = folder.string();
    save.m_ofn.lpstrInitialDir = folderName.c_str();
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    NameDlg next;
    EXPECT_EQ(next.DoModal(), IDOK);
    EXPECT_EQ(typist.Finish(), 0);
    EXPECT_EQ(typist.leftOpen, 0);
    EXPECT_EQ(next.name.Str(), "Plant 7 north");
    EXPECT_EQ(seen.boxes.size(), 1u);
    std::ifstream in(folder / "station.rsx");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

// ---- the context menu from the keyboard ----

// A window with a tree and a list: the context menus they ask for, with the place.
class Views : public CWnd {
public:
    CTreeCtrl tree;
    CListCtrl list;
    std::vector<std::pair<HWND, CPoint>> asked;

protected:
    afx_msg void OnContextMenu(CWnd* from, CPoint point) { asked.emplace_back(from != nullptr ? from->m_hWnd : nullptr, point); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Views, CWnd)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

// Shift+F10 and the menu key in the tree and in the list each ask that window for its context
// menu once, at no position (the window chooses the place).
TEST_F(KeysOnXServer, ShiftF10AndTheMenuKeyAskForTheContextMenu) {
    Views views;
    ASSERT_TRUE(views.CreateEx(0, nullptr, "Views", WS_POPUP | WS_CAPTION, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(views.tree.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 200, 300), &views, 1));
    ASSERT_TRUE(views.list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT, CRect(200, 0, 400, 300), &views, 2));
    views.tree.SelectItem(views.tree.InsertItem("Station 1"));
    views.list.InsertColumn(0, "Slot", LVCFMT_LEFT, 80);
    views.list.InsertItem(0, "1");
    views.ShowWindow(SW_SHOW);
    for (CWnd* view : {static_cast<CWnd*>(&views.tree), static_cast<CWnd*>(&views.list)}) {
        for (const char* key : {"shift+F10", "Menu"}) {
            SCOPED_TRACE(std::string(view == &views.tree ? "tree, " : "list, ") + key);
            views.asked.clear();
            view->SetFocus();
            Typist typist(std::string("ready '^Views$'\nsleep 0.4\nxdotool key ") + key + "\n");
            EXPECT_EQ(typist.Finish(), 0);
            // The program takes the key when it gets to it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (views.asked.empty() && std::chrono::steady_clock::now() < deadline) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            QCoreApplication::processEvents();
            ASSERT_EQ(views.asked.size(), 1u);
            EXPECT_EQ(views.asked[0].first, view->m_hWnd);
            EXPECT_EQ(views.asked[0].second, CPoint(-1, -1));
        }
    }
    views.DestroyWindow();
}

// A wait of the key scripts that gives up says what it waited for and what is on screen, and
// ends the script with exit code 3 (here after a second, on a server with no window); so does a
// lookup of a window, also from within $(...), and a step tried again that never took.
TEST(XServerOfTheTests, AWaitThatGivesUpSaysWhatItWaitedFor) {
    if (!qz::testing::HaveXServerTools()) GTEST_SKIP() << "no X server to type on";
    const qz::testing::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const struct {
        const char* wait;
        const char* said;
    } cases[] = {
        {"shown '^Nothing here$'", "waited in vain: shown ^Nothing here$; on screen: \n"},
        {"ready '^Nothing here$' 2", "waited in vain: shown ^Nothing here$ 2; on screen: \n"},
        {"menu", "waited in vain: menu; on screen: \n"},
        {"menu 2", "waited in vain: menu 2; on screen: \n"},
        {"w=$(window '^Nothing here$')", "waited in vain: window ^Nothing here$; on screen: \n"},
        {"tryshown '^Nothing here$' true", "waited in vain: shown ^Nothing here$ after true three times; on screen: \n"},
    };
    const std::filesystem::path script = Folder("waits") / "wait.sh";
    const auto run = [&](const std::string& waits) {
        std::ofstream(script) << qz::testing::kWindowWaits << "set -e\n" << waits << "echo past the waits\n";
        return qz::testing::RunCommandLine("QZ_WAIT_SECONDS=1 DISPLAY=" + server.Display() + " /bin/sh " + Quoted(script.string()) +
                                           " 2>&1");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        const qz::testing::CommandOutput out = run(std::string(c.wait) + "\n");
        EXPECT_EQ(out.exitCode, 3);
        EXPECT_EQ(out.text, c.said);
    }
    // Waits for what is already so pass at once.
    const qz::testing::CommandOutput out = run("gone '^Nothing here$'\nnomenu\n");
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.text, "past the waits\n");
}

// An X server of the tests' own takes a client right after its last client has left, and keeps
// what that client left on it: the programs check their display (a client that connects and
// leaves) and then connect for good. A server that started afresh whenever its last client left
// refused that second client now and then, and the program under test ended with "could not
// connect to display".
TEST(XServerOfTheTests, TakesAClientRightAfterItsLastClientLeft) {
    if (!qz::testing::HaveXServerTools()) GTEST_SKIP() << "no Xvfb";
    const qz::testing::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const qz::testing::ScopedEnv display("DISPLAY", server.Display());
    // A property the first client sets on the screen is still there for the next one.
    const std::string log = (Folder("kept") / "xprop.txt").string();
    qz::testing::ChildProcess xprop;
    ASSERT_TRUE(xprop.StartShell("xprop -root -f QZ_KEPT 8s -set QZ_KEPT yes; xprop -root QZ_KEPT", log));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (xprop.Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(qz::testing::ReadBytes(log), "QZ_KEPT(STRING) = \"yes\"\n");
    int refused = 0;
    for (int i = 0; i < 120; ++i)
        if (plat::ProbeDisplay().kind != plat::DisplayProbe::kThere) ++refused;
    EXPECT_EQ(refused, 0) << "of 120 clients, each right after the one before left";
}

}  // namespace
