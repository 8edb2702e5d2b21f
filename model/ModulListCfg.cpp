// CModulList: the station's PROFIBUS configuration identifier bytes, the DP limits of the slave
// and the write of the configuration into the frame's store.
//
// Identifier bytes follow the general identifier format of the DP standard (bits 5-4: input,
// output or both; bit 6: words; bits 3-0: length - 1); 0xC0 is the special format followed by
// an output and an input length byte. The comm unit's bytes come first; a module in slot s
// writes its bytes from position s + d - 1, where d is the number of bytes in front of the
// module bytes that do not belong to one slot each (the comm unit's, and two more behind every
// module with three bytes). Empty slots and the second slot of a two-slot module keep 0x00.
#include <algorithm>
#include <vector>

#include "model/AnalogChannel.h"
#include "model/AppState.h"
#include "model/BkParameter.h"
#include "model/CounterModes.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListStringIds.h"
#include "model/ModulTypes.h"
#include "platform/base/Trace.h"

namespace {

constexpr int kCfgBufferSize = 256;
constexpr int kMaxCfgLength = 96;
constexpr int kMaxIoBytes = 240;

struct Identifier {
    int count = 0;
    BYTE bytes[3] = {};
    int input = 0;
    int output = 0;

    void Add(BYTE b) { bytes[count++] = b; }
};

// The comm unit's identifiers by its DP mode bits and the station's firmware-6 flag.
Identifier CommUnitIdentifier(BYTE dpMode, BOOL fw6) {
    Identifier id;
    const bool bit0 = (dpMode & 0x01) != 0;
    const bool bit1 = (dpMode & 0x02) != 0;
    if (fw6) {
        if (bit0 && bit1) {
            id.Add(0xC0), id.Add(0x01), id.Add(0x07);
            id.input = 8, id.output = 2;
        } else if (bit1) {
            id.Add(0x31);
            id.input = 2, id.output = 2;
        } else if (bit0) {
            id.Add(0x15);
            id.input = 6;
        } else {
            id.Add(0x00);
        }
        return id;
    }
    if (bit1) {
        id.Add(0x31);
        id.input += 2, id.output += 2;
    }
    if (bit0) {
        id.Add(0x15);
        id.input += 6;
    }
    return id;
}

// m of the rules: the HART variables (or the counter's pulse mode bits) of channel 0.
int MeasurementOfChannel0(CModul& modul) {
    const auto* channel = dynamic_cast<const CAnalogChannel*>(modul.GetChannel(0));
    return channel != nullptr ? channel->GetMeasurementMethode() : 0;
}

Identifier ModulIdentifier(CModul& modul) {
    Identifier id;
    const model::ModulTypeInfo* row = model::FindModulType(modul.GetTyp());
    if (row == nullptr) return id;
    const model::CfgIdentifier& cfg = row->cfg;
    switch (cfg.rule) {
        case model::CfgRule::Fixed:
            for (int i = 0; i < cfg.count; ++i) id.Add(cfg.bytes[i]);
            id.input = cfg.input;
            id.output = cfg.output;
            break;
        case model::CfgRule::Counter: {
            // The counter's mode table: the byte (with the consistency bit the setting asks for)
            // and both lengths.
            const int mode = MeasurementOfChannel0(modul);
            const model::CounterMode& m = model::CounterModeOf(mode);
            id.Add(model::CounterCfgByte(mode, model::g_appState.Get().GetDpCfgImpuls32()));
            id.input = m.io.input;
            id.output = m.io.output;
            break;
        }
        case model::CfgRule::HartInput: {
            const int m = MeasurementOfChannel0(modul);
            id.Add(BYTE(0x50 + 2 * m));
            id.input = 2 + 4 * m;
            break;
        }
        case model::CfgRule::HartOutput: {
            const int m = MeasurementOfChannel0(modul);
            if (m > 0) {
                id.Add(0xC0), id.Add(0x40), id.Add(BYTE(2 * m + 0x3F));
                id.input = 4 * m;
            } else {
                id.Add(0x60);
            }
            id.output = 2;
            break;
        }
        case model::CfgRule::None:
        case model::CfgRule::CommUnit: break;
    }
    return id;
}

}  // namespace

