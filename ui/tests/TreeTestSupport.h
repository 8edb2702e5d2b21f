#pragma once
// Shared by the tests of the tree view and the system configuration dialog: the application
// started stand-alone (or under a frame) with the stand-in module family, a list view that
// records the tree's selection notifications, the choice dialog answered by the test, and
// helpers that build stations.

#include <QCoreApplication>

#include <functional>
#include <string>
#include <vector>

#include "ui/ModulSelectDlg.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "testing/platform/QtTestEnvironment.h"
#include "testing/platform/ScriptedUi.h"
#include "ui/ChoiceDialog.h"
#include "ui/ListView.h"
#include "ui/tests/AppTestSupport.h"

namespace treetest {

using model::ModulClass;
using qz::testing::CStandInModul;
using qz::testing::ScopedStandInFamilies;

// The list view with the tree's selection notifications written down.
class CRecordingListView : public CQelRemoteDTMView {
    DECLARE_DYNCREATE(CRecordingListView)
public:
    std::vector<ui::TreeSelection> notes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
            if (hdr != nullptr && hdr->code == TVN_SELCHANGED) notes.push_back(*reinterpret_cast<const ui::TreeSelection*>(lParam));
        }
        return CQelRemoteDTMView::WindowProc(message, wParam, lParam);
    }
};

// The choice dialog: records what it was offered and answers the queued choice (empty: Cancel).
class ScriptedChoice : public ui::IChoiceDialog {
public:
    BOOL Choose(CWnd*, const std::vector<CString>& choices, const CString& caption, const CString& label,
                CString& chosen) override {
        offered.push_back(choices);
        captions.push_back(caption.Str() + "|" + label.Str());
        if (answers.empty()) return FALSE;
        const std::string answer = answers.front();
        answers.erase(answers.begin());
        if (answer.empty()) return FALSE;
        chosen = answer.c_str();
        return TRUE;
    }
    static std::vector<int> Numbers(const std::vector<CString>& texts) {
        std::vector<int> numbers;
        for (const CString& t : texts) numbers.push_back(plat::ToInt(t));
        return numbers;
    }

    std::vector<std::string> answers;
    std::vector<std::vector<CString>> offered;
    std::vector<std::string> captions;
    plat::ScopedInstall<ui::IChoiceDialog> install{ui::g_choiceDialog, this};
};

// The module selection answered with the first device of the first class.
inline void PickFirstDevice(plat::DialogDriver& select) {
    select.Select(app::IDC_MODUL_CLASSES, 0);
    select.Select(app::IDC_MODUL_DEVICES, 0);
    select.Click(IDOK);
}

class TreeTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(Start({}, [](shelltest::TestApp&) {
            app::SetMainWindowClasses({RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CRecordingListView), IDR_MAINFRAME});
        }));
        TakeFrame();
        app->SetRunswapEnabled(TRUE);
        Refresh();
    }
    void TearDown() override {
        if (app != nullptr) Exit();
    }
    void TakeFrame() {
        frame = app->Frame();
        ASSERT_NE(frame, nullptr);
        tree = frame->GetLeftPane();
        list = dynamic_cast<CRecordingListView*>(frame->GetRightPane());
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(list, nullptr);
    }

    CStationList& Stations() { return *app->GetDocument()->GetStationList(); }
    // A station at the head of the project: its comm unit with the TAG at the service-bus address.
    CModulList* AddStation(const char* tag, int address, BOOL zun = FALSE, int slotCount = 16) {
        CModulList* station = Stations().AddNewStation();
        POSITION pos = nullptr;
        auto* unit = static_cast<CModul0*>(station->CreateModul(zun ? 8205 : 8105, pos, zun));
        EXPECT_NE(unit, nullptr);
        if (unit != nullptr) {
            unit->SetTagNo(tag);
            unit->SetBackplaneType(zun ? 1 : 4);
            unit->SetSlotCount(slotCount);
        }
        station->SetZun(zun);
        station->SetServiceBusAddress(address);
        return station;
    }
    CStandInModul& AddModul(CModulList& station, int slot, const char* tag, int code = 1101) {
        POSITION pos = nullptr;
        auto* modul = dynamic_cast<CStandInModul*>(station.CreateModul(code, pos, station.IsZun()));
        EXPECT_NE(modul, nullptr);
        modul->SetSlot(slot);
        modul->SetTagNo(tag);
        modul->SetRunswapStatus(0);  // not inserted since the marks were made final
        return *modul;
    }
    void Refresh() { frame->UpdateViews(0); }

    CTreeCtrl& Tree() { return tree->GetTreeCtrl(); }
    HTREEITEM ItemOf(const CObject* object) { return tree->FindItemOfObject(object); }
    void Select(const CObject* object) { Tree().SelectItem(object != nullptr ? ItemOf(object) : Tree().GetRootItem()); }
    int StateOf(HTREEITEM item) { return int(Tree().GetItemState(item, TVIS_STATEIMAGEMASK) >> 12); }
    int PictureOf(HTREEITEM item) {
        int image = -1;
        int selected = -1;
        Tree().GetItemImage(item, image, selected);
        return image;
    }
    // "text [picture/state]" of every item, indented by level.
    std::vector<std::string> Items() {
        std::vector<std::string> lines;
        std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int level) {
            for (; item != nullptr; item = Tree().GetNextSiblingItem(item)) {
                lines.push_back(std::string(size_t(level * 2), ' ') + Tree().GetItemText(item).Str() + " [" +
                                std::to_string(PictureOf(item)) + "/" + std::to_string(StateOf(item)) + "]");
                walk(Tree().GetChildItem(item), level + 1);
            }
        };
        walk(Tree().GetRootItem(), 0);
        return lines;
    }
    LRESULT Command(UINT id) { return tree->SendMessage(WM_COMMAND, id, 0); }
    bool Enabled(UINT id) { return plat::QueryCommandState(tree, id).enabled != FALSE; }
    // The centre of an item, in the tree's client coordinates.
    CPoint PointOf(HTREEITEM item) {
        CRect rect;
        Tree().GetItemRect(item, &rect, FALSE);
        return rect.CenterPoint();
    }
    void Show() {
        frame->UpdateModeDisplay();
        frame->ShowWindow(SW_SHOWNORMAL);
        frame->MoveWindow(0, 0, 1000, 640);
        Tree().Expand(Tree().GetRootItem(), TVE_EXPAND);
        QCoreApplication::processEvents();
    }
    static std::string OutputFile(const char* name) { return (qz::testing::TestOutputDir("ui") / name).string(); }

    ScopedStandInFamilies families{{ModulClass::SwitchAmp2, ModulClass::Counter, ModulClass::TransmitterA}};
    CMainFrame* frame = nullptr;
    CLeftView* tree = nullptr;
    CRecordingListView* list = nullptr;
};

}  // namespace treetest
