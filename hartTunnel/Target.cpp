#include "hartTunnel/Target.h"

CTarget::CTarget(IFdtContext* context, std::unique_ptr<CConnect> connection, std::u16string rioInstanceId)
    : m_context(context),
      m_connection(std::move(connection)),
      m_rioInstanceId(std::move(rioInstanceId)),
      m_dispatcher(std::make_unique<CDispatchAsy>(*m_connection)) {
    WatchTimeouts();
}

void CTarget::WatchTimeouts() {
    m_connection->GetWatchdog().SetTimeoutHandler([this](const CDataContainer& request) {
        if (m_dispatcher) m_dispatcher->Cancel(request);
    });
}

CTarget::~CTarget() {
    m_connection->GetWatchdog().SetTimeoutHandler(nullptr);
    m_dispatcher.reset();
    m_connection.reset();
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
