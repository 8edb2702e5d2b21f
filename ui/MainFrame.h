#pragma once
// CMainFrame: the main window of StationDtm. A splitter holds the tree view CLeftView (left
// pane, row 0 column 0) and the list view CQelRemoteDTMView (right pane, row 0 column 1). The
// toolbar (resource 128) carries the info bar: the window mode in a green box, the application
// mode (Runswap) and the user's rights in two yellow boxes behind their labels. The status bar
// has 17 panes; four of them show the power budget of the active station (limit and load of the
// 5 V and 12 V rails of the base station and of the extension box), blue up to 90 % of the
// limit and red above. The main menu (128) and the module-data menu (127) are cut down to the
// mode once (ui/MainMenus.h) and switched by 32891 and 32790.
//
// The station model reaches the main window through model::IMainWindowNotify, which the frame
// installs while its window exists, and through the window messages below:
//   WM_USER+3  cancel the running transfer: the progress dialog's Cancel is pressed; while the
//              dialog has no window the code in wParam is kept as its pending cancel, which the
//              run reads as a Cancel; without a progress dialog nothing happens.
//   WM_USER+5  (wParam a state, lParam a module or 0): CModulList::SetStateAll of the active
//              station; 0 without one.
//   WM_USER+7  (lParam a module): the document's prototype of the module's class takes the
//              module's values (CModulList::AssignToSameClass).
//   WM_USER+9  (wParam 1, lParam a module or station about to be deleted): the views drop a
//              module (result 1); a station is taken off the online list when it is online
//              (result 1, else 0); other wParam: the views are updated, result 0; lParam 0: -1.
//   WM_USER+12 wait cursor: wParam 1 begins, 2 restores, anything else ends it; result 1.
//
// The communication half (comm::CMainFrameComm: the transfer buffer, the service-bus transfer
// and the transfer messages WM_USER+4, +6, +8 and +10) is reached through GetComm; the frame
// forwards those messages to it and serves its comm::ICommHost from the application and the
// document. It reads "COM Retry" (section "COM-Configuration", default 3) and "Sign" (section
// "Application Mode", default 9) when it is constructed and writes them back when it closes.
//
// The frame reads bit 0 of "Start Dialog" (section "Application Mode", default 1) when it is
// created: whether start-up shows the start-up dialog; bit 15 is kept. Its destruction writes
// bits 0 and 15 back (the others are dropped) and sets the application's exiting flag.

#include <memory>

#include "app/MainWindow.h"
#include "comm/MainFrameComm.h"
#include "comm/Online.h"
#include "dialogKit/TimedMsgDlg.h"
#include "dtm/DtmWindow.h"
#include "dtm/WindowDpv1Host.h"
#include "model/ModulList.h"
#include "model/ModulListNotify.h"
#include "platform/ui/ButtonCtrl.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ItemListCtrls.h"
#include "platform/ui/View.h"
#include "ui/MainMenus.h"

class CLeftView;
class CModul;
class CModulList;
class CQelRemoteDTMDoc;
class CQelRemoteDTMView;
class CTransferProgressDlg;

// Messages the model and the dialogs send to the main window.
constexpr UINT WM_MAIN_SET_MODUL_STATE = WM_USER + 5;
constexpr UINT WM_MAIN_WAIT_CURSOR = WM_USER + 12;
using comm::WM_MAIN_ASSIGN_PROTOTYPE;
constexpr UINT WM_MAIN_OBJECT_REMOVED = WM_USER + 9;

