#pragma once
// CModul0: the comm unit of a station (the bus coupler in slot 0). It stands at the head of the
// station's module list; a redundant station carries a second CModul0 right behind the first,
// marked as the redundant unit (CModul::IsRedundant). Besides the common module data it holds
// what belongs to the station as a whole: backplane and slot count, the fitted power supplies,
// temperature class, redundancy, the service-bus settings, the records of the two fieldbus
// couplers, the PROFIBUS DP bus timing, project name and cable text, and the five blocks of the
// DP slave parameter set. Other code tells the comm unit from the I/O modules by its run-time
// class: IsKindOf(RUNTIME_CLASS(CModul0)).
//
// The implementation is split by concern:
//   Modul0.cpp          construction, copy, variants, redundancy, slot and power rules, blocks
//   Modul0Fields.cpp    the settings as named fields, shared by the formats below
//   Modul0Persist.cpp   station-file section, station text record, frame description rows
//   Modul0Store.cpp     parameters, groups and the I/O length in the frame's store
//   Modul0DpSlave.cpp   the DP slave parameter set in the frame's store
//   Modul0Sections.cpp  the data sections and their read over DPV1

#include <array>
#include <vector>

#include "model/BkParameter.h"
#include "model/Modul.h"

class CBrush;
class CModul0;
class CPen;

namespace model {

// The comm unit's dialogs belong to the layers above the model; the dialog layer installs them.
// Without an installed implementation the comm unit opens nothing.
class ICommUnitDialogs {
public:
    virtual ~ICommUnitDialogs() = default;
    // The status display of the comm unit, modal, for the view and its receive buffer.
    virtual void ShowStatus(CWnd* pView, BYTE* receiveBuffer, CModul0& commUnit) = 0;
    // The comm unit's parameter dialog, modal. `focus` is the control to start at;
    // serviceBusEditable allows changing the service-bus address.
    virtual void EditCommUnit(CWnd* pParent, CModulList* pStation, CModul0& commUnit, int focus,
                              BOOL serviceBusEditable) = 0;
};

// The dialogs; nothing is installed until the dialog layer joins.
extern plat::Seam<ICommUnitDialogs> g_commUnitDialogs;

}  // namespace model

// The blocks of the DP slave parameter set, in the order they follow each other in the set.
enum class DpSlaveBlock {
    Header,  // the 16 header bytes
    Param,   // Prm block
    Cfg,     // Cfg block (the station's DP configuration identifiers)
    AddTab,  // Add_Tab block
    User,    // slave user data block
};

class CModul0 : public CModul {
    DECLARE_DYNAMIC(CModul0)

public:
    // Every data section is 64 bytes: byte 0 the slot (0, or 49 for the unit's own records),
    // byte 1 the index.
    static constexpr int kSectionSize = 64;
    static constexpr int kDpSlaveHeaderSize = 16;
    // Highest slot count of any backplane with its extension.
    static constexpr int kMaxSlotCount = 48;

    // A comm unit with its defaults. zun chooses backplane type 1 and the Zun description and
    // kind text, otherwise backplane type 2 and the Qel texts. The type code is 1 and the line
    // flag (CModul::IsZun) stays clear until SetTyp or the module factory sets them.
    explicit CModul0(BOOL zun = FALSE);
    // A complete, independent copy: the common part, the settings, both coupler records, the
    // DP bus timing and the DP slave parameter blocks.
    CModul0(const CModul0& src);
    CModul0& operator=(const CModul0&) = delete;  // comm units are never assigned
    ~CModul0() override;

