// The window core: CWnd's link to its handle, the table behind every window handle, message
// dispatch to the handling object, notifications, focus and capture, painting scopes, timers,
// and the table of control classes. The rest of the layer is built on it; it calls nothing
// above it except through the control classes and the application link those layers install.

#include "platform/ui/Wnd.h"


#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unordered_map>

#include "platform/base/Clock.h"
#include "platform/ui/Internal.h"

namespace plat {
namespace {

// The handle is kept on the widget as a dynamic property holding its integer value, so a widget
// can be traced back to its record without a second table.
const char* const kHwndProperty = "qzHwnd";
const char* const kTextProperty = "qzText";
constexpr UINT kTimerMinimum = 10;  // shorter intervals are raised to this

// The state the whole layer shares. The table owns each record through a unique_ptr, so a
// WindowRec pointer survives the map growing but not the window's destruction. That is why code
// that goes on after sending a message, such as SendFocusNotification, looks the record up again
// by handle.
struct Registry {
    std::unordered_map<HWND, std::unique_ptr<WindowRec>> windows;
    uintptr_t nextHandle = 0x10000;
    HWND focus = nullptr;
    HWND lockout = nullptr;
    std::vector<PaintScope> paints;
    std::vector<MSG> current;  // messages being handled, innermost last
    // Counts the SendMessage calls now on the stack. While it is above zero, DestroyWindowHandle
    // on the GUI thread defers deleting the widget.
    int sendDepth = 0;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimerId = 1;
};

Registry& Reg() {
    static Registry registry;
    return registry;
}

// Registered in static initialisers of the control families; read afterwards only.
std::vector<ControlClass>& Classes() {
    // Being local to the function, the vector is built on first use, so registration works in
    // whatever order the static initialisers of different source files run.
    static std::vector<ControlClass> classes;
    return classes;
}

// Reads the widget's own property only, without climbing to parents. The value may name a window
// that is already gone, so callers pass it through FindWindowRec.
HWND HwndProperty(const QObject* o) {
    const QVariant v = o->property(kHwndProperty);
    return v.isValid() ? reinterpret_cast<HWND>(uintptr_t(v.toULongLong())) : nullptr;
}

// A widget awaiting deleteLater stays alive for a while. Removing the property from it and its
// descendants (an invalid QVariant removes a dynamic property) keeps them from leading back to the
// old handle.
void ClearHwndProperties(QWidget* w) {
    w->setProperty(kHwndProperty, QVariant());
    for (QWidget* child : w->findChildren<QWidget*>()) {
        if (HwndProperty(child) != nullptr) child->setProperty(kHwndProperty, QVariant());
    }
}

// Shows what GetDC drew, above the window's own painting.
class OverlayWidget : public QWidget {
public:
    // The attributes let clicks reach the window underneath and leave undrawn pixels showing that
    // window. As a child of the window's widget, the overlay is deleted along with it.
    explicit OverlayWidget(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The image belongs to the record, not to this widget, so it is fetched anew at each
        // paint. After ClearOverlay has dropped it there is nothing to draw.
        WindowRec* rec = FindWindowRec(parentWidget());
        if (rec == nullptr || !rec->overlayImage) return;
        QPainter painter(this);
        painter.drawImage(0, 0, *rec->overlayImage);
    }
};

// The windows whose context menu is the window's own (WM_CONTEXTMENU); controls keep Qt's.
bool HasWindowMenu(WindowKind kind) {
    return kind == WindowKind::Plain || kind == WindowKind::Tree || kind == WindowKind::List || kind == WindowKind::Dialog ||
           kind == WindowKind::Frame;
}

// Turns Qt's events of a registered widget into window messages.
class EventTranslator : public QObject {
public:
    // Returning true ends the event here; false lets the widget handle it too. Close and menu
    // requests are taken over, while size, paint and mouse events are reported as messages first
    // and then go on to the widget.
    bool eventFilter(QObject* o, QEvent* e) override {
        QWidget* w = qobject_cast<QWidget*>(o);
        if (w == nullptr) return false;
        const HWND h = HwndProperty(w);
        WindowRec* rec = FindWindowRec(h);
        if (rec == nullptr || rec->widget != w) return false;
        switch (e->type()) {
            case QEvent::Close:
                if (rec->kind == WindowKind::MessageBox) return false;
                // Qt must not close the widget itself: WM_CLOSE decides. The default handling
                // destroys the window, so a handler that does not pass the message on keeps it
                // open.
                e->ignore();
                ::SendMessage(h, WM_CLOSE, 0, 0);
                return true;
            case QEvent::Resize: {
                // The drawn image has the old size. It goes before WM_SIZE is sent, so that
                // whatever the handler draws in reply lands in a fresh image and is kept.
                ClearOverlay(*rec);
                if (rec->overlay) rec->overlay->setGeometry(w->rect());
                // Minimised is tested first because Qt lets a window carry the minimised and
                // maximised states together.
                const UINT kind = w->isMinimized()   ? SIZE_MINIMIZED
                                  : w->isMaximized() ? SIZE_MAXIMIZED
                                                     : SIZE_RESTORED;
                ::SendMessage(h, WM_SIZE, kind, MAKELPARAM(WORD(w->width()), WORD(w->height())));
                return false;
            }
            case QEvent::Paint:
                if (rec->kind == WindowKind::Plain || rec->kind == WindowKind::Dialog) {
                    // The scope must be on the stack while WM_PAINT is handled: CurrentPaint finds
                    // it there, and DefWindowProc takes its presence as the sign that it must not
                    // call repaint again from inside a paint.
                    Reg().paints.push_back(PaintScope{h, w, static_cast<QPaintEvent*>(e)->rect()});
                    ::SendMessage(h, WM_PAINT, 0, 0);
                    Reg().paints.pop_back();
                }
                return false;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                if (rec->kind == WindowKind::Plain) SendMouse(h, static_cast<QMouseEvent*>(e));
                return false;
            case QEvent::KeyPress: {
                // Shift+F10 asks for the context menu as the menu key does.
                const auto* key = static_cast<QKeyEvent*>(e);
                // The modifiers must be exactly Shift. Ctrl+Shift+F10, for instance, goes on to
                // the widget as an ordinary key.
                if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier || !HasWindowMenu(rec->kind)) return false;
                ::SendMessage(h, WM_CONTEXTMENU, WPARAM(h), MAKELPARAM(WORD(-1), WORD(-1)));
                return true;
            }
            case QEvent::ContextMenu: {
                // Controls keep their own context menus (an edit's cut and paste).
                if (!HasWindowMenu(rec->kind)) return false;
                // The menu key gives the position (-1, -1): the window chooses where its menu opens.
                const auto* menuEvent = static_cast<QContextMenuEvent*>(e);
                // Menu positions are in screen coordinates, unlike the widget coordinates of the
                // mouse messages. Each is cut to 16 bits, so -1 travels as 0xFFFF.
                const QPoint g = menuEvent->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : menuEvent->globalPos();
                ::SendMessage(h, WM_CONTEXTMENU, WPARAM(h), MAKELPARAM(WORD(g.x()), WORD(g.y())));
                return true;
            }
            default:
                return false;
        }
    }

private:
    static void SendMouse(HWND h, QMouseEvent* m) {
        const bool left = m->button() == Qt::LeftButton;
        const bool right = m->button() == Qt::RightButton;
        if (!left && !right) return;
        UINT msg = 0;
        switch (m->type()) {
            case QEvent::MouseButtonPress: msg = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN; break;
            case QEvent::MouseButtonRelease: msg = left ? WM_LBUTTONUP : WM_RBUTTONUP; break;
            // Only a double click gets here, since the filter passes on just the three button
            // events.
            default: msg = left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK; break;
        }
        // The position is relative to the widget and rounded to whole pixels, with x in the low
        // word and y in the high word: (12.6, 30.2) becomes x 13, y 30.
        const QPoint p = m->position().toPoint();
        ::SendMessage(h, msg, 0, MAKELPARAM(WORD(p.x()), WORD(p.y())));
    }
};

EventTranslator& Translator() {
    static EventTranslator* translator = new EventTranslator;  // lives with the program
    return *translator;
}

// The window itself hears of the change first, then its parent gets the code of the control's
// class. The focus handler may destroy the window, so the record is looked up only after the
// message.
void SendFocusNotification(HWND hwnd, bool gained, HWND other) {
    ::SendMessage(hwnd, gained ? WM_SETFOCUS : WM_KILLFOCUS, WPARAM(other), 0);
    WindowRec* rec = FindWindowRec(hwnd);
    const ControlClass* c = rec ? FindControlClass(rec->kind) : nullptr;
    // A focusStyle of 0 means the class reports focus in any case; otherwise the control must have
    // at least one of those style bits set.
    if (c == nullptr || (c->focusStyle != 0 && !(rec->style & c->focusStyle))) return;
    const UINT code = gained ? c->setFocusCode : c->killFocusCode;
    if (code != 0) NotifyParent(hwnd, code);
}

bool IsGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void KillWindowTimers(HWND hwnd) {
    auto& timers = Reg().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

}  // namespace

// ---- registry of windows ----

WindowRec* FindWindowRec(HWND hwnd) {
    // Unknown and destroyed handles both give null, and that is how the rest of the code
    // recognises a dead window.
    if (hwnd == nullptr) return nullptr;
    auto& windows = Reg().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

// Climbs to the nearest registered ancestor, so an inner widget that Qt creates within a control
// resolves to the control. Use OwnHwnd where only the registered widget itself should count.
WindowRec* FindWindowRec(const QWidget* w) {
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (WindowRec* rec = FindWindowRec(HwndProperty(p))) return rec;
    }
    return nullptr;
}

HWND HwndOf(const QWidget* w) {
    WindowRec* rec = FindWindowRec(w);
    return rec ? rec->hwnd : nullptr;
}

HWND OwnHwnd(const QWidget* w) {
    WindowRec* rec = w != nullptr ? FindWindowRec(HwndProperty(w)) : nullptr;
    return rec != nullptr && rec->widget == w ? rec->hwnd : nullptr;
}

void MarkAnswered(HWND window) {
    if (WindowRec* rec = FindWindowRec(window)) rec->answered = true;
}

// Enters a widget in the table and links it to its parent without sending any message. From here
// on the widget's life is tied to the handle: DestroyWindowHandle deletes it.
HWND RegisterWindow(QWidget* widget, CWnd* handler, HWND parent, int id, DWORD style,
                    WindowKind kind) {
    EnsureUiHooks();
    Registry& reg = Reg();
    // Raised before use, so the first handle is 0x10010 and the next 0x10020. Values are not
    // returned for reuse, so a stale handle does not come to mean a newer window.
    reg.nextHandle += 0x10;
    const HWND hwnd = reinterpret_cast<HWND>(reg.nextHandle);
    auto rec = std::make_unique<WindowRec>();
    rec->hwnd = hwnd;
    rec->widget = widget;
    rec->handler = handler;
    // A parent that is not in the table is stored as null, which makes the window one without a
    // parent: NotifyParent then sends nothing.
    rec->parent = FindWindowRec(parent) ? parent : nullptr;
    rec->id = id;
    rec->style = style;
    rec->kind = kind;
    widget->setProperty(kHwndProperty, QVariant::fromValue<qulonglong>(qulonglong(uintptr_t(hwnd))));
    widget->installEventFilter(&Translator());
    // This has to come before the emplace below, which moves the record out of rec.
    if (WindowRec* p = FindWindowRec(rec->parent)) p->children.push_back(hwnd);
    reg.windows.emplace(hwnd, std::move(rec));
    return hwnd;
}

// Takes a window down in a fixed order: WM_DESTROY while everything still exists, then the
// children, the table entry, the widget, and last the handler's PostNcDestroy. Returns false for
// an unknown handle or one already being destroyed.
bool DestroyWindowHandle(HWND h) {
    WindowRec* rec = FindWindowRec(h);
    if (rec == nullptr || rec->destroying) return false;
    // Set before the message goes out, so that a WM_DESTROY handler calling DestroyWindow on the
    // same handle gets false instead of starting over.
    rec->destroying = true;
    ::SendMessage(h, WM_DESTROY, 0, 0);
    rec = FindWindowRec(h);
    if (rec == nullptr) return true;
    // A copy, because each child removes itself from this record's list as it is destroyed, which
    // would upset a loop over the original.
    const std::vector<HWND> children = rec->children;
    for (HWND child : children) DestroyWindowHandle(child);
    rec = FindWindowRec(h);
    if (rec == nullptr) return true;

    Registry& reg = Reg();
    KillWindowTimers(h);
    if (reg.focus == h) reg.focus = nullptr;
    if (WindowRec* parent = FindWindowRec(rec->parent)) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), h), list.end());
    }
    // From here the handle is dead to every lookup, so messages sent to it do nothing. The
    // extracted record stays alive until the function returns, which keeps the wrapper valid for
    // the calls below when the wrapper is the handler.
    auto node = reg.windows.extract(h);
    std::unique_ptr<WindowRec> owned = std::move(node.mapped());
    CWnd* handler = owned->handler;
    if (handler != nullptr) handler->m_hWnd = nullptr;
    if (owned->wrapper) owned->wrapper->m_hWnd = nullptr;

    if (QWidget* w = owned->widget) {
        ClearHwndProperties(w);
        w->removeEventFilter(&Translator());
        // Inside a message, code further up the stack may still be using the widget, so it is only
        // hidden now and deleted once control is back in the event loop. With no application
        // object IsGuiThread is false, and the widget is deleted at once.
        if (reg.sendDepth == 0 || !IsGuiThread()) {
            delete w;
        } else {
            w->hide();
            w->deleteLater();
        }
    }
    if (IApplicationLink* app = g_applicationLink.Installed(); app != nullptr && handler != nullptr) {
        app->WindowDestroyed(handler);
    }
    // Comes last because an override may delete the object; handler must not be touched after this
    // call.
    if (handler != nullptr) handler->PostNcDestroy();
    return true;
}

