// CModulList: record writes over the DPV1 channel. One write of a caller's record, the empty-slot
// record and the download of a module's data sections, with the commands around it that
// firmware-6 comm units need in an online application, and the repair and retry of the writes.
#include <vector>

#include "model/AppState.h"
#include "model/Dpv1Host.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListDpv1.h"
#include "model/ModulListStringIds.h"
#include "model/ModulStoreAccess.h"
#include "platform/base/Clock.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"

using model::store::SafeArrayHolder;

namespace {

// One set bit of the mask is enough: with 0xAC, application bits 0x04 count as online and 0x01
// alone does not.
bool IsOnlineApplication() {
    return (model::g_appState.Get().GetFdtApplication() & model::dpv1::kOnlineApplications) != 0;
}

}  // namespace

// Runs attempt until it succeeds, sets stop, or meets a code that no repair can cure; otherwise it
// repairs the channel and starts over. The callable is run again from its beginning, so it must be
// repeatable. The caller gets the code of the last attempt, or E_FAIL when the repaired channel
// leads to a different comm unit.
template <class Attempt>
HRESULT CModulList::WriteWithRetry(Attempt&& attempt, BOOL setOnlineState) {
    model::IAppState& app = model::g_appState.Get();
    for (int failures = 0;;) {
        bool stop = false;
        const HRESULT hr = attempt(stop);
        // COM refuses outgoing calls in this state, so another attempt from here would be refused
        // as well. These exits skip the repair, the count and the notices below.
        if (SUCCEEDED(hr) || stop || hr == RPC_E_CANTCALLOUT_INEXTERNALCALL) return hr;
        ++failures;
        // The repair comes before the limit check, so it also follows the last failed attempt.
        const BOOL connected = RepairChannel(hr, FALSE);
        // After a reconnect the download must still reach the comm unit it began with.
        if (connected && (m_nDownloadMark & 0x80) != 0) {
            // DTMDownloadStation sets bit 0x80 of the mark to say that bit 0x40 holds a copy of
            // status byte 2. With a mark of 0xC0, a fresh status byte of 0x00 ends the download,
            // and so does 0x40 against a mark of 0x80.
            if (FAILED(ReadCommUnitStatus())) return hr;
            if ((m_abyStatus[2] & 0x40) != (m_nDownloadMark & 0x40)) return E_FAIL;
        }
        // The setting counts attempts, not repeats: 3 allows three in all, and 0 or 1 allows a
        // single one.
        if (failures < app.GetDpv1Retry()) continue;
        app.Dpv1Link().GaveUp();
        if (setOnlineState) SetOnlineState(kConnectFailed);
        NotifyCommError();
        model::g_dpv1Host.Get().UpdateCommandUi();
        return hr;
    }
}

// One write without a retry; repeating is left to the caller. Exceptions become result codes, so
// WriteWithRetry can choose its repair from them.
HRESULT CModulList::DTMDownLoadData(int slot, int index, SAFEARRAY** data) {
    const model::StationsInUse inUse;
    HRESULT hr = E_FAIL;
    try {
        const model::IAppState& app = model::g_appState.Get();
        IFdtContext* context = app.GetFdtContext();
        IFbCommunicationPtr channel = model::store::ChannelOf(context);
        SafeArrayHolder addresses(model::store::NewRecordAddress(slot, index));
        hr = channel->raw_WriteSync(context, _bstr_t(app.GetInstanceID().GetString()), addresses.Address(), data);
    } catch (const _com_error& e) {
        hr = e.Error();
    } catch (...) {
        hr = E_FAIL;
    }
    if (FAILED(hr)) TraceMessage(5, nullptr, 0, "CModulList::DTMDownLoadData: Fehler!  hr = %X\r\n", unsigned(hr));
    return hr;
}

// Slot 0 is refused because it belongs to the comm unit, which cannot be empty. DTMDownloadStation
// calls this for the gaps between modules and for the slots behind the last one.
HRESULT CModulList::DTMDownLoadEmptyDataSection(int slot) {
    const model::StationsInUse inUse;
    if (slot < 1 || slot > CModul::kMaxSlot) return E_INVALIDARG;
    // Bytes 34 and 35 stay 0, which is the type code that DTMUploadStation takes for an empty
    // slot.
    std::vector<BYTE> bytes(model::dpv1::kSectionSize, 0);
    bytes[0] = BYTE(slot);
    bytes[model::dpv1::kEmptyMark1] = 1;
    bytes[model::dpv1::kEmptyMark2] = 1;
    return WriteWithRetry(
        [&](bool&) -> HRESULT {
            HRESULT hr = E_FAIL;
            try {
                // The channel receives the address of the array pointer, so each attempt builds a
                // new array from the unchanged bytes.
                SafeArrayHolder record(model::store::NewByteArray(bytes));
                hr = DTMDownLoadData(slot, 0, record.Address());
            } catch (const _com_error& e) {
                hr = e.Error();
            } catch (...) {
                hr = E_FAIL;
            }
            if (FAILED(hr)) {
                TraceMessage(7, nullptr, 0, "CModulList::DTMDownLoadEmptyDataSection: hr = %X, ErrorCode = %u\r\n",
                             unsigned(hr), 0u);
                TraceMessage(5, nullptr, 0, "CModulList::DTMDownLoadEmptyDataSection: Exception! hr = %X\r\n",
                             unsigned(hr));
            }
            return hr;
        },
        TRUE);
}

