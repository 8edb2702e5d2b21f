// The typed-key rules (TypedKeys.h) and how the layer applies them to Qt's key events: one
// filter sees every key a widget or a window of the window system gets, one state object keeps
// what the rules remember, and on X11 a native filter holds back the keys typed while a command
// still runs or before the modal window it opened has the keyboard.

#include "platform/ui/TypedKeys.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVariant>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Internal.h"

namespace plat {

// ---- the rules ----

bool TypedKeyRules::IsRepeat(const TypedKeyEvent& key) {
    if (key.markedRepeat || key.marksEveryRepeat) return key.markedRepeat;
    // Qt marks a repeat by looking ahead for its press, which a busy program may not have
    // received yet: the pair then comes unmarked, but for its stamps.
    if (key.release) {
        m_lastRelease = {key.key, key.stamp};
        return false;
    }
    const bool repeat = m_lastRelease.key == key.key && key.stamp == m_lastRelease.stamp;
    // Another key pressed between (Shift before a capital of the same letter) parts the two.
    if (!repeat) m_lastRelease = {};
    return repeat;
}

bool TypedKeyRules::Reaches(const TypedKeyEvent& key) {
    if (IsRepeat(key)) return m_held.key == key.key && m_held.window == key.window && m_held.coverings == m_coverings;
    if (m_withheld.window == key.window && key.pressed < m_withheld.until) return false;
    bool reaches = true;
    if (!key.movesOrEdits) {
        reaches = key.windowFrom < 0 || key.pressed >= key.windowFrom + (key.answerLetter ? 0 : kReactionMs);
    }
    if (!key.release) {
        m_held = reaches ? HeldKey{key.key, key.window, m_coverings} : HeldKey{};
        if (!reaches) m_withheld = {key.window, key.windowFrom + kReactionMs};
    }
    return reaches;
}

// ---- the time of input ----

uint64_t InputClockMs() {
    IClock& clock = g_clock.Get();
    if (clock.IsVirtual()) return clock.TickMs();
    // The system's own milliseconds: a clock run faster for tests would part from the keys'.
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

int64_t InputStampOffset::Learn(uint64_t stamp, uint64_t now) {
    const int64_t seen = int64_t(stamp) - int64_t(now);
    // An X server on this machine stamps its keys with the system's monotonic milliseconds (the
    // clock InputClockMs reads), cut to 32 bits: a stamp a little behind the clock, as a key seen
    // after its press is, is on it, however late the program got to the key.
    constexpr int32_t kSameClockBehindMs = 5000;
    constexpr int32_t kCoarseAheadMs = 20;  // the server may read a coarser tick of that clock
    const int32_t behind = int32_t(uint32_t(now) - uint32_t(stamp));
    if (behind >= -kCoarseAheadMs && behind <= kSameClockBehindMs) {
        m_offset = seen + behind;  // only the 32-bit wraps
        m_known = true;
        return m_offset;
    }
    // A key reaches the program after it was pressed: the stamps run at most `seen` ahead of the
    // clock. Far below what was learnt, the stamps started again (the server's clock wrapped).
    if (!m_known || seen > m_offset || seen < m_offset - kRestartMs) m_offset = seen;
    m_known = true;
    return m_offset;
}

QWidget* WidgetOf(const QWindow* window) {
    if (window == nullptr) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == window) return w;
    }
    return nullptr;
}

namespace {

using SendEvent = xcb_void_cookie_t (*)(xcb_connection_t*, uint8_t, xcb_window_t, uint32_t, const char*);
using Flush = int (*)(xcb_connection_t*);

// What the layer remembers of the keys typed: the rules' state, the verdict of the key being
// delivered, the window system's clock, and on X11 the keys held back for a window.
struct TypedKeysState {
    TypedKeyRules rules;
    InputStampOffset stampOffset;
    uint64_t lastWindowNumber = 0;

    // The verdict on the key event last judged: Qt gives one event to the window, then to the
    // widget with the focus and on to its parents, and it is judged once.
    struct Verdict {
        bool release = false;
        int key = 0;
        quint64 stamp = 0;
        quint32 scanCode = 0;
        bool repeat = false;
        bool reaches = true;
    } verdict;

