// The typed-key rules (TypedKeys.h) and how the layer applies them to Qt's key events: one
// filter sees every key a widget or a window of the window system gets, one state object keeps
// what the rules remember, and on X11 a native filter holds back the keys typed while a command
// still runs or before the modal window it opened has the keyboard.

#include "platform/ui/TypedKeys.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractNativeEventFilter>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QTextEdit>
#include <QVariant>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Internal.h"

namespace plat {

// ---- the rules ----

bool TypedKeyRules::IsRepeat(const TypedKeyEvent& key) {
    if (key.marksEveryRepeat) return key.markedRepeat;
    // Qt marks a repeat by looking ahead for its press, which a busy program may not have
    // received yet: the pair then comes unmarked, but for its stamps.
    bool paired = key.markedRepeat;
    if (key.release) {
        m_lastRelease = {key.key, key.stamp};
    } else {
        paired = paired || (m_lastRelease.key == key.key && key.stamp == m_lastRelease.stamp);
        // Another key pressed between (Shift before a capital of the same letter) parts the two.
        if (!paired) m_lastRelease = {};
    }
    // The keys of a burst come paired alike (a key let go and pressed again in the same
    // millisecond, sent again with their stamps): a pair is a repeat only once its key has been
    // down a repeat's delay. A key whose press was never seen here repeats.
    auto down = m_down.begin();
    while (down != m_down.end() && down->key != key.key) ++down;
    const bool repeat = paired && (down == m_down.end() || key.pressed - down->pressed >= kShortestRepeatDelayMs);
    if (!key.release && !repeat) {
        if (down != m_down.end()) m_down.erase(down);
        constexpr size_t kKeysRemembered = 16;
        if (m_down.size() == kKeysRemembered) m_down.erase(m_down.begin());
        m_down.push_back({key.key, key.pressed});
    }
    return repeat;
}

bool TypedKeyRules::Reaches(const TypedKeyEvent& key) {
    if (key.hidden) return false;
    if (IsRepeat(key)) return m_held.key == key.key && m_held.window == key.window && m_held.coverings == m_coverings;
    if (m_withheld.window == key.window && key.pressed < m_withheld.until) return false;
    bool reaches = true;
    if (!key.movesOrEdits) {
        reaches = key.windowFrom < 0 || key.pressed >= key.windowFrom + kReactionMs;
    }
    if (!key.release) {
        m_held = reaches ? HeldKey{key.key, key.window, m_coverings} : HeldKey{};
        if (!reaches) m_withheld = {key.window, key.windowFrom + kReactionMs};
    }
    return reaches;
}

// ---- the order of keys ----

namespace {
bool IsIn(const std::vector<uint64_t>& windows, uint64_t window);
bool IsShown(const KeyboardNow& now, uint64_t window) { return IsIn(now.shown, window); }
}  // namespace

bool StartsNoCommand(const QueuedKey& key, const KeyboardNow& now) {
    if (key.click) return false;
    if (key.release) return !key.actsOnRelease;
    if (key.movesMenus) return false;
    return key.modifier || (key.text && now.edits);
}

// ---- the keys of the keyboard ----

KeyKind KindOfKey(uint32_t symbol, uint16_t state) {
    constexpr uint32_t kSpace = 0x20, kIsoLock = 0xfe01, kIsoLast = 0xfe13, kDeadFirst = 0xfe50, kDeadLast = 0xfe93,
                       kModeSwitch = 0xff7e, kNumLock = 0xff7f, kKeypadSpace = 0xff80,
                       kKeypadMultiply = 0xffaa, kKeypad9 = 0xffb9, kKeypadEqual = 0xffbd, kShiftL = 0xffe1, kHyperR = 0xffee,
                       kMetaL = 0xffe7, kMetaR = 0xffe8, kAltL = 0xffe9, kAltR = 0xffea, kSelect = 0xff60, kUnicode = 0x1000000;
    KeyKind kind;
    kind.modifier = (symbol >= kShiftL && symbol <= kHyperR) || (symbol >= kIsoLock && symbol <= kIsoLast) || symbol == kModeSwitch ||
                    symbol == kNumLock;
    // Characters: Latin-1 and the other charsets' symbols, the dead keys (they compose one),
    // Unicode's, and the keypad's space, operators, digits and equal sign; not the keypad's
    // Enter, Tab, F1-F4 and moves, nor the other function keys.
    const bool character = (symbol >= kSpace && symbol < kIsoLock) || (symbol >= kDeadFirst && symbol <= kDeadLast) ||
                           symbol >= kUnicode || symbol == kKeypadSpace || (symbol >= kKeypadMultiply && symbol <= kKeypad9) ||
                           symbol == kKeypadEqual;
    kind.text = character && (state & (kControlHeld | kAltHeld | kSuperHeld)) == 0;
    kind.actsOnRelease = symbol == kSpace || symbol == kKeypadSpace || symbol == kSelect || symbol == kAltL || symbol == kAltR ||
                         symbol == kMetaL || symbol == kMetaR;
    switch (symbol) {
        case 0xff51: case 0xff52: case 0xff53: case 0xff54:  // Left, Up, Right, Down
        case 0xff96: case 0xff97: case 0xff98: case 0xff99:  // the keypad's
        case 0xff1b:  // Escape
        case 0xff0d: case 0xff8d:  // Return, the keypad's Enter
        case 0xff67: case 0xffc7:  // the menu key, F10
            kind.movesMenus = true;
            break;
        default:
            kind.movesMenus = !kind.modifier && symbol != 0 && (state & kAltHeld) != 0;
            break;
    }
    return kind;
}

uint32_t SymbolOfKey(uint32_t plain, uint32_t shifted, uint16_t state) {
    constexpr uint32_t kKeypadFirst = 0xff80, kKeypadLast = 0xffbd;
    const bool shift = (state & kShiftHeld) != 0;
    const bool keypad = shifted >= kKeypadFirst && shifted <= kKeypadLast;
    if ((state & kNumLockOn) != 0 && keypad) return shift ? plain : shifted;
    return shift && shifted != 0 ? shifted : plain;
}

namespace {
bool IsIn(const std::vector<uint64_t>& windows, uint64_t window) {
    for (uint64_t w : windows) {
        if (w == window) return true;
    }
    return false;
}
}  // namespace

KeyDecision TypedKeyQueue::Fresh(const QueuedKey& key, const KeyboardNow& now) {
    KeyDecision d;
    if (key.click) {
        // Behind the keys typed before it; with none, as it comes.
        if (!m_inHands && m_onTheWay == 0 && m_held.empty()) {
            d.pass = true;
            return d;
        }
        m_held.push_back(key);
        d.why = "behind the keys before it";
        Next(now, d);
        return d;
    }
    m_lastSentTo = key.window;
    const bool astray = IsIn(now.blocked, key.window);
    // Sent to a window that has left the screen (a menu the key before it closed or left, before
    // the server knew): it goes where the keys before it went, to the window with the keyboard.
    const bool gone = now.keyboard != 0 && key.window != now.keyboard && !IsShown(now, key.window);
    if (!m_inHands && m_onTheWay == 0 && m_held.empty() && now.modalWaiting == 0 && now.commandIn == 0 && !astray && !gone) {
        m_inHands = !StartsNoCommand(key, now);
        d.pass = true;
        return d;
    }
    // A modal window that replaced the one the held keys waited for: they were never its keys.
    if (now.modalWaiting != 0 && m_heldFor != 0 && m_heldFor != now.modalWaiting) DropHeld(d, "their modal window was replaced");
    m_held.push_back(key);
    d.why = m_inHands                 ? "behind the key the toolkit has"
            : m_onTheWay > 0          ? "behind the keys on their way"
            : now.modalWaiting != 0   ? "for the modal window"
            : now.commandIn != 0      ? "while the command runs"
            : astray                  ? "for the modal window over its window"
            : gone                    ? "its window has gone"
                                      : "behind the held keys";
    Next(now, d);
    return d;
}

KeyDecision TypedKeyQueue::Back(const QueuedKey& key, const KeyboardNow& now) {
    KeyDecision d;
    if (m_onTheWay > 0) --m_onTheWay;
    m_inHands = !StartsNoCommand(key, now);
    d.pass = true;
    Next(now, d);
    return d;
}

KeyDecision TypedKeyQueue::Settled(const KeyboardNow& now) {
    KeyDecision d;
    m_inHands = false;
    Next(now, d);
    return d;
}

KeyDecision TypedKeyQueue::Moved(const KeyboardNow& now) {
    KeyDecision d;
    Next(now, d);
    return d;
}

KeyDecision TypedKeyQueue::Lost(const KeyboardNow& now) {
    KeyDecision d;
    m_onTheWay = 0;
    Next(now, d);
    return d;
}

KeyDecision TypedKeyQueue::NotBack(int64_t waitedMs, bool windowLives, const KeyboardNow& now) {
    if (m_onTheWay == 0 || (windowLives && waitedMs < kSentBackBoundMs)) return {};
    return Lost(now);
}

// Drops the held keys; the clicks among them stay, for the windows they were made in.
void TypedKeyQueue::DropHeld(KeyDecision& d, const std::string& why) {
    std::deque<QueuedKey> clicks;
    for (const QueuedKey& key : m_held) {
        if (key.click) {
            clicks.push_back(key);
        } else {
            d.dropped.push_back(key);
        }
    }
    m_held = std::move(clicks);
    m_heldFor = 0;
    d.why = why;
}

// The click first in line goes alone to the window it was made in; one whose window has gone is
// dropped, and what is behind it goes on.
void TypedKeyQueue::NextClick(const KeyboardNow& now, KeyDecision& d) {
    const QueuedKey click = m_held.front();
    m_held.pop_front();
    if (!IsShown(now, click.window)) {
        d.dropped.push_back(click);
        d.why = "no window for it";
        return Next(now, d);
    }
    d.sendTo = click.window;
    d.sent.push_back(click);
    ++m_onTheWay;
}

void TypedKeyQueue::Next(const KeyboardNow& now, KeyDecision& d) {
    if (m_inHands || m_onTheWay > 0 || m_held.empty()) return;
    if (now.modalWaiting != 0) {
        // Keys held for the command that opened it are the modal window's too.
        if (m_heldFor != 0 && m_heldFor != now.modalWaiting) DropHeld(d, "their modal window was replaced");
        if (!m_held.empty()) m_heldFor = now.modalWaiting;
        return;
    }
    if (now.commandIn != 0) return;
    uint64_t to = now.keyboard;
    if (m_heldFor != 0) {
        if (!IsShown(now, m_heldFor)) {
            DropHeld(d, "their modal window has ended");
        } else if (to != 0 && to != m_heldFor) {
            DropHeld(d, "another window has the keyboard");
        } else {
            to = m_heldFor;  // with the keyboard, or no window has it
        }
    }
    // With no window of the program's given the keyboard: where the server sent the key (the
    // modal window over it), or where it sends keys now; a key sent to a window that has gone
    // would never come back.
    while (to == 0 && !m_held.empty() && !m_held.front().click) {
        if (now.modal != 0 && IsIn(now.blocked, m_held.front().window)) {
            to = now.modal;
        } else if (IsShown(now, m_held.front().window)) {
            to = m_held.front().window;
        } else if (IsShown(now, m_lastSentTo)) {
            to = m_lastSentTo;
        } else {
            d.dropped.push_back(m_held.front());
            m_held.pop_front();
            d.why = "no window for it";
        }
    }
    if (m_held.empty()) {
        m_heldFor = 0;
        return;
    }
    if (m_held.front().click) return NextClick(now, d);
    // In order, up to and with the next key that may start a command: the keys behind it wait
    // until the toolkit is done with it (a click goes on its own, to its window).
    d.sendTo = to;
    while (!m_held.empty() && !m_held.front().click) {
        const QueuedKey key = m_held.front();
        m_held.pop_front();
        d.sent.push_back(key);
        ++m_onTheWay;
        if (!StartsNoCommand(key, now)) break;
    }
    if (m_held.empty()) m_heldFor = 0;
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
using QueryExtension = xcb_query_extension_cookie_t (*)(xcb_connection_t*, uint16_t, const char*);
using QueryExtensionReply = xcb_query_extension_reply_t* (*)(xcb_connection_t*, xcb_query_extension_cookie_t, xcb_generic_error_t**);
struct KeySymbols;  // the X library's table of the keyboard's symbols
using KeySymbolsAlloc = KeySymbols* (*)(xcb_connection_t*);
using KeySymbolOf = uint32_t (*)(KeySymbols*, uint8_t, int);

// What the layer remembers of the keys typed: the rules' state, the verdict of the key being
// delivered, the window system's clock, and on X11 the order of keys (TypedKeyQueue).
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

    // X11: the order of keys, and how keys are sent again.
    TypedKeyQueue queue;
    xcb_connection_t* connection = nullptr;
    SendEvent send = nullptr;
    Flush flush = nullptr;
    KeySymbols* symbols = nullptr;
    KeySymbolOf symbolOf = nullptr;
    uint8_t xinput = 0;  // the X input extension's opcode (the toolkit's clicks come through it); 0: none
    QueuedKey inHands;        // the key Qt was given last
    uint64_t sentTo = 0;      // the window keys were sent again to last
    uint64_t given = 0;  // counts the keys given to Qt in its hands: a settling timer's own key
    uint64_t sends = 0;  // counts the sends of held keys: a lost-keys timer's own send

    // The trace (TypedKeysTrace), kept when the switch is set: its last lines, and the file each
    // line also goes to.
    bool tracing = false;
    std::deque<std::string> trace;
    FILE* traceFile = nullptr;
};

// Keys sent again come back from the server at once; where they have not within this time, their
// window is looked for: once it has gone, they are not waited for (nor beyond
// TypedKeyQueue::kSentBackBoundMs while it lives).
constexpr int kSentBackWithinMs = 1000;

TypedKeysState& KeysState() {
    static TypedKeysState state;
    return state;
}

// One line of TypedKeysTrace, stamped with InputClockMs, when the trace is on.
void Trace(const std::string& line) {
    TypedKeysState& state = KeysState();
    if (!state.tracing) return;
    constexpr size_t kTraceLines = 2000;
    if (state.trace.size() == kTraceLines) state.trace.pop_front();
    state.trace.push_back(std::to_string(InputClockMs()) + " " + line);
    if (state.traceFile != nullptr) {
        std::fputs((state.trace.back() + "\n").c_str(), state.traceFile);
        std::fflush(state.traceFile);
    }
}

std::string WindowName(const QWindow* window) {
    if (window == nullptr) return "none";
    return std::to_string(window->winId()) + "'" + window->title().toStdString() + "'";
}

const char* const kInputFromProperty = "qzInputFrom";
const char* const kWindowNumberProperty = "qzKeyWindow";
const char* const kBlockedProperty = "qzBlocked";  // a modal window blocks the window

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
    const uint64_t next = ++KeysState().lastWindowNumber;
    window->setProperty(kWindowNumberProperty, QVariant::fromValue<qulonglong>(next));
    return next;
}

