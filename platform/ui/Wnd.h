#pragma once
// Windows: CWnd and the Win32 window functions over Qt widgets.
//
// Every window has a handle (HWND) that maps to one Qt widget and to the CWnd whose message map
// receives its messages. Handles are never reused, so a message for a window that has been
// destroyed is dropped. All of it runs on the one GUI thread (PostMessage may also be called
// from other threads).
//
// Ownership follows the class library: a CWnd destroys its window when it is destroyed; frames
// and views are heap objects that delete themselves when their window is destroyed
// (PostNcDestroy). The controls of a dialog belong to the dialog; GetDlgItem answers the layer's
// object of the control's class (CEdit, CButton, CListBox ...), so casting it to that class is
// safe. A window destroyed while one of its own handlers runs is deleted once that handler has
// returned.
//
// Painting: WM_PAINT is sent while Qt paints the window; CPaintDC draws on it then. GetDC (and
// CClientDC) draws at any time on a layer shown over the window until the window is next
// invalidated (Invalidate, InvalidateRect), much as drawing on a window's device context lasts
// until its next repaint.

#include "platform/gdi/Dc.h"
#include "platform/ui/CmdTarget.h"

class QWidget;
class CFrameWnd;
class CMenu;

namespace plat {
struct WindowRec;
enum class WindowKind;
}  // namespace plat

// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

constexpr int CW_USEDEFAULT = int(0x80000000);

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }  // NOLINT(google-explicit-constructor)
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object that handles the window's messages; nullptr for a handle without a window.
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    // Makes this object the handler of an existing window (a control of a dialog, for
    // example); Detach gives it back. The window stays where it is.
    BOOL Attach(HWND hWnd);
    HWND Detach();
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);

    // ---- creation and destruction ----
    // Class names: nullptr or any name not below makes a plain window; "EDIT", "BUTTON",
    // "STATIC", "COMBOBOX", "LISTBOX", "msctls_updown32", "msctls_progress32", "SysTabControl32",
    // "SysIPAddress32" and "MSFlexGrid" make controls.
    // Not virtual: no window class replaces it, and the controls' own Create overloads (with
    // their class name built in) stand beside it rather than over it.
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, void* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Sends WM_DESTROY, destroys the children, then WM_NCDESTROY; calls PostNcDestroy.
    virtual BOOL DestroyWindow();
    virtual void PostNcDestroy();

    // ---- messages ----
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A notification this window sent to its parent, offered back to it first (reflection).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // ---- timers (see MessageLoop.h for when they fire) ----
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // ---- state and text ----
    BOOL EnableWindow(BOOL bEnable = TRUE);  // TRUE when the window was disabled before
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);  // TRUE when the window was visible before
    BOOL IsWindowVisible() const;   // the window and all its parents are shown
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;  // the window's font; lives as long as the window
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);

    // ---- focus and relatives ----
    CWnd* SetFocus();  // answers the window that had the focus
    static CWnd* GetFocus();
    CWnd* GetParent() const;
    CWnd* GetOwner() const;  // the parent
    CWnd* GetTopLevelParent() const;
    CFrameWnd* GetParentFrame() const;
    CWnd* GetWindow(UINT nCmd) const;
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    // The next (or previous) control with WS_TABSTOP after pWndCtl, wrapping round.
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    BOOL IsChild(const CWnd* pWnd) const;
    // The dialog or message box most recently opened over this window, or this window.
    CWnd* GetLastActivePopup() const;
    void BringWindowToTop();
    BOOL SetForegroundWindow();

    // ---- dialog items ----
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    // The item's text as a decimal number; *lpTrans FALSE when it is none or out of range.
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    // Checks nIDCheckButton and clears the other buttons with ids from first to last.
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);  // 0 when none

    // ---- painting ----
    void Invalidate(BOOL bErase = TRUE);
    // Scroll positions of a window that scrolls (list and tree views: in rows); 0 otherwise.
    int GetScrollPos(int nBar) const;
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void UpdateWindow();
    CDC* GetDC();
    CDC* GetWindowDC();  // as GetDC
    int ReleaseDC(CDC* pDC);

    // ---- geometry (pixels; children relative to the parent's client area) ----
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetWindowRect(LPRECT lpRect) const;  // screen coordinates
    void GetClientRect(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void CenterWindow(CWnd* pAlternateOwner = nullptr);

    // ---- menus ----
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* pMenu);
    void DrawMenuBar();

    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);