    // ---- overrides of CModul's virtual operations ---------------------------------------------
    // Selects the variant of the type code: stored code, line flag, texts and coupler presets.
    // An unknown code selects the general Qel comm unit (stored code 1).
    void SetTyp(WORD typ) override;
    void SetTClass(int tClass) override { m_nTClass = tClass; }
    int GetTClass() const override { return m_nTClass; }
    void SetPowerSupplyType(int type) override { m_nPowerSupplyType = type; }
    int GetPowerSupplyType() const override { return m_nPowerSupplyType; }
    void SetPcBusAddress(int address) override { m_nPcBusAddress = address; }
    int GetPcBusAddress() const override { return m_nPcBusAddress; }
    // Decodes the bytes of one section received over the service bus and clears the modified
    // flag; the decoder's refusal (E_INVALIDARG) is the answer.
    HRESULT TakeUploadedSection(int section, const BYTE* bytes, int length) override;
    // Puts one encoded section into a download buffer that has room for kSectionSize bytes at
    // the offset, and adds the bytes written to the running length.
    void FillDownloadSection(BYTE* buffer, int offset, int& runningLength, int section) override;
    void ShowSignalStatus(CWnd* pView, BYTE* receiveBuffer, CChannel* pChannel) override;
    // Opens the comm unit's dialog with the dialog-open mark set while it runs.
    void EditModulData(CWnd* pParent, CWnd* pTarget, CModulList* pStation, CModul* pModul,
                       CChannel* pChannel, int focus) override;
    // The records are the comm unit's own: the addresses stay valid as long as the comm unit.
    CBkParameter* GetBkParameter1() override { return &m_bkParameter1; }
    void SetBkParameter1(const CBkParameter& parameter) override { m_bkParameter1 = parameter; }
    CBkParameter* GetBkParameter2() override { return &m_bkParameter2; }
    void SetBkParameter2(const CBkParameter& parameter) override { m_bkParameter2 = parameter; }
    void SetProjectName(CString name) override { m_strProjectName = name; }
    CString GetProjectName() const override { return m_strProjectName; }
    void SetCable(CString cable) override { m_strCable = cable; }
    CString GetCable() const override { return m_strCable; }
    // A new array of kSectionSize bytes: slot and index of the section (indexes 0 to 3: slot 0;
    // 4 and 5: slot 49, index 0 and 1), every other byte 0; any other index gives 64 zero bytes.
    SAFEARRAY* EncodeDataSection(int section) override;
    int GetRedundancy() const override { return m_nRedundancy; }

    // ---- the block of the station printout (Modul0Print.cpp) -----------------------------------
    // The height the whole block needs below its top: the titles, both tables and, for a
    // PROFIBUS DP station, the DP block; 0 for the redundant unit, whose rows lie in the
    // primary unit's block. `height` is extra room a PROFIBUS unit adds.
    int GetPrintHeight(int* height) const override;
    // The frames and titles of the interface and backplane tables (flags bit 0: interface table
    // only); answers (redundancy + 5) x 150.
    int PrintParameters(CDC* pDC, int y, int flags) override;
    // The rows, with y the bottom of the title block; the DP block follows for the primary unit
    // of a PROFIBUS DP station. Flags bit 4: nothing is drawn. Answers the height used below y.
    int PrintValues(CDC* pDC, int y, int flags) override;

    // ---- station file, text export and import, frame description (Modul0Persist.cpp) ---------
    // The comm unit's section holds its own keys only (no "Slot", "Active", "Remark" or Runswap
    // marks); a key with a value out of range counts as missing and is reported.
    void SaveCommonToStationFile(CString section) override;
    void LoadCommonFromStationFile(CString section, int flag) override;
    // Layout 0: one line; layout 2: two lines.
    void ExportToTextFile(CModFile* file, int layout) override;
    // A record with a value out of range is taken no further: GetImportProblem (CModul) names it.
    void ImportFromTextFile(CModFile* file, CString& line, int layout, const int* fieldCounts) override;
    // The number of fields on the first line of a comm unit's text record of that layout
    // (0 or 2): the two layouts differ in it, so an import can tell a file of the other one.
    static int GetTextRecordFieldCount(int layout);
    // Layouts 0 (input), 1 (output), 2 (slave description); answers the bytes occupied.
    int WriteFrameDescription(CModFile* file, int position, int layout) override;

