#pragma once
// CFamilyModul<Ch>: the module base of every family, over the family's channel class Ch. What a
// kind does is told by its descriptor (KindDescriptor<Ch>); this base runs the family engines on
// it: construction and variants, data sections and status, store, process data. A family class
// adds what is truly its own (delays, files, printout) and its channel accessors.
//
// Channels: one Ch per channel, in object order (GetChannel, data sections, process data, face,
// printout); the kind's data order (store, station file, text record, delay operations) walks the
// same channels in another order where the kind says so.

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "model/Channel.h"
#include "modules/family/BitLayout.h"
#include "modules/family/LedFace.h"
#include "modules/family/ModulDialogs.h"
#include "modules/family/PrintBlocks.h"
#include "modules/family/SectionCodec.h"
#include "modules/family/StationFileKeys.h"
#include "modules/family/StatusDistributor.h"
#include "modules/family/StoreEngine.h"
#include "modules/family/TextRecord.h"

namespace modules {

// Copies a channel's settings as what it is: through its Assign where the class has one for its
// own type (the binary channels, which keep their status bits), else by its assignment (which
// keeps them too; a line-fault channel's Assign would leave its limits behind).
template <class Ch>
void AssignChannel(Ch& to, const Ch& from) {
    if constexpr (std::is_same_v<Ch, CAdvBinChannel>) {
        to = from;
    } else if constexpr (requires { to.Assign(from); }) {
        to.Assign(from);
    } else {
        to = from;
    }
}

template <class Ch>
class CFamilyModul : public CModul {
public:
    using Kind = KindDescriptor<Ch>;

    explicit CFamilyModul(const Kind& kind)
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
        m_nSectionCount = kind.SectionCount();
        m_nWidth = kind.width;
    }

    CFamilyModul(const CFamilyModul& src)
        : CModul(src),
          m_kind(src.m_kind),
          m_strRemark(src.m_strRemark),
          m_anTerminalNumbers(src.m_anTerminalNumbers),
          m_aChannels(src.m_aChannels.size()) {
        m_nBinChannels = src.m_nBinChannels;
        m_nAnaChannels = src.m_nAnaChannels;
        for (size_t i = 0; i < m_aChannels.size(); ++i) AssignChannel(m_aChannels[i], src.m_aChannels[i]);
        for (auto array : kTerminalArrays) {
            CStringArray& to = (this->*array)();
            const CStringArray& from = (const_cast<CFamilyModul&>(src).*array)();
            to.SetSize(from.GetSize());
            if (!m_kind.copyCarriesTexts) continue;
            for (INT_PTR i = 0; i < from.GetSize(); ++i) to[i] = from[i];
        }
        m_bEx = src.m_bEx;
        m_fPower12V = src.m_fPower12V;
        m_fPower5V4 = src.m_fPower5V4;
        m_nSectionCount = m_kind.SectionCount();
        m_nWidth = m_kind.width;
    }

    const Kind& GetKind() const { return m_kind; }
    std::vector<Ch>& Channels() { return m_aChannels; }
    const std::vector<Ch>& Channels() const { return m_aChannels; }
    // The channels in data order (store, station file, text record, delay operations).
    DataOrder<Ch> DataChannels() { return {std::span<Ch>(m_aChannels), m_kind.dataOrder}; }
    // Data channel d; nullptr outside the module's channels.
    Ch* GetDataChannel(int d) {
        return d >= 0 && size_t(d) < m_aChannels.size() ? &DataChannels()[size_t(d)] : nullptr;
    }

    // ---- construction, variants, terminals ----
    // The variant row of the code (the class's default row for any other code) sets texts,
    // stored code, Ex and line flags and power.
    void SetTyp(WORD typ) override {
        const VariantRow& row = m_kind.RowOf(typ);
        m_wTyp = row.storedCode;
        m_bEx = row.ex;
        m_bZun = row.zun;
        m_fPower12V = row.power12V;
        m_fPower5V4 = row.power5V4;
        m_strDevice = NumberTextOf(row);
        m_strDeviceDescription = DescriptionOf(row);
        // Only the TAG the constructor preset (the class's default designation) follows the
        // variant; any other TAG stays, one an earlier variant gave included. A kind whose
        // variant depends on the code alone lets any variant's designation follow.
        const bool follows = m_kind.anyVariantTagFollows
                                 ? std::any_of(m_kind.variants.begin(), m_kind.variants.end(),
                                               [&](const VariantRow& r) { return m_strTagNo == TagOf(r); })
                                 : m_strTagNo == TagOf(m_kind.DefaultRow());
        if (follows) SetTagNo(TagOf(row));
    }

