/*
 * Carries out the main window's transfer messages, over the serial bus when stand-alone and over
 * the DPV1 channel under a frame. Serial requests are built in m_byModBusBuffer and sent by
 * TransferDataCom, which puts the answer to a record read in their place, so results must be taken
 * before the next request is built. DPV1 reads are laid into the same buffer with the data at the
 * same offset, and the code after a read can treat both alike. Serial failures are described in
 * m_lastError, those of DPV1 reads in m_hrLastDpv1Read.
 */
#include "comm/MainFrameComm.h"

#include <algorithm>
#include <cstring>

#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"

namespace comm {
namespace {

constexpr const char* kNoAnswerText = "Communication Error!\n COM-Port doesn't answer! Check the physical connection!";
constexpr const char* kAttentionCaption = "! Attention !";
constexpr const char* kWarningCaption = "! Warning !";
constexpr const char* kDataStorageErrorText =
    "Error during data storage. Not all data has been transferred to the hardware.";
constexpr const char* kUnexpectedFormatText = "Unexpected data format !";

// The receive buffer of one transfer: the longest frame and a little room to see it is longer.
constexpr int kReceiveBufferSize = int(kMaxFrame) + 16;
// In a read answer the unit, the function code, two length bytes and the reference type come
// before the record data.
constexpr int kDataOffset = 5;
// Set in the wParam of a read to reach a CModul0 at its own bus address instead of the station's.
constexpr WPARAM kBitOwnAddress = WPARAM(1) << 31;
// Shares wParam with the request length in the low byte, and holds back the no-answer message box.
constexpr WPARAM kBitQuiet = 0x8000;

bool IsErrorRecordFw6(const CModulList* station) { return station != nullptr && station->GetFwMajor() > 5; }

}  // namespace

CMainFrameComm::CMainFrameComm(ICommHost& host, CMyComm& comm) : m_host(host), m_comm(comm) {}

BYTE* CMainFrameComm::GetTransferBuffer(int offset) {
    return offset >= 0 && offset < kTransferBufferSize ? m_byModBusBuffer + offset : nullptr;
}

// Without data this builds a read request; with data it builds a write, and length is ignored
// because the size of the vector counts. A result of 0 means no frame was built, and
// TransferDataCom then refuses the request as too short.
int CMainFrameComm::SetModBusString(int unit, int slot, int index, int length, const std::vector<BYTE>* data) {
    size_t n = 0;
    if (data == nullptr) {
        n = BuildReadRecord(m_byModBusBuffer, kTransferBufferSize, BYTE(unit), BYTE(slot), BYTE(index),
                            RecordLengthWords(slot, index, length));
    } else {
        n = BuildWriteRecord(m_byModBusBuffer, kTransferBufferSize, BYTE(unit), BYTE(slot), BYTE(index), data->data(),
                             data->size());
        if (n == 0) {
            TraceMessage(5, nullptr, 0, "CMainFrameComm::SetModBusString: %u data bytes do not fit one record\r\n",
                         unsigned(data->size()));
        }
    }
    m_nModBusLength = int(n);
    return m_nModBusLength;
}

Verdict CMainFrameComm::Exchange(const BYTE* request, int length, BYTE* rx, int capacity, int* received) {
    *received = 0;
    TraceMessage(8, nullptr, 0, "CMainFrame::TransferDataCom: Start Send");
    TraceMessage(8, nullptr, 0, "CMainFrame::TransferDataCom: SendByte=%s", (LPCTSTR)HexBytes(request, size_t(length)));
    // A failed send leaves the received count at 0, which is how TransferDataCom recognises it;
    // the verdict returned here is not looked at then.
    if (!m_comm.Send(request, length)) {
        m_lastError.fault = TransferFault::kSendFailed;
        return Verdict::kTooShort;
    }
    TraceMessage(8, nullptr, 0, "CMainFrame::TransferDataCom: End Send: OK");
    const int n = m_comm.Receive(rx, capacity);
    *received = n;
    TraceMessage(8, nullptr, 0, "CMainFrame::TransferDataCom: End Receive: Anz. Byte=%u", unsigned(n));
    if (n > 0) TraceMessage(8, nullptr, 0, "CMainFrame::TransferDataCom: Byte=%s", (LPCTSTR)HexBytes(rx, size_t(n)));
    return CheckResponse(request, size_t(length), rx, size_t(n));
}

// Runs inside TransferDataCom while the port is open. It calls Exchange directly, because another
// TransferDataCom would reset the m_lastError being filled, and it uses local buffers so that the
// shared one keeps its contents.
void CMainFrameComm::ReadErrorRecord(BYTE unit) {
    // The firmware of the station polled last says where its error record is; before the first
    // poll, that of the project's station at the answering address.
    CModulList* station = m_host.GetPolledStation();
    if (station == nullptr && m_host.GetStationList() != nullptr) {
        // The mask takes off the 128 added for a secondary comm unit: unit 133 is looked up as
        // station address 5.
        station = m_host.GetStationList()->FindStation(unit & 0x7F, 0);
    }
    if (station == nullptr) return;
    BYTE request[kRecordRequestHeader + 2];
    const bool fw6 = IsErrorRecordFw6(station);
    const size_t n = BuildReadRecord(request, sizeof request, unit, BYTE(fw6 ? 0 : kSlotErrorCodeOld),
                                     BYTE(fw6 ? kIndexErrorCode : 0), 2);
    BYTE rx[kReceiveBufferSize];
    int received = 0;
    if (Exchange(request, int(n), rx, sizeof rx, &received) == Verdict::kAnswer) {
        m_lastError.errorRecord = long(BigEndianDword(rx + 5));
    }
}

// Sends the request and repeats it until a valid answer comes or the tries run out. The buffer
// must be m_byModBusBuffer itself, since a read's answer is written back there. With quiet set
// only the message box is left out; the trace and m_lastError are filled all the same.
BOOL CMainFrameComm::TransferDataCom(BYTE* buffer, int length, BOOL quiet) {
    m_lastError = TransferError();
    m_lastError.port = m_comm.DevicePath();
    if (buffer != m_byModBusBuffer || length < int(kWriteRegisterFrame) || length > kTransferBufferSize) {
        m_lastError.fault = TransferFault::kBadRequest;
        return FALSE;
    }
    // The tries are sent from this copy, so each one carries the same bytes whatever happens to
    // the shared buffer.
    const std::vector<BYTE> request(buffer, buffer + length);
    m_lastError.request = request;
    m_lastError.unit = request[0];
    m_lastError.function = request[1];
    if (!OpenCommPort()) {
        m_lastError.fault = TransferFault::kPortNotOpen;
        return FALSE;
    }

    // Nothing from here to CloseCommPort may return early, or the port opened above would not be
    // given back.
    BYTE rx[kReceiveBufferSize];
    // A retry setting of 3 makes 6 tries; a setting of 0 still makes one.
    const int attempts = std::max(2 * m_nComRetry, 1);
    bool anyByte = false;
    BOOL ok = FALSE;
    for (int attempt = 0; attempt < attempts && !ok; ++attempt) {
        m_lastError.tries = attempt + 1;
        // Preset before Exchange, which replaces it with kSendFailed when the send fails. With no
        // byte received the loop goes on and leaves whichever of the two stands.
        m_lastError.fault = TransferFault::kNoAnswer;
        int n = 0;
        const Verdict verdict = Exchange(request.data(), length, rx, sizeof rx, &n);
        if (n == 0) continue;
        anyByte = true;
        m_lastError.response.assign(rx, rx + n);
        switch (verdict) {
            case Verdict::kAnswer:
                // Only a record read replaces the buffer and its length; after a write both still
                // describe the request.
                if (request[1] == kFcReadFileRecord) {
                    std::memcpy(m_byModBusBuffer, rx, size_t(n));
                    m_nModBusLength = n;
                }
                // The search's unit 0 is shown as 255.
                if (request[1] != kFcWriteSingleRegister && m_byModBusBuffer[0] == 0) m_byModBusBuffer[0] = 255;
                ok = TRUE;
                break;
            case Verdict::kException:
                // The unit answered but refused. Its error record is fetched at once, and the
                // request is sent again while tries remain.
                m_lastError.fault = TransferFault::kException;
                m_lastError.exceptionCode = rx[2];
                ReadErrorRecord(rx[0]);
                break;
            default:
                // Noise, a truncated or corrupted frame: dropped, and the request goes again.
                m_lastError.fault = TransferFault::kBadAnswer;
                m_lastError.verdict = verdict;
                break;
        }
    }
    if (ok) {
        m_lastError.fault = TransferFault::kNone;
    } else {
        TraceMessage(5, nullptr, 0, "CMainFrame::TransferDataCom: %s\r\n", (LPCTSTR)m_lastError.ToText());
        // Any byte received, even in a damaged frame, shows that something is on the line, so the
        // message about the physical connection is shown only after complete silence.
        if (!quiet && !anyByte) {
            MessageBox(m_host.GetMessageOwner(), kNoAnswerText, kAttentionCaption, MB_OK | MB_ICONERROR);
        }
    }
    CloseCommPort();
    return ok;
}

// Types below 10 and from 8001 to 8999 count as comm units here. Callers add 128 to the station
// address for a redundant one, so that 5 becomes 133.
bool CMainFrameComm::IsSecondaryCommUnit(const CModul* modul) {
    const int typ = modul->GetTyp();
    return (typ < 10 || (typ >= 8001 && typ <= 8999)) && modul->IsRedundant();
}

// The project comes before the running search, so a module found in both is taken from the
// project.
CModulList* CMainFrameComm::FindStationOfModul(const CModul* modul) const {
    for (CStationList* list : {m_host.GetStationList(), m_host.GetSearchList()}) {
        if (list == nullptr) continue;
        if (CModulList* station = list->FindModulListOfModul(modul)) return station;
    }
    return nullptr;
}

// Lays DPV1 data out like a serial read answer: 10 bytes go to offset 5, byte 2 becomes 12 and the
// length 15, with no CRC counted. Bytes 0, 1, 3 and 4 stay as they were. The limit of 253 comes
// from byte 2, which holds the size plus 2 and can't exceed 255.
BOOL CMainFrameComm::TakeRecordData(const std::vector<BYTE>& data) {
    if (data.size() > size_t(kTransferBufferSize - kDataOffset) || data.size() > 253) return FALSE;
    if (!data.empty()) std::memcpy(m_byModBusBuffer + kDataOffset, data.data(), data.size());
    m_byModBusBuffer[2] = BYTE(data.size() + 2);
    m_nModBusLength = int(data.size()) + kDataOffset;
    return TRUE;
}

// A read that meets another one under way on the station answers kCollided and leaves the buffer
// alone. A need of 0 is raised to 1, so at least one byte is asked for.
CMainFrameComm::Dpv1Read CMainFrameComm::ReadRecordDpv1(CModulList* station, int slot, int index, int need) {
    if (station != nullptr && station->IsUploadBusy()) {
        TraceMessage(7, nullptr, 0, "CMainFrame::ReadRecordDpv1: Slot = %d, Index = %d waits for the read under way\r\n",
                     slot, index);
        m_hrLastDpv1Read = FDT_E_COMM_BUSY;
        return Dpv1Read::kCollided;
    }
    std::vector<BYTE> data;
    m_hrLastDpv1Read = m_pDpv1->UpLoadDataSection(station, slot, index, data);
    if (SUCCEEDED(m_hrLastDpv1Read))
        m_hrLastDpv1Read = CModulList::RefuseShortRecord(slot, index, data.size(), size_t(std::max(need, 1)));
    if (SUCCEEDED(m_hrLastDpv1Read) && !TakeRecordData(data)) m_hrLastDpv1Read = FDT_E_COMM_INVALID_LENGTH;
    return SUCCEEDED(m_hrLastDpv1Read) ? Dpv1Read::kRead : Dpv1Read::kFailed;
}

// wParam holds the record's slot in bits 0 to 7, the least data length for DPV1 in bits 8 to 15
// and a base index in bits 16 to 30. For a module in slot 2, 0x00200403 reads slot 3, index 32 + 2
// = 34, with at least 4 bytes. Success answers 1 on the serial bus but the buffer length over
// DPV1.
LRESULT CMainFrameComm::OnReadDataFromModul(WPARAM wParam, LPARAM lParam) {
    m_hrLastDpv1Read = E_FAIL;
    auto* modul = reinterpret_cast<CModul*>(lParam);
    if (modul == nullptr) return 0;
    const int s = int(wParam & 0xFF);
    const int need = int((wParam >> 8) & 0xFF);
    const int index = int((wParam >> 16) & 0x7FFF) + modul->GetSlot();
    const bool secondary = IsSecondaryCommUnit(modul);
    CModulList* station = FindStationOfModul(modul);
    LRESULT result = 0;
    if (m_host.IsStandalone()) {
        int unit = 0;
        // A module in neither list can still be reached on the serial bus by its own address;
        // under a frame it is not read.
        if (station == nullptr) {
            unit = (secondary ? 128 : 0) + modul->GetPcBusAddress();
            if (SetModBusString(unit, s, index) == 0) return FALSE;
            return TransferDataCom(m_byModBusBuffer, m_nModBusLength, TRUE);
        }
        if ((wParam & kBitOwnAddress) != 0 && modul->IsKindOf(RUNTIME_CLASS(CModul0))) {
            unit = modul->GetPcBusAddress();
        } else {
            unit = station->GetUnitAddress() + (secondary ? 128 : 0);
        }
        SetModBusString(unit, s, index);
        result = TransferDataCom(m_byModBusBuffer, m_nModBusLength, TRUE);
    } else {
        if (station == nullptr) return 0;
        // The station found above only shows that the module belongs to one; the read itself goes
        // to the active station.
        const Dpv1Read read = ReadRecordDpv1(m_host.GetActiveModulList(), s, index, need);
        // Answered apart from a failure, and before the error trace, so the caller can tell a busy
        // station from a broken connection.
        if (read == Dpv1Read::kCollided) return kReadCollided;
        if (read == Dpv1Read::kRead) result = m_nModBusLength;
    }
    if (result < 1) {
        TraceMessage(5, nullptr, 0, "CMainFrame::OnReadDataFromModul: Kommunikationsfehler Modul = %u, Typ = %u ,Index = %u",
                     unsigned(modul->GetSlot()), unsigned(modul->GetTyp()), unsigned(s));
        return result;
    }
    if (s == kSlotStatusWords) {
        // The status words of a module: one per slot it covers (at most two).
        const int words = (m_byModBusBuffer[2] - 2) / 2;
        // Byte 2 counts the data plus 2, so a value of 6 means two words, at offsets 5 and 7. The
        // second is kept only for a module two slots wide.
        if (words >= 1) modul->SetModulStatus(BigEndianWord(m_byModBusBuffer + 5), 0);
        if (words >= 2 && modul->GetWidth() == 2) modul->SetModulStatus(BigEndianWord(m_byModBusBuffer + 7), 1);
    }
    return result;
}

LRESULT CMainFrameComm::OnLoadSaveDpRamFlashDirect(WPARAM wParam, LPARAM lParam) {
    auto* direct = reinterpret_cast<DirectRequest*>(lParam);
    if (direct == nullptr || direct->buffer == nullptr || direct->capacity <= 0) return -1;
    const int length = int(wParam & 0xFF);
    const auto giveBack = [&] {
        const int n = std::min(m_nModBusLength, direct->capacity);
        std::memcpy(direct->buffer, m_byModBusBuffer, size_t(std::max(n, 0)));
    };
    if (m_host.IsStandalone()) {
        if (!m_host.CheckComm()) return -1;
        // The frame must fit the shared buffer together with the two CRC bytes added below.
        if (length < 2 || length > direct->capacity || length + 2 > kTransferBufferSize) return -1;
        std::memcpy(m_byModBusBuffer, direct->buffer, size_t(length));
        const WORD crc = CalcCrc16(m_byModBusBuffer, length);
        // The high byte of the CalcCrc16 result goes first: 0x1234 is appended as 12 34.
        m_byModBusBuffer[length] = BYTE(crc >> 8);
        m_byModBusBuffer[length + 1] = BYTE(crc & 0xFF);
        m_nModBusLength = length + 2;
        const BOOL ok = TransferDataCom(m_byModBusBuffer, m_nModBusLength, (wParam & kBitQuiet) != 0);
        // Done after a failure too, when the buffer still holds the request with its CRC, so the
        // caller must go by the result and not by the bytes.
        giveBack();
        return ok;
    }
    // Under a frame the first two bytes of the caller's buffer are the record's slot and index,
    // and wParam plays no part. A collision answers -1 like any other failed read.
    if (direct->capacity < 2) return -1;
    if (ReadRecordDpv1(m_host.GetActiveModulList(), direct->buffer[0], direct->buffer[1], direct->need) != Dpv1Read::kRead)
        return -1;
    giveBack();
    return 1;
}

// wParam holds the slot in its upper and the index in its lower 16 bits. lParam holds the unit in
// bits 16 to 23 and below it the two data bytes, the first one lowest: 0x00053412 sends 12 34 to
// unit 5. The unit counts only on the serial bus.
LRESULT CMainFrameComm::OnWriteKommando(WPARAM wParam, LPARAM lParam) {
    const std::vector<BYTE> data = {BYTE(lParam & 0xFF), BYTE((lParam >> 8) & 0xFF)};
    const int slot = int((wParam >> 16) & 0xFFFF);
    const int index = int(wParam & 0xFFFF);
    if (m_host.IsStandalone()) {
        SetModBusString(int((lParam >> 16) & 0xFF), slot, index, 0, &data);
        return TransferDataCom(m_byModBusBuffer, m_nModBusLength, TRUE);
    }
    return SUCCEEDED(m_pDpv1->DownLoadData(m_host.GetActiveModulList(), slot, index, data.data(), int(data.size())))
               ? 1
               : 0;
}

LRESULT CMainFrameComm::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_MAIN_READ_DATA:
            return OnReadDataFromModul(wParam, lParam);
        case WM_MAIN_DIRECT_REQUEST:
            return OnLoadSaveDpRamFlashDirect(wParam, lParam);
        case WM_MAIN_WRITE_COMMAND:
            return OnWriteKommando(wParam, lParam);
        default:
            return 0;
    }
}