    // ---- the frame's store (Modul0Store.cpp) ---------------------------------------------------
    // Writes the comm unit's parameters: first as one list, else one by one (which also
    // defines the station parameter group). omitProjectName leaves "Project Name" out of the
    // list. Answers the first failure.
    HRESULT DTMWriteModulInDatabase(CObject* pOwner, BSTR instanceId, IFdtContext* pContext, int listMode,
                                    int omitProjectName) override;
    // Reads the parameters back (names behind `prefix`); strict makes failures of the
    // parameters every store holds end the read. The primary unit then reads, splits and locks
    // the DP slave parameter set.
    HRESULT DTMReadModulFromDatabase(BSTR instanceId, IFdtContext* pContext, CString prefix, int strict) override;
    // Deletes the comm unit's parameters; names the store never held are no failure. Answers
    // the first failure.
    HRESULT DTMDeleteModulFromDatabase(BSTR instanceId, IFdtContext* pContext, int mode) override;
    // The Runswap group "FDT_RUNSWAP" with its four parameters.
    HRESULT DTMWriteRunswapInDatabase(BSTR instanceId, IFbInstanceData* pStore) override;
    // One of "Runswap Timeout Output", "Runswap Timeout Param", "DP-Diag" (by string id) with
    // its current value: full record for mode 1, value only otherwise; E_INVALIDARG for others.
    HRESULT DTMWriteParameterInDatabase(BSTR instanceId, IFdtContext* pContext, int mode, UINT id);
    // {0, 0} for the redundant unit, {2, 2} for a Modbus unit; otherwise 2 + 2 bytes for DP mode
    // bit 1 and 6 more input bytes for bit 0.
    IoLength GetIoLength() const override;

    // ---- DP slave parameter set (Modul0DpSlave.cpp) --------------------------------------------
    // Writes "FDT_BUS_MASTER_CONFIGURATION_PART" from the five blocks (defaults for absent ones,
    // the Cfg block rebuilt from coupler 1's configuration bytes). The offsets are not touched:
    // the module list advances them. After a set that could not be read, the user is asked
    // before defaults replace the stored set (No: 0x80041000).
    HRESULT DTMWriteCfgDataInDatabase(BSTR instanceId, IFbInstanceData* pStore, IoLength& offsets) override;
    // Splits a set into the five blocks; 1 when the Prm block was padded to 10 bytes. A corrupt
    // set (too short, wrong total, block lengths that do not add up or leave the array) is
    // reported and thrown as _com_error(kDpSetCorrupt) with every block absent.
    int DTMSetSlaveBusPrm(SAFEARRAY* set);
    static constexpr HRESULT kDpSetCorrupt = HRESULT(0x80041000);
    // TRUE after a set read from the store was corrupt, until a set is read or written again.
    BOOL IsDpSetUnreadable() const { return m_bDpSetUnreadable; }

    // ---- data sections (Modul0Sections.cpp) ----------------------------------------------------
    // Takes a section of kSectionSize bytes or more, chosen by its bytes 0 and 1. A shorter
    // array, an unknown slot or index, or values the comm unit cannot have (backplane type,
    // slot count, type code) give E_INVALIDARG and change nothing.
    HRESULT DecodeDataSection(int section, SAFEARRAY* data) override;
    // Reads sections 0,0 to 0,(redundancy + 1), then 49,0 and 49,1 over the DPV1 channel; stops
    // at the first failure. Afterwards the identification counts as read.
    HRESULT DTMReadSectionSync(int slot, int index) override;
    BOOL IsIdentRead() const { return m_bDataRead; }

