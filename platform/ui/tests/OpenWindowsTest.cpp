// The end of the program's work while windows wait for a person: each open one closes with its
// safe answer, never its default, and no box is shown after it.

#include <QTimer>

#include <optional>
#include <vector>

#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/OpenWindows.h"
#include "platform/ui/StdDialogs.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace {

using uitest::UiTest;

const plat::DialogTemplate kQuestionTemplate = {
    4790,
    "Delete Module",
    {0, 0, 160, 60},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::DefPushButton, IDOK, "OK", {20, 40, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {90, 40, 50, 14}},
    },
};
const plat::DialogTemplateRegistration kRegisterQuestion(kQuestionTemplate);

// A dialog whose Cancel the end must use: it counts its calls.
class CountingDlg : public CDialog {
public:
    CountingDlg() : CDialog(4790) {}
    int cancels = 0;

protected:
    void OnCancel() override {
        ++cancels;
        CDialog::OnCancel();
    }
};

// The person looks at each window and answers none; the program's work ends meanwhile.
class EndingDriver : public plat::IUiDriver {
public:
    void DialogOpened(plat::DialogDriver&) override { End(); }
    void FileDialogOpened(plat::FileDialogDriver&) override {}
    void MessageBoxOpened(plat::MessageBoxDriver&) override { End(); }
    void End() {
        ++shown;
        if (!ended) ended.emplace();
    }
    int shown = 0;
    std::optional<plat::WorkEnded> ended;
    plat::ScopedInstall<plat::IUiDriver> install{plat::g_uiDriver, this};
};

class OpenWindowsTest : public UiTest {
protected:
    CWinApp app_{"Station Tool"};
    plat::QtMessageBoxService boxes_;
    plat::ScopedInstall<plat::IMessageBoxService> installBoxes_{plat::g_messageBoxes, boxes_};
};

struct SafeCase {
    UINT type;
    int safe;
};

class SafeAnswerTest : public OpenWindowsTest, public testing::WithParamInterface<SafeCase> {};

// An open box answers its safe answer at the end, whatever its default; a box after the end is
// not shown and answers the same.
TEST_P(SafeAnswerTest, AnOpenBoxAnswersItsSafeAnswerAndNoBoxFollows) {
    EndingDriver driver;
    EXPECT_EQ(MessageBox(nullptr, "Delete the module?", "Question", GetParam().type), GetParam().safe);
    EXPECT_EQ(driver.shown, 1);
    EXPECT_EQ(plat::OpenWindowCount(), 0);
    EXPECT_EQ(AfxMessageBox("Communication Error.", GetParam().type), GetParam().safe);
    EXPECT_EQ(driver.shown, 1) << "no box after the end";
}

INSTANTIATE_TEST_SUITE_P(Types, SafeAnswerTest,
                         testing::Values(SafeCase{MB_OK, IDOK}, SafeCase{MB_OKCANCEL, IDCANCEL},
                                         SafeCase{MB_YESNO | MB_ICONQUESTION, IDNO},
                                         SafeCase{MB_YESNOCANCEL, IDCANCEL}, SafeCase{MB_RETRYCANCEL, IDCANCEL},
                                         SafeCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDABORT}));

// A dialog open at the end is cancelled through its own Cancel.
TEST_F(OpenWindowsTest, AnOpenDialogIsCancelled) {
    EndingDriver driver;
    CountingDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.cancels, 1);
    EXPECT_EQ(plat::OpenWindowCount(), 0);
}

// A file dialog a person has open (no test driver) chooses nothing.
TEST_F(OpenWindowsTest, AnOpenFileDialogChoosesNothing) {
    std::optional<plat::WorkEnded> ended;
    QTimer::singleShot(0, [&] { ended.emplace(); });
    CFileDialog dlg(TRUE, "rsx", nullptr, 0, "Station files (*.rsx)|*.rsx||");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(plat::OpenWindowCount(), 0);
}

// The end asked while the work still runs: an open box answers its safe answer at once and no
// box follows, while the dialog the work runs in stays open for the work to finish.
TEST_F(OpenWindowsTest, WhileTheEndWaitsForTheWorkNoBoxWaitsAndDialogsStay) {
    class Driver : public plat::IUiDriver {
    public:
        void DialogOpened(plat::DialogDriver& dialog) override {
            firstBox = MessageBox(nullptr, "Communication Error.", "Attention", MB_YESNO);
            laterBox = AfxMessageBox("The data couldn't be stored.", MB_YESNO);
            dialogStayed = plat::OpenWindowCount() == 1;
            dialog.Click(IDOK);
        }
        void FileDialogOpened(plat::FileDialogDriver&) override {}
        void MessageBoxOpened(plat::MessageBoxDriver& box) override {
            ++boxesShown;
            // The person does not answer; the end is asked meanwhile. A box still open after it
            // would wait for ever: it takes its default.
            asked.emplace();
            if (box.IsOpen()) box.Press(IDYES);
        }
        int firstBox = 0, laterBox = 0, boxesShown = 0;
        bool dialogStayed = false;
        std::optional<plat::NoBoxWaits> asked;
        plat::ScopedInstall<plat::IUiDriver> install{plat::g_uiDriver, this};
    } driver;
    CountingDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(driver.firstBox, IDNO) << "the safe answer, not the default";
    EXPECT_EQ(driver.laterBox, IDNO);
    EXPECT_EQ(driver.boxesShown, 1) << "no box after the end was asked";
    EXPECT_TRUE(driver.dialogStayed);
    EXPECT_EQ(dlg.cancels, 0);
    EXPECT_EQ(plat::OpenWindowCount(), 0);
}

}  // namespace
