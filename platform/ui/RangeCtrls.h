#pragma once
// Controls that hold a position within a range: the spin button (up-down control), which can
// show its position in a buddy window, and the progress bar.

#include "platform/ui/Wnd.h"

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
