#pragma once
// The tab control: a row of captions over a framed display area. Its pages are lists of the
// parent's control ids; the controls stay children of the dialog and are moved into the display
// area, shown and hidden page by page.
//
// A person clicking a caption (or the test driver's Select) gives the tab control the focus
// first, so a field being edited runs its kill-focus check, then sends TCN_SELCHANGING (a
// non-zero answer keeps the page) and TCN_SELCHANGE as WM_NOTIFY. SetCurSel sends nothing, so a
// TCN_SELCHANGE handler may put the previous page back.

#include <vector>

#include "platform/ui/Wnd.h"

constexpr UINT TCN_SELCHANGE = UINT(-551);
constexpr UINT TCN_SELCHANGING = UINT(-552);

class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // The index given to the new caption (at most the number of captions), -1 on failure.
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    CString GetItemText(int nItem) const;
    int GetCurSel() const;                             // -1 when there are no captions
    int SetCurSel(int nItem);                          // the previous selection, -1 for an index out of range
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;  // the caption, in client coordinates
    // bLarger FALSE: the display area of a window rectangle (both in the parent's coordinates);
    // TRUE: the window rectangle around a display area.
    void AdjustRect(BOOL bLarger, LPRECT lpRect) const;

    // ---- pages ----
    // The parent's controls of a page. Their positions now are their arrangement: ShowPage keeps
    // it when it moves the page.
    void SetPageControls(int nPage, const std::vector<int>& controlIds);
    std::vector<int> GetPageControls(int nPage) const;
    // Shows or hides every control of the page. With an anchor (parent client coordinates) the
    // page's first control is put there and every other one at its offset from the first.
    void ShowPage(int nPage, BOOL bShow, const POINT* pAnchor = nullptr);
};
