// Test frame: the frame's PROFIBUS DPV1 master channel (IFbCommunication) as a fake. Records are
// served by slot and index from a map that tests fill (or from another Dpv1Device); writes
// store the whole array they were given.
//
// What it checks and answers:
// - address lists are one-dimensional SAFEARRAYs of VT_DISPATCH FdtAddress objects with three
//   elements, each m_address VT_I4: for records FDT_SLOT (0..255), FDT_INDEX (0..255),
//   FDT_COMMUNICATION_REFERENCE; for connect and disconnect FDT_NETWORKPARTICIPANTNUMBER
//   (0..126), FDT_API (0..255), FDT_COMMUNICATION_REFERENCE. Any other list:
//   FDT_E_COMM_INVALID_ADDRESS; a null list pointer or out pointer: E_POINTER;
// - ConnectRequest hands out a new communication reference (1, 2, ...) in element 2 of the
//   caller's address list; ConnectResponse then makes the connection; DisconnectRequest and
//   DisconnectResponse end it (a new connect leaves the older reference open until its own
//   disconnect). A response without its request answers FDT_E_COMM_NO_REQUEST;
// - a response answers FDT_E_COMM_BUSY as often as SetBusy says after each request, and
//   ReadResponse also while the device answers busy (the read stays pending);
// - with SetCheckConnection(true) a record access needs the connection
//   (FDT_E_COMM_NO_CONNECTION) and its reference (FDT_E_COMM_INVALID_COMM_REF);
// - a read of a record the map does not hold answers FDT_E_COMM_SERVICE_NOT_EXECUTABLE
//   (SetMissingRecordCode);
// - byte arrays it returns belong to the caller; it keeps copies only;
// - every other method of IFbCommunication: E_NOTIMPL.
// Scripted answers (Answer) come first; every call is journaled. Calls may come from several
// threads (the state is guarded by one lock).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fdt/FdtModel.h"
#include "testing/CallScript.h"

namespace qz::testing {

// What stands behind the channel: data records by slot and index.
class Dpv1Device {
public:
    virtual ~Dpv1Device() = default;
    virtual HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) = 0;
    virtual HRESULT WriteRecord(int slot, int index, const std::vector<uint8_t>& data) = 0;
    // The master asks for a connection to the device (ConnectRequest); nothing to answer.
    virtual void ConnectRequested() {}
};

// One element of an address list as the channel received it.
struct AddressItem {
    BYTE type = 0;  // an FdtAddressID
    _variant_t address;
};

// One call the channel received.
struct ChannelCall {
    std::string method;
    std::string instanceId;
    int invokeId = -1;                   // request and response methods only
    std::vector<AddressItem> addresses;  // as received (for ConnectRequest: as returned)
    std::string detail;                  // the connect information of ConnectRequest
    std::vector<uint8_t> data;           // bytes written, or bytes returned
    HRESULT result = S_OK;

    // The 32-bit value of the address item of that type; -1 when there is none or it is not VT_I4.
    long Address(BYTE type) const;
    // "ReadSync Instance1 [SLOT=3, INDEX=1, COMMUNICATION_REFERENCE=1] -> 0x00000000 (S_OK) data=03 01"
    std::string Text() const;
};

