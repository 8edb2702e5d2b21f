#pragma once
// Internal to the window layer: the record behind every window handle and the helpers the
// implementation files share. Not for callers. Every function one implementation file offers
// another is declared here, under the file that defines it.
//
// The files depend one way, from the bottom up:
//   UiText.cpp           text and fonts between the layer and Qt
//   Wnd.cpp              the window core: CWnd's link to its handle, the window table, message
//                        dispatch, notifications, focus, timers, and the table of control classes
//   MessageLoop.cpp      the posted-message queue and the loops that pump it
//   WindowFunctions.cpp  the rest of CWnd and the Win32 window functions, over the core
//   the control families (ButtonCtrl, EditCtrl, ItemListCtrls, RangeCtrls, TreeListCtrls,
//   TabCtrl, IpAddressCtrl, GridCtrl), menus, dialogs, views, the frames that hold them, the
//   application
// A lower file that must reach a higher one does so through a hook the higher one installs
// (the control classes, the application link). This header includes none of the layer's
// class headers, so it stays below all of them.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Seam.h"
#include "platform/ui/TypedKeys.h"
#include "platform/ui/UiTypes.h"

class CFont;
class CMenu;
class CWnd;
class QAbstractButton;
class QWindow;

namespace plat {

enum class WindowKind {
    Plain,   // a window of our own (views, splitters' panes, CWnd::Create)
    Frame,   // QMainWindow
    Dialog,  // QDialog
    Edit,
    Button,  // push button, check box, radio button (BS_ style tells which)
    GroupBox,
    Static,
    Picture,
    ComboBox,
    ListBox,
    Spin,
    Progress,
    ScrollBar,
    Tab,
    IpAddress,
    Grid,
    Splitter,
    Tree,
    List,
    ToolBar,
    StatusBar,
    MessageBox,
};

// One window. The handle stays unique for the life of the program, so a handle that outlived
// its window is recognised as such.
struct WindowRec {
    HWND hwnd = nullptr;
    QPointer<QWidget> widget;
    CWnd* handler = nullptr;        // the object whose message map gets the messages
    std::unique_ptr<CWnd> wrapper;  // the layer's own object of a control
    HWND parent = nullptr;
    std::vector<HWND> children;  // creation order: the dialog and tab order
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    WindowKind kind = WindowKind::Plain;
    CMenu* menu = nullptr;        // the menu bar of a frame
    std::unique_ptr<CFont> font;  // GetFont's answer
    QPointer<QWidget> overlay;    // what GetDC drew, shown over the window
    std::unique_ptr<QImage> overlayImage;
    int notifyLock = 0;  // >0 while the layer changes the control: no notifications
    bool destroying = false;
    bool answered = false;  // a modal window that has given its answer: input to it is dropped
};

// Resource tables registered by id (dialog, menu and toolbar templates). Registration may run
// in static initialisers; an entry stays where it is once registered (a new registration of the
// same id replaces its contents).
template <class T>
class TemplateRegistry {
public:
    void Add(UINT id, const T& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        byId_[id] = value;
    }
    const T* Find(UINT id) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = byId_.find(id);
        return it == byId_.end() ? nullptr : &it->second;
    }
    std::vector<const T*> All() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<const T*> all;
        for (const auto& [id, value] : byId_) all.push_back(&value);
        return all;
    }

private:
    std::mutex mutex_;
    std::map<UINT, T> byId_;
};

// The widget of a window as the widget class W, nullptr when it is none or gone.
template <class W>
W* WidgetAs(const WindowRec* rec) {
    return rec ? dynamic_cast<W*>(rec->widget.data()) : nullptr;
}

// ---- text and fonts (UiText.cpp) ----

// Converts text between the layer (UTF-8) and Qt.
QString ToQ(const char* text);
inline QString ToQ(const CString& text) { return ToQ(text.GetString()); }
CString FromQ(const QString& text);

// Win32 mnemonic text ("&File", "&&") to the text shown without the marks.
QString StripMnemonic(const QString& text);

// The font dialogs use: 8 points of the dialog face.
QFont DialogFont(const char* face, int points);

// Average character width of a font as the dialog units use it, in pixels.
int AverageCharWidth(const QFont& font);
// The dialog base units of a font.
DialogBaseUnits BaseUnitsOfFont(const QFont& font);

