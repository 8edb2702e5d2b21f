/*
 * Counts open wait requests and keeps at most one override cursor of its own on Qt's stack, put
 * there when the count leaves zero and removed when it returns to zero.
 */
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

namespace plat {
namespace {

int g_count = 0;
bool g_shown = false;  // our override cursor is on Qt's stack

bool HaveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

void Show() {
    // Without a GUI application only the count moves and g_shown stays false.
    if (g_shown || !HaveGui()) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    g_shown = true;
}

void Hide() {
    if (!g_shown || !HaveGui()) return;
    QGuiApplication::restoreOverrideCursor();
    g_shown = false;
}

}  // namespace

void BeginWaitCursor() {
    if (g_count++ == 0) Show();
}

void EndWaitCursor() {
    if (g_count == 0) return;
    if (--g_count == 0) Hide();
}

void RestoreWaitCursor() {
    if (g_count > 0) {
        Hide();
        Show();
    }
}

int WaitCursorCount() { return g_count; }

}  // namespace plat
