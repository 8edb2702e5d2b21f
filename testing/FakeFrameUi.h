// Test frame: the frame's user-interface object (IFbUI) as a fake. Notify records the
// notification id and text; GetCommunication hands out the communication context the test
// configured for the station InstanceID, else the one for all stations (E_FAIL while there is
// none, or S_OK with none after SetAnswerWithoutContext). Scripted answers come first; every call is
// journaled.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fdt/FdtModel.h"
#include "testing/CallScript.h"

namespace qz::testing {

// One call the user-interface object received.
struct UiCall {
    std::string method;
    std::string instanceId;  // GetCommunication
    LONG notifyId = 0;       // Notify
    std::string text;        // Notify, UTF-8
    HRESULT result = S_OK;

    // "Notify 21 \"\" -> 0x00000000 (S_OK)", "GetCommunication Instance1 -> ..."
    std::string Text() const;
};

struct Notification {
    LONG id = 0;
    std::string text;
    bool operator==(const Notification&) const = default;
};

class FakeFrameUi final : public plat::com::ComObject<FakeFrameUi, fdt::NotImplemented<IFbUI>>,
                          public CallRecorder<UiCall> {
public:
    // The context GetCommunication hands out (a reference is kept); null: none.
    void SetCommunication(IFdtCommunicationContext* context);
    // The context handed out for one station InstanceID (a reference is kept); null: none.
    void SetCommunication(const std::string& instanceId, IFdtCommunicationContext* context);
    // With `on`, a station without a context is answered S_OK and a null context, as a frame
    // may do.
    void SetAnswerWithoutContext(bool on);
    // Scripted answer for calls of `method` (empty: any), on the nth call or every one (nth 0).
    void Answer(const std::string& method, int nth, HRESULT hr);
    // ClearAnswers, Calls, JournalLines and ClearJournal: see CallRecorder.

    // The notifications that Notify accepted, in order.
    std::vector<Notification> Notifications() const;

    // Runs inside every accepted Notify, after it was recorded (the frame calls back meanwhile).
    std::function<void(LONG notifyId)> onNotify;

    HRESULT raw_Notify(IFdtContext* Context, LONG NotifyID, BSTR NotifyText) override;
    HRESULT raw_GetCommunication(FDT_CTX_ID, IFdtCommunicationContext** CommunicationContext) override;

private:
    template <class Body>
    HRESULT Run(UiCall call, Body&& body);

    IFdtCommunicationContextPtr m_communication;
    std::map<std::string, IFdtCommunicationContextPtr> m_stations;
    bool m_answerWithoutContext = false;
};

using FakeFrameUiPtr = _com_ptr_t<FakeFrameUi>;

}  // namespace qz::testing