// ---- notifications ----

void NotifyParent(HWND control, UINT code) {
    WindowRec* rec = FindWindowRec(control);
    // Below, the id goes in the low word and the code in the high word, and OnCommand splits them
    // again: id 1001 (0x3E9) with code 0x300 travels as 0x030003E9.
    if (rec == nullptr || rec->notifyLock > 0 || rec->parent == nullptr) return;
    ::SendMessage(rec->parent, WM_COMMAND, MAKEWPARAM(WORD(rec->id), WORD(code)), LPARAM(control));
}

// Fills in the sender's handle and id; the caller must have set the code and keep the header alive
// for the call. Returns the parent's answer, or 0 when the parent was not asked.
LRESULT NotifyParent(HWND control, NMHDR& header) {
    WindowRec* rec = FindWindowRec(control);
    if (rec == nullptr || rec->notifyLock > 0 || rec->parent == nullptr) return 0;
    header.hwndFrom = control;
    header.idFrom = UINT_PTR(rec->id);
    return ::SendMessage(rec->parent, WM_NOTIFY, WPARAM(rec->id), LPARAM(&header));
}

// The lock is a count, so scopes may nest, and notifications resume when the last one ends. The
// destructor looks the record up again because the window may have been destroyed meanwhile.
NotifyLock::NotifyLock(HWND hwnd) : hwnd_(hwnd) {
    if (WindowRec* rec = FindWindowRec(hwnd_)) ++rec->notifyLock;
}

