/*
 * Counts the users of a serial port that it refers to but does not own, so that nested runs share
 * one opening. Each successful CommPortOpen needs its own CommPortClose. InitComm changes the
 * parameters beneath the users and leaves the count alone.
 */
#include "comm/CommPort.h"

#include "platform/base/Trace.h"

CCommPortUsers::CCommPortUsers(CMyComm& comm, std::function<BOOL()> isStandalone)
    : m_comm(comm), m_isStandalone(std::move(isStandalone)) {}

BOOL CCommPortUsers::CommPortOpen() {
    TraceMessage(9, nullptr, 0, "==> CQelRemoteDTMApp::CommPortOpen-> Start\r\n");
    if (!m_isStandalone()) return FALSE;
    BOOL result = TRUE;
    if (m_nPortRefCount > 0) {
        ++m_nPortRefCount;
    } else {
        m_bPortOpen = m_comm.PortOpen();
        result = m_bPortOpen;
        if (m_bPortOpen) m_nPortRefCount = 1;
    }
    TraceMessage(1, nullptr, 0, "CQelRemoteDTMApp::CommPortOpen: RefCount = %u\r\n", unsigned(m_nPortRefCount));
    TraceMessage(9, nullptr, 0, "<== CQelRemoteDTMApp::CommPortOpen: Ende\r\n");
    return result;
}

int CCommPortUsers::CommPortClose() {
    if (!m_isStandalone()) return m_nPortRefCount;
    // Tested before the count goes down, so the port closes on the step from 1 to 0 and a surplus
    // call finds 0 and closes nothing.
    if (m_nPortRefCount == 1) m_comm.PortClose();
    if (m_nPortRefCount > 0) --m_nPortRefCount;
    TraceMessage(1, nullptr, 0, "CQelRemoteDTMApp::CommPortClose: RefCount = %u\r\n", unsigned(m_nPortRefCount));
    return m_nPortRefCount;
}

BOOL CCommPortUsers::CheckComm() {
    if (m_isStandalone() && m_nPortRefCount == 0) return m_comm.CheckPort();
    return TRUE;
}

void CCommPortUsers::InitComm() {
    // InitPort may replace the device path, so the old one is kept for the comparison below.
    const CString before = m_comm.GetPortDevice();
    m_comm.InitPort();
    if (m_nPortRefCount > 0) {
        // Users hold the port: it goes on with the new parameters.
        m_comm.PortClose();
        m_bPortOpen = m_comm.PortOpen();
        return;
    }
    if (m_comm.GetPortDevice() != before) {
        if (m_comm.IsPortOpen()) m_comm.PortClose();
        m_bPortOpen = m_comm.PortOpen();
    }
    m_comm.PortClose();
}