// Reads the comm unit's error code, whose slot and index depend on the firmware's major version.
// E_FAIL can also mean that the code could not be read; if the transfer itself failed, the run is
// cancelled and the user is told.
HRESULT CMainFrameComm::ReadHResult(CModulList* station) {
    if (station == nullptr) return E_FAIL;
    const bool fw6 = station->GetFwMajor() > 5;
    SetModBusString(station->GetUnitAddress(), fw6 ? 0 : kSlotErrorCodeOld, fw6 ? kIndexErrorCode : 0, 2);
    if (TransferDataCom(m_byModBusBuffer, m_nModBusLength, FALSE)) {
        // Five header bytes and a four-byte value make 9, so a longer answer holds the value in
        // full at offsets 5 to 8.
        if (m_nModBusLength > 9) {
            const DWORD value = BigEndianDword(m_byModBusBuffer + 5);
            TraceMessage(6, nullptr, 0, "CMainFrame::ReadHResult %X ", unsigned(value));
            return HRESULT(value);
        }
        TraceMessage(5, nullptr, 0, "CMainFrame::ReadHResult Error: zu wenig Zeichen");
        return E_FAIL;
    }
    // The run is ended first, because the message box holds this call until the user answers it.
    m_host.CancelRun();
    ShowWarning(kDataStorageErrorText);
    return E_FAIL;
}

