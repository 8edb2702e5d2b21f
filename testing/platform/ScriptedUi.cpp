/*
 * Matches the windows a program opens with a queue of steps, each holding a handler for one kind
 * of window. The On and Answer methods append steps; the Opened callbacks take the front one
 * through Next, run it and then deal with a dialog or box that is still waiting. Steps must be
 * queued in the order the windows will open, since Next looks no further than the front.
 */
#include "testing/platform/ScriptedUi.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

ScriptedUi::ScriptedUi(FailFunction fail) : m_fail(std::move(fail)) {
    // A service that is already installed, such as ScriptedMessageBoxes, stays in charge; m_boxes
    // is then null and the destructor puts nothing back.
    if (g_messageBoxes.Installed() == nullptr) {
        m_boxes = std::make_unique<QtMessageBoxService>();
        m_previousBoxes = g_messageBoxes.Install(m_boxes.get());
    }
}

ScriptedUi::~ScriptedUi() {
    // If another service has taken the place of m_boxes since, it is left installed.
    if (m_boxes && g_messageBoxes.Installed() == m_boxes.get()) g_messageBoxes.Install(m_previousBoxes);
    if (!m_steps.empty()) Fail(std::to_string(m_steps.size()) + " scripted window handler(s) were never used");
}

ScriptedUi& ScriptedUi::OnDialog(std::function<void(DialogDriver&)> handler) {
    m_steps.push_back(Step{Kind::Dialog, std::move(handler), {}, {}, {}});
    return *this;
}

ScriptedUi& ScriptedUi::OnMessageBox(std::function<void(MessageBoxDriver&)> handler) {
    m_steps.push_back(Step{Kind::MessageBox, {}, std::move(handler), {}, {}});
    return *this;
}

ScriptedUi& ScriptedUi::AnswerMessageBox(int answer) {
    return OnMessageBox([answer](MessageBoxDriver& box) { box.Press(answer); });
}

ScriptedUi& ScriptedUi::OnFileDialog(std::function<void(FileDialogDriver&)> handler) {
    m_steps.push_back(Step{Kind::FileDialog, {}, {}, std::move(handler), {}});
    return *this;
}

ScriptedUi& ScriptedUi::AnswerFileDialog(const char* path) {
    // The handler runs later, when the caller's buffer may be gone, so it holds its own copy; null
    // becomes an empty path.
    const std::string p = path ? path : "";
    return OnFileDialog([p](FileDialogDriver& d) { d.Answer(p.c_str()); });
}

ScriptedUi& ScriptedUi::CancelFileDialog() {
    return OnFileDialog([](FileDialogDriver& d) { d.Cancel(); });
}

ScriptedUi& ScriptedUi::OnPopupMenu(std::function<void(PopupMenuDriver&)> handler) {
    Step step{Kind::PopupMenu, {}, {}, {}, {}};
    step.popup = std::move(handler);
    m_steps.push_back(std::move(step));
    return *this;
}

void ScriptedUi::PopupMenuOpened(PopupMenuDriver& menu) {
    Step step;
    if (Next(Kind::PopupMenu, "popup menu", step) && step.popup) step.popup(menu);
}

bool ScriptedUi::Next(Kind kind, const std::string& what, Step& step) {
    m_events.push_back(what);
    if (m_steps.empty()) {
        Fail("unexpected " + what + ": no handler was queued");
        return false;
    }
    // The step stays queued on a mismatch: with a message box handler in front, a stray dialog is
    // reported and the box after it still finds its handler.
    if (m_steps.front().kind != kind) {
        Fail("unexpected " + what + ": the next handler is for another kind of window");
        return false;
    }
    // Taken off the queue before the handler runs, so a window opened from within that handler
    // gets the following step.
    step = std::move(m_steps.front());
    m_steps.pop_front();
    return true;
}

void ScriptedUi::DialogOpened(DialogDriver& dialog) {
    Step step;
    const std::string what = "dialog " + dialog.Caption().Str();
    if (Next(Kind::Dialog, what, step) && step.dialog) step.dialog(dialog);
    // Reached without a matching handler too, so an unexpected dialog is closed and does not keep
    // the test waiting.
    if (dialog.IsOpen() && !dialog.LeftToKeyboard()) {
        Fail(what + " was left open; it is cancelled");
        dialog.Close();
    }
}

void ScriptedUi::MessageBoxOpened(MessageBoxDriver& box) {
    Step step;
    const std::string what = "message box " + box.Request().text.Str();
    if (Next(Kind::MessageBox, what, step) && step.box) step.box(box);
    if (box.IsOpen() && !box.LeftToKeyboard()) {
        Fail(what + " was left open; its default button is pressed");
        box.Press(box.DefaultButton());
    }
}

void ScriptedUi::FileDialogOpened(FileDialogDriver& dialog) {
    Step step;
    const std::string what = "file dialog " + dialog.Request().title.Str();
    if (Next(Kind::FileDialog, what, step) && step.file) step.file(dialog);
    if (!dialog.Answered() && !dialog.Shows()) {
        Fail(what + " was not answered; it is cancelled");
        dialog.Cancel();
    }
}

void ScriptedUi::Fail(const std::string& problem) const { ReportFailure(m_fail, "ScriptedUi", problem); }

std::vector<std::string> ScreenshotPages(DialogDriver& dialog, int tabId, const std::string& stem) {
    std::vector<std::string> paths;
    const int shown = dialog.Selection(tabId);
    const size_t pages = dialog.Items(tabId).size();
    for (size_t page = 0; page < pages; ++page) {
        dialog.Select(tabId, int(page));
        const std::string path = stem + "-" + std::to_string(page) + ".png";
        // The selection is read back because a page that did not change would be pictured under
        // the wrong number.
        if (dialog.Selection(tabId) != int(page) || !dialog.Screenshot(path)) return {};
        paths.push_back(path);
    }
    if (shown >= 0) dialog.Select(tabId, shown);
    return paths;
}

}  // namespace plat
