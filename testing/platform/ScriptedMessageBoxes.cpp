/*
 * Plays a queue of answers against the message boxes a program shows. Show takes the front answer,
 * checks it against the buttons the box's type gives and falls back to the default button when the
 * script does not fit. What goes wrong in Show, Last or the destructor goes through Fail, so an
 * answer has to be queued before its box is shown.
 */
#include "testing/platform/ScriptedMessageBoxes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {

std::string Describe(const MessageBoxRequest& request) {
    std::string d = "message box \"" + request.text.Str() + "\"";
    if (request.caption) d += " caption \"" + request.caption->Str() + "\"";
    d += FormatText(" type 0x%X", request.type);
    return d;
}

}  // namespace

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
    // Static, because the reference returned for an empty list has to outlive the call.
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
    // An answer that does not fit is used up all the same: with IDYES, IDOK queued and a plain OK
    // box, IDYES is reported and IDOK waits for the next box.
    m_answers.pop_front();
    const std::vector<int> buttons = MessageBoxButtons(request.type);
    if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) {
        Fail(std::string("queued answer ") + MessageBoxAnswerName(answer) + " is not a button of " +
             Describe(request));
        return fallback;
    }
    return answer;
}

void ScriptedMessageBoxes::Fail(const std::string& problem) const { ReportFailure(m_fail, "ScriptedMessageBoxes", problem); }

}  // namespace plat
