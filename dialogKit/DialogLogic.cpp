/*
 * Keeps the state a dialog has given its controls in a map by control id, and provides the error
 * beep and the message boxes. A control without an entry reads as enabled, visible, unchecked and
 * without text. The getters use find and not operator[], so asking adds no entry.
 */
#include "dialogKit/DialogLogic.h"

#include <utility>

namespace app {

namespace {

BeepFunction& InstalledBeep() {
    // Built on first use, so a beep can be installed even during static initialisation. It starts
    // empty, and calling an empty std::function throws, hence the test in PlayErrorBeep.
    static BeepFunction beep;
    return beep;
}

}  // namespace

BeepFunction SetErrorBeep(BeepFunction beep) {
    BeepFunction previous = std::move(InstalledBeep());
    InstalledBeep() = std::move(beep);
    return previous;
}

void PlayErrorBeep() {
    if (InstalledBeep()) {
        InstalledBeep()();
    }
}

int UserMessageBox(HWND owner, UINT textId, UINT captionId, UINT type) {
    CString text;
    text.LoadString(textId);
    return UserMessageBox(owner, text, captionId, type);
}

int UserMessageBox(HWND owner, const CString& text, UINT captionId, UINT type) {
    CString caption;
    caption.LoadString(captionId);
    return MessageBox(owner, text, caption, type);
}

BOOL CDialogLogic::IsEnabled(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? TRUE : it->second.enabled;
}

BOOL CDialogLogic::IsVisible(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? TRUE : it->second.visible;
}

BOOL CDialogLogic::IsChecked(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? FALSE : it->second.checked;
}

std::optional<CString> CDialogLogic::GetText(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? std::nullopt : it->second.text;
}

CString CDialogLogic::FieldText(int id) const { return GetText(id).value_or(CString()); }

int CDialogLogic::TakeFocusRequest() { return std::exchange(m_nFocus, 0); }

}  // namespace app
