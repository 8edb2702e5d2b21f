// CModul0: construction, copy, variant selection, redundancy, slot-count and power-code rules,
// section transfer hooks and the DP slave parameter blocks.
#include "model/Modul0.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "model/AppState.h"

IMPLEMENT_DYNAMIC(CModul0, CModul)

namespace model {
constinit plat::Seam<ICommUnitDialogs> g_commUnitDialogs;

}  // namespace model

namespace {

// Texts of the variants: description, model designation and device text follow each other.
constexpr UINT kQelGeneralTexts = 61900;
constexpr UINT kQel8103Texts = 61906;
constexpr UINT kQelProfibusTexts = 61912;
constexpr UINT kQelModbusTexts = 61915;
constexpr UINT kQelModbusTcpTexts = 61918;
constexpr UINT kZunGeneralTexts = 61923;
constexpr UINT kZun8203Texts = 61929;
constexpr UINT kZunProfibusTexts = 61935;
constexpr UINT kZunModbusTexts = 61938;
constexpr UINT kZunModbusTcpTexts = 61941;
// The TAG a comm unit carries until the user names it.
constexpr UINT kDefaultTag = kQelGeneralTexts + 1;

// Presets a variant applies to the coupler records.
constexpr int kCoupler2Off = 0x01;  // coupler 2 inactive (Zun line)
constexpr int kProfibus = 0x02;     // PROFIBUS ident number
constexpr int kModbus = 0x04;       // no ident number, mode word 0 (Modbus)
constexpr int kTcpBaud = 0x08;      // baud-rate index 6

constexpr int kProfibusIdent = 0x1710;
constexpr int kTcpBaudIndex = 6;

struct Variant {
    std::initializer_list<WORD> codes;  // the type codes that select the variant
    WORD stored;                        // the type code the comm unit keeps
    BOOL zun;
    UINT texts;
    int presets;
};

// The first row also serves every code no row lists. 8202 and 8204 are the Zun counterparts
// of 8102 and 8104, which the text export writes for Zun comm units with a Modbus coupler.
const Variant kVariants[] = {
    {{1, 8101, 8102}, 1, FALSE, kQelGeneralTexts, 0},
    {{2}, 1, TRUE, kZunGeneralTexts, kCoupler2Off},
    {{8103, 8104}, 8103, FALSE, kQel8103Texts, 0},
    {{5, 9, 8105, 8109}, 8105, FALSE, kQelProfibusTexts, kProfibus},
    {{8107}, 8107, FALSE, kQelModbusTexts, kModbus},
    {{8111}, 8111, FALSE, kQelModbusTcpTexts, kModbus | kTcpBaud},
    {{8201, 8202}, 2, TRUE, kZunGeneralTexts, kCoupler2Off},
    {{8203, 8204}, 8203, TRUE, kZun8203Texts, kCoupler2Off},
    {{8205, 8209}, 8205, TRUE, kZunProfibusTexts, kCoupler2Off | kProfibus},
    {{8207}, 8207, TRUE, kZunModbusTexts, kCoupler2Off | kModbus},
    {{8211}, 8211, TRUE, kZunModbusTcpTexts, kCoupler2Off | kModbus},
};

const Variant& FindVariant(WORD typ) {
    for (const Variant& v : kVariants) {
        if (std::find(v.codes.begin(), v.codes.end(), typ) != v.codes.end()) return v;
    }
    return kVariants[0];
}

CString Text(UINT id) {
    CString s;
    s.LoadString(id);
    return s;
}

// Mode-word bits of coupler 1.
constexpr int kModeLineRedundancy = 0x01;
constexpr int kModeProfibus = 0x02;

// Power supply positions.
constexpr int kFirstSegment = 0x07;   // P1-P3
constexpr int kSecondSegment = 0x38;  // P4-P6
constexpr int kP1 = 0x01;
constexpr int kP3 = 0x04;
constexpr int kP4 = 0x08;
constexpr int kZunExtension = kP3 | kP4;  // the Zun extension unit's supplies
constexpr int kBaseSlots = 24;            // slots of a base unit before an extension is needed

}  // namespace