protected:
    // Handlers of the base behaviour, for derived classes to call.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnClose();
    void OnPaint();
    void OnTimer(UINT_PTR nIDEvent);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnContextMenu(CWnd* pWnd, CPoint pos);
    // Calls DefWindowProc with the message being handled.
    LRESULT Default();

    // Hooks for the layer's window classes.
    virtual QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget);
    virtual plat::WindowKind KindOfWindow() const;
    // Where a child's widget goes, and what to do once it exists (splitters and frames place
    // their panes).
    virtual QWidget* ChildParentWidget(const CREATESTRUCT& childCs);
    virtual void OnChildCreated(CWnd* pChild);

    friend struct plat::WindowRec;
    friend class CDialog;

    DECLARE_MESSAGE_MAP()
};

// Standing for a scroll bar in the scroll handlers; there are no scroll bar controls.
// A scroll bar control (class "SCROLLBAR"). A person's action sends the parent WM_VSCROLL
// (WM_HSCROLL with SBS_HORZ) with the SB_ code and, for the thumb codes, the position; the bar
// moves only when its owner sets the position, as the owner decides.
class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void GetScrollRange(int* lpMinPos, int* lpMaxPos) const;
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE);  // the previous position; clamped to the range
    int GetScrollPos() const;
};

// Device contexts of a window. CPaintDC draws during WM_PAINT; outside a paint it works as
// CClientDC, which draws on the window's layer (see above).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    struct Impl;
    Impl* impl_;
};

class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd* pWnd);
};

struct PAINTSTRUCT {
    BOOL fErase = FALSE;
    RECT rcPaint{0, 0, 0, 0};
};

class CPaintDC : public CClientDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    PAINTSTRUCT m_ps;
};

// ---- message map entries of window messages (see CmdTarget.h) ----

#define ON_MESSAGE(message, memberFxn)                                               \
    { UINT(message), 0u, 0u, 0u,                                                     \
      QZ_MAP_THUNK(return qzThis->memberFxn(qzCall.wParam, qzCall.lParam);), false } \
    ,
#define ON_WM_TIMER()                                                                                  \
    { WM_TIMER, 0u, 0u, 0u, QZ_MAP_THUNK(qzThis->OnTimer(UINT_PTR(qzCall.wParam)); return 0;), false } \
    ,
#define ON_WM_CREATE()                                                                                          \
    { WM_CREATE, 0u, 0u, 0u,                                                                                    \
      QZ_MAP_THUNK(return LRESULT(qzThis->OnCreate(reinterpret_cast<LPCREATESTRUCT>(qzCall.lParam)));), false } \
    ,
#define ON_WM_DESTROY()                                                             \
    { WM_DESTROY, 0u, 0u, 0u, QZ_MAP_THUNK(qzThis->OnDestroy(); return 0;), false } \
    ,
#define ON_WM_CLOSE()                                                           \
    { WM_CLOSE, 0u, 0u, 0u, QZ_MAP_THUNK(qzThis->OnClose(); return 0;), false } \
    ,
#define ON_WM_PAINT()                                                           \
    { WM_PAINT, 0u, 0u, 0u, QZ_MAP_THUNK(qzThis->OnPaint(); return 0;), false } \
    ,
#define ON_WM_SIZE()                                                                          \
    { WM_SIZE, 0u, 0u, 0u,                                                                    \
      QZ_MAP_THUNK(qzThis->OnSize(UINT(qzCall.wParam), int(LOWORD(DWORD_PTR(qzCall.lParam))), \
                                  int(HIWORD(DWORD_PTR(qzCall.lParam))));                     \
                   return 0;),                                                                \
      false }                                                                                 \
    ,
#define ON_WM_SETFOCUS()                                                                                            \
    { WM_SETFOCUS, 0u, 0u, 0u,                                                                                      \
      QZ_MAP_THUNK(qzThis->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(qzCall.wParam))); return 0;), false } \
    ,
#define ON_WM_KILLFOCUS()                                                                                            \
    { WM_KILLFOCUS, 0u, 0u, 0u,                                                                                      \
      QZ_MAP_THUNK(qzThis->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(qzCall.wParam))); return 0;), false } \
    ,
#define ON_WM_SHOWWINDOW()                                                                             \
    { WM_SHOWWINDOW, 0u, 0u, 0u,                                                                       \
      QZ_MAP_THUNK(qzThis->OnShowWindow(BOOL(qzCall.wParam), UINT(qzCall.lParam)); return 0;), false } \
    ,
#define ON_WM_ACTIVATEAPP()                                                                              \
    { WM_ACTIVATEAPP, 0u, 0u, 0u,                                                                        \
      QZ_MAP_THUNK(qzThis->OnActivateApp(BOOL(qzCall.wParam), DWORD(qzCall.lParam)); return 0;), false } \
    ,