int CModulList::BuildCfgData() {
    CModul0* unit = GetCommUnit();
    if (unit == nullptr) return 0;
    BYTE buffer[kCfgBufferSize] = {};
    const Identifier head = CommUnitIdentifier(unit->GetBkParameter1()->GetDpMode(), m_bFw6Mode);
    int d = head.count;
    std::copy_n(head.bytes, head.count, buffer);
    int input = head.input;
    int output = head.output;

    // The I/O modules in slot order (the list may be unsorted right after an insert); a module
    // outside the slots 1..48 has no place in the configuration.
    std::vector<CModul*> modules;
    int lastSlot = 0;
    POSITION pos = GetHeadPosition();
    GetNextSkipRedundant(pos);
    while (pos != nullptr) {
        CModul* modul = GetNext(pos);
        const int slot = modul->GetSlot();
        if (slot < 1 || slot > CModul::kMaxSlot) {
            TraceMessage(5, nullptr, 0, "CModulList::BuildCfgData: module %s in slot %d left out\r\n",
                         modul->GetDevice().GetString(), slot);
            continue;
        }
        lastSlot = std::max(lastSlot, slot);
        // Modules marked for deletion (only while the Runswap mode is on) do not count.
        if ((modul->GetRunswapStatus() & 0xFF) != 0) continue;
        modules.push_back(modul);
    }
    std::stable_sort(modules.begin(), modules.end(),
                     [](const CModul* a, const CModul* b) { return a->GetSlot() < b->GetSlot(); });

    int length = d;
    for (CModul* modul : modules) {
        const Identifier id = ModulIdentifier(*modul);
        const int at = modul->GetSlot() + d - 1;
        if (at + id.count > kCfgBufferSize) {
            // Far beyond the DP limits: the configuration ends here.
            TraceMessage(5, nullptr, 0, "CModulList::BuildCfgData: no room for slot %u\r\n",
                         unsigned(modul->GetSlot()));
            break;
        }
        std::copy_n(id.bytes, id.count, buffer + at);
        if (id.count == 3) d += 2;
        input += id.input;
        output += id.output;
        length = modul->GetSlot() + d;
    }

    CBkParameter* record = unit->GetBkParameter1();
    record->SetBufferData(buffer, length);
    record->SetInputBytes(input);
    record->SetOutputBytes(output);
    record->SetLastSlot(lastSlot);
    return length;
}

int CModulList::EvaluateDpLimits(int& ioBytes, int& cfgLength) {
    cfgLength = BuildCfgData();
    ioBytes = 0;
    POSITION pos = GetHeadPosition();
    while (pos != nullptr) {
        const IoLength io = GetNextSkipRedundant(pos)->GetIoLength();
        ioBytes += io.input + io.output;
    }
    return ioBytes <= kMaxIoBytes && cfgLength <= kMaxCfgLength ? 0 : kFaultDpLimits;
}

BOOL CModulList::CheckDpLimits(HWND parent, CModul* pNew, BOOL* pNewRemoved) {
    using namespace model::ids;
    if (pNewRemoved != nullptr) *pNewRemoved = FALSE;
    int ioBytes = 0;
    int cfgLength = 0;
    if (EvaluateDpLimits(ioBytes, cfgLength) == 0) {
        m_nStationFaults &= ~kFaultDpLimits;
        return TRUE;
    }
    const CModul* head = GetHead();
    const CString tag = head != nullptr ? head->GetTagNo() : CString();
    const bool refuse = pNew != nullptr && Find(pNew) != nullptr;
    const bool cfgTooLong = ioBytes <= kMaxIoBytes;
    CString message;
    if (refuse && cfgTooLong) {
        message.Format(LoadText(kCfgLengthExceededNew).GetString(), tag.GetString(), cfgLength - kMaxCfgLength);
    } else if (refuse) {
        message.Format(LoadText(kIoBytesExceeded).GetString(), tag.GetString(), ioBytes);
    } else if (cfgTooLong) {
        message.Format(LoadText(kCfgLengthExceeded).GetString(), tag.GetString(), cfgLength - kMaxCfgLength);
    } else {
        message.Format(LoadText(kIoBytesExceededKept).GetString(), tag.GetString(), ioBytes - kMaxIoBytes, ioBytes);
    }
    MessageBox(parent, message, LoadText(kCaptionAttention), MB_OK | MB_ICONERROR);
    if (refuse) {
        // The station is as it was before the insertion: its configuration bytes too.
        RefuseNewModul(pNew, pNewRemoved);
        m_nStationFaults = (m_nStationFaults & ~kFaultDpLimits) | EvaluateDpLimits(ioBytes, cfgLength);
    } else {
        m_nStationFaults |= kFaultDpLimits;
    }
    return FALSE;
}

