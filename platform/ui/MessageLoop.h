#pragma once
// The message queue of the GUI thread, timers, and the loops that pump messages.
//
// Posted messages wait in one queue in the order they were posted and are dispatched by the
// loops below (CWinApp::Run, modal dialogs and message boxes, PumpMessages, GetMessage and
// PeekMessage loops of callers); Qt's own events (input, painting) are processed by the same
// loops. A message for a window that no longer exists is dropped.
//
// Timers (SetTimer/KillTimer, Wnd.h) run on the clock of platform/base, so tests move them with a
// virtual clock. A timer is due once its interval has passed since it was set or last fired;
// a loop then dispatches one WM_TIMER for it, after the posted messages, and the interval
// starts again from that moment: a timer whose interval passed several times while no loop ran
// fires once. WM_TIMER can also be posted by hand.
//
// Quitting: PostQuitMessage marks the queue; the next loop to look finds WM_QUIT after the
// messages posted before it. GetMessage answers FALSE, CWinApp::Run ends, and the inner loops
// (modal dialogs, message boxes, PumpMessages) stop and leave the quit pending for the outer
// loop. PeekMessage with PM_REMOVE takes the quit away; posting it again is the caller's.
//
// PeekMessage first lets Qt process pending events (painting, and input when the filter asks
// for input messages); it never answers WM_PAINT or input messages itself, since Qt delivers
// those. Its filters select among posted messages, timers and the quit.

#include <functional>

#include "platform/ui/UiTypes.h"

BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Waits (processing Qt events) until a message arrives; FALSE for WM_QUIT.
BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL TranslateMessage(const MSG* lpMsg);
LRESULT DispatchMessage(const MSG* lpMsg);
void PostQuitMessage(int nExitCode);
BOOL PostThreadMessage(DWORD idThread, UINT msg, WPARAM wParam, LPARAM lParam);
DWORD GetCurrentThreadId();
void AfxPostQuitMessage(int nExitCode);

namespace plat {

// Dispatches the posted messages and due timers now waiting, after letting Qt process its
// pending events. FALSE when WM_QUIT was met (it stays pending).
bool DispatchPending();

// Removes one posted message or due timer and dispatches it. FALSE when it was WM_QUIT: the
// quit is posted again and the caller stops waiting. TRUE also when nothing was waiting.
bool DispatchOne();

// Dispatches the mouse and keyboard input now waiting and nothing else: no posted message or
// timer runs, so a routine that calls it from a timer or message handler is not entered again.
void DispatchPendingInput();

// Dispatches the paint work now waiting and nothing else (no input, posted message or timer).
void DispatchPendingPaint();

// Drops the mouse input now waiting for the window (clicks queued while its handler ran).
void DiscardPendingMouseInput(HWND hWnd);

// Waits until Qt has events, a message is posted or a timer is due (without dispatching). On
// the virtual clock it moves the clock on to the next due timer only when Qt has nothing to
// deliver, as the real wait returns after Qt delivered events.
void WaitForMessages();

// Ends a WaitForMessages of the GUI thread from another thread without posting a message (a
// thread's work is over, say); the loop then looks at what it waits for again.
void WakeMessageLoop();

// Whether input (keys, the mouse, the close box) reached a window or a posted message or timer
// was dispatched since the last call, which starts the application's idle pass; the call
// forgets it. Painting and the window system's other events do not count.
bool TakeIdleCause();

// Pumps messages for ms milliseconds of the clock (sleeping in short steps between rounds).
// FALSE as soon as WM_QUIT is met (it stays pending). PumpMessages(0) dispatches what is due.
bool PumpMessages(DWORD ms);

// Runs the loop until done() answers true (TRUE) or WM_QUIT is met (FALSE, the quit stays
// pending). Used by modal dialogs and message boxes. The window, when given, is the popup
// that GetLastActivePopup answers meanwhile.
bool RunModalLoop(const std::function<bool()>& done, HWND popup = nullptr);

// Whether a quit is pending and its exit code.
bool QuitPending();
int QuitExitCode();
// Forgets a pending quit, the posted messages and the timers (tests start from a clean queue).
void ResetMessageQueue();

// Number of posted messages waiting.
size_t PostedMessageCount();
// Milliseconds of the clock until the next timer is due; -1 when there is none.
long long NextTimerDueIn();

// Popups opened by the loops, innermost last.
HWND TopPopup();

// Makes the window the innermost popup for the object's lifetime: a modal dialog is that popup
// from the moment it shows, also while a test driver works it before its loop runs.
class PopupScope {
public:
    explicit PopupScope(HWND popup);
    ~PopupScope();
    PopupScope(const PopupScope&) = delete;
    PopupScope& operator=(const PopupScope&) = delete;

private:
    HWND m_popup;
};

}  // namespace plat