// Sends the sections in order and, in an online application, closes with a command and a
// reconnect. Other applications write the sections only.
HRESULT CModulList::DTMDownloadModul(CModul* pModul, int showMessage) {
    const model::StationsInUse inUse;
    if (pModul == nullptr) return E_POINTER;
    model::IDpv1Host& host = model::g_dpv1Host.Get();
    const bool online = IsOnlineApplication();
    if (online && m_bFw6Mode) {
        // A lost announcement fails the download as a lost prepare command does.
        if (!host.WriteCommand(*this, 0, model::dpv1::kIndexDownloadCommand, WORD(model::dpv1::kCmdAnnounceDownload)) ||
            !host.WriteCommand(*this, 0, model::dpv1::kIndexDownloadCommand, WORD(GetPrepareDownloadCmd())))
            return E_FAIL;
    }

    // A redundant comm unit's section 3 comes from the second comm unit of the list.
    CModul* second = nullptr;
    if (GetCount() > 1) {
        POSITION pos = GetHeadPosition();
        GetNext(pos);
        second = GetAt(pos);
    }
    const bool redundantUnit = IsCommUnit(pModul) && pModul->GetRedundancy() != 0;

    HRESULT hr = WriteWithRetry(
        [&](bool& stop) -> HRESULT {
            // A retry starts again at section 0: if section 2 fails, sections 0 and 1 are written
            // once more.
            for (int i = 0; i < pModul->GetSectionCount(); ++i) {
                CModul* source = pModul;
                if (redundantUnit && i == 3) {
                    // Repeating cannot supply a missing partner, so stop ends the loop without
                    // touching the channel.
                    if (!IsCommUnit(second)) {
                        stop = true;
                        return E_FAIL;
                    }
                    source = second;
                }
                SafeArrayHolder section(source->EncodeDataSection(i));
                if (section.Get() == nullptr) {
                    stop = true;
                    return E_OUTOFMEMORY;
                }
                // Only the encoding comes from the partner; the write still goes through pModul.
                const HRESULT hrSection = pModul->DTMDownLoadDataSection(section.Get());
                if (FAILED(hrSection)) return hrSection;
            }
            return S_OK;
        },
        FALSE);

    if (SUCCEEDED(hr) && online) {
        if (!m_bFw6Mode) {
            host.WriteCommand(*this, model::dpv1::kSlotCommand, 1, model::dpv1::kCmdEndOfModulDownload);
        } else if (!host.WriteCommand(*this, 0, model::dpv1::kIndexDownloadCommand, WORD(GetColdStartCmd()))) {
            hr = E_FAIL;
        }
        // The channel is left connected, so DTMDownloadStation can go on with its next module. A
        // failed reconnect takes precedence over the download's own result.
        const int busAddress = CouplerBusAddress();
        HRESULT hrChannel = DTMSyncDisconnect(busAddress, FALSE);
        if (SUCCEEDED(hrChannel)) hrChannel = DTMSyncConnect(busAddress);
        if (FAILED(hrChannel)) return hrChannel;
        return hr;
    }
    // A failed cold start or reconnect has already returned above, so the box appears only for
    // sections that were not written.
    if (FAILED(hr) && showMessage && online) {
        MessageBox(nullptr, model::ids::LoadText(model::dpv1::kCommError), model::ids::LoadText(model::ids::kCaptionAttention),
                   MB_OK | MB_ICONERROR);
    }
    return hr;
}

BOOL CModulList::WriteSystemCommand(int command) {
    const model::StationsInUse inUse;
    // Drops bit 15 of a non-negative command before the comparison: 0x8021 becomes 33 and is
    // treated as a prepare.
    command %= 0x8000;
    model::IDpv1Host& host = model::g_dpv1Host.Get();
    // The nested call passes 36, which is neither of these values, so the recursion ends after one
    // level.
    if (command == 33 || command == 17) {
        // A prepare the comm unit was not told of is not sent: the download fails here.
        if (!WriteSystemCommand(model::dpv1::kCmdAnnounceDownload)) return FALSE;
        // Blocks the calling thread for three seconds between the announcement and the prepare.
        Sleep(model::dpv1::kAnnouncePauseMs);
    }
    return host.WriteCommand(*this, 0, model::dpv1::kIndexDownloadCommand, WORD(command));
}