NotifyLock::~NotifyLock() {
    if (WindowRec* rec = FindWindowRec(hwnd_)) --rec->notifyLock;
}

// Only one dialog is locked out at a time. An inner scope replaces the outer one's dialog and puts
// it back on leaving, so scopes must end in reverse order.
NotifyLockout::NotifyLockout(HWND dialog) : previous_(Reg().lockout) { Reg().lockout = dialog; }
NotifyLockout::~NotifyLockout() { Reg().lockout = previous_; }
bool NotifyLockout::IsLockedOut(HWND dialog) { return dialog != nullptr && Reg().lockout == dialog; }

// ---- focus ----

void FocusMoved(HWND newFocus) {
    Registry& reg = Reg();
    if (newFocus == reg.focus) return;
    const HWND old = reg.focus;
    // Recorded before either notification, so a handler asking for the focus already sees the new
    // window. If the focus goes from A to B and A's handler moves it to C, the nested call records
    // C and the check below stops this one.
    reg.focus = newFocus;
    if (FindWindowRec(old) != nullptr) SendFocusNotification(old, false, newFocus);
    // A kill-focus handler may have moved the focus on; then the newer move has notified.
    if (reg.focus != newFocus) return;
    if (FindWindowRec(newFocus) != nullptr) SendFocusNotification(newFocus, true, old);
}