    void InitTerminalTexts() override {
        CStringArray& terminals = GetTerminalTexts();
        for (int i = 0; i < m_kind.TerminalCount() && i < int(m_anTerminalNumbers.size()); ++i) {
            CString number;
            number.Format("%d", m_anTerminalNumbers[size_t(i)]);
            if (i < terminals.GetSize()) terminals[i] = number;
            for (auto array : {&CModul::GetCableFrom, &CModul::GetCableName, &CModul::GetCableDescription,
                               &CModul::GetWireNo}) {
                CStringArray& texts = (this->*array)();
                if (i < texts.GetSize() && texts[i].IsEmpty()) texts[i] = " ";
            }
        }
    }

    // Channel i (from 0); nullptr outside the module's channels.
    CChannel* GetChannel(int index) override {
        return index >= 0 && size_t(index) < m_aChannels.size() ? &m_aChannels[size_t(index)] : nullptr;
    }
    const int* GetTerminalNumbers() const override { return m_anTerminalNumbers.data(); }
    BOOL IsAnyChannelSimulated() const override {
        return std::any_of(m_aChannels.begin(), m_aChannels.end(), [](const Ch& c) { return c.GetAMode() == 1; });
    }
    // The kind's module type text; the firmware-6 text id when the module's own station runs
    // firmware 6 or later (the module keeps its station's firmware major).
    CString GetModuleTypeText() const override {
        return LoadText(m_nFwMajor >= 6 ? m_kind.typeTextFw6Id : m_kind.typeTextId);
    }

    CString GetDefaultDataSection() const override {
        return m_kind.defaultDataByClass ? CString(GetRuntimeClass()->m_lpszClassName) : GetKindText();
    }

    void SetRemark(CString remark) override { m_strRemark = remark; }
    void AddRemark(CString remark) override { m_strRemark += remark; }
    CString GetRemark() const override { return m_strRemark; }

    // ---- data sections and status ----
    // 64 bytes: section 0 the module, the channel sections of the kind's runs; any other index
    // 64 zero bytes.
    SAFEARRAY* EncodeDataSection(int section) override {
        Section bytes{};
        int channel = 0;
        if (section == 0) {
            EncodeModulSection(*this, m_kind.width, bytes);
            EncodeFields<Ch>(*this, nullptr, 0, m_kind.moduleFields, bytes);
        } else if (const auto run = m_kind.RunOfSection(section, channel)) {
            bytes[0] = BYTE(GetSlot());
            bytes[1] = BYTE(section);
            const Ch& c = m_aChannels[size_t(channel)];
            if (run->tag) PutTag(bytes, c.GetTagNo());
            EncodeFields<Ch>(*this, &c, channel, run->fields, bytes);
        }
        return NewSectionArray(bytes);
    }

    // E_INVALIDARG (nothing changed) for data that are not a byte array of 64 bytes or more, a
    // section 0 of another slot or a channel section of another slot or index; S_OK otherwise
    // (an index outside the kind's sections changes nothing). The kind's step follows a section
    // that was taken.
    HRESULT DecodeDataSection(int section, SAFEARRAY* data) override {
        Section bytes{};
        if (!SectionFromArray(data, bytes)) {
            TraceMessage(5, nullptr, 0, "%s::DecodeDataSection: Slot = %u, section %d is no byte array of %d bytes\r\n",
                         m_kind.className, unsigned(m_wSlot), section, kSectionSize);
            return E_INVALIDARG;
        }
        int channel = 0;
        if (section == 0) {
            const HRESULT hr = DecodeModulSection(*this, bytes);
            if (FAILED(hr)) return hr;
            DecodeFields<Ch>(*this, nullptr, 0, m_kind.moduleFields, bytes);
        } else if (const auto run = m_kind.RunOfSection(section, channel)) {
            if (!IsOwnChannelSection(*this, section, bytes)) return E_INVALIDARG;
            Ch& c = m_aChannels[size_t(channel)];
            const Ch before = c;
            if (run->tag) c.SetTagNo(TakeTag(bytes));
            DecodeFields<Ch>(*this, &c, channel, run->fields, bytes);
            KeepChannelRule(m_kind.channelRule, *this, "DecodeDataSection", channel, c, before);
        } else {
            return S_OK;
        }
        if (m_kind.afterDecode != nullptr) m_kind.afterDecode(*this, section);
        return S_OK;
    }

