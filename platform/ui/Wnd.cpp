#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "platform/gdi/QPainterBackend.h"
#include "platform/ui/App.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"

namespace plat {

void KillWindowTimers(HWND hwnd);                                                        // MessageLoop.cpp
void SetWindowMenu(WindowRec& rec, CMenu* menu);                                         // Menu.cpp
QWidget* CreateControlWidget(WindowKind kind, const CREATESTRUCT& cs, QWidget* parent);  // Controls.cpp
bool ControlKindFromClass(const char* className, DWORD style, WindowKind& kind);         // Controls.cpp
void ControlCreated(WindowRec& rec);                                                     // Controls.cpp

namespace {

const char* const kHwndProperty = "qzHwnd";

struct Registry {
    std::unordered_map<HWND, std::unique_ptr<WindowRec>> windows;
    uintptr_t nextHandle = 0x10000;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND lockout = nullptr;
    std::vector<PaintScope> paints;
    std::vector<MSG> current;  // messages being handled, innermost last
    int sendDepth = 0;
};

Registry& Reg() {
    static Registry registry;
    return registry;
}

HWND HwndProperty(const QObject* o) {
    const QVariant v = o->property(kHwndProperty);
    return v.isValid() ? reinterpret_cast<HWND>(uintptr_t(v.toULongLong())) : nullptr;
}

void ClearHwndProperties(QWidget* w) {
    w->setProperty(kHwndProperty, QVariant());
    for (QWidget* child : w->findChildren<QWidget*>()) {
        if (HwndProperty(child) != nullptr) child->setProperty(kHwndProperty, QVariant());
    }
}

// Shows what GetDC drew, above the window's own painting.
class OverlayWidget : public QWidget {
public:
    explicit OverlayWidget(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        WindowRec* rec = FindWindowRec(parentWidget());
        if (rec == nullptr || !rec->overlayImage) return;
        QPainter painter(this);
        painter.drawImage(0, 0, *rec->overlayImage);
    }
};

// Turns Qt's events of a registered widget into window messages.
class EventTranslator : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        QWidget* w = qobject_cast<QWidget*>(o);
        if (w == nullptr) return false;
        const HWND h = HwndProperty(w);
        WindowRec* rec = FindWindowRec(h);
        if (rec == nullptr || rec->widget != w) return false;
        switch (e->type()) {
            case QEvent::Close:
                if (rec->kind == WindowKind::MessageBox) return false;
                e->ignore();
                ::SendMessage(h, WM_CLOSE, 0, 0);
                return true;
            case QEvent::Resize: {
                ClearOverlay(*rec);
                if (rec->overlay) rec->overlay->setGeometry(w->rect());
                const UINT kind = w->isMinimized()   ? SIZE_MINIMIZED
                                  : w->isMaximized() ? SIZE_MAXIMIZED
                                                     : SIZE_RESTORED;
                ::SendMessage(h, WM_SIZE, kind, MAKELPARAM(WORD(w->width()), WORD(w->height())));
                return false;
            }
            case QEvent::Paint:
                if (rec->kind == WindowKind::Plain || rec->kind == WindowKind::Dialog) {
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
            case QEvent::ContextMenu: {
                // Controls keep their own context menus (an edit's cut and paste).
                if (rec->kind != WindowKind::Plain && rec->kind != WindowKind::Tree && rec->kind != WindowKind::List &&
                    rec->kind != WindowKind::Dialog && rec->kind != WindowKind::Frame) {
                    return false;
                }
                const QPoint g = static_cast<QContextMenuEvent*>(e)->globalPos();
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
            default: msg = left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK; break;
        }
        const QPoint p = m->position().toPoint();
        ::SendMessage(h, msg, 0, MAKELPARAM(WORD(p.x()), WORD(p.y())));
    }
};

EventTranslator& Translator() {
    static EventTranslator* translator = new EventTranslator;  // lives with the program
    return *translator;
}

void SendFocusNotification(HWND hwnd, bool gained, HWND other) {
    ::SendMessage(hwnd, gained ? WM_SETFOCUS : WM_KILLFOCUS, WPARAM(other), 0);
    WindowRec* rec = FindWindowRec(hwnd);
    if (rec == nullptr) return;
    switch (rec->kind) {
        case WindowKind::Edit: NotifyParent(hwnd, gained ? EN_SETFOCUS : EN_KILLFOCUS); break;
        case WindowKind::ComboBox: NotifyParent(hwnd, gained ? CBN_SETFOCUS : CBN_KILLFOCUS); break;
        case WindowKind::ListBox: NotifyParent(hwnd, gained ? LBN_SETFOCUS : LBN_KILLFOCUS); break;
        case WindowKind::Button:
            if (rec->style & BS_NOTIFY) NotifyParent(hwnd, gained ? BN_SETFOCUS : BN_KILLFOCUS);
            break;
        default: break;
    }
}

bool IsGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

// ---- registry of windows ----

WindowRec* FindWindowRec(HWND hwnd) {
    if (hwnd == nullptr) return nullptr;
    auto& windows = Reg().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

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

HWND RegisterWindow(QWidget* widget, CWnd* handler, HWND parent, int id, DWORD style,
                    WindowKind kind) {
    EnsureUiHooks();
    Registry& reg = Reg();
    reg.nextHandle += 0x10;
    const HWND hwnd = reinterpret_cast<HWND>(reg.nextHandle);
    auto rec = std::make_unique<WindowRec>();
    rec->hwnd = hwnd;
    rec->widget = widget;
    rec->handler = handler;
    rec->parent = FindWindowRec(parent) ? parent : nullptr;
    rec->id = id;
    rec->style = style;
    rec->kind = kind;
    widget->setProperty(kHwndProperty, QVariant::fromValue<qulonglong>(qulonglong(uintptr_t(hwnd))));
    widget->installEventFilter(&Translator());
    if (WindowRec* p = FindWindowRec(rec->parent)) p->children.push_back(hwnd);
    reg.windows.emplace(hwnd, std::move(rec));
    return hwnd;
}

bool DestroyWindowHandle(HWND h) {
    WindowRec* rec = FindWindowRec(h);
    if (rec == nullptr || rec->destroying) return false;
    rec->destroying = true;
    ::SendMessage(h, WM_DESTROY, 0, 0);
    rec = FindWindowRec(h);
    if (rec == nullptr) return true;
    const std::vector<HWND> children = rec->children;
    for (HWND child : children) DestroyWindowHandle(child);
    rec = FindWindowRec(h);
    if (rec == nullptr) return true;

    Registry& reg = Reg();
    KillWindowTimers(h);
    if (reg.focus == h) reg.focus = nullptr;
    if (reg.capture == h) reg.capture = nullptr;
    if (WindowRec* parent = FindWindowRec(rec->parent)) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), h), list.end());
    }
    auto node = reg.windows.extract(h);
    std::unique_ptr<WindowRec> owned = std::move(node.mapped());
    CWnd* handler = owned->handler;
    if (handler != nullptr) handler->m_hWnd = nullptr;
    if (owned->wrapper) owned->wrapper->m_hWnd = nullptr;

    if (QWidget* w = owned->widget) {
        ClearHwndProperties(w);
        w->removeEventFilter(&Translator());
        if (reg.sendDepth == 0 || !IsGuiThread()) {
            delete w;
        } else {
            w->hide();
            w->deleteLater();
        }
    }
    if (CWinApp* app = AfxGetApp(); app != nullptr && handler != nullptr && app->m_pMainWnd == handler) {
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    if (handler != nullptr) handler->PostNcDestroy();
    return true;
}