    // Key presses being handled (their commands running), and the window each came to.
    std::vector<QPointer<QWindow>> handling;

    // X11: keys held back, the window they wait for, and when each key sent again and still on
    // its way back from the server was sent (the oldest first).
    xcb_connection_t* connection = nullptr;
    SendEvent send = nullptr;
    Flush flush = nullptr;
    QPointer<QWindow> heldFor;
    bool heldForModal = false;
    std::vector<xcb_key_press_event_t> held;
    std::deque<uint64_t> inFlight;

    std::deque<std::string> trace;  // the last lines of TypedKeysTrace
};

// Keys sent again come back from the server at once; one that does not within this time (its
// window went away meanwhile) is not waited for.
constexpr uint64_t kSentBackWithinMs = 1000;

TypedKeysState& State() {
    static TypedKeysState state;
    return state;
}

// One line of TypedKeysTrace, stamped with InputClockMs.
void Trace(const std::string& line) {
    constexpr size_t kTraceLines = 400;
    std::deque<std::string>& trace = State().trace;
    if (trace.size() == kTraceLines) trace.pop_front();
    trace.push_back(std::to_string(InputClockMs()) + " " + line);
}

std::string WindowName(const QWindow* window) {
    if (window == nullptr) return "none";
    return std::to_string(window->winId()) + "'" + window->title().toStdString() + "'";
}

const char* const kInputFromProperty = "qzInputFrom";
const char* const kAwaitsScreenProperty = "qzAwaitsScreen";
const char* const kWindowNumberProperty = "qzKeyWindow";

// A window of its own that takes keys; a popup (a completion list, a combo box's list, a menu)
// or a tool tip belongs to the window it opened from.
bool IsPopup(const QWidget* w) { return w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip; }

// The window a key that reaches `w` is typed into: its top-level window, or for a popup the
// window it opened from (a completion list without a parent: the window its edit is in).
QWidget* KeyWindow(QWidget* w) {
    QWidget* top = w->window();
    for (int depth = 0; depth < 8 && IsPopup(top); ++depth) {
        QWidget* from = top->parentWidget() != nullptr ? top->parentWidget()->window() : nullptr;
        if (from == nullptr && top->focusProxy() != nullptr) from = top->focusProxy()->window();
        if (from == nullptr && QApplication::focusWidget() != nullptr) from = QApplication::focusWidget()->window();
        if (from == nullptr || IsPopup(from)) from = QApplication::activeWindow();
        if (from == nullptr || from == top) break;
        top = from;
    }
    return top;
}

// The window's number for the rules, given when first asked for: never that of another window,
// whatever memory the window takes.
uint64_t WindowNumber(QWidget* window) {
    const QVariant number = window->property(kWindowNumberProperty);
    if (number.isValid()) return number.toULongLong();
    const uint64_t next = ++State().lastWindowNumber;
    window->setProperty(kWindowNumberProperty, QVariant::fromValue<qulonglong>(next));
    return next;
}

// The window takes keys from now on: it has come on screen, or the modal window over it has
// ended.
void TakeKeysFromNow(QWidget* window) {
    window->setProperty(kInputFromProperty, QVariant::fromValue<qlonglong>(qlonglong(InputClockMs())));
}

// The program's window of the window system's window `id`, nullptr when none is (any more). Only
// windows already created are asked for their id (asking creates one).
QWindow* OwnWindow(xcb_window_t id) {
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() != nullptr && xcb_window_t(window->winId()) == id) return window;
    }
    return nullptr;
}

// The window came on screen: keys that act reach it a reaction time from now. Its first Expose
// or, on X11, its map tells it, whichever the program sees first: Qt hands the Expose on after the
// events read with it, which a busy program may take long over while the window is long on screen
// and has the keyboard.
void OnScreen(QWidget* w, const char* how) {
    if (w == nullptr || !w->property(kAwaitsScreenProperty).toBool()) return;
    w->setProperty(kAwaitsScreenProperty, QVariant());
    TakeKeysFromNow(w);
    Trace(std::string("on screen #") + std::to_string(WindowNumber(w)) + " '" + w->windowTitle().toStdString() + "' (" + how + ")");
}