    // E_INVALIDARG (nothing changed) for fewer than 64 bytes or a section the decoder refuses;
    // a section 0 without a type code fails as well.
    HRESULT TakeUploadedSection(int section, const BYTE* bytes, int length) override {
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

    void FillDownloadSection(BYTE* buffer, int offset, int& runningLength, int section) override {
        if (buffer == nullptr || offset < 0) return;
        SAFEARRAY* data = EncodeDataSection(section);
        Section bytes{};
        const bool ok = SectionFromArray(data, bytes);
        if (data != nullptr) SafeArrayDestroy(data);
        if (!ok) return;
        std::memcpy(buffer + offset, bytes.data(), kSectionSize);
        runningLength += kSectionSize;
    }

    void SetModulStatus(int status, int part) override {
        DistributeStatus(*this, std::span<Ch>(m_aChannels), m_kind.status, status, part);
    }

    void ShowSignalStatus(CWnd* pView, BYTE* receiveBuffer, CChannel* pChannel) override {
        const ModulDialogLaunchers launchers = FindModulDialogs(GetRuntimeClass());
        if (launchers.showSignalStatus == nullptr) return CModul::ShowSignalStatus(pView, receiveBuffer, pChannel);
        launchers.showSignalStatus(pView, receiveBuffer, *this, pChannel);
    }

    void EditModulData(CWnd* pParent, CWnd* pTarget, CModulList* pStation, CModul*, CChannel* pChannel,
                       int focus) override {
        const ModulDialogLaunchers launchers = FindModulDialogs(GetRuntimeClass());
        if (launchers.editModulData == nullptr) return;
        SetDialogOpen();
        launchers.editModulData(pParent, pTarget, pStation, *this, pChannel, focus);
        ClearDialogOpen();
    }

    // ---- store ----
    HRESULT DTMWriteSharedDataAndGroupsInDatabase(CObject*, BSTR instanceId, IFdtContext* pContext,
                                                  int flags) override {
        return WriteSharedAndGroups(*this, m_kind, instanceId, pContext, flags);
    }
    HRESULT DTMWriteCfgDataInDatabase(BSTR instanceId, IFbInstanceData* pStore, IoLength& offsets) override {
        const IoLength io = m_kind.ShapeOf(*this).io;
        if (!m_kind.items.empty()) return WriteItemTable(*this, StoreItemsOf(*this, m_kind), io, instanceId, pStore, offsets,
                                                          m_kind.steps.itemDeletes);
        return WriteProcessItems(*this, m_kind.bits, io, instanceId, pStore, offsets);
    }
    HRESULT DTMDeleteModulFromDatabase(BSTR instanceId, IFdtContext* pContext, int mode) override {
        return DeleteModulParams(*this, m_kind, instanceId, pContext, mode);
    }
    HRESULT DTMWriteModulInDatabase(CObject* pOwner, BSTR instanceId, IFdtContext* pContext, int listMode,
                                    int omitExtras) override {
        return WriteModulParams(*this, DataChannels(), m_kind, pOwner, instanceId, pContext, listMode, omitExtras,
                                &m_bStructurePending);
    }
    HRESULT DTMWriteRunswapParamInDatabase(BSTR instanceId, IFdtContext* pContext, int mode) override {
        return WriteRunswapParams(*this, DataChannels(), m_kind, instanceId, pContext, mode);
    }
    HRESULT DTMReadModulFromDatabase(BSTR instanceId, IFdtContext* pContext, CString prefix, int strict) override {
        return ReadModulParams(*this, DataChannels(), m_kind, instanceId, pContext, prefix, strict);
    }

    // ---- process data ----
    // The identifier the module's settings give (one to three bytes).
    CfgData GetCfgData() const { return m_kind.ShapeOf(*this).cfg; }
    IoLength GetIoLength() const override { return IoLengthOf(*this, m_kind.ShapeOf(*this).io); }
    void AddModbusMapping(int kind, CModbusMapEntry* table, int& entryIndex, int position) override {
        if (!m_kind.items.empty()) return AddItemModbusEntries(*this, ItemsOf(*this, m_kind), kind, table, entryIndex, position);
        AddModbusEntries(*this, m_kind.bits, kind, table, entryIndex, position);
    }
    int WriteFrameDescription(CModFile* file, int position, int layout) override {
        const IoLength io = m_kind.ShapeOf(*this).io;
        if (!m_kind.items.empty())
            return WriteItemFrameRows(*this, ItemsOf(*this, m_kind), io, GetModuleTypeText(), CfgText(), file,
                                      position, layout);
        return WriteFrameRows(*this, m_kind.bits, io, GetModuleTypeText(), CfgText(), file, position, layout,
                              m_nFrameInputAddress);
    }

    // ---- documents ----
    // Station picture: the base face, then the kind's LEDs (LedFace.h).
    void Draw(CDC* pDC, CFont* pFont, CFont* pVertFont, int dx, int dy, int flags) override {
        CModul::Draw(pDC, pFont, pVertFont, dx, dy, flags);
        DrawLeds(*this, std::span<const Ch>(m_aChannels), m_kind.face, pDC, dx, dy, flags);
    }
    // Station file: the kind's keys (StationFileKeys.h).
    void SaveToStationFile(CString section) override { SaveFileKeys(*this, DataChannels(), m_kind, section); }
    void LoadFromStationFile(CString section, int textsOnly) override {
        LoadFileKeys(*this, DataChannels(), m_kind, section, textsOnly);
    }
    // Printed module pages: the kind's print table (PrintBlocks.h).
    int PrintParameters(CDC* pDC, int y, int flags) override {
        return m_kind.print != nullptr ? PrintParameterBlock(*this, *m_kind.print, pDC, y, flags) : 0;
    }
    int PrintValues(CDC* pDC, int y, int flags) override {
        return m_kind.print != nullptr
                   ? PrintValueBlock(*this, std::span<const Ch>(m_aChannels), *m_kind.print, pDC, y, flags)
                   : 0;
    }
    // Station text export and import: the base part, then the kind's record (TextRecord.h):
    // layout 2 in two lines, any other layout as layout 0.
    void ExportToTextFile(CModFile* file, int layout) override {
        if (file == nullptr) return;
        CModul::ExportToTextFile(file, 0);
        ExportTextRecord(*this, DataChannels(), m_kind, layout == 2 ? m_kind.textLayout2 : m_kind.textLayout0,
                         TextRecordDelays(), *file);
    }
    // Reads the record after the module number and drops the rest of each of its lines (layout 1:
    // the base fields only). Fields missing at the end of a line keep their values; a number
    // field that holds no number or one out of range is not taken and GetImportProblem names it.
    void ImportFromTextFile(CModFile* file, CString& line, int layout, const int* columns) override {
        if (file == nullptr) return;
        CModul::ImportFromTextFile(file, line, layout, columns);
        if (layout == 1) return;  // the column-mapped import takes the base fields only
        const CString problem = ImportTextRecord(*this, DataChannels(), m_kind,
                                                 layout == 2 ? m_kind.textLayout2 : m_kind.textLayout0,
                                                 TextRecordDelays(), *file, line);
        if (!problem.IsEmpty() && m_strImportProblem.IsEmpty()) m_strImportProblem = problem;
    }

    // The identifier as the frame description writes it: the kind's text, or "0xC0 0x43 0x40".
    CString CfgText() const {
        if (m_kind.cfgTextOf != nullptr) return m_kind.cfgTextOf(*this);
        if (m_kind.shapeOf == nullptr) return LoadText(m_kind.cfgTextId);
        const CfgData cfg = GetCfgData();
        CString text;
        for (int i = 0; i < cfg.count; ++i) {
            CString byte;
            byte.Format(i == 0 ? "0x%02X" : " 0x%02X", unsigned(cfg.bytes[i]));
            text += byte;
        }
        return text;
    }

protected:
    // How the text record's delay fields reach the module (none for a kind without delays).
    virtual TextDelays TextRecordDelays() { return {}; }

    // The settings a same-class assignment copies: slot and firmware major, remark, channels.
    void AssignSettings(const CFamilyModul& src) {
        AssignBase(src);
        m_strRemark = src.GetRemark();
        const size_t n = std::min(m_aChannels.size(), src.m_aChannels.size());
        for (size_t i = 0; i < n; ++i) AssignChannel(m_aChannels[i], src.m_aChannels[i]);
    }

    // The module's five per-terminal text arrays.
    static constexpr CStringArray& (CModul::*kTerminalArrays[])() = {
        &CModul::GetTerminalTexts, &CModul::GetCableFrom, &CModul::GetCableName, &CModul::GetCableDescription,
        &CModul::GetWireNo};

    const Kind& m_kind;
    CString m_strRemark;
    std::vector<int> m_anTerminalNumbers;
    std::vector<Ch> m_aChannels;
    int m_nFrameInputAddress = 0;  // input byte of the last frame-description input pass
    bool m_bStructurePending = false;  // a value-only write's rebuild of the structure failed
};

}  // namespace modules
