#pragma once
// The list view of the main window (right pane): what lies below the tree's selection, one row
// per object, each row carrying its object (never owned): all comm units of the project (mode
// 0), the I/O modules of the active station (mode 1), the channels of a module (mode 2) or one
// channel (mode 3). The columns follow the mode and whether the station is offline; rows show
// the object's picture and its state picture. It is the document's main view: it reads the
// view settings when it is constructed and writes them back when it is destroyed, answers the
// frame's close request, keeps the frame title and the file name pane up to date, and prints
// the station documentation through its second base CStationPrint.
//
// Messages: WM_USER+13 ends the DTM instance of the active station; WM_USER+14 answers 1 when
// the active station has a module. The tree tells the view its selection with WM_NOTIFY,
// TVN_SELCHANGED and a ui::TreeSelection record.

#include <vector>

#include "model/MirexFileKinds.h"
#include "platform/com/ComTypes.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/View.h"
#include "ui/FileCommandIds.h"
#include "ui/RecentFiles.h"
#include "ui/StationPrint.h"

class CChannel;
class CLeftView;
class CModul;
class CModulList;
class CQelRemoteDTMDoc;
class CStation;

namespace ui {

constexpr UINT WM_VIEW_EXIT_DTM = WM_USER + 13;
constexpr UINT WM_VIEW_HAS_MODULES = WM_USER + 14;

// The selection kinds of the tree.
enum SelectionKind { kSelNone = 0,
                     kSelCommUnit = 1,
                     kSelModul = 2,
                     kSelChannel = 3 };

// The record of the tree's TVN_SELCHANGED notification to the list view.
struct TreeSelection {
    NMHDR hdr;
    int kind = kSelNone;
    int flag = 1;  // 1: the list follows the selection
    CObject* object = nullptr;
};

}  // namespace ui

namespace ui {
// A list column is at least as wide as its heading with the heading's margins.
constexpr int kHeadingMargins = 16;
// Whether the station's DP configuration string can be shown: stand-alone when its comm unit's
// bus mode has the PROFIBUS bit, under a frame in every application but the documentation.
bool DpConfigStringAvailable(CModulList* station);
}  // namespace ui

class CQelRemoteDTMView : public CListView, public CStationPrint {
    DECLARE_DYNCREATE(CQelRemoteDTMView)

public:
    enum ListMode { kModeCommUnits = 0,
                    kModeModuls = 1,
                    kModeChannels = 2,
                    kModeChannel = 3 };
    // Bit 4 of the print mode: the documentation dialog was confirmed.
    static constexpr int kPrintModeDocumentation = 0x10;

    CQelRemoteDTMView();
    ~CQelRemoteDTMView() override;

    CQelRemoteDTMDoc* GetDocument() const;
    // The station selected in the tree view; nullptr when none is selected.
    CModulList* GetActiveModulList() const;
    CLeftView* GetLeftView() const;
    // The object of the selected row when exactly one row is selected, else nullptr.
    CObject* GetSelectedObject() const;
    // Rebuilds the columns for a tree object: none the comm unit columns, a comm unit the module
    // columns, a module or channel the channel columns.
    void InitColumns(CObject* object);
    // Deletes the row of the object; TRUE when found.
    BOOL RemoveObjectRow(const CObject* object);
    BOOL DeleteItemOfObject(const CObject* object) { return RemoveObjectRow(object); }
    // The frame's title: the string (or the text of the string id), and stand-alone with modules
    // "  TAG => description" (under a frame the TAG alone); activates the frame (under a frame
    // only while it is shown). The views give kFrameTitleId, "MMI-Qel/Zun Remote I/O:".
    static constexpr UINT kFrameTitleId = 63502;
    void UpdateFrameTitle(const CString& prefix);
    void UpdateFrameTitle(UINT stringId);
    // Asked by the frame before it closes: non-zero keeps the window open.
    BOOL QueryClose();
    int GetListMode() const { return m_nListMode; }
    CObject* GetListObject() const { return m_pListObject; }

    // The view settings (section "Application Mode", "Special", "Documentation").
    int m_bEnableDpFrame = 0;
    int m_nTestFlags = 0;
    int m_nTagLabel[4] = {0, 0, 0, 0};  // offsets H and V, differences H and V
    BOOL m_bModulDataWindow = FALSE;
    int m_nPrintMode = 0;
    int m_nCurPage = 1;

    // Printing: the station's documentation, wiring pages first, then parameter pages, then for a
    // Modbus comm unit the Modbus address pages (ListViewPrint.cpp).
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    void OnDraw(CDC* pDC) override;

