// CMainFrame as the DTM object sees it (app::IDtmWindow): the list view as the target of the
// frame application's commands, the station picture's comm-unit data, the title and the
// observation of the station.

#include "app/App.h"
#include "model/Modul.h"
#include "platform/base/Trace.h"
#include "ui/ListView.h"
#include "ui/MainFrame.h"

CWnd* CMainFrame::GetListViewWnd() { return GetRightPane(); }

// The station text import of the list view (an empty path imports nothing and succeeds).
HRESULT CMainFrame::ImportStation(const CString& path) {
    if (path.IsEmpty()) return S_OK;
    CQelRemoteDTMView* list = GetRightPane();
    if (list == nullptr) {
        TraceMessage(5, nullptr, 0, "CMainFrame::ImportStation: no list view for %s\r\n", path.GetString());
        return E_FAIL;
    }
    return list->ImportStation(path);
}

void CMainFrame::SetStationDrawing(BOOL zun, int redundancy, int powerSupplyType) {
    m_stationDrawing = {zun ? TRUE : FALSE, redundancy, powerSupplyType};
    if (CQelRemoteDTMView* list = GetRightPane()) {
        list->SetZun(zun);
        list->SetRedundancy(redundancy);
        list->Invalidate();
    }
}

void CMainFrame::SetDtmTitle(const CString& title) { SetWindowText(title); }

void CMainFrame::StartObservation(CModulList* station) {
    if (m_pOnline != nullptr) m_pOnline->JoinOnline(station, 1000, 2000, 3000);
}

BOOL CMainFrame::IsModulDataMenu() { return m_pModulDataMenu != nullptr && GetMenu() == m_pModulDataMenu.get(); }

void CMainFrame::SelectModulRow(const CModul* modul) {
    CQelRemoteDTMView* view = GetRightPane();
    if (view == nullptr || modul == nullptr) return;
    CListCtrl& list = view->GetListCtrl();
    int row = -1;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        if (reinterpret_cast<const CObject*>(list.GetItemData(i)) == modul) row = i;
    }
    if (row < 0) return;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        list.SetItemState(i, i == row ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
}
