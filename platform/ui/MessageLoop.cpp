/*
 * Merges a locked queue of posted messages, a quit flag and the shared timer list with Qt's own
 * event processing. PostMessage fills the queue, PeekQueue picks the next message from the three
 * sources, and DispatchMessage hands it to a timer callback or to SendMessage. The loops alternate
 * between a bounded round of dispatching and a wait that ends on Qt events, posted work or a due
 * timer. Other threads may post messages or a quit and then wake the GUI thread; the timers and
 * the popup list are used without the lock. Taking a quit clears the flag, so an inner loop has to
 * post it again for the loop around it.
 */
#include "platform/ui/MessageLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Wnd.h"

namespace plat {
namespace {

struct Queue {
    std::mutex mutex;  // guards posted, quit and exitCode (PostMessage may come from any thread)
    std::deque<MSG> posted;
    // A flag instead of a queued message, so several quits collapse into one and the last exit
    // code wins.
    bool quit = false;
    int exitCode = 0;
    std::vector<HWND> popups;
};

// Built on first use, so code that runs during static initialisation can already post.
Queue& Q() {
    static Queue queue;
    return queue;
}

bool HaveGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Both bounds zero means no filter; otherwise the range is inclusive. A range of 0 to 5 is
// therefore a real filter.
bool MessageLoopInRange(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool RangeHasInput(UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    // Two closed ranges overlap when each starts no later than the other ends. A filter for
    // WM_TIMER alone meets neither input range, so user input stays with Qt.
    const auto overlaps = [&](UINT a, UINT b) { return first <= b && last >= a; };
    return overlaps(WM_KEYFIRST, WM_KEYLAST) || overlaps(WM_MOUSEFIRST, WM_MOUSELAST);
}

// Set when input reached a window or DispatchMessage handed out a message or timer: what
// starts the application's idle pass (TakeIdleCause).
std::atomic<bool> g_idleCause{true};

// Sees every event Qt delivers on the GUI thread: counts them and notes input.
class EventWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Counts deliveries, not distinct events: an event passed on from a child widget to its
        // parent is counted for both.
        ++delivered;
        // Close is not an input event to Qt, so it needs its own test.
        if (event->isInputEvent() || event->type() == QEvent::Close) g_idleCause = true;
        return QObject::eventFilter(watched, event);
    }
    uint64_t delivered = 0;
};

EventWatch* Watch() {
    // The application owns the watch and deletes it; the QPointer then turns null, and a later
    // application gets a new watch.
    static QPointer<EventWatch> watch;
    if (!watch && QCoreApplication::instance() != nullptr) {
        watch = new EventWatch;
        watch->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watch);
    }
    return watch;
}

// Processes Qt's pending events; the number delivered.
uint64_t ProcessQtEvents(QEventLoop::ProcessEventsFlags flags) {
    if (!HaveGuiThread()) return 0;
    EventWatch* watch = Watch();
    // A difference instead of a reset, because a handler may process events itself: the nested
    // call must not disturb the outer count.
    const uint64_t before = watch->delivered;
    QCoreApplication::processEvents(flags);
    return watch->delivered - before;
}

// The due timer that fires first (for hwnd, any window when nullptr).
Timer* DueTimer(HWND hwnd, uint64_t now) {
    Timer* best = nullptr;
    for (Timer& t : Timers()) {
        // A timer whose due time equals now is due. On equal due times the earlier entry in the
        // list wins.
        if (t.due > now || (hwnd != nullptr && t.hwnd != hwnd)) continue;
        if (best == nullptr || t.due < best->due) best = &t;
    }
    return best;
}

// Looks at posted messages first, then the quit, then timers. Without PM_REMOVE nothing changes,
// so the next look finds the same message again.
bool PeekQueue(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            // The handle -1 selects posted messages that have no window.
            const bool windowMatches = hwnd == nullptr || it->hwnd == hwnd ||
                                       (hwnd == reinterpret_cast<HWND>(-1) && it->hwnd == nullptr);
            if (!windowMatches || !MessageLoopInRange(it->message, first, last)) continue;
            *msg = *it;
            if (remove & PM_REMOVE) q.posted.erase(it);
            return true;
        }
        // The quit passes every window and message filter. It is reached once no posted message
        // matches, even if others still wait.
        if (q.quit) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            msg->wParam = WPARAM(q.exitCode);
            if (remove & PM_REMOVE) q.quit = false;
            return true;
        }
    }
    if (!MessageLoopInRange(WM_TIMER, first, last)) return false;
    const uint64_t now = g_clock.Get().TickMs();
    Timer* t = DueTimer(hwnd == reinterpret_cast<HWND>(-1) ? nullptr : hwnd, now);
    if (t == nullptr) return false;
    *msg = MSG{};
    msg->hwnd = t->hwnd;
    msg->message = WM_TIMER;
    msg->wParam = t->id;
    msg->lParam = LPARAM(t->proc);
    msg->time = DWORD(now);
    // Counted from now, not from the old due time: with an interval of 100, a timer due at 1000
    // but taken at 1350 is next due at 1450.
    if (remove & PM_REMOVE) t->due = now + t->interval;
    return true;
}

