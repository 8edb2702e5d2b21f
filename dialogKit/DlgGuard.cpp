/*
 * Helpers for dialogs: placing them, painting status text, reading and formatting numbers,
 * tracking focus and cancelling, and showing message boxes. The functions in app do the
 * calculating and painting on what they are given, while the CDlgGuard methods fetch windows,
 * fonts and string-table texts and pass them on. The error boxes with values first turn their
 * numbers into strings, insert these into a loaded text and end in one common box.
 */
#include "dialogKit/DlgGuard.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/base/MessageBox.h"
#include "platform/gdi/Dc.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PointerCapture.h"
#include "platform/ui/WaitCursor.h"
#include "platform/base/NumberText.h"

namespace app {

CPoint CenteredDialogOrigin(const CRect& dialog, const CRect& parent) {
    int left = parent.left + parent.Width() / 2 - dialog.Width() / 2;
    int top = parent.top + parent.Height() / 2 - dialog.Height() / 2;
    // A negative edge would put the caption off the screen. A dialog 1200 wide over a parent from
    // 0 to 1024 gives 512 - 600 = -88 and so starts at 10.
    if (left < 0) {
        left = 10;
    }
    if (top < 0) {
        top = 10;
    }
    return CPoint(left, top);
}

COLORREF DefaultStatusBackground(int numColors) {
    // NUMCOLORS is -1 on devices with more than 8 bits per pixel; the cast turns that into a huge
    // number, so true-colour screens get green too.
    return unsigned(numColors) > 16u ? kStatusGreen : kStatusYellow;
}

void PaintStatusText(CDC& dc, const CRect& client, CFont* pFont, LPCTSTR text, BOOL bNoBackground, BOOL bDisabled,
                     COLORREF background) {
    if (!bNoBackground) {
        // 0 stands for the default colour, so black, which is also 0, cannot be asked for.
        const COLORREF fill = background != 0 ? background : DefaultStatusBackground(dc.GetDeviceCaps(NUMCOLORS));
        CBrush brush(fill);
        dc.FillRect(&client, &brush);
    }
    const COLORREF oldColor = bDisabled ? dc.SetTextColor(kStatusDisabledText) : dc.GetTextColor();
    CFont* oldFont = pFont != nullptr ? dc.SelectObject(pFont) : nullptr;
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    dc.TextOut(3, 0, text != nullptr ? text : "");
    dc.SetBkMode(oldMode);
    if (oldFont != nullptr) {
        dc.SelectObject(oldFont);
    }
    dc.SetTextColor(oldColor);
}

double NumberInField(const CWnd& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    // If parsing leaves the value untouched, the caller gets NaN, which compares false with <, >
    // and ==, and can so be told from a typed 0.
    double value = std::numeric_limits<double>::quiet_NaN();
    plat::ParseReal(text, value);
    return value;
}

CString FormatSignificant(double value, int digits) {
    // The digits count significant places, not decimals: with 4 of them 12.3456 becomes 12.35 and
    // 123456 becomes 1.235e+05.
    return CString(plat::FormatDouble("%.*g", digits, value).c_str());
}

}  // namespace app

