#pragma once
// The logic half of a dialog without a window: the state it keeps for its window (enabled,
// visible, checked, texts, focus, end of the dialog), its message boxes and the error beep.
// CDlgLogicView (dialogKit/DlgLogicView.h) is the window half that shows it.

#include <functional>
#include <map>
#include <optional>

#include "platform/base/CString.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Types.h"

namespace app {

// Captions of the dialogs' message boxes.
constexpr UINT IDS_CAPTION_ERROR = 62190;        // "Error"
constexpr UINT IDS_CAPTION_ATTENTION = 62193;    // "! Attention !"
constexpr UINT IDS_CAPTION_INFORMATION = 62194;  // "Information"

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
