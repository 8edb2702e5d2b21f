#include "testing/platform/PointerInput.h"

#include <QCursor>
#include <QTest>
#include <QWindow>

#include "platform/ui/Internal.h"

namespace plat {

namespace {

bool PointerAction(QWidget* widget, CPoint client, PointerButton button, bool twice) {
    if (widget == nullptr || !widget->isVisible()) return false;
    QWindow* top = widget->window()->windowHandle();
    if (top == nullptr) return false;
    const QPoint global = widget->mapToGlobal(QPoint(client.x, client.y));
    // The pointer is there before it clicks: what asks for its position learns the click's.
    QCursor::setPos(global);
    const Qt::MouseButton qtButton = button == PointerButton::Right ? Qt::RightButton : Qt::LeftButton;
    if (twice) {
        QTest::mouseDClick(top, qtButton, Qt::NoModifier, top->mapFromGlobal(global));
    } else {
        QTest::mouseClick(top, qtButton, Qt::NoModifier, top->mapFromGlobal(global));
    }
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

}  // namespace plat
