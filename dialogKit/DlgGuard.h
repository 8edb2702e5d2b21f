#pragma once
// The input guard that the program's dialogs carry beside their dialog part, and the helpers
// the dialogs share: centring over the parent, a coloured status text in a static control and
// message boxes built from string-table ids.
//
// Flags: the data-changed flag starts set; the cancel-pending flag (bit 0 of the flags) is set
// by OnCancel and OnOK before the dialog closes, so that the range checks of fields losing the
// focus stay silent. IsCancelPending also answers TRUE while the dialog's Cancel button has the
// focus, which is where the focus goes when a person presses Cancel.

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/base/Types.h"
#include "platform/gdi/GdiTypes.h"

class CCmdTarget;
class CDC;
class CDialog;
class CFont;
class CWnd;

class CDlgGuard {
public:
    static constexpr int kCancelPending = 0x01;

    CDlgGuard() = default;
    virtual ~CDlgGuard() = default;

    // on == TRUE captures the mouse for the target (plat::BeginPointerCapture: a click made
    // meanwhile acts nowhere) and begins the wait cursor; any other value ends the wait cursor and
    // that capture. The pairs nest.
    virtual void ShowWaitCursor(CCmdTarget* pTarget, BOOL on);

    void SetCancelPending() { m_nFlags |= kCancelPending; }
    // TRUE when the flag is set, or when a dialog is given and its IDCANCEL button has the focus.
    BOOL IsCancelPending(const CWnd* pDialog = nullptr) const;

    void ClearChanged() { m_bChanged = 0; }
    void SetChanged() { m_bChanged = 1; }
    BOOL IsChanged() const { return m_bChanged; }
    int GetFlags() const { return m_nFlags; }

    // Every way of confirming a dialog (Return in a field, a click, the button's letter) leaves
    // the field being edited first: the focus goes to the button, so that the field's kill-focus
    // check runs as for a click. FALSE when a check refused the field (it has told the user and
    // kept the focus): the dialog stays open. A dialog without that button passes.
    static BOOL LeaveFieldFor(CDialog* pDialog, int buttonId);

    // Centres the dialog over its parent window (over the screen when it has none); a negative
    // left or top edge becomes 10.
    static void CenterDialog(CWnd* pDialog);

    // Paints the text into the static control nID of the dialog, over a filled background
    // unless bNoBackground; bDisabled draws it dark grey. Background 0 stands for the default
    // status colour of the display (DefaultStatusBackground).
    static void DrawStatusText(CWnd* pDialog, int nID, LPCTSTR text, BOOL bNoBackground, BOOL bDisabled,
                               COLORREF background);

    // Message boxes with the text of textId, %1 (and %2) filled in, under the caption of
    // captionId: task-modal, error icon, OK.
    static int ErrorBoxValue(UINT captionId, UINT textId, UINT value, CWnd* pWnd);
    static int ErrorBoxTwoValues(UINT captionId, UINT textId, UINT first, UINT second, CWnd* pWnd);
    // The numbers with 6 significant digits (FormatSignificant).
    static int ErrorBoxTwoFloats(UINT captionId, UINT textId, double first, double second, CWnd* pWnd);
    // Text and caption from the string table, the given buttons and icon, task-modal and in the
    // foreground; answers the button pressed.
    static int MessageBoxIds(CWnd* pWnd, UINT captionId, UINT textId, UINT buttons, UINT icon);

protected:
    int m_bChanged = 1;
    int m_nFlags = 0;
};

namespace app {

// Status colours.
constexpr COLORREF kStatusGreen = RGB(192, 220, 192);
constexpr COLORREF kStatusYellow = RGB(255, 255, 128);
constexpr COLORREF kStatusDisabledText = RGB(92, 92, 92);

// Where a dialog goes over its parent (both in screen coordinates): centred, integer halves,
// a negative edge moved to 10.
CPoint CenteredDialogOrigin(const CRect& dialog, const CRect& parent);

// The default status background for a display with that colour count (GetDeviceCaps NUMCOLORS,
// taken as unsigned: true-colour displays answer -1): light green from 17 colours on, else
// light yellow.
COLORREF DefaultStatusBackground(int numColors);

// The painting of DrawStatusText on any device context: fill (unless noBackground), then the
// text at (3, 0) in the font (when given), transparent, grey when disabled; the context's font
// and text colour are restored afterwards.
void PaintStatusText(CDC& dc, const CRect& client, CFont* pFont, LPCTSTR text, BOOL bNoBackground, BOOL bDisabled,
                     COLORREF background);

// The number a dialog's field shows, read as the data exchange reads it; NaN when it shows none
// ("", "." or blanks). The field checks compare so that NaN fails them: a field without a number
// is refused by its own check, in its own box, as a value out of range is.
double NumberInField(const CWnd& dialog, int id);

// A number with `digits` significant digits in the shortest of fixed or exponent form, without
// trailing zeros ("0.25", "1500", "1.23457e+06").
CString FormatSignificant(double value, int digits = 6);

}  // namespace app