// The timer has no handler. Its timeout is just an event that ends the blocking wait in
// WaitForEvents.
QTimer* WakeTimer() {
    static QPointer<QTimer> wake;
    if (!wake && QCoreApplication::instance() != nullptr) {
        wake = new QTimer(QCoreApplication::instance());
        wake->setSingleShot(true);
    }
    return wake;
}

// Waits for Qt events, or until the next timer is due.
void WaitForEvents() {
    // Work that is already waiting must be checked before blocking, since no further Qt event may
    // arrive to announce it.
    if (PostedMessageCount() > 0 || QuitPending()) return;
    const long long due = NextTimerDueIn();
    if (due == 0) return;
    if (!HaveGuiThread()) {
        g_clock.Get().Sleep(10);
        return;
    }
    if (due > 0 && g_clock.Get().IsVirtual()) {
        // Virtual time: what Qt holds now; when it had nothing, on to the timer.
        if (ProcessQtEvents(QEventLoop::AllEvents) == 0 && PostedMessageCount() == 0 && !QuitPending()) {
            // One wait covers at most a minute; callers loop. A timer due in 150000 ms is reached
            // in steps of 60000, 60000 and 30000.
            g_clock.Get().Sleep(uint32_t(std::min<long long>(due, 60000)));
        }
        return;
    }
    if (due > 0) {
        if (QTimer* wake = WakeTimer()) wake->start(int(std::min<long long>(due, 60000)));
    }
    // Installed before the wait, so that input delivered during it counts as an idle cause.
    Watch();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void Dispatch(MSG& msg) {
    // The application sees the message first; when it answers true, the message goes no further.
    if (IApplicationLink* app = g_applicationLink.Installed(); app != nullptr && app->PreTranslateMessage(&msg)) return;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
}

}  // namespace

void WaitForMessages() { WaitForEvents(); }