// ---- the window table (Wnd.cpp) ----

// The record of a handle, nullptr when the window does not exist (any more).
WindowRec* FindWindowRec(HWND hwnd);
// The record of the nearest widget up from w that has one.
WindowRec* FindWindowRec(const QWidget* w);
HWND HwndOf(const QWidget* w);
// The handle registered for exactly this widget; nullptr once its window is destroyed (where
// HwndOf would answer the window of an ancestor, the owner of a destroyed dialog).
HWND OwnHwnd(const QWidget* w);
// The modal window has given its answer: key, mouse and shortcut input that still reaches it
// (typed ahead, queued while the answer was handled) is dropped, so the first answer stands.
void MarkAnswered(HWND window);

// ---- the time of input (TypedKeys.cpp) ----
// The rules for typed keys are in TypedKeys.h. The layer keeps the times of input on
// InputClockMs.
uint64_t InputClockMs();
// The time on InputClockMs from which a key that acts reaches the window of `w`; 0 for a window
// not yet shown.
int64_t ActingKeysFrom(QWidget* w);
// The time of a key's stamp on InputClockMs. On a virtual clock the stamp is that clock's time:
// tests stamp the keys they type with InputClockMs.
int64_t InputStampToClock(uint64_t stamp);

// How far the window system's stamps run ahead of InputClockMs, learnt from the keys: a key is
// stamped when pressed and seen later, so the largest difference seen is the nearest. Below the
// truth the guard lets a key through rather than dropping one the user typed into the window.
class InputStampOffset {
public:
    static constexpr int64_t kRestartMs = 60000;
    // Learns from a key stamped `stamp` seen at `now`; the offset to use for it.
    int64_t Learn(uint64_t stamp, uint64_t now);
    bool Known() const { return m_known; }
    int64_t Offset() const { return m_offset; }

private:
    bool m_known = false;
    int64_t m_offset = 0;
};
// InputStampToClock with an offset of the caller's own (the pointer's stamps are learnt apart
// from the keys').
int64_t InputStampToClock(uint64_t stamp, InputStampOffset& offset);
// The keys' offset as learnt so far (the pointer's starts from it).
const InputStampOffset& KeysStampOffset();

template <class W>
W* WidgetAs(HWND hwnd) {
    return WidgetAs<W>(FindWindowRec(hwnd));
}

// Registers a widget as a window and answers its new handle.
HWND RegisterWindow(QWidget* widget, CWnd* handler, HWND parent, int id, DWORD style,
                    WindowKind kind);
// Sends WM_DESTROY, destroys the children and lets the window go: its timers, its record and
// its widget; then PostNcDestroy. False when there was no such window (or it is being destroyed).
bool DestroyWindowHandle(HWND hwnd);

// ---- notifications (Wnd.cpp) ----

// Sends a control notification (WM_COMMAND with the control's id and code) to its parent,
// unless the layer itself is changing the control.
void NotifyParent(HWND control, UINT code);
// Sends WM_NOTIFY to the parent with the header filled from the control; answers the result.
LRESULT NotifyParent(HWND control, NMHDR& header);

// Blocks notifications while the layer changes a control programmatically.
class NotifyLock {
public:
    explicit NotifyLock(HWND hwnd);
    ~NotifyLock();
    NotifyLock(const NotifyLock&) = delete;
    NotifyLock& operator=(const NotifyLock&) = delete;

private:
    HWND hwnd_;
};

// Control notifications of the dialog are ignored while it exchanges data (UpdateData).
class NotifyLockout {
public:
    explicit NotifyLockout(HWND dialog);
    ~NotifyLockout();
    NotifyLockout(const NotifyLockout&) = delete;
    NotifyLockout& operator=(const NotifyLockout&) = delete;
    static bool IsLockedOut(HWND dialog);

private:
    HWND previous_;
};

// ---- focus (Wnd.cpp) ----

// Focus as the layer tracks it: moves it and sends the kill and set notifications.
void FocusMoved(HWND newFocus);
HWND CurrentFocus();