// The window takes keys from now on: it has come on screen, or the modal window over it has
// ended.
void TakeKeysFromNow(QWidget* window) {
    window->setProperty(kInputFromProperty, QVariant::fromValue<qlonglong>(qlonglong(InputClockMs())));
}

// The widget whose text a key that reaches `w` edits, nullptr when it edits none: an edit, a
// spin box, an editable combo box, a grid that starts editing on a key; under a popup (a
// completion list) the widget with the focus.
QWidget* TextTarget(QWidget* w) {
    // A menu's keys choose, or open, close and move between menus, whatever has the focus beneath.
    if (qobject_cast<QMenu*>(w->window()) != nullptr || qobject_cast<QMenuBar*>(w) != nullptr) return nullptr;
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

void SettledAt(const QKeyEvent* key);

// Whether a key a person typed (stamped by the window system) reaches `w`. Made by the program
// (no stamp), it does.
bool TypedKeyReaches(QWidget* w, const QKeyEvent* key) {
    if (key->timestamp() == 0) return true;
    TypedKeysState& state = KeysState();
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
    typed.pressed = InputStampToClock(key->timestamp(), state.stampOffset);
    QWidget* window = KeyWindow(w);
    typed.window = WindowNumber(window);
    typed.movesOrEdits = MovesOrEdits(w, key);
    // A window off screen takes no key: a menu that has closed, a dialog that has ended. A name
    // box's completion list hands the keys on to its box, also while it is closing.
    typed.hidden = !w->window()->isVisible() && (!IsPopup(w->window()) || qobject_cast<QMenu*>(w->window()) != nullptr);
    const QVariant from = window->property(kInputFromProperty);
    typed.windowFrom = from.isValid() ? from.toLongLong() : -1;
    const bool reaches = state.rules.Reaches(typed);
    Trace(std::string(release ? "release " : "press ") + std::to_string(typed.key) + " stamp " + std::to_string(typed.stamp) +
          (typed.markedRepeat ? " marked repeat" : "") + " pressed " + std::to_string(typed.pressed) + " in #" +
          std::to_string(typed.window) + " from " + std::to_string(typed.windowFrom) + (typed.movesOrEdits ? " edits" : "") + (typed.hidden ? " hidden" : "") +
          (reaches ? ": reaches" : ": withheld"));
    last = {release, key->key(), key->timestamp(), key->nativeScanCode(), key->isAutoRepeat(), reaches};
    // A key withheld, or one that moves or edits, starts no command: Qt is done with it here.
    if (!reaches || typed.movesOrEdits) SettledAt(key);
    return reaches;
}

bool IsKeyEvent(const QEvent* e) {
    return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride;
}

// ---- the order of keys (X11) ----

// The program's window of the window system's window `id`, nullptr when none is (any more). Only
// windows already created are asked for their id (asking creates one).
QWindow* OwnWindow(xcb_window_t id) {
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle() != nullptr && xcb_window_t(window->winId()) == id) return window;
    }
    return nullptr;
}

