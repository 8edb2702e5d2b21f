#pragma once
// Test support: the test driver tests normally use (plat::g_uiDriver while it lives).
//
// ScriptedUi answers the windows in the order they open
// from queued handlers and reports (through its failure function) a window nobody expected, a
// window its handler left open (which it then closes: cancel, or the default button) and
// handlers never used.
//
//     plat::ScriptedUi ui([](const std::string& m) { ADD_FAILURE() << m; });
//     ui.OnDialog([](plat::DialogDriver& d) {
//         d.SetText(IDC_VALUE, "42");
//         d.Click(IDOK);
//     });
//     ui.AnswerMessageBox(IDYES);
//     EXPECT_EQ(dlg.DoModal(), IDOK);

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/StdDialogs.h"
#include "platform/ui/TestDriver.h"
#include "testing/platform/Failure.h"

namespace plat {

class ScriptedUi : public IUiDriver {
public:
    using FailFunction = plat::FailFunction;

    // The default failure function writes to stderr and aborts.
    explicit ScriptedUi(FailFunction fail = {});
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    ScriptedUi& OnDialog(std::function<void(DialogDriver&)> handler);
    ScriptedUi& OnMessageBox(std::function<void(MessageBoxDriver&)> handler);
    ScriptedUi& AnswerMessageBox(int answer);
    ScriptedUi& OnFileDialog(std::function<void(FileDialogDriver&)> handler);
    ScriptedUi& AnswerFileDialog(const char* path);
    ScriptedUi& CancelFileDialog();
    ScriptedUi& OnPopupMenu(std::function<void(PopupMenuDriver&)> handler);

    // What opened, in order: "dialog <caption>", "message box <text>", "file dialog <title>",
    // "popup menu".
    const std::vector<std::string>& Events() const { return m_events; }
    size_t PendingHandlers() const { return m_steps.size(); }

    void DialogOpened(DialogDriver& dialog) override;
    void MessageBoxOpened(MessageBoxDriver& box) override;
    void FileDialogOpened(FileDialogDriver& dialog) override;
    void PopupMenuOpened(PopupMenuDriver& menu) override;

private:
    enum class Kind { Dialog,
                      MessageBox,
                      FileDialog,
                      PopupMenu };
    struct Step {
        Kind kind;
        std::function<void(DialogDriver&)> dialog;
        std::function<void(MessageBoxDriver&)> box;
        std::function<void(FileDialogDriver&)> file;
        std::function<void(PopupMenuDriver&)> popup;
    };
    bool Next(Kind kind, const std::string& what, Step& step);
    void Fail(const std::string& problem) const;

    FailFunction m_fail;
    ScopedInstall<IUiDriver> m_install{g_uiDriver, this};
    IMessageBoxService* m_previousBoxes = nullptr;
    std::unique_ptr<QtMessageBoxService> m_boxes;
    std::deque<Step> m_steps;
    std::vector<std::string> m_events;
};

// Pictures of a dialog with a tab control for a person: each page is selected as the user does
// and written to "<stem>-<page>.png"; afterwards the page shown before is selected again.
// Answers the paths written (empty when the dialog has no such tab control or a picture failed).
std::vector<std::string> ScreenshotPages(DialogDriver& dialog, int tabId, const std::string& stem);

}  // namespace plat
