/*
 * Serves the comm unit dialogs by looking up the main frame anew on each request, so no window
 * pointer is kept and a missing frame gives null, FALSE or no action.
 */
#include "ui/CommUnitHostAdapter.h"

#include "commUnit/CommUnitHost.h"
#include "platform/ui/App.h"
#include "ui/ListView.h"
#include "ui/MainFrame.h"

namespace {

class CFrameCommUnitHost : public commUnit::ICommUnitHost {
public:
    CStationList* GetStationList() override {
        CMainFrame* frame = Frame();
        return frame != nullptr ? frame->GetStationList() : nullptr;
    }
    CWnd* GetListView() override { return View(); }
    void UpdateFrameTitle(const CString& prefix) override {
        if (CQelRemoteDTMView* view = View()) view->UpdateFrameTitle(prefix);
    }
    void SetPrintRedundancy(BOOL redundant) override {
        if (CQelRemoteDTMView* view = View()) view->SetRedundancy(redundant);
    }
    BOOL WriteCommandF1(CModulList* station) override {
        CMainFrame* frame = Frame();
        comm::CMainFrameComm* comm = frame != nullptr ? frame->GetComm() : nullptr;
        // The command is written only when both frame and comm object exist; CommandReached then
        // turns its result into the answer.
        return comm != nullptr && comm->CommandReached(comm->WriteKommandoF1(station));
    }

private:
    static CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
    static CQelRemoteDTMView* View() {
        CMainFrame* frame = Frame();
        return frame != nullptr ? frame->GetRightPane() : nullptr;
    }
};

}  // namespace

void ui::InstallCommUnitHost() {
    // Static, because the host is installed by address and must outlive this call.
    static CFrameCommUnitHost host;
    commUnit::g_commUnitHost.Install(&host);
}
