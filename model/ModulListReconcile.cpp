// CModulList: the parameter reconciliation of a redundant pair after a whole-station download in
// Runswap mode, and the check before such a download that the standby comm unit can take part.
// Both read the comm unit's status blocks, records 141 and 142 (16 bytes each, big-endian).
#include <optional>
#include <vector>

#include "model/Dpv1Host.h"
#include "model/AppState.h"
#include "model/ModulList.h"
#include "model/ModulListDpv1.h"
#include "model/ModulListStringIds.h"
#include "model/ModulStoreAccess.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"

namespace {

// The mask drops the low byte and bits 12 and 14, so 0xBC12 still compares equal to 0xAC00. The
// two patterns below differ only in bit 8.
constexpr int kStatusMask = 0xAF00;
constexpr int kPatternReconciled = 0xAC00;  // nothing to wait for
constexpr int kPatternLinkBroken = 0xAD00;  // the redundancy link is broken
constexpr int kSettlingReads = 10;
constexpr int kStableReadings = 2;
constexpr DWORD kStepMs = 1000;
constexpr DWORD kGatewayPauseMs = 3000;
constexpr int kGatewayReconciled = 4;  // bits 0-2 of the gateway redundancy status
constexpr int kStandbyBusOk = 0x0300;  // bits 8-9: one set, the standby unit's line works
constexpr UINT kLastRevisionWithoutLink = 0x0606;

// The accessors index without checking. The furthest byte they touch is 13, so they may only be
// used on a record that ReadStatusRecord has accepted.
int StatusWord(const std::vector<BYTE>& r) { return BigEndianWord(&r[0]); }
int Crc1(const std::vector<BYTE>& r) { return BigEndianWord(&r[12]); }
int GatewayStatus(const std::vector<BYTE>& r) { return BigEndianWord(&r[2]); }
int Counter(const std::vector<BYTE>& r) { return BigEndianWord(&r[5]); }
int Crc2(const std::vector<BYTE>& r) { return BigEndianWord(&r[12]); }

}  // namespace

// Copies the uploaded section into record, while the holder owns the SAFEARRAY until return. The
// length check comes last, so callers can index the block once this succeeds.
HRESULT CModulList::ReadStatusRecord(int slot, std::vector<BYTE>& record) {
    model::store::SafeArrayHolder data;
    const HRESULT hr = DTMUpLoadDataSection(slot, 0, data.Address());
    if (FAILED(hr)) return hr;
    if (!model::store::BytesOf(data.Get(), record)) return FDT_E_COMM_INVALID_LENGTH;
    return RefuseShortRecord(slot, 0, record.size(), size_t(kStatusBlockSize));
}

