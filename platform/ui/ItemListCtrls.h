#pragma once
// List boxes and combo boxes: the controls that hold a list of texts, each with a number of the
// caller's (item data). Both sort their items with LBS_SORT or CBS_SORT (case-insensitive) and
// search them the same way; their members share one implementation.
//
// List box tab stops: a tab in an item's text moves on to the next tab stop. Stops are in
// dialog template units (a quarter of the list box font's average character width); without
// SetTabStops they lie every 32 units. SetTabStops works with or without LBS_USETABSTOPS.

#include <vector>

#include "platform/ui/Wnd.h"

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCount() const;
    int GetCurSel() const;                             // CB_ERR when nothing is selected
    int SetCurSel(int nSelect);                        // -1 clears the selection; CB_ERR for a bad index (and -1)
    int AddString(LPCTSTR lpszString);                 // sorted with CBS_SORT
    int InsertString(int nIndex, LPCTSTR lpszString);  // -1: at the end
    int DeleteString(UINT nIndex);                     // items left, or CB_ERR
    void ResetContent();
    int GetLBText(int nIndex, LPTSTR lpszText) const;
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const;
    // Prefix search (case-insensitive) after nStartAfter (-1: from the start), wrapping round.
    int FindString(int nStartAfter, LPCTSTR lpszString) const;
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCTSTR lpszString);
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    DWORD_PTR GetItemData(int nIndex) const;
    BOOL LimitText(int nMaxChars);
    void ShowDropDown(BOOL bShowIt = TRUE);
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCount() const;
    int GetCurSel() const;                           // LB_ERR when nothing is selected
    int SetCurSel(int nSelect);                      // -1 clears the selection
    int AddString(LPCTSTR lpszItem);                 // sorted with LBS_SORT
    int InsertString(int nIndex, LPCTSTR lpszItem);  // -1: at the end
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetText(int nIndex, LPTSTR lpszBuffer) const;
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const;
    int FindString(int nStartAfter, LPCTSTR lpszItem) const;
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
    int SelectString(int nStartAfter, LPCTSTR lpszItem);
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    DWORD_PTR GetItemData(int nIndex) const;
    void SetTabStops();                       // every 32 dialog units
    BOOL SetTabStops(const int& cxEachStop);  // every cxEachStop dialog units
    BOOL SetTabStops(int nTabStops, const int* rgTabStops);
    // Multiple selection (LBS_MULTIPLESEL, LBS_EXTENDEDSEL).
    int GetSelCount() const;
    int GetSelItems(int nMaxItems, int* rgIndex) const;
    int SetSel(int nIndex, BOOL bSelect = TRUE);  // -1: all items
    int GetSel(int nIndex) const;
    int GetTopIndex() const;
    int SetTopIndex(int nIndex);
    // The item's rectangle in client coordinates; LB_ERR for an index out of range.
    int GetItemRect(int nIndex, LPRECT lpRect) const;

    // Owner-drawn list boxes (LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE): each item is drawn by
    // DrawItem when it is painted; MeasureItem may change the proposed height (one text line).
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
};

namespace plat {

// Pixel offsets where the texts between the tabs of a list box item start (the first is 0).
std::vector<int> ListBoxTabColumns(HWND listBox, const char* text);

}  // namespace plat
