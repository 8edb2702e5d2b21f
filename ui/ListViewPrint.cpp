// The list view's part of a print job: the page count of the active station, and which page of
// the printout each page is (the pages themselves are CStationPrint's).

#include "app/App.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "platform/gdi/Dc.h"
#include "platform/ui/Print.h"
#include "ui/ListView.h"

namespace {

// A Modbus comm unit (RTU 7, TCP 11) prints its address pages.
bool IsModbusStation(CModulList* station) {
    const int kind = station->GetHead()->GetTyp() % 100;
    return kind == 7 || kind == 11;
}

}  // namespace

BOOL CQelRemoteDTMView::OnPreparePrinting(CPrintInfo* pInfo) {
    CModulList* station = GetActiveModulList();
    if (station != nullptr && !station->IsEmpty()) {
        station->BuildCfgData();
        // Both counts are made afresh for every job.
        int pages = CountWiringPages(station) + CountParameterPages(station);
        m_nModbusPages = 0;
        if (IsModbusStation(station)) pages += CountModbusPages(station);
        pInfo->SetMaxPage(UINT(pages));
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
    const int rows = CountWiringPages(station);
    if (const CQelRemoteDTMApp* app = GetApp()) SetUserName(app->GetUserName());
    const int parameterPages = GetParameterPageCount();
    const int modbusPages = GetModbusPageCount();
    const int page = m_nCurPage;
    if (page <= rows) {
        PrintWiringPage(pDC, rows, page, station);
    } else if (page <= rows + parameterPages) {
        PrintParameterPage(pDC, rows, page, station);
    } else if (page <= rows + parameterPages + modbusPages) {
        PrintModbusPage(pDC, rows, page, station);
    }
}