uint64_t XWindowOf(const QWindow* window) { return window != nullptr && window->handle() != nullptr ? uint64_t(window->winId()) : 0; }

// The widget Qt gives a key that comes to the window `top` (any, when nullptr): the keyboard's
// grabber (the menu bar taken by Alt), the popup on screen, else the widget with the focus (in
// `top`, or `top` itself).
QWidget* KeyReceiver(QWidget* top) {
    if (QWidget* grabber = QWidget::keyboardGrabber()) return grabber;
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
    QWidget* focus = QApplication::focusWidget();
    if (top == nullptr || (focus != nullptr && focus->window() == top)) return focus;
    return top;
}

// The modal window on screen that does not have the keyboard yet, nullptr when none waits. Qt
// gives a key to the window it last saw take the keyboard, else to the window the server sent it
// to: the modal window waits while either is another window (blocked).
QWindow* ModalWaiting(uint64_t sentTo) {
    QWindow* modal = QGuiApplication::modalWindow();
    QWindow* focus = QGuiApplication::focusWindow();
    if (modal == nullptr || !modal->isVisible() || QApplication::activePopupWidget() != nullptr) return nullptr;
    const bool waiting = focus != nullptr ? focus != modal : sentTo != XWindowOf(modal);
    return waiting ? modal : nullptr;
}

