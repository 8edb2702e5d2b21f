// The list view's commands on the active station: the switch between the main window and the
// module-data window, the comm unit's temperature class and PROFIBUS ident number, Complete
// Runswap, Additional settings, the removal of multi-channel modules, the recalculation of the
// channel data in the frame's store, and the commands that stay disabled or do nothing; and the
// update rules of the view's command table.

#include "app/App.h"
#include "ui/ConfigModeDlg.h"
#include "app/Document.h"
#include "commUnit/SmallDialogs.h"
#include "commUnit/StatusDisplay.h"
#include "fdt/FdtModel.h"
#include "model/BkParameter.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/base/Trace.h"
#include "platform/com/ComPtr.h"
#include "ui/DocumentationDlg.h"
#include "ui/LeftView.h"
#include "ui/ListView.h"
#include "ui/MainFrame.h"
#include "ui/MainFrameCommands.h"

namespace {

// String ids for ShowMessage: three are OK/Cancel questions put before anything is changed, while
// 62286 reports a removal that failed.
constexpr UINT IDS_COMPLETE_RUNSWAP = 62280;
constexpr UINT IDS_REMOVE_MULTI_CHANNEL = 62281;
constexpr UINT IDS_REMOVE_MULTI_CHANNEL_FAILED = 62286;
constexpr UINT IDS_RECALCULATE = 62606;

}  // namespace

// The same box as the main window's: every placeholder is filled, also with the number 0.
int CQelRemoteDTMView::ShowMessage(UINT textId, UINT type, UINT icon, UINT captionId, UINT arg1, UINT arg2) {
    return CMainFrame::ShowMessage(textId, type, icon, captionId, arg1, arg2);
}

// Chooses between two commands. Without a project, with an empty one, or with no active station or
// an empty one there is no module data to show, so the new-station command goes to this view;
// otherwise the frame gets the module-data command. The null tests stand first in the condition
// because the IsEmpty calls after them dereference the pointers.
void CQelRemoteDTMView::OnEditModulData() {
    CModulList* station = GetActiveModulList();
    const CStationList* project = GetDocument() != nullptr ? GetDocument()->GetStationList() : nullptr;
    if (project == nullptr || project->IsEmpty() || station == nullptr || station->IsEmpty()) {
        SendMessage(WM_COMMAND, ui::ID_FILE_NEW_STATION);
    } else if (CWnd* frame = GetParentFrame()) {
        frame->SendMessage(WM_COMMAND, ui::ID_SHOW_MODUL_DATA_MENU);
    }
    m_bModulDataWindow = TRUE;
}

// Sets the class first and tests afterwards: the power limits are recomputed for the new class,
// then the budget is checked against them. Any id other than ID_TEMP_CLASS_T6 counts as T4.
void CQelRemoteDTMView::OnTempClass(UINT id) {
    CModulList* station = GetActiveModulList();
    CModul* unit = station != nullptr ? station->GetCommUnit() : nullptr;
    if (unit == nullptr) return;
    const int tClass = id == ID_TEMP_CLASS_T6 ? 1 : 0;
    unit->SetTClass(tClass);
    station->SetPowerLimits(-1);
    const int fits = station->CheckPowerBudget(m_hWnd, nullptr, -1);
    // Only T6 can be refused; for T4 the result of the check is not consulted. On refusal the
    // limits have to be recomputed again, or they would still be those of T6 while the unit says
    // T4. The early return skips the modified flag, the repaint and the write to the frame's
    // store.
    if (tClass == 1 && fits != 1) {
        // The station does not fit at T6: it stays at T4.
        unit->SetTClass(0);
        station->SetPowerLimits(-1);
        return;
    }
    unit->SetModified();
    CRect client;
    GetClientRect(&client);
    // Repaints only a horizontal band of the window. With a client height of 1100 the band starts
    // at 1100 * 5 / 11 = 500 and is (1100 - 500) / 3 = 200 high, so rows 500 to 700 are
    // invalidated.
    const int top = client.top + client.Height() * 5 / 11;
    const CRect band(client.left, top, client.right, top + (client.bottom - top) / 3);
    InvalidateRect(&band);
    const CQelRemoteDTMApp* app = GetApp();
    if (app != nullptr && !app->IsStandalone()) station->DTMWriteTClass();
}

