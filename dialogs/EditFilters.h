#pragma once
// The entry filters of the numeric fields of the module data and channel dialogs: on every
// change of the text the characters the field does not admit go at once, and a text longer than
// the field's limit loses the character just typed by a backspace, with the error beep. And when
// the check of a field that loses the focus stays silent.

#include "platform/base/CString.h"

class CDataExchange;
class CDlgGuard;
class CWnd;

namespace dialogs {

// A ',' counts as the decimal point in the fields that take one and is shown as '.'; the first
// of them is kept, every later one goes.
enum class EditChars {
    Digits,       // 0-9
    Decimal,      // digits and one decimal point
    SignedValue,  // digits, a '-' as the first character, one '.' with at most two digits after it
    SignedDecimal,  // digits, a '-' as the first character, one '.'
};

// The text without the characters the field does not admit.
CString FilterEditText(const CString& text, EditChars chars);

// The filter as the user types into the edit id of the dialog (maxLength 0: no limit). The
// changes the filter makes itself are not filtered again.
void FilterEdit(CWnd& dialog, int id, EditChars chars, int maxLength);
// The same for the edit part of a combo box: a text beyond the limit is cut there.
void FilterComboEdit(CWnd& dialog, int id, EditChars chars, int maxLength);

// The field that lost the focus is not checked: the focus went to another window for a while (a
// message box), to the dialog's Cancel button, or the dialog is being closed.
bool SkipFieldCheck(const CWnd& dialog, const CDlgGuard& guard);

// The user sees the field id of the dialog and can change it: it is shown, enabled and not
// read-only. Only such fields are checked and read back; the others keep the value they were
// filled with, whatever range a check would give it.
bool UserCanChange(const CWnd& dialog, int id);
// The data exchange moves the field: always into the control, out of it only when the user can
// change it.
bool ExchangesField(const CDataExchange* pDX, int id);

}  // namespace dialogs