// The window whose key is being handled while its command runs and nothing else has the
// keyboard, nullptr when none is: keys typed meanwhile wait for the command's end or the window
// it opens.
QWindow* CommandRunning(uint64_t sentTo) {
    const TypedKeysState& state = KeysState();
    if (state.handling.empty() || QApplication::activePopupWidget() != nullptr) return nullptr;
    QWindow* window = state.handling.back();
    if (window == nullptr) return nullptr;
    QWindow* focus = QGuiApplication::focusWindow();
    const bool keyboardThere = focus != nullptr ? focus == window : sentTo == XWindowOf(window);
    return keyboardThere ? window : nullptr;
}

// The program's windows as the order of keys sees them; `sentTo`: where the server sent the last
// key, which tells whether a window waits for the keyboard while the program has none given it.
KeyboardNow KeyboardAsItIs(uint64_t sentTo) {
    KeyboardNow now;
    // A popup with the keyboard (a name box's completion list) belongs to the window it opened from.
    QWindow* keyboard = QGuiApplication::focusWindow();
    if (QWidget* w = WidgetOf(keyboard); w != nullptr && IsPopup(w)) keyboard = KeyWindow(w)->windowHandle();
    now.keyboard = XWindowOf(keyboard);
    now.modalWaiting = XWindowOf(ModalWaiting(sentTo));
    now.commandIn = XWindowOf(CommandRunning(sentTo));
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->isVisible() && window->handle() != nullptr) now.shown.push_back(uint64_t(window->winId()));
    }
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal != nullptr && modal->isVisible()) {
        now.modal = XWindowOf(modal);
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            QWidget* w = WidgetOf(window);
            if (w != nullptr && w->property(kBlockedProperty).toBool()) now.blocked.push_back(XWindowOf(window));
        }
    }
    QWidget* focus = KeyReceiver(nullptr);
    now.edits = focus != nullptr && TextTarget(focus) != nullptr;
    return now;
}