void CQelRemoteDTMView::OnProfibusIdent(UINT id) {
    CModulList* station = GetActiveModulList();
    CModul* unit = station != nullptr ? station->GetCommUnit() : nullptr;
    CBkParameter* bk = unit != nullptr ? unit->GetBkParameter1() : nullptr;
    if (bk == nullptr) return;
    // Two commands share this handler: the 8101 id gives 0x8101, any other id 0x0710.
    bk->SetDpIdent(id == ID_PROFIBUS_IDENT_8101 ? 0x8101 : 0x0710);
    unit->SetModified();
    const CQelRemoteDTMApp* app = GetApp();
    // Under a frame the comm unit alone is written to the store at once; stand-alone the change is
    // only marked by the modified flag.
    if (app != nullptr && !app->IsStandalone()) {
        _bstr_t instance(app->GetInstanceID().GetString());
        unit->DTMWriteModulInDatabase(nullptr, instance, app->GetFdtContext(), 0, 0);
    }
}

void CQelRemoteDTMView::OnCompleteRunswap() {
    CModulList* station = GetActiveModulList();
    if (station == nullptr) return;
    if (ShowMessage(IDS_COMPLETE_RUNSWAP, MB_OKCANCEL, MB_ICONERROR) != IDOK) return;
    BeginWaitCursor();
    station->CommitRunswapMarks();
    EndWaitCursor();
}

void CQelRemoteDTMView::OnRemoveMultiChannel() {
    CModulList* station = GetActiveModulList();
    if (station == nullptr) return;
    if (ShowMessage(IDS_REMOVE_MULTI_CHANNEL, MB_OKCANCEL, MB_ICONERROR) != IDOK) return;
    BeginWaitCursor();
    const HRESULT hr = station->RemoveMultiChannelModules(CModulList::kRemoveMultiChannelOutput);
    // The wait cursor ends before the failure box opens, so the user answers it with the normal
    // cursor.
    EndWaitCursor();
    if (FAILED(hr)) ShowMessage(IDS_REMOVE_MULTI_CHANNEL_FAILED, MB_OK, MB_ICONERROR);
}

void CQelRemoteDTMView::OnRecalculateChannelData() {
    CModulList* station = GetActiveModulList();
    if (station == nullptr) return;
    if (ShowMessage(IDS_RECALCULATE, MB_OKCANCEL, MB_ICONERROR) == IDCANCEL) return;
    CModul* selected = station->GetFirstSelected();
    // The module returned by GetFirstSelected is deselected while the configuration data is
    // written and selected again afterwards, so the user's selection survives the command.
    if (selected != nullptr) selected->SetSelected(FALSE);
    BeginWaitCursor();
    station->DTMWriteCfgData();
    EndWaitCursor();
    if (selected != nullptr) selected->SetSelected(TRUE);
}

// The empty body still counts as a handler: MFC disables menu items for which it finds none.
void CQelRemoteDTMView::OnNothing(UINT) {}

// Fills the application's command context with this view's station, project, list mode and row
// count, then applies the shared rule. There are three outcomes: an undecided command is routed on
// to the next handler, a "keep" leaves the item as it is, and anything else enables or disables
// it.
void CQelRemoteDTMView::OnUpdateViewCommand(CCmdUI* pCmdUI) {
    ui::CommandContext c = ui::AppCommandContext();
    c.station = GetActiveModulList();
    c.project = GetDocument() != nullptr ? GetDocument()->GetStationList() : nullptr;
    c.listMode = m_nListMode;
    c.selectedRows = int(GetListCtrl().GetSelectedCount());
    c.printRedundancy = RedundancyOf(c.station);
    const ui::CommandState state = ui::ListViewCommandState(pCmdUI->m_nID, c);
    if (!state.decided) {
        pCmdUI->ContinueRouting();
    } else if (!state.keep) {
        pCmdUI->Enable(state.enabled);
    }
}

void CQelRemoteDTMView::OnUpdateByFrameRule(CCmdUI* pCmdUI) {
    auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
    if (frame != nullptr) {
        frame->OnUpdateFrameCommand(pCmdUI);
    } else {
        // Without a CMainFrame as parent there is no rule to ask, so the command is disabled.
        pCmdUI->Enable(FALSE);
    }
}

