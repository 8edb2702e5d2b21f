#include "platform/ui/PointerCapture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Wnd.h"

namespace plat {
namespace {

// Captures that ended are kept for the clicks made in them that the program reads later.
constexpr size_t kCapturesKept = 8;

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
    int depth = 0;
    std::deque<Capture> captures;  // the latest last
    // How far the window system's stamps run ahead of InputClockMs, learnt from the pointer's
    // own events (every one, so that a click read long after it was made is placed right).
    InputStampOffset stampOffset;
    Qt::MouseButtons dropped;  // pressed in a capture and not let go yet
    QPointer<PointerGate> gate;
};

CaptureState& State() {
    static CaptureState state;
    return state;
}

// When the person made the event, on InputClockMs. On a virtual clock the tests stamp their
// clicks with that clock.
int64_t MadeAt(const QInputEvent& event) {
    return InputStampToClock(event.timestamp(), State().stampOffset);
}

bool Captured(const QWindow* window, int64_t made) {
    const std::deque<Capture>& captures = State().captures;
    return std::any_of(captures.begin(), captures.end(), [&](const Capture& c) { return c.Covers(window, made); });
}

// Sees the pointer's events as the window system hands them to a top-level window, before any
// widget does.
class PointerGate : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) {
            return false;
        }
        // Judged once, where the window system delivers it; the window passes it on to its widgets.
        if (!watched->isWindowType()) return false;
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->timestamp() == 0) return false;  // made by the program
        CaptureState& state = State();
        const int64_t made = MadeAt(*mouse);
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

}  // namespace

void BeginPointerCapture(HWND window) {
    CaptureState& state = State();
    ::SetCapture(window);
    if (state.depth++ > 0) return;
    InstallPointerGate();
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

void EndPointerCapture() {
    CaptureState& state = State();
    if (state.depth == 0) return;
    if (--state.depth > 0) return;
    state.captures.back().to = int64_t(InputClockMs());
    ::ReleaseCapture();
    TraceInput("pointer capture ended");
}

}  // namespace plat