// Makes sure QApplication-wide hooks (focus tracking, the typed-key rules) are in place.
void EnsureUiHooks();
// Installs the typed-key rules' filters (TypedKeys.cpp).
void InstallTypedKeys();
// The top-level widget of a window of the window system, nullptr when none is.
QWidget* WidgetOf(const QWindow* window);
// What the typed-key filters did with the last keys and windows, a line each (the oldest first),
// kept when QZ_KEY_TRACE is set: what a test on a real X server shows when a key went astray.
std::string TypedKeysTrace();
// One line of that trace from elsewhere in the input's handling (the pointer capture's begin and
// end, which a test on a real X server waits for).
void TraceInput(const std::string& line);

// ---- painting (Wnd.cpp) ----

// The image GetDC draws into (created on first use, the size of the window).
QImage& OverlayImage(WindowRec& rec);
void ClearOverlay(WindowRec& rec);
void ShowOverlay(WindowRec& rec);

// The widget painted now and its paint painter, while WM_PAINT is being handled.
struct PaintScope {
    HWND hwnd = nullptr;
    QWidget* widget = nullptr;
    QRect rect;
};
const PaintScope* CurrentPaint(HWND hwnd);

// An item's rectangle (a view's visualItemRect, in its viewport's coordinates) in the client
// coordinates of the view, whose viewport lies inside its frame and header.
inline RECT ItemRectInView(QRect visual, const QWidget* viewport) {
    visual.translate(viewport->pos());
    return RECT{visual.left(), visual.top(), visual.left() + visual.width(), visual.top() + visual.height()};
}

// ---- window text (Wnd.cpp) ----

// Text of a window as GetWindowText answers it, and setting it (through the control class of
// a control).
CString WindowText(const WindowRec& rec);
void SetWindowTextOf(WindowRec& rec, const char* text);
// The text a window keeps when its widget shows none of its own (static texts, plain windows).
QString StoredText(const QWidget& widget);
void StoreText(QWidget& widget, const QString& text);

// ---- control classes (Wnd.cpp keeps the table; each control family registers) ----