// Waits until both units hold the same parameters. Without m_bFw6Mode the two CRCs are compared;
// with it the gateway status decides and the Runswap check follows. The call blocks its thread in
// Sleep between reads.
HRESULT CModulList::ReconcileParameters() {
    const model::StationsInUse inUse;
    std::vector<BYTE> record;
    HRESULT hr = ReadStatusRecord(model::dpv1::kSlotStatus, record);
    if (FAILED(hr)) return hr;
    // Taken once: later reads refresh the CRC but not this word, so the branches below judge the
    // state found on entry.
    const int status = StatusWord(record);
    int crc1 = Crc1(record);

    // The result of the last read of record 141, failed or not: a reconciled pair ends with it.
    HRESULT hrLast141 = hr;
    if (!m_bFw6Mode) {
        // Let CRC1 settle: two equal readings in at most ten.
        int stable = 0;
        // A failed read uses up one of the ten attempts and leaves crc1 and hr as they were. If
        // the first two reads repeat the initial CRC, the loop ends after about two seconds.
        for (int read = 0; read < kSettlingReads && stable < kStableReadings; ++read) {
            Sleep(kStepMs);
            const HRESULT hrRead = ReadStatusRecord(model::dpv1::kSlotStatus, record);
            hrLast141 = hrRead;
            if (FAILED(hrRead)) continue;
            hr = hrRead;
            if (Crc1(record) == crc1) {
                ++stable;
            } else {
                TraceMessage(5, nullptr, 0, "CRC1 hat sich geändert ALT %x NEU %x\r\n", unsigned(crc1),
                             unsigned(Crc1(record)));
                crc1 = Crc1(record);
            }
        }
    }
    if ((status & kStatusMask) == kPatternReconciled) return hrLast141;

    // In milliseconds: a response timeout of 15000 gives a limit of 30000, traced as 30 seconds.
    const DWORD limit = 2 * DWORD(model::g_appState.Get().GetDpv1ResponseTimeout());
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000100 is 512 ms.
    auto timeLeft = [&]() { return GetTickCount() - start < limit; };
    auto traceTimeout = [&]() {
        TraceMessage(5, nullptr, 0,
                     "Parameterabgleich konnte binnen %u Sekunden nicht erfolgreich abgeschlossen werden!\r\n",
                     unsigned(limit / 1000));
    };

    if (!m_bFw6Mode) {
        // Empty until one partner read succeeds, which keeps "never read" apart from a CRC of 0.
        std::optional<int> crc2;
        for (;;) {
            const HRESULT hrRead = ReadStatusRecord(model::dpv1::kSlotPartnerStatus, record);
            if (SUCCEEDED(hrRead)) {
                hr = hrRead;
                crc2 = Crc2(record);
                TraceMessage(5, nullptr, 0, "Überprüfung des Parameterabgleichs CRC1 = %u, CRC2 = %u\r\n", unsigned(crc1),
                             unsigned(*crc2));
                // A counter of 0 only ends the waiting. Success is decided after the loop, where
                // the CRCs must still be equal.
                if (Counter(record) == 0 || *crc2 == crc1) break;
            }
            // Tested after the read, so the partner is asked at least once even when the time is
            // already used up.
            if (!timeLeft()) break;
            Sleep(kStepMs);
        }
        if (!crc2 || *crc2 != crc1) {
            traceTimeout();
            return E_FAIL;
        }
        return hr;
    }

    if ((status & kStatusMask) == kPatternLinkBroken) {
        TraceMessage(5, nullptr, 0, "Redundanzlink defekt: Gl.-Status = %x\r\n", unsigned(status));
        return E_FAIL;
    }
    // This pause counts against the limit, because start was taken before it.
    Sleep(kGatewayPauseMs);
    // With no successful read this stays 0, whose low three bits are not 4, so the outcome is a
    // timeout.
    int gateway = 0;
    for (;;) {
        if (SUCCEEDED(ReadStatusRecord(model::dpv1::kSlotPartnerStatus, record))) {
            gateway = GatewayStatus(record);
            TraceMessage(5, nullptr, 0, "Überprüfung des Parameterabgleichs GwStatusRed = %X\r\n", unsigned(gateway));
            if (Counter(record) == 0 || (gateway & 0x07) == kGatewayReconciled) break;
        }
        if (!timeLeft()) break;
        Sleep(kStepMs);
    }
    // Bit 2 must be set with bits 0 and 1 clear: 0x0304 passes, 0x0305 does not.
    const bool timedOut = (gateway & 0x07) != kGatewayReconciled;
    if (timedOut) traceTimeout();
    // Runs after a timeout too, so its message can still appear; its result counts only when the
    // pair was reconciled in time.
    const HRESULT hrCheck = CheckRunswapRequirements();
    return timedOut ? E_FAIL : hrCheck;
}

// Up to kLastRevisionWithoutLink the partner's record has to show a working line, unless the pair
// is already reconciled. Later revisions are judged by record 141 alone.
HRESULT CModulList::CheckRunswapRequirements() {
    const model::StationsInUse inUse;
    UINT version = 0;
    GetFwVersion(&version, TRUE);
    std::vector<BYTE> record;
    HRESULT hr = ReadStatusRecord(model::dpv1::kSlotStatus, record);
    if (FAILED(hr)) return hr;
    const int status = StatusWord(record);
    if (version <= kLastRevisionWithoutLink) {
        if ((status & kStatusMask) == kPatternReconciled) return S_OK;
        std::vector<BYTE> partner;
        if (FAILED(ReadStatusRecord(model::dpv1::kSlotPartnerStatus, partner))) return E_FAIL;
        // Either bit is enough: 0x0100 and 0x0200 both pass, and only 00 in bits 8-9 refuses.
        if ((GatewayStatus(partner) & kStandbyBusOk) == 0) {
            MessageBox(nullptr, model::ids::LoadText(model::dpv1::kRunswapStandbyFault),
                       model::ids::LoadText(model::ids::kCaptionAttention), MB_OK | MB_ICONERROR);
            return E_FAIL;
        }
        return S_OK;
    }
    if ((status & kStatusMask) == kPatternLinkBroken) {
        TraceMessage(5, nullptr, 0, "CModulList::CheckRunswapRequirements: Redundanzlink gestört Gl.-Status=%x \r\n",
                     unsigned(status));
        return E_FAIL;
    }
    return hr;
}