// Resources and commands of the main window.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT ID_OPTIONS_SETTINGS = 32852;  // the user administration
constexpr UINT ID_OPTIONS_CHANGE_USER = 32853;
constexpr UINT ID_OPTIONS_COM_SETUP = 32928;  // "&Setup": the COM-port dialog
constexpr UINT ID_SPECIALS_MEMORY_VIEWER = 32818;  // the memory viewer of the comm unit's menu
// "Activate LFD for all modules", "Deactivate LFD ...", "Switch all channels to operation mode
// NORMAL": on every channel of the active station.
constexpr UINT ID_LFD_ON = 32938;
constexpr UINT ID_LFD_OFF = 32939;
constexpr UINT ID_ALL_NORMAL = 32940;
// Sent by the transfers before they report a failure: the running transfer run ends.
constexpr UINT WM_MAIN_CANCEL_RUN = WM_USER + 3;
// Indicators of the status bar: the power panes and the file name pane.
constexpr UINT ID_INDICATOR_POWER_5V_BASE = 59146;
constexpr UINT ID_INDICATOR_POWER_12V_BASE = 59147;
constexpr UINT ID_INDICATOR_POWER_5V_EXT = 59150;
constexpr UINT ID_INDICATOR_POWER_12V_EXT = 59151;
constexpr UINT ID_INDICATOR_FILE_LABEL = 59142;
constexpr UINT ID_INDICATOR_FILE_NAME = 59143;
constexpr UINT ID_INDICATOR_59144 = 59144;

// UpdateViews flag: expand the tree's root and select and expand the first station.
constexpr int kUpdateViewsSelectFirstStation = 0x8000;

namespace ui {
// Registers the main frame and its list view as the application's main window classes.
void RegisterMainWindow();

// What a power pane shows: "%.1fW / %.1fW" of limit and load, blue while the load is at most
// 90 % of the limit, red above.
struct PowerText {
    CString text;
    COLORREF color = 0;
};
PowerText FormatPower(float limit, float load);
}  // namespace ui

// A box of the info bar: one item, drawn as its text centred on its fill colour.
class CInfoListBox : public CListBox {
public:
    CString m_strText;
    COLORREF m_crFill = 0;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
};

// The toolbar with the info bar's two labels and three boxes.
class CInfoToolBar : public CToolBar {
public:
    CStatic m_wndLabel[2];
    CInfoListBox m_wndBox[3];
};

// The status bar with the four owner-drawn power panes (4, 6, 9 and 11).
class CPowerStatusBar : public CStatusBar {
public:
    static constexpr int kPowerPanes[4] = {4, 6, 9, 11};
    CString m_strPane[4];
    COLORREF m_crBack = RGB(192, 192, 192);
    COLORREF m_crText[4] = {0, 0, 0, 0};
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
};