HWND CurrentFocus() {
    Registry& reg = Reg();
    if (FindWindowRec(reg.focus) == nullptr) reg.focus = nullptr;
    return reg.focus;
}

void EnsureUiHooks() {
    static bool installed = false;
    // Without a QApplication it returns with the flag unset, so a later call, such as the next
    // RegisterWindow, tries again. The flag keeps the signal from being connected twice.
    if (installed || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (now == nullptr) return;  // focus left the program: kept as it was
        // Moves between inner widgets of one control give the same handle, which FocusMoved
        // ignores. A widget with no registered ancestor leaves the recorded focus as it was.
        if (HWND h = HwndOf(now)) FocusMoved(h);
    });
    InstallTypedKeys();
}

// ---- painting ----

const PaintScope* CurrentPaint(HWND hwnd) {
    auto& paints = Reg().paints;
    // Searches from the innermost paint outwards, as paints can nest. The result points into the
    // vector, so it must not be kept once another scope is pushed or this one is popped.
    for (auto it = paints.rbegin(); it != paints.rend(); ++it) {
        if (it->hwnd == hwnd) return &*it;
    }
    return nullptr;
}

QImage& OverlayImage(WindowRec& rec) {
    const QSize size = rec.widget ? rec.widget->size() : QSize(1, 1);
    // A change of size starts a new transparent image and discards what was drawn. The size is
    // raised to at least 1 by 1 because an empty QImage cannot be painted on.
    if (!rec.overlayImage || rec.overlayImage->size() != size) {
        rec.overlayImage = std::make_unique<QImage>(size.expandedTo(QSize(1, 1)),
                                                    QImage::Format_ARGB32_Premultiplied);
        rec.overlayImage->fill(Qt::transparent);
    }
    return *rec.overlayImage;
}

