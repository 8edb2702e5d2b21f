/*
 * Starts, runs and ends a program around one application object. The CWinApp constructor puts the
 * object in g_app, where the free functions and the link to the lower layers look it up at the
 * moment of each call. AfxWinMain creates the QApplication, lets AfxWinStart set the arguments and
 * run the two init methods, then hands control to Run, which loops until WM_QUIT. A start that
 * answers FALSE or throws, and a run that throws, go through EndApplication, which destroys the
 * main window before it asks ExitInstance for the exit code.
 */
#include "platform/ui/App.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <string>

#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"
#include "platform/ui/Internal.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Print.h"
#include "platform/ui/StdDialogs.h"
#include "platform/ui/TestDriver.h"
#include "platform/base/NumberText.h"
#include "platform/base/ThreadEnd.h"

namespace {

// The application object constructed last. Each one keeps a plain pointer to its predecessor in
// m_pPrevious and puts it back when it ends, so nested objects have to end in the reverse order of
// their construction.
CWinApp* g_app = nullptr;

// What the layers below the application ask of it, answered for the application object of the
// moment (installed when the library loads; without an application object there is no main
// window and nothing is pre-translated).
class ApplicationLink : public plat::IApplicationLink {
public:
    CWnd* MainWindow() override { return AfxGetMainWnd(); }
    // Destroying the main window ends the program.
    void WindowDestroyed(CWnd* handler) override {
        if (g_app != nullptr && g_app->m_pMainWnd == handler) {
            // Cleared before the quit is posted, so that EndApplication and the end of AfxWinMain
            // find no main window and do not destroy it a second time.
            g_app->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
    }
    bool PreTranslateMessage(MSG* msg) override { return g_app != nullptr && g_app->PreTranslateMessage(msg) != FALSE; }
};

ApplicationLink g_link;
// The comma expression runs Install while the globals of this file are initialized. g_link has to
// be defined above it, so that it is constructed first.
const bool kLinkInstalled = (plat::g_applicationLink.Install(&g_link), true);

}  // namespace

// ---- CCommandLineInfo ----

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL) {
    if (pszParam == nullptr) return;
    if (!bFlag) {
        if (m_strFileName.IsEmpty()) {
            m_strFileName = pszParam;
            // Only the default command turns into FileOpen: "/p a.txt" stays FilePrint with the
            // file a.txt. The order counts for the printer: "/pt a.txt Laser" stores Laser, but
            // "a.txt Laser /pt" drops it, because the command is still FileOpen when Laser
            // arrives.
            if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
        } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) {
            m_strPrinterName = pszParam;
        }
        return;
    }
    const std::string_view p(pszParam);
    // The whole name has to match, so "p" does not catch "pt" and the order of the tests below is
    // free.
    const auto is = [&](const char* name) { return plat::CompareNoCase(p, name) == 0; };
    if (is("Embedding")) {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (is("Automation")) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    } else if (is("pt")) {
        m_nShellCommand = FilePrintTo;
    } else if (is("p")) {
        m_nShellCommand = FilePrint;
    } else if (is("dde")) {
        m_nShellCommand = FileDDE;
    } else if (is("Register") || is("Regserver")) {
        m_nShellCommand = AppRegister;
    } else if (is("Unregister") || is("Unregserver")) {
        m_nShellCommand = AppUnregister;
    }
}

// ---- CWinApp ----

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_pPrevious(g_app) {
    g_app = this;
    if (lpszAppName != nullptr) {
        m_appName = lpszAppName;
        m_pszAppName = m_appName.c_str();
    }
    // A service that is already installed stays in use, and m_boxes stays null. The destructor
    // tells from m_boxes whether this object has one to take out.
    if (plat::g_messageBoxes.Installed() == nullptr) {
        m_boxes = std::make_unique<plat::QtMessageBoxService>();
        m_pPreviousBoxes = plat::g_messageBoxes.Install(m_boxes.get());
    }
}

CWinApp::~CWinApp() {
    // Done in the body because m_boxes is freed right after it. A service that was installed over
    // this one stays in place.
    if (m_boxes && plat::g_messageBoxes.Installed() == m_boxes.get()) plat::g_messageBoxes.Install(m_pPreviousBoxes);
    if (g_app == this) g_app = m_pPrevious;
}

void CWinApp::SetCommandLine(int argc, char** argv) {
    // The pointer is stored, not the strings, so argv has to outlive later calls of
    // ParseCommandLine.
    m_argc = argc;
    m_argv = argv;
    if (argc > 0 && argv != nullptr && argv[0] != nullptr) {
        std::string exe = argv[0];
        const size_t slash = exe.find_last_of('/');
        if (slash != std::string::npos) exe = exe.substr(slash + 1);
        m_exeName = exe;
        m_pszExeName = m_exeName.c_str();
        // A name given to the constructor wins; otherwise "/opt/bin/demo" makes the application
        // name "demo".
        if (m_pszAppName == nullptr) {
            m_appName = exe;
            m_pszAppName = m_appName.c_str();
        }
    }
    m_cmdLine.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) m_cmdLine += ' ';
        // Joined without quoting, so an argument with a blank in it looks like two here.
        // ParseCommandLine reads m_argv, where the arguments are still apart.
        m_cmdLine += argv[i];
    }
    m_lpCmdLine = m_cmdLine.c_str();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    for (int i = 1; i < m_argc; ++i) {
        const char* arg = m_argv[i];
        const bool flag = arg[0] == '-' || arg[0] == '/';
        // One leading character is cut off: "-pt" arrives as "pt", but "--pt" arrives as "-pt" and
        // matches no flag.
        rCmdInfo.ParseParam(flag ? arg + 1 : arg, flag ? TRUE : FALSE, i == m_argc - 1 ? TRUE : FALSE);
    }
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return m_nExitCode; }