void CQelRemoteDTMView::OnAdditionalSettings() {
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) return;
    const CStationList* project = GetDocument() != nullptr ? GetDocument()->GetStationList() : nullptr;
    // True only when a project exists, which is why the commit loop below can use the project
    // pointer without another test.
    const BOOL marks = project != nullptr && project->HasRunswapMarks();
    const int before = app->IsRunswapEnabled() ? 1 : 0;
    int runswap = before;
    int unused = 0;
    CConfigModeDlg dialog(this, &runswap, &unused, 0, marks);
    if (dialog.DoModal() == IDOK) {
        // Runswap switched off: the stations' marks become final first. A station whose marks
        // the frame's store refused (the station showed why) keeps Runswap on, so that the marks
        // left behind keep their meaning.
        if (runswap == 0 && marks) {
            BeginWaitCursor();
            for (POSITION pos = project->GetHeadPosition(); pos != nullptr;) {
                if (FAILED(project->GetNextModulList(pos)->CommitRunswapMarks())) {
                    // Example: Runswap was 1, the user chose 0 and the second station refuses. The
                    // value goes back to 1, the loop stops and the frame is not told of a change;
                    // the first station's marks are already committed and stay so.
                    runswap = before;
                    break;
                }
            }
            EndWaitCursor();
        }
        app->SetRunswapEnabled(runswap);
        if (runswap != before) {
            if (auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame())) frame->RunswapModeChanged();
        }
    }
    // Runs after Cancel as well.
    if (CQelRemoteDTMDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
}

void CQelRemoteDTMView::OnInsertModul() { SendMessage(WM_COMMAND, ui::ID_FILE_EDIT_STATION); }

void CQelRemoteDTMView::OnNewProject() {
    if (CLeftView* tree = GetLeftView()) tree->SendMessage(WM_COMMAND, ui::ID_FILE_NEW_PROJECT);
}

void CQelRemoteDTMView::OnPollingIntervals() {
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) return;
    // Stand-alone the intervals of timers 3 and 2, under a frame those of frame operation.
    CAppSettings& settings = app->GetSettings();
    const bool standalone = app->IsStandalone() != FALSE;
    // References to the settings of the running mode, so the assignments after the dialog write
    // straight into them. The dialog works on unsigned copies, and Cancel therefore leaves the
    // settings untouched.
    int& valuesMs = standalone ? settings.m_nTimerSaId : settings.m_nTimerDtmId;
    int& statusMs = standalone ? settings.m_nTimerSaStatus : settings.m_nTimerDtmStatus;
    unsigned values = unsigned(valuesMs);
    unsigned status = unsigned(statusMs);
    CPollingTimeDlg dialog(this, &values, &status);
    if (dialog.DoModal() != IDOK) return;
    valuesMs = int(values);
    statusMs = int(status);
}

// Forwards to the overload with explicit arguments, supplying the current operating mode and frame
// application.
bool ui::DpConfigStringAvailable(CModulList* station) {
    const model::IAppState& app = model::g_appState.Get();
    return DpConfigStringAvailable(station, app.IsStandalone(), app.GetFdtApplication());
}

void CQelRemoteDTMView::OnDpConfigString() {
    CModulList* station = GetActiveModulList();
    if (station == nullptr || station->GetHead() == nullptr) return;
    const CBkParameter* record = station->GetHead()->GetBkParameter1();
    if (record == nullptr) return;
    // The configuration data is built before the buffer is fetched, so the dialog gets the bytes
    // and length as they stand after the build.
    station->BuildCfgData();
    int length = 0;
    const BYTE* bytes = record->GetBuffer(length);
    constexpr int IDS_DP_CONFIG_STRING = 62220;  // "Profibus-DP configuration string"
    CShowStringsDlg dialog(this, bytes, length, IDS_DP_CONFIG_STRING, CString());
    dialog.DoModal();
}

void CQelRemoteDTMView::OnDocumentationData() {
    CModulList* station = GetActiveModulList();
    if (station == nullptr) return;
    if (ui::RunDocumentationDialog(GetParentFrame(), station) != IDOK) return;
    // Set before the modules are written: a failed write is only traced, and the documentation
    // still counts as confirmed.
    m_nPrintMode |= 0x10;
    const CQelRemoteDTMApp* app = GetApp();
    if (app != nullptr && !app->IsStandalone()) {
        _bstr_t instance(app->GetInstanceID().GetString());
        const HRESULT hr = station->DTMWriteModifiedModules(instance, 1, 0);
        if (FAILED(hr)) {
            TraceMessage(5, nullptr, 0, "CQelRemoteDTMView::OnDocumentationData: writing the modules failed, hr = %X\r\n",
                         unsigned(hr));
        }
    }
}

void CQelRemoteDTMView::OnPrintPreviewAfterDocumentation() {
    OnDocumentationData();
    if ((m_nPrintMode & 0x10) != 0) CView::OnFilePrintPreview();
}