// ---- notifications ----

void NotifyParent(HWND control, UINT code) {
    WindowRec* rec = FindWindowRec(control);
    if (rec == nullptr || rec->notifyLock > 0 || rec->parent == nullptr) return;
    ::SendMessage(rec->parent, WM_COMMAND, MAKEWPARAM(WORD(rec->id), WORD(code)), LPARAM(control));
}

LRESULT NotifyParent(HWND control, NMHDR& header) {
    WindowRec* rec = FindWindowRec(control);
    if (rec == nullptr || rec->notifyLock > 0 || rec->parent == nullptr) return 0;
    header.hwndFrom = control;
    header.idFrom = UINT_PTR(rec->id);
    return ::SendMessage(rec->parent, WM_NOTIFY, WPARAM(rec->id), LPARAM(&header));
}

NotifyLock::NotifyLock(HWND hwnd) : hwnd_(hwnd) {
    if (WindowRec* rec = FindWindowRec(hwnd_)) ++rec->notifyLock;
}

NotifyLock::~NotifyLock() {
    if (WindowRec* rec = FindWindowRec(hwnd_)) --rec->notifyLock;
}

NotifyLockout::NotifyLockout(HWND dialog) : previous_(Reg().lockout) { Reg().lockout = dialog; }
NotifyLockout::~NotifyLockout() { Reg().lockout = previous_; }
bool NotifyLockout::IsLockedOut(HWND dialog) { return dialog != nullptr && Reg().lockout == dialog; }