// The widget whose text a key that reaches `w` edits, nullptr when it edits none: an edit, a
// spin box, an editable combo box, a grid that starts editing on a key; under a popup (a
// completion list) the widget with the focus.
QWidget* TextTarget(QWidget* w) {
    QWidget* target = w;
    if (IsPopup(w->window())) {
        target = w->window()->focusProxy() != nullptr ? w->window()->focusProxy() : QApplication::focusWidget();
        if (target == nullptr || IsPopup(target->window())) return nullptr;
    }
    if (auto* e = qobject_cast<QLineEdit*>(target)) return e->isReadOnly() ? nullptr : target;
    if (auto* e = qobject_cast<QTextEdit*>(target)) return e->isReadOnly() ? nullptr : target;
    if (auto* e = qobject_cast<QPlainTextEdit*>(target)) return e->isReadOnly() ? nullptr : target;
    if (auto* e = qobject_cast<QAbstractSpinBox*>(target)) return e->isReadOnly() ? nullptr : target;
    if (auto* e = qobject_cast<QComboBox*>(target)) return e->isEditable() ? target : nullptr;
    if (auto* e = qobject_cast<QAbstractItemView*>(target)) {
        return (e->editTriggers() & QAbstractItemView::AnyKeyPressed) ? target : nullptr;
    }
    return nullptr;
}

// A key that writes or moves in text: no accelerator (Ctrl, Alt), none that ends or leaves
// the window (Enter, Escape) or asks for a menu or a command (the function keys).
bool IsTextKey(const QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const int k = key->key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35) return false;
    switch (k) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Menu:
            return false;
        default:
            return true;
    }
}

// An edit's own key with Ctrl: select all, copy, paste, cut, undo and redo, and the moves and
// deletes by word.
bool IsEditCtrlKey(const QKeyEvent* key) {
    if ((key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::ControlModifier) return false;
    switch (key->key()) {
        case Qt::Key_A:
        case Qt::Key_C:
        case Qt::Key_V:
        case Qt::Key_X:
        case Qt::Key_Z:
        case Qt::Key_Y:
        case Qt::Key_Insert:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            return true;
        default:
            return false;
    }
}

// A key that moves or edits and acts in no window: it confirms, cancels or chooses nothing, and
// reaches `w` whenever it was pressed, as a letter typed into an edit does. Tab and Shift+Tab
// move the focus in any window; text keys and an edit's own Ctrl keys edit where `w` edits text.
bool MovesOrEdits(QWidget* w, const QKeyEvent* key) {
    switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return true;  // a modifier alone does nothing
        default:
            break;
    }
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        return true;
    }
    return TextTarget(w) != nullptr && (IsTextKey(key) || IsEditCtrlKey(key));
}

// A message box's answer: the letter of one of its buttons, alone or with Alt.
bool IsAnswerLetter(QWidget* window, const QKeyEvent* key) {
    auto* box = qobject_cast<QMessageBox*>(window);
    if (box == nullptr || (key->modifiers() & ~(Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier))) return false;
    for (QAbstractButton* b : box->buttons()) {
        const QKeySequence letter = b->shortcut();
        if (!letter.isEmpty() && letter[0].key() == key->key()) return true;
    }
    return false;
}

