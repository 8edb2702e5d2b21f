#pragma once
// CBinaryModul: the binary module kinds built on the family framework. Everything a kind does is
// told by its descriptor (Kind): the classes of the kinds (CModulSwitchAmp2 ...) only name their
// descriptor, their run-time class and their channel accessors.
//
// Channels: one CBinChannel per channel, in object order (GetChannel, data sections, process data,
// face, printout); the kind's data order (store, station file, text record, delay operations)
// walks the same channels in another order where the kind says so. Every per-channel setting
// lives in the channels.

#include <vector>

#include "model/Channel.h"
#include "modules/binary/BinaryTables.h"

namespace modules::binary {

class CBinaryModul : public CModul {
public:
    explicit CBinaryModul(const Kind& kind);
    CBinaryModul(const CBinaryModul& src);
    ~CBinaryModul() override;

    const Kind& GetKind() const { return m_kind; }
    std::vector<CBinChannel>& Channels() { return m_aChannels; }
    // The channels in data order.
    modules::DataOrder<CBinChannel> DataChannels() { return {std::span<CBinChannel>(m_aChannels), m_kind.dataOrder}; }
    // Data channel d; nullptr outside the module's channels.
    CBinChannel* GetDataChannel(int d);

    // ---- construction, variants, terminals ----
    // The variant row of the code (the class's default row for any other code) sets texts,
    // stored code, Ex and line flags and power. The TAG follows the variant while it is still a
    // model designation of the class; a TAG the user chose stays.
    void SetTyp(WORD typ) override;
    void InitTerminalTexts() override;
    // Channel i (from 0); nullptr outside the module's channels.
    CChannel* GetChannel(int index) override;
    const int* GetTerminalNumbers() const override;
    BOOL IsAnyChannelSimulated() const override;
    // The kind's module type text; the firmware-6 text id when the module's own station runs
    // firmware 6 or later (the module keeps its station's firmware major).
    CString GetModuleTypeText() const override;

    // ---- delays of data channels 1 to 3 (only the channels the kind has them for) ----
    void SetDelayOnCh3(int ms) override { SetDelay(2, true, ms); }
    void SetDelayOnCh2(int ms) override { SetDelay(1, true, ms); }
    void SetDelayOnCh1(int ms) override { SetDelay(0, true, ms); }
    void SetDelayOffCh3(int ms) override { SetDelay(2, false, ms); }
    void SetDelayOffCh2(int ms) override { SetDelay(1, false, ms); }
    void SetDelayOffCh1(int ms) override { SetDelay(0, false, ms); }
    int GetDelayOnCh3() const override { return GetDelay(2, true); }
    int GetDelayOnCh2() const override { return GetDelay(1, true); }
    int GetDelayOnCh1() const override { return GetDelay(0, true); }
    int GetDelayOffCh3() const override { return GetDelay(2, false); }
    int GetDelayOffCh2() const override { return GetDelay(1, false); }
    int GetDelayOffCh1() const override { return GetDelay(0, false); }
    // The delay operations of data channel d (0 for Ch1).
    void SetDelayOnOf(int d, int ms) { SetDelay(d, true, ms); }
    void SetDelayOffOf(int d, int ms) { SetDelay(d, false, ms); }

    // ---- station picture: the base face, then the kind's LEDs (LedFace.h) ----
    void Draw(CDC* pDC, CFont* pFont, CFont* pVertFont, int dx, int dy, int flags) override;

    void SetRemark(CString remark) override { m_strRemark = remark; }
    void AddRemark(CString remark) override { m_strRemark += remark; }
    CString GetRemark() const override { return m_strRemark; }

    // ---- station file: the kind's keys (StationFileKeys.h) ----
    void SaveToStationFile(CString section) override;
    void LoadFromStationFile(CString section, int textsOnly) override;

    // ---- data sections and status ----
    // 64 bytes: section 0 the module, 1 to N the channels; any other index 64 zero bytes.
    SAFEARRAY* EncodeDataSection(int section) override;
    // E_INVALIDARG (nothing changed) for data that are not a byte array of 64 bytes or more, or a
    // section 0 of another slot; S_OK otherwise (an index outside 0 to N changes nothing).
    HRESULT DecodeDataSection(int section, SAFEARRAY* data) override;
    // E_INVALIDARG (nothing changed) for fewer than 64 bytes or a section the decoder refuses;
    // a section 0 without a type code fails as well.
    HRESULT TakeUploadedSection(int section, const BYTE* bytes, int length) override;
    void FillDownloadSection(BYTE* buffer, int offset, int& runningLength, int section) override;
    void SetModulStatus(int status, int part) override;
    void ShowSignalStatus(CWnd* pView, BYTE* receiveBuffer, CChannel* pChannel) override;
    void EditModulData(CWnd* pParent, CWnd* pTarget, CModulList* pStation, CModul* pModul, CChannel* pChannel,
                       int focus) override;

    // ---- store ----
    HRESULT DTMWriteSharedDataAndGroupsInDatabase(CObject* pOwner, BSTR instanceId, IFdtContext* pContext,
                                                  int flags) override;
    HRESULT DTMWriteCfgDataInDatabase(BSTR instanceId, IFbInstanceData* pStore, IoLength& offsets) override;
    HRESULT DTMDeleteModulFromDatabase(BSTR instanceId, IFdtContext* pContext, int mode) override;
    HRESULT DTMWriteModulInDatabase(CObject* pOwner, BSTR instanceId, IFdtContext* pContext, int listMode,
                                    int omitExtras) override;
    HRESULT DTMReadModulFromDatabase(BSTR instanceId, IFdtContext* pContext, CString prefix, int strict) override;

    // ---- process data ----
    IoLength GetIoLength() const override;
    void AddModbusMapping(int kind, CModbusMapEntry* table, int& entryIndex, int position) override;
    int WriteFrameDescription(CModFile* file, int position, int layout) override;

    // ---- printed module pages: the kind's print table (PrintBlocks.h) ----
    int PrintParameters(CDC* pDC, int y, int flags) override;
    int PrintValues(CDC* pDC, int y, int flags) override;

    // ---- station text export and import: the base part, then the kind's record (TextRecord.h):
    // layout 2 in two lines, any other layout as layout 0 ----
    void ExportToTextFile(CModFile* file, int layout) override;
    // Reads the record after the module number and drops the rest of each of its lines (layout 1:
    // the base fields only). Fields missing at the end of a line keep their values; a number
    // field that holds no number or one out of range is not taken and GetImportProblem names it.
    void ImportFromTextFile(CModFile* file, CString& line, int layout, const int* columns) override;

protected:
    // The settings a same-class assignment copies: slot and firmware major, remark, channels.
    void AssignSettings(const CBinaryModul& src);
    // Data channel d's delay, for the channels the kind has delay operations for.
    void SetDelay(int d, bool on, int ms);
    int GetDelay(int d, bool on) const;

    const Kind& m_kind;
    CString m_strRemark;
    std::vector<int> m_anTerminalNumbers;
    std::vector<CBinChannel> m_aChannels;
    int m_nFrameInputAddress = 0;  // input byte of the last frame-description input pass
};

}  // namespace modules::binary