// ---- focus ----

void FocusMoved(HWND newFocus) {
    Registry& reg = Reg();
    if (newFocus == reg.focus) return;
    const HWND old = reg.focus;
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
    if (installed || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    installed = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (now == nullptr) return;  // focus left the program: kept as it was
        if (HWND h = HwndOf(now)) FocusMoved(h);
    });
}

// ---- painting ----

const PaintScope* CurrentPaint(HWND hwnd) {
    auto& paints = Reg().paints;
    for (auto it = paints.rbegin(); it != paints.rend(); ++it) {
        if (it->hwnd == hwnd) return &*it;
    }
    return nullptr;
}

QImage& OverlayImage(WindowRec& rec) {
    const QSize size = rec.widget ? rec.widget->size() : QSize(1, 1);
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
    if (!rec.overlay) {
        rec.overlay = new OverlayWidget(rec.widget);
        rec.overlay->setGeometry(rec.widget->rect());
        rec.overlay->show();
    }
    rec.overlay->raise();
    rec.overlay->update();
}

// ---- text ----

QString ToQ(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

CString FromQ(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return CString(utf8.constData(), int(utf8.size()));
}

QString StripMnemonic(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

QFont DialogFont(const char* face, int points) {
    QFont font(ToQ(MapFontFamily(face ? face : "MS Sans Serif").c_str()));
    font.setPointSize(points > 0 ? points : 8);
    return font;
}

}  // namespace plat

using plat::FindWindowRec;
using plat::WindowKind;
using plat::WindowRec;

// ---- CWnd ----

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
        DestroyWindow();
    } else {
        Detach();
    }
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    return rec ? rec->handler : nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return FromHandle(hWnd); }

BOOL CWnd::Attach(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr || m_hWnd != nullptr) return FALSE;
    m_hWnd = hWnd;
    rec->handler = this;
    return TRUE;
}

HWND CWnd::Detach() {
    const HWND h = m_hWnd;
    m_hWnd = nullptr;
    if (WindowRec* rec = FindWindowRec(h); rec != nullptr && rec->handler == this) {
        rec->handler = rec->wrapper.get();
    }
    return h;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (pParent == nullptr) return FALSE;
    const HWND h = ::GetDlgItem(pParent->m_hWnd, int(nID));
    return h != nullptr && Attach(h);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void* pContext) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID,
                    pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext) {
    if (m_hWnd != nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return FALSE;
    }
    CREATESTRUCT cs;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = LONG(dwStyle);
    cs.x = rect.left;
    cs.y = rect.top;
    if (rect.left == CW_USEDEFAULT) {
        cs.cx = cs.cy = CW_USEDEFAULT;  // the default place and size
    } else {
        cs.cx = int(std::clamp<long long>(static_cast<long long>(rect.right) - rect.left, 0, INT32_MAX));
        cs.cy = int(std::clamp<long long>(static_cast<long long>(rect.bottom) - rect.top, 0, INT32_MAX));
    }
    cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    cs.hMenu = reinterpret_cast<HMENU>(uintptr_t(nID));
    cs.lpCreateParams = pContext;
    if (!PreCreateWindow(cs)) return FALSE;

    const DWORD style = DWORD(cs.style);
    WindowRec* parentRec = FindWindowRec(cs.hwndParent);
    QWidget* parentWidget = nullptr;
    if (parentRec != nullptr) {
        parentWidget = parentRec->handler ? parentRec->handler->ChildParentWidget(cs) : parentRec->widget.data();
    }
    WindowKind kind = KindOfWindow();
    const bool control = plat::ControlKindFromClass(cs.lpszClass, style, kind);
    QWidget* w = control ? plat::CreateControlWidget(kind, cs, parentWidget) : CreateWidget(cs, parentWidget);
    if (w == nullptr) return FALSE;
    const int id = (style & WS_CHILD) ? int(uintptr_t(cs.hMenu)) : 0;
    m_hWnd = plat::RegisterWindow(w, this, cs.hwndParent, id, style, kind);
    WindowRec* rec = FindWindowRec(m_hWnd);
    rec->exStyle = cs.dwExStyle;
    if (cs.x != CW_USEDEFAULT && cs.cx > 0 && cs.cy > 0) {
        w->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    } else if (cs.cx > 0 && cs.cy > 0 && cs.cx != CW_USEDEFAULT) {
        w->resize(cs.cx, cs.cy);
    }
    if (cs.lpszName != nullptr) plat::SetWindowTextOf(*rec, cs.lpszName);
    if (style & WS_DISABLED) w->setEnabled(false);

    const HWND self = m_hWnd;
    if (::SendMessage(self, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        ::DestroyWindow(self);
        return FALSE;
    }
    if (WindowRec* p = FindWindowRec(cs.hwndParent); p != nullptr && p->handler != nullptr) {
        p->handler->OnChildCreated(this);
    }
    rec = FindWindowRec(self);
    if (rec == nullptr) return FALSE;
    if (control) plat::ControlCreated(*rec);
    if (style & WS_VISIBLE) {
        w->show();
    } else if (style & WS_CHILD) {
        w->hide();
    }
    return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    return plat::DestroyWindowHandle(m_hWnd) ? TRUE : FALSE;
}

void CWnd::PostNcDestroy() {}

QWidget* CWnd::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) {
    if (DWORD(cs.style) & WS_CHILD) return new QWidget(parentWidget);
    auto* w = new QWidget(parentWidget, Qt::Window);
    return w;
}

