#pragma once
// What the user and password dialogs share: the rules of their edit fields. The error beep and
// the state a dialog's logic hands to its window are the dialog kit's (dialogKit/DialogLogic.h).
//
// The dialogs themselves are thin: on each notification they call their logic object
// (CLoginLogic, CUserAdminLogic, CChangePasswordLogic) and then show what it answers. Tests
// drive the logic objects the same way, without windows.

#include "dialogKit/DialogLogic.h"
#include "platform/base/CString.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Types.h"

namespace app {

// Texts of the user dialogs (UserStrings.txt).
constexpr UINT IDS_WRONG_PASSWORD = 61002;       // "Wrong password !\nTry again ?"
constexpr UINT IDS_INSTALL_USER = 61003;         // "Install user"
constexpr UINT IDS_OLD_PASSWORD_FORMAT = 61004;  // a legacy entry cannot log in
constexpr UINT IDS_INVALID_USER_NAME = 61005;    // last character not a letter
constexpr UINT IDS_REMOVE_USER = 61006;          // "... remove the user \"%1\"?"
constexpr UINT IDS_SET_PASSWORD = 61007;         // "Set password"
constexpr UINT IDS_OLD_FORMAT_MARK = 61008;      // list mark of a legacy entry
constexpr UINT IDS_ADMITTANCE_LEVEL = 61010;     // "Your admittance level is: %1"
constexpr UINT IDS_NO_USER_OR_FILE = 61011;      // "User not installed or can't find file ..."
constexpr UINT IDS_USER_EXISTS = 61016;          // "This user already exists!"
constexpr UINT IDS_NAME_NOT_STORABLE = 61017;    // a character the password file cannot hold
constexpr UINT IDS_PASSWORD_FILE_UNREADABLE = 61020;  // %1 the file, %2 why it cannot be read

// Longest user name and password the fields take.
constexpr int kMaxFieldLength = 15;

// '^' and '=' are never kept in a user name or password field.
BOOL IsReservedFieldChar(char ch);
// Lengths and positions count characters (UTF-8 sequences), not bytes.
// 1 to kMaxFieldLength characters, none of them reserved.
BOOL IsValidFieldText(const CString& text);

// The user name can stand as a key of the password file: every character has a byte in the
// file's character set (Windows-1252; any other would be written as '?' and the user could never
// log in), and it holds no line break and does not begin with '[' (the file would take it for a
// section line and refuse the write).
BOOL IsStorableName(const CString& name);

// The text of an edit field after a change, with the fields' rules applied: reserved characters
// are taken out again; when the text is longer than kMaxFieldLength, the characters just before
// the caret (the ones just typed; caret -1 stands for the end) are removed until it fits, and
// the error beep sounds. `caret` (when not null; in characters) follows the removals.
CString ApplyFieldRules(const CString& text, int* caret = nullptr);
// The length of a field text in characters.
int FieldLength(const CString& text);

}  // namespace app