// Queues an empty call on the application's thread, which makes a blocked event wait return.
void WakeMessageLoop() {
    if (QCoreApplication::instance() != nullptr)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

// Reads and clears in one atomic step, so a cause set meanwhile by another thread is not lost.
bool TakeIdleCause() { return g_idleCause.exchange(false); }

bool DispatchPending() {
    ProcessQtEvents(QEventLoop::AllEvents);
    // Only what is waiting now; messages posted meanwhile are the next round's.
    size_t budget = PostedMessageCount() + Timers().size() + 1;
    MSG msg;
    // With 3 posted messages and 2 timers the round takes at most 6; the extra one leaves room for
    // the quit. Without the limit, a handler that posts to itself would keep the round going
    // forever.
    while (budget-- > 0 && PeekQueue(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            return false;
        }
        Dispatch(msg);
    }
    // A handler may have asked to quit just as the budget ran out, so the flag is checked once
    // more.
    return !QuitPending();
}

void DispatchPendingInput() {
    MSG msg;
    for (const auto& [first, last] : {std::pair<UINT, UINT>{WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST}}) {
        while (PeekMessage(&msg, nullptr, first, last, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

void DispatchPendingPaint() {
    // Qt's paint and expose events run without user input; our own queue is left alone.
    ProcessQtEvents(QEventLoop::ExcludeUserInputEvents);
}

void DiscardPendingMouseInput(HWND hWnd) {
    QWidget* widget = WidgetAs<QWidget>(hWnd);
    // A null receiver would make Qt remove these events for all objects, so a handle without a
    // widget must stop here.
    if (widget == nullptr) return;
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseMove, QEvent::Wheel}) {
        QCoreApplication::removePostedEvents(widget, type);
    }
}

// Unlike DispatchPending, this does not offer the message to the application's
// PreTranslateMessage.
bool DispatchOne() {
    MSG msg{};
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return true;
    if (msg.message == WM_QUIT) {
        PostQuitMessage(int(msg.wParam));
        return false;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return true;
}

bool PumpMessages(DWORD ms) {
    IClock& clock = g_clock.Get();
    const uint64_t end = clock.TickMs() + ms;
    for (;;) {
        if (!DispatchPending()) return false;
        const uint64_t now = clock.TickMs();
        if (now >= end) return true;
        // Sleeps at most 10 ms, and less if the end or a timer is nearer: with 25 ms left and a
        // timer due in 4, it sleeps 4.
        uint64_t step = std::min<uint64_t>(end - now, 10);
        const long long due = NextTimerDueIn();
        if (due > 0) step = std::min<uint64_t>(step, uint64_t(due));
        clock.Sleep(uint32_t(std::max<uint64_t>(step, 1)));
    }
}

PopupScope::PopupScope(HWND popup) : m_popup(popup) { Q().popups.push_back(popup); }

PopupScope::~PopupScope() {
    Queue& q = Q();
    auto it = std::find(q.popups.rbegin(), q.popups.rend(), m_popup);
    // The base of a reverse iterator lies one element further on, so it is advanced first to erase
    // the entry found. Searching from the back removes the newest entry when a window is listed
    // twice.
    if (it != q.popups.rend()) q.popups.erase(std::next(it).base());
}

bool RunModalLoop(const std::function<bool()>& done, HWND popup) {
    const PopupScope scope(popup);
    bool ok = true;
    while (!done()) {
        if (!DispatchPending()) {
            ok = false;
            break;
        }
        // Dispatching may have finished the work; without this second check the loop would wait
        // for an event that may not come. done() is thus asked up to twice a round.
        if (done()) break;
        WaitForEvents();
    }
    return ok;
}

bool QuitPending() {
    std::lock_guard<std::mutex> lock(Q().mutex);
    return Q().quit;
}

int QuitExitCode() {
    std::lock_guard<std::mutex> lock(Q().mutex);
    // Taking the quit leaves the code in place until the next PostQuitMessage or
    // ResetMessageQueue.
    return Q().exitCode;
}

void ResetMessageQueue() {
    Queue& q = Q();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.posted.clear();
        q.quit = false;
        q.exitCode = 0;
    }
    Timers().clear();
}

size_t PostedMessageCount() {
    std::lock_guard<std::mutex> lock(Q().mutex);
    return Q().posted.size();
}

long long NextTimerDueIn() {
    const auto& timers = Timers();
    if (timers.empty()) return -1;
    const uint64_t now = g_clock.Get().TickMs();
    uint64_t next = UINT64_MAX;
    for (const Timer& t : timers) next = std::min(next, t.due);
    // An overdue timer answers 0, which also keeps the unsigned subtraction from wrapping. At 500,
    // timers due at 620 and 700 give 120.
    return next <= now ? 0 : static_cast<long long>(next - now);
}

HWND TopPopup() {
    for (auto it = Q().popups.rbegin(); it != Q().popups.rend(); ++it) {
        // Skips entries whose window is already gone while their scope still lives.
        if (IsWindow(*it)) return *it;
    }
    return nullptr;
}

}  // namespace plat

using plat::Q;

BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (lpMsg == nullptr) return FALSE;
    if (!(wRemoveMsg & PM_NOYIELD)) {
        plat::ProcessQtEvents(plat::RangeHasInput(wMsgFilterMin, wMsgFilterMax)
                                  ? QEventLoop::AllEvents
                                  : QEventLoop::ExcludeUserInputEvents);
    }
    return plat::PeekQueue(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg) ? TRUE : FALSE;
}

BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    if (lpMsg == nullptr) return FALSE;
    for (;;) {
        if (PeekMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE)) {
            return lpMsg->message != WM_QUIT;
        }
        // The wait can end for events that yield no matching message, so the queue is looked at
        // again.
        plat::WaitForEvents();
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* lpMsg) {
    if (lpMsg == nullptr) return 0;
    plat::g_idleCause = true;
    // A timer set with a callback carries it in lParam; it is called directly and the window gets
    // no WM_TIMER.
    if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
        reinterpret_cast<TIMERPROC>(lpMsg->lParam)(lpMsg->hwnd, WM_TIMER, UINT_PTR(lpMsg->wParam), GetTickCount());
        return 0;
    }
    // A message without a window has no receiver here, so a caller's own loop must handle it
    // before dispatching.
    if (lpMsg->hwnd == nullptr) return 0;
    return SendMessage(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUIT && hWnd == nullptr) {
        PostQuitMessage(int(wParam));
        return TRUE;
    }
    const bool gui = plat::HaveGuiThread();
    // The window is checked only on the GUI thread; from another thread TRUE just means that the
    // message was queued.
    if (gui && hWnd != nullptr && !IsWindow(hWnd)) return FALSE;
    MSG msg;
    msg.hwnd = hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    {
        std::lock_guard<std::mutex> lock(Q().mutex);
        Q().posted.push_back(msg);
    }
    // The wake follows the push, so the woken loop finds the message. On the GUI thread the loop
    // checks the queue before it waits.
    if (!gui) plat::WakeMessageLoop();
    return TRUE;
}

BOOL PostThreadMessage(DWORD, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The thread id is ignored: there is one queue, and the message enters it without a window.
    return PostMessage(nullptr, msg, wParam, lParam);
}

DWORD GetCurrentThreadId() { return DWORD(uintptr_t(QThread::currentThreadId())); }

void PostQuitMessage(int nExitCode) {
    {
        std::lock_guard<std::mutex> lock(Q().mutex);
        Q().quit = true;
        Q().exitCode = nExitCode;
    }
    if (!plat::HaveGuiThread()) plat::WakeMessageLoop();
}

void AfxPostQuitMessage(int nExitCode) { PostQuitMessage(nExitCode); }

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}