// The key as the order of keys needs it: what it is, from the keyboard's symbols.
QueuedKey Queued(const xcb_key_press_event_t& key) {
    const TypedKeysState& state = KeysState();
    QueuedKey queued;
    queued.release = (key.response_type & 0x7f) == XCB_KEY_RELEASE;
    queued.stamp = key.time;
    queued.window = key.event;
    std::memcpy(queued.raw.data(), &key, sizeof(key));
    uint32_t symbol = 0;
    if (state.symbols != nullptr) {
        symbol = SymbolOfKey(state.symbolOf(state.symbols, key.detail, 0), state.symbolOf(state.symbols, key.detail, 1), key.state);
    }
    const KeyKind kind = KindOfKey(symbol, key.state);
    queued.text = kind.text;
    queued.modifier = kind.modifier;
    queued.actsOnRelease = kind.actsOnRelease;
    queued.movesMenus = kind.movesMenus;
    return queued;
}

std::string KeyName(const QueuedKey& key) {
    const auto* event = reinterpret_cast<const xcb_key_press_event_t*>(key.raw.data());
    return std::string(key.click ? "click " : "") + (key.release ? "release " : "press ") + std::to_string(event->detail) + " stamp " +
           std::to_string(key.stamp);
}

// A pointer button's press or release as the X input extension (version 2) sends it, as xcb hands
// it on (the full sequence number put in at byte 32); the buttons held follow it.
struct XiButtonEvent {
    uint8_t responseType;
    uint8_t extension;
    uint16_t sequence;
    uint32_t length;
    uint16_t eventType;
    uint16_t device;
    uint32_t time;
    uint32_t detail;
    uint32_t root;
    uint32_t event;
    uint32_t child;
    uint32_t fullSequence;
    int32_t rootX, rootY, eventX, eventY;  // 16.16 fixed point
    uint16_t buttonsLength;
    uint16_t valuatorsLength;
    uint16_t source;
    uint8_t pad[2];
    uint32_t flags;
    uint32_t modsBase, modsLatched, modsLocked, modsEffective;
    uint8_t groupBase, groupLatched, groupLocked, groupEffective;
};
constexpr uint16_t kXiButtonPress = 4, kXiButtonRelease = 5;

