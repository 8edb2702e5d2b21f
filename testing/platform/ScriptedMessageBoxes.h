#pragma once
// Test support: message boxes answered from a script (plat::g_messageBoxes while it lives).

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/MessageBox.h"
#include "testing/platform/Failure.h"

namespace plat {

// While it lives it is the installed service. It records every request and
// answers from the queue in order. A box for which no answer was queued, or an answer that is
// not one of the box's buttons, is reported through the failure function and answered with the
// default button; answers still queued when it ends are reported too. The default failure
// function writes the problem to stderr and aborts, so that no such test can pass unnoticed;
// GoogleTest users pass [](const std::string& m) { ADD_FAILURE() << m; }.
class ScriptedMessageBoxes : public IMessageBoxService {
public:
    using FailFunction = plat::FailFunction;

    explicit ScriptedMessageBoxes(FailFunction fail = {});
    ~ScriptedMessageBoxes() override;
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    // Queues the answer for the next box.
    ScriptedMessageBoxes& Answer(int answer);
    const std::vector<MessageBoxRequest>& Requests() const { return m_requests; }
    size_t Count() const { return m_requests.size(); }
    // The last request; the test fails (through the failure function) when there is none.
    const MessageBoxRequest& Last() const;
    size_t PendingAnswers() const { return m_answers.size(); }
    // Forgets the requests (queued answers stay).
    void ClearRequests() { m_requests.clear(); }

    int Show(const MessageBoxRequest& request) override;

private:
    void Fail(const std::string& problem) const;

    FailFunction m_fail;
    ScopedInstall<IMessageBoxService> m_install{g_messageBoxes, this};
    std::deque<int> m_answers;
    std::vector<MessageBoxRequest> m_requests;
};

}  // namespace plat
