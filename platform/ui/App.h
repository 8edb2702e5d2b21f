#pragma once
// The application object. A program derives one class from CWinApp, makes one global object of
// it and calls AfxWinMain from main():
//
//     CMyApp theApp;
//     int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
//
// AfxWinMain creates the QApplication, calls InitApplication and InitInstance, then Run (the
// message loop, until WM_QUIT) and returns what ExitInstance answers; when InitInstance fails
// the main window (if any) is destroyed and ExitInstance answers at once. Destroying the main
// window (m_pMainWnd) posts WM_QUIT. While it lives, the application object is the message box
// service (Qt message boxes) unless another one was installed before it. Settings are not kept
// by the application object (there is no profile of its own).

#include <memory>
#include <string>

#include "platform/ui/Wnd.h"

namespace plat {
class IMessageBoxService;
}

class CCommandLineInfo : public CObject {
public:
    enum ShellCommand {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1
    };

    ~CCommandLineInfo() override = default;

    // One argument: bFlag when it started with '/' or '-' (pszParam is without it).
    // Flags understood: Embedding, Automation, p, pt, dde, Register/Regserver,
    // Unregister/Unregserver (case-insensitive). The first other argument is the file name.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    ShellCommand m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    CWnd* m_pMainWnd = nullptr;
    LPCTSTR m_pszAppName = nullptr;  // the title of message boxes
    LPCTSTR m_pszExeName = nullptr;
    LPCTSTR m_pszHelpFilePath = nullptr;
    LPCTSTR m_lpCmdLine = "";  // the arguments after the program's name, joined by blanks
    int m_nCmdShow = SW_SHOWNORMAL;
    HINSTANCE m_hInstance = nullptr;
    int m_argc = 0;
    char** m_argv = nullptr;

    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    // Answers the exit code (that of WM_QUIT unless overridden).
    virtual int ExitInstance();
    // The message loop (RunMessageLoop), then the quit taken and ExitInstance.
    virtual int Run();
    // Idle work when the queue has run dry: count 0 updates the main window's command user
    // interface (WM_IDLEUPDATECMDUI to it and its descendants). TRUE asks for more idle calls.
    virtual BOOL OnIdle(LONG lCount);
    // Dispatches messages until WM_QUIT, which stays pending. An idle pass (OnIdle from count 0
    // on, while no message waits) runs once at the start and then only after input, a posted
    // message or a timer was handled: painting and the window system's other events start none,
    // so a window at rest with nothing happening costs no processor time.
    void RunMessageLoop();
    // The idle passes RunMessageLoop has started.
    LONG GetIdlePassCount() const { return m_nIdlePasses; }
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    CWnd* GetMainWnd() const { return m_pMainWnd; }
    // Sets the arguments (AfxWinMain does this).
    void SetCommandLine(int argc, char** argv);
    // The command ID_APP_EXIT: closes the main window, or quits when there is none.
    void OnAppExit();
    // The command ID_FILE_PRINT_SETUP: the printer setup dialog over the main window.
    void OnFilePrintSetup();

protected:
    int m_nExitCode = 0;
    LONG m_nIdlePasses = 0;

private:
    std::string m_appName;
    std::string m_exeName;
    std::string m_cmdLine;
    CWinApp* m_pPrevious = nullptr;
    plat::IMessageBoxService* m_pPreviousBoxes = nullptr;
    std::unique_ptr<plat::IMessageBoxService> m_boxes;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCTSTR AfxGetAppName();
int AfxWinMain(int argc, char** argv);
// The start of AfxWinMain without the Qt application and the message loop (tests that run the
// program as main() does call it in place of AfxWinMain): sets the arguments and runs
// InitApplication and InitInstance. false when they failed; the main window is then destroyed,
// ExitInstance has run and its answer is in *exitCode. An exception that leaves the start (or,
// in AfxWinMain, the run) is reported (stderr, trace, error box) and the exit code is 1.
bool AfxWinStart(int argc, char** argv, int* exitCode);

constexpr UINT ID_APP_EXIT = 0xE141;   // 57665
constexpr UINT ID_APP_ABOUT = 0xE140;  // 57664
