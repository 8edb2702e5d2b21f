// CModulList: the Runswap marks made final, the Runswap delta of the frame's store, and the
// removal of the multi-channel modules.
#include "model/AnalogChannel.h"
#include "model/AppState.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListNotify.h"
#include "model/ModulListStringIds.h"
#include "model/ModulStoreAccess.h"
#include "model/ModulStringIds.h"
#include "platform/base/Trace.h"

namespace {

constexpr UINT kCommitFailed = 62970;  // %1 slot, %2 error code (model/FirmwareStrings.txt)

// Where a store operation of the station goes: in frame operation the application's kept
// context and InstanceID; stand-alone there is no store.
struct StoreTarget {
    bool frame = false;
    IFdtContext* context = nullptr;
    _bstr_t instanceId;
};

StoreTarget CurrentStore() {
    const model::IAppState& app = model::g_appState.Get();
    StoreTarget target;
    target.frame = !app.IsStandalone();
    target.context = app.GetFdtContext();
    target.instanceId = _bstr_t(app.GetInstanceID().GetString());
    return target;
}

void NotifyChanged(CModul* modul) {
    if (model::IMainWindowNotify* window = model::g_mainWindowNotify.Installed()) window->ModulChanged(modul);
}

// The measurement method of channel 0 when it is an analog channel, else -1.
int RunswapMeasurementOfChannel0(CModul& modul) {
    const auto* analog = dynamic_cast<const CAnalogChannel*>(modul.GetChannel(0));
    return analog != nullptr ? analog->GetMeasurementMethode() : -1;
}

// Tells the user that the commit stopped at the module and why.
void ReportCommitFailure(const CModul& modul, HRESULT hr) {
    TraceMessage(5, nullptr, 0, "CModulList::CommitRunswapMarks: slot %u, the store answered %X; stopped\r\n",
                 unsigned(modul.GetSlot()), unsigned(hr));
    CString slot;
    slot.Format("%u", unsigned(modul.GetSlot()));
    CString code;
    code.Format("0x%08X", unsigned(hr));
    CString format;
    format.LoadString(kCommitFailed);
    CString text;
    text.FormatMessage(format.GetString(), slot, code);
    MessageBox(nullptr, text, model::ids::LoadText(model::ids::kCaptionAttention), MB_ICONERROR);
}

}  // namespace

HRESULT CModulList::CommitRunswapMarks() {
    const StoreTarget store = CurrentStore();
    // The comm unit's picture shows whether the station has marks left: once any module is done,
    // it is redrawn at the end too.
    bool committed = false;
    const auto done = [&](HRESULT hr) {
        if (CModul0* unit = GetCommUnit(); committed && unit != nullptr) NotifyChanged(unit);
        return hr;
    };
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        CModul* modul = GetNext(pos);
        const bool commUnit = IsCommUnit(modul);
        const int before = modul->GetRunswapStatus();
        bool changed = false;

        if ((before & 0xFF) != 0) {
            if (!commUnit) {
                if (store.frame) {
                    const HRESULT hr = modul->DTMDeleteModulOrWriteBack(store.instanceId, store.context);
                    if (FAILED(hr)) {
                        ReportCommitFailure(*modul, hr);
                        return done(hr);
                    }
                }
                DeleteAt(at);  // the main window drops it first
                committed = true;
                continue;
            }
            // The comm unit stays; it only loses its deletion marks.
            modul->SetRunswapDeleteBit(0, 0);
            modul->SetRunswapDeleteBit(0, 1);
            changed = true;
        }
        if ((before >> 8) != 0) {
            modul->SetRunswapInsertBit(0, 0);
            if (commUnit) modul->SetRunswapInsertBit(0, 1);
            changed = true;
        }
        const int lastMode = modul->GetLastMode();
        const int measurement = RunswapMeasurementOfChannel0(*modul);
        const bool modeChanged = lastMode != -1 && measurement != -1 && measurement != lastMode;
        if (modeChanged) {
            modul->SetLastMode(measurement);
            changed = true;
        }
        if (!changed) continue;

        // Brought up to date: the store's Runswap parameter follows the marks, the views redraw.
        if (store.frame) {
            const HRESULT hr = modul->DTMWriteRunswapParamInDatabase(store.instanceId, store.context, 0);
            if (FAILED(hr)) {
                // The module keeps what the store still holds.
                modul->SetRunswapStatus(before);
                if (modeChanged) modul->SetLastMode(lastMode);
                ReportCommitFailure(*modul, hr);
                return done(hr);
            }
        }
        NotifyChanged(modul);
        committed = true;
    }
    return done(S_OK);
}