class FakeDpv1Channel final : public plat::com::ComObject<FakeDpv1Channel, fdt::NotImplemented<IFbCommunication>>,
                              public CallRecorder<ChannelCall> {
public:
    static constexpr int kBusyForever = -1;

    // ---- The channel's own records
    void SetRecord(int slot, int index, std::vector<uint8_t> data);
    std::optional<std::vector<uint8_t>> Record(int slot, int index) const;
    std::map<std::pair<int, int>, std::vector<uint8_t>> Records() const;
    void SetMissingRecordCode(HRESULT hr);
    // Serves the records from another device (not owned); null goes back to the own records.
    void SetDevice(Dpv1Device* device);

    // ---- Behaviour
    // After each request, `responseMethod` (ConnectResponse, DisconnectResponse, ReadResponse,
    // WriteResponse) answers FDT_E_COMM_BUSY `count` times, or for ever with kBusyForever.
    void SetBusy(const std::string& responseMethod, int count);
    // Scripted answer for calls of `method` (empty: any) on the record slot/index (-1: any
    // call), on the nth such call or every one (nth 0).
    void Answer(const std::string& method, int nth, HRESULT hr, int slot = -1, int index = -1);
    void SetCheckConnection(bool on);
    bool IsConnected() const;
    // Every reference whose connect was answered and whose disconnect was not, in order: a
    // new connect leaves an older reference open, as a master does.
    std::vector<LONG> OpenReferences() const;
    // The reference of the current or last connection; 0 before the first ConnectRequest.
    LONG CommunicationReference() const;

    // ClearAnswers, Calls, JournalLines and ClearJournal: see CallRecorder.

    // ---- IFbCommunication
    HRESULT raw_ConnectRequest(FDT_CTX_ID, SAFEARRAY** ConnectInformation, SAFEARRAY** AddressInformation) override;
    HRESULT raw_ConnectResponse(FDT_CTX_ADDR) override;
    HRESULT raw_DisconnectRequest(FDT_CTX_ADDR) override;
    HRESULT raw_DisconnectResponse(FDT_CTX_ADDR) override;
    HRESULT raw_ReadRequest(FDT_CTX_INVOKE_ADDR) override;
    HRESULT raw_ReadResponse(FDT_CTX_INVOKE_ADDR, SAFEARRAY** CommunicationData) override;
    HRESULT raw_ReadSync(FDT_CTX_ADDR, SAFEARRAY** CommunicationData) override;
    HRESULT raw_WriteRequest(FDT_CTX_INVOKE_ADDR, SAFEARRAY** CommunicationData) override;
    HRESULT raw_WriteResponse(FDT_CTX_INVOKE_ADDR) override;
    HRESULT raw_WriteSync(FDT_CTX_ADDR, SAFEARRAY** CommunicationData) override;

private:
    enum class ListKind { Record,
                          Connection };
    // An address list that passed the checks: its objects and their three values.
    struct Address {
        std::vector<IFdtAddressPtr> objects;
        LONG values[3] = {};
    };
    // A request waiting for its response.
    struct Pending {
        int slot = -1, index = -1;
        LONG reference = 0;
        int busyLeft = 0;
        std::vector<uint8_t> data;  // what a write request carries
    };

    template <class Body>
    HRESULT Run(const char* method, BSTR id, int invokeId, SAFEARRAY** list, ListKind kind, Body&& body);
    HRESULT CheckConnection(LONG reference) const;
    // A new request that `responseMethod` (with the InvokeID, -1 for none) answers.
    Pending& AddPending(const std::string& responseMethod, int invokeId);
    // The request a response answers: FDT_E_COMM_NO_REQUEST without one, FDT_E_COMM_BUSY while
    // it is busy; S_OK hands it over and forgets it.
    HRESULT TakePending(const std::string& responseMethod, int invokeId, Pending& out);
    HRESULT ReadFromDevice(int slot, int index, ChannelCall& call, SAFEARRAY** out);
    HRESULT WriteToDevice(int slot, int index, ChannelCall& call);

    class OwnRecords : public Dpv1Device {
    public:
        HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) override;
        HRESULT WriteRecord(int slot, int index, const std::vector<uint8_t>& data) override;
        std::map<std::pair<int, int>, std::vector<uint8_t>> records;
        HRESULT missing = FDT_E_COMM_SERVICE_NOT_EXECUTABLE;
    };

    OwnRecords m_own;
    Dpv1Device* m_device = &m_own;
    std::map<std::string, int> m_busy;
    bool m_checkConnection = false;
    bool m_connected = false;
    LONG m_reference = 0;
    LONG m_lastReference = 0;
    std::set<LONG> m_open;
    std::map<std::pair<std::string, int>, Pending> m_pending;  // by response method and InvokeID
};

using FakeDpv1ChannelPtr = _com_ptr_t<FakeDpv1Channel>;

}  // namespace qz::testing