// A click of the left, middle or right button (not the wheel's steps).
bool IsClickButton(uint32_t button) { return button >= 1 && button <= 3; }

// The click as the order of keys needs it: the window system's own event, to send again as it came.
QueuedKey QueuedClick(const xcb_button_press_event_t& click) {
    QueuedKey queued;
    queued.click = true;
    queued.release = (click.response_type & 0x7f) == XCB_BUTTON_RELEASE;
    queued.stamp = click.time;
    queued.window = click.event;
    static_assert(sizeof(click) == sizeof(QueuedKey::raw));
    std::memcpy(queued.raw.data(), &click, sizeof(click));
    return queued;
}

// The extension's click as the same event of the core protocol, which is sent again through the
// server (an event of the extension cannot be) and which Qt takes as it takes the extension's.
xcb_button_press_event_t CoreClick(const XiButtonEvent& e) {
    xcb_button_press_event_t core{};
    core.response_type = e.eventType == kXiButtonPress ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
    core.detail = uint8_t(e.detail);
    core.time = e.time;
    core.root = e.root;
    core.event = e.event;
    core.child = e.child;
    core.root_x = int16_t(e.rootX >> 16);
    core.root_y = int16_t(e.rootY >> 16);
    core.event_x = int16_t(e.eventX >> 16);
    core.event_y = int16_t(e.eventY >> 16);
    core.state = uint16_t(e.modsEffective & 0xff);
    if (e.buttonsLength > 0) {
        uint32_t held = 0;
        std::memcpy(&held, reinterpret_cast<const char*>(&e) + sizeof(e), sizeof(held));
        for (int button = 1; button <= 5; ++button) {
            if (held & (1u << button)) core.state |= uint16_t(XCB_BUTTON_MASK_1 << (button - 1));
        }
    }
    core.same_screen = 1;
    return core;
}

std::string XWindowName(uint64_t id) {
    QWindow* window = OwnWindow(xcb_window_t(id));
    return window != nullptr ? WindowName(window) : std::to_string(id);
}

void Apply(const KeyDecision& d, const char* after);

// The toolkit is done with the key it was given once the events read with it have been handed
// on (Qt does so before it reads again) and the key's own handling has run or has opened a
// window: a call queued when the key was given runs then.
void SettleLater(uint64_t given) {
    QTimer::singleShot(0, qApp, [given] {
        TypedKeysState& state = KeysState();
        if (state.given != given || !state.queue.InHands()) return;
        Apply(state.queue.Settled(KeyboardAsItIs(state.queue.LastSentTo())), "settled");
    });
}

// A key sent again that is not back in time is not waited for.
void LoseLater(uint64_t sends, int64_t waited = 0) {
    QTimer::singleShot(kSentBackWithinMs, qApp, [sends, waited] {
        TypedKeysState& state = KeysState();
        if (state.sends != sends || !state.queue.OnTheWay()) return;
        const int64_t waitedNow = waited + kSentBackWithinMs;
        const bool lives = OwnWindow(xcb_window_t(state.sentTo)) != nullptr;
        const KeyDecision d = state.queue.NotBack(waitedNow, lives, KeyboardAsItIs(state.queue.LastSentTo()));
        if (state.queue.OnTheWay()) return LoseLater(sends, waitedNow);
        Trace(lives ? "not back in " + std::to_string(waitedNow) + " ms though their window lives: not waited for longer"
                    : std::string("not back: their window has gone"));
        Apply(d, "lost");
    });
}

// Carries out what the order of keys decided about the held keys.
void Apply(const KeyDecision& d, const char* after) {
    TypedKeysState& state = KeysState();
    for (const QueuedKey& key : d.dropped) Trace(std::string("dropped ") + KeyName(key) + " (" + d.why + ")");
    if (d.sent.empty() || state.send == nullptr) return;
    for (const QueuedKey& key : d.sent) {
        xcb_key_press_event_t event;
        static_assert(sizeof(event) == sizeof(QueuedKey::raw));
        std::memcpy(&event, key.raw.data(), sizeof(event));
        if (uint64_t(event.event) != d.sendTo) event.child = XCB_NONE;
        event.event = xcb_window_t(d.sendTo);
        const uint32_t mask = key.click ? (key.release ? XCB_EVENT_MASK_BUTTON_RELEASE : XCB_EVENT_MASK_BUTTON_PRESS)
                                        : (key.release ? XCB_EVENT_MASK_KEY_RELEASE : XCB_EVENT_MASK_KEY_PRESS);
        state.send(state.connection, 0, event.event, mask, reinterpret_cast<const char*>(&event));
        Trace(std::string("sent again ") + KeyName(key) + " to " + XWindowName(d.sendTo) + " (" + after + ")");
    }
    state.flush(state.connection);
    state.sentTo = d.sendTo;
    LoseLater(++state.sends);
}

