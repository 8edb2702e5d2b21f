#pragma once
// CQelRemoteDTMApp: the one application object of StationDtm, reached through GetApp().
//
// It holds the program-wide state every other part reads through small accessors: the mode
// (stand-alone or DTM inside an FDT frame), the logged-in user and access level, the
// application-mode bits, the running FDT application, the DPV1 connection, the exiting flag,
// the settings of "COM-Configuration" (COM parameter block, DPV1 retries and time-out, polling
// intervals), the view settings ("Application Mode", "Special"), the current profile file and
// the trace writer.
//
// While it exists it is the model's application state (model::g_appState), the stations' Runswap
// host (model::g_runswapHost), the user session (app::g_userSession) and owns the current
// profile file (model::g_profileFile); start-up installs its trace writer as the trace sink
// (plat::g_traceSink). The previous ones come back when it is destroyed.
//
// Settings are read through CMachineProfile: the machine-wide layer with the per-user layer
// over it; what the program writes back goes to the per-user layer, and only values that
// changed are written. Access that skips the login comes from the machine-wide layer alone
// (app::ApplyConfiguredAccess).
//
// Start-up and exit (InitInstance, ExitInstance, Run) are in Startup.cpp.

#include <memory>

#include "users/AccessLevel.h"
#include "app/CommandLine.h"
#include "platform/registry/MachineProfile.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "app/TraceWriter.h"
#include "comm/CommPort.h"
#include "comm/MyComm.h"
#include "fdt/FdtModel.h"
#include "model/AppState.h"
#include "model/ModulList.h"
#include "model/ModulListDpv1.h"
#include "model/ProfileFile.h"
#include "platform/ui/App.h"
#include "platform/ui/OpenWindows.h"

class CQelRemoteDTMDoc;
namespace plat {
class IUiDriver;
}

// Application-mode bits (GetApplicationMode).
constexpr int kAppModeObservation = 0x01;  // online observation mode
constexpr int kAppModeModulData = 0x04;    // the module-data window is shown

