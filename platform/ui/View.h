#pragma once
// Documents and views: CDocument, CView, and the tree and list views over the controls of
// TreeListCtrls.h. CTreeView and CListView receive their own control's notifications through
// ON_NOTIFY_REFLECT.

#include "platform/ui/TreeListCtrls.h"

class CDocument;
class CFrameWnd;
class CPrintInfo;
class CView;

// What a frame creates its views with.
class CCreateContext {
public:
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
    CView* GetNextView(POSITION& rPosition) const;
    // Calls OnUpdate of every view but the sender.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
    virtual BOOL OnNewDocument();
    virtual void DeleteContents();

private:
    CObList m_viewList;
    BOOL m_bModified = FALSE;
    CString m_strTitle;
    CString m_strPathName;
};

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    virtual void OnDraw(CDC* pDC);
    virtual void OnInitialUpdate();                                       // calls OnUpdate(nullptr, 0, nullptr)
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);  // invalidates
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);

    // Printing (Print.h): OnPreparePrinting sets the page count and calls DoPreparePrinting (the
    // print dialog; FALSE when it was cancelled); then OnBeginPrinting, per page OnPrepareDC and
    // OnPrint (by default OnDraw), and OnEndPrinting.
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
    BOOL DoPreparePrinting(CPrintInfo* pInfo);
    // The handlers a view maps to ID_FILE_PRINT, ID_FILE_PRINT_DIRECT (no dialog: the printer
    // of the setup), ID_FILE_PRINT_PREVIEW and ID_FILE_PRINT_SETUP.
    afx_msg void OnFilePrint();
    afx_msg void OnFilePrintDirect();
    afx_msg void OnFilePrintPreview();
    afx_msg void OnFilePrintSetup();
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void PrintJob(BOOL direct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
    void PostNcDestroy() override;

    CDocument* m_pDocument = nullptr;
    // A view whose window is a control (tree, list) reaches it through this object, which
    // shares the view's handle while the window exists.
    CWnd* m_pSharedCtrl = nullptr;
    friend class CDocument;

    DECLARE_MESSAGE_MAP()
};

class CTreeView : public CView {
    DECLARE_DYNCREATE(CTreeView)
public:
    CTreeView() { m_pSharedCtrl = &m_tree; }
    CTreeCtrl& GetTreeCtrl() const { return m_tree; }

protected:
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    plat::WindowKind KindOfWindow() const override;

private:
    mutable CTreeCtrl m_tree;
};

class CListView : public CView {
    DECLARE_DYNCREATE(CListView)
public:
    CListView() { m_pSharedCtrl = &m_list; }
    CListCtrl& GetListCtrl() const { return m_list; }

protected:
    // Scroll messages move the list: to the thumb position, by a row or by a page.
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void Scroll(int nBar, UINT nSBCode, UINT nPos);
    DECLARE_MESSAGE_MAP()
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    plat::WindowKind KindOfWindow() const override;

private:
    mutable CListCtrl m_list;
};
