#pragma once
// The IP address control: four fields of 0 to 255 (or the range SetFieldRange gives a field).
//
// As the user types, EN_CHANGE goes to the parent (WM_COMMAND). When the user finishes a field
// (types its third digit or a dot, moves to another field or leaves the control) its value is
// clamped into the field's range and, when it differs from what the field held before,
// IPN_FIELDCHANGED goes to the parent (WM_NOTIFY with NMIPADDRESS). The parent may put another
// value into iValue, which the field then shows, or set the address itself. Changes the program
// makes (SetAddress, ClearAddress, SetWindowText "a.b.c.d") send no notifications.
//
// The window text is the four fields joined by dots, a blank field as nothing.

#include "platform/ui/Wnd.h"

class CDataExchange;

constexpr UINT IPN_FIELDCHANGED = UINT(-860);

struct NMIPADDRESS {
    NMHDR hdr;
    int iField = 0;  // 0 to 3, left to right
    int iValue = 0;  // the field's value, -1 when it is blank
};
typedef NMIPADDRESS* LPNMIPADDRESS;

// An address as one number: the first field in the high byte.
constexpr DWORD MAKEIPADDRESS(BYTE b1, BYTE b2, BYTE b3, BYTE b4) {
    return (DWORD(b1) << 24) | (DWORD(b2) << 16) | (DWORD(b3) << 8) | DWORD(b4);
}
constexpr BYTE FIRST_IPADDRESS(DWORD x) { return BYTE(x >> 24); }
constexpr BYTE SECOND_IPADDRESS(DWORD x) { return BYTE(x >> 16); }
constexpr BYTE THIRD_IPADDRESS(DWORD x) { return BYTE(x >> 8); }
constexpr BYTE FOURTH_IPADDRESS(DWORD x) { return BYTE(x); }

class CIPAddressCtrl : public CWnd {
    DECLARE_DYNAMIC(CIPAddressCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    BOOL IsBlank() const;  // every field blank
    void ClearAddress();
    // The number of fields that are not blank; a blank field reads as 0.
    int GetAddress(BYTE& nField0, BYTE& nField1, BYTE& nField2, BYTE& nField3) const;
    int GetAddress(DWORD& dwAddress) const;
    // Values outside a field's range are clamped into it.
    void SetAddress(DWORD dwAddress);
    void SetAddress(BYTE nField0, BYTE nField1, BYTE nField2, BYTE nField3);
    void SetFieldFocus(WORD nField);
    // The range a field takes (0 to 255 at first); its value is clamped into it at once.
    void SetFieldRange(int nField, BYTE nLower, BYTE nUpper);
};

// The address as one number (reading a blank control gives 0).
void DDX_IPAddress(CDataExchange* pDX, int nIDC, DWORD& value);
