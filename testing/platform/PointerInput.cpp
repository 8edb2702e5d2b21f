#include "testing/platform/PointerInput.h"

#include <QCursor>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "platform/base/Clock.h"
#include "platform/ui/Internal.h"

namespace plat {

namespace {

// The click's window, and where it lands: in the window and on the screen.
struct Landing {
    QPointer<QWindow> top;
    QPoint local;
    QPoint global;
    Qt::MouseButton button = Qt::LeftButton;
};

bool Land(QWidget* widget, CPoint client, PointerButton button, Landing& landing) {
    if (widget == nullptr || !widget->isVisible()) return false;
    landing.top = widget->window()->windowHandle();
    if (!landing.top) return false;
    landing.global = widget->mapToGlobal(QPoint(client.x, client.y));
    landing.local = landing.top->mapFromGlobal(landing.global);
    landing.button = button == PointerButton::Right ? Qt::RightButton : Qt::LeftButton;
    return true;
}

// The time a click made now is stamped with. QTest keeps its own stamps growing (apart by a
// double-click interval after each click); on the virtual clock they follow that clock.
int StampNow() {
    if (g_clock.Get().IsVirtual()) QTest::lastMouseTimestamp = std::max(QTest::lastMouseTimestamp, int(InputClockMs()));
    return QTest::lastMouseTimestamp;
}

bool PointerAction(QWidget* widget, CPoint client, PointerButton button, bool twice) {
    Landing at;
    if (!Land(widget, client, button, at)) return false;
    // The pointer is there before it clicks: what asks for its position learns the click's.
    QCursor::setPos(at.global);
    StampNow();
    if (twice) {
        QTest::mouseDClick(at.top, at.button, Qt::NoModifier, at.local);
    } else {
        QTest::mouseClick(at.top, at.button, Qt::NoModifier, at.local);
    }
    return true;
}

bool PointerActionLater(QWidget* widget, CPoint client, PointerButton button) {
    Landing at;
    if (!Land(widget, client, button, at)) return false;
    // Made now: on the virtual clock its time, however far QTest's own stamps have run ahead.
    const int stamp = g_clock.Get().IsVirtual() ? int(InputClockMs()) : StampNow() + 1;
    QTest::lastMouseTimestamp = std::max(QTest::lastMouseTimestamp, stamp);
    QTimer::singleShot(0, qApp, [at, stamp] {
        QCursor::setPos(at.global);
        if (at.top) {
            qt_handleMouseEvent(at.top, at.local, at.global, at.button, at.button, QEvent::MouseButtonPress,
                                Qt::NoModifier, stamp);
        }
        if (at.top) {
            qt_handleMouseEvent(at.top, at.local, at.global, Qt::NoButton, at.button, QEvent::MouseButtonRelease,
                                Qt::NoModifier, stamp);
        }
    });
    return true;
}

QWidget* WidgetOf(HWND window) {
    WindowRec* rec = FindWindowRec(window);
    return rec != nullptr ? rec->widget.data() : nullptr;
}

}  // namespace

bool ClickWithPointer(HWND window, CPoint client, PointerButton button) {
    return PointerAction(WidgetOf(window), client, button, false);
}

bool ClickWithPointer(QWidget* widget, CPoint client, PointerButton button) {
    return PointerAction(widget, client, button, false);
}

bool DoubleClickWithPointer(HWND window, CPoint client, PointerButton button) {
    return PointerAction(WidgetOf(window), client, button, true);
}

bool ClickWithPointerLater(HWND window, CPoint client, PointerButton button) {
    return PointerActionLater(WidgetOf(window), client, button);
}

bool ClickWithPointerLater(QWidget* widget, CPoint client, PointerButton button) {
    return PointerActionLater(widget, client, button);
}

bool HandPointerEvent(HWND window, CPoint client, PointerButton button, bool press, uint64_t stamp) {
    Landing at;
    if (!Land(WidgetOf(window), client, button, at)) return false;
    QCursor::setPos(at.global);
    qt_handleMouseEvent(at.top, at.local, at.global, press ? Qt::MouseButtons(at.button) : Qt::NoButton, at.button,
                        press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::NoModifier, int(stamp));
    return true;
}

}  // namespace plat