void ClearOverlay(WindowRec& rec) {
    if (!rec.overlayImage) return;
    rec.overlayImage.reset();
    if (rec.overlay) rec.overlay->update();
}

void ShowOverlay(WindowRec& rec) {
    if (!rec.widget) return;
    // Created on first use and then kept. It needs an explicit show because Qt does not show a
    // child added to a window that is already visible, and the raise below puts it above siblings
    // added since.
    if (!rec.overlay) {
        rec.overlay = new OverlayWidget(rec.widget);
        rec.overlay->setGeometry(rec.widget->rect());
        rec.overlay->show();
    }
    rec.overlay->raise();
    rec.overlay->update();
}

// ---- window text ----

QString StoredText(const QWidget& widget) { return widget.property(kTextProperty).toString(); }
void StoreText(QWidget& widget, const QString& text) { widget.setProperty(kTextProperty, text); }

CString WindowText(const WindowRec& rec) {
    QWidget* w = rec.widget;
    if (w == nullptr) return CString();
    CString text;
    // The control's class is asked first. If it has no text hook, or the hook returns false, a
    // top-level window gives its title and a child the text stored on the widget.
    if (const ControlClass* c = FindControlClass(rec.kind); c != nullptr && c->text != nullptr && c->text(rec, text)) {
        return text;
    }
    if (w->isWindow()) return FromQ(w->windowTitle());
    return FromQ(StoredText(*w));
}