class CMainFrame : public CFrameWnd,
                   public app::IMainWindow,
                   public app::IDtmWindow,
                   public model::IMainWindowNotify,
                   public comm::ICommHost,
                   public comm::IOnlineHost,
                   public app::WindowDpv1Host,
                   public CModulList::IFwVersionProvider {
    DECLARE_DYNCREATE(CMainFrame)

public:
    // The three boxes of the mode display.
    enum ModeBox { kWindowKindBox,
                   kApplicationModeBox,
                   kUserRightsBox,
                   kModeBoxCount };

    CMainFrame();
    ~CMainFrame() override;

    CQelRemoteDTMView* GetRightPane() const;
    CLeftView* GetLeftPane() const;
    CQelRemoteDTMView* GetListView() const { return GetRightPane(); }
    CLeftView* GetTreeView() const { return GetLeftPane(); }
    CQelRemoteDTMDoc* GetDocument() const;
    // The station of the object selected in the tree view; nullptr when nothing is selected.
    CModulList* GetActiveModulList() const;

    // Under a frame the window is shown minimised until the frame starts an application.
    void ActivateFrame(int nCmdShow = -1) override;

    // Updates all views of the document; with kUpdateViewsSelectFirstStation the tree then
    // selects its first station (0 when there is none).
    int UpdateViews(int flags) override;
    // Refills the three boxes of the info bar from the application's state.
    void UpdateModeDisplay() override;
    void RunswapModeChanged() override;
    // The text a box of the info bar shows.
    CString GetModeText(ModeBox box) const;
    // Cuts both menus down to the application's mode; only the first call does something.
    void TailorMenus();
    CMenu* GetMainMenu() const { return m_pMainMenu.get(); }
    CMenu* GetModulDataMenu() const { return m_pModulDataMenu.get(); }
    // Whether the HIMA CSV converter is installed: its configured program is an executable.
    BOOL IsHimaConverterInstalled() const;
    // 32891: the module-data menu; 32790: back to the main menu.
    afx_msg void OnShowModulDataMenu();
    afx_msg void OnReturnToMainMenu();

    // A message box with the string-table text textId (its %1 and %2 replaced by the numbers,
    // "%u") and caption captionId (0: "! Attention !"), task-modal, without an owner.
    static int ShowMessage(UINT textId, UINT type, UINT icon, UINT captionId = 0, UINT arg1 = 0, UINT arg2 = 0);
    // The data section the value polling reads next: 105 to 108 in turn (106 goes to 105 again
    // before firmware 6).
    int GetObservationSection(BOOL next);
    // "Sign": the separator of the station text files, changed through this address.
    int* GetSeparator() { return &m_nSeparator; }
    int GetComRetry() const { return m_nComRetry; }

    // The start-up dialog's flag: show the dialog when the program starts.
    int* GetShowStartDialogFlag() override { return &m_bShowStartDialog; }
    // Repaints where the list view shows the user's rights (the top left of its client area).
    void InvalidateUserArea() override;
    // The list view opens it (CQelRemoteDTMView::OpenDocumentFile, as a new station).
    BOOL OpenDocumentFile(const CString& path) override;

    // The communication half; nullptr until the window exists.
    comm::CMainFrameComm* GetComm() const override { return m_pComm.get(); }

    // comm::ICommHost, forwarded to the application and the document.
    BOOL IsStandalone() const override;
    BOOL CommPortOpen() override;
    int CommPortClose() override;
    BOOL CheckComm() override;
    CStationList* GetStationList() override;
    CStationList* GetSearchList() override { return m_pOnline != nullptr ? m_pOnline->GetSearchList() : nullptr; }
    CModulList* GetActiveModulList() override;
    CModulList* GetPolledStation() override { return m_pOnline != nullptr ? m_pOnline->GetPolledStation() : nullptr; }
    void CancelRun() override;
    HWND GetMessageOwner() override { return m_hWnd; }

    // The online half: search, polling, load and store, service commands; nullptr until the
    // window exists.
    comm::COnlineComm* GetOnline() const { return m_pOnline.get(); }

    // comm::IOnlineHost: the frame's timers, the progress dialog and the dialogs of the online
    // commands.
    void SetTimer(UINT id, UINT ms) override { CWnd::SetTimer(id, ms); }
    BOOL KillTimer(UINT id) override { return CWnd::KillTimer(id); }
    BOOL IsExiting() override;
    void PumpInput() override;
    void PumpPaint() override;
    // The modeless wait message while it shows, else nullptr.
    CWnd* GetWaitMessage() const;
    void UpdateViews() override { UpdateViews(0); }
    void RunProgress(LPCTSTR text, CModulList* perModuleStation) override;
    BOOL HasProgress() override { return m_pTransferDlg != nullptr; }
    void SetProgress(int percent, LPCTSTR text) override;
    BOOL IsProgressCancelled() override;
    void CloseProgress() override;
    void ShowTimedMessage(UINT textId, UINT captionId, UINT ms) override;
    void OpenWaitMessage(UINT textId, UINT captionId) override;
    void CloseWaitMessage() override;
    void BeginWaitCapture() override;
    void EndWaitCapture() override;
    BOOL AskSearchRange(int& lower, int& upper) override;
    BOOL ChooseStations(CStationList& found, std::vector<int>& chosen) override;
    // The list view's file commands: Save project, Save station (FALSE when the write failed),
    // Load engineering parameters.
    void SaveProject() override;
    BOOL SaveStation(CModulList* station) override;
    void LoadEngineeringParameters(CModulList* station) override;
    void ShowSignalStatus(CModul* modul, int channel) override;
    // The list view's selected channel, else the tree view's.
    CObject* GetSelectedObject() override;
    comm::PollSettings GetPollSettings() override;
    BOOL IsRunswap() override;
    void SetRunswap(BOOL on) override;
    void GiveUpConnection() override;
    // CModulList::IFwVersionProvider: the version the comm unit's status block reports.
    HRESULT ReadFwVersion(CModulList& station, UINT* version) override;

    // model::IDpv1Host, installed in model::g_dpv1Host while the window exists stand-alone
    // (under a frame the DTM object installs its own while an application or transfer runs):
    // the station's waits pump this thread's messages (app::WindowDpv1Host), the status read
    // (WM_USER+4) and the command words (WM_USER+8) go over the service bus.
    // Stand-alone the word goes to the station's own unit address: the service bus gives no
    // answer to address 0.
    BOOL WriteCommand(CModulList& station, int slot, int index, WORD word) override;
    BOOL ReadRecord(CModul* modul, int slot, std::vector<BYTE>& data) override;

    // model::IMainWindowNotify: the WM_USER+9 message of the station model.
    void ObjectDeleting(CObject* object) override;
    void ModulChanged(CModul* modul) override;

    // app::IDtmWindow (MainFrameDtm.cpp): what the DTM object asks of the window.
    CWnd* GetListViewWnd() override;
    HRESULT ImportStation(const CString& path) override;
    void SetStationDrawing(BOOL zun, int redundancy, int powerSupplyType) override;
    void SetDtmTitle(const CString& title) override;
    void StartObservation(CModulList* station) override;
    BOOL IsModulDataMenu() override;
    void SelectModulRow(const CModul* modul) override;
    // The comm unit's product line, redundancy and power-supply type the station picture shows.
    struct StationDrawing {
        BOOL zun = FALSE;
        int redundancy = 0;
        int powerSupplyType = 0;
    };
    const StationDrawing& GetStationDrawing() const { return m_stationDrawing; }

    CPowerStatusBar m_wndStatusBar;
    CInfoToolBar m_wndToolBar;

    // The power panes' update handlers.
    afx_msg void OnUpdatePower5VBase(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePower12VBase(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePower5VExt(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePower12VExt(CCmdUI* pCmdUI);
    afx_msg void OnUpdateLockIndicator(CCmdUI* pCmdUI);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // ---- the frame's own commands and their update rules (MainFrameCommands.cpp) ------------
    // The directory of the IP address administration tool: the value "Path" of
    // HKLM\Software\Halvern\QelZun-TCP Admin; empty when it is missing.
    static CString GetIpAdminToolPath();
    // The PDF viewer: the setting "PDF Reader" (section "Help"), else the desktop opener found
    // on PATH when the frame was made; empty when there is none.
    CString GetPdfReaderPath() const { return m_strPdfReader; }
    // The manual for a help context: looked for below the program's doc directory, then in the
    // directories of the setting "Manual Directories" (section "Help", separated by ';'); 62271
    // until it is found or Cancel; then the viewer starts with it (62270 when it cannot). 1.
    afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    afx_msg void OnHelp();
    afx_msg void OnHelpManualProfibus();
    afx_msg void OnHelpManualModbus();
    afx_msg void OnOptionsModeConfiguration();
    afx_msg void OnConnect();
    afx_msg void OnServicesModbusMarshalling();
    afx_msg void OnServicesConvertFirmwareV5();
    afx_msg void OnServicesConvertFirmwareV6();
    afx_msg void OnServicesLfdOn();
    afx_msg void OnServicesLfdOff();
    afx_msg void OnServicesAllChannelsNormal();
    afx_msg void OnServicesHimaCsvGerman();
    afx_msg void OnServicesHimaCsvEnglish();
    afx_msg void OnStartIpConfigApp();
    afx_msg void OnViewStyle(UINT id);
    afx_msg void OnUpdateViewStyle(CCmdUI* pCmdUI);
    // One update handler for the rules of the frame's command table.
    afx_msg void OnUpdateFrameCommand(CCmdUI* pCmdUI);

private:
    void ConvertFirmware(int major);
    // 32938 (LFD on), 32939 (LFD off), 32940 (NORMAL) on every channel of the active station.
    void ChangeAllChannels(UINT command);
    void ConvertToHimaCsv(int language);
    void ForwardHelp(int context);
    CString m_strPdfReader;
    // ---- end of the frame's own commands ----------------------------------------------------

protected:
    // app::WindowDpv1Host: this window while it exists.
    CWnd* HostWindow() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    afx_msg LRESULT OnWaitCursor(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetModulState(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAssignPrototype(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnObjectRemoved(WPARAM wParam, LPARAM lParam);
    afx_msg void OnOptionsSettings();
    afx_msg void OnUpdateOptionsSettings(CCmdUI* pCmdUI);
    afx_msg LRESULT OnReadDataFromModul(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLoadSaveDpRamFlashDirect(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWriteKommando(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCommIdle(WPARAM wParam, LPARAM lParam);
    afx_msg void OnOptionsComSetup();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    // The DP-RAM / Flash viewer for the active station's service-bus address: 32888 from the
    // main menu; 32818 from the comm unit's menu, with the port tested first.
    afx_msg void OnMemoryViewer();
    afx_msg void OnSpecialsMemoryViewer();
    afx_msg void OnAppAbout();
    afx_msg void OnOnlineCommand(UINT id);
    afx_msg void OnUpdateOnlineCommand(CCmdUI* pCmdUI);
    afx_msg LRESULT OnOnlineMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDownloadModul(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowSignalStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCounterCommandMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnLoadModul(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCancelRun(WPARAM wParam, LPARAM lParam);
    afx_msg void OnOptionsChangeUser();
    afx_msg void OnUpdateOptionsChangeUser(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateInfoBar();
    // "COM Retry" and "Sign" are written back when they changed.
    void WriteBackSettings();
    void UpdatePowerPane(CCmdUI* pCmdUI, int pane, bool extension, bool rail12V);
    void ShowMemoryViewer(int address, int presence);

    CSplitterWnd m_wndSplitter;
    StationDrawing m_stationDrawing;
    int m_bShowStartDialog = 1;
    int m_bStartDialogBit15 = 0;
    int m_bConverting = 0;
    int m_bFirstActivation = 1;
    int m_bInHelp = 0;
    int m_nComRetry = 3;
    int m_nSeparator = 9;
    int m_nObservationSection = 105;
    BOOL m_bMenusTailored = FALSE;
    std::unique_ptr<CMenu> m_pMainMenu;
    std::unique_ptr<CMenu> m_pModulDataMenu;
    model::IMainWindowNotify* m_pPreviousNotify = nullptr;
    BOOL m_bNotifyInstalled = FALSE;
    std::unique_ptr<comm::CMainFrameComm> m_pComm;
    std::unique_ptr<comm::COnlineComm> m_pOnline;
    CTransferProgressDlg* m_pTransferDlg = nullptr;
    std::unique_ptr<CTimedMessageDlg> m_pWaitMessage;  // the modeless wait message while it shows
    BOOL m_bProgressCancelled = FALSE;
    BOOL m_bCancelFlag = FALSE;
    CModulList::IFwVersionProvider* m_pPreviousFwProvider = nullptr;
    model::IDpv1Host* m_pPreviousDpv1Host = nullptr;
    BOOL m_bDpv1HostInstalled = FALSE;
};
