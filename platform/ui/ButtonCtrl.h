#pragma once

#include <cstdint>
// Static texts and buttons: the controls that show a caption. A static text shows its text
// without the mnemonic marks (unless SS_NOPREFIX); push buttons, check boxes (two or three
// states), radio buttons and group boxes are all of class "BUTTON", told apart by their BS_
// style. An auto radio button clears the other auto radio buttons of its group, which runs from
// the control with WS_GROUP at or before it to the next control with WS_GROUP.

#include "platform/ui/Wnd.h"

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID = 0xFFFF);
};

// A picture control: a 16 x 16 picture painted in code (0xAARRGGBB row by row, alpha 0
// transparent), stretched over the control, with a tooltip. Class name "QZ_PICTURE".
class CPictureCtrl : public CWnd {
    DECLARE_DYNAMIC(CPictureCtrl)
public:
    static constexpr int kSize = 16;
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetPicture(const uint32_t (&argb)[kSize * kSize]);
    BOOL HasPicture() const;
    void SetToolTip(LPCTSTR lpszText);
    CString GetToolTip() const;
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