// The module's slot travels as the record's index, while the record's own slot is kSlotTypeIds.
// Either output pointer may be null, and on failure both targets keep their values.
BOOL CMainFrameComm::ReadTypeIds(CModulList* station, int unit, int slot, int* deviceId, int* configuredId) {
    SetModBusString(unit, kSlotTypeIds, slot, 1);
    if (station != nullptr && TransferDataCom(m_byModBusBuffer, m_nModBusLength, FALSE)) {
        if (configuredId != nullptr) *configuredId = m_byModBusBuffer[5];
        if (deviceId != nullptr) *deviceId = m_byModBusBuffer[6];
        return TRUE;
    }
    m_host.CancelRun();
    ShowWarning(kUnexpectedFormatText);
    return FALSE;
}

BOOL CMainFrameComm::WriteKommandoF1(CModulList* station) {
    BOOL sent = FALSE;
    if (station != nullptr) {
        const int slot = station->IsFw6Mode() ? kSlotCommandFw6 : kSlotCommand;
        // Packed the way OnWriteKommando takes it apart: slot above, index 1 below, and the
        // command's two bytes swapped so that the high one is sent first.
        sent = OnWriteKommando(WPARAM(slot) * 65536 + 1,
                               LPARAM(station->GetUnitAddress()) * 65536 + (kCmdEndOfModulDownload & 0xFF) * 256 +
                                   (kCmdEndOfModulDownload >> 8)) != 0;
    }
    // Cleared whether or not the command got through, and without a station as well.
    m_bStoreAll = FALSE;
    return sent;
}

