// CModulList: the firmware checks before a station's data are loaded from its comm unit or
// stored in it, and the installable services they use.
#include "model/AppState.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListStringIds.h"
#include "platform/base/Trace.h"

namespace {

// Texts of the checks (model/FirmwareStrings.txt).
constexpr UINT kRunswapUnsupportedDownload = 62080;     // %s version; stand-alone, OK/Cancel
constexpr UINT kRunswapUnsupportedFrame = 62083;        // %s version; in a frame
constexpr UINT kMultiChannelStandAloneOnly = 62084;     // %s version
constexpr UINT kRunswapUnsupportedUpload = 62085;       // %s version
constexpr UINT kAnalogMultiChannelUnsupported = 62095;  // %s version
constexpr UINT kMismatchDownload = 62096;               // %s family, %s version
constexpr UINT kMismatchUpload = 62097;                 // %s family, %s version
constexpr UINT kRevisionTooLow = 62215;                 // %u major, %.2X minor, %u major, %u minimum

// The firmware families a station's configuration is made for, with the version words a
// device of the family reports.
enum class FwFamily { None,
                      Fw4,
                      Fw5,
                      Fw6,
                      Fw7 };

struct FamilyInfo {
    const char* text;
    UINT low, high;            // accepted versions
    UINT otherLow, otherHigh;  // a second accepted range (0, 0: none)
};

constexpr FamilyInfo kFamilies[] = {
    {"", 0, 0, 0, 0},
    {"4.1x", 0x000, 0x4FF, 0, 0},
    {"5.xx", 0x500, 0x5FF, 0, 0},
    {"6.xx", 0x600, 0x6FF, 0x900, 0x9FF},
    {"7.xx", 0x700, 0x7FF, 0, 0},
};

const FamilyInfo& Info(FwFamily family) { return kFamilies[int(family)]; }

bool InFamily(FwFamily family, UINT version) {
    if (family == FwFamily::None) return false;
    const FamilyInfo& f = Info(family);
    return (version >= f.low && version <= f.high) ||
           (f.otherHigh != 0 && version >= f.otherLow && version <= f.otherHigh);
}

// The family of the station's mode flags. With the firmware-5 flag clear only "4.1x" exists,
// and only while the Runswap option is off; the Runswap rule alone decides otherwise.
FwFamily ChooseFamily(bool runswap, bool fw5, bool fw6, bool modbus) {
    if (!fw5) return runswap ? FwFamily::None : FwFamily::Fw4;
    if (!fw6) return FwFamily::Fw5;
    return modbus ? FwFamily::Fw7 : FwFamily::Fw6;
}

// "MM.mm", both numbers hexadecimal.
CString FirmwareVersionText(UINT version) {
    CString text;
    text.Format("%.2X.%.2X", (version >> 8) & 0x0F, version & 0xFF);
    return text;
}

// Every message of the checks: traced at level 7, shown without an owner under "! Attention !".
int ShowCheckMessage(const char* check, const CString& text, UINT type) {
    TraceMessage(7, nullptr, 0, "CModulList::%s   %s\r\n", check, (LPCTSTR)text);
    return MessageBox(nullptr, text, model::ids::LoadText(model::ids::kCaptionAttention), type);
}

template <class... A>
CString FormatText(UINT id, A... args) {
    CString text;
    text.Format(id, args...);
    return text;
}

// The host used while none is installed: the station completes its own marks and the default
// application state, if it is the one in use, loses its Runswap option.
class DefaultRunswapHost final : public CModulList::IRunswapHost {
public:
    void SwitchRunswapOff() override {
        if (&model::g_appState.Get() == &model::GetDefaultAppState()) model::GetDefaultAppState().SetRunswapEnabled(FALSE);
    }
    HRESULT CompleteAllRunswapChanges(CModulList& station) override { return station.CommitRunswapMarks(); }
};

CModulList::IRunswapHost& TheDefaultRunswapHost() {
    static DefaultRunswapHost fallback;
    return fallback;
}

CModulList::IRunswapHost& Host() { return model::g_runswapHost.Get(); }

}  // namespace

namespace model {
constinit plat::Seam<CModulList::IFwVersionProvider> g_fwVersionProvider;
constinit plat::Seam<CModulList::IRunswapHost> g_runswapHost{&TheDefaultRunswapHost};
}  // namespace model

CString CModulList::GetFwFamilyText(BOOL runswap) const {
    return CString(Info(ChooseFamily(runswap, m_bFw5Mode, m_bFw6Mode, IsModbusStation())).text);
}

