#include "hartTunnel/Target.h"

#include "hartTunnel/DumpTrace.h"
#include "hartTunnel/ExeModule.h"

CTarget::CTarget(IFdtContext* context, std::unique_ptr<CConnect> connection, std::u16string rioInstanceId)
    : m_context(context),
      m_connection(std::move(connection)),
      m_rioInstanceId(std::move(rioInstanceId)),
      m_dispatcher(std::make_unique<CDispatchAsy>(*m_connection)) {
    ++s_live;
    WatchTimeouts();
}

void CTarget::WatchTimeouts() {
    m_connection->GetWatchdog().SetTimeoutHandler([this](const CDataContainer& request) {
        if (m_dispatcher) m_dispatcher->Cancel(request);
    });
}

CTarget::~CTarget() {
    m_connection->GetWatchdog().SetTimeoutHandler(nullptr);
    // A pass that does not stop in time frees the dispatcher and the connection at its end.
    CDispatchAsy::Abandon(std::move(m_dispatcher), std::move(m_connection));
    --s_live;
}

void CTarget::SetDispatcher(std::unique_ptr<CDispatchAsy> dispatcher) {
    m_connection->GetWatchdog().SetTimeoutHandler(nullptr);
    m_dispatcher = std::move(dispatcher);
    WatchTimeouts();
}

bool CTarget::ClearResponseQueue() {
    CQueueManager* queue = m_connection->GetResponseQueue().LockQueue();
    const bool any = !queue->QueueList().empty();
    queue->QueueList().clear();
    queue->UnlockQueue();
    return any;
}

void CTarget::Close() {
    // A pass that does not stop still uses the connection and its request: nothing is sent for it.
    if (!m_dispatcher->StopThread(FDT_E_COMM_NO_CONNECTION)) return;
    CDataContainer& last = m_connection->GetDataContainer();
    const bool closed = last.GetMethod() == foDisconnectRequest && last.GetResult() == S_OK;
    if (m_kind != kRegular || m_disconnected || m_connection->GetComRef() == 0 || closed) return;
    _bstr_t instanceId(last.GetInstanceID().c_str());
    BSTR station = nullptr;
    BSTR reference = nullptr;
    IFbCommunication* master = nullptr;
    const HRESULT hr = CExeModule::GetIFBCommunicationPtr(last.GetContext(), instanceId, &station, &reference, &master);
    _bstr_t stationText(station, false);
    SysFreeString(reference);
    if (FAILED(hr)) return;
    IFbCommunicationPtr channel(master, false);
    DumpTrace(5, nullptr, 0, "CTarget::Close: DPV1->Disconnect\r\n");
    // The pass is cancelled: the disconnect is sent without waiting for its end.
    m_dispatcher->DPV1Disconnect(channel, last, stationText);
}