WindowKind CWnd::KindOfWindow() const { return WindowKind::Plain; }

QWidget* CWnd::ChildParentWidget(const CREATESTRUCT&) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    return rec ? rec->widget.data() : nullptr;
}

void CWnd::OnChildCreated(CWnd*) {}

// ---- messages ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep,
                                    BOOL bOnlyPerm) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return;
    const std::vector<HWND> children = rec->children;
    for (HWND child : children) {
        WindowRec* c = FindWindowRec(child);
        if (c == nullptr) continue;
        if (!bOnlyPerm || (c->handler != nullptr && c->handler != c->wrapper.get())) {
            ::SendMessage(child, message, wParam, lParam);
        }
        if (bDeep) {
            if (CWnd* w = CWnd::FromHandle(child)) w->SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
        }
    }
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(::GetDlgItem(m_hWnd, nID), message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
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
            if (rec->parent != nullptr) return ::SendMessage(rec->parent, message, wParam, lParam);
            return 0;
        default: {
            bool handled = false;
            const LRESULT r = plat::ControlDefProc(*rec, message, wParam, lParam, handled);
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
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.enabled) return TRUE;
        nCode = CN_COMMAND;
    } else {
        if (plat::NotifyLockout::IsLockedOut(m_hWnd)) return TRUE;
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
    if (CWnd* child = FromHandlePermanent(header->hwndFrom); child != nullptr && child != this) {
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
    const MSG msg = current.back();
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

int CWnd::OnCreate(LPCREATESTRUCT) { return int(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }

// ---- timers ----

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

// ---- state and text ----

BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

BOOL CWnd::IsIconic() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    return rec && rec->widget && rec->widget->window()->isMinimized();
}

BOOL CWnd::IsZoomed() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    return rec && rec->widget && rec->widget->window()->isMaximized();
}

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SendMessage(m_hWnd, WM_SETTEXT, 0, LPARAM(lpszString)); }

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    rString = rec ? plat::WindowText(*rec) : CString();
}

