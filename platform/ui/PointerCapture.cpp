#include "platform/ui/PointerCapture.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Wnd.h"

// The file's own names, kept apart from those of the files it is compiled with.
namespace plat::pointercapture {
namespace {

// Captures that ended are kept for the clicks made in them that the program reads later (a
// dialog's transfer may begin and end several while the program reads nothing).
constexpr size_t kCapturesKept = 256;

struct Capture {
    int64_t from = 0;
    int64_t to = -1;                         // InputClockMs when it ended; -1 while it is on
    std::vector<QPointer<QWindow>> windows;  // the program's windows on screen when it began

    bool Covers(const QWindow* window, int64_t made) const {
        if (made < from || (to >= 0 && made >= to)) return false;
        return std::any_of(windows.begin(), windows.end(), [window](const QPointer<QWindow>& w) { return w == window; });
    }
};

class PointerGate;

struct CaptureState {
    int depth = 0;         // begins without an end yet
    bool held = false;     // ::SetCapture holds it
    HWND owner = nullptr;  // the window of the latest begin or set
    std::deque<Capture> captures;  // the latest last
    // How far the window system's stamps run ahead of InputClockMs, learnt from the pointer's
    // own events (every one, so that a click read long after it was made is placed right) and
    // at each capture's start from the keys' and from the window system's clock.
    InputStampOffset stampOffset;
    Qt::MouseButtons dropped;  // pressed in a capture and not let go yet
    QPointer<PointerGate> gate;
};

CaptureState& State() {
    static CaptureState state;
    return state;
}

bool On() {
    const CaptureState& state = State();
    return state.depth > 0 || state.held;
}

// When the person made the event, on InputClockMs. On a virtual clock the tests stamp their
// clicks with that clock.
int64_t MadeAt(uint64_t stamp) {
    return InputStampToClock(stamp, State().stampOffset);
}

bool Captured(const QWindow* window, int64_t made) {
    const std::deque<Capture>& captures = State().captures;
    return std::any_of(captures.begin(), captures.end(), [&](const Capture& c) { return c.Covers(window, made); });
}

// ---- the window system's clock (X11) ----

// The X library's calls, resolved at run time.
struct Xcb {
    decltype(&xcb_connect) connect = nullptr;
    decltype(&xcb_connection_has_error) hasError = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;
    decltype(&xcb_get_setup) setup = nullptr;
    decltype(&xcb_setup_roots_iterator) roots = nullptr;
    decltype(&xcb_generate_id) generateId = nullptr;
    decltype(&xcb_create_window) createWindow = nullptr;
    decltype(&xcb_change_property) changeProperty = nullptr;
    decltype(&xcb_flush) flush = nullptr;
    decltype(&xcb_wait_for_event) waitForEvent = nullptr;
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;

    bool Loaded() const {
        return connect && hasError && disconnect && setup && roots && generateId && createWindow && changeProperty &&
               flush && waitForEvent && internAtom && internAtomReply;
    }
};

const Xcb* XcbCalls() {
    static const Xcb calls = [] {
        Xcb x;
        void* library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return x;
        const auto get = [library](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
        };
        get(x.connect, "xcb_connect");
        get(x.hasError, "xcb_connection_has_error");
        get(x.disconnect, "xcb_disconnect");
        get(x.setup, "xcb_get_setup");
        get(x.roots, "xcb_setup_roots_iterator");
        get(x.generateId, "xcb_generate_id");
        get(x.createWindow, "xcb_create_window");
        get(x.changeProperty, "xcb_change_property");
        get(x.flush, "xcb_flush");
        get(x.waitForEvent, "xcb_wait_for_event");
        get(x.internAtom, "xcb_intern_atom");
        get(x.internAtomReply, "xcb_intern_atom_reply");
        return x;
    }();
    return calls.Loaded() ? &calls : nullptr;
}

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// The X server's time now: a property changed on a window of a connection of our own comes back
// as an event stamped with it (the program's own connection delivers its events to Qt).
std::optional<uint32_t> XServerTime() {
    const Xcb* x = XcbCalls();
    if (x == nullptr || !OnX11()) return std::nullopt;
    xcb_connection_t* c = x->connect(nullptr, nullptr);
    std::optional<uint32_t> time;
    if (x->hasError(c) == 0) {
        const xcb_screen_iterator_t screen = x->roots(x->setup(c));
        const xcb_window_t window = x->generateId(c);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        x->createWindow(c, XCB_COPY_FROM_PARENT, window, screen.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        x->changeProperty(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        x->flush(c);
        // An error (response 0) or a lost connection (none) ends the wait without a time.
        while (xcb_generic_event_t* event = x->waitForEvent(c)) {
            const uint8_t kind = event->response_type & 0x7f;
            if (kind == XCB_PROPERTY_NOTIFY) time = reinterpret_cast<const xcb_property_notify_event_t*>(event)->time;
            std::free(event);
            if (kind == XCB_PROPERTY_NOTIFY || kind == 0) break;
        }
    }
    x->disconnect(c);
    return time;
}

// The pointer's first event after a wait may be read long after it was made: what the offset
// knows then comes from the keys, which may have reached the wait, and from the window system's
// clock itself.
void LearnStampOffset() {
    if (g_clock.Get().IsVirtual()) return;
    InputStampOffset& offset = State().stampOffset;
    const InputStampOffset& keys = KeysStampOffset();
    const int64_t now = int64_t(InputClockMs());
    if (keys.Known() && now + keys.Offset() >= 0) offset.Learn(uint64_t(now + keys.Offset()), uint64_t(now));
    if (const std::optional<uint32_t> server = XServerTime()) offset.Learn(*server, InputClockMs());
}

// ---- the gate ----

// The top-level window of the window system's window `id`, nullptr when none is the program's.
QWindow* TopLevelOf(uint32_t id) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle() != nullptr && uint32_t(window->winId()) == id) return window;
    }
    return nullptr;
}

// Judges a window manager's close request by its stamp (X11: WM_DELETE_WINDOW carries the time
// of the click on the close button); one the program reads after the capture is placed right.
class CloseRequests : public QAbstractNativeEventFilter {
public:
    CloseRequests(xcb_atom_t protocols, xcb_atom_t deleteWindow) : m_protocols(protocols), m_delete(deleteWindow) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format != 32 || client->type != m_protocols || client->data.data32[0] != m_delete) return false;
        QWindow* window = TopLevelOf(client->window);
        const uint32_t stamp = client->data.data32[1];
        // Without a stamp it cannot be placed: it acts as read.
        return window != nullptr && stamp != 0 && Captured(window, MadeAt(stamp));
    }

