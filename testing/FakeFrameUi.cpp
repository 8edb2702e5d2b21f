/*
 * Plays the user-interface side of a frame for tests: it records calls and hands out communication
 * contexts. Both interface methods fill a UiCall and pass it through Run to RunRecorded, with a
 * body that gives the plain answer. The setters take the lock and change what GetCommunication
 * answers.
 */
#include "testing/FakeFrameUi.h"

#include "testing/ComValues.h"

namespace qz::testing {

std::string UiCall::Text() const {
    std::string text = method;
    if (method == "Notify") text += " " + std::to_string(notifyId) + " " + QuoteText(this->text);
    else text += " " + instanceId;
    return text + " -> " + plat::com::HResultText(result);
}

void FakeFrameUi::SetCommunication(IFdtCommunicationContext* context) {
    std::lock_guard lock(m_mutex);
    m_communication = context;
}

void FakeFrameUi::SetCommunication(const std::string& instanceId, IFdtCommunicationContext* context) {
    std::lock_guard lock(m_mutex);
    if (context) m_stations[instanceId] = context;
    else m_stations.erase(instanceId);
}

void FakeFrameUi::SetAnswerWithoutContext(bool on) {
    std::lock_guard lock(m_mutex);
    m_answerWithoutContext = on;
}

void FakeFrameUi::Answer(const std::string& method, int nth, HRESULT hr) { AddAnswer({method, {}, nth, hr}); }

std::vector<Notification> FakeFrameUi::Notifications() const {
    std::vector<Notification> out;
    // A Notify that a scripted answer made fail stays in the journal but is left out here.
    for (const UiCall& c : Calls().Of("Notify"))
        if (SUCCEEDED(c.result)) out.push_back({c.notifyId, c.text});
    return out;
}

template <class Body>
HRESULT FakeFrameUi::Run(UiCall call, Body&& body) {
    return RunRecorded(
        std::move(call), [](UiCall&, std::vector<std::string>&) { return S_OK; }, [&](UiCall&) { return body(); });
}

HRESULT FakeFrameUi::raw_Notify(IFdtContext*, LONG NotifyID, BSTR NotifyText) {
    UiCall call;
    call.method = "Notify";
    call.notifyId = NotifyID;
    call.text = plat::com::Utf8FromBstr(NotifyText);
    const HRESULT hr = Run(call, [] { return S_OK; });
    // The frame reacts to what it was told, as a frame may, within the call.
    if (SUCCEEDED(hr) && onNotify) onNotify(NotifyID);
    return hr;
}

HRESULT FakeFrameUi::raw_GetCommunication(IFdtContext*, BSTR InstanceID, IFdtCommunicationContext** CommunicationContext) {
    UiCall call;
    call.method = "GetCommunication";
    call.instanceId = plat::com::Utf8FromBstr(InstanceID);
    // Run takes its own copy of the call, so the lambda can still read call.instanceId.
    return Run(call, [&]() -> HRESULT {
        if (!CommunicationContext) return E_POINTER;
        const auto station = m_stations.find(call.instanceId);
        // A station entry wins over the general context; removing it with a null brings the
        // general one back. The smart pointer adds a reference, which Detach passes to the caller.
        IFdtCommunicationContextPtr copy = station != m_stations.end() ? station->second : m_communication;
        if (!copy && !m_answerWithoutContext) return E_FAIL;
        *CommunicationContext = copy.Detach();
        return S_OK;
    });
}

}  // namespace qz::testing
