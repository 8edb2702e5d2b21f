#include "platform/base/MessageBox.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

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

int Show(MessageBoxRequest request) { return g_messageBoxes.Get().Show(request); }

std::string Describe(const MessageBoxRequest& request) {
    std::string d = "message box \"" + request.text.Str() + "\"";
    if (request.caption) d += " caption \"" + request.caption->Str() + "\"";
    d += FormatText(" type 0x%X", request.type);
    return d;
}

}  // namespace

constinit Seam<IMessageBoxService> g_messageBoxes{&NoWindowLayer};

std::vector<int> MessageBoxButtons(UINT type) {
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
    const size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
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

ScriptedMessageBoxes::ScriptedMessageBoxes(FailFunction fail) : m_fail(std::move(fail)) {}

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
    if (!m_answers.empty()) {
        Fail(FormatText("%u queued message box answer(s) were never used; the next was %s",
                        unsigned(m_answers.size()), MessageBoxAnswerName(m_answers.front())));
    }
}

ScriptedMessageBoxes& ScriptedMessageBoxes::Answer(int answer) {
    m_answers.push_back(answer);
    return *this;
}

const MessageBoxRequest& ScriptedMessageBoxes::Last() const {
    static const MessageBoxRequest none;
    if (m_requests.empty()) {
        Fail("no message box was shown");
        return none;
    }
    return m_requests.back();
}

int ScriptedMessageBoxes::Show(const MessageBoxRequest& request) {
    m_requests.push_back(request);
    const int fallback = MessageBoxDefaultAnswer(request.type);
    if (m_answers.empty()) {
        Fail("unexpected " + Describe(request) + ": no answer was queued");
        return fallback;
    }
    const int answer = m_answers.front();
    m_answers.pop_front();
    const std::vector<int> buttons = MessageBoxButtons(request.type);
    if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) {
        Fail(std::string("queued answer ") + MessageBoxAnswerName(answer) + " is not a button of " +
             Describe(request));
        return fallback;
    }
    return answer;
}

void ScriptedMessageBoxes::Fail(const std::string& problem) const {
    if (m_fail) {
        m_fail(problem);
        return;
    }
    std::fprintf(stderr, "ScriptedMessageBoxes: %s\n", problem.c_str());
    std::abort();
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
    if (caption != nullptr) request.caption = CString(caption);
    request.type = type;
    return plat::Show(std::move(request));
}
