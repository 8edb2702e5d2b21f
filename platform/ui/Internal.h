#pragma once
// Internal to the window layer: the record behind every window handle and the helpers the
// implementation files share. Not for callers.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/Wnd.h"

namespace plat {

enum class WindowKind {
    Plain,   // a window of our own (views, splitters' panes, CWnd::Create)
    Frame,   // QMainWindow
    Dialog,  // QDialog
    Edit,
    Button,  // push button, check box, radio button (BS_ style tells which)
    GroupBox,
    Static,
    ComboBox,
    ListBox,
    Spin,
    Progress,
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

private:
    std::mutex mutex_;
    std::map<UINT, T> byId_;
};

// The record of a handle, nullptr when the window does not exist (any more).
WindowRec* FindWindowRec(HWND hwnd);
// The record of the nearest widget up from w that has one.
WindowRec* FindWindowRec(const QWidget* w);
HWND HwndOf(const QWidget* w);

// Registers a widget as a window and answers its new handle.
HWND RegisterWindow(QWidget* widget, CWnd* handler, HWND parent, int id, DWORD style,
                    WindowKind kind);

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

// Focus as the layer tracks it: moves it and sends the kill and set notifications.
void FocusMoved(HWND newFocus);
HWND CurrentFocus();

// Control behaviour behind DefWindowProc (WM_SETTEXT, WM_CHAR, EM_*, BM_* ...); handled is set
// when the message belongs to the control's kind.
LRESULT ControlDefProc(WindowRec& rec, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
// Text of a window as GetWindowText answers it, and setting it.
CString WindowText(const WindowRec& rec);
void SetWindowTextOf(WindowRec& rec, const char* text);

// One arrow click on a spin button (+1 up or right, -1 down or left), as the user makes it.
void SpinStep(HWND spin, int arrow);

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

// Installs the event translation (close, size, paint, mouse) on a registered widget.
void InstallEventTranslation(QWidget* widget);

// Converts text between the layer (UTF-8) and Qt.
QString ToQ(const char* text);
inline QString ToQ(const CString& text) { return ToQ(text.GetString()); }
CString FromQ(const QString& text);

// Win32 mnemonic text ("&File", "&&") to the text shown without the marks.
QString StripMnemonic(const QString& text);

// Makes sure QApplication-wide hooks (focus tracking) are in place.
void EnsureUiHooks();

// The font dialogs use: 8 points of the dialog face.
QFont DialogFont(const char* face, int points);

}  // namespace plat
