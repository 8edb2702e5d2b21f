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
    // Registers the window's close; while a WorkEnded lives, it runs at once.
    explicit OpenWindow(std::function<void()> close);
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

}  // namespace plat