// Whether a key a person typed (stamped by the window system) reaches `w`. Made by the program
// (no stamp), it does.
bool TypedKeyReaches(QWidget* w, const QKeyEvent* key) {
    if (key->timestamp() == 0) return true;
    TypedKeysState& state = State();
    const bool release = key->type() == QEvent::KeyRelease;
    // The override Qt asks for before a press and the press itself are one key.
    TypedKeysState::Verdict& last = state.verdict;
    if (last.release == release && last.key == key->key() && last.stamp == key->timestamp() &&
        last.scanCode == key->nativeScanCode() && last.repeat == key->isAutoRepeat()) {
        return last.reaches;
    }
    TypedKeyEvent typed;
    typed.release = release;
    typed.key = key->key();
    typed.stamp = key->timestamp();
    typed.markedRepeat = key->isAutoRepeat();
    const bool virtualClock = g_clock.Get().IsVirtual();
    typed.marksEveryRepeat = virtualClock;  // tests mark their repeats
    typed.pressed = virtualClock ? int64_t(key->timestamp()) : int64_t(key->timestamp()) - state.stampOffset.Learn(key->timestamp(), InputClockMs());
    QWidget* window = KeyWindow(w);
    typed.window = WindowNumber(window);
    typed.movesOrEdits = MovesOrEdits(w, key);
    typed.answerLetter = IsAnswerLetter(window, key);
    const QVariant from = window->property(kInputFromProperty);
    typed.windowFrom = from.isValid() ? from.toLongLong() : -1;
    const bool reaches = state.rules.Reaches(typed);
    Trace(std::string(release ? "release " : "press ") + std::to_string(typed.key) + " stamp " + std::to_string(typed.stamp) +
          (typed.markedRepeat ? " marked repeat" : "") + " pressed " + std::to_string(typed.pressed) + " in #" +
          std::to_string(typed.window) + " from " + std::to_string(typed.windowFrom) + (typed.movesOrEdits ? " edits" : "") +
          (typed.answerLetter ? " answer" : "") + (reaches ? ": reaches" : ": withheld"));
    last = {release, key->key(), key->timestamp(), key->nativeScanCode(), key->isAutoRepeat(), reaches};
    return reaches;
}

bool IsKeyEvent(const QEvent* e) {
    return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride;
}

// ---- keys typed ahead (X11) ----

// The modal window on screen that does not have the keyboard yet, nullptr when none waits. Qt
// gives a key to the window it last saw take the keyboard, else to the window the server sent it
// to: the modal window waits while either is another window (blocked).
QWindow* ModalWaiting(xcb_window_t sentTo) {
    QWindow* modal = QGuiApplication::modalWindow();
    QWindow* focus = QGuiApplication::focusWindow();
    if (modal == nullptr || !modal->isVisible() || QApplication::activePopupWidget() != nullptr) return nullptr;
    const bool waiting = focus != nullptr ? focus != modal : sentTo != xcb_window_t(modal->winId());
    return waiting ? modal : nullptr;
}

// The window whose key is being handled while its command runs and nothing else has the
// keyboard, nullptr when none is: keys typed meanwhile wait for the command's end or the window
// it opens.
QWindow* CommandRunning(xcb_window_t sentTo) {
    const TypedKeysState& state = State();
    if (state.handling.empty() || QApplication::activePopupWidget() != nullptr) return nullptr;
    QWindow* window = state.handling.back();
    if (window == nullptr) return nullptr;
    QWindow* focus = QGuiApplication::focusWindow();
    const bool keyboardThere = focus != nullptr ? focus == window : sentTo == xcb_window_t(window->winId());
    return keyboardThere ? window : nullptr;
}

// Sends the held keys again, through the X server so that Qt reads them as typed keys, in order
// and with their stamps, to the window that has the keyboard now: the modal window they waited
// for, or after a command the window it left with the keyboard. Keys that waited for a modal
// window that ended, or that another window took the keyboard from, are dropped: they never act
// in a window they were not typed for.
// `sentTo`: where the server sent the key that came last, which tells whether a window still
// waits for the keyboard while the program has none given it.
void SendHeld(xcb_window_t sentTo) {
    TypedKeysState& state = State();
    if (state.held.empty() || state.send == nullptr) return;
    if (ModalWaiting(sentTo) != nullptr || CommandRunning(sentTo) != nullptr) return;
    QWindow* to = QGuiApplication::focusWindow();
    if (state.heldForModal && (state.heldFor == nullptr || !state.heldFor->isVisible() || (to != nullptr && to != state.heldFor))) {
        Trace("dropped " + std::to_string(state.held.size()) + " held for " + WindowName(state.heldFor));
        state.held.clear();
        return;
    }
    // With no window of the program's given the keyboard (no window manager gives it back when a
    // modal window ends), keys held for a modal window go to it, the others where the server sent
    // them or, where that window has gone, where it sends keys now; a key sent to a window gone
    // would never come back.
    if (to == nullptr && state.heldForModal) to = state.heldFor;
    Trace("sent " + std::to_string(state.held.size()) + " again to " + (to != nullptr ? WindowName(to) : "where the server sent them"));
    const uint64_t now = InputClockMs();
    for (xcb_key_press_event_t key : state.held) {
        QWindow* window = to != nullptr ? to : OwnWindow(key.event);
        if (window == nullptr) window = OwnWindow(sentTo);
        if (window == nullptr) {
            Trace("no window for key " + std::to_string(key.detail) + " stamp " + std::to_string(key.time));
            continue;
        }
        if (xcb_window_t(window->winId()) != key.event) key.child = XCB_NONE;
        key.event = xcb_window_t(window->winId());
        const uint32_t mask = (key.response_type & 0x7f) == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        state.send(state.connection, 0, key.event, mask, reinterpret_cast<const char*>(&key));
        state.inFlight.push_back(now);
    }
    state.held.clear();
    state.flush(state.connection);
}

