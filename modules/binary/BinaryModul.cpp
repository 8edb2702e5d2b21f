// The binary module kinds on the family framework (see BinaryModul.h).
#include "modules/binary/BinaryModul.h"

#include <algorithm>
#include <cstring>

#include "modules/family/BitLayout.h"
#include "modules/family/LedFace.h"
#include "modules/family/ModulDialogs.h"
#include "modules/family/PrintBlocks.h"
#include "modules/family/SectionCodec.h"
#include "modules/family/StationFileKeys.h"
#include "modules/family/StatusDistributor.h"
#include "modules/family/StoreEngine.h"
#include "modules/family/TextRecord.h"

namespace modules::binary {

namespace {

// The module's five per-terminal text arrays.
constexpr CStringArray& (CModul::*kTerminalArrays[])() = {&CModul::GetTerminalTexts, &CModul::GetCableFrom,
                                                          &CModul::GetCableName, &CModul::GetCableDescription,
                                                          &CModul::GetWireNo};

}  // namespace

CBinaryModul::CBinaryModul(const Kind& kind)
    : m_kind(kind),
      m_anTerminalNumbers(kind.terminalNumbers.begin(), kind.terminalNumbers.end()),
      m_aChannels(size_t(kind.channels)) {
    const VariantRow& row = kind.DefaultRow();
    m_strDeviceDescription = DescriptionOf(row);
    m_strTagNo = TagOf(row);
    m_strModelName = LoadText(row.designationId);
    m_strDevice = NumberTextOf(row);
    m_strKindText = LoadText(kind.kindTextId);
    m_nBinChannels = kind.channels;
    m_nAnaChannels = 0;
    m_wTyp = row.storedCode;
    m_bEx = row.ex;
    m_bZun = row.zun;
    for (auto array : kTerminalArrays) (this->*array)().SetSize(kind.TerminalCount());
    m_fPower12V = row.power12V;
    m_fPower5V4 = row.power5V4;
    m_nSectionCount = kind.channels + 1;
    m_nWidth = kind.width;
}

CBinaryModul::CBinaryModul(const CBinaryModul& src)
    : CModul(src),
      m_kind(src.m_kind),
      m_strRemark(src.m_strRemark),
      m_anTerminalNumbers(src.m_anTerminalNumbers),
      m_aChannels(src.m_aChannels.size()) {
    m_nBinChannels = src.m_nBinChannels;
    m_nAnaChannels = src.m_nAnaChannels;
    for (size_t i = 0; i < m_aChannels.size(); ++i) m_aChannels[i].Assign(src.m_aChannels[i]);
    for (auto array : kTerminalArrays) {
        CStringArray& to = (this->*array)();
        const CStringArray& from = (const_cast<CBinaryModul&>(src).*array)();
        to.SetSize(from.GetSize());
        for (INT_PTR i = 0; i < from.GetSize(); ++i) to[i] = from[i];
    }
    m_bEx = src.m_bEx;
    m_fPower12V = src.m_fPower12V;
    m_fPower5V4 = src.m_fPower5V4;
    m_nSectionCount = src.m_nBinChannels + 1;
    m_nWidth = m_kind.width;
}

CBinaryModul::~CBinaryModul() = default;

void CBinaryModul::AssignSettings(const CBinaryModul& src) {
    AssignBase(src);
    m_strRemark = src.GetRemark();
    const size_t n = std::min(m_aChannels.size(), src.m_aChannels.size());
    for (size_t i = 0; i < n; ++i) m_aChannels[i].Assign(src.m_aChannels[i]);
}

// ---- variants and terminals ----------------------------------------------------------------------

void CBinaryModul::SetTyp(WORD typ) {
    const VariantRow& row = m_kind.RowOf(typ);
    m_wTyp = row.storedCode;
    m_bEx = row.ex;
    m_bZun = row.zun;
    m_fPower12V = row.power12V;
    m_fPower5V4 = row.power5V4;
    m_strDevice = NumberTextOf(row);
    m_strDeviceDescription = DescriptionOf(row);
    // A TAG that is still one the class's variants give follows the variant; a user's TAG stays.
    const bool variantTag = std::any_of(m_kind.variants.begin(), m_kind.variants.end(),
                                        [&](const VariantRow& r) { return m_strTagNo == TagOf(r); });
    if (variantTag) SetTagNo(TagOf(row));
}

void CBinaryModul::InitTerminalTexts() {
    CStringArray& terminals = GetTerminalTexts();
    for (int i = 0; i < m_kind.TerminalCount() && i < int(m_anTerminalNumbers.size()); ++i) {
        CString number;
        number.Format("%d", m_anTerminalNumbers[size_t(i)]);
        if (i < terminals.GetSize()) terminals[i] = number;
        for (auto array : {&CModul::GetCableFrom, &CModul::GetCableName, &CModul::GetCableDescription, &CModul::GetWireNo}) {
            CStringArray& texts = (this->*array)();
            if (i < texts.GetSize() && texts[i].IsEmpty()) texts[i] = " ";
        }
    }
}

CChannel* CBinaryModul::GetChannel(int index) {
    return index >= 0 && size_t(index) < m_aChannels.size() ? &m_aChannels[size_t(index)] : nullptr;
}

CBinChannel* CBinaryModul::GetDataChannel(int d) {
    return d >= 0 && size_t(d) < m_aChannels.size() ? &DataChannels()[size_t(d)] : nullptr;
}

const int* CBinaryModul::GetTerminalNumbers() const { return m_anTerminalNumbers.data(); }

BOOL CBinaryModul::IsAnyChannelSimulated() const {
    return std::any_of(m_aChannels.begin(), m_aChannels.end(), [](const CBinChannel& c) { return c.GetAMode() == 1; });
}

CString CBinaryModul::GetModuleTypeText() const {
    return LoadText(m_nFwMajor >= 6 ? m_kind.typeTextFw6Id : m_kind.typeTextId);
}

void CBinaryModul::SetDelay(int d, bool on, int ms) {
    CBinChannel* c = d < m_kind.delayChannels ? GetDataChannel(d) : nullptr;
    if (c == nullptr) return;
    const int value = DelayFromImport(ms);
    if (on) {
        c->SetDelayOn(value);
    } else {
        c->SetDelayOff(value);
    }
}

int CBinaryModul::GetDelay(int d, bool on) const {
    const CBinChannel* c = d < m_kind.delayChannels ? const_cast<CBinaryModul*>(this)->GetDataChannel(d) : nullptr;
    if (c == nullptr) return 0;
    return on ? c->GetDelayOn() : c->GetDelayOff();
}

// ---- data sections and status ----------------------------------------------------------------------

SAFEARRAY* CBinaryModul::EncodeDataSection(int section) {
    Section bytes{};
    if (section == 0) {
        EncodeModulSection(*this, m_kind.width, bytes);
    } else if (section >= 1 && size_t(section) <= m_aChannels.size()) {
        bytes[0] = BYTE(GetSlot());
        bytes[1] = BYTE(section);
        EncodeChannelSection(m_aChannels[size_t(section - 1)], m_kind.channelFields, bytes);
    }
    return NewSectionArray(bytes);
}

HRESULT CBinaryModul::DecodeDataSection(int section, SAFEARRAY* data) {
    Section bytes{};
    if (!SectionFromArray(data, bytes)) {
        TraceMessage(5, nullptr, 0, "%s::DecodeDataSection: Slot = %u, section %d is no byte array of %d bytes\r\n",
                     m_kind.className, unsigned(m_wSlot), section, kSectionSize);
        return E_INVALIDARG;
    }
    if (section == 0) return DecodeModulSection(*this, bytes);
    if (section >= 1 && size_t(section) <= m_aChannels.size())
        DecodeChannelSection(m_aChannels[size_t(section - 1)], m_kind.channelFields, bytes);
    return S_OK;
}

HRESULT CBinaryModul::TakeUploadedSection(int section, const BYTE* bytes, int length) {
    if (bytes == nullptr || length < kSectionSize) {
        TraceMessage(5, nullptr, 0, "%s::TakeUploadedSection: Slot = %u, section %d of %d bytes refused\r\n",
                     m_kind.className, unsigned(m_wSlot), section, length);
        return E_INVALIDARG;
    }
    Section received{};
    std::memcpy(received.data(), bytes, kSectionSize);
    SAFEARRAY* data = NewSectionArray(received);
    const HRESULT hr = DecodeDataSection(section, data);
    if (data != nullptr) SafeArrayDestroy(data);
    if (FAILED(hr)) return hr;
    if (section == GetSectionCount() - 1) SetTagFromFirstChannel();
    ClearModified();
    return CModul::TakeUploadedSection(section, bytes, length);
}

void CBinaryModul::FillDownloadSection(BYTE* buffer, int offset, int& runningLength, int section) {
    if (buffer == nullptr || offset < 0) return;
    SAFEARRAY* data = EncodeDataSection(section);
    Section bytes{};
    const bool ok = SectionFromArray(data, bytes);
    if (data != nullptr) SafeArrayDestroy(data);
    if (!ok) return;
    std::memcpy(buffer + offset, bytes.data(), kSectionSize);
    runningLength += kSectionSize;
}

void CBinaryModul::SetModulStatus(int status, int part) {
    DistributeStatus(*this, std::span<CBinChannel>(m_aChannels), m_kind.status, status, part);
}

void CBinaryModul::ShowSignalStatus(CWnd* pView, BYTE* receiveBuffer, CChannel* pChannel) {
    const ModulDialogLaunchers launchers = FindModulDialogs(GetRuntimeClass());
    if (launchers.showSignalStatus == nullptr) return CModul::ShowSignalStatus(pView, receiveBuffer, pChannel);
    launchers.showSignalStatus(pView, receiveBuffer, *this, pChannel);
}

void CBinaryModul::EditModulData(CWnd* pParent, CWnd* pTarget, CModulList* pStation, CModul*, CChannel* pChannel,
                                 int focus) {
    const ModulDialogLaunchers launchers = FindModulDialogs(GetRuntimeClass());
    if (launchers.editModulData == nullptr) return;
    SetDialogOpen();
    launchers.editModulData(pParent, pTarget, pStation, *this, pChannel, focus);
    ClearDialogOpen();
}

// ---- store ---------------------------------------------------------------------------------------

HRESULT CBinaryModul::DTMWriteSharedDataAndGroupsInDatabase(CObject*, BSTR instanceId, IFdtContext* pContext,
                                                            int flags) {
    return WriteSharedAndGroups(*this, m_kind, instanceId, pContext, flags);
}

HRESULT CBinaryModul::DTMWriteCfgDataInDatabase(BSTR instanceId, IFbInstanceData* pStore, IoLength& offsets) {
    return WriteProcessItems(*this, m_kind.bits, m_kind.io, instanceId, pStore, offsets);
}

HRESULT CBinaryModul::DTMDeleteModulFromDatabase(BSTR instanceId, IFdtContext* pContext, int mode) {
    return DeleteModulParams(*this, m_kind, instanceId, pContext, mode);
}

HRESULT CBinaryModul::DTMWriteModulInDatabase(CObject* pOwner, BSTR instanceId, IFdtContext* pContext, int listMode,
                                              int omitExtras) {
    return WriteModulParams(*this, DataChannels(), m_kind, pOwner, instanceId, pContext, listMode,
                            omitExtras);
}

HRESULT CBinaryModul::DTMReadModulFromDatabase(BSTR instanceId, IFdtContext* pContext, CString prefix, int strict) {
    return ReadModulParams(*this, DataChannels(), m_kind, instanceId, pContext, prefix, strict);
}

// ---- process data ----------------------------------------------------------------------------------

IoLength CBinaryModul::GetIoLength() const { return IoLengthOf(*this, m_kind.io); }

void CBinaryModul::AddModbusMapping(int kind, CModbusMapEntry* table, int& entryIndex, int position) {
    AddModbusEntries(*this, m_kind.bits, kind, table, entryIndex, position);
}

int CBinaryModul::WriteFrameDescription(CModFile* file, int position, int layout) {
    return WriteFrameRows(*this, m_kind.bits, m_kind.io, GetModuleTypeText(), LoadText(m_kind.cfgTextId), file,
                          position, layout, m_nFrameInputAddress);
}

// ---- documents -------------------------------------------------------------------------------------

void CBinaryModul::SaveToStationFile(CString section) { SaveFileKeys(*this, DataChannels(), m_kind, section); }

void CBinaryModul::LoadFromStationFile(CString section, int textsOnly) {
    LoadFileKeys(*this, DataChannels(), m_kind, section, textsOnly);
}

namespace {

// The record's delays: read from the channel; taken through the delay operations where the kind
// has them (their rules apply), else stored as read.
TextDelays RecordDelays(CBinaryModul& modul) {
    return TextDelays{
        [&modul](int d, bool on) {
            const CBinChannel& c = *modul.GetDataChannel(d);
            return on ? c.GetDelayOn() : c.GetDelayOff();
        },
        [&modul](int d, bool on, int ms) {
            if (d < modul.GetKind().delayChannels) {
                if (on) {
                    modul.SetDelayOnOf(d, ms);
                } else {
                    modul.SetDelayOffOf(d, ms);
                }
                return;
            }
            CBinChannel& c = *modul.GetDataChannel(d);
            if (on) {
                c.SetDelayOn(ms);
            } else {
                c.SetDelayOff(ms);
            }
        }};
}

}  // namespace

void CBinaryModul::ExportToTextFile(CModFile* file, int layout) {
    if (file == nullptr) return;
    CModul::ExportToTextFile(file, 0);
    ExportTextRecord(*this, DataChannels(), m_kind, layout == 2 ? m_kind.textLayout2 : m_kind.textLayout0,
                     RecordDelays(*this), *file);
}

void CBinaryModul::ImportFromTextFile(CModFile* file, CString& line, int layout, const int* columns) {
    if (file == nullptr) return;
    CModul::ImportFromTextFile(file, line, layout, columns);
    if (layout == 1) return;  // the column-mapped import takes the base fields only
    const CString problem = ImportTextRecord(*this, DataChannels(), m_kind,
                                             layout == 2 ? m_kind.textLayout2 : m_kind.textLayout0,
                                             RecordDelays(*this), *file, line);
    if (!problem.IsEmpty() && m_strImportProblem.IsEmpty()) m_strImportProblem = problem;
}

void CBinaryModul::Draw(CDC* pDC, CFont* pFont, CFont* pVertFont, int dx, int dy, int flags) {
    CModul::Draw(pDC, pFont, pVertFont, dx, dy, flags);
    DrawLeds(*this, std::span<const CBinChannel>(m_aChannels), m_kind.face, pDC, dx, dy, flags);
}

int CBinaryModul::PrintParameters(CDC* pDC, int y, int) {
    return m_kind.print != nullptr ? PrintParameterBlock(*this, *m_kind.print, pDC, y) : 0;
}

int CBinaryModul::PrintValues(CDC* pDC, int y, int) {
    return m_kind.print != nullptr
               ? PrintValueBlock(*this, std::span<const CBinChannel>(m_aChannels), *m_kind.print, pDC, y)
               : 0;
}

}  // namespace modules::binary