    // ---- redundancy ----------------------------------------------------------------------------
    // Stores the "Redundancy" setting. Inside an FDT frame the PROFIBUS bit (bit 1) of coupler
    // 1's mode word is set, and the line-redundancy bit (bit 0) with it when the setting is 1;
    // bits are never cleared here. Stand-alone the mode word stays as it is.
    void SetRedundant(int redundancy);
    // The redundant-station value that the identification data report (0 in a new or copied
    // comm unit); the same word is the station configuration's revision counter.
    int IsRedundantStation() const { return m_nRedundantStation; }
    void SetRedundantStation(int value) { m_nRedundantStation = value; }
    int GetRevisionCounter() const { return m_nRedundantStation; }
    void SetRevisionCounter(int counter) { m_nRedundantStation = counter; }

    // ---- backplane, slots and power supplies -------------------------------------------------
    // Stores the number of I/O slots, kept within 0..kMaxSlotCount: a Zun comm unit on backplane
    // type 0 always has 10, a Qel one on backplane type 5 always 14. The low byte of the layout
    // word becomes the number of rows of eight slots; its other bits stay.
    void SetSlotCount(int count);
    int GetSlotCount() const { return m_nSlotCount; }
    // One bit per power supply position P1..P6 (bits 0-2 the first backplane segment, 3-5 the
    // second); bits above the six positions are dropped.
    void SetPowerCode(int code) { m_nPowerCode = code & kPowerCodeMask; }
    int GetPowerCode() const { return m_nPowerCode; }
    void SetBackplaneType(int type) { m_nBackplaneType = type; }
    int GetBackplaneType() const { return m_nBackplaneType; }
    // Replaces a power code that the station described by the arguments cannot have by one it
    // can; TRUE when the code was kept.
    BOOL CheckPowerCode(int redundancy, BOOL zun, int backplaneType, int powerSupplyType, int slotCount);

    // ---- plain settings ----------------------------------------------------------------------
    void SetMinFwRevision(int revision) { m_nMinFwRevision = revision; }
    int GetMinFwRevision() const { return m_nMinFwRevision; }
    void SetFwSpecFunctions(int bits) { m_nFwSpecFunctions = bits; }
    int GetFwSpecFunctions() const { return m_nFwSpecFunctions; }
    void SetAlarm(int alarm) { m_nAlarm = alarm; }
    int GetAlarm() const { return m_nAlarm; }
    void SetBusTimeOut(int ms) { m_nBusTimeOut = ms; }
    int GetBusTimeOut() const { return m_nBusTimeOut; }
    void SetBusTimeRed(int ms) { m_nBusTimeRed = ms; }
    int GetBusTimeRed() const { return m_nBusTimeRed; }
    void SetRunswapTimeoutOutput(int timeout) { m_nRunswapTimeoutOutput = timeout; }
    int GetRunswapTimeoutOutput() const { return m_nRunswapTimeoutOutput; }
    void SetRunswapTimeoutParam(int timeout) { m_nRunswapTimeoutParam = timeout; }
    int GetRunswapTimeoutParam() const { return m_nRunswapTimeoutParam; }
    void SetIdentValue1(int value) { m_nIdentValue1 = value; }
    int GetIdentValue1() const { return m_nIdentValue1; }
    void SetIdentValue2(int value) { m_nIdentValue2 = value; }
    int GetIdentValue2() const { return m_nIdentValue2; }
    void SetPcBaud(int baudIndex) { m_nPcBaud = baudIndex; }
    int GetPcBaud() const { return m_nPcBaud; }
    void SetPcParity(int parity) { m_nPcParity = parity; }
    int GetPcParity() const { return m_nPcParity; }
    // The Zun-line mirror of the line flag, refreshed by SetTyp.
    void SetFieldStation(int field) { m_bFieldStation = field; }
    BOOL IsFieldStation() const { return m_bFieldStation; }
    // The comm unit's own record; callers edit it in place.
    CDpBusParameter* GetDpBusParameter() { return &m_dpBusParameter; }

