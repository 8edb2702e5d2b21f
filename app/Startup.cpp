// Start-up and exit of the application object.

#include "app/Startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/AboutDlg.h"
#include "app/App.h"
#include "app/Document.h"
#include "users/LoginDlg.h"
#include "app/SplashDlg.h"
#include "model/MirexFile.h"
#include "platform/base/Trace.h"
#include "platform/com/Activation.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TestDriver.h"

namespace app {

constinit plat::Seam<ShellServices> g_shellServices{[]() -> ShellServices& {
    static ShellServices none;
    return none;
}};

}  // namespace app

namespace {

constexpr UINT IDS_OLE_INIT_FAILED = 100;

// Answers every dialog and message box with Cancel (or its default) while the program runs to
// take a screenshot, so that no window waits for a person.
class CancelAllUi : public plat::IUiDriver {
public:
    CancelAllUi() = default;
    CancelAllUi(const CancelAllUi&) = delete;
    CancelAllUi& operator=(const CancelAllUi&) = delete;

    void DialogOpened(plat::DialogDriver& dialog) override {
        const CString caption = dialog.Caption();
        std::fprintf(stderr, "StationDtm: cancelling the dialog %s for the screenshot\n",
                     caption.IsEmpty() ? "without a caption" : ("\"" + caption + "\"").GetString());
        if (dialog.Exists(IDCANCEL)) {
            dialog.Click(IDCANCEL);
        } else {
            dialog.Close();
        }
    }
    // A box is answered Cancel (or No; a box with OK alone: OK), so that the run changes no
    // setting a question would; its text goes to the error output.
    void MessageBoxOpened(plat::MessageBoxDriver& box) override {
        std::fprintf(stderr, "StationDtm: cancelling the message box for the screenshot: %s\n", box.Text().GetString());
        box.Decline();
    }
    void FileDialogOpened(plat::FileDialogDriver& dialog) override { dialog.Cancel(); }

private:
    plat::ScopedInstall<plat::IUiDriver> m_install{plat::g_uiDriver, this};
};

// Says that the run cannot do what its command line asked: on stderr for the shell or the
// installer that started it, and in a message box for a person.
void ReportUnavailable(const char* text) {
    std::fprintf(stderr, "StationDtm: %s\n", text);
    TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp::InitInstance: %s\r\n", text);
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

// The FDT value classes the program creates from its start: every module holds an
// FdtParameter, the COM start keeps an FdtContext.
struct NeededClass {
    const CLSID* clsid;
    const char* name;
};
constexpr NeededClass kNeededFdtClasses[] = {{&CLSID_FdtParameter, "FdtParameter"}, {&CLSID_FdtContext, "FdtContext"}};

// Says so and answers FALSE when one of them cannot be created.
BOOL CheckFdtModel(const CString& programDir) {
    for (const NeededClass& needed : kNeededFdtClasses) {
        IUnknown* probe = nullptr;
        const HRESULT hr = CoCreateInstance(*needed.clsid, nullptr, CLSCTX_INPROC_SERVER, IUnknown::iid,
                                            reinterpret_cast<void**>(&probe));
        if (probe != nullptr) probe->Release();
        if (SUCCEEDED(hr)) continue;
        ReportUnavailable(app::FdtModelMissingText(needed.name, hr, programDir.Str()).c_str());
        return FALSE;
    }
    return TRUE;
}

}  // namespace

std::string app::FdtModelMissingText(const char* className, HRESULT hr, const std::string& programDir) {
    // The build's own tools lie beside the program's folder: <build>/platform/com/regsvr and
    // <build>/fdt/libFdtModel.so for <build>/stationDtm/.
    std::string regsvr = "regsvr";
    std::string library = "libFdtModel.so";
    if (!programDir.empty()) {
        std::error_code ec;
        const std::filesystem::path build = std::filesystem::weakly_canonical(std::filesystem::path(programDir) / "..", ec);
        if (!ec && std::filesystem::exists(build / "platform/com/regsvr", ec) && std::filesystem::exists(build / "fdt/libFdtModel.so", ec)) {
            regsvr = (build / "platform/com/regsvr").string();
            library = (build / "fdt/libFdtModel.so").string();
        }
    }
    return std::string("The FDT value classes (FdtModel) are not registered: ") + className + " cannot be created (" +
           plat::com::HResultText(hr) + ").\nRegister FdtModel for this user with:\n  " + regsvr + " " + library +
           "\n(./run does this before it starts the program.)";
}

BOOL CQelRemoteDTMApp::InitApplication() {
    CWinApp::InitApplication();
    return TRUE;
}

BOOL CQelRemoteDTMApp::InitInstance() {
    // The server module (class objects and locks) is ready.
    m_bAtlInited = TRUE;
    if (FAILED(CoInitialize(nullptr))) {
        AfxMessageBox(IDS_OLE_INIT_FAILED);
        return FALSE;
    }
    m_bStandAlone = FALSE;
    m_profile.SetRegistryKey(CMachineProfile::kDefaultRegistryKey);

    m_cmdInfo.ParseArguments(m_argc, m_argv);
    if (m_cmdInfo.m_bScreenshot) m_pScreenshotUi = std::make_unique<CancelAllUi>();

    // The trace file, chosen once per run.
    m_settings.ReadTraceFileSettings(m_profile);
    if (!m_bTraceInstalled) {
        m_pPreviousTrace = plat::g_traceSink.Install(&m_trace);
        m_bTraceInstalled = TRUE;
    }
    m_trace.CreateTraceFile(m_settings.m_nDumpFiles, m_settings.m_strDumpFileName);

    ReadComSettings();
    SetProgramDir();
    return m_cmdInfo.IsComStart() ? StartComServer() : StartStandalone();
}

BOOL CQelRemoteDTMApp::StartComServer() {
    // A COM start that serves nothing ends with exit code 1.
    m_nExitCode = 1;
    const app::ShellServices& services = app::g_shellServices.Get();
    if (!services.registerClassObjects) {
        // Nothing to serve: a COM start without the DTM object would wait for ever.
        ReportUnavailable(app::kComStartUnavailable);
        return FALSE;
    }
    if (!CheckFdtModel(m_strProgramDir)) return FALSE;
    IFdtContextPtr context;
    const HRESULT hrContext = context.CreateInstance(CLSID_FdtContext);
    if (FAILED(hrContext)) {
        TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp::InitInstance: no FdtContext, HRESULT = %X\r\n", unsigned(hrContext));
        return FALSE;
    }
    m_pFdtContext = context;

    const HRESULT hr = services.registerClassObjects();
    if (FAILED(hr)) {
        TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp::InitInstance: RegisterClassObjects HRESULT = %X\r\n", unsigned(hr));
        return FALSE;
    }
    m_nExitCode = 0;
    m_bStandAlone = FALSE;
    m_bInitialized = TRUE;
    return TRUE;
}

BOOL CQelRemoteDTMApp::StartStandalone() {
    m_bStandAlone = TRUE;
    const BOOL registrationRun = (m_cmdInfo.m_bRegister || m_cmdInfo.m_bUnregister) ? TRUE : FALSE;
    if (const app::ShellServices& services = app::g_shellServices.Get(); services.updateRegistration) {
        const HRESULT hr = services.updateRegistration(m_cmdInfo.m_bUnregister);
        if (FAILED(hr)) {
            TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp::InitInstance: registration HRESULT = %X\r\n", unsigned(hr));
            // A registration run reports the failure through its exit code.
            if (registrationRun) m_nExitCode = 1;
        }
    } else if (registrationRun) {
        ReportUnavailable(app::kRegistrationUnavailable);
        m_nExitCode = 1;
    }
    if (registrationRun) return FALSE;
    // A settings file found damaged or unreadable is told once, before anything else shows.
    for (const std::string& notice : plat::TakeRegistryNotices()) AfxMessageBox(notice.c_str(), MB_OK | MB_ICONWARNING);

    if (!CheckFdtModel(m_strProgramDir)) {
        m_nExitCode = 1;
        return FALSE;
    }
    if (!CreateDocumentAndFrame()) {
        TraceMessage(5, nullptr, 0, app::kTraceShellCommandFailed);
        m_nExitCode = 1;
        return FALSE;
    }
    app::IMainWindow* frame = GetMainFrame();
    // The frame's first activation shows it, maximised, with its menus cut to the mode.
    static_cast<CFrameWnd*>(m_pMainWnd)->ActivateFrame(SW_SHOWMAXIMIZED);
    m_pMainWnd->UpdateWindow();
    if (!m_cmdInfo.m_strFileName.IsEmpty()) {
        // A relative name is taken from the folder the program was started in.
        std::error_code error;
        const std::filesystem::path named(m_cmdInfo.m_strFileName.Str());
        const std::filesystem::path absolute = std::filesystem::absolute(named, error);
        const CString path = error ? m_cmdInfo.m_strFileName : CString(absolute.lexically_normal().c_str());
        TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp::InitInstance: file on the command line: %s\r\n", path.GetString());
        frame->OpenDocumentFile(path);
    }

    if ((*frame->GetShowStartDialogFlag() & 1) != 0) RunStartDialog(frame->GetShowStartDialogFlag());
    if (GetAccessLevel() < app::kLevelFull) RunLoginDialog();

    // The dialogs may have changed the user: repaint where the station picture begins and show
    // the new mode.
    frame->InvalidateUserArea();
    frame->UpdateModeDisplay();
    if (const app::ShellServices& services = app::g_shellServices.Get(); services.initComm) {
        services.initComm();
    } else {
        InitComm();
    }
    frame->UpdateViews(0);
    // The bars show the state start-up ends with (the station file's name among them) before any
    // input: the views' own updates ran before the selection they follow was made.
    OnIdle(0);

    m_bInitialized = TRUE;
    return TRUE;
}

void CQelRemoteDTMApp::ReadComSettings() {
    m_settings.ReadComSettings(m_profile);
    m_comm.SetParameters(m_settings.m_comParam);
    m_comm.SetResponseTime(m_settings.m_nComResponseTime);
    if (const app::ShellServices& services = app::g_shellServices.Get(); services.setComParameters) {
        services.setComParameters(m_settings.m_comParam, m_settings.m_nComResponseTime);
    }
}

void CQelRemoteDTMApp::SetProgramDir() {
    const std::string& named = app::g_shellServices.Get().programDir;
    if (!named.empty()) {
        m_strProgramDir = named.back() == '/' ? named.c_str() : (named + "/").c_str();
        // The model's files (GSD, profile files) are looked for there too.
        CMirexFile::SetProgramDir(m_strProgramDir);
        return;
    }
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    path.resize(n > 0 ? size_t(n) : 0);
    const size_t slash = path.find_last_of('/');
    m_strProgramDir = slash == std::string::npos ? CString() : CString(path.substr(0, slash + 1).c_str());
}

BOOL CQelRemoteDTMApp::CreateDocumentAndFrame() {
    if (m_pMainWnd != nullptr) return TRUE;
    m_pDocument = std::make_unique<CQelRemoteDTMDoc>();
    CCreateContext context;
    context.m_pCurrentDoc = m_pDocument.get();
    const app::MainWindowClasses& classes = app::GetMainWindowClasses();
    CObject* created = classes.frame != nullptr ? classes.frame->CreateObject() : nullptr;
    auto* frame = dynamic_cast<CFrameWnd*>(created);
    if (frame == nullptr || dynamic_cast<app::IMainWindow*>(frame) == nullptr) {
        // No window layer registered its classes: nothing to show.
        delete created;
        m_pDocument.reset();
        return FALSE;
    }
    context.m_pNewViewClass = classes.view;
    if (!frame->LoadFrame(classes.resourceId, WS_OVERLAPPEDWINDOW, nullptr, &context)) {
        // A frame whose window failed has deleted itself.
        m_pDocument.reset();
        return FALSE;
    }
    m_pMainWnd = frame;
    frame->InitialUpdateFrame(m_pDocument.get(), FALSE);
    return TRUE;
}

void CQelRemoteDTMApp::CloseDocumentAndFrame() {
    // The views hold the document: the window goes first.
    if (m_pMainWnd != nullptr) m_pMainWnd->DestroyWindow();
    m_pMainWnd = nullptr;
    m_pDocument.reset();
}

int CQelRemoteDTMApp::Run() {
    if (m_cmdInfo.m_bScreenshot && m_pMainWnd != nullptr) {
        plat::PumpMessages(0);
        // The bars show what their update handlers say, as after any message.
        OnIdle(0);
        const std::string file = m_cmdInfo.m_strScreenshotFile.IsEmpty() ? std::string("StationDtm.png")
                                                                         : m_cmdInfo.m_strScreenshotFile.Str();
        errno = 0;
        const bool saved = plat::SaveWindowImage(m_pMainWnd->m_hWnd, file);
        std::fprintf(stderr, "StationDtm: %s\n", plat::ScreenshotResult(saved, file, errno).c_str());
        PostQuitMessage(saved ? 0 : 1);
    }
    return CWinApp::Run();
}

int CQelRemoteDTMApp::ExitInstance() {
    if (m_bInitialized && !m_settings.WriteBack(m_profile)) {
        TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp::ExitInstance: COM-Configuration could not be written back\r\n");
    }
    CloseDocumentAndFrame();
    m_pFdtContext = nullptr;
    if (m_bAtlInited) {
        if (const app::ShellServices& services = app::g_shellServices.Get(); services.revokeClassObjects) {
            services.revokeClassObjects();
        }
        m_bAtlInited = FALSE;
        CoUninitialize();
    }
    m_pScreenshotUi.reset();
    return CWinApp::ExitInstance();
}

void CQelRemoteDTMApp::RunLoginDialog() { app::RunLoginDialog(m_pMainWnd); }

void CQelRemoteDTMApp::RunStartDialog(int* pShowAgain) {
    CSplashDlg dialog(m_pMainWnd, pShowAgain);
    dialog.DoModal();
}

void CQelRemoteDTMApp::OnAppAbout() {
    CAboutDlg dialog(m_pMainWnd);
    dialog.DoModal();
}