// Sends what is held once the keyboard or the command has moved on (SendHeld for the key held
// last).
void SendHeldNow() {
    const TypedKeysState& state = State();
    if (!state.held.empty()) SendHeld(state.held.back().event);
}

// Holds back the keys typed while a command runs in the window they were typed into, or after
// the command that opens a modal window and before that window has the keyboard: the window
// system sends them to the window beneath, which the modal window blocks, and Qt drops them
// there. Keys that come while some are held follow them. X11 only; the X library's calls are
// resolved at run time.
class TypeAhead : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_MAP_NOTIFY || kind == XCB_EXPOSE) {
            const xcb_window_t mapped = kind == XCB_MAP_NOTIFY ? reinterpret_cast<const xcb_map_notify_event_t*>(event)->window
                                                               : reinterpret_cast<const xcb_expose_event_t*>(event)->window;
            if (QWindow* window = OwnWindow(mapped)) OnScreen(WidgetOf(window), kind == XCB_MAP_NOTIFY ? "mapped" : "x expose");
            return false;
        }
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
        TypedKeysState& state = State();
        const auto& key = *reinterpret_cast<const xcb_key_press_event_t*>(event);
        const std::string what = std::string(kind == XCB_KEY_PRESS ? "x press " : "x release ") + std::to_string(key.detail) +
                                 " stamp " + std::to_string(key.time) + " to " + std::to_string(key.event);
        if (event->response_type & 0x80) {  // one sent again, back from the server
            if (!state.inFlight.empty()) state.inFlight.pop_front();
            Trace(what + " back");
            return false;
        }
        const auto sentTo = key.event;
        QWindow* modal = ModalWaiting(sentTo);
        QWindow* command = modal == nullptr ? CommandRunning(sentTo) : nullptr;
        if (modal != nullptr && (state.heldFor != modal || !state.heldForModal)) {
            // Keys held for the command that opened it are the modal window's too.
            if (state.heldForModal) state.held.clear();
            state.heldFor = modal;
            state.heldForModal = true;
        } else if (command != nullptr && state.held.empty()) {
            state.heldFor = command;
            state.heldForModal = false;
        }
        if (modal != nullptr || command != nullptr) {
            state.held.push_back(key);
            Trace(what + ": held for " + (modal != nullptr ? "modal " + WindowName(modal) : "command in " + WindowName(command)) +
                  ", keyboard " + WindowName(QGuiApplication::focusWindow()));
            return true;
        }
        // Nothing waits: what is held goes now (or is dropped), and the key follows it.
        SendHeld(sentTo);
        const uint64_t now = InputClockMs();
        while (!state.inFlight.empty() && now - state.inFlight.front() > kSentBackWithinMs) state.inFlight.pop_front();
        if (state.held.empty() && state.inFlight.empty()) {
            Trace(what + ": passed");
            return false;
        }
        Trace(what + ": after " + std::to_string(state.held.size()) + " held, " + std::to_string(state.inFlight.size()) + " on their way");
        // Behind keys on their way, waiting for no window.
        if (state.held.empty()) {
            state.heldFor = nullptr;
            state.heldForModal = false;
        }
        state.held.push_back(key);
        SendHeld(sentTo);
        return true;
    }
};

