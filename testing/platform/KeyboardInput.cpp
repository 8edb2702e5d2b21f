#include "testing/platform/KeyboardInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/base/Clock.h"
#include "platform/ui/Internal.h"

// Exported by QtGui for QTest: the shortcut override and the shortcut map for a key press.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace plat {
namespace {

Qt::Key KeyOf(UINT vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return Qt::Key(vk);
    static const std::pair<UINT, Qt::Key> kKeys[] = {{VK_RETURN, Qt::Key_Return}, {VK_ESCAPE, Qt::Key_Escape},
                                                     {VK_SPACE, Qt::Key_Space},   {VK_TAB, Qt::Key_Tab},
                                                     {VK_NEXT, Qt::Key_PageDown}, {VK_PRIOR, Qt::Key_PageUp},
                                                     {VK_DELETE, Qt::Key_Delete}};
    for (const auto& [code, qtKey] : kKeys) {
        if (code == vk) return qtKey;
    }
    return Qt::Key_unknown;
}

QString TextOf(UINT vk) {
    if (vk >= 'A' && vk <= 'Z') return QString(QChar(char(vk - 'A' + 'a')));
    if (vk >= '0' && vk <= '9') return QString(QChar(char(vk)));
    switch (vk) {
        case VK_RETURN: return QStringLiteral("\r");
        case VK_ESCAPE: return QString(QChar(0x1b));
        case VK_SPACE: return QStringLiteral(" ");
        case VK_TAB: return QStringLiteral("\t");
        default: return QString();
    }
}

Qt::KeyboardModifiers Held(BYTE modifiers) {
    Qt::KeyboardModifiers held;
    if (modifiers & FSHIFT) held |= Qt::ShiftModifier;
    if (modifiers & FCONTROL) held |= Qt::ControlModifier;
    if (modifiers & FALT) held |= Qt::AltModifier;
    return held;
}

// A modal window other than this one (or one it belongs to) is up: its keys go nowhere.
bool Blocked(QWindow* window) {
    QWindow* modal = QGuiApplication::modalWindow();
    for (QWindow* w = window; modal != nullptr && w != nullptr; w = w->transientParent()) {
        if (w == modal) return false;
    }
    return modal != nullptr;
}

// As the window system hands a key to the program: shortcuts first, then the window, unless a
// modal window blocks it.
void Deliver(QWindow* window, QEvent::Type type, UINT vk, BYTE modifiers, ulong stamp) {
    const Qt::Key key = KeyOf(vk);
    const Qt::KeyboardModifiers held = Held(modifiers);
    const QString text = TextOf(vk);
    if (type == QEvent::KeyPress) {
        QObject* target = window->focusObject() != nullptr ? window->focusObject() : window;
        if (qt_sendShortcutOverrideEvent(target, stamp, key, held, text, false, 1)) return;
    }
    if (Blocked(window)) return;
    QKeyEvent event(type, key, held, text);
    event.setTimestamp(stamp);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::sendEvent(window, &event);
}

void Click(QWindow* window, UINT vk, BYTE modifiers, ulong stamp) {
    const QPointer<QWindow> alive(window);
    Deliver(window, QEvent::KeyPress, vk, modifiers, stamp);
    if (alive) Deliver(window, QEvent::KeyRelease, vk, modifiers, stamp);
}

// The windows that had the focus, the latest last.
std::vector<QPointer<QWindow>>& Focused() {
    static std::vector<QPointer<QWindow>> focused;
    static const bool watching = [] {
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* w) {
            if (w == nullptr) return;
            auto& list = Focused();
            list.erase(std::remove_if(list.begin(), list.end(), [w](const QPointer<QWindow>& p) { return !p || p == w; }),
                       list.end());
            list.push_back(w);
        });
        return true;
    }();
    (void)watching;
    return focused;
}

// The window a key goes to: the one with the focus. The window system gives it at once where
// the program has not heard of it yet: to the window the program has just put up, or, when a
// box has ended, back to the window that had it before.
QWindow* FocusForKeys() {
    if (QWindow* w = QGuiApplication::focusWindow()) return w;
    if (QWindow* w = QGuiApplication::modalWindow()) return w;
    auto& focused = Focused();
    for (auto it = focused.rbegin(); it != focused.rend(); ++it) {
        if (*it && (*it)->isVisible() && !Blocked(*it)) return *it;
    }
    return nullptr;
}

struct Pressed {
    TypedKey key;
    ulong stamp;
};

int g_typing = 0;  // TypeAhead sequences not yet ended

// Takes the next key in a later turn of the event loop.
void TakeNext(std::shared_ptr<std::vector<Pressed>> keys, size_t next, std::function<void()> then) {
    QTimer::singleShot(0, qApp, [keys, next, then] {
        if (next == keys->size()) {
            --g_typing;
            if (then) then();
            return;
        }
        // The key after it comes in the next turn, also when this one opens a window of its own.
        TakeNext(keys, next + 1, then);
        const Pressed& p = (*keys)[next];
        if (QWindow* to = FocusForKeys()) Click(to, p.key.vk, p.key.modifiers, p.stamp);
    });
}

}  // namespace

bool TypeOnKeyboard(HWND window, UINT vk, BYTE modifiers) {
    WindowRec* rec = FindWindowRec(window);
    return TypeOnKeyboard(rec != nullptr ? rec->widget.data() : nullptr, vk, modifiers);
}

bool TypeOnKeyboard(QWidget* widget, UINT vk, BYTE modifiers) {
    QWindow* top = widget != nullptr ? widget->window()->windowHandle() : nullptr;
    const QPointer<QWindow> alive(top);
    if (top == nullptr || KeyOf(vk) == Qt::Key_unknown) return false;
    // What the window system has told before the key comes first (the window's activation).
    QCoreApplication::processEvents();
    if (alive && QGuiApplication::focusWindow() == nullptr && !Blocked(top)) {
        // No window has the focus (a box over it has ended): the person clicks into it first.
        top->requestActivate();
        QCoreApplication::processEvents();
    }
    if (!alive) return false;
    // The person sees the window before he acts on it.
    if (g_clock.Get().IsVirtual() && int64_t(InputClockMs()) < ActingKeysFrom(widget)) {
        g_clock.Get().Sleep(uint32_t(ActingKeysFrom(widget) - int64_t(InputClockMs())));
    }
    Click(top, vk, modifiers, ulong(InputClockMs()));
    QCoreApplication::processEvents();
    return true;
}

void TypeAhead(const std::vector<TypedKey>& keys, std::function<void()> then) {
    ++g_typing;
    Focused();
    // The person starts once the program waits for him, the window shown and given the focus.
    QTimer::singleShot(0, qApp, [keys, then] {
        QCoreApplication::processEvents();
        auto pressed = std::make_shared<std::vector<Pressed>>();
        for (const TypedKey& k : keys) {
            if (k.afterMs > 0) g_clock.Get().Sleep(k.afterMs);
            pressed->push_back({k, ulong(InputClockMs())});
        }
        g_clock.Get().Sleep(1);  // the program gets to the keys after the last was pressed
        TakeNext(pressed, 0, then);
    });
}

void FinishTyping() {
    for (int turn = 0; g_typing > 0 && turn < 1000; ++turn) QCoreApplication::processEvents();
}

}  // namespace plat
