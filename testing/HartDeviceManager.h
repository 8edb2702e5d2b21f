// Test frame: a HART device type manager as it uses the HART communication the frame gives it.
// It activates the communication class by class id (in any server context, so a local server
// is loaded as its library), and talks to it for one HART device instance of the frame: connect,
// HART commands, disconnect, each as the synchronous method or as its Request and Response.
//
// The address list of every call holds the FDT_COMMUNICATION_REFERENCE entry that the connect
// handed back (0 before); a data exchange adds the FDT_COMMANDNUMBER entry. Several managers
// may share one communication object, and each may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "fdt/FdtModel.h"

namespace qz::testing {

class HartDeviceManager {
public:
    // For the HART device instance `deviceId` of the frame's context.
    HartDeviceManager(IFdtContext* context, std::string deviceId);
    // Shares another manager's communication object.
    HartDeviceManager(IFdtContext* context, std::string deviceId, IFbCommunicationPtr communication);

    // Creates the communication object by class id.
    HRESULT Activate(REFCLSID clsid);
    IFbCommunicationPtr Communication() const { return m_communication; }

    HRESULT Connect();
    HRESULT ConnectRequest();
    HRESULT ConnectResponse();
    // A HART command; the answer's bytes (the HART data field) go to `answer` when given.
    HRESULT Exchange(uint8_t command, const std::vector<uint8_t>& data, std::vector<uint8_t>* answer = nullptr);
    HRESULT ExchangeRequest(uint8_t command, const std::vector<uint8_t>& data, uint8_t invokeId = 1);
    HRESULT ExchangeResponse(std::vector<uint8_t>* answer = nullptr, uint8_t invokeId = 1);
    HRESULT Disconnect();
    HRESULT Abort();
    HRESULT DisconnectRequest();
    HRESULT DisconnectResponse();

    // The communication reference the last connect handed back (0 before); a test may set
    // another one, to call with a wrong reference.
    int32_t Reference() const { return m_reference; }
    void SetReference(int32_t reference) { m_reference = reference; }
    const std::string& DeviceId() const { return m_deviceId; }

private:
    // A new address list with the reference entry (and the command number entry, unless < 0).
    SAFEARRAY* AddressList(int command = -1) const;
    // Takes the reference from a list the communication handed back.
    void TakeReference(SAFEARRAY* list);
    HRESULT CallConnect(bool sync);

    IFdtContextPtr m_context;
    std::string m_deviceId;
    IFbCommunicationPtr m_communication;
    std::atomic<int32_t> m_reference{0};
};

}  // namespace qz::testing
