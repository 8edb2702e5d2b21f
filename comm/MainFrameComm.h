#pragma once
// The main window's communication half: the transfer buffer every exchange with a comm unit is
// built in and read from, the request builder, the transfer over the serial service bus with
// its retries, and the transfer messages (WM_USER+4, +6, +8, +10) that the rest of the program
// sends the main window. Stand-alone the messages go over the service bus; under a frame over
// the DPV1 channel (IDpv1Transfer), whose data land at the same offset, so every caller reads
// the answer the same way:
//   bytes 5 and on  the record's data (16-bit words big-endian)
//   byte 2          the number of data bytes + 2
//   length          data bytes + 5 (+ 2 for the CRC of a service-bus answer)
//
// The main frame (app/) owns one object, implements ICommHost and forwards its messages here.

#include <vector>

#include "comm/CommHost.h"
#include "comm/Dpv1Transfer.h"
#include "comm/ModbusFrame.h"
#include "comm/MyComm.h"
#include "comm/TransferError.h"
#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CModul;
class CModulList;

namespace comm {

constexpr UINT kWmUser = 0x0400;
// Read a record for a module. wParam: bits 0-7 the record slot, bits 8-15 the number of data
// bytes the reader takes (ReadNeeds; 0: one), bits 16-30 an index offset (added to the
// module's slot), bit 31 address a comm unit by its own service-bus address; lParam: the
// module. Result: stand-alone TRUE/FALSE, under a frame the buffer length, 0 when the read
// failed (a record shorter than the reader takes too), or kReadCollided.
constexpr UINT WM_MAIN_READ_DATA = kWmUser + 4;
constexpr WPARAM ReadNeeds(int bytes) { return WPARAM(bytes & 0xFF) << 8; }
// Under a frame: another read of the station held its DPV1 channel (the main window's poll and
// a dialog's poll let each other's timers run while they wait). Nothing was read and nothing
// failed: the caller tries again at its next turn.
constexpr LRESULT kReadCollided = -1;
// A raw request. wParam: bits 0-7 the request length without CRC, bit 15 quiet; lParam: a
// DirectRequest. Result: TRUE/FALSE stand-alone, 1 under a frame, -1 when the port or the DPV1
// read fails.
constexpr UINT WM_MAIN_DIRECT_REQUEST = kWmUser + 6;
// Write one command word. wParam: record slot x 65536 + index; lParam: unit x 65536 + second
// byte x 256 + first byte of the word. Result: TRUE/FALSE.
constexpr UINT WM_MAIN_WRITE_COMMAND = kWmUser + 8;
// No action; 0.
constexpr UINT WM_MAIN_COMM_IDLE = kWmUser + 10;

// The caller's buffer of WM_MAIN_DIRECT_REQUEST: the request, then the answer (as much of the
// transfer buffer as fits the capacity).
struct DirectRequest {
    BYTE* buffer = nullptr;
    int capacity = 0;
    int need = 1;  // under a frame: the data bytes the caller takes
};

// Record addresses of the comm unit.
constexpr int kSlotTypeIds = 101;
constexpr int kSlotStatusWords = 102;
constexpr int kSlotCommand = 131;
constexpr int kSlotCommandFw6 = 151;
constexpr int kSlotErrorCodeOld = 200;
constexpr int kIndexErrorCode = 48;
constexpr int kIndexDownloadCommand = 49;
// Download commands of record (0, 49).
constexpr int kCmdAnnounceDownload = 36;
constexpr int kCmdPrepareDownloadRunswap = 33;
constexpr int kCmdPrepareDownload = 17;
constexpr int kAnnouncePauseMs = 3000;
// Command words of record 131/151.
constexpr WORD kCmdEndOfModulDownload = 0x00F1;

class CMainFrameComm {
public:
    static constexpr int kTransferBufferSize = 500;
    static constexpr int kDefaultComRetry = 3;

    CMainFrameComm(ICommHost& host, CMyComm& comm);
    CMainFrameComm(const CMainFrameComm&) = delete;
    CMainFrameComm& operator=(const CMainFrameComm&) = delete;

    // The DPV1 channel of frame operation (nullptr: the active station's own channel).
    void SetDpv1Transfer(IDpv1Transfer* dpv1) { m_pDpv1 = dpv1 != nullptr ? dpv1 : &m_stationDpv1; }
    // "COM Retry": a transfer makes at most twice this number of attempts.
    int GetComRetry() const { return m_nComRetry; }
    void SetComRetry(int retry) { m_nComRetry = retry; }

