#include "app/App.h"

#include "app/Document.h"
#include "platform/base/Trace.h"
#include "platform/ui/Print.h"
#include "platform/ui/TestDriver.h"

namespace {

constexpr UINT IDS_APP_TITLE = 57344;

CString AppTitle() {
    CString title;
    if (!title.LoadString(IDS_APP_TITLE)) title = CMachineProfile::kDefaultProfileName;
    return title;
}

}  // namespace

IMPLEMENT_DYNAMIC(CQelRemoteDTMApp, CWinApp)

BEGIN_MESSAGE_MAP(CQelRemoteDTMApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_APP_EXIT, OnFileExit)
// Print Setup answers whichever view is active (the list view's own handler comes first).
ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

CQelRemoteDTMApp::CQelRemoteDTMApp()
    : CWinApp(AppTitle()), m_profile(CMachineProfile::kDefaultRegistryKey, AppTitle()) {}

CQelRemoteDTMApp::~CQelRemoteDTMApp() {
    CloseDocumentAndFrame();
    if (m_bTraceInstalled) plat::g_traceSink.Install(m_pPreviousTrace);
}

HRESULT CQelRemoteDTMApp::CompleteAllRunswapChanges(CModulList& station) { return station.CommitRunswapMarks(); }

// The window shows the mode at once (the load or store that switched it off goes on for a while).
void CQelRemoteDTMApp::SwitchRunswapOff() {
    SetRunswapEnabled(FALSE);
    if (app::IMainWindow* window = GetMainFrame()) window->RunswapModeChanged();
}

CQelRemoteDTMApp* GetApp() { return dynamic_cast<CQelRemoteDTMApp*>(AfxGetApp()); }

app::IMainWindow* CQelRemoteDTMApp::GetMainFrame() const { return dynamic_cast<app::IMainWindow*>(m_pMainWnd); }

namespace {
app::MainWindowClasses g_mainWindowClasses;
}

void app::SetMainWindowClasses(const MainWindowClasses& classes) { g_mainWindowClasses = classes; }
const app::MainWindowClasses& app::GetMainWindowClasses() { return g_mainWindowClasses; }

CModulList* app::MainWindowStation() {
    auto* frame = dynamic_cast<IMainWindow*>(AfxGetMainWnd());
    return frame != nullptr ? frame->GetActiveModulList() : nullptr;
}

CModulList* app::StationOrMainWindows(CModulList* station) { return station != nullptr ? station : MainWindowStation(); }

CModulList* CQelRemoteDTMApp::GetCurrentModulList() const {
    app::IMainWindow* frame = GetMainFrame();
    return frame != nullptr ? frame->GetActiveModulList() : nullptr;
}

int CQelRemoteDTMApp::GetSpezValue(int index) const {
    return index >= 0 && index < CAppSettings::kSpezCount ? m_settings.m_nSpez[index] : 0;
}

int CQelRemoteDTMApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int nDefault) const {
    return m_profile.GetProfileInt(section, entry, nDefault);
}

CString CQelRemoteDTMApp::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault) const {
    return m_profile.GetProfileString(section, entry, lpszDefault);
}

BOOL CQelRemoteDTMApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int nValue) {
    if (m_cmdInfo.m_bScreenshot) return TRUE;  // a screenshot run changes no setting
    return m_profile.WriteProfileInt(section, entry, nValue);
}

BOOL CQelRemoteDTMApp::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszValue) {
    // A screenshot run changes no setting (the recent-file list of a file it opened included).
    if (m_cmdInfo.m_bScreenshot) return TRUE;
    return m_profile.WriteProfileString(section, entry, lpszValue);
}

void CQelRemoteDTMApp::ApplyViewSettings() {
    m_settings.ReadViewSettings(m_profile);
    // Bit 3 of "App.-Modes" is kept in bit 3 of "Test" (access comes only from the machine-wide
    // layer, below).
    if ((m_settings.m_nAppModes & app::kAppModeFullAccess) != 0) m_settings.m_nTest |= 0x08;
    m_nAppMode |= m_settings.TestModeBits();
    m_bRunswap = m_settings.IsRunswapFromAppModes();
    m_trace.SetEnableDump(m_settings.m_bEnableDump);
    m_trace.SetDumpPrio(unsigned(m_settings.m_nDumpPrio));
    // Level 4 without a login only when the machine-wide layer grants it.
    app::ApplyConfiguredAccess(*this);
}

void CQelRemoteDTMApp::WriteBackViewSettings() {
    m_settings.m_bEnableDump = m_trace.GetEnableDump();
    CAppSettings written(m_settings);
    // Stand-alone the firmware-5 bit of "Test" is not kept; "App.-Modes" holds Runswap and bit 3.
    if (m_bStandAlone) written.m_nTest &= ~0x100;
    written.m_nAppModes = (m_bRunswap ? 0x80 : 0) | (m_settings.m_nTest & 0x08);
    if (!written.WriteBackViewSettings(m_profile)) {
        TraceMessage(5, nullptr, 0, "CQelRemoteDTMApp: the view settings could not be written back\r\n");
    }
}

void CQelRemoteDTMApp::OnFileExit() { OnAppExit(); }