void SetWindowTextOf(WindowRec& rec, const char* text) {
    QWidget* w = rec.widget;
    if (w == nullptr) return;
    const QString t = ToQ(text ? text : "");
    if (const ControlClass* c = FindControlClass(rec.kind); c != nullptr && c->setText != nullptr && c->setText(rec, t)) {
        return;
    }
    StoreText(*w, t);
    // WindowText reads a top-level window's text from its title, so storing the property alone
    // would not change what it returns.
    if (w->isWindow()) w->setWindowTitle(t);
}

// ---- control classes ----

void RegisterControlClass(const ControlClass& controlClass) { Classes().push_back(controlClass); }

const ControlClass* FindControlClass(WindowKind kind) {
    for (const ControlClass& c : Classes()) {
        if (c.kind == kind) return &c;
    }
    return nullptr;
}

// Several entries may share a class name and be told apart by style; the name is compared without
// regard to case. The first match wins, so an entry without takesStyle, which accepts any style,
// must be registered after the more particular ones.
const ControlClass* FindControlClass(const char* className, DWORD style) {
    if (className == nullptr) return nullptr;
    for (const ControlClass& c : Classes()) {
        if (c.className != nullptr && CompareNoCase(className, c.className) == 0 &&
            (c.takesStyle == nullptr || c.takesStyle(style))) {
            return &c;
        }
    }
    return nullptr;
}

// ---- timers and the application ----

std::vector<Timer>& Timers() { return Reg().timers; }

Seam<IApplicationLink> g_applicationLink;

}  // namespace plat

using plat::FindWindowRec;
using plat::WindowKind;
using plat::WindowRec;

// ---- CWnd: the object behind a handle ----

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (m_hWnd == nullptr) return;
    WindowRec* rec = FindWindowRec(m_hWnd);
    // A window the layer owns (a dialog's control) outlives the objects attached to it.
    if (rec != nullptr && rec->handler == this && !rec->wrapper) {
        // By now the derived part of the object is gone, so WM_DESTROY and PostNcDestroy reach
        // only CWnd's own versions. A derived class that relies on its handlers must destroy the
        // window in its own destructor.
        DestroyWindow();
    } else {
        Detach();
    }
}

// Gives null when no object is attached; no temporary object is made, so callers have to check.
CWnd* CWnd::FromHandle(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    return rec ? rec->handler : nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return FromHandle(hWnd); }

BOOL CWnd::Attach(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    // Fails for an unknown handle, and for an object that already has a window: it must be
    // detached first.
    if (rec == nullptr || m_hWnd != nullptr) return FALSE;
    m_hWnd = hWnd;
    rec->handler = this;
    return TRUE;
}

HWND CWnd::Detach() {
    const HWND h = m_hWnd;
    m_hWnd = nullptr;
    if (WindowRec* rec = FindWindowRec(h); rec != nullptr && rec->handler == this) {
        // The window lives on. Its messages go back to the wrapper the record owns, or, if there
        // is none, SendMessage answers 0 without dispatching.
        rec->handler = rec->wrapper.get();
    }
    return h;
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    return plat::DestroyWindowHandle(m_hWnd) ? TRUE : FALSE;
}