void InstallTypeAhead() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    void* library = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr || x11->connection() == nullptr || library == nullptr) return;
    auto send = reinterpret_cast<SendEvent>(::dlsym(library, "xcb_send_event"));
    auto flush = reinterpret_cast<Flush>(::dlsym(library, "xcb_flush"));
    if (send == nullptr || flush == nullptr) return;
    TypedKeysState& state = State();
    state.connection = x11->connection();
    state.send = send;
    state.flush = flush;
    static TypeAhead* filter = new TypeAhead;  // lives with the program
    qApp->installNativeEventFilter(filter);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* window) {
        Trace("keyboard to " + WindowName(window));
        SendHeldNow();
    });
}

// Sees the input of every widget and window: what reaches a modal window that has answered is
// dropped, a key acts in no window that the person could not yet have seen when he pressed it,
// and a key press that reaches a window is handled there with the keys typed meanwhile held
// back (TypeAhead).
class KeyGate : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o->isWindowType()) return WindowEvent(static_cast<QWindow*>(o), e);
        if (!o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        switch (e->type()) {
            case QEvent::Show:
            case QEvent::WindowUnblocked:
                if (w->isWindow() && !IsPopup(w)) {
                    State().rules.Covered();
                    TakeKeysFromNow(w);
                    Trace(std::string(e->type() == QEvent::Show ? "shown #" : "unblocked #") + std::to_string(WindowNumber(w)) + " '" +
                          w->windowTitle().toStdString() + "'");
                    if (e->type() == QEvent::Show) {
                        w->setProperty(kAwaitsScreenProperty, true);
                        AnswerLettersAtOnce(w);
                    }
                }
                return false;
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
                if (!TypedKeyReaches(w, static_cast<QKeyEvent*>(e))) {
                    e->accept();  // as a shortcut override too: no shortcut runs for the key
                    return true;
                }
                break;
            default:
                break;
        }
        if (!e->isInputEvent() && e->type() != QEvent::Shortcut) return false;
        if (MessageBoxAnswered(w->window())) return true;
        const WindowRec* rec = FindWindowRec(w->window());
        return rec != nullptr && rec->answered && rec->widget == w->window();
    }

private:
    static bool WindowEvent(QWindow* window, QEvent* e) {
        if (e->type() == QEvent::Expose) {
            // On screen at last: the time of the window's Show was only when it was asked for.
            if (window->isExposed()) OnScreen(WidgetOf(window), "expose");
            return false;
        }
        if (!IsKeyEvent(e)) return false;
        // The window system's key comes to the window first (to the window alone where no widget
        // has the focus): judged there for the widget it goes on to.
        QWidget* top = WidgetOf(window);
        if (top == nullptr) return false;
        QWidget* focus = QApplication::focusWidget();
        QWidget* target = focus != nullptr && focus->window() == top ? focus : top;
        if (!TypedKeyReaches(target, static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
        if (e->type() != QEvent::KeyPress) return false;
        // The press is handled here, its command running until the window's handler returns.
        TypedKeysState& state = State();
        state.handling.emplace_back(window);
        static_cast<QObject*>(window)->event(e);
        state.handling.pop_back();
        if (state.handling.empty()) SendHeldNow();
        return true;
    }
};

}  // namespace

int64_t InputStampToClock(uint64_t stamp) {
    // On the virtual clock the tests stamp their keys with it.
    if (g_clock.Get().IsVirtual()) return int64_t(stamp);
    return int64_t(stamp) - State().stampOffset.Learn(stamp, InputClockMs());
}

int64_t ActingKeysFrom(QWidget* w) {
    const QVariant from = KeyWindow(w)->property(kInputFromProperty);
    return from.isValid() ? from.toLongLong() + kReactionMs : 0;
}

std::string TypedKeysTrace() {
    std::string text;
    for (const std::string& line : State().trace) text += line + "\n";
    return text;
}

void InstallTypedKeys() {
    qApp->installEventFilter(new KeyGate(qApp));
    InstallTypeAhead();
}

}  // namespace plat