HRESULT CModulList::DTMReadRunswapDelta(BSTR instanceId) {
    const model::IAppState& app = model::g_appState.Get();
    if (!app.IsRunswapEnabled()) return S_FALSE;
    CModul0* unit = GetCommUnit();
    if (unit == nullptr) return E_FAIL;
    IFdtContext* context = app.GetFdtContext();

    const HRESULT hrRead =
        unit->DTMRead(instanceId, context, model::ids::kFdtRunswapDelta, 0, CModul::kStationWideName);
    if (FAILED(hrRead)) {
        // Not in the store yet: the comm unit writes its Runswap group, which holds it.
        return model::store::Guarded(
            [&] { return unit->DTMWriteRunswapInDatabase(instanceId, model::store::StoreOf(context)); });
    }
    long delta = -1;
    const HRESULT hrValue = model::store::Guarded([&] {
        _variant_t value = unit->GetParameterObject()->Getm_value();
        _variant_t number;
        const HRESULT hr = VariantChangeType(&number, &value, 0, VT_I4);
        if (SUCCEEDED(hr)) delta = number.lVal;
        return hr;
    });
    // Only 0 says that the frame has taken the changes; any other value keeps the marks pending.
    if (FAILED(hrValue) || (delta != 0 && delta != -1)) {
        TraceMessage(5, nullptr, 0, "CModulList::DTMReadRunswapDelta: unexpected value (hr = %X, %ld)\r\n",
                     unsigned(hrValue), delta);
        delta = -1;
    }
    m_nRunswapDelta = int(delta);
    return delta == 0 ? CommitRunswapMarks() : S_OK;
}

BOOL CModulList::HasBinMultiChannelModul() const {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        if (GetNext(pos)->IsMultiChannelOutput()) return TRUE;
    }
    return FALSE;
}

BOOL CModulList::HasAnaMultiChannelModul() const {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        if (GetNext(pos)->IsMultiChannelAnalog()) return TRUE;
    }
    return FALSE;
}

HRESULT CModulList::RemoveMultiChannelModules(int kind) {
    if (kind != kRemoveMultiChannelOutput && kind != kRemoveMultiChannelAnalog && kind != kRemoveMultiChannelAll) {
        return E_INVALIDARG;
    }
    const bool outputs = kind != kRemoveMultiChannelAnalog;
    const bool analogs = kind != kRemoveMultiChannelOutput;
    const auto removes = [outputs, analogs](const CModul* modul) {
        return (outputs && modul->IsMultiChannelOutput()) || (analogs && modul->IsMultiChannelAnalog());
    };
    const StoreTarget store = CurrentStore();

    // Locked data in the frame's store refuse the whole removal before anything is removed.
    if (store.frame) {
        for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
            const CModul* modul = GetNext(pos);
            if (removes(modul) && (m_nDataLocked != 0 || modul->GetDataLocked() != 0)) {
                TraceMessage(5, nullptr, 0, "CModulList::RemoveMultiChannelModules: data of slot %u locked\r\n",
                             unsigned(modul->GetSlot()));
                return E_FAIL;
            }
        }
    }
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const POSITION at = pos;
        CModul* modul = GetNext(pos);
        if (!removes(modul)) continue;
        if (store.frame) {
            const HRESULT hr = modul->DTMDeleteModulOrWriteBack(store.instanceId, store.context);
            if (FAILED(hr)) {
                TraceMessage(5, nullptr, 0,
                             "CModulList::RemoveMultiChannelModules: slot %u, the store answered %X; stopped\r\n",
                             unsigned(modul->GetSlot()), unsigned(hr));
                return hr;
            }
        }
        DeleteAt(at);  // the main window drops it first
    }
    return S_OK;
}
