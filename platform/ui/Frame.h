#pragma once
// The main window and what it holds: CFrameWnd (menu bar, toolbar, status bar, one client pane),
// CSplitterWnd, and the document and views (View.h).
//
// Frames and views are heap objects that delete themselves when their window is destroyed.
// Commands reach the frame from the menu bar, the toolbar or SendMessage/PostMessage and are
// routed: the active view, its document, the frame, the application. WM_IDLEUPDATECMDUI (sent by
// CWinApp::OnIdle) makes the toolbars and status bars ask the update handlers; popups of the
// menu bar ask them when they open.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "platform/ui/Wnd.h"

class CDocument;
class CView;

class CCreateContext;

// Control bar styles.
constexpr DWORD CBRS_TOP = 0x2000;
constexpr DWORD CBRS_BOTTOM = 0x8000;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0040;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
// Toolbar button styles.
constexpr UINT TBBS_BUTTON = 0x0000;
constexpr UINT TBBS_SEPARATOR = 0x0001;
constexpr UINT TBBS_CHECKBOX = 0x0002;
constexpr UINT TBBS_DISABLED = 0x0400;
constexpr UINT TBBS_CHECKED = 0x0800;
// Status bar pane styles.
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_DISABLED = 0x0400;
constexpr UINT SBPS_STRETCH = 0x0800;
constexpr UINT SBPS_OWNERDRAW = 0x1000;  // the status bar's DrawItem draws the pane

namespace plat {

struct ToolBarButton {
    UINT id = 0;                           // 0: a separator
    const char* text = nullptr;            // shown when there is no icon; also the tooltip
    const char* iconFile = nullptr;        // picture file of the button, optional
    const std::uint32_t* image = nullptr;  // or its 16 x 16 pixels, 0xAARRGGBB row by row
};

struct ToolBarTemplate {
    UINT id = 0;
    std::vector<ToolBarButton> buttons;
};

void RegisterToolBarTemplate(const ToolBarTemplate& tmpl);

struct ToolBarTemplateRegistration {
    explicit ToolBarTemplateRegistration(const ToolBarTemplate& tmpl) { RegisterToolBarTemplate(tmpl); }
};

}  // namespace plat

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const CRect rectDefault;

    // lpszMenuName: a menu resource id written as MAKEINTRESOURCE, or nullptr.
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
    // Title from string nIDResource (up to the first '\n'), menu from menu resource nIDResource.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    // Creates the client: by default the view of the context's view class as the pane.
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    virtual void ActivateFrame(int nCmdShow = -1);
    // Sends WM_INITIALUPDATE to the views, then shows the frame when asked.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);

    CView* GetActiveView() const;
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    CDocument* GetActiveDocument();

    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);
    CWnd* GetMessageBar();
    void SetTitle(LPCTSTR lpszTitle);
    CString GetTitle() const { return m_strTitle; }
    void RecalcLayout(BOOL bNotify = TRUE);
    // The window rectangle around a client rectangle: the menu bar (when the frame has one) lies
    // above the client area, whose origin the pane (AFX_IDW_PANE_FIRST) takes.
    void CalcWindowRect(LPRECT lpClientRect) const;

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The frame's accelerators: a key pressed in the frame or any window inside it (not in a
    // dialog) that matches one is taken from that window and sends its command to the frame
    // (WM_COMMAND, notification code 1), which routes it like a menu command: dropped while
    // disabled.
    void LoadAccelTable(const std::vector<ACCEL>& table);
    // The command of a key with its modifiers (FSHIFT, FCONTROL, FALT); 0 for none.
    UINT FindAccelerator(UINT key, BYTE modifiers) const;

    BOOL m_bAutoMenuEnable = TRUE;  // menu commands without a handler are disabled
    BOOL DisablesUnhandledCommands() const override { return m_bAutoMenuEnable; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg LRESULT OnViewFocused(WPARAM, LPARAM lParam);
    // The message pane follows the pointer over the menus and the toolbar: the prompt string
    // of the command pointed at, the idle text when none is.
    afx_msg LRESULT OnMenuSelectMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    void PostNcDestroy() override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    plat::WindowKind KindOfWindow() const override;
    QWidget* ChildParentWidget(const CREATESTRUCT& childCs) override;
    void OnChildCreated(CWnd* pChild) override;

    CView* m_pViewActive = nullptr;
    CString m_strTitle;
    CMenu m_menuDefault;
    std::vector<ACCEL> m_accelerators;

    DECLARE_MESSAGE_MAP()
};

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    // Asks pTarget's update handlers for the state of each item.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;

protected:
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP_DEFAULT,
                  CRect rcBorders = CRect(0, 0, 0, 0), UINT nID = AFX_IDW_TOOLBAR);
    BOOL LoadToolBar(UINT nIDResource);
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    int GetCount() const;
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    // TBBS_SEPARATOR with iImage as the width in pixels makes room for a child window: a child
    // created on the toolbar whose left edge lies in that room's item rectangle sits there.
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
    // Item rectangles lie side by side from the left: buttons 23 pixels wide, separators 8,
    // rooms their width; all kToolBarItemHeight high.
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    static constexpr int kToolBarItemHeight = 22;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    static constexpr DWORD CBRS_ALIGN_TOP_DEFAULT = CBRS_TOP;

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    plat::WindowKind KindOfWindow() const override;
    QWidget* ChildParentWidget(const CREATESTRUCT& childCs) override;
    void OnChildCreated(CWnd* pChild) override;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                  UINT nID = AFX_IDW_STATUS_BAR);
    // ID_SEPARATOR makes the message pane (it stretches); other ids take their width from their
    // string in the string table.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    int GetCount() const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    // Whether the pane is enabled (its update handler's Enable); a disabled pane shows nothing.
    BOOL IsPaneEnabled(int nIndex) const;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    // Draws an SBPS_OWNERDRAW pane (itemID: its index; rcItem: its inside) whenever it is
    // painted while enabled.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    plat::WindowKind KindOfWindow() const override;
};

class CSplitterWnd : public CWnd {
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                      UINT nID = AFX_IDW_PANE_FIRST);
    // Creates a window of the class (a view) as the pane at row, col.
    virtual BOOL CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);
    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return int(AFX_IDW_PANE_FIRST) + row * 16 + col; }
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void SetColumnInfo(int col, int cxIdeal, int cxMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    virtual void RecalcLayout();

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    plat::WindowKind KindOfWindow() const override;
    QWidget* ChildParentWidget(const CREATESTRUCT& childCs) override;
    void OnChildCreated(CWnd* pChild) override;

private:
    int m_nRows = 0;
    int m_nCols = 0;
    std::vector<int> m_colIdeal;
    std::vector<int> m_rowIdeal;
};

#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCTSTR>(static_cast<uintptr_t>(i)))