// Qt is done with the key it was given, `key` (one that starts no command), at once.
void SettledAt(const QKeyEvent* key) {
    TypedKeysState& state = KeysState();
    // The keys of a burst share their stamp: the key is told by its key code too.
    const auto* given = reinterpret_cast<const xcb_key_press_event_t*>(state.inHands.raw.data());
    if (!state.queue.InHands() || state.inHands.stamp != uint32_t(key->timestamp()) ||
        state.inHands.release != (key->type() == QEvent::KeyRelease) || given->detail != key->nativeScanCode()) {
        return;
    }
    ++state.given;  // its queued settling has nothing left to do
    Apply(state.queue.Settled(KeyboardAsItIs(state.queue.LastSentTo())), "starts no command");
}

// Held keys may go now: the keyboard moved or a command ended.
void SendHeldNow(const char* why) {
    TypedKeysState& state = KeysState();
    if (!state.queue.Holds()) return;
    Apply(state.queue.Moved(KeyboardAsItIs(state.queue.LastSentTo())), why);
}

// Gives Qt the keys of the X server one at a time, in the order they were pressed, and holds
// back the keys that come meanwhile (TypedKeyQueue): all keys of a burst come in one read, before
// Qt has handled the first, and the window the first one's command opens would otherwise never
// see the others. A click made meanwhile is held behind them the same way. X11 only; the X
// library's calls are resolved at run time.
class TypeAhead : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        if (kind == XCB_MAP_NOTIFY) {
            const xcb_window_t mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window;
            if (QWindow* window = OwnWindow(mapped)) Trace("mapped " + WindowName(window));
            return false;
        }
        TypedKeysState& state = KeysState();
        if (kind == XCB_GE_GENERIC) {
            const auto& xi = *reinterpret_cast<const XiButtonEvent*>(event);
            // The click comes from the master pointer (Qt's) and from the device it was made on
            // (its own device number as the source): the master's is the one Qt takes.
            if (state.xinput == 0 || xi.extension != state.xinput || (xi.eventType != kXiButtonPress && xi.eventType != kXiButtonRelease) ||
                !IsClickButton(xi.detail) || xi.device == xi.source) {
                return false;
            }
            return Fresh(QueuedClick(CoreClick(xi)));
        }
        if ((kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE) &&
            IsClickButton(reinterpret_cast<const xcb_button_press_event_t*>(event)->detail)) {
            const QueuedKey click = QueuedClick(*reinterpret_cast<const xcb_button_press_event_t*>(event));
            if (event->response_type & 0x80) return Back(click);
            return Fresh(click);
        }
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
        const auto& key = *reinterpret_cast<const xcb_key_press_event_t*>(event);
        const QueuedKey queued = Queued(key);
        if (event->response_type & 0x80) return Back(queued);
        return Fresh(queued);
    }

