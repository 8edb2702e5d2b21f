// CModulList: whole-station transfers through the frame. The upload of every slot of the device
// into an empty station, the download of a station rebuilt from the store, and the download of
// the module one named parameter belongs to.
#include <cstdlib>
#include <utility>
#include <vector>

#include "model/AppState.h"
#include "model/Dpv1Host.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListDpv1.h"
#include "model/ModulListStringIds.h"
#include "model/ModulStoreAccess.h"
#include "model/ModulStringIds.h"
#include "platform/base/Trace.h"

using model::store::SafeArrayHolder;

namespace {

constexpr int kTypeCodeAt = 34;
constexpr int kFirstUnitSection = 4;  // comm-unit sections from 4 on stand in slot 49

// The type code of section 0: byte 34 as two BCD digits, byte 35 (0 to 99) as two more,
// read as a decimal number until the first digit above 9. 0: an empty slot.
int DecodeTypeCode(const std::vector<BYTE>& bytes) {
    const int low = bytes[kTypeCodeAt + 1];
    const unsigned word = (unsigned(bytes[kTypeCodeAt]) << 8) | unsigned(((low / 10) << 4) | (low % 10));
    int code = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned digit = (word >> shift) & 0x0F;
        if (digit > 9) break;
        code = code * 10 + int(digit);
    }
    return code;
}

// The record that holds section j of slot s: the comm unit's sections 0 to 3 in slot 0, its
// further ones in slot 49 from index 0 (where it writes them); every other slot its own.
std::pair<int, int> SectionRecord(int slot, int section) {
    if (slot == 0 && section >= kFirstUnitSection)
        return {model::dpv1::kSlotUnitSections, section - kFirstUnitSection};
    return {slot, section};
}

CString DeviceName(const CString& prefix) { return prefix + model::ids::LoadText(model::ids::kDevice); }

}  // namespace

HRESULT CModulList::DTMUploadStation(SAFEARRAY**, SAFEARRAY**) {
    const model::StationsInUse inUse;
    const model::IAppState& app = model::g_appState.Get();
    const _bstr_t instanceId(app.GetInstanceID().GetString());
    _variant_t participant;
    try {
        const HRESULT hr = model::store::ReadStoreValue(
            instanceId, model::ids::LoadText(model::ids::kFdtNetworkParticipantNumber), participant);
        if (FAILED(hr)) return hr;
    } catch (const _com_error& e) {
        return e.Error();
    } catch (...) {
        return E_FAIL;
    }
    if (participant.vt != VT_UI1) return E_INVALIDARG;
    const int busAddress = participant.bVal;

    HRESULT hr = DTMSyncConnect(busAddress);
    if (FAILED(hr)) return hr;

    int accepted = 0;
    HRESULT result = CheckFwVersionUpload(&accepted);
    if (SUCCEEDED(result) && !accepted) result = E_FAIL;
    const INT_PTR before = GetCount();
    // A section the module refuses (short, or another record's) fails the upload, naming it.
    auto decode = [&](CModul* modul, int slot, int section, SAFEARRAY* data) {
        const HRESULT hrDecode = modul->DecodeDataSection(section, data);
        if (FAILED(hrDecode)) {
            TraceMessage(5, nullptr, 0, "CModulList::DTMUploadStation: Slot = %d: section %d refused, hr = %X\r\n", slot,
                         section, unsigned(hrDecode));
            result = hrDecode;
        }
        return SUCCEEDED(hrDecode);
    };
    if (SUCCEEDED(result)) {
        POSITION pos = nullptr;
        CModul* unit = CreateModul(8101, pos, FALSE);
        if (unit == nullptr) {
            result = E_FAIL;
        } else {
            if (CBkParameter* coupler = unit->GetBkParameter1()) coupler->SetBusAddress(BYTE(busAddress));
            for (int slot = 0; slot <= CModul::kMaxSlot && SUCCEEDED(result); ++slot) {
                CModul* current = unit;
                for (int j = 0; current != nullptr && j < current->GetSectionCount(); ++j) {
                    const auto [recordSlot, recordIndex] = SectionRecord(slot, j);
                    SafeArrayHolder data;
                    hr = DTMUpLoadDataSection(recordSlot, recordIndex, data.Address());
                    std::vector<BYTE> bytes;
                    if (SUCCEEDED(hr) && !model::store::BytesOf(data.Get(), bytes)) hr = FDT_E_COMM_INVALID_PARAMETER;
                    if (SUCCEEDED(hr) && j == 0)
                        hr = RefuseShortRecord(recordSlot, recordIndex, bytes.size(), size_t(kTypeCodeAt + 2));
                    if (FAILED(hr)) {
                        // The station would miss this record: the upload fails, naming it.
                        TraceMessage(5, nullptr, 0,
                                     "CModulList::DTMUploadStation: Slot = %d: record %d, %d not read, hr = %X\r\n", slot,
                                     recordSlot, recordIndex, unsigned(hr));
                        result = hr;
                        break;
                    }
                    if (j == 0) {
                        const int code = DecodeTypeCode(bytes);
                        if (code == 0) break;
                        if (slot == 0) {
                            unit->SetTyp(WORD(code));
                        } else {
                            current = CreateModul(code, pos, IsZunByCoupler());
                            if (current == nullptr) break;
                            current->SetSlot(slot);
                        }
                    }
                    if (slot == 0 && j == 3) {
                        if (unit->GetRedundancy() != 0) {
                            CModul* copy = AddModulCopy(unit, pos, unit->IsZun());
                            if (copy != nullptr) {
                                copy->SetIsRedundant(TRUE);
                                if (!decode(copy, slot, 3, data.Get())) break;
                            }
                        }
                        continue;
                    }
                    if (!decode(current, slot, j, data.Get())) break;
                }
            }
        }
    }
    // A failed upload leaves the station as it was: what it built goes again.
    while (FAILED(result) && GetCount() > before) DeleteAt(GetTailPosition());
    const HRESULT hrDisconnect = DTMSyncDisconnect(busAddress, FALSE);
    return FAILED(result) ? result : hrDisconnect;
}