void CWinApp::RunMessageLoop() {
    plat::TakeIdleCause();
    bool idle = true;  // the first pass shows the window's bars as their handlers say
    for (;;) {
        if (!plat::DispatchPending()) break;
        // TakeIdleCause stands first so that it is called even when idle is already true. A pass
        // that is due while posted messages wait is not lost: idle stays true until the queue is
        // empty.
        idle = plat::TakeIdleCause() || idle;
        if (idle && plat::PostedMessageCount() == 0) {
            idle = false;
            ++m_nIdlePasses;
            // The bound is tested after the call, so an OnIdle that keeps answering TRUE gets the
            // counts 0 to 16 before the loop waits again. A message posted meanwhile ends the pass
            // early.
            for (LONG count = 0; plat::PostedMessageCount() == 0 && OnIdle(count) && count < 16; ++count) {
            }
        }
        plat::WaitForMessages();
    }
}

int CWinApp::Run() {
    RunMessageLoop();
    // Take the quit that ended the loop.
    MSG quit;
    // The filter takes the WM_QUIT alone and leaves other messages queued. Its wParam has to be in
    // m_nExitCode before ExitInstance runs, since the base version answers that field.
    PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE | PM_NOYIELD);
    m_nExitCode = int(quit.wParam);
    return ExitInstance();
}

BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount > 0) return FALSE;
    if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr && m_pMainWnd->IsWindowVisible()) {
        m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        // Tested again because a handler of the first message may have destroyed the main window,
        // and WindowDestroyed then sets the pointer to null.
        if (m_pMainWnd != nullptr) m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG*) { return FALSE; }

void CWinApp::OnFilePrintSetup() { plat::RunPrintSetupDialog(m_pMainWnd); }

void CWinApp::OnAppExit() {
    if (m_pMainWnd != nullptr) {
        // Sends no quit itself: the program ends when the window is destroyed in answer, through
        // WindowDestroyed. A window that refuses to close keeps it running.
        m_pMainWnd->SendMessage(WM_CLOSE);
    } else {
        PostQuitMessage(0);
    }
}

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

LPCTSTR AfxGetAppName() {
    if (g_app != nullptr && g_app->m_pszAppName != nullptr) return g_app->m_pszAppName;
    return "";
}

void plat::ReportUnhandledException(const std::exception& e, const char* where, bool show) {
    const std::string text = std::string(where) + ": " + e.what();
    std::fprintf(stderr, "%s: %s\n", AfxGetAppName(), text.c_str());
    TraceMessage(5, nullptr, 0, "Unhandled exception: %s\r\n", text.c_str());
    if (show) AfxMessageBox(text.c_str(), MB_OK | MB_ICONERROR);
}

namespace {

// After a start that failed or a run that stopped: no main window, no queued message, the
// application's end; the exit code (`failed` makes it 1 at least).
int EndApplication(CWinApp* app, bool failed) {
    if (app->m_pMainWnd != nullptr) app->m_pMainWnd->DestroyWindow();
    // Comes after DestroyWindow, because destroying the main window posts a WM_QUIT that has to go
    // as well.
    plat::ResetMessageQueue();
    int code = 1;
    try {
        code = app->ExitInstance();
    } catch (const std::exception& e) {
        plat::ReportUnhandledException(e, "The program could not end cleanly", false);
        code = 1;
    }
    // With failed set, an answer of 0 becomes 1 and an answer of 3 stays 3. Without it, as when
    // InitInstance just answers FALSE, 0 stays 0.
    return failed && code == 0 ? 1 : code;
}

}  // namespace

bool AfxWinStart(int argc, char** argv, int* exitCode) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        if (exitCode != nullptr) *exitCode = -1;
        return false;
    }
    app->SetCommandLine(argc, argv);
    if (app->m_pszAppName != nullptr) QApplication::setApplicationName(plat::ToQ(app->m_pszAppName));
    bool failed = false;
    try {
        // InitInstance is skipped when InitApplication answers FALSE. Either FALSE falls through
        // to EndApplication with failed still false, so a program may end this way on purpose with
        // code 0.
        if (app->InitApplication() && app->InitInstance()) return true;
    } catch (const std::exception& e) {
        // The program does not start, but says why and ends with a failure code.
        plat::ReportUnhandledException(e, "The program could not start", true);
        failed = true;
    }
    const int code = EndApplication(app, failed);
    if (exitCode != nullptr) *exitCode = code;
    return false;
}

int AfxWinMain(int argc, char** argv) {
    int result = 0;
    plat::AwaitToolkitStaticThreadsAtExit();
    {
        // Qt takes the arguments it knows out of argc and argv here, so AfxWinStart sees what is
        // left. The block ends the QApplication before the wait for the toolkit's threads below.
        QApplication qt(argc, argv);
        plat::KeepNumbersClassic();  // Qt took LC_NUMERIC from the environment
        if (AfxWinStart(argc, argv, &result)) {
            CWinApp* app = AfxGetApp();
            try {
                result = app->Run();
            } catch (const std::exception& e) {
                plat::ReportUnhandledException(e, "The program stopped", true);
                result = EndApplication(app, true);
            }
        }
        // A quit posted without destroying the main window leaves it alive after Run. It has to go
        // while the QApplication still exists, as Qt widgets cannot outlive it.
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr) app->m_pMainWnd->DestroyWindow();
        plat::FlushDestroyedWindows();
    }
    plat::AwaitToolkitThreadsEnded();
    return result;
}