void CWnd::PostNcDestroy() {}

// ---- CWnd: dispatch ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The default handling runs only when OnWndMsg reports the message as not handled; a mapped
    // handler that wants it as well calls Default.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        LRESULT r = 0;
        if (!OnNotify(wParam, lParam, &r)) return FALSE;
        *pResult = r;
        return TRUE;
    }
    // Commands and notifications were routed above; other messages are matched by number alone, so
    // code and id are passed as 0.
    const plat::MessageMapEntry* entry = plat::FindMapEntry(GetMessageMap(), message, 0, 0);
    if (entry == nullptr) return FALSE;
    plat::MsgCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    *pResult = CallEntry(*entry, call);
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return 0;
    switch (message) {
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        case WM_SETTEXT:
            plat::SetWindowTextOf(*rec, reinterpret_cast<LPCTSTR>(lParam));
            return TRUE;
        case WM_GETTEXTLENGTH:
            return plat::WindowText(*rec).GetLength();
        case WM_GETTEXT: {
            if (wParam == 0 || lParam == 0) return 0;
            const CString text = plat::WindowText(*rec);
            // One place is kept for the terminator: "Hello" with wParam 4 copies "Hel" and returns
            // 3. The check above for wParam 0 keeps the subtraction from wrapping round.
            const size_t n = std::min(size_t(text.GetLength()), size_t(wParam) - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), text.GetString(), n);
            reinterpret_cast<char*>(lParam)[n] = '\0';
            return LRESULT(n);
        }
        case WM_PAINT:
            // Sent rather than caused by Qt: paint now.
            if (plat::CurrentPaint(m_hWnd) == nullptr && rec->widget) rec->widget->repaint();
            return 0;
        case WM_CONTEXTMENU:
            // An unhandled menu request climbs from parent to parent until some window's map
            // handles it or there is no parent left.
            if (rec->parent != nullptr) return ::SendMessage(rec->parent, message, wParam, lParam);
            return 0;
        default: {
            const plat::ControlClass* c = plat::FindControlClass(rec->kind);
            bool handled = false;
            // The hook's return value counts only if it sets handled; otherwise the answer is 0.
            const LRESULT r = (c && c->defProc) ? c->defProc(*rec, message, wParam, lParam, handled) : 0;
            return handled ? r : 0;
        }
    }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    const HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = int(HIWORD(wParam));
    if (hWndCtrl == nullptr) {
        // A command from a menu, a toolbar or a program: dropped while it is disabled.
        plat::CmdUIState state;
        state.m_nID = nID;
        // Runs the command's update handler first, on a fresh state, so a command is refused by
        // the same rule that disables its menu item. Returning TRUE below marks the refused
        // command as dealt with.
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.enabled) return TRUE;
        nCode = CN_COMMAND;
    } else {
        if (plat::NotifyLockout::IsLockedOut(m_hWnd)) return TRUE;
        // The control's own object gets the first chance at its notification. If it has a
        // reflecting entry, the parent's map is not consulted.
        if (CWnd* child = FromHandlePermanent(hWndCtrl); child != nullptr && child != this) {
            LRESULT r = 0;
            if (child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
        }
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr) return FALSE;
    if (plat::NotifyLockout::IsLockedOut(m_hWnd)) return TRUE;
    // Reflected only to a control of this window: another window's notification (a view telling
    // its sibling) goes to this window's own map.
    if (CWnd* child = FromHandlePermanent(header->hwndFrom);
        child != nullptr && child != this && ::GetParent(header->hwndFrom) == m_hWnd) {
        if (child->OnChildNotify(WM_NOTIFY, WPARAM(header->idFrom), lParam, pResult)) return TRUE;
    }
    const plat::MessageMapEntry* entry =
        plat::FindMapEntry(GetMessageMap(), plat::kMapNotify, header->code, UINT(header->idFrom));
    if (entry == nullptr) return FALSE;
    plat::MsgCall call;
    call.message = WM_NOTIFY;
    call.id = UINT(header->idFrom);
    call.extra = header;
    call.result = pResult;
    CallEntry(*entry, call);
    return TRUE;
}