HRESULT CModulList::DTMDownloadStation(SAFEARRAY**, SAFEARRAY** values) {
    const model::StationsInUse inUse;
    model::IAppState& app = model::g_appState.Get();
    if (values != nullptr) {
        try {
            if (*values != nullptr) SafeArrayDestroy(*values);
            *values = SafeArrayCreateVector(VT_VARIANT, 0, 1);
        } catch (...) {
            return E_FAIL;
        }
    }
    if (IsEmpty() || !IsCommUnit(GetHead())) return E_FAIL;
    // A station over its power budget or its DP limits never reaches the device: the check
    // says what exceeds, and nothing is connected or written.
    if (!CheckStation(nullptr, nullptr)) {
        TraceMessage(5, nullptr, 0, "CModulList::DTMDownloadStation: station faults %X, nothing written\r\n",
                     unsigned(GetStationFaults()));
        return E_FAIL;
    }

    HRESULT hr = S_OK;
    int next = 1;  // the next slot that may still need an empty record
    POSITION pos = GetHeadPosition();
    while (pos != nullptr && SUCCEEDED(hr)) {
        CModul* modul = GetNextSkipRedundant(pos);
        const int slot = modul->GetSlot();
        if (IsCommUnit(modul)) {
            DTMSyncConnect(CouplerBusAddress());
            int accepted = 0;
            const HRESULT hrCheck = CheckFwVersionDownload(&accepted);
            if (FAILED(hrCheck) || !accepted) {
                hr = E_FAIL;
                break;
            }
            m_nDownloadMark = 0x80 | (m_abyStatus[2] & 0x40);
            if (GetFwMajor() >= 6) {
                if (app.IsRunswapEnabled()) {
                    hr = CheckRunswapRequirements();
                    if (FAILED(hr)) break;
                }
                if (!WriteSystemCommand(GetPrepareDownloadCmd())) {
                    hr = E_FAIL;
                    break;
                }
            }
        } else {
            for (; next < slot && SUCCEEDED(hr); ++next) hr = DTMDownLoadEmptyDataSection(next);
            if (FAILED(hr)) break;
        }
        hr = DTMDownloadModul(modul, 0);
        // The next slot to clear follows the module's slot, not its width: the slots a wide
        // module covers get their empty records too.
        next = slot + 1;
    }
    for (; next <= CModul::kMaxSlot && SUCCEEDED(hr); ++next) hr = DTMDownLoadEmptyDataSection(next);

    if (SUCCEEDED(hr)) {
        // A cold start (or end of the download) that was not written fails the download.
        const BOOL restarted =
            GetFwMajor() >= 6 ? WriteSystemCommand(GetColdStartCmd())
                              : model::g_dpv1Host.Get().WriteCommand(
                                    *this, m_bFw6Mode ? model::dpv1::kSlotCommandFw6 : model::dpv1::kSlotCommand, 1,
                                    model::dpv1::kCmdEndOfModulDownload);
        CModul* head = GetHead();
        CBkParameter* coupler = head->GetBkParameter1();
        if (!restarted) {
            hr = E_FAIL;
        } else if (app.IsRunswapEnabled() && head->GetRedundancy() != 0 && coupler != nullptr &&
                   (coupler->GetBusMode() & 0x03) == 0x03) {
            hr = ReconcileParameters();
        }
    }
    const HRESULT hrDisconnect = DTMSyncDisconnect(CouplerBusAddress(), FALSE);
    return FAILED(hr) ? hr : hrDisconnect;
}

