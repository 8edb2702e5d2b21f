#pragma once
// The edit control. Single-line edits take ES_PASSWORD, ES_NUMBER (the user may type digits
// only), ES_UPPERCASE/ES_LOWERCASE and the alignment styles; the character limit holds for
// what the user types, not for texts the program sets. Multi-line edits hand out their text
// with CR LF line ends and accept CR LF or LF.

#include "platform/ui/Wnd.h"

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