    // The station's background picture (bitmap 156 when the device is wider than 640 pixels,
    // else 155; files beside the program), chosen once, by the first screen device context the
    // view prepares.
    void InitBitmap(CDC* pDC);
    UINT GetBackgroundId() const { return m_nBackgroundId; }
    CSize GetBackgroundSize() const { return m_sizeBackground; }

protected:
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // "Signal / Status" sent or posted to this window (the DTM's observation and diagnosis) is
    // the main window's command: handed to it.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnDblClk(NMHDR* pNotifyStruct, LRESULT* pResult);
    afx_msg void OnRDblClk(NMHDR* pNotifyStruct, LRESULT* pResult);
    afx_msg void OnColumnClick(NMHDR* pNotifyStruct, LRESULT* pResult);
    afx_msg LRESULT OnExitDTM(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHasModules(WPARAM wParam, LPARAM lParam);
    afx_msg void OnUpdateFileLabel(CCmdUI* pCmdUI);
    afx_msg void OnUpdateFileName(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePane59144(CCmdUI* pCmdUI);
    afx_msg void OnReturnToMainMenu();

    // ---- commands on the active station (ListViewCommands.cpp) ------------------------------
public:
    static constexpr UINT ID_TEMP_CLASS_T4 = 32865;
    static constexpr UINT ID_TEMP_CLASS_T6 = 32866;
    static constexpr UINT ID_PROFIBUS_IDENT_8101 = 32883;
    static constexpr UINT ID_PROFIBUS_IDENT_0710 = 32884;
    // A task-modal box without owner: the text textId with %1 and %2 filled ("%u", also when the
    // number is 0), the caption captionId (0: "! Attention !").
    static int ShowMessage(UINT textId, UINT type, UINT icon, UINT captionId = 0, UINT arg1 = 0, UINT arg2 = 0);

protected:
    afx_msg void OnEditModulData();
    afx_msg void OnTempClass(UINT id);
    afx_msg void OnProfibusIdent(UINT id);
    afx_msg void OnCompleteRunswap();
    afx_msg void OnRemoveMultiChannel();
    afx_msg void OnRecalculateChannelData();
    // "&Observation refresh rate": the two polling intervals of the running mode.
    afx_msg void OnPollingIntervals();
    // "&Additional Parameters": the documentation dialog; on OK the print mode's bit 0x10 is set
    // and, under a frame, the station's modified modules go to the frame's store.
    afx_msg void OnDocumentationData();
    // "Print Pre&view": the documentation data first; the preview only when they were confirmed.
    afx_msg void OnPrintPreviewAfterDocumentation();
    // "DP configuration string": the station's PROFIBUS configuration bytes in the strings dialog.
    afx_msg void OnDpConfigString();
    // "Additional Settings": the configuration-mode dialog on the application's Runswap flag.
    afx_msg void OnAdditionalSettings();
    // "Insert module" is "&Edit station" here; "New p&roject" is the tree view's.
    afx_msg void OnInsertModul();
    afx_msg void OnNewProject();
    // The layout commands and "Demo": accepted, nothing happens, the item keeps its state.
    afx_msg void OnNothing(UINT id);
    // The update rules of the view's command table (ui::ListViewCommandState).
    afx_msg void OnUpdateViewCommand(CCmdUI* pCmdUI);
    // The frame's rule (ui::FrameCommandState) for a command this view carries out or is handed:
    // one rule, whichever view is active and whichever window the command reaches.
    afx_msg void OnUpdateByFrameRule(CCmdUI* pCmdUI);
    // ---- end of the commands on the active station -------------------------------------------
    DECLARE_MESSAGE_MAP()

private:
    // Settings.
    void ReadSettings();
    void WriteSettings();
    // Columns and rows.
    void SetColumns(int mode, BOOL offline);
    void FillCommUnits();
    void FillModuls(CModulList* station);
    void FillChannels(CModulList* station, CModul* modul);
    void FillChannel(CModulList* station, CChannel* channel);
    void ChannelCells(int row, CModulList* station, CModul* modul, CChannel* channel, int index);
    void SetRowState(int row, CModulList* station, CObject* object);
    void OpenRow(bool signalStatus);

    CImageList m_ImageList;
    CObject* m_pListObject = nullptr;
    int m_nListMode = kModeCommUnits;
    BOOL m_bColumnsOffline = TRUE;  // the column set shown is the offline one
    // The background picture: 0 until InitBitmap chose it; its file, its size and the size of
    // the device it was chosen for.
    UINT m_nBackgroundId = 0;
    CString m_strBackgroundFile;
    CSize m_sizeBackground;
    CSize m_sizeScreen;

    // ---- file commands (ListViewFiles.cpp) ---------------------------------------------------
    // The commands of the "&File" menu on stations, projects, module files, the station text
    // export and import and the frame description. Message boxes use the caption "! Attention !"
    // unless named; every file is written through a temporary file renamed into place.
public:
    // Loads the station file into the active station. The station changes only when the file
    // was read and accepted; a failure (message 62614 without an active station, 62124, or the
    // loader's own) leaves the station and its tree items as they were. FALSE then.
    BOOL DateiLaden(const CString& path, BYTE unitAddress);
    // Saves the station: asks for the file (fromProject FALSE; Cancel answers TRUE and saves
    // nothing), or into the project's folder under its file name. FALSE when the write failed
    // (the failure was shown, the station keeps its flags).
    BOOL SaveStation(CModulList* station, BOOL fromProject);
    // 62132 for a modified station: 2 when Yes left it unsaved, else IDYES or IDNO.
    int QuerySaveStation(CModulList* station);
    // 62610 for a modified project: 2 for Cancel or Yes leaving it unsaved, else IDYES or IDNO.
    int QuerySaveProject();
    // Reads the project file and loads its stations; a station whose file fails stays out.
    // FALSE when the project file could not be read (shown).
    BOOL LoadProject(const CString& path);
    void CloseProject();
    // Opens a file of the recent-file list or of the command line as its extension says
    // (ui::DocumentKindOf): a project file after the save question as the project; a station
    // file into the station selected in the tree after its save question (nothing without a
    // selection), or with newStation as a new station of the project. A file that loads joins the
    // head of the recent-file list, one that fails (shown) leaves it. TRUE when it was loaded.
    BOOL OpenDocumentFile(const CString& path, BOOL newStation);
    // Reads a station text file into the active station with the main frame's separator and
    // the "Enable DP Frame" layout: S_OK (also for an empty path), else E_FAIL (shown).
    HRESULT ImportStation(const CString& path);
    // The module file kind of a type code (four empty texts for none).
    static CModulFileInfo GetModulFileInfo(int typeCode) { return model::GetModulFileInfo(typeCode); }
    // Engineering parameters of a station file for the modules of the station.
    void LoadEngineeringParameters(CModulList* station);
    ui::CRecentFiles& GetRecentFiles() { return m_recentFiles; }

    afx_msg void OnFileNewStation();
    afx_msg void OnFileOpenStation();
    afx_msg void OnUpdateFileOpenStation(CCmdUI* pCmdUI);
    afx_msg void OnFileSaveStation();
    afx_msg void OnUpdateFileSaveStation(CCmdUI* pCmdUI);
    afx_msg void OnFileEditStation();
    afx_msg void OnFileEditCommUnit();
    afx_msg void OnFileOpenModul();
    afx_msg void OnFileSaveModul();
    afx_msg void OnUpdateFileModulFile(CCmdUI* pCmdUI);
    afx_msg void OnFileEditModul();
    afx_msg void OnUpdateFileEditModul(CCmdUI* pCmdUI);
    afx_msg void OnFileDelete();
    afx_msg void OnUpdateFileDelete(CCmdUI* pCmdUI);
    afx_msg void OnFileLoadEngineeringParameters();
    afx_msg void OnUpdateFileLoadEngineeringParameters(CCmdUI* pCmdUI);
    afx_msg void OnFileCreateGsd() {}
    afx_msg void OnFileImportXpt() {}
    afx_msg void OnFileSaveProject();
    afx_msg void OnFileLoadProject();
    afx_msg void OnFileExportStation();
    afx_msg void OnFileImportStation();
    afx_msg void OnFileCreateFrameDescription();
    afx_msg void OnFileRecent(UINT id);
    afx_msg void OnUpdateFileRecent(CCmdUI* pCmdUI);

private:
    void ReadFileSettings();
    // The list's rows: modules of the active station, or the comm units of the project.
    bool ListShowsModules() const;
    bool ListShowsCommUnits() const;
    std::vector<CObject*> SelectedObjects() const;
    CModul* FirstSelectedModul() const;
    // Updates all views, then selects (and shows) the tree item of the object.
    void SelectInTree(CObject* object);
    void UpdateAllFrameViews();
    // The station object of a module list; nullptr when the project has none.
    CStation* StationOf(const CModulList* list) const;
    // Opens a station file into the active station as "&Open station file" does after its dialog.
    BOOL OpenStationFile(const CString& path, BYTE unitAddress);
    // A new station of the project loaded from the file; it leaves the project again when the
    // file fails (nullptr then).
    CModulList* LoadStationIntoProject(const CString& path);
    // The file goes to the head of the recent-file list when it was loaded, else out of it.
    void NoteRecentFile(const CString& path, BOOL loaded);
    // 62124 "The file %s could not be opened !".
    void ShowNotOpened(const CString& path);
    BOOL SaveProjectAs(const CString& path);
    // The active station and the separator chosen for its export in dialog 162 (starting from
    // the main frame's, which stays); nullptr without a station or when the dialog was cancelled.
    CModulList* ChooseExportSeparator(int& separator);
    ui::CRecentFiles m_recentFiles;
    // ---- end of file commands ----------------------------------------------------------------
};