    // ---- DP slave parameter set ----------------------------------------------------------------
    // The bytes of a block; empty while the block is absent.
    const std::vector<BYTE>& GetDpSlaveBlock(DpSlaveBlock block) const;
    // Replaces a block; an empty vector makes it absent. The header holds exactly
    // kDpSlaveHeaderSize bytes; every other block begins with its big-endian length word, which
    // counts the whole block including itself (at least 2). Bytes of another form are refused
    // (FALSE) and the block stays as it was.
    BOOL SetDpSlaveBlock(DpSlaveBlock block, std::vector<BYTE> bytes);
    // Makes all five blocks absent.
    void FreeDpSlaveBlocks();
    // Set while a set read from the frame had its Prm block padded: the next write keeps the
    // Cfg block as read.
    BOOL IsKeepCfgData() const { return m_bKeepCfgData; }
    void SetKeepCfgData(BOOL keep) { m_bKeepCfgData = keep; }

private:
    static constexpr int kPowerCodeMask = 0x3F;

    // Printout helpers (Modul0Print.cpp).
    bool HasDpBlock() const;
    int GetConfigRows() const;
    int GetDpBlockGap() const;
    CString GetBackplaneText() const;
    CString GetPowerSupplyText() const;
    CString GetBusKindText() const;
    int PrintDpBlock(CDC* pDC, int top, CPen& medium, CPen& thin, CBrush& grey, CFont& vertical, CFont& upright);
    static constexpr int kDpSlaveBlockCount = 5;

    // The read of "FDT_BUS_MASTER_CONFIGURATION_PART" (last step of the store read).
    HRESULT ReadDpSlaveSet(BSTR instanceId, IFdtContext* pContext, int strict);
    // One-by-one store access of the comm unit's parameters.
    HRESULT WriteParametersSingly(BSTR instanceId, IFdtContext* pContext);
    // `ended`: a strict read stopped at a parameter; the answer is then the read's result.
    HRESULT ReadParametersSingly(BSTR instanceId, IFdtContext* pContext, const CString& prefix, int strict,
                                 bool& ended);
    void TakeListValues(SAFEARRAY* values, bool redundantList);
    // Section decoders by section (0..3 slot 0, 4 and 5 slot 49).
    HRESULT DecodeStation(const BYTE* p);
    HRESULT DecodeBus(const BYTE* p);
    HRESULT DecodeTag(const BYTE* p, int index);
    HRESULT DecodeIdent(const BYTE* p);
    void EncodeStation(BYTE* p);
    void EncodeBus(BYTE* p);
    void EncodeTag(BYTE* p);

    int m_nMinFwRevision = 0;
    // Bit 15 marks the word as valid; bits 2-4 are feature bits.
    int m_nFwSpecFunctions = 0;
    int m_nSlotCount = kMaxSlotCount;
    int m_nPowerCode = kPowerCodeMask;
    int m_nBackplaneType = 2;
    CString m_strProjectName = " ";
    CString m_strCable;
    int m_nPcBusAddress = 1;
    int m_nBusTimeOut = 2000;
    int m_nBusTimeRed = 1000;
    int m_nRunswapTimeoutOutput = 10;
    int m_nRunswapTimeoutParam = 20;
    int m_nIdentValue1 = 0;
    int m_nIdentValue2 = 0;
    int m_nPcBaud = 4;
    int m_nPcParity = 0;
    // Coupler 1 carries its own settings and every station-wide PROFIBUS and Modbus setting;
    // of coupler 2 only status, bus address, baud rate and parity are used.
    CBkParameter m_bkParameter1;
    CBkParameter m_bkParameter2;
    CDpBusParameter m_dpBusParameter;
    BOOL m_bFieldStation = FALSE;
    int m_nRedundancy = 0;
    int m_nTClass = 0;  // 0 T4, 1 T6
    int m_nPowerSupplyType = 1;
    int m_nAlarm = 0;
    BOOL m_bKeepCfgData = FALSE;
    BOOL m_bDpSetUnreadable = FALSE;
    // The DP slave parameter set, indexed by DpSlaveBlock.
    std::array<std::vector<BYTE>, kDpSlaveBlockCount> m_dpSlave;
};
