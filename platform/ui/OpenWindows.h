#pragma once
// The windows that wait for a person (message boxes, modal dialogs, file dialogs) register here,
// while they are open, how the program closes them with their safe answer: a question answers
// No or Cancel, a dialog is cancelled, a file dialog chooses nothing. When the program's work
// ends under its caller (the DTM's end), WorkEnded closes every one of them, the newest first;
// their modal loops return as the calls below them unwind.

#include <functional>

#include "platform/base/MessageBox.h"

namespace plat {

class OpenWindow {
public:
    // A message box, or any other window that waits for a person (a dialog, a file dialog).
    enum class Kind { Window, MessageBox };
    // Registers the window's close; while a WorkEnded lives, it runs at once.
    explicit OpenWindow(std::function<void()> close, Kind kind = Kind::Window);
    ~OpenWindow();
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;

private:
    int m_id;
};

// Closes every window registered now, the newest first; a window opened meanwhile is closed too.
void CloseOpenWindows();
// How many are open.
int OpenWindowCount();

// The program's work has ended: made, it closes every open window; while it lives, a window that
// opens is closed at once and a message box answers its safe answer without being shown.
class WorkEnded {
public:
    WorkEnded();
    ~WorkEnded();
    WorkEnded(const WorkEnded&) = delete;
    WorkEnded& operator=(const WorkEnded&) = delete;

private:
    SafeAnswersOnly m_boxes;
};

// The end of the program's work was asked and waits for the work's next step (the device in
// use): no message box waits for a person meanwhile. Made, it answers every open message box
// with its safe answer; while it lives, a message box answers its safe answer without being
// shown (its text goes to the trace). Dialogs stay open: the end itself closes them (WorkEnded).
class NoBoxWaits {
public:
    NoBoxWaits();
    ~NoBoxWaits();
    NoBoxWaits(const NoBoxWaits&) = delete;
    NoBoxWaits& operator=(const NoBoxWaits&) = delete;

private:
    SafeAnswersOnly m_boxes;
};

// Whether the end of the program's work was asked (a NoBoxWaits or a WorkEnded lives): a loop
// over devices stops at its next step.
bool WorkEndAsked();

}  // namespace plat
