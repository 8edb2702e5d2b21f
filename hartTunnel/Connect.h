#pragma once
// CConnect: what HartTunnel knows about the way to one HART channel of a station: module slot
// and channel (from the reference name of the HART device in the station's instance), the
// record layout of the station's comm unit (HART mode), the HART preambles, the field device's
// long address once identified, and the DPV1 communication reference of the DP master. It owns
// the target's request and response queues, their watchdog and the request the dispatcher runs.
//
// The reference name is the station's channel-group name "Mss_AI_c_GR": slot ss 01 to 48,
// channel c 0 to 3 counted from 0. HART mode 1 (the 10-byte layout) when the low 16 bits of the
// comm unit's "B01PB-DP ID" are 5904 (0x1710), else 0.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "hartTunnel/Convert.h"
#include "hartTunnel/DataContainer.h"
#include "hartTunnel/QueueManager.h"

class CConnect {
public:
    // The lists of a call of the DP master (GetAdrAndConInfo).
    enum ListKind : int {
        kConnectLists = 0,     // ConnectRequest, Connect
        kDisconnectLists = 1,  // DisconnectRequest, Abort
        kRecordLists = 2,      // WriteRequest, ReadRequest and their responses (2 and 3 alike)
        kRecordLists3 = 3,
    };
    static constexpr BYTE kDefaultPreambles = 15;
    static constexpr uint16_t kHartModeIdent = 5904;  // 0x1710
    static constexpr int kHartMode0Slot = 250;
    static constexpr int kHartMode1FirstIndex = 211;

    // What a connection takes from the frame when it is built.
    struct StationData {
        uint16_t slot = 0;
        uint16_t channel = 0;
        int hartMode = 0;
        BYTE preambles = 0;
    };
    // Reads, for the request (its RioInstanceID, reference name and context), the comm unit's
    // ident and, in HART mode 1, the preambles from the station's instance. A bad reference name
    // or an empty station id gives E_INVALIDARG; an ident the store does not give, the store's
    // HRESULT; a value that is no integer DISP_E_TYPEMISMATCH. Each refusal is traced at level 5
    // with the name. Calls the frame: never called under the target lock.
    static HRESULT ReadStation(const CDataContainer& request, StationData& data);
    // Builds the connection from data read before, without calling the frame.
    static HRESULT Make(const CDataContainer& request, const StationData& station,
                        std::unique_ptr<CConnect>& connection);
    // ReadStation, then Make.
    static HRESULT Create(const CDataContainer& request, std::unique_ptr<CConnect>& connection);
    virtual ~CConnect();
    CConnect(const CConnect&) = delete;
    CConnect& operator=(const CConnect&) = delete;

    // Slot and channel of a channel-group name: the numbers at its 2nd and 8th characters; false
    // for a name too short for them or a slot or channel outside the station.
    static bool ParseReferenceName(const std::u16string& name, uint16_t& slot, uint16_t& channel);

    // The address list (and for kinds 0 and 1 the connect list) of a DP master call; the caller
    // owns both. Kind 0: the station's PROFIBUS address, FDT_API 0, reference 0; kind 1 the same
    // with the stored reference; kinds 2 and 3: FDT_SLOT (the slot in HART mode 1, 250 in mode
    // 0), FDT_INDEX (211 + channel in mode 1, `index` in mode 0) and the stored reference, no
    // connect list. Any other kind: E_FAIL with a warning and no arrays. Kinds 0 and 1 read the
    // address ("FDT_NETWORK_PARTICIPANT_NUMBER" of `station` through the context's store) at
    // each call: the store's HRESULT when it gives none, DISP_E_TYPEMISMATCH for no integer,
    // E_INVALIDARG outside 0..126.
    HRESULT GetAdrAndConInfo(IFdtContext* context, int kind, BSTR station, SAFEARRAY** addressList,
                             SAFEARRAY** connectList, int index = 0) const;
    // Stores the FDT_COMMUNICATION_REFERENCE of the DP master's answer list: a new connection,
    // not yet closed; false (nothing stored) when the list holds none.
    bool SetComRef(SAFEARRAY* addressList);
    // Stores the long address of a command-11 identification answer (with its record header) in
    // the request's data. S_OK only for a complete, successful answer (response code 0, byte
    // count matching the length, marker 254); otherwise FDT_E_COMM_FAIL and the address stays.
    HRESULT SetHartLongAdrAndRioSlot(const CDataContainer& request);

    uint16_t GetSlot() const { return m_slot; }
    uint16_t GetChannel() const { return m_channel; }
    int GetHartMode() const { return m_hartMode; }
    BYTE GetNoOfPraeambles() const { return m_preambles; }
    int32_t GetComRef() const { return m_comRef; }
    void SetComRefValue(int32_t comRef) { m_comRef = comRef; }
    // Takes over the DPV1 connection of another target's connection: its reference, and whether
    // it was closed already.
    void TakeComRef(const CConnect& other) {
        m_comRef = other.m_comRef.load();
        m_closed = other.m_closed.load();
    }
    // Whether the disconnect of the stored reference went to the DP master already (it took the
    // request, or answered that it has no such connection): it is not sent twice.
    bool IsClosed() const { return m_closed; }
    void SetClosed() { m_closed = true; }
    std::array<BYTE, 5> GetLongAddress() const;
    // What the record layout takes from the connection.
    CHartLink GetLink() const;
    IFdtContext* GetContext() const { return m_context; }
    CQueueManager& GetRequestQueue() { return *m_requestQueue; }
    CQueueManager& GetResponseQueue() { return *m_responseQueue; }
    CWatchdog& GetWatchdog() { return *m_watchdog; }
    // The request the dispatcher runs next or is running; changed only while no pass runs.
    CDataContainer& GetDataContainer() { return *m_request; }
    void SetDataContainer(const CDataContainer& request);

private:
    CConnect(const CDataContainer& request, const StationData& station);
    static BYTE ReadPreambles(IFbInstanceData* store, IFdtContext* context, BSTR station, uint16_t slot,
                              uint16_t channel);
    static HRESULT ReadNetworkAddress(IFdtContext* context, BSTR station, BYTE& address);

    IFdtContext* m_context;  // no reference of its own (the request holds one)
    std::unique_ptr<CDataContainer> m_request;
    std::unique_ptr<CQueueManager> m_requestQueue;
    std::unique_ptr<CQueueManager> m_responseQueue;
    std::unique_ptr<CWatchdog> m_watchdog;
    mutable std::mutex m_addressLock;  // guards m_longAddress
    std::array<BYTE, 5> m_longAddress{};
    uint16_t m_slot = 0;
    uint16_t m_channel = 0;
    int m_hartMode = 0;
    BYTE m_preambles = 0;
    std::atomic<int32_t> m_comRef{0};
    std::atomic<bool> m_closed{false};
};