    static WORD CalcCrc16(const BYTE* data, int count) { return comm::CalcCrc16(data, size_t(count > 0 ? count : 0)); }
    // Builds a read (data null) or a write of record (slot, index) for the unit in the transfer
    // buffer and answers its length; `length` is the caller's wish for a read (0: default).
    // 0 when a write does not fit one record.
    int SetModBusString(int unit, int slot, int index, int length = 0, const std::vector<BYTE>* data = nullptr);
    // Sends the request in the transfer buffer (`buffer` is GetTransferBuffer(0)) and waits for
    // its answer, at most 2 x "COM Retry" attempts. TRUE: the answer came; a read's answer now
    // fills the buffer. `quiet` suppresses the message when no byte came back at all.
    BOOL TransferDataCom(BYTE* buffer, int length, BOOL quiet);
    // Frame operation: reads record (slot, index) of the station's comm unit over the DPV1
    // channel into the transfer buffer, its data at offset 5 as a service-bus answer stands
    // them. kCollided, without a request, while another read of the station holds the channel.
    // A record shorter than the `need` bytes the reader takes (an empty one always) is a failed
    // read (CModulList::RefuseShortRecord).
    enum class Dpv1Read { kRead, kFailed, kCollided };
    Dpv1Read ReadRecordDpv1(CModulList* station, int slot, int index, int need = 1);
    // What became of the last record read (WM_MAIN_READ_DATA or ReadRecordDpv1) on the DPV1
    // channel: S_OK, FDT_E_COMM_BUSY when it met another read, else why it failed
    // (FDT_E_COMM_TIMEOUT: it gave up on a line that answered nothing); E_FAIL when the last read
    // message did not go to the channel (stand-alone, a module of no station).
    HRESULT GetLastDpv1ReadResult() const { return m_hrLastDpv1Read; }
    // The byte at that offset of the transfer buffer; nullptr outside it.
    BYTE* GetTransferBuffer(int offset = 0);
    int GetTransferLength() const { return m_nModBusLength; }
    // What went wrong in the last transfer (fault kNone after a success).
    const TransferError& GetLastError() const { return m_lastError; }

    BOOL OpenCommPort() { return m_host.CommPortOpen(); }
    void CloseCommPort() { m_host.CommPortClose(); }

    // The transfer messages.
    LRESULT OnReadDataFromModul(WPARAM wParam, LPARAM lParam);
    LRESULT OnLoadSaveDpRamFlashDirect(WPARAM wParam, LPARAM lParam);
    LRESULT OnWriteKommando(WPARAM wParam, LPARAM lParam);
    // One entry for all of them; 0 for a message that is none of them.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The comm unit's 32-bit error value, or E_FAIL.
    HRESULT ReadHResult(CModulList* station);
    // Reads the type ids of a slot: the one of the module found there and the configured one.
    BOOL ReadTypeIds(CModulList* station, int unit, int slot, int* deviceId, int* configuredId);
    // Sends the end of a module download and clears the store-all flag; FALSE when the device
    // did not take it.
    BOOL WriteKommandoF1(CModulList* station);
    // Writes a command to record (0, 49); 33 and 17 are announced by 36 and a pause, and not
    // sent when the announcement did not arrive (FALSE).
    BOOL WriteSystemCommand(int unit, int command);
    // A default-length read; answers the offset of the data (5).
    int BuildReadRequest(int unit, int slot, int index);
    // A read (data null) or write for a module; unit 0 means the station's unit address (+ 128
    // for the secondary comm unit).
    int BuildModulRequest(CModulList* station, CModul* modul, int unit, int slot, int index,
                          const std::vector<BYTE>* data);
    void ShowWarning(LPCTSTR text);
    // A command's result as it is: one that did not reach the device is told to the user here.
    BOOL CommandReached(BOOL sent);

    BOOL IsStoreAll() const { return m_bStoreAll; }
    void SetStoreAll(BOOL storeAll) { m_bStoreAll = storeAll; }

    // A module that is the secondary comm unit of a redundant station.
    static bool IsSecondaryCommUnit(const CModul* modul);

private:
    CModulList* FindStationOfModul(const CModul* modul) const;
    // Reads the error record of the answering unit after an exception response (not evaluated
    // further than into the error value).
    void ReadErrorRecord(BYTE unit);
    // Sends a frame and receives the answer into rx; the verdict on it (kTooShort when none).
    Verdict Exchange(const BYTE* request, int length, BYTE* rx, int capacity, int* received);
    // Puts record data at offset 5 as a service-bus answer would stand; FALSE when it does not fit.
    BOOL TakeRecordData(const std::vector<BYTE>& data);

    ICommHost& m_host;
    CMyComm& m_comm;
    CStationDpv1Transfer m_stationDpv1;
    IDpv1Transfer* m_pDpv1 = &m_stationDpv1;
    BYTE m_byModBusBuffer[kTransferBufferSize] = {};
    int m_nModBusLength = 0;
    int m_nComRetry = kDefaultComRetry;
    HRESULT m_hrLastDpv1Read = S_OK;
    BOOL m_bStoreAll = FALSE;
    TransferError m_lastError;
};

}  // namespace comm