private:
    // One sent again, back from the server: on to Qt.
    static bool Back(const QueuedKey& queued) {
        TypedKeysState& state = KeysState();
        const KeyDecision d = state.queue.Back(queued, KeyboardAsItIs(queued.click ? state.queue.LastSentTo() : queued.window));
        Trace("x " + KeyName(queued) + " back to " + XWindowName(queued.window) + (state.queue.InHands() ? "" : ", starts no command"));
        if (state.queue.InHands()) {
            state.inHands = queued;
            SettleLater(++state.given);
        }
        Apply(d, "back");
        return false;
    }

    // One fresh from the server: on to Qt, or held (the event is then filtered out).
    static bool Fresh(const QueuedKey& queued) {
        TypedKeysState& state = KeysState();
        const KeyDecision d = state.queue.Fresh(queued, KeyboardAsItIs(queued.click ? state.queue.LastSentTo() : queued.window));
        Trace("x " + KeyName(queued) + " to " + XWindowName(queued.window) +
              (d.pass ? (state.queue.InHands() ? ": passed" : ": passed, starts no command") : ": held " + d.why) + ", keyboard " +
              WindowName(QGuiApplication::focusWindow()));
        if (d.pass && state.queue.InHands()) {
            state.inHands = queued;
            SettleLater(++state.given);
        }
        Apply(d, "fresh");
        return !d.pass;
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
    TypedKeysState& state = KeysState();
    state.connection = x11->connection();
    state.send = send;
    state.flush = flush;
    // Qt reads the pointer's buttons through the input extension where the server has it.
    auto query = reinterpret_cast<QueryExtension>(::dlsym(library, "xcb_query_extension"));
    auto queryReply = reinterpret_cast<QueryExtensionReply>(::dlsym(library, "xcb_query_extension_reply"));
    if (query != nullptr && queryReply != nullptr) {
        const char name[] = "XInputExtension";
        if (xcb_query_extension_reply_t* reply = queryReply(state.connection, query(state.connection, sizeof(name) - 1, name), nullptr)) {
            if (reply->present) state.xinput = reply->major_opcode;
            std::free(reply);
        }
    }
    // The keyboard's symbols tell keys that cannot start a command; without them every key may.
    if (void* symbols = ::dlopen("libxcb-keysyms.so.1", RTLD_NOW | RTLD_LOCAL)) {
        auto alloc = reinterpret_cast<KeySymbolsAlloc>(::dlsym(symbols, "xcb_key_symbols_alloc"));
        state.symbolOf = reinterpret_cast<KeySymbolOf>(::dlsym(symbols, "xcb_key_symbols_get_keysym"));
        if (alloc != nullptr && state.symbolOf != nullptr) state.symbols = alloc(state.connection);
    }
    static TypeAhead* filter = new TypeAhead;  // lives with the program
    qApp->installNativeEventFilter(filter);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* window) {
        Trace("keyboard to " + WindowName(window));
        SendHeldNow("keyboard moved");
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
            case QEvent::WindowBlocked:
                if (w->isWindow()) w->setProperty(kBlockedProperty, true);
                return false;
            case QEvent::Show:
            case QEvent::WindowUnblocked:
                if (e->type() == QEvent::WindowUnblocked) w->setProperty(kBlockedProperty, QVariant());
                if (w->isWindow() && !IsPopup(w)) {
                    KeysState().rules.Covered();
                    TakeKeysFromNow(w);
                    Trace(std::string(e->type() == QEvent::Show ? "shown #" : "unblocked #") + std::to_string(WindowNumber(w)) + " '" +
                          w->windowTitle().toStdString() + "'");
                    if (e->type() == QEvent::Show) AnswerLettersAtOnce(w);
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
        if (!IsKeyEvent(e)) return false;
        // The window system's key comes to the window first (to the window alone where no widget
        // has the focus): judged there for the widget it goes on to.
        QWidget* top = WidgetOf(window);
        if (top == nullptr) return false;
        // Judged for the widget Qt gives it to: a popup on screen takes the keys that come to any
        // window (to a menu that has closed, the menu the keys before led to).
        QWidget* target = KeyReceiver(top);
        if (!TypedKeyReaches(target, static_cast<QKeyEvent*>(e))) {
            e->accept();
            return true;
        }
        if (e->type() != QEvent::KeyPress) return false;
        // The press is handled here, its command running until the window's handler returns.
        const Handling handling(window);
        static_cast<QObject*>(window)->event(e);
        return true;
    }

    // A key press on the stack of presses being handled while its window's handler runs, also
    // when the handler leaves by an exception: its command has ended then too.
    class Handling {
    public:
        explicit Handling(QWindow* window) { KeysState().handling.emplace_back(window); }
        ~Handling() {
            TypedKeysState& state = KeysState();
            state.handling.pop_back();
            if (!state.handling.empty()) return;
            try {
                SendHeldNow("command ended");
            } catch (...) {
                // The held keys go with the next key or move of the keyboard.
            }
        }
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;
    };
};

}  // namespace

int64_t InputStampToClock(uint64_t stamp, InputStampOffset& offset) {
    // On the virtual clock the tests stamp their input with it.
    if (g_clock.Get().IsVirtual()) return int64_t(stamp);
    return int64_t(stamp) - offset.Learn(stamp, InputClockMs());
}

int64_t InputStampToClock(uint64_t stamp) { return InputStampToClock(stamp, KeysState().stampOffset); }

const InputStampOffset& KeysStampOffset() { return KeysState().stampOffset; }

int64_t ActingKeysFrom(QWidget* w) {
    const QVariant from = KeyWindow(w)->property(kInputFromProperty);
    return from.isValid() ? from.toLongLong() + kReactionMs : 0;
}

std::string TypedKeysTrace() {
    std::string text;
    for (const std::string& line : KeysState().trace) text += line + "\n";
    return text;
}

void TraceInput(const std::string& line) { Trace(line); }

void InstallTypedKeys() {
    // The trace is kept when QZ_KEY_TRACE is set: "1" keeps its last lines for TypedKeysTrace, a
    // file's name also appends every line to that file (as the tests of the programs read it).
    TypedKeysState& state = KeysState();
    const char* trace = std::getenv("QZ_KEY_TRACE");
    if (trace != nullptr && *trace != '\0' && !state.tracing) {
        state.tracing = true;
        if (std::string(trace) != "1") {
            const int fd = ::open(trace, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) state.traceFile = ::fdopen(fd, "a");
        }
    }
    qApp->installEventFilter(new KeyGate(qApp));
    InstallTypeAhead();
}

}  // namespace plat
