/*
 * Turns message-box calls into requests and finds the button that answers them. Both
 * `AfxMessageBox` forms and `MessageBox` fill a request and pass it to the internal `Show`, which
 * asks the service in `g_messageBoxes` unless a `SafeAnswersOnly` object is alive. The button list
 * of a type is the base for the default and the safe answer alike.
 */
#include "platform/base/MessageBox.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/Trace.h"

namespace plat {
namespace {

// Without a window layer the box cannot be shown: the text goes to stderr so that it is not
// lost, and the default button answers.
class StderrMessageBoxes : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override {
        const int answer = MessageBoxDefaultAnswer(request.type);
        std::fprintf(stderr, "[message box%s%s] %s -> %s\n", request.caption ? ": " : "",
                     request.caption ? request.caption->GetString() : "", request.text.GetString(),
                     MessageBoxAnswerName(answer));
        return answer;
    }
};

IMessageBoxService& NoWindowLayer() {
    static StderrMessageBoxes service;
    return service;
}

// A count and not a flag, so that nested `SafeAnswersOnly` objects work: boxes come back when the
// last one is gone.
int g_safeAnswersOnly = 0;

int Show(MessageBoxRequest request) {
    // Tested before the service is fetched, so an installed service is not asked either.
    if (g_safeAnswersOnly > 0) {
        const int answer = MessageBoxSafeAnswer(request.type);
        TraceMessage(5, nullptr, 0, "message box not shown, the work has ended: %s -> %s\r\n", request.text.GetString(),
                     MessageBoxAnswerName(answer));
        return answer;
    }
    return g_messageBoxes.Get().Show(request);
}

}  // namespace

// Constant initialisation makes this ready before any static constructor runs; the default service
// itself is built when `NoWindowLayer` is first called.
constinit Seam<IMessageBoxService> g_messageBoxes{&NoWindowLayer};

std::vector<int> MessageBoxButtons(UINT type) {
    // Only the low four bits count: `MB_YESNO | MB_ICONQUESTION` is 0x24 and masks to 4. Unlisted
    // types get OK alone, so the list is never empty and callers may use `front()`.
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        default: return {IDOK};
    }
}

int MessageBoxDefaultAnswer(UINT type) {
    const std::vector<int> buttons = MessageBoxButtons(type);
    // `MB_DEFBUTTON2` (0x0100) gives index 1, which is `IDNO` for `MB_YESNO`; `MB_DEFBUTTON3`
    // gives 2, beyond that list, and falls back to `IDYES`.
    const size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

SafeAnswersOnly::SafeAnswersOnly() { ++g_safeAnswersOnly; }
SafeAnswersOnly::~SafeAnswersOnly() { --g_safeAnswersOnly; }

int MessageBoxSafeAnswer(UINT type) {
    const std::vector<int> buttons = MessageBoxButtons(type);
    // The order decides: Retry/Cancel answers `IDCANCEL`, Abort/Retry/Ignore has neither Cancel
    // nor No and answers `IDABORT`.
    for (int safe : {IDCANCEL, IDNO, IDABORT}) {
        if (std::find(buttons.begin(), buttons.end(), safe) != buttons.end()) return safe;
    }
    return buttons.front();
}

const char* MessageBoxAnswerName(int answer) {
    switch (answer) {
        case IDOK: return "IDOK";
        case IDCANCEL: return "IDCANCEL";
        case IDABORT: return "IDABORT";
        case IDRETRY: return "IDRETRY";
        case IDIGNORE: return "IDIGNORE";
        case IDYES: return "IDYES";
        case IDNO: return "IDNO";
        default: return "(no button)";
    }
}

}  // namespace plat

int AfxMessageBox(LPCTSTR text, UINT type, UINT helpId) {
    plat::MessageBoxRequest request;
    request.text = text;
    request.type = type;
    request.helpId = helpId;
    return plat::Show(std::move(request));
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT helpId) {
    CString text;
    text.LoadString(idPrompt);
    return AfxMessageBox(text, type, helpId == UINT(-1) ? idPrompt : helpId);
}

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    plat::MessageBoxRequest request;
    request.owner = owner;
    request.text = text;
    // A null caption leaves the optional unset, which differs from an empty caption.
    if (caption != nullptr) request.caption = CString(caption);
    request.type = type;
    return plat::Show(std::move(request));
}