int CWnd::GetWindowTextLength() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    return rec ? plat::WindowText(*rec).GetLength() : 0;
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    LOGFONT lf{};
    if (rec == nullptr || pFont == nullptr || !rec->widget || !pFont->GetLogFont(&lf)) return;
    QFont font(plat::ToQ(plat::MapFontFamily(lf.lfFaceName).c_str()));
    if (lf.lfHeight != 0) font.setPixelSize(std::abs(int(lf.lfHeight)));
    font.setWeight(QFont::Weight(std::clamp(int(lf.lfWeight) / 10 * 10, 100, 900)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    rec->widget->setFont(font);
    rec->font.reset();
    if (bRedraw) rec->widget->update();
}

CFont* CWnd::GetFont() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr || !rec->widget) return nullptr;
    if (!rec->font) {
        const QFont f = rec->widget->font();
        const QFontInfo info(f);
        LOGFONT lf{};
        lf.lfHeight = -info.pixelSize();
        lf.lfWeight = LONG(info.weight());
        lf.lfItalic = info.italic() ? 1 : 0;
        const QByteArray face = f.family().toUtf8();
        std::strncpy(lf.lfFaceName, face.constData(), LF_FACESIZE - 1);
        rec->font = std::make_unique<CFont>();
        rec->font->CreateFontIndirect(&lf);
    }
    return rec->font.get();
}

DWORD CWnd::GetStyle() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return 0;
    DWORD style = rec->style & ~(WS_VISIBLE | WS_DISABLED);
    if (rec->widget) {
        if (!rec->widget->isHidden()) style |= WS_VISIBLE;
        if (rec->widget->testAttribute(Qt::WA_ForceDisabled)) style |= WS_DISABLED;
    }
    return style;
}

DWORD CWnd::GetExStyle() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    return rec ? rec->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return FALSE;
    const DWORD before = GetStyle();
    const DWORD after = (before & ~dwRemove) | dwAdd;
    if (before == after) return FALSE;
    rec->style = after;
    if ((before ^ after) & WS_DISABLED) ::EnableWindow(m_hWnd, !(after & WS_DISABLED));
    if ((before ^ after) & WS_VISIBLE) ::ShowWindow(m_hWnd, (after & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
    if ((before ^ after) & ES_READONLY && rec->kind == WindowKind::Edit) {
        ::SendMessage(m_hWnd, EM_SETREADONLY, (after & ES_READONLY) ? TRUE : FALSE, 0);
    }
    return TRUE;
}

// ---- focus and relatives ----

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::GetTopLevelParent() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    while (rec != nullptr && (rec->style & WS_CHILD) && FindWindowRec(rec->parent) != nullptr) {
        rec = FindWindowRec(rec->parent);
    }
    return rec ? rec->handler : nullptr;
}

CFrameWnd* CWnd::GetParentFrame() const {
    for (CWnd* w = GetParent(); w != nullptr; w = w->GetParent()) {
        if (w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
    }
    return nullptr;
}

CWnd* CWnd::GetWindow(UINT nCmd) const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return nullptr;
    if (nCmd == GW_CHILD) return rec->children.empty() ? nullptr : FromHandle(rec->children.front());
    if (nCmd == GW_OWNER) return FromHandle(rec->parent);
    WindowRec* parent = FindWindowRec(rec->parent);
    if (parent == nullptr) return nullptr;
    const auto& list = parent->children;
    auto it = std::find(list.begin(), list.end(), m_hWnd);
    switch (nCmd) {
        case GW_HWNDFIRST: return FromHandle(list.front());
        case GW_HWNDLAST: return FromHandle(list.back());
        case GW_HWNDNEXT: return (it == list.end() || it + 1 == list.end()) ? nullptr : FromHandle(*(it + 1));
        case GW_HWNDPREV: return (it == list.begin() || it == list.end()) ? nullptr : FromHandle(*(it - 1));
        default: return nullptr;
    }
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return nullptr;
    std::vector<HWND> stops;
    for (HWND child : rec->children) {
        WindowRec* c = FindWindowRec(child);
        if (c != nullptr && (c->style & WS_TABSTOP) && c->widget && !c->widget->isHidden() &&
            !c->widget->testAttribute(Qt::WA_ForceDisabled)) {
            stops.push_back(child);
        }
    }
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), pWndCtl ? pWndCtl->m_hWnd : nullptr);
    if (it == stops.end()) return FromHandle(bPrevious ? stops.back() : stops.front());
    if (bPrevious) return FromHandle(it == stops.begin() ? stops.back() : *(it - 1));
    return FromHandle(it + 1 == stops.end() ? stops.front() : *(it + 1));
}

BOOL CWnd::IsChild(const CWnd* pWnd) const {
    if (pWnd == nullptr) return FALSE;
    for (WindowRec* rec = FindWindowRec(pWnd->m_hWnd); rec != nullptr; rec = FindWindowRec(rec->parent)) {
        if (rec->parent == m_hWnd) return TRUE;
        if (!(rec->style & WS_CHILD)) break;
    }
    return FALSE;
}