namespace {

// What the two checks differ in.
struct CheckKind {
    const char* name;
    bool download;
    UINT runswapStandAlone;  // asked with OK/Cancel
    UINT runswapFrame;       // shown as an error
    UINT mismatch;
};

constexpr CheckKind kUpload = {"CheckFwVersionUpload", false, kRunswapUnsupportedUpload, kRunswapUnsupportedUpload,
                               kMismatchUpload};
constexpr CheckKind kDownload = {"CheckFwVersionDownload", true, kRunswapUnsupportedDownload, kRunswapUnsupportedFrame,
                                 kMismatchDownload};

// The minor byte of a firmware-6 version read as two decimal digits (0x12 gives 12).
int DecimalRevision(UINT version) { return int((version >> 4) & 0x0F) * 10 + int(version & 0x0F); }

// Both checks: step 1 is the Runswap rule, step 2 the firmware family; step 2 may overwrite the
// result of step 1.
HRESULT CheckFwVersion(CModulList& station, const CheckKind& kind, int* pAccepted) {
    const model::IAppState& app = model::g_appState.Get();
    const bool runswap = app.IsRunswapEnabled() != FALSE;
    const bool standAlone = app.IsStandalone() != FALSE;

    CModulList::IFwVersionProvider* provider = model::g_fwVersionProvider.Installed();
    if (provider == nullptr) {
        TraceMessage(5, nullptr, 0, "CModulList::%s: no firmware version provider\r\n", kind.name);
        return E_NOTIMPL;
    }
    UINT version = 0;
    const HRESULT hr = provider->ReadFwVersion(station, &version);
    if (FAILED(hr)) return hr;
    version &= 0xFFF;  // major and minor number
    const CString versionText = FirmwareVersionText(version);

    int accepted = 0;
    if (runswap) {
        if (version >= CModulList::kRunswapMinFwVersion) {
            accepted = 1;
        } else if (standAlone) {
            const CString text = FormatText(kind.runswapStandAlone, (LPCTSTR)versionText);
            if (ShowCheckMessage(kind.name, text, MB_OKCANCEL | MB_ICONERROR) == IDOK) {
                accepted = 1;
                if (kind.download) {
                    // The changes go to the device as final ones: they are completed first.
                    const HRESULT hrComplete = Host().CompleteAllRunswapChanges(station);
                    if (FAILED(hrComplete)) {
                        TraceMessage(5, nullptr, 0,
                                     "CModulList::%s: completing the Runswap changes failed, hr = %X\r\n", kind.name,
                                     unsigned(hrComplete));
                        accepted = 0;
                    }
                }
                if (accepted) Host().SwitchRunswapOff();
            }
        } else {
            ShowCheckMessage(kind.name, FormatText(kind.runswapFrame, (LPCTSTR)versionText), MB_ICONERROR);
        }
    }

    const FwFamily family = ChooseFamily(runswap, station.IsFw5Mode() != FALSE, station.IsFw6Mode() != FALSE,
                                         station.IsModbusStation() != FALSE);
    if (family != FwFamily::None) {
        const CString familyText = Info(family).text;
        if (kind.download && !standAlone && version < CModulList::kRunswapMinFwVersion && family != FwFamily::Fw4) {
            // Multi-channel firmware in a frame needs a device that supports it.
            const UINT id = family == FwFamily::Fw5 ? kMultiChannelStandAloneOnly : kAnalogMultiChannelUnsupported;
            ShowCheckMessage(kind.name, FormatText(id, (LPCTSTR)versionText), MB_ICONERROR);
            accepted = 0;
        } else if (kind.download && family == FwFamily::Fw6 && version >= 0x600 && version <= 0x6FF) {
            const int minimum = station.GetMinFwRevision();
            if (minimum > DecimalRevision(version)) {
                ShowCheckMessage(kind.name, FormatText(kRevisionTooLow, 6u, version & 0xFF, 6u, unsigned(minimum)),
                                 MB_ICONERROR);
                accepted = 0;
            } else {
                accepted = 1;
            }
        } else if (InFamily(family, version)) {
            accepted = 1;
        } else {
            ShowCheckMessage(kind.name, FormatText(kind.mismatch, (LPCTSTR)familyText, (LPCTSTR)versionText),
                             MB_ICONERROR);
            accepted = 0;
        }
    }
    *pAccepted = accepted;
    return S_OK;
}

}  // namespace

HRESULT CModulList::CheckFwVersionUpload(int* pAccepted) {
    if (pAccepted == nullptr) return E_POINTER;
    return CheckFwVersion(*this, kUpload, pAccepted);
}

HRESULT CModulList::CheckFwVersionDownload(int* pAccepted) {
    if (pAccepted == nullptr) return E_POINTER;
    return CheckFwVersion(*this, kDownload, pAccepted);
}