// Looks in the control's own map for entries that reflect its notifications, matched by code only,
// since the control needs no id to know itself. TRUE stops the parent from handling the
// notification too.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const plat::MessageMapEntry* entry = nullptr;
    plat::MsgCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    call.result = pResult;
    if (message == WM_COMMAND) {
        entry = plat::FindMapEntry(GetMessageMap(), plat::kMapReflectCommand, HIWORD(wParam), 0);
    } else if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        call.extra = header;
        entry = plat::FindMapEntry(GetMessageMap(), plat::kMapReflectNotify, header->code, 0);
    }
    if (entry == nullptr) return FALSE;
    CallEntry(*entry, call);
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::Default() {
    auto& current = plat::Reg().current;
    if (current.empty()) return 0;
    // Taken from the stack, so the default handling sees the parameters as they were sent, not as
    // a handler changed them. It is a copy because DefWindowProc may send further messages, which
    // can move the vector's contents.
    const MSG msg = current.back();
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

int CWnd::OnCreate(LPCREATESTRUCT) { return int(Default()); }
void CWnd::OnDestroy() { Default(); }
// As with the other handlers here, the default action hangs on this call: an override that does
// not call the base version leaves the window open.
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }

// ---- Win32 functions of the core ----

BOOL DestroyWindow(HWND hWnd) { return plat::DestroyWindowHandle(hWnd) ? TRUE : FALSE; }

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr || rec->handler == nullptr) return 0;
    plat::Registry& reg = plat::Reg();
    MSG msg;
    msg.hwnd = hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // Default reads the message from here, so it must be pushed before WindowProc runs.
    reg.current.push_back(msg);
    ++reg.sendDepth;
    LRESULT result = 0;
    try {
        result = rec->handler->WindowProc(message, wParam, lParam);
    } catch (const std::exception& e) {
        // A handler that failed ends its message, not the program; a window whose creation
        // failed is not made.
        plat::ReportUnhandledException(e, "The action could not be completed", message != WM_PAINT);
        result = message == WM_CREATE ? -1 : 0;
    }
    // Reached after a caught exception as well, so the depth and the message stack stay in step
    // with the calls.
    --reg.sendDepth;
    reg.current.pop_back();
    return result;
}

BOOL IsWindow(HWND hWnd) { return FindWindowRec(hWnd) != nullptr; }


UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    if (hWnd != nullptr && !IsWindow(hWnd)) return 0;
    plat::Registry& reg = plat::Reg();
    // An interval of 5 becomes 10, and the timer first falls due 10 ms from now.
    const UINT interval = std::max(uElapse, plat::kTimerMinimum);
    const uint64_t due = plat::g_clock.Get().TickMs() + interval;
    // A timer without a window needs an id to be found again by KillTimer, so one is handed out
    // here, counting up from 1.
    if (hWnd == nullptr && nIDEvent == 0) nIDEvent = reg.nextThreadTimerId++;
    for (plat::Timer& t : reg.timers) {
        // Window and id together identify a timer. Setting the same pair again restarts it with
        // the new interval and callback rather than adding a second one.
        if (t.hwnd == hWnd && t.id == nIDEvent) {
            t.interval = interval;
            t.due = due;
            t.proc = lpTimerFunc;
            return nIDEvent;
        }
    }
    reg.timers.push_back(plat::Timer{hWnd, nIDEvent, interval, due, lpTimerFunc});
    return nIDEvent == 0 ? 1 : nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    auto& timers = plat::Reg().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const plat::Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (it == timers.end()) return FALSE;
    timers.erase(it);
    return TRUE;
}