class CQelRemoteDTMApp : public CWinApp,
                         public model::IAppState,
                         public app::IUserSession,
                         public CModulList::IRunswapHost {
    DECLARE_DYNAMIC(CQelRemoteDTMApp)

public:
    CQelRemoteDTMApp();
    ~CQelRemoteDTMApp() override;
    CQelRemoteDTMApp(const CQelRemoteDTMApp&) = delete;
    CQelRemoteDTMApp& operator=(const CQelRemoteDTMApp&) = delete;

    // ---- start-up and exit (Startup.cpp) ------------------------------------------------------
    BOOL InitApplication() override;
    BOOL InitInstance() override;
    // Writes "COM-Configuration" back when start-up had finished, closes the main window and
    // the document, releases the frame context and revokes the class objects.
    int ExitInstance() override;
    // The message loop; with "--screenshot" it writes the main window's image and ends.
    int Run() override;

    // Reads "COM-Configuration" into the settings and hands the COM parameter block to the
    // serial transport.
    void ReadComSettings();
    // What the main view does when it is created: reads "Application Mode" and "Special" and
    // applies them (application-mode bits of "Test", Runswap from "App.-Modes", trace switches,
    // level 4 when the machine-wide layer grants it).
    void ApplyViewSettings();
    // What the main view writes back when it is destroyed.
    void WriteBackViewSettings();
    // Creates the document, the main frame and its views (hidden); FALSE when that failed.
    BOOL CreateDocumentAndFrame();
    afx_msg void OnAppAbout();
    // Ends the DTM's work (AppDtm.cpp): closes every window it opened (open questions answer
    // their safe answer, No or Cancel; from then on no box is shown), hides the main window, drops
    // pending timers, lets the station disconnect and unlock, unlocks the instance, posts the
    // quit and tells the frame FDT_DTM_EXIT (FDT_DTM_ERROR first when a step failed); the kept
    // context is released. The result of the notification.
    HRESULT ExitDTM(CModulList* station);

    // ---- the parts of the program ------------------------------------------------------------
    CQelRemoteDTMDoc* GetDocument() const { return m_pDocument.get(); }
    app::IMainWindow* GetMainFrame() const;
    // The station selected in the main window's tree; nullptr when nothing is selected or there
    // is no main window.
    CModulList* GetCurrentModulList() const;
    const CDtmCommandLineInfo& GetCommandLineInfo() const { return m_cmdInfo; }

    CAppSettings& GetSettings() { return m_settings; }
    const CAppSettings& GetSettings() const { return m_settings; }
    CMachineProfile& GetMachineProfile() { return m_profile; }
    CProfileFile& GetProfileFile() { return m_profileFile; }
    CTraceWriter& GetTraceWriter() { return m_trace; }

    // The machine-wide profile (see MachineProfile.h).
    int GetProfileInt(LPCTSTR section, LPCTSTR entry, int nDefault) const;
    CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault = nullptr) const;
    BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int nValue);
    BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszValue);

    // ---- state -------------------------------------------------------------------------------
    BOOL IsInitialized() const { return m_bInitialized; }
    BOOL IsServerModuleInitialized() const { return m_bAtlInited; }
    BOOL IsStandalone() const override { return m_bStandAlone; }
    BOOL IsStartPending() const { return m_bStartPending; }
    void SetStartPending(BOOL pending) { m_bStartPending = pending ? TRUE : FALSE; }
    BOOL IsExiting() const { return m_bExiting; }
    // Once set the flag stays set.
    void SetExiting() { m_bExiting = TRUE; }
    // The process serves one DTM object: once its class object made it, every later creation is
    // refused, also after that object has gone. Cleared only when the creation that claimed it
    // failed.
    BOOL HasMadeDtmObject() const { return m_bDtmObjectMade; }
    void SetDtmObjectMade(BOOL made) { m_bDtmObjectMade = made ? TRUE : FALSE; }

    BOOL IsRunswapEnabled() const override { return m_bRunswap; }
    void SetRunswapEnabled(BOOL enabled) { m_bRunswap = enabled ? TRUE : FALSE; }
    // The stations' Runswap host: the firmware check switches the option off, and completing
    // all Runswap modifications makes the station's marks final.
    void SwitchRunswapOff() override;
    HRESULT CompleteAllRunswapChanges(CModulList& station) override;
    int GetRunswapGroupValue() const override { return m_settings.m_nRunswapGroupValue; }
    // Multi-channel output modules are supported (switched on when a station file holds one).
    BOOL IsMultiChannelSupport() const { return m_bMultiChannelSupport; }
    void SetMultiChannelSupport(BOOL on) { m_bMultiChannelSupport = on ? TRUE : FALSE; }
    int GetApplicationMode() const override { return m_nAppMode; }
    void SetApplicationMode(int mode) { m_nAppMode = mode; }
    // The program's directory with a trailing '/'; set by the start-up (app::ShellServices).
    CString GetProgramDir() const { return m_strProgramDir; }

    int GetFdtApplication() const override { return m_nFdtApplication; }
    void SetFdtApplication(int bits) { m_nFdtApplication = bits; }
    model::Dpv1Connection& Dpv1Link() override { return m_dpv1Link; }
    const model::Dpv1Connection& Dpv1Link() const override { return m_dpv1Link; }
    IFdtContext* GetFdtContext() const override { return m_pFdtContext; }
    // Holds a reference of its own (nullptr releases the one held).
    void SetFdtContext(IFdtContext* context) { m_pFdtContext = context; }
    CString GetInstanceID() const override { return m_strInstanceID; }
    void SetInstanceID(const CString& id) { m_strInstanceID = id; }

    // ---- settings ----------------------------------------------------------------------------
    CComParamBlock* GetComParam() { return &m_settings.m_comParam; }
    const CComParamBlock* GetComParam() const { return &m_settings.m_comParam; }
    int GetComResponseTime() const { return m_settings.m_nComResponseTime; }
    int GetDpv1Retry() const override { return m_settings.m_nDpv1Retry; }
    // Milliseconds, at least 20000.
    int GetDpv1ResponseTimeout() const override { return m_settings.m_nDpv1Timeout; }
    int GetTimerSaStatus() const { return m_settings.m_nTimerSaStatus; }
    int GetTimerSaId() const { return m_settings.m_nTimerSaId; }
    int GetTimerDtmStatus() const { return m_settings.m_nTimerDtmStatus; }
    int GetTimerDtmId() const { return m_settings.m_nTimerDtmId; }
    BOOL GetShowAnalogValues() const { return m_settings.m_bShowAnalogValues; }
    void SetShowAnalogValues(BOOL show) { m_settings.m_bShowAnalogValues = show ? 1 : 0; }
    BYTE GetDpCfgImpuls32() const override { return m_settings.m_byDpCfgImpuls32; }
    // "Spez1" .. "Spez8" by index 0..7; 0 for any other index.
    int GetSpezValue(int index) const override;

    // ---- the serial port of the service bus -------------------------------------------------
    CMyComm& GetComm() { return m_comm; }
    // The counting of the port's users (comm/CommPort.h): the first opens the port, the last
    // closes it; under a frame the open fails.
    BOOL CommPortOpen() { return m_portUsers.CommPortOpen(); }
    int CommPortClose() { return m_portUsers.CommPortClose(); }
    BOOL CheckComm() { return m_portUsers.CheckComm(); }
    void InitComm() { m_portUsers.InitComm(); }
    int GetPortRefCount() const { return m_portUsers.GetRefCount(); }

    // ---- user session ------------------------------------------------------------------------
    int GetAccessLevel() const override { return m_nAccessLevel; }
    void SetAccessLevel(int level) override { m_nAccessLevel = level; }
    CString GetUserName() const override { return m_strUser; }
    void SetUserName(const CString& name) override { m_strUser = name; }

    // ---- dialogs (tests replace them) ---------------------------------------------------------
    // The login dialog in log-in mode over this session (start-up and "&Change User").
    virtual void RunLoginDialog();
    // The start-up dialog; it may clear *pShowAgain.
    virtual void RunStartDialog(int* pShowAgain);