CModul0::CModul0(BOOL zun) {
    m_nBackplaneType = zun ? 1 : 2;
    m_wTyp = 1;
    m_strTagNo = Text(kDefaultTag);
    m_strModelName = Text(kDefaultTag);
    m_strDevice = Text(kQelGeneralTexts + 2);
    m_strDeviceDescription = Text(zun ? kZunGeneralTexts : kQelGeneralTexts);
    m_strKindText = m_strDeviceDescription;
    m_nSectionCount = 6;
    m_nMapOffsetIn = 65;
    m_nMapOffsetOut = 65;
    m_nBinChannels = 0;
    m_nAnaChannels = 0;
    m_fPower5V4 = 1.65f;
    m_fPower12V = 0.0f;
    SetRunswapInsertBit(0, 0);
    SetRunswapDeleteBit(0, 0);
    SetSlot(0);
}

// The layout word is copied with the slot count, so the copy's station-picture rows match its
// slots.
CModul0::CModul0(const CModul0& src)
    : CModul(src),
      m_nMinFwRevision(src.m_nMinFwRevision),
      m_nFwSpecFunctions(src.m_nFwSpecFunctions),
      m_nSlotCount(src.m_nSlotCount),
      m_nPowerCode(src.m_nPowerCode),
      m_nBackplaneType(src.m_nBackplaneType),
      m_strProjectName(src.m_strProjectName),
      m_strCable(src.m_strCable),
      m_nPcBusAddress(src.m_nPcBusAddress),
      m_nBusTimeOut(src.m_nBusTimeOut),
      m_nBusTimeRed(src.m_nBusTimeRed),
      m_nRunswapTimeoutOutput(src.m_nRunswapTimeoutOutput),
      m_nRunswapTimeoutParam(src.m_nRunswapTimeoutParam),
      m_nIdentValue1(src.m_nIdentValue1),
      m_nIdentValue2(src.m_nIdentValue2),
      m_nPcBaud(src.m_nPcBaud),
      m_nPcParity(src.m_nPcParity),
      m_bkParameter1(src.m_bkParameter1),
      m_bkParameter2(src.m_bkParameter2),
      m_dpBusParameter(src.m_dpBusParameter),
      m_bFieldStation(src.m_bFieldStation),
      m_nRedundancy(src.m_nRedundancy),
      m_nTClass(src.m_nTClass),
      m_nPowerSupplyType(src.m_nPowerSupplyType),
      m_nAlarm(src.m_nAlarm),
      m_bKeepCfgData(src.m_bKeepCfgData),
      m_bDpSetUnreadable(src.m_bDpSetUnreadable),
      m_dpSlave(src.m_dpSlave) {
    m_nBinChannels = src.m_nBinChannels;
    m_nAnaChannels = src.m_nAnaChannels;
    m_fPower5V4 = src.m_fPower5V4;
    m_fPower12V = src.m_fPower12V;
    m_nLayout = src.m_nLayout;
    m_nSectionCount = 6;
}

CModul0::~CModul0() = default;

void CModul0::SetTyp(WORD typ) {
    const Variant& v = FindVariant(typ);
    m_wTyp = v.stored;
    m_bZun = v.zun;
    if (v.presets & kCoupler2Off) m_bkParameter2.SetStatus(0);
    if (v.presets & kProfibus) {
        // A PROFIBUS ident of the 0x171x family is kept.
        if ((m_bkParameter1.GetDpIdent() & ~0xF) != kProfibusIdent) m_bkParameter1.SetDpIdent(kProfibusIdent);
        m_bkParameter1.SetExtDiag(1);
    }
    if (v.presets & kModbus) {
        m_bkParameter1.SetDpIdent(0);
        m_bkParameter1.SetBus(0);
    }
    if (v.presets & kTcpBaud) m_bkParameter1.SetBaud(kTcpBaudIndex);

    m_strDevice = Text(v.texts + 2);
    m_strDeviceDescription = Text(v.texts);
    // A TAG the user gave stays, and the model designation with it.
    if (m_strTagNo == Text(kDefaultTag)) {
        const CString designation = Text(v.texts + 1);
        SetModelName(designation);
        SetTagNo(designation);
    }
    m_bFieldStation = v.zun;
}

void CModul0::SetRedundant(int redundancy) {
    m_nRedundancy = redundancy;
    if (model::g_appState.Get().IsStandalone()) return;
    const int bits = redundancy == 1 ? kModeProfibus | kModeLineRedundancy : kModeProfibus;
    m_bkParameter1.SetBus(m_bkParameter1.GetBusMode() | bits);
}

void CModul0::SetSlotCount(int count) {
    int slots = std::clamp(count, 0, kMaxSlotCount);
    if (m_bZun && m_nBackplaneType == 0) {
        slots = 10;
    } else if (!m_bZun && m_nBackplaneType == 5) {
        slots = 14;
    }
    m_nSlotCount = slots;
    m_nLayout = (m_nLayout & ~0xFF) | (slots / 8);
}

