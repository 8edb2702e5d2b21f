// The list view's part of a print job: the page count of the active station, and which page of
// the printout each page is (the pages themselves are CStationPrint's).

#include "app/App.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "platform/gdi/Dc.h"
#include "platform/ui/Print.h"
#include "ui/ListView.h"

BOOL CQelRemoteDTMView::OnPreparePrinting(CPrintInfo* pInfo) {
    CModulList* station = GetActiveModulList();
    SetPreview(pInfo->m_bPreview);
    if (station != nullptr && !station->IsEmpty()) {
        station->BuildCfgData();
        // The counts are made afresh for every job.
        pInfo->SetMaxPage(UINT(CountDocumentPages(station)));
    }
    const BOOL ok = DoPreparePrinting(pInfo);
    if (!ok) m_nPrintMode = 0;
    return ok;
}

void CQelRemoteDTMView::OnBeginPrinting(CDC*, CPrintInfo* pInfo) { m_nCurPage = int(pInfo->GetFromPage()) - 1; }

void CQelRemoteDTMView::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
    m_nCurPage = int(pInfo->m_nCurPage);
    OnDraw(pDC);
    Invalidate();
}

void CQelRemoteDTMView::OnEndPrinting(CDC*, CPrintInfo*) {
    m_nCurPage = 1;
    m_nPrintMode = 0;
    Invalidate();
}

void CQelRemoteDTMView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    // The printout is laid out in 0.1 mm with y growing upward; the screen shows no picture.
    if (pDC->IsPrinting()) {
        pDC->SetMapMode(MM_LOMETRIC);
    } else {
        CListView::OnPrepareDC(pDC, pInfo);
    }
}

void CQelRemoteDTMView::OnDraw(CDC* pDC) {
    CModulList* station = GetActiveModulList();
    if (!pDC->IsPrinting() || station == nullptr || station->IsEmpty()) return;
    if (const CQelRemoteDTMApp* app = GetApp()) SetUserName(app->GetUserName());
    // The pages the job's count gave.
    const int pages = CountWiringPages(station) + GetParameterPageCount() + GetModbusPageCount();
    if (m_nCurPage >= 1 && m_nCurPage <= pages) PrintPage(pDC, m_nCurPage, station);
}