BOOL CMainFrameComm::WriteSystemCommand(int unit, int command) {
    command %= 0x8000;
    // Both prepare commands are announced first through this same method. The recursion ends after
    // one step as long as kCmdAnnounceDownload is neither of the two.
    if (command == kCmdPrepareDownloadRunswap || command == kCmdPrepareDownload) {
        // A prepare the comm unit was not told of is not sent: the download fails here.
        if (!WriteSystemCommand(unit, kCmdAnnounceDownload)) return FALSE;
        // Holds up the caller between the announcement and the prepare command.
        plat::g_clock.Get().Sleep(kAnnouncePauseMs);
    }
    return OnWriteKommando(WPARAM(kIndexDownloadCommand),
                           LPARAM(unit & 0xFF) * 65536 + (command & 0xFF) * 256 + ((command >> 8) & 0xFF)) != 0;
}

// The result is the offset of the data in the coming answer, not the length of the request, which
// is in m_nModBusLength.
int CMainFrameComm::BuildReadRequest(int unit, int slot, int index) {
    SetModBusString(unit, slot, index);
    return kDataOffset;
}

int CMainFrameComm::BuildModulRequest(CModulList* station, CModul* modul, int unit, int slot, int index,
                                      const std::vector<BYTE>* data) {
    // Unit 0 means the address is worked out here: station 5 gives 5, or 133 for a redundant comm
    // unit. Without a station the 0 is sent as it is.
    if (unit == 0 && station != nullptr) {
        unit = station->GetUnitAddress() + (modul != nullptr && IsSecondaryCommUnit(modul) ? 128 : 0);
    }
    return SetModBusString(unit, slot, index, 0, data);
}

void CMainFrameComm::ShowWarning(LPCTSTR text) {
    MessageBox(m_host.GetMessageOwner(), text, kWarningCaption, MB_OK | MB_ICONERROR);
}

// OnWriteKommando transfers quietly, so a lost command shows no message of its own; this adds it
// and hands the result through.
BOOL CMainFrameComm::CommandReached(BOOL sent) {
    if (!sent) {
        TraceMessage(5, nullptr, 0, "CMainFrame: a command did not reach the comm unit");
        ShowWarning(kNoAnswerText);
    }
    return sent;
}

}  // namespace comm
