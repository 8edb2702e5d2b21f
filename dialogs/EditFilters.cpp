/*
 * Cleans numeric fields while the user types and decides which fields a dialog checks and reads
 * back. FilterEdit and FilterComboEdit both pass the text through FilterEditText, write it back
 * only if it changed, and then apply the length limit. They share one flag, since their own
 * changes raise the same notification that called them.
 */
#include "dialogs/EditFilters.h"

#include <algorithm>

#include "dialogKit/DialogLogic.h"
#include "dialogKit/DlgGuard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace dialogs {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Set while the filter changes a text: the change notification that follows is its own.
bool g_filtering = false;

}  // namespace

// With SignedValue, "1,2,34" becomes "1.23": the first comma turns into the point, the second
// goes, and the 4 would be a third decimal. A '-' counts only at index 0 of the incoming text, so
// "a-5" becomes "5".
CString FilterEditText(const CString& text, EditChars chars) {
    const std::string in = text.Str();
    std::string out;
    bool point = false;
    int decimals = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (IsDigit(c)) {
            if (chars == EditChars::SignedValue && point && decimals >= 2) continue;
            if (point) ++decimals;
            out += c;
        } else if ((c == '.' || c == ',') && chars != EditChars::Digits && !point) {
            // A decimal comma, as typed on a German keyboard, is the field's decimal point.
            point = true;
            out += '.';
        } else if (c == '-' && (chars == EditChars::SignedValue || chars == EditChars::SignedDecimal) && i == 0) {
            out += c;
        }
    }
    return CString(out.c_str());
}

void FilterEdit(CWnd& dialog, int id, EditChars chars, int maxLength) {
    CWnd* edit = dialog.GetDlgItem(id);
    if (edit == nullptr || g_filtering) return;
    g_filtering = true;
    CString text;
    edit->GetWindowText(text);
    const CString kept = FilterEditText(text, chars);
    if (kept != text) {
        DWORD start = 0;
        DWORD caret = 0;
        ::SendMessage(edit->GetSafeHwnd(), EM_GETSEL, WPARAM(&start), LPARAM(&caret));
        const int removed = text.GetLength() - kept.GetLength();
        // SetWindowText loses the caret, so it is moved back by the number of characters removed:
        // "12a3" with the caret at 3 becomes "123" with the caret at 2.
        const int at = std::clamp(int(caret) - removed, 0, kept.GetLength());
        edit->SetWindowText(kept);
        ::SendMessage(edit->GetSafeHwnd(), EM_SETSEL, WPARAM(at), LPARAM(at));
    }
    if (maxLength > 0 && kept.GetLength() > maxLength) {
        // A backspace takes the character just typed out again (a pasted text loses its end).
        for (int length = kept.GetLength(); length > maxLength; --length) {
            ::SendMessage(edit->GetSafeHwnd(), WM_CHAR, WPARAM('\b'), 1);
        }
        app::PlayErrorBeep();
    }
    g_filtering = false;
}

void FilterComboEdit(CWnd& dialog, int id, EditChars chars, int maxLength) {
    CWnd* combo = dialog.GetDlgItem(id);
    if (combo == nullptr || g_filtering) return;
    g_filtering = true;
    CString text;
    combo->GetWindowText(text);
    CString kept = FilterEditText(text, chars);
    // Measured after filtering, so characters already dropped do not count towards the limit.
    const bool tooLong = maxLength > 0 && kept.GetLength() > maxLength;
    if (tooLong) kept = kept.Left(maxLength);
    if (kept != text) combo->SetWindowText(kept);
    if (tooLong) app::PlayErrorBeep();
    g_filtering = false;
}

// With no focus window at all, only the guard's cancel flag decides.
bool SkipFieldCheck(const CWnd& dialog, const CDlgGuard& guard) {
    CWnd* now = CWnd::GetFocus();
    CWnd* nowTop = now != nullptr ? now->GetTopLevelParent() : nullptr;
    if (now != nullptr && (nowTop == nullptr || nowTop->GetSafeHwnd() != dialog.GetSafeHwnd())) return true;
    return guard.IsCancelPending(&dialog) != FALSE;
}

// An id without a control counts as not changeable. WS_VISIBLE is the control's own style bit, so
// a dialog not yet on screen does not matter.
bool UserCanChange(const CWnd& dialog, int id) {
    const CWnd* control = dialog.GetDlgItem(id);
    if (control == nullptr) return false;
    const DWORD style = control->GetStyle();
    return (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0 && (style & ES_READONLY) == 0;
}

bool ExchangesField(const CDataExchange* pDX, int id) {
    return !pDX->m_bSaveAndValidate || UserCanChange(*pDX->m_pDlgWnd, id);
}

}  // namespace dialogs