BOOL CModul0::CheckPowerCode(int redundancy, BOOL zun, int backplaneType, int powerSupplyType, int slotCount) {
    const int code = m_nPowerCode & kPowerCodeMask;
    const bool extension = slotCount > kBaseSlots;
    int wanted = code;
    if (redundancy != 0) {
        // A redundant station monitors every supply of both units.
        wanted = zun ? 0x0F : 0x3F;
    } else if (zun) {
        // P1 always, and P3 or P4 with the extension unit; any other supplies fitted may stay.
        const bool valid = (code & kP1) != 0 && (!extension || (code & kZunExtension) != 0);
        if (!valid) wanted = extension ? kP1 | kP3 : kP1;
    } else if (backplaneType == 2 && powerSupplyType == 1) {
        if (!extension) {
            if ((code & kP1) == 0) wanted = kP1;
        } else {
            if ((wanted & kFirstSegment) == 0) wanted = kP1 | (wanted & kSecondSegment);
            if ((wanted & kSecondSegment) == 0) wanted = (wanted & kFirstSegment) | kP4;
        }
    }
    if (wanted == m_nPowerCode) return TRUE;
    m_nPowerCode = wanted;
    return FALSE;
}

HRESULT CModul0::TakeUploadedSection(int section, const BYTE* bytes, int length) {
    if (length < 0 || (length > 0 && bytes == nullptr)) return E_INVALIDARG;
    SAFEARRAY* data = SafeArrayCreateVector(VT_UI1, 0, ULONG(length));
    if (data == nullptr) return E_OUTOFMEMORY;
    void* p = nullptr;
    if (length > 0 && SUCCEEDED(SafeArrayAccessData(data, &p))) {
        std::memcpy(p, bytes, size_t(length));
        SafeArrayUnaccessData(data);
    }
    const HRESULT hr = DecodeDataSection(section, data);
    SafeArrayDestroy(data);
    if (SUCCEEDED(hr)) ClearModified();
    return hr;
}

void CModul0::FillDownloadSection(BYTE* buffer, int offset, int& runningLength, int section) {
    if (buffer == nullptr || offset < 0) return;
    std::memset(buffer + offset, 0xFF, kSectionSize - 2);
    SAFEARRAY* data = EncodeDataSection(section);
    if (data == nullptr) return;
    // The buffer has room for one section at the offset.
    const int count = std::min(int(plat::com::SafeArrayCount(data)), kSectionSize);
    void* p = nullptr;
    if (count > 0 && SUCCEEDED(SafeArrayAccessData(data, &p))) {
        std::memcpy(buffer + offset, p, size_t(count));
        SafeArrayUnaccessData(data);
        runningLength += count;
    }
    SafeArrayDestroy(data);
}

void CModul0::ShowSignalStatus(CWnd* pView, BYTE* receiveBuffer, CChannel*) {
    if (model::ICommUnitDialogs* dialogs = model::g_commUnitDialogs.Installed()) dialogs->ShowStatus(pView, receiveBuffer, *this);
}

void CModul0::EditModulData(CWnd* pParent, CWnd*, CModulList* pStation, CModul*, CChannel*, int focus) {
    SetDialogOpen();
    if (model::ICommUnitDialogs* dialogs = model::g_commUnitDialogs.Installed()) {
        dialogs->EditCommUnit(pParent, pStation, *this, focus, TRUE);
    }
    ClearDialogOpen();
}

const std::vector<BYTE>& CModul0::GetDpSlaveBlock(DpSlaveBlock block) const {
    return m_dpSlave[size_t(block)];
}

BOOL CModul0::SetDpSlaveBlock(DpSlaveBlock block, std::vector<BYTE> bytes) {
    const size_t index = size_t(block);
    if (index >= m_dpSlave.size()) return FALSE;
    if (!bytes.empty()) {
        if (block == DpSlaveBlock::Header) {
            if (bytes.size() != size_t(kDpSlaveHeaderSize)) return FALSE;
        } else {
            if (bytes.size() < 2) return FALSE;
            const size_t length = BigEndianWord(bytes.data());
            if (length != bytes.size()) return FALSE;
        }
    }
    m_dpSlave[index] = std::move(bytes);
    return TRUE;
}

void CModul0::FreeDpSlaveBlocks() {
    for (std::vector<BYTE>& b : m_dpSlave) {
        b.clear();
        b.shrink_to_fit();
    }
}