CWnd* CWnd::GetLastActivePopup() const {
    const HWND popup = plat::TopPopup();
    if (CWnd* w = FromHandle(popup)) return w;
    return FromHandle(m_hWnd);
}

void CWnd::BringWindowToTop() {
    if (WindowRec* rec = FindWindowRec(m_hWnd); rec && rec->widget) rec->widget->raise();
}

BOOL CWnd::SetForegroundWindow() {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr || !rec->widget) return FALSE;
    rec->widget->window()->raise();
    rec->widget->window()->activateWindow();
    return TRUE;
}

// ---- dialog items ----

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetWindowText(::GetDlgItem(m_hWnd, nID), lpszString); }

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const {
    return ::GetWindowText(::GetDlgItem(m_hWnd, nID), lpStr, nMaxCount);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    WindowRec* rec = FindWindowRec(::GetDlgItem(m_hWnd, nID));
    rString = rec ? plat::WindowText(*rec) : CString();
    return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
    CString text;
    if (bSigned) {
        text.Format("%d", int(nValue));
    } else {
        text.Format("%u", nValue);
    }
    SetDlgItemText(nID, text);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    CString text;
    GetDlgItemText(nID, text);
    const char* p = text.GetString();
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (bSigned && *p == '-') {
        negative = true;
        ++p;
    }
    unsigned long long value = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        digits = true;
        value = value * 10 + unsigned(*p - '0');
        if (value > 0xFFFFFFFFull) break;
    }
    while (*p == ' ' || *p == '\t') ++p;
    const unsigned long long limit =
        bSigned ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
    const bool ok = digits && *p == '\0' && value <= limit;
    if (lpTrans != nullptr) *lpTrans = ok ? TRUE : FALSE;
    if (!ok) return 0;
    return negative ? UINT(-static_cast<long long>(value)) : UINT(value);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
    ::SendMessage(::GetDlgItem(m_hWnd, nIDButton), BM_SETCHECK, nCheck, 0);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
    return UINT(::SendMessage(::GetDlgItem(m_hWnd, nIDButton), BM_GETCHECK, 0, 0));
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return;
    const std::vector<HWND> children = rec->children;
    for (HWND child : children) {
        WindowRec* c = FindWindowRec(child);
        if (c != nullptr && c->id >= nIDFirstButton && c->id <= nIDLastButton) {
            ::SendMessage(child, BM_SETCHECK, c->id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return 0;
    for (HWND child : rec->children) {
        WindowRec* c = FindWindowRec(child);
        if (c != nullptr && c->id >= nIDFirstButton && c->id <= nIDLastButton &&
            ::SendMessage(child, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            return c->id;
        }
    }
    return 0;
}

// ---- painting ----

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
CDC* CWnd::GetDC() { return FindWindowRec(m_hWnd) ? new CClientDC(this) : nullptr; }

int CWnd::ReleaseDC(CDC* pDC) {
    delete pDC;
    return pDC != nullptr ? 1 : 0;
}

// ---- geometry ----

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr || !rec->widget) return;
    if (rec->widget->isWindow()) {
        rec->widget->move(x, y);
        rec->widget->resize(std::max(nWidth, 0), std::max(nHeight, 0));
    } else {
        rec->widget->setGeometry(x, y, std::max(nWidth, 0), std::max(nHeight, 0));
    }
    if (bRepaint) rec->widget->update();
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    if (lpRect != nullptr) {
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
    }
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr || !rec->widget) return FALSE;
    QWidget* w = rec->widget;
    CRect r;
    GetWindowRect(&r);
    if (!w->isWindow() && GetParent() != nullptr) GetParent()->ScreenToClient(&r);
    if (!(nFlags & SWP_NOMOVE)) r.MoveToXY(x, y);
    if (!(nFlags & SWP_NOSIZE)) {
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    MoveWindow(&r, !(nFlags & SWP_NOREDRAW));
    if (!(nFlags & SWP_NOZORDER) && pWndInsertAfter == nullptr) w->raise();
    if (nFlags & SWP_SHOWWINDOW) w->show();
    if (nFlags & SWP_HIDEWINDOW) w->hide();
    return TRUE;
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    *lpRect = RECT{0, 0, 0, 0};
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr || !rec->widget) return;
    QWidget* w = rec->widget;
    QRect r = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    WindowRec* rec = FindWindowRec(m_hWnd);
    const QSize size = (rec && rec->widget) ? rec->widget->size() : QSize(0, 0);
    *lpRect = RECT{0, 0, size.width(), size.height()};
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (lpPoint == nullptr || rec == nullptr || !rec->widget) return;
    const QPoint g = rec->widget->mapToGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{g.x(), g.y()};
}

