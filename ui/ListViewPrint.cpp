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

namespace {

// The station's background pictures, our own, lying beside the program.
struct BackgroundPicture {
    UINT id;
    const char* file;
    int width;
    int height;
};
constexpr BackgroundPicture kBackgroundSmall{155, "station-background-155.png", 640, 400};
constexpr BackgroundPicture kBackgroundWide{156, "station-background-156.png", 1280, 800};

}  // namespace

void CQelRemoteDTMView::InitBitmap(CDC* pDC) {
    if (m_nBackgroundId != 0 || pDC == nullptr) return;
    m_sizeScreen = CSize(pDC->GetDeviceCaps(HORZRES), pDC->GetDeviceCaps(VERTRES));
    const BackgroundPicture& picture = m_sizeScreen.cx > 640 ? kBackgroundWide : kBackgroundSmall;
    m_nBackgroundId = picture.id;
    m_sizeBackground = CSize(picture.width, picture.height);
    CString dir;
    if (const CQelRemoteDTMApp* app = GetApp()) dir = app->GetProgramDir();
    if (!dir.IsEmpty() && dir.Right(1) != "/") dir += "/";
    m_strBackgroundFile = dir + picture.file;
    TraceMessage(5, nullptr, 0, "CQelRemoteDTMView::InitBitmap: Bildschirmgröße = %d X %d\r\n", int(m_sizeScreen.cx),
                 int(m_sizeScreen.cy));
}

void CQelRemoteDTMView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    // The printout is laid out in 0.1 mm with y growing upward.
    if (pDC->IsPrinting()) {
        pDC->SetMapMode(MM_LOMETRIC);
        return;
    }
    // A device context of the screen gets the background picture at its full size, then a scale
    // of 1920 x 1440 over the device with y growing upward. (The list control paints the view
    // itself; no paint of the view asks for this.)
    CListView::OnPrepareDC(pDC, pInfo);
    InitBitmap(pDC);
    const CRect picture(CPoint(0, 0), m_sizeBackground);
    pDC->DrawImageFile(&picture, m_strBackgroundFile);
    pDC->SetMapMode(MM_ANISOTROPIC);
    pDC->SetWindowExt(1920, 1440);
    pDC->SetViewportExt(m_sizeScreen.cx, 84 - m_sizeScreen.cy);
}

void CQelRemoteDTMView::OnDraw(CDC* pDC) {
    CModulList* station = GetActiveModulList();
    if (!pDC->IsPrinting() || station == nullptr || station->IsEmpty()) return;
    if (const CQelRemoteDTMApp* app = GetApp()) SetUserName(app->GetUserName());
    // The pages the job's count gave.
    const int pages = CountWiringPages(station) + GetParameterPageCount() + GetModbusPageCount();
    if (m_nCurPage >= 1 && m_nCurPage <= pages) PrintPage(pDC, m_nCurPage, station);
}