// What the layer knows of one kind of control, as a window class: its class name, how its
// widget is made, and the behaviour behind DefWindowProc. Every member but kind and className
// may be left empty.
struct ControlClass {
    WindowKind kind = WindowKind::Plain;
    const char* className = nullptr;            // "EDIT", "BUTTON" ... (compared without case)
    bool (*takesStyle)(DWORD style) = nullptr;  // several kinds share a class name: which one
    QWidget* (*create)(const CREATESTRUCT& cs, QWidget* parent) = nullptr;
    CWnd* (*newWrapper)() = nullptr;                                 // the layer's object of the control's class
    void (*created)(WindowRec& rec) = nullptr;                       // after WM_CREATE, before the window shows
    bool (*text)(const WindowRec& rec, CString& out) = nullptr;      // false: the stored text
    bool (*setText)(WindowRec& rec, const QString& text) = nullptr;  // false: store it
    // Control messages (WM_CHAR, EM_*, BM_* ...); handled is set when the message is one.
    LRESULT(*defProc)
    (WindowRec& rec, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = nullptr;
    // Notification codes for gaining and losing the focus (0: none); with focusStyle, only
    // when the control has that style.
    UINT setFocusCode = 0;
    UINT killFocusCode = 0;
    DWORD focusStyle = 0;
};

void RegisterControlClass(const ControlClass& controlClass);
const ControlClass* FindControlClass(WindowKind kind);
// The control class of a class name and style, nullptr for a name that is no control's.
const ControlClass* FindControlClass(const char* className, DWORD style);

struct ControlClassRegistration {
    explicit ControlClassRegistration(std::initializer_list<ControlClass> classes) {
        for (const ControlClass& c : classes) RegisterControlClass(c);
    }
};

// The focus a control takes: from the keyboard too when it is a tab stop.
inline Qt::FocusPolicy ControlFocusPolicy(DWORD style) {
    return (style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
}

// The most characters an edit (or a combo box's edit) takes by default.
constexpr int kEditLimit = 32767;

// ---- timers (Wnd.cpp; the loops of MessageLoop.cpp fire them) ----

struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    uint64_t due = 0;
    TIMERPROC proc = nullptr;
};

// The timers set now (GUI thread only).
std::vector<Timer>& Timers();

// ---- the application (App.cpp installs it; the layers below ask it) ----

class IApplicationLink {
public:
    virtual ~IApplicationLink() = default;
    virtual CWnd* MainWindow() = 0;  // nullptr when there is none
    // A window is gone: when it was the main window, the application forgets it and quits.
    virtual void WindowDestroyed(CWnd* handler) = 0;
    // The application's look at a message before it is dispatched: true when it took it.
    virtual bool PreTranslateMessage(MSG* msg) = 0;
};
extern Seam<IApplicationLink> g_applicationLink;

// An exception that left a message handler or the application's start or run: no failure of the
// program ends it unannounced. Written to stderr and the trace, and shown in an error box when
// `show` (not while painting). `where` names what failed.
void ReportUnhandledException(const std::exception& e, const char* where, bool show);
// Program code that a Qt event calls outside the window procedure (owner drawing, drag and
// drop): an exception it lets out is reported as above and the call answers `failed`.
template <class T, class F>
T CallGuarded(F&& call, T failed, bool show) {
    try {
        return call();
    } catch (const std::exception& e) {
        ReportUnhandledException(e, "The action could not be completed", show);
        return failed;
    }
}

// ---- documents and views ----

// Sent by a view that got the focus to its parents, nearest first: the frame that holds it makes
// it its active view and answers 1. lParam: the CView.
constexpr UINT kMsgViewFocused = 0x037D;

// ---- menus (Menu.cpp) ----

// Fills a Qt menu with the entries of a context menu (its popups fill themselves when they
// open); choosing an entry calls `choose` with its command.
void FillMenuForTrack(class QMenu* menu, HMENU h, HWND target, const std::function<void(UINT)>& choose);

// ---- tree and list widgets (TreeListCtrls.cpp), for the controls and their views ----

QWidget* NewTreeWidget(DWORD style, QWidget* parent);
QWidget* NewListWidget(DWORD style, QWidget* parent);

// ---- spin buttons (RangeCtrls.cpp) ----

// One arrow click on a spin button (+1 up or right, -1 down or left), as the user makes it.
void SpinStep(HWND spin, int arrow);
// A person's action on a scroll bar: the parent is told (WM_VSCROLL or WM_HSCROLL), then
// SB_ENDSCROLL follows.
void ScrollBarAction(HWND bar, UINT code, int position);

// ---- what a person does to the newer controls, for the test driver ----

// A click on a tab's caption (TabCtrl.cpp): the focus, then the page change as the tab control
// notifies it.
void TabClick(HWND tab, int index);
// Typing "a.b.c.d" into an IP address control field by field (IpAddressCtrl.cpp); a field whose
// text is already there is left alone.
void IpTypeAddress(HWND ip, const char* text);
// Pressing the mouse on a grid cell, dragging to another and letting go (GridCtrl.cpp).
void GridDrag(HWND grid, int row, int col, int rowSel, int colSel);
// A press at (row, column 1) of the grid; a drag the parent starts then runs the steps (grid,
// row), each a drag-over, and drops on the last one when `drop`; then the release.
void GridScriptedDrag(HWND grid, int row, const std::vector<std::pair<HWND, int>>& steps, bool drop);
DWORD GridDoDragDrop(HWND grid, DWORD allowed);

// ---- buttons (ButtonCtrl.cpp) ----

// The radio buttons of the group that starts at first: up to the next control with WS_GROUP.
std::vector<HWND> RadioGroup(HWND first);
// The button is pressed at once on its own shortcut (Alt and its letter). Qt presses it 100 ms
// later: a key typed meanwhile (Enter for the default button) would answer first, and the late
// press would come after the window had answered. The layer's buttons all work so; message
// boxes and file dialogs set it on theirs.
void PressAtOnceOnShortcut(QAbstractButton* button);
// A message box shown, Qt's own too (the file dialog's questions): its buttons are pressed at
// once on their letters, typed alone or with Alt (StdDialogs.cpp), and the first button pressed
// is its answer. Other windows are left alone.
void AnswerLettersAtOnce(QWidget* window);
// The window is a message box one of whose buttons has been pressed: it takes no more input (an
// Enter typed right after the letter would press the default button over the answer).
bool MessageBoxAnswered(const QWidget* window);

}  // namespace plat