void CWnd::ClientToScreen(LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    ClientToScreen(reinterpret_cast<LPPOINT>(&lpRect->left));
    ClientToScreen(reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (lpPoint == nullptr || rec == nullptr || !rec->widget) return;
    const QPoint c = rec->widget->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{c.x(), c.y()};
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    ScreenToClient(reinterpret_cast<LPPOINT>(&lpRect->left));
    ScreenToClient(reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr || !rec->widget) return;
    CRect self;
    GetWindowRect(&self);
    CRect area;
    CWnd* over = pAlternateOwner ? pAlternateOwner : FromHandle(rec->parent);
    if (over != nullptr && over->IsWindowVisible()) {
        over->GetWindowRect(&area);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->availableGeometry();
        area = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    }
    int x = area.left + (area.Width() - self.Width()) / 2;
    int y = area.top + (area.Height() - self.Height()) / 2;
    if (!rec->widget->isWindow()) {
        CPoint p(x, y);
        if (CWnd* parent = GetParent()) parent->ScreenToClient(&p);
        x = p.x;
        y = p.y;
    }
    MoveWindow(x, y, self.Width(), self.Height());
}

// ---- menus ----

CMenu* CWnd::GetMenu() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    return rec ? rec->menu : nullptr;
}

BOOL CWnd::SetMenu(CMenu* pMenu) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return FALSE;
    plat::SetWindowMenu(*rec, pMenu);
    return TRUE;
}

void CWnd::DrawMenuBar() {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec != nullptr) plat::SetWindowMenu(*rec, rec->menu);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

// ---- device contexts ----

struct CClientDC::Impl {
    QPainter painter;
    std::unique_ptr<plat::QPainterBackend> backend;
    HWND hwnd = nullptr;
    bool onOverlay = false;
};

CClientDC::CClientDC(CWnd* pWnd) : impl_(new Impl) {
    WindowRec* rec = FindWindowRec(pWnd ? pWnd->m_hWnd : nullptr);
    if (rec == nullptr || !rec->widget) return;
    impl_->hwnd = rec->hwnd;
    QWidget* w = rec->widget;
    if (plat::CurrentPaint(rec->hwnd) != nullptr) {
        impl_->painter.begin(w);
    } else {
        impl_->onOverlay = true;
        impl_->painter.begin(&plat::OverlayImage(*rec));
    }
    if (!impl_->painter.isActive()) return;
    impl_->painter.setRenderHint(QPainter::TextAntialiasing);
    impl_->backend = std::make_unique<plat::QPainterBackend>(impl_->painter, plat::CapsOfDevice(*w));
    SetBackend(impl_->backend.get());
}

CClientDC::~CClientDC() {
    SetBackend(nullptr);
    impl_->backend.reset();
    if (impl_->painter.isActive()) impl_->painter.end();
    if (impl_->onOverlay) {
        if (WindowRec* rec = FindWindowRec(impl_->hwnd)) plat::ShowOverlay(*rec);
    }
    delete impl_;
}

CPaintDC::CPaintDC(CWnd* pWnd) : CClientDC(pWnd) {
    if (const plat::PaintScope* paint = plat::CurrentPaint(pWnd ? pWnd->m_hWnd : nullptr)) {
        const QRect r = paint->rect;
        m_ps.rcPaint = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        m_ps.fErase = TRUE;
    } else {
        pWnd->GetClientRect(&m_ps.rcPaint);
    }
}

// ---- Win32 functions ----

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr || rec->handler == nullptr) return 0;
    plat::Registry& reg = plat::Reg();
    MSG msg;
    msg.hwnd = hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    reg.current.push_back(msg);
    ++reg.sendDepth;
    const LRESULT result = rec->handler->WindowProc(message, wParam, lParam);
    --reg.sendDepth;
    reg.current.pop_back();
    return result;
}