// int OnVKeyToItem(UINT nKey, CWnd* pListBox, UINT nIndex): -1 default handling of the key,
// -2 the handler took it (list boxes with LBS_WANTKEYBOARDINPUT send it to their parent).
#define ON_WM_VKEYTOITEM()                                                                                   \
    { WM_VKEYTOITEM, 0u, 0u, 0u,                                                                             \
      QZ_MAP_THUNK(return LRESULT(qzThis->OnVKeyToItem(                                                      \
          UINT(LOWORD(DWORD_PTR(qzCall.wParam))),                                                            \
          CWnd::FromHandle(reinterpret_cast<HWND>(qzCall.lParam)),                                           \
          UINT(HIWORD(DWORD_PTR(qzCall.wParam)))));),                                                        \
      false }                                                                                                \
    ,
#define ON_WM_CONTEXTMENU()                                                                       \
    { WM_CONTEXTMENU, 0u, 0u, 0u,                                                                 \
      QZ_MAP_THUNK(qzThis->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(qzCall.wParam)), \
                                         CPoint(short(LOWORD(DWORD_PTR(qzCall.lParam))),          \
                                                short(HIWORD(DWORD_PTR(qzCall.lParam)))));        \
                   return 0;),                                                                    \
      false }                                                                                     \
    ,
#define QZ_ON_MOUSE(msg, fxn)                                                                         \
    { msg, 0u, 0u, 0u,                                                                                \
      QZ_MAP_THUNK(qzThis->fxn(UINT(qzCall.wParam), CPoint(short(LOWORD(DWORD_PTR(qzCall.lParam))),   \
                                                           short(HIWORD(DWORD_PTR(qzCall.lParam))))); \
                   return 0;),                                                                        \
      false }                                                                                         \
    ,
#define ON_WM_LBUTTONDOWN() QZ_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() QZ_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() QZ_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() QZ_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() QZ_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() QZ_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_CHAR()                                                                           \
    { WM_CHAR, 0u, 0u, 0u,                                                                     \
      QZ_MAP_THUNK(qzThis->OnChar(UINT(qzCall.wParam), UINT(LOWORD(DWORD_PTR(qzCall.lParam))), \
                                  UINT(HIWORD(DWORD_PTR(qzCall.lParam))));                     \
                   return 0;),                                                                 \
      false }                                                                                  \
    ,
#define ON_WM_VSCROLL()                                                                             \
    { WM_VSCROLL, 0u, 0u, 0u,                                                                       \
      QZ_MAP_THUNK(qzThis->OnVScroll(UINT(LOWORD(qzCall.wParam)), UINT(HIWORD(qzCall.wParam)),      \
                                     static_cast<CScrollBar*>(                                      \
                                         CWnd::FromHandle(reinterpret_cast<HWND>(qzCall.lParam)))); \
                   return 0;),                                                                      \
      false }                                                                                       \
    ,
#define ON_WM_HSCROLL()                                                                             \
    { WM_HSCROLL, 0u, 0u, 0u,                                                                       \
      QZ_MAP_THUNK(qzThis->OnHScroll(UINT(LOWORD(qzCall.wParam)), UINT(HIWORD(qzCall.wParam)),      \
                                     static_cast<CScrollBar*>(                                      \
                                         CWnd::FromHandle(reinterpret_cast<HWND>(qzCall.lParam)))); \
                   return 0;),                                                                      \
      false }                                                                                       \
    ,

// ---- Win32 window functions ----
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL IsWindowEnabled(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL DestroyWindow(HWND hWnd);
HWND GetParent(HWND hWnd);
HWND GetDlgItem(HWND hDlg, int nID);
int GetDlgCtrlID(HWND hWnd);
HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND GetActiveWindow();
// The mouse position in screen coordinates.
BOOL GetCursorPos(LPPOINT lpPoint);
BOOL SetWindowText(HWND hWnd, LPCTSTR lpString);
int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount);
BOOL InvalidateRect(HWND hWnd, LPCRECT lpRect, BOOL bErase);
BOOL UpdateWindow(HWND hWnd);
// The mouse capture: clicks made while it is on act nowhere (PointerCapture.h, which defines them).
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL MessageBeep(UINT uType);
int GetSystemMetrics(int nIndex);
// COLOR_BTNFACE: the background dialogs are drawn with; black for any other index.
DWORD GetSysColor(int nIndex);
// A timer without a window (hWnd nullptr) gets a new id, which is answered; its WM_TIMER goes
// to the callback.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
