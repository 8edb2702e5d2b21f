/*
 * Links documents to the views that show them and carries updates, painting, printing and commands
 * between the two. The link is held on both sides, in the document's list and in the view's back
 * pointer, and AddView, RemoveView and the two destructors keep these in step. A view joins its
 * document while WM_CREATE is handled and leaves it when the view object is destroyed. Painting
 * and the default print step both end in OnDraw. The tree and list views supply a control widget
 * and lend their window handle to an embedded control object.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cerrno>

#include "platform/base/FileIo.h"
#include "platform/ui/Internal.h"
#include "platform/ui/Print.h"

using plat::WindowKind;

// ---- CDocument ----

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::CDocument() = default;

CDocument::~CDocument() {
    // Views can outlive the document, so their back pointers are cleared; otherwise ~CView would
    // call RemoveView on a dead object.
    for (POSITION pos = m_viewList.GetHeadPosition(); pos != nullptr;) {
        static_cast<CView*>(m_viewList.GetNext(pos))->m_pDocument = nullptr;
    }
}

void CDocument::AddView(CView* pView) {
    // A second add is ignored, so a view has one entry and a single RemoveView unlinks it fully.
    if (pView == nullptr || m_viewList.Find(pView) != nullptr) return;
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
    if (POSITION pos = m_viewList.Find(pView)) {
        m_viewList.RemoveAt(pos);
        pView->m_pDocument = nullptr;
    }
}

CView* CDocument::GetNextView(POSITION& rPosition) const { return static_cast<CView*>(m_viewList.GetNext(rPosition)); }

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    for (POSITION pos = m_viewList.GetHeadPosition(); pos != nullptr;) {
        // GetNextView moves pos on before OnUpdate runs, so a view may take itself off the list
        // during its own update.
        CView* view = GetNextView(pos);
        if (view != pSender) view->OnUpdate(pSender, lHint, pHint);
    }
}

void CDocument::SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL) { m_strPathName = lpszPathName; }

BOOL CDocument::OnNewDocument() {
    // The contents go first, so an override of DeleteContents that marks the document modified
    // still ends with a clean flag.
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::DeleteContents() {}

// ---- CView ----

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView() {
    if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // A derived OnCreate has to call this one before it uses the embedded control or GetDocument,
    // because both are set up here.
    if (m_pSharedCtrl != nullptr) m_pSharedCtrl->m_hWnd = m_hWnd;
    auto* context = lpCreateStruct ? static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams) : nullptr;
    // The creation parameter is cast without a check, so a view's creator must pass null or a
    // CCreateContext.
    if (context != nullptr && context->m_pCurrentDoc != nullptr) context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy() {
    if (m_pSharedCtrl != nullptr) m_pSharedCtrl->m_hWnd = nullptr;
}

void CView::OnPaint() {
    CPaintDC dc(this);
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnSetFocus(CWnd*) {
    // The nearest frame above makes this its active view.
    for (CWnd* w = GetParent(); w != nullptr; w = w->GetParent()) {
        // A nonzero answer means that a window took the view, which ends the climb; zero passes
        // the question on to the next parent.
        if (w->SendMessage(plat::kMsgViewFocused, 0, LPARAM(this)) != 0) return;
    }
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

void CView::OnDraw(CDC*) {}
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }
void CView::OnPrepareDC(CDC*, CPrintInfo*) {}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
    if (pInfo == nullptr) return FALSE;
    // Without a dialog the range is the whole document, so an override of OnPreparePrinting must
    // set the page count before it calls this.
    if (pInfo->m_bPreview || pInfo->m_bDirect) {
        pInfo->m_strPrinter = plat::CurrentPrintSetup().printer.c_str();
        pInfo->m_strFile = plat::CurrentPrintSetup().file.c_str();
        pInfo->m_nFromPage = pInfo->GetMinPage();
        pInfo->m_nToPage = pInfo->GetMaxPage();
        return TRUE;
    }
    return plat::RunPrintDialog(this, *pInfo);
}

void CView::OnFilePrint() { PrintJob(FALSE); }
void CView::OnFilePrintDirect() { PrintJob(TRUE); }

void CView::PrintJob(BOOL direct) {
    CPrintInfo info;
    info.m_bDirect = direct;
    // A cancelled dialog ends the job here without a message.
    if (!OnPreparePrinting(&info)) return;
    if (!plat::PrintView(*this, info)) {
        CString text;
        if (plat::PrintsToFile(info) && errno != 0) {
            // The file that could not be written, and why.
            AfxFormatString2(text, plat::IDS_PRINT_FILE_FAILED, info.m_strFile, plat::FileErrorText(errno).c_str());
        } else {
            text.LoadString(plat::IDS_PRINT_FAILED);
        }
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
    }
}

void CView::OnFilePrintPreview() {
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (OnPreparePrinting(&info)) plat::PreviewView(*this, info);
}

void CView::OnFilePrintSetup() { plat::RunPrintSetupDialog(this); }
void CView::OnActivateView(BOOL, CView*, CView*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The view's own handlers come first, so a view can take over a command that its document
    // handles too.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The view object goes with its window, so it must be allocated with new and not be used after
// that.
void CView::PostNcDestroy() { delete this; }

// ---- CTreeView, CListView ----

IMPLEMENT_DYNCREATE(CTreeView, CView)

QWidget* CTreeView::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) {
    return plat::NewTreeWidget(DWORD(cs.style), parentWidget);
}

WindowKind CTreeView::KindOfWindow() const { return WindowKind::Tree; }

IMPLEMENT_DYNCREATE(CListView, CView)

QWidget* CListView::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) {
    return plat::NewListWidget(DWORD(cs.style), parentWidget);
}

WindowKind CListView::KindOfWindow() const { return WindowKind::List; }

BEGIN_MESSAGE_MAP(CListView, CView)
ON_WM_VSCROLL()
ON_WM_HSCROLL()
END_MESSAGE_MAP()

void CListView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) { Scroll(SB_VERT, nSBCode, nPos); }

void CListView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) { Scroll(SB_HORZ, nSBCode, nPos); }

void CListView::Scroll(int nBar, UINT nSBCode, UINT nPos) {
    const int pos = GetScrollPos(nBar);
    // The lower bound of 1 keeps a page step moving when no full row fits. With 12 rows per page,
    // SB_PAGEUP goes from 40 to 28.
    const int page = std::max(1, nBar == SB_VERT ? GetListCtrl().GetCountPerPage() : 10);
    switch (nSBCode) {
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: SetScrollPos(nBar, int(nPos)); break;
        case SB_LINEUP: SetScrollPos(nBar, pos - 1); break;
        case SB_LINEDOWN: SetScrollPos(nBar, pos + 1); break;
        case SB_PAGEUP: SetScrollPos(nBar, pos - page); break;
        case SB_PAGEDOWN: SetScrollPos(nBar, pos + page); break;
        default: break;
    }
}