HRESULT CModulList::DTMWriteCfgData() {
    using namespace model::ids;
    SortBySlot();
    int ioBytes = 0;
    int cfgLength = 0;
    if (EvaluateDpLimits(ioBytes, cfgLength) != 0) {
        m_nStationFaults |= kFaultDpLimits;
        TraceMessage(5, nullptr, 0,
                     "CModulList::DTMWriteCfgData: DP limits exceeded (I/O %d, Cfg %d), nothing written\r\n", ioBytes,
                     cfgLength);
        return E_FAIL;
    }
    m_nStationFaults &= ~kFaultDpLimits;

    const model::IAppState& app = model::g_appState.Get();
    const _bstr_t instanceId(app.GetInstanceID().GetString());
    IFbInstanceDataPtr store;
    if (IFdtContext* context = app.GetFdtContext()) {
        IFbInstanceData* handle = nullptr;
        if (SUCCEEDED(context->get_m_instanceDataHandle(&handle))) store.Attach(handle);
    }

    CModul* selected = GetFirstSelected();
    bool writing = selected == nullptr;
    IoLength offsets;
    HRESULT hr = S_OK;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CModul* modul = GetNext(pos);
        const bool commUnit = CModulList::IsCommUnit(modul);
        // The redundant unit owns no DP slave parameter set and has no cyclic data of its own.
        if (commUnit && modul->IsRedundant()) continue;
        if (modul == selected) writing = true;
        if (commUnit || writing) {
            hr = modul->DTMWriteCfgDataInDatabase(instanceId, store, offsets);
            if (FAILED(hr) && hr != E_NOTIMPL) {
                TraceMessage(5, nullptr, 0, "CModulList::DTMWriteCfgData: hr = %X; Slot = %X\r\n", unsigned(hr),
                             unsigned(modul->GetSlot()));
                CString slot, message;
                slot.Format("%u", unsigned(modul->GetSlot()));
                AfxFormatString1(message, kCfgWriteFailed, slot);
                AfxMessageBox(message, MB_ICONERROR);
                break;
            }
            if (commUnit) {
                const IoLength io = modul->GetIoLength();
                offsets.input += io.input;
                offsets.output += io.output;
            }
        } else {
            const IoLength io = modul->GetIoLength();
            offsets.input += io.input;
            offsets.output += io.output;
        }
    }
    // The configuration now holds every module's present mode (a failed pass keeps the change
    // pending).
    if (SUCCEEDED(hr) || hr == E_NOTIMPL) {
        for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
            CModul* modul = GetNext(pos);
            if (modul->GetLastMode() == -1) continue;
            if (const auto* channel = dynamic_cast<const CAnalogChannel*>(modul->GetChannel(0)))
                modul->SetLastMode(channel->GetMeasurementMethode());
        }
    }

    // The station's Runswap delta mirrors whether marks are pending (-1) or not (0).
    if (app.IsRunswapEnabled()) {
        CModul* head = GetHead();
        const BOOL marks = HasRunswapMarks();
        if (head != nullptr && m_nRunswapDelta == 0 && marks) {
            m_nRunswapDelta = -1;
            head->DTMWriteRunswapDelta(instanceId, 1);
        } else if (head != nullptr && m_nRunswapDelta == -1 && !marks) {
            m_nRunswapDelta = 0;
            head->DTMWriteRunswapDelta(instanceId, 0);
        }
    }
    return hr == E_NOTIMPL ? S_OK : hr;
}

model::ModulCfgBytes model::CfgBytesOfModul(CModul& modul) {
    const Identifier id = ModulIdentifier(modul);
    ModulCfgBytes out;
    out.count = id.count;
    std::copy_n(id.bytes, id.count, out.bytes);
    out.input = id.input;
    out.output = id.output;
    return out;
}

model::ModulCfgState model::CfgStateOfModul(CModul& modul) {
    ModulCfgState state;
    state.slot = modul.GetSlot();
    state.cfg = CfgBytesOfModul(modul);
    const ModulTypeInfo* row = FindModulType(modul.GetTyp());
    const bool followsMode = row != nullptr && (row->cfg.rule == CfgRule::Counter || row->cfg.rule == CfgRule::HartInput ||
                                                row->cfg.rule == CfgRule::HartOutput);
    if (followsMode) state.mode = MeasurementOfChannel0(modul);
    return state;
}

namespace {

// Whether two modes give the module the same process items: the counter's modes that differ in
// the direction signal alone do; any other two modes do not.
bool SameItems(const CModul& modul, int a, int b) {
    const model::ModulTypeInfo* row = model::FindModulType(modul.GetTyp());
    if (row != nullptr && row->cfg.rule == model::CfgRule::Counter)
        return model::SameCounterStructure(a, b, model::g_appState.Get().GetDpCfgImpuls32());
    return a == b;
}

}  // namespace

bool model::CfgDataMustFollow(const ModulCfgState& before, CModul& modul) {
    const ModulCfgState now = CfgStateOfModul(modul);
    if (now.slot != before.slot || !(now.cfg == before.cfg) || !SameItems(modul, before.mode, now.mode)) return true;
    const int last = modul.GetLastMode();
    return last != -1 && now.mode != -1 && !SameItems(modul, last, now.mode);
}