BOOL IsWindow(HWND hWnd) { return FindWindowRec(hWnd) != nullptr; }

BOOL IsWindowVisible(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    return rec && rec->widget && rec->widget->isVisible();
}

BOOL IsWindowEnabled(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    return rec && rec->widget && !rec->widget->testAttribute(Qt::WA_ForceDisabled);
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr || !rec->widget) return FALSE;
    const BOOL wasDisabled = rec->widget->testAttribute(Qt::WA_ForceDisabled) ? TRUE : FALSE;
    rec->widget->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr || !rec->widget) return FALSE;
    QWidget* w = rec->widget;
    const BOOL wasVisible = w->isHidden() ? FALSE : TRUE;
    const bool window = w->isWindow();
    switch (nCmdShow) {
        case SW_HIDE: w->hide(); break;
        case SW_SHOWMAXIMIZED:
            if (window) w->showMaximized();
            else w->show();
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            if (window) w->showMinimized();
            else w->show();
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            if (window) w->showNormal();
            else w->show();
            break;
        default: w->show(); break;
    }
    if (window && nCmdShow != SW_HIDE && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE &&
        nCmdShow != SW_SHOWMINNOACTIVE && nCmdShow != SW_MINIMIZE) {
        w->activateWindow();
    }
    return wasVisible;
}

BOOL DestroyWindow(HWND hWnd) { return plat::DestroyWindowHandle(hWnd) ? TRUE : FALSE; }

HWND GetParent(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    return rec && FindWindowRec(rec->parent) ? rec->parent : nullptr;
}

HWND GetDlgItem(HWND hDlg, int nID) {
    WindowRec* rec = FindWindowRec(hDlg);
    if (rec == nullptr) return nullptr;
    for (HWND child : rec->children) {
        WindowRec* c = FindWindowRec(child);
        if (c != nullptr && LOWORD(DWORD(c->id)) == LOWORD(DWORD(nID))) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    return rec ? rec->id : 0;
}

HWND SetFocus(HWND hWnd) {
    const HWND old = plat::CurrentFocus();
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr) return old;
    if (rec->widget) rec->widget->setFocus(Qt::OtherFocusReason);
    plat::FocusMoved(hWnd);
    return old;
}

HWND GetFocus() { return plat::CurrentFocus(); }

HWND GetActiveWindow() {
    if (QWidget* active = QApplication::activeWindow()) {
        if (HWND h = plat::HwndOf(active)) return h;
    }
    if (HWND popup = plat::TopPopup()) return popup;
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

BOOL SetWindowText(HWND hWnd, LPCTSTR lpString) {
    if (!IsWindow(hWnd)) return FALSE;
    ::SendMessage(hWnd, WM_SETTEXT, 0, LPARAM(lpString ? lpString : ""));
    return TRUE;
}

int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount) {
    if (lpString == nullptr || nMaxCount <= 0) return 0;
    lpString[0] = '\0';
    return int(::SendMessage(hWnd, WM_GETTEXT, WPARAM(nMaxCount), LPARAM(lpString)));
}

BOOL InvalidateRect(HWND hWnd, LPCRECT lpRect, BOOL) {
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr || !rec->widget) return FALSE;
    plat::ClearOverlay(*rec);
    if (lpRect != nullptr) {
        rec->widget->update(QRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                                  lpRect->bottom - lpRect->top));
    } else {
        rec->widget->update();
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr || !rec->widget) return FALSE;
    if (rec->widget->isVisible()) rec->widget->repaint();
    return TRUE;
}

HWND SetCapture(HWND hWnd) {
    const HWND old = plat::Reg().capture;
    plat::Reg().capture = IsWindow(hWnd) ? hWnd : nullptr;
    return old;
}

BOOL ReleaseCapture() {
    plat::Reg().capture = nullptr;
    return TRUE;
}

HWND GetCapture() { return IsWindow(plat::Reg().capture) ? plat::Reg().capture : nullptr; }

BOOL MessageBeep(UINT) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) QApplication::beep();
    return TRUE;
}

int GetSystemMetrics(int nIndex) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 0;
    switch (nIndex) {
        case SM_CXSCREEN: return screen->geometry().width();
        case SM_CYSCREEN: return screen->geometry().height();
        default: return 0;
    }
}