HRESULT CModulList::DTMDownloadParameter(BSTR name, VARIANT, VARIANT* valueOut, int strict) {
    const model::StationsInUse inUse;
    if (valueOut != nullptr) VariantClear(valueOut);
    const model::IAppState& app = model::g_appState.Get();
    const _bstr_t instanceId(app.GetInstanceID().GetString());
    const CString full(name != nullptr ? _bstr_t(name, true).Utf8().c_str() : "");
    const CString head3 = full.Left(3);
    int slot = -1;
    if (full.Left(1) == "M" && full.GetLength() >= 3) slot = std::atoi(full.Mid(1, 2).GetString());
    const bool commUnitName = full.Left(1) == "B";

    CModul* target = nullptr;
    HRESULT passResult = S_OK;
    for (int pass = 1; pass <= 2; ++pass) {
        CString prefix = pass == 1 ? CString("B01") : head3;
        // A comm-unit name builds the redundant unit from its "B02" data: a station without
        // one has none in the store, and the download ends before anything is connected.
        if (pass == 2 && head3 == "B01") prefix = "B02";
        _variant_t device;
        HRESULT hr = S_OK;
        try {
            hr = model::store::ReadStoreValue(instanceId, DeviceName(prefix), device);
        } catch (...) {
            return E_FAIL;
        }
        if (hr == FDT_E_INVALID_NAME || hr == E_INVALIDARG) {
            passResult = hr;
            continue;
        }
        if (FAILED(hr)) return E_FAIL;
        passResult = S_OK;
        if (device.vt != VT_I2 || device.iVal == 0) continue;
        POSITION pos = nullptr;
        CModul* modul = CreateModul(device.iVal, pos, FALSE);
        if (modul == nullptr) continue;
        if (pass == 2 && slot >= 0) modul->SetSlotFrom(slot, "parameter name");
        if (pass == 2 && prefix == "B02") modul->SetIsRedundant(TRUE);
        const HRESULT hrRead = modul->DTMReadModulFromDatabase(instanceId, app.GetFdtContext(), prefix, strict);
        if (FAILED(hrRead)) {
            if (strict) return hrRead;
            passResult = hrRead;
        }
        modul->ClearModified();
        if (pass == 2) target = modul;
    }
    if (FAILED(passResult)) return passResult;

    CModul* first = IsEmpty() ? nullptr : GetHead();
    const bool connect = first != nullptr && IsCommUnit(first) && first->GetSlot() == 0;
    const int busAddress = CouplerBusAddress();
    if (connect) {
        const HRESULT hr = DTMSyncConnect(busAddress);
        if (FAILED(hr)) return hr;
    }
    if (commUnitName) target = first;
    HRESULT result = S_OK;
    if (target != nullptr) {
        for (int i = 0; i < target->GetSectionCount() && SUCCEEDED(result); ++i) {
            SafeArrayHolder section(target->EncodeDataSection(i));
            result = section.Get() != nullptr ? target->DTMDownLoadDataSection(section.Get()) : E_OUTOFMEMORY;
        }
    }
    // The connection is closed on every way out once it was opened.
    const HRESULT hrDisconnect = connect ? DTMSyncDisconnect(busAddress, FALSE) : S_OK;
    return FAILED(result) ? result : hrDisconnect;
}
