#pragma once
// What the user and password dialogs share: the rules of their edit fields, the error beep,
// and the state a dialog's logic hands to its window (enabled, visible, checked, texts, focus,
// end of the dialog).
//
// The dialogs themselves are thin: on each notification they call their logic object
// (CLoginLogic, CUserAdminLogic, CChangePasswordLogic) and then show what it answers. Tests
// drive the logic objects the same way, without windows.

#include <functional>
#include <map>
#include <optional>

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
constexpr UINT IDS_CAPTION_ERROR = 62190;        // "Error"
constexpr UINT IDS_CAPTION_ATTENTION = 62193;    // "! Attention !"
constexpr UINT IDS_CAPTION_INFORMATION = 62194;  // "Information"

// Longest user name and password the fields take.
constexpr int kMaxFieldLength = 15;

// '^' and '=' are never kept in a user name or password field.
BOOL IsReservedFieldChar(char ch);
// Lengths and positions count characters (UTF-8 sequences), not bytes.
// 1 to kMaxFieldLength characters, none of them reserved.
BOOL IsValidFieldText(const CString& text);

// The text of an edit field after a change, with the fields' rules applied: reserved characters
// are taken out again; when the text is longer than kMaxFieldLength, the characters just before
// the caret (the ones just typed; caret -1 stands for the end) are removed until it fits, and
// the error beep sounds. `caret` (when not null; in characters) follows the removals.
CString ApplyFieldRules(const CString& text, int* caret = nullptr);
// The length of a field text in characters.
int FieldLength(const CString& text);

// The error sound. The window layer installs the function that plays it; tests install one that
// counts. Without one, nothing sounds. Answers the function installed before.
using BeepFunction = std::function<void()>;
BeepFunction SetErrorBeep(BeepFunction beep);
void PlayErrorBeep();

// A message box of the user dialogs: text and caption from the string table.
int UserMessageBox(HWND owner, UINT textId, UINT captionId, UINT type);
int UserMessageBox(HWND owner, const CString& text, UINT captionId, UINT type);

// The control state a dialog logic keeps for its window. Controls start enabled and visible;
// a text is only held where the logic sets one (the caption has id kCaptionId).
class CDialogLogic {
public:
    static constexpr int kCaptionId = 0;

    virtual ~CDialogLogic() = default;

    BOOL IsEnabled(int id) const;
    BOOL IsVisible(int id) const;
    BOOL IsChecked(int id) const;
    // The text the logic gave the control (a field's current value, a caption or button text);
    // nothing when it leaves the control's own text.
    std::optional<CString> GetText(int id) const;
    // The control that should get the focus now (0: no change); asking clears it.
    int TakeFocusRequest();
    int PeekFocusRequest() const { return m_nFocus; }
    // 0 while the dialog runs; IDOK or IDCANCEL once it has ended.
    int GetResult() const { return m_nResult; }

    // The owner window of the message boxes.
    void SetOwner(HWND owner) { m_hOwner = owner; }

protected:
    void Enable(int id, BOOL on) { m_controls[id].enabled = on ? TRUE : FALSE; }
    void Show(int id, BOOL on) { m_controls[id].visible = on ? TRUE : FALSE; }
    void Check(int id, BOOL on) { m_controls[id].checked = on ? TRUE : FALSE; }
    void SetText(int id, const CString& text) { m_controls[id].text = text; }
    CString FieldText(int id) const;
    void RequestFocus(int id) { m_nFocus = id; }
    void EndDialog(int result) { m_nResult = result; }
    int Box(UINT textId, UINT captionId, UINT type) const { return UserMessageBox(m_hOwner, textId, captionId, type); }
    int Box(const CString& text, UINT captionId, UINT type) const {
        return UserMessageBox(m_hOwner, text, captionId, type);
    }

private:
    struct Control {
        BOOL enabled = TRUE;
        BOOL visible = TRUE;
        BOOL checked = FALSE;
        std::optional<CString> text;
    };
    std::map<int, Control> m_controls;
    int m_nFocus = 0;
    int m_nResult = 0;
    HWND m_hOwner = nullptr;
};

}  // namespace app