private:
    xcb_atom_t m_protocols;
    xcb_atom_t m_delete;
};

// Once the application's connection to the X server is up (the first capture at the latest).
void InstallCloseRequests() {
    static QPointer<QCoreApplication> installedFor;
    const Xcb* x = XcbCalls();
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (x == nullptr || app == nullptr || installedFor == app || !OnX11()) return;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    const auto atom = [x, c = x11->connection()](const char* name) {
        xcb_intern_atom_reply_t* reply = x->internAtomReply(c, x->internAtom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    if (protocols == XCB_ATOM_NONE || deleteWindow == XCB_ATOM_NONE) return;
    static CloseRequests* filter = nullptr;  // one for the program's life
    delete filter;
    filter = new CloseRequests(protocols, deleteWindow);
    app->installNativeEventFilter(filter);
    installedFor = app;
}

// Sees the pointer's events as the window system hands them to a top-level window, before any
// widget does.
class PointerGate : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Judged once, where the window system delivers it; the window passes it on to its widgets.
        if (!watched->isWindowType()) return false;
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) {
            return false;
        }
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->timestamp() == 0) return false;  // made by the program
        CaptureState& state = State();
        const int64_t made = MadeAt(mouse->timestamp());
        switch (type) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (!Captured(static_cast<const QWindow*>(watched), made)) {
                    // A press that acts starts its button afresh (a dropped press whose release
                    // went to no window leaves nothing behind).
                    state.dropped &= ~Qt::MouseButtons(mouse->button());
                    return false;
                }
                state.dropped |= mouse->button();
                return true;
            case QEvent::MouseButtonRelease:
                if (!state.dropped.testFlag(mouse->button())) return false;
                state.dropped &= ~Qt::MouseButtons(mouse->button());
                return true;
            default:  // a move: the drag of a button whose press was dropped
                return (mouse->buttons() & state.dropped) != 0;
        }
    }

};

// The gate watches from the application object's start, so that the stamps' offset is known
// before the first capture.
void InstallPointerGate() {
    QCoreApplication* app = QCoreApplication::instance();
    CaptureState& state = State();
    if (app == nullptr || (state.gate && state.gate->parent() == app)) return;
    state.gate = new PointerGate(app);
    app->installEventFilter(state.gate);
}
Q_COREAPP_STARTUP_FUNCTION(InstallPointerGate)

// ---- the one state ----

void Start() {
    CaptureState& state = State();
    InstallPointerGate();
    InstallCloseRequests();
    LearnStampOffset();
    Capture capture;
    capture.from = int64_t(InputClockMs());
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->isVisible()) capture.windows.emplace_back(w);
        }
    }
    state.captures.push_back(std::move(capture));
    while (state.captures.size() > kCapturesKept) state.captures.pop_front();
    TraceInput("pointer capture began");
}

void StopUnlessOn() {
    if (On()) return;
    CaptureState& state = State();
    state.captures.back().to = int64_t(InputClockMs());
    state.owner = nullptr;
    TraceInput("pointer capture ended");
}

}  // namespace
}  // namespace plat::pointercapture

namespace plat {

void BeginPointerCapture(HWND window) {
    pointercapture::CaptureState& state = pointercapture::State();
    const bool wasOn = pointercapture::On();
    ++state.depth;
    state.owner = window;
    if (!wasOn) pointercapture::Start();
}

void EndPointerCapture() {
    pointercapture::CaptureState& state = pointercapture::State();
    if (state.depth == 0) return;
    --state.depth;
    pointercapture::StopUnlessOn();
}

}  // namespace plat

HWND SetCapture(HWND hWnd) {
    plat::pointercapture::CaptureState& state = plat::pointercapture::State();
    const HWND old = GetCapture();
    if (!IsWindow(hWnd)) return old;
    const bool wasOn = plat::pointercapture::On();
    state.held = true;
    state.owner = hWnd;
    if (!wasOn) plat::pointercapture::Start();
    return old;
}

BOOL ReleaseCapture() {
    plat::pointercapture::CaptureState& state = plat::pointercapture::State();
    if (!state.held) return TRUE;
    state.held = false;
    plat::pointercapture::StopUnlessOn();
    return TRUE;
}

HWND GetCapture() {
    const HWND owner = plat::pointercapture::State().owner;
    return plat::pointercapture::On() && IsWindow(owner) ? owner : nullptr;
}