protected:
    afx_msg void OnFileExit();
    DECLARE_MESSAGE_MAP()

private:
    // The steps of InitInstance after the command line decided the mode.
    BOOL StartComServer();
    BOOL StartStandalone();
    // The program's folder: the one the shell services name, else the executable's.
    void SetProgramDir();
    void CloseDocumentAndFrame();

    // Server module and start-up.
    BOOL m_bAtlInited = FALSE;
    BOOL m_bInitialized = FALSE;
    BOOL m_bStandAlone = TRUE;
    BOOL m_bStartPending = TRUE;
    BOOL m_bExiting = FALSE;
    BOOL m_bDtmObjectMade = FALSE;
    CDtmCommandLineInfo m_cmdInfo;

    // User session.
    CString m_strUser;
    int m_nAccessLevel = app::kLevelMonitor;

    // Modes.
    BOOL m_bRunswap = TRUE;
    BOOL m_bMultiChannelSupport = FALSE;
    int m_nAppMode = 0;
    CString m_strProgramDir;

    // FDT frame and DPV1.
    int m_nFdtApplication = 0;
    model::Dpv1Connection m_dpv1Link;
    IFdtContextPtr m_pFdtContext;
    CString m_strInstanceID;
    // Made when the DTM's work ends (ExitDTM).
    std::unique_ptr<plat::WorkEnded> m_pWorkEnded;

    // Settings, profile file and trace.
    CMachineProfile m_profile;
    CAppSettings m_settings;
    CProfileFile m_profileFile;
    CTraceWriter m_trace;
    BOOL m_bTraceInstalled = FALSE;
    plat::ITraceSink* m_pPreviousTrace = nullptr;

    // The serial port and its users.
    CMyComm m_comm;
    CCommPortUsers m_portUsers{m_comm, [this] { return m_bStandAlone; }};

    // Document and the driver that answers dialogs while a screenshot is taken.
    std::unique_ptr<CQelRemoteDTMDoc> m_pDocument;
    std::unique_ptr<plat::IUiDriver> m_pScreenshotUi;
    // The firmware checks read the version from the station's status block.
    model::StationFwVersionProvider m_fwVersionProvider;

    // What this object is while it lives (after the members they point to, so that they are
    // restored first).
    plat::ScopedInstall<model::IAppState> m_installAppState{model::g_appState, this};
    plat::ScopedInstall<CModulList::IRunswapHost> m_installRunswapHost{model::g_runswapHost, this};
    plat::ScopedInstall<CModulList::IFwVersionProvider> m_installFwVersion{model::g_fwVersionProvider,
                                                                           m_fwVersionProvider};
    plat::ScopedInstall<app::IUserSession> m_installSession{app::g_userSession, this};
    plat::ScopedInstall<CProfileFile> m_installProfileFile{model::g_profileFile, m_profileFile};
};

// The one application object; nullptr when none exists.
CQelRemoteDTMApp* GetApp();
