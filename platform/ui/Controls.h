#pragma once
// The standard controls: static text, button (push button, check box, radio button, group
// box), edit, combo box, list box, spin button and progress bar, with the members callers use.
//
// Notifications go to the parent as WM_COMMAND (or WM_NOTIFY for the spin button) as the user
// works the control: EN_CHANGE (also when the program sets the text of a single-line edit),
// EN_SETFOCUS/EN_KILLFOCUS, BN_CLICKED, CBN_SELCHANGE, CBN_EDITCHANGE, CBN_SETFOCUS/
// CBN_KILLFOCUS, LBN_SELCHANGE, LBN_DBLCLK, LBN_SETFOCUS/LBN_KILLFOCUS, UDN_DELTAPOS. Changes
// the program makes through these members send no selection notifications (as with the
// platform's controls). List boxes notify whether or not they have LBS_NOTIFY.
//
// List box tab stops: a tab in an item's text moves on to the next tab stop. Stops are in
// dialog template units (a quarter of the list box font's average character width); without
// SetTabStops they lie every 32 units. SetTabStops works with or without LBS_USETABSTOPS.
//
// Multi-line edits hand out their text with CR LF line ends and accept CR LF or LF.

#include <vector>

#include "platform/ui/Wnd.h"

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID = 0xFFFF);
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetCheck() const;  // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE
    void SetCheck(int nCheck);
    UINT GetButtonStyle() const;
    // BS_DEFPUSHBUTTON or BS_PUSHBUTTON on a push button makes it the default button or not.
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Character positions; SetSel(0, -1) selects all, SetSel(-1) removes the selection.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
    DWORD GetSel() const;  // start in the low word, end in the high word
    void GetSel(int& nStartChar, int& nEndChar) const;
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    // Characters the user may enter (0: no limit of ours).
    void LimitText(int nChars = 0);
    void SetLimitText(UINT nMax) { LimitText(int(nMax)); }
    UINT GetLimitText() const;
    int GetLineCount() const;
    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
};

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
};

class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // The up arrow moves towards nUpper. The range starts as 100 (lower) to 0 (upper).
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void SetRange32(int nLower, int nUpper);
    DWORD GetRange() const;  // upper in the low word, lower in the high word
    void GetRange(int& lower, int& upper) const { GetRange32(lower, upper); }
    void GetRange32(int& lower, int& upper) const;
    int SetPos(int nPos);  // the previous position; with UDS_SETBUDDYINT the buddy shows it
    // The position; with UDS_SETBUDDYINT taken from the buddy's text when it holds a number.
    int GetPos() const;
    int SetPos32(int nPos) { return SetPos(nPos); }
    int GetPos32() const { return GetPos(); }
    CWnd* SetBuddy(CWnd* pWndBuddy);
    CWnd* GetBuddy() const;
    int SetBase(int nBase);
    int GetBase() const;
};

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    int SetPos(int nPos);  // the previous position; clamped to the range
    int GetPos() const;
    int OffsetPos(int nPos);
    int SetStep(int nStep);  // the previous step (10 at first)
    // Advances by the step; past the upper end it starts again at the lower end.
    int StepIt();
};

namespace plat {

// Average character width and height of a font as the dialog units use them, in pixels.
struct DialogBaseUnits {
    int cx = 6;
    int cy = 13;
};
DialogBaseUnits BaseUnitsOf(HWND hwnd);

// Pixel offsets where the texts between the tabs of a list box item start (the first is 0).
std::vector<int> ListBoxTabColumns(HWND listBox, const char* text);

}  // namespace plat