namespace {

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

int ErrorBox(CWnd* pWnd, UINT captionId, const CString& text) {
    return MessageBox(pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr, text, LoadText(captionId),
                      MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

CString Unsigned(UINT value) {
    CString text;
    text.Format("%u", value);
    return text;
}

}  // namespace

void CDlgGuard::ShowWaitCursor(CCmdTarget* pTarget, BOOL on) {
    auto* wnd = dynamic_cast<CWnd*>(pTarget);
    // Only TRUE itself begins; any other value ends. The calls come in pairs, and the end undoes
    // the two steps in reverse order. A target that is null or no window gives a null handle.
    if (on == TRUE) {
        plat::BeginPointerCapture(wnd != nullptr ? wnd->GetSafeHwnd() : nullptr);
        plat::BeginWaitCursor();
    } else {
        plat::EndWaitCursor();
        plat::EndPointerCapture();
    }
}

BOOL CDlgGuard::IsCancelPending(const CWnd* pDialog) const {
    // The flag counts even without a dialog. Otherwise cancelling is taken as pending when the
    // focus is already on the Cancel button.
    if (m_nFlags & kCancelPending) {
        return TRUE;
    }
    if (pDialog == nullptr) {
        return FALSE;
    }
    const CWnd* cancel = pDialog->GetDlgItem(IDCANCEL);
    const CWnd* focus = CWnd::GetFocus();
    return cancel != nullptr && focus != nullptr && focus->GetSafeHwnd() == cancel->GetSafeHwnd();
}

BOOL CDlgGuard::LeaveFieldFor(CDialog* pDialog, int buttonId) {
    CWnd* button = pDialog != nullptr ? pDialog->GetDlgItem(buttonId) : nullptr;
    if (button == nullptr) return TRUE;
    // Moving the focus makes the field being left run its kill-focus handling first. If that takes
    // the focus back, the button does not have it and the answer is FALSE. Without a dialog or
    // button there is nothing to leave, hence TRUE above.
    pDialog->GotoDlgCtrl(button);
    return ::GetFocus() == button->GetSafeHwnd();
}

void CDlgGuard::CenterDialog(CWnd* pDialog) {
    if (pDialog == nullptr || pDialog->GetSafeHwnd() == nullptr) {
        return;
    }
    CRect dialog;
    pDialog->GetWindowRect(&dialog);
    // The whole screen serves as the parent for a dialog that has none.
    CRect parent(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (CWnd* owner = pDialog->GetParent()) {
        owner->GetWindowRect(&parent);
    }
    const CPoint origin = app::CenteredDialogOrigin(dialog, parent);
    pDialog->MoveWindow(origin.x, origin.y, dialog.Width(), dialog.Height(), TRUE);
}

void CDlgGuard::DrawStatusText(CWnd* pDialog, int nID, LPCTSTR text, BOOL bNoBackground, BOOL bDisabled,
                               COLORREF background) {
    CWnd* control = pDialog != nullptr ? pDialog->GetDlgItem(nID) : nullptr;
    if (control == nullptr) {
        return;
    }
    // The control has to paint itself before the text goes on top; a paint still pending would
    // wipe the text out afterwards. The text is not stored, so it lasts only until the control's
    // next repaint.
    control->Invalidate();
    control->UpdateWindow();
    CClientDC dc(control);
    CRect client;
    control->GetClientRect(&client);
    app::PaintStatusText(dc, client, control->GetFont(), text, bNoBackground, bDisabled, background);
}

int CDlgGuard::ErrorBoxValue(UINT captionId, UINT textId, UINT value, CWnd* pWnd) {
    CString text;
    // The value goes in as a string, so the text needs a plain %1. The temporary string lives
    // until the end of the statement, which keeps its pointer valid during the call.
    text.FormatMessage(textId, Unsigned(value).GetString());
    return ErrorBox(pWnd, captionId, text);
}

int CDlgGuard::ErrorBoxTwoValues(UINT captionId, UINT textId, UINT first, UINT second, CWnd* pWnd) {
    CString text;
    text.FormatMessage(textId, Unsigned(first).GetString(), Unsigned(second).GetString());
    return ErrorBox(pWnd, captionId, text);
}

int CDlgGuard::ErrorBoxTwoFloats(UINT captionId, UINT textId, double first, double second, CWnd* pWnd) {
    CString text;
    text.FormatMessage(textId, app::FormatSignificant(first).GetString(), app::FormatSignificant(second).GetString());
    return ErrorBox(pWnd, captionId, text);
}

int CDlgGuard::MessageBoxIds(CWnd* pWnd, UINT captionId, UINT textId, UINT buttons, UINT icon) {
    return MessageBox(pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr, LoadText(textId), LoadText(captionId),
                      buttons | icon | MB_TASKMODAL | MB_SETFOREGROUND);
}
